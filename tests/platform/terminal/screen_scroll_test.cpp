// SPDX-License-Identifier: MIT
// BIOS scrolls (INT 10h 06h/07h and the teletype's scroll at the bottom) on the
// headless machine, reported to the screen writer as the terminal front end
// reports them, replayed in libvterm and compared cell by cell with display memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"
#include "platform/machine/bios_video.h"
#include "tests/platform/terminal/writer_checks.h"

using namespace terminal;
using namespace terminal_test;

namespace {

// The scroll hook is a plain function with no object to go with it, so the writer it reports to is
// kept here. The constructor of Bench sets it and the destructor clears it, so only one Bench may
// be alive at a time.
ScreenWriter* listening = nullptr;

// The colour byte is not passed on, so the writer learns which rows moved but not what colour the
// blank ones have; it finds that in display memory at the next Update. A scroll may only happen
// while a Bench is alive, since listening is used without a check.
void ReportScroll(bool up, int lines, uint8_t, int top, int left, int bottom, int right) {
    listening->Scroll(up, lines, top, left, bottom, right);
}

struct BiosScroll {
    bool up;
    int lines;
    uint8_t attr;
    int top, left, bottom, right;
};

// Runs the scroll through the interrupt, so the BIOS code both changes display memory and calls
// the hook. The high byte goes first in MakeWord: {true, 1, 0x1F, 4, 0, 18, 79} gives AX 0x0601,
// BX 0x1F00, CX 0x0400 and DX 0x124F.
void Call(const BiosScroll& s) {
    CpuRegs regs{};
    regs.AX = MakeWord(s.up ? 0x06 : 0x07, static_cast<uint8_t>(s.lines));
    regs.BX = MakeWord(s.attr, 0);
    regs.CX = MakeWord(static_cast<uint8_t>(s.top), static_cast<uint8_t>(s.left));
    regs.DX = MakeWord(static_cast<uint8_t>(s.bottom), static_cast<uint8_t>(s.right));
    CallInterrupt(0x10, regs);
}

// A booted machine whose display memory the writer shows on a virtual terminal.
struct Bench {
    ColourDepth depth;
    ScreenWriter writer;
    VirtualTerminal vt;

    // The busy picture is copied straight into display memory, which reports no scroll. Nothing is
    // on the virtual terminal until the first Flush, so a test that wants scrolls done by the
    // terminal must flush once before it makes them.
    explicit Bench(ColourDepth d, int cols = ScreenCols, int rows = ScreenRows) : depth(d), vt(cols, rows) {
        headless::Boot();
        TheMachine.devices.scrolled = ReportScroll;
        listening = &writer;
        writer.Configure(depth, true);
        writer.SetSize(cols, rows);
        Display busy = BusyDisplay();
        std::memcpy(DisplayMemory(), busy.cells, sizeof busy.cells);
    }
    ~Bench() { listening = nullptr; }

