// SPDX-License-Identifier: MIT
// The writer's updates replayed in a virtual terminal (libvterm) and compared
// cell by cell with the display memory they came from.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/terminal/writer_checks.h"

using namespace terminal;
using namespace terminal_test;

namespace {

// Each test builds a Display, lets ScreenWriter::Update turn it into bytes in a string, and checks
// either those bytes or the picture that a VirtualTerminal makes of them. Configure comes first,
// and SetSize before the Update that is to see the new size. The writer keeps a record of what it
// has sent, so a terminal that is to match it after a later update must have been fed the earlier
// ones too, unless that update repaints everything. The string is cleared between updates, so that
// size and sequence counts belong to one update alone.
TEST(ScreenWriter, FullRepaintShowsEveryCellAtEveryDepth) {
    const ColourDepth depths[] = {ColourDepth::Monochrome, ColourDepth::Colours8, ColourDepth::Colours16,
                                  ColourDepth::Colours256, ColourDepth::TrueColour};
    Display d = BusyDisplay();
    for (ColourDepth depth : depths) {
        SCOPED_TRACE(static_cast<int>(depth));
        // Writer, string and terminal are new for each depth, so that nothing drawn or recorded at
        // the depth before can hide a cell left out at this one.
        ScreenWriter writer;
        writer.Configure(depth, true);
        std::string out;
        writer.Update(d.cells, Hidden(), out);
        VirtualTerminal vt(80, 25);
        vt.Feed(out);
        ExpectShows(vt, d, depth);
        // A bare 0x07 sent as a control would ring here without changing any cell, so the
        // comparison above could not notice it.
        EXPECT_EQ(vt.bells, 0);
    }
}

TEST(ScreenWriter, IncrementalUpdatesSendOnlyChangedCells) {
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours16, true);
    VirtualTerminal vt(80, 25);
    Display d = BusyDisplay();
    std::string out;
    // The terminal must take this first picture as well: the later updates carry differences,
    // while the last check compares the whole screen.
    writer.Update(d.cells, Hidden(), out);
    vt.Feed(out);

    out.clear();
    writer.Update(d.cells, Hidden(), out);
    EXPECT_EQ(out, "");  // nothing changed, nothing sent

    d.PutText(4, 10, "changed", 0x1E);
    // A character in the bottom right corner leaves the terminal about to wrap. If it did wrap,
    // the whole picture would scroll up by a row and the comparison would fail.
    d.Put(24, 79, 0xDB, 0x4F);  // the last cell
    d.Put(0, 0, 'x', 0x07);
    for (int col = 0; col < 80; ++col) d.Put(12, col, static_cast<uint8_t>('a' + col % 26), 0x17);
    out.clear();
    writer.Update(d.cells, Hidden(), out);
    // At most 7 + 1 + 1 + 80 = 89 cells differ, so 300 bytes leave room for their moves and
    // colours but not for all 2000 cells sent one by one.
    EXPECT_LT(out.size(), 300u);
    vt.Feed(out);
    ExpectShows(vt, d, ColourDepth::Colours16);
}

TEST(ScreenWriter, MovesOnlyWhereARunBreaksAndColoursOnlyWhereTheyChange) {
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours16, true);
    Display d;
    std::string out;
    // These bytes are not looked at. The call brings the writer's record up to date, so that the
    // counts below cover just the text put in afterwards.
    writer.Update(d.cells, Hidden(), out);

    d.PutText(5, 10, "one run", 0x1F);
    out.clear();
    writer.Update(d.cells, Hidden(), out);
    // The writer may reach a run by an absolute move (H) or a step to the right (C); the sum
    // accepts either.
    EXPECT_EQ(CountCsi(out, 'H') + CountCsi(out, 'C'), 1) << out;
    EXPECT_EQ(CountCsi(out, 'm'), 1) << out;

    d.PutText(5, 10, "ONE", 0x1F);
    d.PutText(5, 20, "two", 0x1F);
    d.PutText(7, 0, "three", 0x4E);
    out.clear();
    writer.Update(d.cells, Hidden(), out);
    // Columns 13 to 19 of row 5 stay as they were, a gap of seven cells, so "two" needs a move
    // besides that for "ONE", and row 7 needs the third. Only "three" brings a new attribute.
    EXPECT_EQ(CountCsi(out, 'H') + CountCsi(out, 'C'), 3) << out;
    EXPECT_EQ(CountCsi(out, 'm'), 1) << out;  // the first run keeps the colours already set
}

