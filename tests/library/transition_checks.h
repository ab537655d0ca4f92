// SPDX-License-Identifier: MIT
// Shared by the transition tests of both builds of the library: pictures with a
// different line on every row, the display caught the moment a row first shows
// a given line, and the SlideInScratch check (the same in both builds).
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/library/started_library.h"

namespace transitions {

// Row r (1-25) of the image: 80 times the character first + r - 1, in attr.
inline void FillRows(uint8_t* image, char first, uint8_t attr) {
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            image[(row * 80 + col) * 2] = static_cast<uint8_t>(first + row);
            image[(row * 80 + col) * 2 + 1] = attr;
        }
    }
}

inline std::string RowOf(const uint8_t* image, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) text += static_cast<char>(image[((row - 1) * 80 + col) * 2]);
    return text;
}

inline bool IsBlank07(const uint8_t* image) {
    for (int i = 0; i < 4000; i += 2) {
        if (image[i] != ' ' || image[i + 1] != 0x07) return false;
    }
    return true;
}

// Arms a watch: at the first port read at which display row `row` shows `line`,
// the whole display is copied into `caught`. A step of an animation ends with a
// repaint whose last piece holds row 25, so the next port read (the next step's
// first retrace wait) sees that step's picture complete.
inline void CatchWhenRowShows(int row, const std::string& line, std::optional<testlib::Screen>& caught) {
    headless::OnPortRead([row, line, &caught](uint16_t) {
        if (!caught && headless::RowText(row) == line) caught = testlib::Snapshot();
    });
}

inline void CheckSlideInScratch() {
    testlib::Start();
    const testlib::Screen old = testlib::Snapshot();
    FillRows(ScratchScreen, 'a', 0x1E);
    std::optional<testlib::Screen> step1;
    CatchWhenRowShows(25, RowOf(ScratchScreen, 14), step1);

    SlideInScratch();

    ASSERT_TRUE(step1.has_value());
    EXPECT_EQ(RowOf(step1->data(), 1), RowOf(ScratchScreen, 12));
    for (int row = 2; row <= 24; ++row) EXPECT_EQ(RowOf(step1->data(), row), RowOf(old.data(), row)) << row;
    EXPECT_EQ(RowOf(step1->data(), 25), RowOf(ScratchScreen, 14));
    // At the end the whole picture stands, row 13 included.
    EXPECT_EQ(testlib::Snapshot(), testlib::BufferSnapshot());
    EXPECT_EQ(std::memcmp(testlib::Snapshot().data(), ScratchScreen, 4000), 0);
    EXPECT_EQ(ShowWrites, 1);
}

}  // namespace transitions
