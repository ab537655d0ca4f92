// SPDX-License-Identifier: MIT
// Clearing the whole screen, the press-any-key prompt and the write at the home position.
#include "library/services/services.h"
#include "library/window/window.h"

namespace {

constexpr const char* PromptBlanks = "                                    ";  // 36
constexpr const char* PromptText = " Please press any key to continue...";

}  // namespace

void ClearScreen() {
    const uint8_t wasShowing = ShowWrites;
    ShowOff();
    for (int cell = 0; cell < 2000; ++cell) {
        ScreenBuffer[cell * 2] = ' ';
        ScreenBuffer[cell * 2 + 1] = 0x07;
    }
#ifdef TCREST_TREE_BUILD
    (void)wasShowing;
    ShowOn();  // this build always repaints
#else
    if (wasShowing == 1) ShowOn();
#endif
}

void PressAnyKey(uint8_t row, uint8_t col) {
    WriteText(PromptBlanks, row, col, 0);
    WriteText(PromptText, row, col, 0);
    ReadKeyDos();
    WriteText(PromptBlanks, row, col, 0);
}

void DosWriteAtHome(const char* text) {
    SetCursorPos(1, 1);
    DosWriteString("\xFF\xFF");
    DosWriteString(text);
}