TEST(ScreenWriter, CellBytesNeverActAsControls) {
    // Escape sequences, C1 bytes, line ends, bells and terminal queries in display memory.
    Display d;
    // The literal is split after \x9b and before the c because a hex escape takes in every hex
    // digit that follows. It holds 31 bytes, one of them a zero, so its length is written out;
    // index 31 is the literal's own terminator.
    const char* hostile = "\x1b[2J\x1b]0;title\x07\x9b" "6n\r\n\b\x1b" "c\x1bP$q\x1b\\\x7f\x00\xff";
    // Since 80 % 32 is 16, odd rows begin halfway through the pattern, and its bytes turn up in
    // different columns from one row to the next.
    for (int row = 0; row < ScreenRows; ++row)
        for (int col = 0; col < ScreenCols; ++col)
            d.Put(row, col, static_cast<uint8_t>(hostile[(row * 80 + col) % 32]), 0x07);
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours256, true);
    std::string out;
    writer.Update(d.cells, Hidden(), out);
    // Read as unsigned, because the bytes of UTF-8 glyphs would be negative in a signed char and
    // fail. ESC is let through for the writer's own sequences; CR, LF and the other controls below
    // 0x20 are not.
    for (unsigned char b : out) {
        EXPECT_TRUE(b >= 0x20 || b == 0x1B) << int(b);
    }
    VirtualTerminal vt(80, 25);
    vt.Feed(out);
    ExpectShows(vt, d, ColourDepth::Colours256);
    EXPECT_EQ(vt.bells, 0);
}

TEST(ScreenWriter, MonochromeAttributes) {
    Display d;
    d.PutText(0, 0, "normal", 0x07);
    d.PutText(1, 0, "bright", 0x0F);
    d.PutText(2, 0, "reverse", 0x70);
    d.PutText(3, 0, "underline", 0x01);
    d.PutText(4, 0, "invisible", 0x00);
    // 0x88 has no visible text although its bits are not all zero: it is 0x08 with the top bit
    // set. 0x87 in the next row is the normal 0x07 with that same bit.
    d.PutText(5, 0, "hidden too", 0x88);
    d.PutText(6, 0, "blinking", 0x87);
    ScreenWriter writer;
    writer.Configure(ColourDepth::Monochrome, true);
    std::string out;
    writer.Update(d.cells, Hidden(), out);
    VirtualTerminal vt(80, 25);
    vt.Feed(out);
    ExpectShows(vt, d, ColourDepth::Monochrome);
    // The outcomes that matter most are stated outright here, so they do not hang on what
    // ExpectShows works out from the attributes.
    EXPECT_EQ(vt.RowText(4), "");
    EXPECT_EQ(vt.RowText(5), "");
    EXPECT_TRUE(vt.Cell(2, 0).attrs.reverse);
    EXPECT_TRUE(vt.Cell(3, 0).attrs.underline);
}

TEST(ScreenWriter, AsciiFormsWithoutUtf8) {
    Display d;
    const uint8_t frame[] = {0xC9, 0xCD, 0xCD, 0xBB};
    for (int i = 0; i < 4; ++i) d.Put(0, i, frame[i], 0x1F);
    d.Put(1, 0, 0xBA, 0x1F);
    d.Put(1, 1, 0xB0, 0x1F);
    d.Put(1, 2, 0xDB, 0x1F);
    d.Put(1, 3, 0x82, 0x1F);
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours16, false);
    std::string out;
    writer.Update(d.cells, Hidden(), out);
    // Covers the writer's sequences as well as the glyphs: without UTF-8 no byte may have its top
    // bit set.
    for (unsigned char b : out) EXPECT_LT(b, 0x80);
    VirtualTerminal vt(80, 25);
    vt.Feed(out);
    EXPECT_EQ(vt.RowText(0), "+--+");
    // In order, 0xBA becomes a bar, the light shade 0xB0 a blank, the full block 0xDB a hash, and
    // 0x82 its base letter without the accent.
    EXPECT_EQ(vt.RowText(1), "| #e");
    ExpectShows(vt, d, ColourDepth::Colours16, false);
}

