// SPDX-License-Identifier: MIT
// The stops that end a program which has hit one of the library's limits.
#include "library/services/services.h"
#include "library/window/window.h"

void FatalScreenStop(const char* message) {
    ClearScreen();
    CursorOn();
    ShowOn();
    Beep(1);
    WriteText(message, 1, 1, 0x0F);
    EndProgram(0);
}

void OutOfMemoryStop(const char* message) {
    DosWriteString(message);
    EndProgram(1);
}

void FileErrorStop(const char* text) {
    DosWriteString(text);
    DosWriteString("\r\n");
    EndProgram(1);
}
