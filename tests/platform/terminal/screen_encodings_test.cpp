// SPDX-License-Identifier: MIT
// The writer with the encodings that each terminal's terminfo entry promises
// (bce, el, ech, rep, autowrap, the shorter moves), replayed in a virtual
// terminal set up as that terminal behaves and compared cell by cell with
// display memory, update after update.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal/terminal_traits.h"
#include "tests/platform/terminal/scoped_env.h"
#include "tests/platform/terminal/writer_checks.h"

using namespace terminal;
using namespace terminal_test;

namespace {

const char* const Terms[] = {"tmux-256color", "xterm-256color", "screen-256color", "linux", "vt100"};
// And one whose entry has no autowrap to rely on (am without xenl) and no CR, LF or BS moves.
const char* const TermsAndAnsi[] = {"tmux-256color", "xterm-256color", "screen-256color", "linux", "vt100", "ansi"};

TerminalTraits TraitsOf(const char* term) {
    ScopedEnv setTerm("TERM", term);
    return DetectTraits(-1);
}

// A writer set up as the front end sets it up for TERM, and a virtual terminal
// that starts with leftovers on it; without autowrap the virtual terminal does not wrap either.
struct Terminal {
    TerminalTraits traits;
    bool utf8;
    bool defaultBackground = false;  // the SGR state as the checks have followed it
    ScreenWriter writer;
    VirtualTerminal vt;

