// SPDX-License-Identifier: MIT
// A display memory to draw into and the cell-by-cell comparison of a virtual
// terminal's screen with it, for the screen writer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/terminal/glyphs.h"
#include "platform/terminal/screen_writer.h"
#include "tests/platform/terminal/virtual_terminal.h"

namespace terminal_test {

using namespace terminal;
using vterm_replay::VirtualTerminal;

struct Display {
    uint8_t cells[ScreenCells * 2];
    Display() { Fill(' ', 0x07); }
    void Fill(uint8_t ch, uint8_t attr) {
        for (int i = 0; i < ScreenCells; ++i) {
            cells[2 * i] = ch;
            cells[2 * i + 1] = attr;
        }
    }
    void Put(int row, int col, uint8_t ch, uint8_t attr) {  // 0-based
        cells[(row * ScreenCols + col) * 2] = ch;
        cells[(row * ScreenCols + col) * 2 + 1] = attr;
    }
    void PutText(int row, int col, const char* text, uint8_t attr) {
        for (; *text; ++text) Put(row, col++, static_cast<uint8_t>(*text), attr);
    }
};

// Every character and every attribute somewhere on the screen.
inline Display BusyDisplay() {
    Display d;
    for (int i = 0; i < ScreenCells; ++i) {
        d.cells[2 * i] = static_cast<uint8_t>(i * 7);
        d.cells[2 * i + 1] = static_cast<uint8_t>(i * 13 + i / 256);
    }
    return d;
}

inline void ExpectColour(const VTermColor& got, int16_t param, uint32_t rgb, bool background, const std::string& where) {
    if (param < 0) {
        EXPECT_TRUE(background ? VTERM_COLOR_IS_DEFAULT_BG(&got) : VTERM_COLOR_IS_DEFAULT_FG(&got)) << where;
    } else if (param == 256) {
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&got)) << where;
        EXPECT_EQ(uint32_t{got.rgb.red} << 16 | uint32_t{got.rgb.green} << 8 | got.rgb.blue, rgb) << where;
    } else {
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got)) << where;
        EXPECT_EQ(got.indexed.idx, param) << where;
    }
}

// The virtual terminal's top-left 80x25 cells show `d` as the PC would.
inline void ExpectShows(const VirtualTerminal& vt, const Display& d, ColourDepth depth, bool utf8 = true) {
    for (int row = 0; row < ScreenRows; ++row) {
        for (int col = 0; col < ScreenCols; ++col) {
            uint8_t ch = d.cells[(row * ScreenCols + col) * 2];
            uint8_t attr = d.cells[(row * ScreenCols + col) * 2 + 1];
            std::string where = "row " + std::to_string(row + 1) + " col " + std::to_string(col + 1) + " char " +
                                std::to_string(ch) + " attr " + std::to_string(attr);
            CellStyle style = StyleOf(attr, depth);
            if (style.invisible) {
                style = CellStyle{};
                ch = ' ';
            }
            bool blank = ch == 0 || ch == ' ' || ch == 0xFF;
            uint32_t want = blank ? ' ' : utf8 ? GlyphCodePoint(ch) : static_cast<uint32_t>(GlyphAscii(ch));
            ASSERT_EQ(vt.Char(row, col), want) << where;
            VTermScreenCell cell = vt.Cell(row, col);
            EXPECT_EQ(cell.attrs.underline != 0, style.underline) << where;
            EXPECT_EQ(cell.attrs.reverse != 0, style.reverse) << where;
            ExpectColour(cell.bg, style.bg, style.bgRgb, true, where);
            if (blank && !style.underline && !style.reverse) continue;  // a blank's foreground is not seen
            EXPECT_EQ(cell.attrs.bold != 0, style.bold) << where;
            EXPECT_EQ(cell.attrs.blink != 0, style.blink) << where;
            ExpectColour(cell.fg, style.fg, style.fgRgb, false, where);
        }
    }
}

inline CursorState Hidden() {
    CursorState c;
    c.visible = false;
    return c;
}

// Counts the CSI sequences of `out` that end in `final`.
inline int CountCsi(const std::string& out, char final) {
    int count = 0;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] != '\x1b' || out[i + 1] != '[') continue;
        size_t j = i + 2;
        while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x3F) ++j;
        if (j < out.size() && out[j] == final) ++count;
    }
    return count;
}

// A screen like the viewer's: a title row, a page of text in one background with
// blank row ends, a framed window with runs of box glyphs, status rows at the bottom.
inline Display ViewerLikeDisplay() {
    Display d;
    d.Fill(' ', 0x4F);
    for (int col = 0; col < ScreenCols; ++col) {
        d.Put(0, col, ' ', 0x2F);
        d.Put(1, col, ' ', 0x0F);
        d.Put(23, col, ' ', 0x2F);
        d.Put(24, col, ' ', 0x2F);
    }
    d.PutText(0, 1, "TALLOWCREST - VIEW FILE Function                     July 1989", 0x2F);
    d.PutText(1, 1, "Top line number is..      1  OF  858", 0x0E);
    const char* lines[] = {"through are to key for had drive be", "", "they her as this all is measure viewer",
                           "a much longer line of the text that runs on nearly to the end of the row..."};
    for (int row = 2; row < 23; ++row) d.PutText(row, 1, lines[row % 4], 0x4F);
    d.PutText(23, 2, "ESC to exit    PgUp/PgDn to page thru file", 0x2F);
    d.PutText(24, 2, "ALT_H = Hexidecimal Mode   ALT_T = Text Display        F1 = Help", 0x2F);
    return d;
}

// A framed window as the exit prompt and the help pages draw it, with a shadow.
inline void PutWindow(Display& d, int top, int left, int bottom, int right, uint8_t attr) {
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            bool edgeRow = row == top || row == bottom, edgeCol = col == left || col == right;
            uint8_t ch = edgeRow && edgeCol ? (row == top ? (col == left ? 0xC9 : 0xBB) : (col == left ? 0xC8 : 0xBC))
                         : edgeRow          ? 0xCD
                         : edgeCol          ? 0xBA
                                            : ' ';
            d.Put(row, col, ch, attr);
        }
        if (right + 1 < ScreenCols) d.Put(row, right + 1, ' ', 0x07);
    }
    for (int col = left + 1; col <= right + 1 && col < ScreenCols && bottom + 1 < ScreenRows; ++col)
        d.Put(bottom + 1, col, ' ', 0x07);
}

// Replays `out` in `vt` with the checks of CheckedFeed (virtual_terminal.h).
inline void FeedChecked(VirtualTerminal& vt, const std::string& out, bool bce, bool& defaultBackground) {
    EXPECT_EQ(vterm_replay::CheckedFeed(vt, out, bce, defaultBackground), "");
}

}  // namespace terminal_test
