// SPDX-License-Identifier: MIT
// Rectangle primitives: the double-line frame, blanking, recolouring and BIOS scrolling.
#include "library/window/window.h"

namespace {

// A rectangle clipped to the screen (bottom at most 25, right at most 80); false
// when nothing of it is left: a zero coordinate, or bottom above top, or right left of left.
bool OnScreen(uint8_t top, uint8_t left, uint8_t& bottom, uint8_t& right) {
    if (bottom > 25) bottom = 25;
    if (right > 80) right = 80;
    return top >= 1 && left >= 1 && top <= bottom && left <= right;
}

// The same for blanking and recolouring, which also take an empty rectangle (bottom
// one above top, or right one left of left): nothing is drawn, but the display is
// still repainted when it was showing.
bool OnScreenOrEmpty(uint8_t top, uint8_t left, uint8_t& bottom, uint8_t& right) {
    if (bottom > 25) bottom = 25;
    if (right > 80) right = 80;
    return top >= 1 && left >= 1 && top <= bottom + 1 && left <= right + 1;
}

}  // namespace

void DrawFrame(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr) {
    if (attr == 0) attr = CurrentAttr;
    if (!OnScreen(top, left, bottom, right)) return;
    const uint8_t wasShowing = ShowWrites;
    if (wasShowing == 1) ShowOff();
    const uint8_t w = right > left ? static_cast<uint8_t>(right - left - 1) : 0;
    const uint8_t inner = static_cast<uint8_t>(left + 1);
    FillChar(0xCD, top, inner, w, attr);
    FillChar(0xCD, bottom, inner, w, attr);
    for (int row = top + 1; row <= bottom - 1; ++row) FillChar(0xBA, static_cast<uint8_t>(row), left, 1, attr);
    for (int row = top + 1; row <= bottom - 1; ++row) FillChar(0xBA, static_cast<uint8_t>(row), right, 1, attr);
    FillChar(0xC9, top, left, 1, attr);
    FillChar(0xBB, top, right, 1, attr);
    FillChar(0xC8, bottom, left, 1, attr);
    FillChar(0xBC, bottom, right, 1, attr);
    if (wasShowing == 1) ShowOn();
}

void ClearBox(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr) {
    if (!OnScreenOrEmpty(top, left, bottom, right)) return;
    const uint8_t wasShowing = ShowWrites;
    if (wasShowing == 1) ShowOff();
    for (int row = top; row <= bottom; ++row) ClearRowSpan(static_cast<uint8_t>(row), left, right, attr);
    if (wasShowing == 1) ShowOn();
}

#ifndef TCREST_TREE_BUILD
void ColorBox(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr) {
    if (!OnScreenOrEmpty(top, left, bottom, right)) return;
    const uint8_t wasShowing = ShowWrites;
    ShowOff();
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) ScreenBuffer[((row - 1) * 80 + col - 1) * 2 + 1] = attr;
    }
    if (wasShowing == 1) ShowOn();
}
#endif

void ScrollBox(uint8_t direction, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines,
               uint8_t attr) {
    if (attr == 0) attr = CurrentAttr;
    if (!OnScreen(top, left, bottom, right)) return;
    ServiceRegs.AX = MakeWord(direction == 1 ? 0x06 : 0x07, lines);
    SetHighByte(ServiceRegs.BX, attr);
    ServiceRegs.CX = MakeWord(static_cast<uint8_t>(top - 1), static_cast<uint8_t>(left - 1));
    ServiceRegs.DX = MakeWord(static_cast<uint8_t>(bottom - 1), static_cast<uint8_t>(right - 1));
    CallService(0x10);
    RestoreRegSegs();
    CaptureRegion(top, left, bottom, right);
}

void ScrollWindow(int16_t lines) {
    if (WindowCount == 0 || lines == 0) return;
    const uint16_t n = WindowCount;
    const auto top = static_cast<uint8_t>(WinTop[n] + 1);
    const auto left = static_cast<uint8_t>(WinLeft[n] + 1);
    const auto bottom = static_cast<uint8_t>(WinBottom[n] - 1);
    const auto right = static_cast<uint8_t>(WinRight[n] - 1);
    if (lines > 0) {
        ScrollBox(1, top, left, bottom, right, static_cast<uint8_t>(lines), WinAttr[n]);
    } else {
        ScrollBox(2, top, left, bottom, right, static_cast<uint8_t>(-lines), WinAttr[n]);
    }
}
