// SPDX-License-Identifier: MIT
// The in-memory copy of the start of the file: loading it, dividing it into text
// lines or counting its hex lines, the NUL dialog and the too-big message.
#include <cstring>

#include "library/screen/screen.h"
#include "library/window/window.h"
#include "viewer/viewer.h"

FileImageRecord FileImage;

void ClearFileImage() { std::memset(&FileImage, 0, sizeof FileImage); }

void LoadFileImage() {
    ClearFileImage();
    ViewerRegs.AX = 0x3F00;   // read
    ViewerRegs.BX = FileHandle;
    ViewerRegs.CX = ImageBytes;
    ViewerRegs.DX = 0;
    CallBuffers buffers;
    buffers.ds = FileImage.Bytes;
    buffers.dsSize = ImageBytes;
    if (ViewerDos(buffers) == 0) StopOnFileError("reading");
    FileImage.ByteCount = ViewerRegs.AX > ImageBytes ? ImageBytes : ViewerRegs.AX;
    if (TextMode == 1) {
        IndexTextLines();
    } else {
        CountHexLines();
    }
    ShowCounts();
}

// One pass over the block. Lines end at CR LF; once the NUL fix is chosen they are
// cut every 77 bytes instead, the two bytes after a cut not being shown.
void IndexTextLines() {
    uint8_t* bytes = FileImage.Bytes;
    uint16_t i = 0;
    uint16_t start = 0;
    FileImage.LineCount = 0;
    for (;;) {
        if (i + 1 >= FileImage.ByteCount) {
            FileImage.LineStart[FileImage.LineCount + 1] = start;
            return;
        }
        if (FileImage.LineCount == MaxTextLines) {
            FileImage.LineStart[MaxTextLines + 1] = start;
            return;
        }
        if (bytes[i] == 0) {
            if (FixedForDisplay == 0) AskFixForDisplay();
            bytes[i] = 0x20;
        }
        if (FixedForDisplay == 0) {
            if (bytes[i] == 0x0D && bytes[i + 1] == 0x0A) {
                FileImage.LineCount = static_cast<uint16_t>(FileImage.LineCount + 1);
                FileImage.LineStart[FileImage.LineCount] = start;
                start = static_cast<uint16_t>(i + 2);
            }
        } else if (i - start >= 77) {
            FileImage.LineCount = static_cast<uint16_t>(FileImage.LineCount + 1);
            FileImage.LineStart[FileImage.LineCount] = start;
            start = static_cast<uint16_t>(i + 2);
            i = static_cast<uint16_t>(i + 2);
        }
        i = static_cast<uint16_t>(i + 1);
    }
}

void CountHexLines() {
    const uint16_t whole = static_cast<uint16_t>(FileImage.ByteCount / 16);
    FileImage.LineCount = static_cast<uint16_t>(whole + (whole * 16 < FileImage.ByteCount ? 1 : 0));
}

void AskFixForDisplay() {
    ShowOff();
    OpenWindow(7, 10, 12, 70, AttrMessage);
    WriteText("Invalid text file characters found.", 1, 2, AttrMessage);
    WriteText("Cannot view this file as is.", 2, 2, AttrMessage);
    WriteText("Press ESC to exit or ENTER to fix for display.", 3, 2, AttrMessage);
    WriteText("(fixing file for display will not change file on disk)", 4, 2, AttrMessage);
    ShowOn();
    Beep(1);
    if (ReadKeyDos() == 0x1B) ExitViewer();
    FixedForDisplay = 1;
    ShowOff();
    CloseWindow();
    ShowReadingMessage();
}

// Stays on the display while the file is read: the close happens off screen only.
void ShowReadingMessage() {
    ShowOff();
    OpenWindow(10, 18, 12, 62, AttrMessage);
    WriteText(" Reading file into memory. Please wait... ", 1, 1, AttrMessage);
    ShowOn();
    ShowOff();
    CloseWindow();
}

void ShowTooBig() {
    ShowOff();
    OpenWindow(9, 10, 12, 70, AttrMessage);
    WriteText("Text file too big. Could not load entire file into memory.", 1, 2, AttrMessage);
    WriteText("Press any key to view what could be loaded.", 2, 2, AttrMessage);
    ShowOn();
    Beep(1);
    ReadKeyDos();
    CloseWindow();
}
