// SPDX-License-Identifier: MIT
// Screen transitions: two reveals that copy ScreenBuffer to the display a row at
// a time, and two animations of the picture held in ScratchScreen.
#include <cstring>

#include "library/screen/screen.h"
#include "library/window/window.h"

namespace {

constexpr uint16_t RowBytes = 160;
constexpr uint16_t ImageBytes = 4000;
constexpr uint16_t HalfBytes = 1920;        // rows 1-12
constexpr uint16_t LowerHalfStart = 2080;   // row 14

// One row of ScreenBuffer to the display through RowBuffer, after one retrace wait.
void CopyRowToDisplay(int row) {
    const uint16_t offset = static_cast<uint16_t>((row - 1) * RowBytes);
    std::memcpy(RowBuffer, ScreenBuffer + offset, RowBytes);
    if (WaitRetrace == 1) WaitForRetrace();
    std::memcpy(PcMemory(VideoSegment, offset), RowBuffer, RowBytes);
}

// Every cell of ScreenBuffer a blank in attribute 07h; the display is not touched.
void BlankImage() {
    for (uint16_t i = 0; i < ImageBytes; i += 2) {
        ScreenBuffer[i] = ' ';
        ScreenBuffer[i + 1] = 0x07;
    }
}

}  // namespace

void RevealEdgesIn() {
    for (int k = 0; k < 12; ++k) {
        CopyRowToDisplay(25 - k);
        CopyRowToDisplay(1 + k);
    }
    CopyRowToDisplay(13);
}

void RevealMiddleOut() {
    CopyRowToDisplay(13);
    for (int k = 0; k < 12; ++k) {
        CopyRowToDisplay(14 + k);
        CopyRowToDisplay(12 - k);
    }
}

void SlideInScratch() {
    for (uint16_t i = 1; i <= 12; ++i) {
        const uint16_t n = static_cast<uint16_t>(RowBytes * i);
        ShowOff();
        std::memcpy(ScreenBuffer, ScratchScreen + (HalfBytes - n), n);
        std::memcpy(ScreenBuffer + (ImageBytes - n), ScratchScreen + LowerHalfStart, n);
        ShowOn();
    }
    ShowOff();
    std::memcpy(ScreenBuffer, ScratchScreen, ImageBytes);
    ShowOn();
}

void SplitAway() {
    BlankImage();
#ifdef TCREST_TREE_BUILD
    // The tree builder's build splits a blank picture and ends on it.
    std::memcpy(ScratchScreen, ScreenBuffer, ImageBytes);
#endif
    for (uint16_t i = 1; i <= 12; ++i) {
        const uint16_t n = static_cast<uint16_t>(HalfBytes - RowBytes * i);
        ShowOff();
        BlankImage();
        std::memcpy(ScreenBuffer, ScratchScreen + RowBytes * i, n);
        std::memcpy(ScreenBuffer + (ImageBytes - n), ScratchScreen + LowerHalfStart, n);
        ShowOn();
    }
    ShowOff();
#ifdef TCREST_TREE_BUILD
    std::memcpy(ScreenBuffer, ScratchScreen, ImageBytes);
#else
    ClearScreen();
#endif
    ShowOn();
}
