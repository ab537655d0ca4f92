// SPDX-License-Identifier: MIT
// The window stack: opening a window over the screen and closing it again.
#include <cstring>

#include "library/services/services.h"
#include "library/window/window.h"

// Stacks windows in parallel tables indexed by window number, with WindowCount as the top;
// OpenWindow numbers them from 1. Opening takes a memory block, saves the screen image in it and
// then draws. Closing copies just the window's rectangle back from that image, frees the block and
// lowers the count, so windows come off in reverse order. The memory counters move by BufferBytes
// on each open and back on each close.
uint16_t WindowCount;
uint16_t MaxWindows;
uint8_t WinTop[WindowSlots];
uint8_t WinLeft[WindowSlots];
uint8_t WinBottom[WindowSlots];
uint8_t WinRight[WindowSlots];
uint8_t WinAttr[WindowSlots];
uint8_t WinShadow[WindowSlots];
uint16_t WinBufferSeg[WindowSlots];
// Shared with SlideInScratch and SplitAway: restoring a window overwrites a picture held here for
// them.
uint8_t ScratchScreen[4001];

namespace {

// Bytes of a screen image that a 250-paragraph block holds.
uint16_t ImageBytes() { return ScreenBytes < BufferBytes ? ScreenBytes : BufferBytes; }

}  // namespace

void OpenWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr) {
    // Numbers start at 1, so 26 slots give at most 25 windows: MaxWindows 40 yields 25, 10 yields
    // 10, and 0 refuses even the first.
    const uint16_t limit = MaxWindows < WindowSlots - 1 ? MaxWindows : WindowSlots - 1;
    if (WindowCount + 1 > limit) {
        FatalScreenStop(" TO MANY WINDOWS OPEN - MAXIMUM DEFINED HAS BEEN EXCEEDED ");
    }
    WindowCount = static_cast<uint16_t>(WindowCount + 1);
    const uint16_t n = WindowCount;
    if (AllocWindowBuffer(n) == 0) {
        OutOfMemoryStop("NOT ENOUGH MEMORY FOR THIS PROGRAM TO CONTINUE...");
    }
    MemBufferBytes += BufferBytes;
    MemFreeBytes -= BufferBytes;
    MemProgramBytes += BufferBytes;

    WinTop[n] = top;
    WinLeft[n] = left;
    WinBottom[n] = bottom < 25 ? bottom : 25;
    WinRight[n] = right < 80 ? right : 80;
    WinAttr[n] = attr;
    // Must come before any drawing, or the saved image would contain the window itself.
    SaveWindowBackground(n);

    // Drawn over the rectangle as the table holds it, so the frame stays on the screen.
    bottom = WinBottom[n];
    right = WinRight[n];
    if (FrameFlag != 0) {
        DrawFrame(top, left, bottom, right, attr);
        ClearBox(static_cast<uint8_t>(top + 1), static_cast<uint8_t>(left + 1), static_cast<uint8_t>(bottom - 1),
                 static_cast<uint8_t>(right - 1), attr);
    } else {
        ClearBox(top, left, bottom, right, attr);
    }
    // Cleared first because a 1 left by an earlier window in this slot would make the restore one
    // row and column too large.
    WinShadow[n] = 0;
    if (ShadowFlag == 1 && WinBottom[n] < 25 && WinRight[n] < 80) DrawShadow(top, left, bottom, right);
}

void CloseWindow() {
    if (WindowCount == 0) return;
    const uint16_t n = WindowCount;
    // Reads the block, so it has to run before FreeBuffer.
    RestoreWindowBackground(n);
    FreeBuffer(WinBufferSeg[n]);
    MemBufferBytes -= BufferBytes;
    MemFreeBytes += BufferBytes;
    MemProgramBytes -= BufferBytes;
    WinBufferSeg[n] = 0;
    WindowCount = static_cast<uint16_t>(WindowCount - 1);
}

void CloseAllWindows() {
    while (WindowCount > 0) CloseWindow();
}

void SaveWindowBackground(uint16_t window) {
    if (window >= WindowSlots || WinBufferSeg[window] == 0) return;
    std::memcpy(PcMemory(WinBufferSeg[window], 0), ScreenBuffer, ImageBytes());
}

void RestoreWindowBackground(uint16_t window) {
    if (window >= WindowSlots || WinBufferSeg[window] == 0) return;
    const int image = ImageBytes();
    std::memcpy(ScratchScreen, PcMemory(WinBufferSeg[window], 0), static_cast<size_t>(image));

    int rows = WinBottom[window] - WinTop[window] + 1;
    int width = (WinRight[window] - WinLeft[window] + 1) * 2;
    if (WinShadow[window] == 1) {
        rows += 1;
        width += 2;
    }
    if (WinTop[window] == 0 || WinLeft[window] == 0 || width <= 0) return;
    for (int i = 0; i < rows; ++i) {
        // Rows and columns count from 1, two bytes a cell: top 2, left 3, i 0 gives (80 + 2) * 2 =
        // 164.
        const int offset = ((WinTop[window] + i - 1) * 80 + WinLeft[window] - 1) * 2;
        if (offset >= image) break;
        const int bytes = offset + width <= image ? width : image - offset;
        std::memcpy(ScreenBuffer + offset, ScratchScreen + offset, static_cast<size_t>(bytes));
    }
    if (ShowWrites == 1) RefreshScreen();
}

void DrawShadow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    WinShadow[WindowCount < WindowSlots ? WindowCount : 0] = 1;
    uint8_t h = static_cast<uint8_t>(bottom - top + 1);
    if (h > 25) h = 25;
    if (top + h > 25) h = static_cast<uint8_t>(25 - top);
    uint8_t w = static_cast<uint8_t>(right - left + 1);
    if (w > 80) w = 80;
    // Right edge 79, left 70: w drops from 10 to 9, columns 71-79; the loop below fills the corner
    // in column 80.
    if (left + w + 1 > 80) w = static_cast<uint8_t>(79 - left);
    if (bottom < 25) FillChar(' ', static_cast<uint8_t>(bottom + 1), static_cast<uint8_t>(left + 1), w, 0x07);
    if (right < 80) {
        for (int row = top + h; row >= top + 1; --row) {
            FillChar(' ', static_cast<uint8_t>(row), static_cast<uint8_t>(right + 1), 1, 0x07);
        }
    }
}