    // Every update goes to the virtual terminal as well as to the caller. The writer sends only
    // differences from what it believes is shown, so output that was not fed would leave the two
    // apart for the rest of the test.
    std::string Flush(const CursorState& cursor = Hidden()) {
        std::string out;
        writer.Update(DisplayMemory(), cursor, out);
        vt.Feed(out);
        return out;
    }
    // Writes character and attribute bytes directly, so no scroll is reported. Row 18, column 3
    // starts at byte (18 * 80 + 3) * 2 = 2886. There is no check at the right edge: longer text
    // runs on into the next row.
    void Write(int row, int col, const char* text, uint8_t attr) {
        for (uint8_t* cell = DisplayMemory() + (row * ScreenCols + col) * 2; *text; cell += 2) {
            cell[0] = static_cast<uint8_t>(*text++);
            cell[1] = attr;
        }
    }
    void ExpectShown() const {
        Display d;
        std::memcpy(d.cells, DisplayMemory(), sizeof d.cells);
        ExpectShows(vt, d, depth);
    }
};

// Region settings (set and reset) in the writer's output.
int Regions(const std::string& out) { return CountCsi(out, 'r'); }

TEST(ScreenScroll, EveryKindOfBiosScrollShowsWhatDisplayMemoryHolds) {
    struct Case {
        const char* name;
        std::vector<BiosScroll> scrolls;
        int terminalScrolls;   // of them full-width moves, which the terminal scrolls itself
        int writeRow;          // -1: nothing written after the scrolls
        bool restore = false;  // the row written gets back what it held before the scrolls
    };
    // What counts as full width is decided after cutting to the screen: bottom 40 and right 90
    // become 24 and 79, so that case is one terminal scroll. In the last case the scroll ending at
    // column 39 is left to be redrawn, which leaves four of the five.
    const Case cases[] = {
        {"one line up in a page window", {{true, 1, 0x1F, 4, 0, 18, 79}}, 1, 18},
        {"one line down in a page window", {{false, 1, 0x1F, 4, 0, 18, 79}}, 1, 4},
        {"three lines up, the whole screen", {{true, 3, 0x4E, 0, 0, 24, 79}}, 1, 23},
        {"five lines down", {{false, 5, 0x70, 10, 0, 20, 79}}, 1, 12},
        {"two rows, one line up", {{true, 1, 0x17, 0, 0, 1, 79}}, 1, 1},
        {"the last rows, in the terminal's own colours", {{true, 2, 0x00, 22, 0, 24, 79}}, 1, 24},
        {"the row pushed out written back as it was", {{true, 1, 0x1F, 0, 0, 24, 79}}, 1, 24, true},
        {"zero lines blanks the window", {{true, 0, 0x1F, 4, 0, 18, 79}}, 0, 10},
        {"more lines than rows blanks the window", {{false, 30, 0x2A, 0, 0, 24, 79}}, 0, -1},
        {"one row cannot move", {{true, 1, 0x1F, 7, 0, 7, 79}}, 0, 7},
        {"part of the width", {{true, 2, 0x1F, 5, 10, 15, 69}}, 0, 14},
        {"all but the first column", {{false, 1, 0x3B, 0, 1, 24, 79}}, 0, 0},
        {"beyond the screen, cut to it", {{true, 1, 0x5D, 20, 0, 40, 90}}, 1, 24},
        {"several between two updates",
         {{true, 1, 0x1F, 4, 0, 18, 79},
          {false, 2, 0x4E, 0, 0, 24, 79},
          {true, 1, 0x2F, 3, 0, 20, 39},
          {true, 4, 0x07, 10, 0, 24, 79},
          {false, 1, 0x1F, 4, 0, 18, 79}},
         4, 4},
    };
    for (ColourDepth depth : {ColourDepth::Colours256, ColourDepth::Colours16, ColourDepth::Monochrome}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at depth " + std::to_string(static_cast<int>(depth)));
            Bench bench(depth);
            bench.Flush();
            uint8_t before[ScreenCols * 2];
            // Once restored, this row equals what the writer last sent for it, though the
            // terminal's row has moved away. A writer that did not move its own picture along
            // would see no difference and leave the row wrong.
            if (c.restore) std::memcpy(before, DisplayMemory() + c.writeRow * ScreenCols * 2, sizeof before);
            for (const BiosScroll& s : c.scrolls) Call(s);
            if (c.restore)
                std::memcpy(DisplayMemory() + c.writeRow * ScreenCols * 2, before, sizeof before);
            else if (c.writeRow >= 0)
                bench.Write(c.writeRow, 3, "written into the scrolled rows", 0x1E);
            std::string out = bench.Flush();
            // Each terminal scroll sets the region and resets it, so four scrolls give eight
            // sequences and a redrawn one gives none.
            EXPECT_EQ(Regions(out), 2 * c.terminalScrolls);
            bench.ExpectShown();
            EXPECT_EQ(bench.Flush(), "");  // the writer's picture agrees with the terminal's
        }
    }
}

TEST(ScreenScroll, OneLineOfAPageCostsTheNewRowNotTheWholePage) {
    Bench bench(ColourDepth::Colours256);
    bench.Flush();
    Call({true, 1, 0x1F, 4, 0, 18, 79});
    bench.Write(18, 0, "the new line at the bottom of the page", 0x1F);
    // Rows 4 to 18 are 15 rows, or 1200 cells, so a redraw of the page could not stay under this
    // limit.
    std::string out = bench.Flush();
    // The region, one index, the reset, and one row of 80 cells with its colours.
    EXPECT_LT(out.size(), 200u) << out;
    bench.ExpectShown();
}

