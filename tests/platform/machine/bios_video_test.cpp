// SPDX-License-Identifier: MIT
// Display memory and the BIOS video functions on it.
#include <gtest/gtest.h>

#include "platform/machine/bios_video.h"
#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"

using namespace headless;

namespace {

// The tests call BIOS and DOS functions through registers, or write display memory directly, and
// then check the screen through RowText, CellAttr and the cursor readers. Registers count rows and
// columns from 0 while these readers count from 1, so DX = 1827h is row 25, column 40. Display
// memory and cursor persist between calls, so a test boots first and its later steps build on what
// the earlier ones left.
const std::string Blanks(80, ' ');

// Row r (1-25) of the screen shows the letter 'A' + r - 1 in every column, attribute 07h.
void FillRowsWithLetters() {
    // Only the even byte of each cell, the character, is written. The attributes are those the
    // boot left, so this must follow Boot. Row index 24 gives 'A' + 24 = 'Y'.
    uint8_t* display = DisplayMemory();
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) display[(row * 80 + col) * 2] = static_cast<uint8_t>('A' + row);
    }
}

// The count must not be negative: the cast would turn it into a huge length.
std::string Letters(char c, int count) { return std::string(static_cast<size_t>(count), c); }

TEST(CoreDisplay, BootShowsBlankScreenAndCursorAtTopLeft) {
    Boot();
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(RowText(row), Blanks) << "row " << row;
    EXPECT_EQ(CellAttr(1, 1), 0x07);
    EXPECT_EQ(CellAttr(25, 80), 0x07);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorCol(), 1);
    EXPECT_EQ(CursorStartLine(), 6);
    EXPECT_EQ(CursorEndLine(), 7);
    EXPECT_FALSE(CursorHidden());
}

TEST(CoreDisplay, ProgramWritesToColourAndMonochromeDisplayMemory) {
    struct Case { uint8_t mode; uint16_t segment; };
    // Colour and monochrome text live in different segments, so the screen readers have to follow
    // the booted mode.
    const Case cases[] = {{3, 0xB800}, {7, 0xB000}};
    for (const Case& c : cases) {
        headless::Setup setup;
        setup.videoMode = c.mode;
        Boot(setup);
        Outcome outcome = headless::Run([&] {
            const char* text = "HELLO";
            // Two bytes per cell: row 3, column 5 is (2 * 80 + 4) * 2 = 328.
            uint16_t offset = ((3 - 1) * 80 + (5 - 1)) * 2;
            for (int i = 0; text[i]; ++i) {
                *PcMemory(c.segment, static_cast<uint16_t>(offset + 2 * i)) = static_cast<uint8_t>(text[i]);
                *PcMemory(c.segment, static_cast<uint16_t>(offset + 2 * i + 1)) = 0x1E;
            }
        });
        EXPECT_EQ(outcome.how, Outcome::Returned);
        EXPECT_EQ(RowText(3), "    HELLO" + std::string(71, ' ')) << "mode " << int(c.mode);
        EXPECT_EQ(CellAttr(3, 5), 0x1E);
        // HELLO fills columns 5 to 9, so column 10 is the first cell that must keep its boot
        // attribute.
        EXPECT_EQ(CellAttr(3, 10), 0x07);
    }
}

TEST(CoreDisplay, VideoStateAnswersModeColumnsAndPage) {
    struct Case { uint8_t mode; uint8_t columns; };
    const Case cases[] = {{3, 80}, {7, 80}, {2, 80}, {1, 40}, {0, 40}};
    for (const Case& c : cases) {
        headless::Setup setup;
        setup.videoMode = c.mode;
        Boot(setup);
        // BH goes in as 5, so the 0 found there afterwards is an answer and not a leftover.
        CpuRegs r = Bios({.AX = 0x0F00, .BX = 0x0500});
        EXPECT_EQ(LowByte(r.AX), c.mode);
        EXPECT_EQ(HighByte(r.AX), c.columns) << "mode " << int(c.mode);
        EXPECT_EQ(HighByte(r.BX), 0);
    }
}

TEST(CoreDisplay, CursorTypeAndPosition) {
    Boot();
    // Bit 5 of CH hides the cursor; the next call has it clear, which shows the cursor again.
    Bios({.AX = 0x0100, .CX = 0x2000});
    EXPECT_TRUE(CursorHidden());
    Bios({.AX = 0x0100, .CX = 0x0707});
    EXPECT_FALSE(CursorHidden());
    EXPECT_EQ(CursorStartLine(), 7);
    EXPECT_EQ(CursorEndLine(), 7);

    Bios({.AX = 0x0200, .BX = 0x0000, .DX = 0x1827});  // row 24, column 39 (0-based)
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorCol(), 40);
    CpuRegs r = Bios({.AX = 0x0300});
    EXPECT_EQ(r.DX, 0x1827);
    EXPECT_EQ(r.CX, 0x0707);
}

