// SPDX-License-Identifier: MIT
// Helpers for the library's tests: a booted headless machine with the library started,
// a known picture on the display, and whole-screen snapshots.
#pragma once

#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "library/services/services.h"
#include "platform/headless/headless.h"

namespace testlib {

using Screen = std::array<uint8_t, 4000>;

inline uint8_t* DisplayBytes() { return PcMemory(VideoSegment != 0 ? VideoSegment : 0xB800, 0); }

inline Screen Snapshot() {
    Screen s{};
    std::memcpy(s.data(), headless::Display(), s.size());
    return s;
}

inline Screen BufferSnapshot() {
    Screen s{};
    std::memcpy(s.data(), ScreenBuffer, s.size());
    return s;
}

// Every row a different line of letters, every cell its own attribute pattern.
inline void DrawPicture(uint8_t* image) {
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            image[(row * 80 + col) * 2] = static_cast<uint8_t>('A' + (row + col) % 26);
            image[(row * 80 + col) * 2 + 1] = static_cast<uint8_t>(0x10 + (row * 7 + col) % 0x60);
        }
    }
}

// Boots a machine, draws the picture on its display (what "DOS left there") and starts the library.
inline void Start(headless::Setup setup = {}, bool picture = true) {
    headless::Boot(setup);
    if (picture) DrawPicture(PcMemory(setup.videoMode == 7 ? 0xB000 : 0xB800, 0));
    const headless::Outcome out = headless::Run([] { StartLibrary(1, 1); });
    ASSERT_EQ(out.how, headless::Outcome::Returned);
    headless::ClearPortLog();
    headless::ClearToneLog();
    headless::ClearConsoleOutput();
}

inline size_t Beeps() { return headless::ToneLog().size() / 3; }

// The rows fromRow..toRow of a screen image as text, one line per row.
inline std::string Rows(const Screen& s, int fromRow, int toRow, int fromCol = 1, int toCol = 80) {
    std::string text;
    for (int row = fromRow; row <= toRow; ++row) {
        for (int col = fromCol; col <= toCol; ++col) text += static_cast<char>(s[((row - 1) * 80 + col - 1) * 2]);
        text += '\n';
    }
    return text;
}

// A direct DOS call that leaves the library's register block alone.
inline CpuRegs Dos(uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
    CpuRegs regs{};
    regs.AX = ax;
    regs.BX = bx;
    regs.ES = es;
    CallInterrupt(0x21, regs);
    return regs;
}

}  // namespace testlib