TEST(ScreenScroll, ALargerTerminalKeepsItsCellsOutsideTheScreenBlank) {
    Bench bench(ColourDepth::Colours16, 100, 30);
    bench.Flush();
    bench.vt.Feed("\x1b[28;3Hbelow");  // a mark under the screen, which no scroll may move
    Call({true, 2, 0x4F, 0, 0, 24, 79});
    Call({false, 1, 0x2F, 5, 0, 15, 79});
    bench.Flush();
    bench.ExpectShown();
    // A scroll region spans the terminal's full width, so columns 80 to 99 move too. Rows that
    // came in with a coloured background would show here.
    for (int row = 0; row < 25; ++row) {
        for (int col = 80; col < 100; ++col) {
            VTermScreenCell cell = bench.vt.Cell(row, col);
            ASSERT_EQ(bench.vt.Char(row, col), ' ') << row << "," << col;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << row << "," << col;
        }
    }
    // The escape sequence counts from 1, so its row 28 and column 3 are row 27 here with two
    // blanks before the text.
    EXPECT_EQ(bench.vt.RowText(27), "  below");
}

// Setting a scroll region sends the terminal's cursor home. The cursor passed in is the same both
// times, so the writer must put it back although its state has not changed.
TEST(ScreenScroll, TheCursorComesBackWhereTheBiosHasIt) {
    Bench bench(ColourDepth::Colours16);
    CursorState cursor;
    cursor.row = 12;
    cursor.col = 40;
    bench.Flush(cursor);
    Call({false, 1, 0x1F, 4, 0, 18, 79});
    bench.Flush(cursor);
    bench.ExpectShown();
    EXPECT_TRUE(bench.vt.cursorVisible);
    EXPECT_EQ(bench.vt.Cursor().row, 12);
    EXPECT_EQ(bench.vt.Cursor().col, 40);
}

TEST(ScreenScroll, ScrollsBeforeTheFirstPictureOrWhileTooSmallEndInAWholePicture) {
    Bench bench(ColourDepth::Colours16);
    Call({true, 1, 0x1F, 4, 0, 18, 79});  // nothing was shown yet
    std::string out = bench.Flush();
    EXPECT_EQ(Regions(out), 0);
    bench.ExpectShown();

    bench.writer.SetSize(80, 20);
    // Whatever is sent on becoming too small is fed but not checked; the scroll that follows must
    // add nothing to it.
    bench.Flush();
    Call({true, 3, 0x4E, 0, 0, 24, 79});
    EXPECT_EQ(bench.Flush(), "");  // still too small
    bench.writer.SetSize(80, 25);
    // The scroll made while too small must not be replayed now, as the terminal no longer holds
    // the picture it applied to.
    out = bench.Flush();
    EXPECT_EQ(Regions(out), 0);
    bench.ExpectShown();
}

TEST(ScreenScroll, CharacterOutputAtTheBottomScrollsTheTerminal) {
    Bench bench(ColourDepth::Colours16);
    bench.Flush();
    headless::Bios({.AX = 0x0200, .DX = 0x1800});   // the cursor to row 24, column 0
    for (const char* line : {"first\r\n", "second\r\n", "third"})
        for (const char* ch = line; *ch; ++ch) BiosTeletype(static_cast<uint8_t>(*ch));
    std::string out = bench.Flush();
    // The cursor starts on the bottom row, so the two line feeds each scroll once and "third" does
    // not: two scrolls, two region sequences each.
    EXPECT_EQ(Regions(out), 4);
    bench.ExpectShown();
}

TEST(ScreenScroll, ManyScrollsBetweenTwoUpdatesGiveWayToAWholePicture) {
    Bench bench(ColourDepth::Colours16);
    bench.Flush();
    headless::Bios({.AX = 0x0200, .DX = 0x1800});
    for (int line = 0; line < 400; ++line)
        for (const char* ch = "a line\r\n"; *ch; ++ch) BiosTeletype(static_cast<uint8_t>(*ch));
    // Each of the 400 line feeds scrolls one row, far more than the 25 on the screen, so nothing
    // of the first picture is left to move. Replaying them would take 800 region sequences; the
    // limit below allows two bytes a cell.
    std::string out = bench.Flush();
    EXPECT_EQ(Regions(out), 0);
    EXPECT_LT(out.size(), 2u * ScreenCells);
    bench.ExpectShown();
}

}  // namespace