TEST(CoreDisplay, WriteAndReadCharacterAtCursorLeavesCursor) {
    Boot();
    Bios({.AX = 0x0200, .DX = 0x0409});
    // AL is the character, BL the attribute and CX the count. DX = 0409h before it put the cursor
    // on row 5, column 10.
    Bios({.AX = 0x0941, .BX = 0x004F, .CX = 1});
    EXPECT_EQ(RowText(5, 9, 12), " A  ");
    EXPECT_EQ(CellAttr(5, 10), 0x4F);
    EXPECT_EQ(CellAttr(5, 11), 0x07);
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorCol(), 10);
    // This reads the cell just written because writing did not advance the cursor: attribute 4Fh
    // in AH, 'A' in AL.
    CpuRegs r = Bios({.AX = 0x0800});
    EXPECT_EQ(r.AX, 0x4F41);

    // The copies start at the unmoved cursor, so they cover columns 10 to 12 and replace the 'A'.
    Bios({.AX = 0x092D, .BX = 0x0070, .CX = 3});  // a count writes that many copies
    EXPECT_EQ(RowText(5, 9, 13), " --- ");
    EXPECT_EQ(CellAttr(5, 12), 0x70);
}

TEST(CoreDisplay, ScrollUpMovesRectangleAndBlanksNewLines) {
    Boot();
    FillRowsWithLetters();
    // Rows 3-6, columns 11-20 (1-based) up by one, the new line in 1Fh.
    Bios({.AX = 0x0601, .BX = 0x1F00, .CX = 0x020A, .DX = 0x0513});
    EXPECT_EQ(RowText(2), Letters('B', 80));
    // Inside the rectangle row 3 takes row 4's D; the 10 columns to its left and the 60 to its
    // right stay C.
    EXPECT_EQ(RowText(3), Letters('C', 10) + Letters('D', 10) + Letters('C', 60));
    EXPECT_EQ(RowText(5), Letters('E', 10) + Letters('F', 10) + Letters('E', 60));
    EXPECT_EQ(RowText(6), Letters('F', 10) + Letters(' ', 10) + Letters('F', 60));
    EXPECT_EQ(RowText(7), Letters('G', 80));
    EXPECT_EQ(CellAttr(6, 11), 0x1F);
    EXPECT_EQ(CellAttr(6, 20), 0x1F);
    EXPECT_EQ(CellAttr(6, 21), 0x07);
    // BH colours only the blanked line; a moved line brings its own attribute along.
    EXPECT_EQ(CellAttr(5, 11), 0x07);
}

TEST(CoreDisplay, ScrollDownMovesRectangleAndBlanksNewLines) {
    Boot();
    FillRowsWithLetters();
    Bios({.AX = 0x0702, .BX = 0x3000, .CX = 0x0000, .DX = 0x184F});  // whole screen down two lines
    EXPECT_EQ(RowText(1), Blanks);
    EXPECT_EQ(RowText(2), Blanks);
    EXPECT_EQ(RowText(3), Letters('A', 80));
    // Row 25 now holds old row 23, 'A' + 22 = 'W'; the X and Y rows have dropped off the bottom.
    EXPECT_EQ(RowText(25), Letters('W', 80));
    EXPECT_EQ(CellAttr(2, 80), 0x30);
    EXPECT_EQ(CellAttr(3, 1), 0x07);
}

TEST(CoreDisplay, ScrollOfZeroOrTooManyLinesBlanksRectangle) {
    // The rectangle is rows 2-3, columns 1-2. Zero is the BIOS's request to clear it all, and 9
    // exceeds its two rows, so both must end in the same picture.
    for (uint8_t lines : {uint8_t{0}, uint8_t{9}}) {
        Boot();
        FillRowsWithLetters();
        Bios({.AX = MakeWord(0x06, lines), .BX = 0x7000, .CX = 0x0100, .DX = 0x0201});
        EXPECT_EQ(RowText(2), "  " + Letters('B', 78)) << int(lines);
        EXPECT_EQ(RowText(3), "  " + Letters('C', 78));
        EXPECT_EQ(RowText(4), Letters('D', 80));
        EXPECT_EQ(CellAttr(3, 2), 0x70);
    }
}

TEST(CoreDisplay, CharacterOutputEchoesOnDisplayAndScrollsAtBottom) {
    Boot();
    // The literal is split because a D right after \x08 would be read as another hex digit. The
    // backspace steps back onto the C, D overwrites it, and the bell leaves the cursor in column
    // 2.
    for (char c : std::string("AB\r\nC\x08" "D\x07")) Dos({.AX = 0x0200, .DX = static_cast<uint8_t>(c)});
    EXPECT_EQ(ConsoleOutput(), "AB\r\nC\x08" "D\x07");
    EXPECT_EQ(RowText(1, 1, 3), "AB ");
    EXPECT_EQ(RowText(2, 1, 3), "D  ");
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorCol(), 2);

    Bios({.AX = 0x0200, .DX = 0x1800});  // last row
    // The line feed on row 25 scrolls the whole screen: D moves from row 2 to row 1, Z from row 25
    // to row 24, and the cursor stays on the last row.
    for (char c : std::string("Z\r\n")) Dos({.AX = 0x0200, .DX = static_cast<uint8_t>(c)});
    EXPECT_EQ(RowText(1, 1, 3), "D  ");
    EXPECT_EQ(RowText(24, 1, 3), "Z  ");
    EXPECT_EQ(RowText(25), Blanks);
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorCol(), 1);
}

TEST(CoreDisplay, LongLineWrapsToNextRow) {
    Boot();
    // 80 characters fill row 1 and the other two go to row 2, leaving the cursor in column 3.
    for (int i = 0; i < 82; ++i) Dos({.AX = 0x0200, .DX = 'x'});
    EXPECT_EQ(RowText(1), Letters('x', 80));
    EXPECT_EQ(RowText(2, 1, 3), "xx ");
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorCol(), 3);
}

}  // namespace