TEST(ScreenWriter, CursorPositionVisibilityAndShape) {
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours16, true);
    Display d;
    VirtualTerminal vt(80, 25);
    std::string out;
    CursorState cursor;
    cursor.row = 19;
    cursor.col = 29;
    // With just row and col set, the defaults of CursorState ask for a visible underline cursor.
    // Both count from zero, so the terminal is sent 20 and 30 for 19 and 29.
    writer.Update(d.cells, cursor, out);
    vt.Feed(out);
    EXPECT_EQ(vt.Cursor().row, 19);
    EXPECT_EQ(vt.Cursor().col, 29);
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);

    out.clear();
    writer.Update(d.cells, Hidden(), out);
    vt.Feed(out);
    EXPECT_FALSE(vt.cursorVisible);

    // Drawing with the cursor shown hides it meanwhile and puts it back after.
    cursor.row = 24;
    cursor.col = 79;
    cursor.block = true;
    // The new text draws the terminal's cursor away to row 10, so the position checked below must
    // be sent after the last cell.
    d.PutText(10, 10, "text", 0x07);
    out.clear();
    writer.Update(d.cells, cursor, out);
    vt.Feed(out);
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
    EXPECT_EQ(vt.Cursor().row, 24);
    EXPECT_EQ(vt.Cursor().col, 79);
    EXPECT_TRUE(writer.ShapeChanged());
}

TEST(ScreenWriter, LargerTerminalShowsTheScreenTopLeft) {
    VirtualTerminal vt(100, 30);
    // The writer is never told of this text. The first piece lies where the screen goes; the
    // second starts at row 27, column 89 counted from zero, outside the 80x25 area, so drawing the
    // cells alone would leave it standing.
    vt.Feed("leftover text everywhere\x1b[28;90Hmore");
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours16, true);
    writer.SetSize(100, 30);
    Display d = BusyDisplay();
    std::string out;
    writer.Update(d.cells, Hidden(), out);
    vt.Feed(out);
    ExpectShows(vt, d, ColourDepth::Colours16);
    // Walks what lies outside the screen: columns 80 to 99 beside its 25 rows, then the five rows
    // below it in full width.
    for (int row = 0; row < 30; ++row)
        for (int col = row < 25 ? 80 : 0; col < 100; ++col) ASSERT_EQ(vt.Char(row, col), ' ') << row << "," << col;
}

TEST(ScreenWriter, SmallerTerminalGetsANoticeThenTheWholeScreen) {
    struct Size {
        int cols, rows;
    };
    // 80x24 lacks a single row; the other two are also too narrow for a long line, yet must still
    // show the size that is needed.
    for (Size size : {Size{80, 24}, Size{20, 5}, Size{12, 3}}) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
        VirtualTerminal vt(size.cols, size.rows);
        ScreenWriter writer;
        writer.Configure(ColourDepth::Colours16, true);
        writer.SetSize(size.cols, size.rows);
        Display d = BusyDisplay();
        std::string out;
        writer.Update(d.cells, CursorState{}, out);
        vt.Feed(out);
        std::string all;
        // The blank between rows means that "80x25" is found only if it stands unbroken in one
        // row.
        for (int row = 0; row < size.rows; ++row) all += vt.RowText(row) + " ";
        EXPECT_NE(all.find("80x25"), std::string::npos) << all;
        EXPECT_FALSE(vt.cursorVisible);
        EXPECT_TRUE(writer.TooSmall());

        // Nothing more is sent while it stays too small; the program goes on drawing.
        d.PutText(0, 0, "still drawing", 0x07);
        out.clear();
        writer.Update(d.cells, CursorState{}, out);
        EXPECT_EQ(out, "");
    }

    // Made large enough, the terminal gets the whole screen at once.
    VirtualTerminal vt(80, 25);
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours16, true);
    writer.SetSize(80, 24);
    Display d = BusyDisplay();
    std::string out;
    // This output, the notice, is dropped unfed. The terminal sees only the update after
    // SetSize(80, 25), which must therefore be complete in itself.
    writer.Update(d.cells, Hidden(), out);
    writer.SetSize(80, 25);
    out.clear();
    writer.Update(d.cells, Hidden(), out);
    vt.Feed(out);
    ExpectShows(vt, d, ColourDepth::Colours16);
}