    explicit Terminal(const char* term, bool utf8Locale = true, int cols = ScreenCols, int rows = ScreenRows)
        : traits(TraitsOf(term)), utf8(utf8Locale), vt(cols, rows) {
        writer.Configure(traits.depth, utf8, traits.linuxConsole);
        writer.SetEncodings(traits.encodings);
        writer.SetSize(cols, rows);
        vt.Feed("\x1b[41mleft over\x1b[12;30Hfrom before\x1b[44m\x1b[25;70Hthe end");
        if (!traits.encodings.autowrap) vt.Feed("\x1b[?7l");
    }
    // One update, replayed and checked; a second update with nothing changed sends nothing.
    std::string Show(const Display& d, const CursorState& cursor = Hidden()) {
        std::string out;
        writer.Update(d.cells, cursor, out);
        FeedChecked(vt, out, traits.encodings.eraseInColour, defaultBackground);
        ExpectShows(vt, d, traits.depth, utf8);
        std::string again;
        writer.Update(d.cells, cursor, again);
        EXPECT_EQ(again, "");
        return out;
    }
};

void Row(Display& d, int row, uint8_t ch, uint8_t attr, int from = 0, int to = ScreenCols - 1) {
    for (int col = from; col <= to; ++col) d.Put(row, col, ch, attr);
}

// Steps of drawing that each make a case for the encodings.
struct Step {
    const char* name;
    void (*change)(Display& d);
};

const Step Steps[] = {
    {"the viewer's screen", [](Display& d) { d = ViewerLikeDisplay(); }},
    {"a window opened", [](Display& d) {
         PutWindow(d, 10, 21, 12, 57, 0x2F);
         d.PutText(11, 24, "Exit? (Y/N) - default is N...", 0x2F);
     }},
    {"the window closed", [](Display& d) { d = ViewerLikeDisplay(); }},
    {"another page", [](Display& d) {
         for (int row = 2; row < 23; ++row) {
             Row(d, row, ' ', 0x4F);
             d.PutText(row, 1, row % 3 ? "a line of another page" : "", 0x4F);
         }
     }},
    {"a large window with a shadow", [](Display& d) {
         PutWindow(d, 3, 5, 20, 73, 0x1F);
         d.PutText(3, 30, " VIEW FILES - Page 1 of 2 ", 0x70);
         for (int row = 4; row < 20; row += 2) d.PutText(row, 7, "help text on every other row", 0x1F);
     }},
    {"the last column of every row", [](Display& d) {
         for (int row = 0; row < ScreenRows; ++row) d.Put(row, ScreenCols - 1, static_cast<uint8_t>('A' + row), 0x1E);
     }},
    {"the whole last row, the bottom right cell too", [](Display& d) {
         for (int col = 0; col < ScreenCols; ++col) d.Put(ScreenRows - 1, col, static_cast<uint8_t>('a' + col % 26), 0x3F);
     }},
    {"only the bottom right cell", [](Display& d) { d.Put(ScreenRows - 1, ScreenCols - 1, 0xDB, 0x4E); }},
    {"rows of one glyph, to the last column and short of it", [](Display& d) {
         Row(d, 4, 0xCD, 0x1F);
         Row(d, 5, 0xCD, 0x1F, 0, 78);
         Row(d, 6, 0xC4, 0x1F, 3, 77);
         Row(d, 7, 0xDB, 0x2E, 40);
         Row(d, 8, '-', 0x07);
         Row(d, 9, 'x', 0x07, 70, 74);
     }},
    {"blank runs in other backgrounds amid text", [](Display& d) {
         for (int row = 10; row < 16; ++row) {
             Row(d, row, 'T', 0x4F);
             Row(d, row, ' ', static_cast<uint8_t>(0x10 * (row - 9)), 5 + row, 30 + 2 * row);
         }
     }},
    {"rows turning blank, in colours set for text first", [](Display& d) {
         for (int row = 2; row < 23; ++row) {
             Row(d, row, ' ', row % 2 ? 0x1F : 0x4F);
             d.PutText(row, 0, row % 3 ? "" : "x", 0x6E);
         }
     }},
    {"monochrome looks: underlined, reverse and invisible blanks", [](Display& d) {
         Row(d, 12, ' ', 0x01, 10, 60);
         Row(d, 13, ' ', 0x70, 0, 79);
         Row(d, 14, 'h', 0x00);
         Row(d, 15, ' ', 0x09, 20);
         d.PutText(16, 3, "bright", 0x0F);
     }},
    {"everything at once", [](Display& d) { d = BusyDisplay(); }},
};

TEST(ScreenEncodings, EveryStepShowsWhatDisplayMemoryHoldsOnEveryTerminal) {
    for (const char* term : TermsAndAnsi) {
        for (bool utf8 : {true, false}) {
            SCOPED_TRACE(std::string(term) + (utf8 ? " UTF-8" : " ASCII"));
            Terminal t(term, utf8);
            Display d;
            CursorState cursor = Hidden();
            for (const Step& step : Steps) {
                SCOPED_TRACE(step.name);
                step.change(d);
                t.Show(d, cursor);
                // Every other step with the cursor shown somewhere else.
                cursor.visible = !cursor.visible;
                cursor.row = (cursor.row + 7) % ScreenRows;
                cursor.col = (cursor.col + 31) % ScreenCols;
            }
        }
    }
}

TEST(ScreenEncodings, AWiderTerminalKeepsItsCellsBeyondTheScreenInItsOwnColours) {
    struct Size {
        int cols, rows;
    };
    for (Size size : {Size{81, 25}, Size{100, 30}}) {
        for (const char* term : Terms) {
            SCOPED_TRACE(std::string(term) + " " + std::to_string(size.cols) + "x" + std::to_string(size.rows));
            Terminal t(term, true, size.cols, size.rows);
            t.vt.Reset();
            Display d;
            for (const Step& step : Steps) {
                SCOPED_TRACE(step.name);
                step.change(d);
                t.Show(d);
                for (int row = 0; row < size.rows; ++row) {
                    for (int col = row < ScreenRows ? ScreenCols : 0; col < size.cols; ++col) {
                        VTermScreenCell cell = t.vt.Cell(row, col);
                        ASSERT_EQ(t.vt.Char(row, col), ' ') << row << "," << col;
                        ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << row << "," << col;
                    }
                }
            }
        }
    }
}

// Display memory scrolled as the BIOS scrolls it, the rows moved in blank in `fill`.
void ScrollDisplay(Display& d, bool up, int lines, int top, int bottom, uint8_t fill) {
    int rowBytes = ScreenCols * 2;
    uint8_t* at = d.cells + top * rowBytes;
    int kept = bottom - top + 1 - lines;
    if (up)
        std::memmove(at, at + lines * rowBytes, static_cast<size_t>(kept * rowBytes));
    else
        std::memmove(at + lines * rowBytes, at, static_cast<size_t>(kept * rowBytes));
    for (int row = up ? bottom - lines + 1 : top; row < (up ? bottom + 1 : top + lines); ++row) Row(d, row, ' ', fill);
}

TEST(ScreenEncodings, ScrolledRowsComeInTheFillsColoursOnlyWhereTheTerminalHasBce) {
    struct Case {
        const char* name;
        bool up;
        int lines, top, bottom;
        uint8_t fill;
        const char* text;  // written into the first row moved in
    };
    const Case cases[] = {
        {"one line up in the page", true, 1, 2, 22, 0x4F, "in line will and be window for"},
        {"one line down in the page", false, 1, 2, 22, 0x4F, "is with from and another"},
        {"three lines up, the whole screen", true, 3, 0, 24, 0x1F, "the new line"},
        {"in the terminal's own colours", false, 2, 5, 20, 0x07, ""},
        {"in a colour that shows nothing else", true, 1, 2, 22, 0x60, ""},
    };
    for (const char* term : Terms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(term) + ": " + c.name);
            Terminal t(term);
            Display d = ViewerLikeDisplay();
            t.Show(d);
            ScrollDisplay(d, c.up, c.lines, c.top, c.bottom, c.fill);
            t.writer.Scroll(c.up, c.lines, c.top, 0, c.bottom, ScreenCols - 1, c.fill);
            d.PutText(c.up ? c.bottom : c.top, 1, c.text, c.fill);
            std::string out = t.Show(d);
            EXPECT_EQ(CountCsi(out, 'r'), 2) << "the terminal scrolled";
        }
    }
}

