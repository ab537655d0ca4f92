// SPDX-License-Identifier: MIT
// The in-memory copy of the start of the file: loading it, dividing it into text
// lines or counting its hex lines, the NUL dialog and the too-big message.
#include <cstring>

#include "library/screen/screen.h"
#include "library/window/window.h"
#include "viewer/viewer.h"

FileImageRecord FileImage;

void ClearFileImage() { std::memset(&FileImage, 0, sizeof FileImage); }

// The record is not cleared first: the read fills the block's start, the rest is
// zeroed, and the index writes every line start up to its end entry.
void LoadFileImage() {
    ViewerRegs.AX = 0x3F00;   // read
    ViewerRegs.BX = FileHandle;
    ViewerRegs.CX = ImageBytes;
    ViewerRegs.DX = 0;
    CallBuffers buffers;
    buffers.ds = FileImage.Bytes;
    buffers.dsSize = ImageBytes;
    if (ViewerDos(buffers) == 0) {
        ClearFileImage();
        StopOnFileError("reading");
    }
    FileImage.ByteCount = ViewerRegs.AX > ImageBytes ? ImageBytes : ViewerRegs.AX;
    std::memset(FileImage.Bytes + FileImage.ByteCount, 0, ImageBytes - FileImage.ByteCount);
    if (TextMode == 1) {
        IndexTextLines();
    } else {
        CountHexLines();
    }
    ShowCounts();
}

namespace {

// The position in the block of a byte that memchr found.
uint16_t PositionOf(const void* found) {
    return static_cast<uint16_t>(static_cast<const uint8_t*>(found) - FileImage.Bytes);
}

// The NULs among bytes [from, to) made blanks, as the NUL fix shows them.
void BlankNuls(uint8_t* bytes, uint16_t from, uint16_t to) {
    while (from < to) {
        void* nul = std::memchr(bytes + from, 0, to - from);
        if (nul == nullptr) return;
        *static_cast<uint8_t*>(nul) = 0x20;
        from = static_cast<uint16_t>(PositionOf(nul) + 1);
    }
}

// The lines of the NUL fix from position i on, the open line starting at `start`: a
// line is cut at its 78th byte; the two bytes after a cut are not examined.
void IndexFixedLines(uint16_t i, uint16_t start, uint16_t end) {
    uint8_t* bytes = FileImage.Bytes;
    for (;;) {
        if (FileImage.LineCount == MaxTextLines) break;
        const uint16_t cut = i > start + 77 ? i : static_cast<uint16_t>(start + 77);
        if (cut >= end) {
            BlankNuls(bytes, i, end);
            break;
        }
        BlankNuls(bytes, i, static_cast<uint16_t>(cut + 1));
        FileImage.LineCount = static_cast<uint16_t>(FileImage.LineCount + 1);
        FileImage.LineStart[FileImage.LineCount] = start;
        start = static_cast<uint16_t>(cut + 2);
        i = static_cast<uint16_t>(cut + 3);
    }
    FileImage.LineStart[FileImage.LineCount + 1] = start;
}

}  // namespace

// One pass over the block, whose last byte is never examined. Lines end at CR LF;
// at the first NUL the fix is asked for, and from there on (or from the start, once
// it is chosen) lines are cut every 77 bytes and NULs shown as blanks.
void IndexTextLines() {
    uint8_t* bytes = FileImage.Bytes;
    const uint16_t end = FileImage.ByteCount == 0 ? 0 : static_cast<uint16_t>(FileImage.ByteCount - 1);
    FileImage.LineCount = 0;
    if (FixedForDisplay != 0) return IndexFixedLines(0, 0, end);
    const void* firstNul = std::memchr(bytes, 0, end);
    const uint16_t plain = firstNul == nullptr ? end : PositionOf(firstNul);
    uint16_t i = 0;
    uint16_t start = 0;
    while (i < plain) {
        const void* cr = std::memchr(bytes + i, 0x0D, plain - i);
        if (cr == nullptr) break;
        i = static_cast<uint16_t>(PositionOf(cr) + 1);
        if (bytes[i] != 0x0A) continue;
        FileImage.LineCount = static_cast<uint16_t>(FileImage.LineCount + 1);
        FileImage.LineStart[FileImage.LineCount] = start;
        start = static_cast<uint16_t>(i + 1);
        if (FileImage.LineCount == MaxTextLines) break;
        i = start;
    }
    if (plain == end || FileImage.LineCount == MaxTextLines) {
        FileImage.LineStart[FileImage.LineCount + 1] = start;
        return;
    }
    AskFixForDisplay();
    bytes[plain] = 0x20;
    IndexFixedLines(plain, start, end);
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
