// SPDX-License-Identifier: MIT
// The text writers: absolute and window-relative strings, runs, blanking, the
// default attribute and the display readers.
#include <string>

#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// Tells the buffer and the display apart. The text writers fill ScreenBuffer, two bytes a cell,
// and pass their change on to the display only while showing is on. The tests read the first side
// with the helpers here or BufferSnapshot and the second through headless, and turn showing off
// where the two must differ. A test calls Start first, which boots a machine and clears the port
// log, so the retrace waits counted on port 3DAh belong to the writes after it.
std::string BufferText(int row, int fromCol, int toCol) {
    std::string text;
    // Rows and columns count from 1. Row 6, column 10 gives (5 * 80 + 9) * 2 = 818, the character
    // byte, with its attribute at 819.
    for (int col = fromCol; col <= toCol; ++col) text += static_cast<char>(ScreenBuffer[((row - 1) * 80 + col - 1) * 2]);
    return text;
}

uint8_t BufferAttr(int row, int col) { return ScreenBuffer[((row - 1) * 80 + col - 1) * 2 + 1]; }

TEST(TextOutput, SetColorBuildsTheAttributeUnmasked) {
    struct Case {
        uint8_t fore, back, blink, attr;
    };
    // The first case is 15 + 1 * 16 + 80h = 9Fh. A blink of 2 leaves bit 7 clear, so 7 on 0 stays
    // 07h.
    const Case cases[] = {
        {15, 1, 1, 0x9F}, {7, 0, 2, 0x07}, {14, 0, 0, 0x0E}, {17, 0, 0, 0x11},  // 17 carries into the background
    };
    Start();
    for (const Case& c : cases) {
        SetColor(c.fore, c.back, c.blink);
        EXPECT_EQ(CurrentAttr, c.attr) << int{c.fore} << "," << int{c.back} << "," << int{c.blink};
    }
}