// What each terminal's encodings save, seen in the bytes of the viewer's screen.
TEST(ScreenEncodings, EachTerminalGetsTheEncodingsItsEntryPromises) {
    for (const char* term : Terms) {
        SCOPED_TRACE(term);
        Terminal t(term);
        const Encodings& e = t.traits.encodings;
        bool mono = t.traits.depth == ColourDepth::Monochrome;
        bool erasesBlanks = e.eraseInColour || mono;
        Display d = ViewerLikeDisplay();
        PutWindow(d, 10, 21, 12, 57, 0x2F);
        std::string out = t.Show(d);
        EXPECT_LE(CountCsi(out, 'J'), 1) << "one clear at most";
        // In colour a blank row's end is erased where bce makes it right (in monochrome the clear did it).
        EXPECT_EQ(CountCsi(out, 'K') > 0, e.eraseLine && e.eraseInColour && !mono) << out;
        EXPECT_EQ(CountCsi(out, 'b') > 0, e.repeat) << out;
        // A text row turning blank: erased to its end.
        Row(d, 14, ' ', 0x4F);
        out = t.Show(d);
        EXPECT_EQ(CountCsi(out, 'K'), e.eraseLine && erasesBlanks ? 1 : 0) << out;
        // A run of blanks amid text: ECH where there is no REP.
        Row(d, 16, ' ', 0x4F, 10, 40);
        d.PutText(16, 45, "and on", 0x4F);
        out = t.Show(d);
        EXPECT_EQ(CountCsi(out, 'X') > 0, e.eraseChars && !e.repeat && erasesBlanks) << out;
    }
}

TEST(ScreenEncodings, AWindowsShadowTakesItsColoursOnceNotOnEveryRow) {
    for (const char* term : {"xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(term);
        Terminal t(term);
        Display d = ViewerLikeDisplay();
        t.Show(d);
        PutWindow(d, 3, 5, 20, 73, 0x1F);  // 18 rows, each with a shadow cell at its right
        for (int row = 4; row < 20; ++row) d.PutText(row, 7, "help text", 0x1F);
        std::string out = t.Show(d);
        // The window's colours, the shadow's, and the window's bottom shadow row: not two changes a row.
        EXPECT_LE(CountCsi(out, 'm'), 4) << out;
    }
}

TEST(ScreenEncodings, WithAutowrapNoRowsEndNeedsAMove) {
    for (const char* term : Terms) {
        SCOPED_TRACE(term);
        Terminal t(term);
        ASSERT_TRUE(t.traits.encodings.autowrap);
        // Every cell different from its neighbours: written one after the other, the cursor placed once.
        std::string out = t.Show(BusyDisplay());
        EXPECT_EQ(CountCsi(out, 'H'), 1) << out;
    }
}

TEST(ScreenEncodings, EachTerminalsEncodingsTakeFewerBytesThanNone) {
    for (const char* term : Terms) {
        SCOPED_TRACE(term);
        Terminal with(term);
        Terminal without(term);
        without.writer.SetEncodings(Encodings{});
        without.vt.Feed("\x1b[?7h");
        Display d;
        for (const Step& step : Steps) {
            SCOPED_TRACE(step.name);
            step.change(d);
            std::string few = with.Show(d), plain = without.Show(d);
            EXPECT_LE(few.size(), plain.size());
        }
        EXPECT_LT(with.Show(ViewerLikeDisplay()).size(), without.Show(ViewerLikeDisplay()).size());
    }
}

}  // namespace