TEST(ScreenWriter, ResizeRedrawsEverything) {
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours16, true);
    Display d = BusyDisplay();
    std::string out;
    writer.Update(d.cells, Hidden(), out);
    // The display does not change, so without the new size the next update would be empty. The
    // terminal made below has not seen the first one either and depends on a full repaint.
    writer.SetSize(90, 30);
    out.clear();
    writer.Update(d.cells, Hidden(), out);
    VirtualTerminal vt(90, 30);
    vt.Feed("garbage from before");
    vt.Feed(out);
    ExpectShows(vt, d, ColourDepth::Colours16);
}

}  // namespace

namespace {

TEST(ScreenWriter, LinuxConsoleGetsItsOwnCursorShapeSequence) {
    ScreenWriter writer;
    writer.Configure(ColourDepth::Colours8, true, true);
    Display d;
    std::string out;
    writer.Update(d.cells, CursorState{}, out);
    EXPECT_NE(out.find("\x1b[?2c"), std::string::npos);
    // The usual cursor shape sequence ends in a blank and q, so finding that pair would mean the
    // other form was sent too.
    EXPECT_EQ(out.find(" q"), std::string::npos);
}

}  // namespace

namespace {

TEST(ScreenWriter, AShortGapInTheSameColoursIsDrawnAgainRatherThanStepped) {
    struct Case {
        const char* name;
        int first, second;    // the two cells of row 6 that change; the cells between do not
        uint8_t between;      // the attribute of the cells between, or 0x1F as the rest
        uint8_t glyph;        // the character of the cells between
        bool stepped;
    };
    // The choice follows the byte count. A step such as "\x1b[3C" takes four bytes, so two or
    // three one-byte cells are cheaper to send again, while four gain nothing. Other colours would
    // need colour sequences as well, and two 0xCD glyphs take six bytes in UTF-8.
    const Case cases[] = {
        {"two cells in the same colours", 11, 14, 0x1F, 'c', false},
        {"three cells in the same colours", 10, 14, 0x1F, 'c', false},
        {"three blanks in the same colours", 10, 14, 0x1F, ' ', false},
        {"four cells", 10, 15, 0x1F, 'c', true},
        {"cells in other colours", 11, 14, 0x4E, 'c', true},
        {"blanks in another background", 11, 14, 0x4F, ' ', true},
        {"a glyph of several bytes", 11, 14, 0x1F, 0xCD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWriter writer;
        writer.Configure(ColourDepth::Colours16, true);
        VirtualTerminal vt(80, 25);
        Display d;
        d.PutText(5, 8, "abcdefghij", 0x1F);
        // The cells between get their glyph and attribute before the first update, so the second
        // sees them as unchanged.
        for (int col = c.first + 1; col < c.second; ++col) d.Put(5, col, c.glyph, c.between);
        std::string out;
        writer.Update(d.cells, Hidden(), out);
        vt.Feed(out);

        d.Put(5, c.first, 'X', 0x1F);
        d.Put(5, c.second, 'Y', 0x1F);
        out.clear();
        writer.Update(d.cells, Hidden(), out);
        vt.Feed(out);
        // One absolute move reaches the first changed cell. The second is then reached by one
        // step, or by none when the gap is drawn again.
        EXPECT_EQ(CountCsi(out, 'H'), 1) << out;
        EXPECT_EQ(CountCsi(out, 'C'), c.stepped ? 1 : 0) << out;
        ExpectShows(vt, d, ColourDepth::Colours16);
    }
}

}  // namespace