// Absolute writes from a clean screen: where the text lands on the display.
TEST(TextOutput, AbsoluteStringsWrapAtTheRowEndAndStopAtTheScreenEnd) {
    struct Case {
        const char* what;
        std::string text;
        uint8_t row, col;
        int checkRow;
        const char* rowText;  // what that row shows afterwards
    };
    const std::string ten = "0123456789";
    const std::string long200(200, 'L');
    // From column 75 six characters fit up to column 80, so the other four of the ten open row 2.
    const Case cases[] = {
        {"three at home", "abc", 1, 1, 1, "abc"},
        {"wraps, end of row 1", ten, 1, 75, 1, "012345"},
        {"wraps, start of row 2", ten, 1, 75, 2, "6789"},
        {"cut at row 25 column 80", long200, 25, 1, 25, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start({}, false);
        ClearScreen();
        // The 25 rows end at byte 3999. Zeroing the next one means that an L found there later can
        // only come from the 120 characters that do not fit.
        ScreenBuffer[4000] = 0;
        WriteText(c.text.c_str(), c.row, c.col, 0);
        if (c.rowText == nullptr) {
            EXPECT_EQ(headless::RowText(25), std::string(80, 'L'));
            EXPECT_NE(ScreenBuffer[4000], 'L');
        } else {
            const std::string shown = c.rowText;
            // The row written to is checked from its start column, a row reached by wrapping from
            // column 1.
            const int from = c.checkRow == c.row ? c.col : 1;
            EXPECT_EQ(headless::RowText(c.checkRow, from, from + static_cast<int>(shown.size()) - 1), shown);
            EXPECT_EQ(headless::CellAttr(c.checkRow, from), 0x0E);
        }
    }
}

TEST(TextOutput, AWriteFlushesExactlyItsBytes) {
    Start();
    ShowOff();
    // Byte 6 is the character of row 1, column 4, directly after the three cells of the write.
    ScreenBuffer[6] = '!';  // a buffer change next to the write, not flushed by it
    // The flag is set by hand because ShowOn would bring the whole buffer to the display, the '!'
    // with it.
    ShowWrites = 1;
    WriteText("abc", 1, 1, 0);
    EXPECT_EQ(headless::RowText(1, 1, 3), "abc");
    EXPECT_EQ(headless::CellAttr(1, 3), CurrentAttr);
    EXPECT_NE(headless::CellChar(1, 4), '!');
    EXPECT_EQ(headless::PortReads(0x3DA), 1);  // one span, one wait

    const Screen before = Snapshot();
    // An empty string returns before the flush, so the count of waits stays at 1.
    WriteText("", 1, 1, 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(headless::PortReads(0x3DA), 1);
}

TEST(TextOutput, WindowWritesCountFromTheFrameAndClipAtIt) {
    struct Case {
        const char* what;
        const char* text;
        uint8_t row, col;
        const char* row6;  // window rows 6 and 10, columns 10-30 of the buffer afterwards
        const char* row10;
    };
    const char* blank = "\xBA                   \xBA";
    const char* frame = "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";
    // The frame is at rows 5 and 10 and columns 10 and 30, so (1,1) is buffer row 6, column 11,
    // and 19 columns are left for text: a to s of the 25 letters. Row 5 or column 20 falls on the
    // frame and writes nothing. The literals are split after \xBA because the escape would take a
    // following a or f as another hex digit.
    const Case cases[] = {
        {"five at (1,1)", "fives", 1, 1, "\xBA" "fives              \xBA", frame},
        {"cut before the right frame", "abcdefghijklmnopqrstuvwxy", 1, 1, "\xBA" "abcdefghijklmnopqrs\xBA", frame},
        {"bottom frame row", "xx", 5, 1, blank, frame},
        {"right frame column", "xx", 1, 20, blank, frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        OpenWindow(5, 10, 10, 30, 0x1F);
        WriteText(c.text, c.row, c.col, 0);
        EXPECT_EQ(BufferText(6, 10, 30), c.row6);
        EXPECT_EQ(BufferText(10, 10, 30), c.row10);
        // An attribute of 0 takes the one of the open window.
        EXPECT_EQ(BufferAttr(6, 11), 0x1F);
    }
    Start();
    OpenWindow(5, 10, 10, 30, 0x1F);
    WriteText("zz", 0, 1, 0);
    EXPECT_EQ(BufferText(5, 11, 12), "zz");  // row 0 lands on the top frame line

    WriteTextAbs("abs", 1, 1, 0x4E);
    EXPECT_EQ(headless::RowText(1, 1, 3), "abs");
    EXPECT_EQ(headless::CellAttr(1, 1), 0x4E);
}

TEST(TextOutput, FillCharAndClearRowSpanWorkOnAbsoluteCells) {
    Start();
    OpenWindow(5, 10, 10, 30, 0x1F);
    FillChar('*', 2, 79, 4, 0);  // absolute even inside a window, running on into row 3
    EXPECT_EQ(headless::RowText(2, 79, 80), "**");
    EXPECT_EQ(headless::RowText(3, 1, 2), "**");
    EXPECT_EQ(headless::CellAttr(2, 79), CurrentAttr);

    const Screen before = BufferSnapshot();
    headless::ClearPortLog();
    FillChar('*', 3, 5, 0, 0);
    ClearRowSpan(3, 5, 4, 0);  // a count of 0
    EXPECT_EQ(BufferSnapshot(), before);
    EXPECT_EQ(headless::PortReads(0x3DA), 2);  // each empty flush still waits

    // The third argument is the last column, not a length: 3 to 7 blanks five cells.
    ClearRowSpan(20, 3, 7, 0x2A);
    EXPECT_EQ(headless::RowText(20, 2, 8), std::string(1, headless::CellChar(20, 2)) + "     " +
                                                   std::string(1, headless::CellChar(20, 8)));
    EXPECT_EQ(headless::CellAttr(20, 3), 0x2A);
}

TEST(TextOutput, ReadersReadTheDisplayNotTheBuffer) {
    Start();
    ShowOff();
    // The picture has capital letters only, so a small x on the display can only come from this
    // write.
    WriteText("xy", 4, 4, 0x33);
    EXPECT_EQ(ReadScreenChar(4, 4), headless::CellChar(4, 4));
    EXPECT_NE(ReadScreenChar(4, 4), 'x');
    EXPECT_EQ(ReadScreenAttr(4, 5), headless::CellAttr(4, 5));
    ShowOn();
    EXPECT_EQ(ReadScreenChar(4, 4), 'x');
    EXPECT_EQ(ReadScreenAttr(4, 5), 0x33);
}

TEST(TextOutput, PositionsOutsideTheBufferWriteNothing) {
    Start();
    ShowOff();
    const Screen before = BufferSnapshot();
    WriteText("zero", 0, 5, 0);
    // Column 0 needs its own refusal: the plain formula gives byte 638, which is row 4, column 80
    // and inside the buffer.
    WriteText("zero", 5, 0, 0);
    WriteText("far", 200, 1, 0);
    FillChar('#', 0, 1, 10, 0);
    FillChar('#', 200, 1, 10, 0);
    FillChar('#', 26, 1, 200, 0);  // into the spare bytes 4,000-4,099 only
    EXPECT_EQ(BufferSnapshot(), before);
    // Row 26 starts at byte 4000, so of the 200 cells asked for 50 fit, the last with its
    // character at 4098.
    EXPECT_EQ(ScreenBuffer[4098], '#');
    EXPECT_EQ(ReadScreenChar(0, 1), 0);
    EXPECT_EQ(ReadScreenChar(255, 255), 0);
}

}  // namespace
