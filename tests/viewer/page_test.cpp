// SPDX-License-Identifier: MIT
// The view screen around the page, text and hex lines, the end-of-file lines,
// the status row and scrolling by one line.
#include "tests/viewer/viewer_fixture.h"

namespace viewtest {
namespace {

// Runs the viewer on small fixture files with a scripted list of keys, then compares the
// characters and attributes left on the 80 by 25 screen with rows built here or in the fixture.
// Every run boots afresh and has to come back as Starved, which means that the keys ran out while
// the viewer was still waiting for one, so the screen can be read as it stands. The ViewScreen
// tests run once for each colour set; the Page tests keep the default mode 3. Row positions follow
// one rule: line n stands on screen row 5 + n - top.
struct ColourSet {
    uint8_t mode;
    uint8_t page, heading, label, value, message, help;
};
// The mode is followed by attribute bytes, with the background in the high four bits and the
// foreground in the low four: 0x4F is bright white on red. The values all differ, so a cell drawn
// in the wrong role shows up in this run.
const ColourSet Colour{3, 0x4F, 0x70, 0x0F, 0x0E, 0x2F, 0x1F};
// Here several roles share a value, 0x0F for page and value and 0x70 for heading and message, so
// this run alone cannot tell those roles apart.
const ColourSet Mono{7, 0x0F, 0x70, 0x07, 0x0F, 0x70, 0x70};

// The last digit of each number stands over the last digit of its hex pair: "10" fills columns
// 35-36, as does the tenth pair.
const std::string HexTop = "offset  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16       1234567890123456   ";
const std::string HexBottom = "        1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16       1234567890123456   ";

// A hex page row: offset, 16 hex pairs from column 8, the characters from column 62.
std::string HexRow(unsigned offset, const std::string& bytes) {
    char off[8];
    std::snprintf(off, sizeof off, "%5u", offset);
    std::string row = Blanks(80);
    // The offset is right-aligned in five places and its leading blanks become dots, so 16 gives
    // "...16".
    for (int i = 0; i < 5; ++i) row[i] = off[i] == ' ' ? '.' : off[i];
    for (int k = 1; k <= 16; ++k) {
        // Positions past the end of the bytes count as zero. The cast keeps bytes from 80h up
        // positive; with a signed char FFh would compare below 20h and wrongly become a dot.
        const uint8_t b = k <= static_cast<int>(bytes.size()) ? static_cast<uint8_t>(bytes[k - 1]) : 0;
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        // With k counted from 1, the pair starts at index 3k + 4: index 7 for the first pair and
        // 52 for the sixteenth.
        row.replace(static_cast<size_t>(3 * k + 4), 2, hex);
        // Only codes below 20h become dots; 7Fh and above stay as they are.
        row[static_cast<size_t>(60 + k)] = b < 0x20 ? '.' : static_cast<char>(b);
    }
    return row;
}

class ViewScreen : public ViewerTest, public ::testing::WithParamInterface<ColourSet> {};

TEST_P(ViewScreen, EveryRowInTextMode) {
    const ColourSet& c = GetParam();
    // Twenty lines of 11 bytes each, CR LF included, give the 220 bytes expected in the status
    // row.
    ASSERT_EQ(View(NumberedLines(20), {}, {"FILE.TXT"}, c.mode).how, headless::Outcome::Starved);
    const std::vector<std::string> expected = {
        Row({{2, "TALLOWCREST - VIEW FILE Function"}, {55, "July 1989"}, {67, "Version 1.0"}}),
        Blanks(80),
        StatusRow(1, 20, 220),
        Blanks(80),
    };
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(headless::RowText(r), expected[r - 1]) << "row " << r;
    EXPECT_EQ(PageRows(), NumberedPage(1, 20));
    EXPECT_EQ(headless::RowText(20), Blanks(80));
    EXPECT_EQ(headless::RowText(21), Blanks(80));
    EXPECT_EQ(headless::RowText(22), Row({{2, "Viewing File.."}, {17, "FILE.TXT"}}));
    // In code page 437, 19h and 18h are the down and up arrows.
    EXPECT_EQ(headless::RowText(23),
              "  ESC to exit    PgUp/PgDn to page thru file    \x19\x18 to scroll one line +/-       ");
    EXPECT_EQ(headless::RowText(24),
              "  ALT_G = Goto line number    HOME = Start of file      END = End of file       ");
    EXPECT_EQ(headless::RowText(25),
              "  ALT_H = Hexidecimal Mode   ALT_T = Text Display        F1 = Help              ");

    struct Cell {
        int row, col;
        uint8_t attr;
    };
    // The samples sit where one attribute gives way to another. In row 3 column 28 is the last
    // digit of the top line number, which is right-aligned in columns 24-28, and the gap at column
    // 42 keeps the plain 0x07.
    const Cell cells[] = {
        {1, 1, c.message}, {1, 40, c.message}, {1, 80, c.message},   // the whole title bar
        {2, 1, 0x07},      {3, 1, 0x07},       {3, 2, c.label},      {3, 22, c.label},
        {3, 28, c.value},  {3, 31, c.label},   {3, 35, c.value},     {3, 42, 0x07},
        {3, 45, c.label},  {3, 65, c.value},   {3, 80, 0x07},        {4, 1, c.page},
        {4, 80, c.page},   {5, 1, c.page},     {5, 2, c.page},       {19, 80, c.page},
        {20, 1, c.page},   {20, 80, c.page},   {21, 1, 0x07},        {22, 2, c.label},
        {22, 17, c.value}, {22, 30, 0x07},     {23, 1, c.message},   {23, 80, c.message},
        {25, 80, c.message},
    };
    for (const Cell& cell : cells) {
        EXPECT_EQ(headless::CellAttr(cell.row, cell.col), cell.attr) << "row " << cell.row << " col " << cell.col;
    }
    EXPECT_TRUE(headless::CursorHidden());
}

TEST_P(ViewScreen, HexModeRowsAndLineFormats) {
    const ColourSet& c = GetParam();
    // 20 bytes: one full hex line, then 4 bytes and twelve zero positions.
    ASSERT_EQ(View("AB\x01\x1F \x7F\x80\xFFIJKLMNOPQRST", {keys::AltH}, {"FILE.TXT"}, c.mode).how,
              headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(4), HexTop);
    EXPECT_EQ(headless::RowText(20), HexBottom);
    EXPECT_EQ(headless::RowText(5),
              "....0  41 42 01 1F 20 7F 80 FF 49 4A 4B 4C 4D 4E 4F 50       AB.. \x7F\x80\xFFIJKLMNOP   ");
    EXPECT_EQ(headless::RowText(6),
              "...16  51 52 53 54 00 00 00 00 00 00 00 00 00 00 00 00       QRST............   ");
    EXPECT_EQ(headless::RowText(7), PageRow(EndOfText));
    EXPECT_EQ(headless::RowText(8), Blanks(80));
    // In hex mode the line count is in rows of 16 bytes, a begun row included, so 20 bytes make 2
    // lines.
    EXPECT_EQ(headless::RowText(3), StatusRow(1, 2, 20));

    struct Cell {
        int row, col;
        uint8_t attr;
    };
    // In a hex row the heading attribute also covers the offset in columns 1-5, the divider at
    // column 59 and column 80. The end line in row 7 has no such bands, so its first cell has the
    // page attribute.
    const Cell cells[] = {
        {4, 1, c.heading}, {4, 80, c.heading}, {20, 40, c.heading}, {5, 1, c.heading}, {5, 5, c.heading},
        {5, 6, c.page},    {5, 8, c.page},     {5, 58, c.page},     {5, 59, c.heading}, {5, 60, c.page},
        {5, 62, c.page},   {5, 77, c.page},    {5, 79, c.page},     {5, 80, c.heading}, {7, 1, c.page},
    };
    for (const Cell& cell : cells) {
        EXPECT_EQ(headless::CellAttr(cell.row, cell.col), cell.attr) << "row " << cell.row << " col " << cell.col;
    }
}

// The name function gives each run a readable suffix in place of an index. Test names may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothColourSets, ViewScreen, ::testing::Values(Colour, Mono),
                         [](const ::testing::TestParamInfo<ColourSet>& p) { return p.param.mode == 7 ? "Monochrome" : "Colour"; });

class Page : public ViewerTest {};

TEST_F(Page, TextLinesShowTheirBytesAsTheyAre) {
    const std::string longLine(100, 'L');
    // Only CR and LF together end a line: the lone CR and the lone LF in the second line stay part
    // of it. The content is therefore four lines, the last of them empty, and the end line falls
    // on row 9.
    const std::string content = longLine + "\r\n" + "a\tb\rc\nd\r\n" + std::string(78, 'M') + "\r\n" + "\r\n";
    ASSERT_EQ(View(content, {}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(5), " " + std::string(78, 'L') + " ");   // cut to 78
    EXPECT_EQ(headless::RowText(6), PageRow("a\tb\rc\nd"));             // control bytes as glyphs
    // 78 characters are the widest line shown whole: they fill columns 2-79 and leave columns 1
    // and 80 blank.
    EXPECT_EQ(headless::RowText(7), " " + std::string(78, 'M') + " ");
    EXPECT_EQ(headless::RowText(8), Blanks(80));                         // an empty line
    EXPECT_EQ(headless::RowText(9), PageRow(EndOfText));
}

TEST_F(Page, EmptyAndOneByteFilesShowOnlyTheEndLine) {
    for (const std::string& content : {std::string(), std::string("x")}) {
        ASSERT_EQ(View(content, {}).how, headless::Outcome::Starved);
        // A count of 0 puts the end line on the first page row with 14 blank rows below. A single
        // byte without CR LF makes no text line, though the status row still counts it as a byte.
        EXPECT_EQ(PageRows(), NumberedPage(1, 0));
        EXPECT_EQ(headless::RowText(3), StatusRow(1, 0, static_cast<unsigned>(content.size())));
    }
    ASSERT_EQ(View("x", {keys::AltH}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(5), HexRow(0, "x"));
    EXPECT_EQ(headless::RowText(6), PageRow(EndOfText));
}

TEST_F(Page, LastLineWithoutCrLfIsNotShownInTextButInHex) {
    ASSERT_EQ(View("one\r\ntwo", {}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(5), PageRow("one"));
    EXPECT_EQ(headless::RowText(6), PageRow(EndOfText));
    ASSERT_EQ(View("one\r\ntwo", {keys::AltH}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(5), HexRow(0, "one\r\ntwo"));
}

TEST_F(Page, FixedFileShowsTheNonTextEndLineInBothModes) {
    std::string content(200, 'x');
    content[10] = '\0';   // asks; the fix turns it into a blank
    content[79] = '\0';   // the first byte after the first cut is never examined
    ASSERT_EQ(View(content, {keys::Enter}).how, headless::Outcome::Starved);
    // Ten characters, the blank put in for the NUL and 66 more make 77 characters in this row.
    EXPECT_EQ(headless::RowText(5), PageRow(std::string(10, 'x') + " " + std::string(66, 'x')));
    EXPECT_EQ(headless::RowText(6), Blanks(80));   // its copy stops at the NUL left there
    EXPECT_EQ(headless::RowText(7), PageRow(EndOfNonText));

    ASSERT_EQ(View(content, {keys::Enter, keys::AltH}).how, headless::Outcome::Starved);
    // The expected image differs from the file in byte 10 alone; byte 79 is left as the NUL it
    // was.
    std::string fixedBytes = content;
    fixedBytes[10] = ' ';
    EXPECT_EQ(headless::RowText(5), HexRow(0, fixedBytes.substr(0, 16)));   // 20h where the file has 00h
    // Row 9 is the fifth hex line, at offset 4 * 16 = 64, so byte 79 is the last pair in it.
    EXPECT_EQ(headless::RowText(9), HexRow(64, fixedBytes.substr(64, 16)));  // the NUL at 79 stays 00h
    EXPECT_EQ(headless::RowText(18), PageRow(EndOfNonText));                 // after 13 hex lines
}

TEST_F(Page, LastHexLineOfAFullBlockShowsZerosBeyondTheImage) {
    std::string content(30001, 'a');
    content[30000] = 'Z';
    ASSERT_EQ(View(content, {keys::AltH, keys::End}).how, headless::Outcome::Starved);
    EXPECT_EQ(TopLine, 1864);
    EXPECT_EQ(headless::RowText(16), HexRow(29984, std::string(16, 'a')));
    EXPECT_EQ(headless::RowText(17), HexRow(30000, "Z"));
    // The same row is spelled out in full, so that a mistake in HexRow cannot hide one in the
    // display.
    EXPECT_EQ(headless::RowText(17),
              "30000  5A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00       Z...............   ");
    EXPECT_EQ(headless::RowText(18), PageRow(EndOfText));
    EXPECT_EQ(headless::RowText(3), StatusRow(1864, 1876, 30001));

    // The same line drawn by a one-line scroll right after line 1,875: End view 1864,
    // PgUp to 1849, then 13 lines down bring line 1876 onto row 15.
    std::vector<Key> script = {keys::AltH, keys::End, keys::PgUp};
    for (int i = 0; i < 13; ++i) script.push_back(keys::Down);
    ASSERT_EQ(View(content, script).how, headless::Outcome::Starved);
    EXPECT_EQ(TopLine, 1862);
    EXPECT_EQ(headless::RowText(18), HexRow(29984, std::string(16, 'a')));
    EXPECT_EQ(headless::RowText(19), HexRow(30000, "Z"));
}

TEST_F(Page, ScrollingByOneLineKeepsThePageWhole) {
    struct Case {
        std::vector<Key> script;
        uint16_t top;
    };
    const Case cases[] = {
        {{keys::Down}, 2},
        {{keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down}, 7},   // end line on row 15
        {{keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down}, 8},
        {{keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Up}, 7},
        {{keys::End, keys::Down, keys::Down, keys::Down, keys::Down}, 12},
        {{keys::PgDn, keys::Up}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top);
        ASSERT_EQ(View(NumberedLines(20), c.script).how, headless::Outcome::Starved);
        EXPECT_EQ(TopLine, c.top);
        EXPECT_EQ(PageRows(), NumberedPage(c.top, 20));
        // Row 19 is the one that a scroll down has to fill anew, so its attribute is checked as
        // well as its text.
        EXPECT_EQ(headless::CellAttr(19, 2), 0x4F);
        char top[8];
        std::snprintf(top, sizeof top, "%5u", c.top);
        EXPECT_EQ(headless::RowText(3, 24, 28), top);
        // The buffer agrees with the display, so the next window restores it whole.
        for (int r = 5; r <= 19; ++r) {
            std::string buffer;
            // A cell takes two bytes, the character first and then the attribute: row 5, column 1
            // is at (4 * 80 + 0) * 2 = 640. Only the characters are compared.
            for (int col = 1; col <= 80; ++col) buffer += static_cast<char>(ScreenBuffer[((r - 1) * 80 + col - 1) * 2]);
            ASSERT_EQ(buffer, headless::RowText(r)) << "row " << r;
        }
    }
}

TEST_F(Page, ScrollingInHexModeDrawsWholeRows) {
    std::string content;
    // Each hex line is filled with a letter of its own, A to T for the 20 lines, so a row drawn
    // from the wrong line cannot pass.
    for (int i = 0; i < 20 * 16; ++i) content += static_cast<char>('A' + (i / 16) % 26);
    std::vector<Key> script = {keys::AltH};
    // Six presses of Down lead from top 1 to 7 and the Up after them back to 6, so rows entering
    // at either edge are covered.
    for (int i = 0; i < 6; ++i) script.push_back(keys::Down);
    script.push_back(keys::Up);
    ASSERT_EQ(View(content, script).how, headless::Outcome::Starved);
    EXPECT_EQ(TopLine, 6);
    for (int r = 1; r <= 15; ++r) {
        const int n = 6 + r - 1;
        EXPECT_EQ(headless::RowText(4 + r), HexRow(16u * (n - 1), content.substr(16u * (n - 1), 16))) << "line " << n;
    }
    // The two heading rows lie just outside the 15 page rows, and scrolling must leave them in
    // place.
    EXPECT_EQ(headless::RowText(4), HexTop);
    EXPECT_EQ(headless::RowText(20), HexBottom);
}

TEST_F(Page, StatusNumbersAfterPagingAndModeChange) {
    ASSERT_EQ(View(NumberedLines(700), {keys::End}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(3), StatusRow(688, 700, 7700));
    // 7700 bytes are 481 full hex lines and 4 bytes more, hence 482. Changing the mode also sets
    // the top line back to 1.
    ASSERT_EQ(View(NumberedLines(700), {keys::End, keys::AltH}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(3), StatusRow(1, 482, 7700));
    ASSERT_EQ(View(NumberedLines(700), {keys::End, keys::AltH, keys::End, keys::AltT}).how,
              headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(3), StatusRow(1, 700, 7700));
    EXPECT_EQ(headless::RowText(4), Blanks(80));
    EXPECT_EQ(headless::RowText(20), Blanks(80));
    EXPECT_EQ(headless::CellAttr(4, 1), 0x4F);
    EXPECT_EQ(PageRows(), NumberedPage(1, 700));
}

}  // namespace
}  // namespace viewtest
