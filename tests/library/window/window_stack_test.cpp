// SPDX-License-Identifier: MIT
// The window stack over a drawn screen: frame, interior and shadow, the exact
// restore at closing, the limits, and the rectangle primitives.
#include <string>

#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// The cells of rows top..bottom, columns left..right of an image, as one string of
// character and attribute pairs, for comparing rectangles.
std::string Cells(const Screen& s, int top, int left, int bottom, int right) {
    std::string cells;
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            cells += static_cast<char>(s[((row - 1) * 80 + col - 1) * 2]);
            cells += static_cast<char>(s[((row - 1) * 80 + col - 1) * 2 + 1]);
        }
    }
    return cells;
}

// Builds the same character and attribute pairs as Cells, so a blank rectangle compares directly
// with rows times columns of these.
std::string Blanks(int cells, uint8_t attr) {
    std::string s;
    for (int i = 0; i < cells; ++i) {
        s += ' ';
        s += static_cast<char>(attr);
    }
    return s;
}

TEST(WindowStack, FramedShadowedWindowOverADrawnScreenAndItsExactRestore) {
    Start();
    const Screen before = Snapshot();
    OpenWindow(5, 10, 12, 40, 0x1F);
    const Screen open = Snapshot();
    EXPECT_EQ(open, BufferSnapshot());
    // Columns 10 to 40 are 31 cells: two corners and 29 cells of double line between them.
    EXPECT_EQ(Rows(open, 5, 5, 10, 40), "\xC9" + std::string(29, '\xCD') + "\xBB\n");
    EXPECT_EQ(Rows(open, 8, 8, 10, 40), "\xBA" + std::string(29, ' ') + "\xBA\n");
    EXPECT_EQ(Rows(open, 12, 12, 10, 40), "\xC8" + std::string(29, '\xCD') + "\xBC\n");
    EXPECT_EQ(Cells(open, 6, 11, 11, 39), Blanks(6 * 29, 0x1F));
    EXPECT_EQ(headless::CellAttr(5, 10), 0x1F);
    // The shadow lies one row below and one column right of the window. Its row covers columns 11
    // to 41, 31 cells, and its column covers rows 6 to 13, 8 cells; both include the corner cell
    // (13, 41).
    EXPECT_EQ(Cells(open, 13, 11, 13, 41), Blanks(31, 0x07));  // shadow row
    EXPECT_EQ(Cells(open, 6, 41, 13, 41), Blanks(8, 0x07));    // shadow column
    // The cells at the shadow's two open ends, below the left edge and right of the top edge, must
    // stay as they were.
    EXPECT_EQ(Cells(open, 13, 10, 13, 10), Cells(before, 13, 10, 13, 10));
    EXPECT_EQ(Cells(open, 5, 41, 5, 41), Cells(before, 5, 41, 5, 41));
    // The window tables are indexed from 1, so the first window's entries are at [1].
    EXPECT_EQ(WinShadow[1], 1);
    EXPECT_EQ(WindowCount, 1);

    CloseWindow();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(BufferSnapshot(), before);
    EXPECT_EQ(WindowCount, 0);
    // A zero segment marks a slot that holds no saved image.
    EXPECT_EQ(WinBufferSeg[1], 0);
    EXPECT_EQ(WinTop[1], 5);  // the other fields keep their values
}

TEST(WindowStack, ShadowOnlyWhereThereIsRoomAndOnlyWhenTheFlagIsOne) {
    struct Case {
        const char* what;
        uint8_t top, left, bottom, right, shadowFlag, frameFlag;
        uint8_t winShadow;
        int changedTop, changedLeft, changedBottom, changedRight;  // the rectangle that may differ
    };
    // A shadow needs a free row below and a free column to the right. With right edge 79, column
    // 80 is still free, so the changed area grows to (13, 80); with 80 or bottom 25 it stays at
    // the window's own edges.
    const Case cases[] = {
        {"bottom 25", 20, 10, 25, 40, 1, 1, 0, 20, 10, 25, 40},
        {"right 80", 5, 50, 12, 80, 1, 1, 0, 5, 50, 12, 80},
        {"bottom clamped from 30", 20, 10, 30, 40, 1, 1, 0, 20, 10, 25, 40},
        {"right 79", 5, 10, 12, 79, 1, 1, 1, 5, 10, 13, 80},
        {"shadow flag 2", 5, 10, 12, 40, 2, 1, 0, 5, 10, 12, 40},
        {"frame flag 2", 5, 10, 12, 40, 0, 2, 0, 5, 10, 12, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        ShadowFlag = c.shadowFlag;
        FrameFlag = c.frameFlag;
        const Screen before = Snapshot();
        OpenWindow(c.top, c.left, c.bottom, c.right, 0x1F);
        const Screen open = Snapshot();
        EXPECT_EQ(WinShadow[1], c.winShadow);
        // The corner is expected in all the cases, so a frame flag of 2 still draws a frame, while
        // a shadow flag of 2 gives no shadow.
        EXPECT_EQ(headless::CellChar(c.top, c.left), 0xC9);
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                const bool inside = row >= c.changedTop && row <= c.changedBottom && col >= c.changedLeft &&
                                    col <= c.changedRight;
                if (!inside) {
                    // ASSERT ends the test at the first stray cell; EXPECT could report up to 2000
                    // of them.
                    ASSERT_EQ(Cells(open, row, col, row, col), Cells(before, row, col, row, col)) << row << "," << col;
                }
            }
        }
        CloseWindow();
        EXPECT_EQ(Snapshot(), before);
    }
    // Right 79: the shadow row stops at column 79 and the column takes the corner cell.
    Start();
    OpenWindow(5, 10, 12, 79, 0x1F);
    EXPECT_EQ(Cells(Snapshot(), 13, 11, 13, 79), Blanks(69, 0x07));
    EXPECT_EQ(Cells(Snapshot(), 6, 80, 13, 80), Blanks(8, 0x07));
}

TEST(WindowStack, UnframedWindowIsBlankToItsEdgesAndAttrZeroDrawsInCurrentAttr) {
    Start();
    FrameOff();
    ShadowOff();
    // Attribute 0 is stored as given, but the window is blanked in CurrentAttr. Rows 3 to 6 by
    // columns 3 to 20 make 4 * 18 cells, with no border left out.
    OpenWindow(3, 3, 6, 20, 0);
    EXPECT_EQ(Cells(Snapshot(), 3, 3, 6, 20), Blanks(4 * 18, CurrentAttr));
    EXPECT_EQ(WinAttr[1], 0);
    // Text positions start one cell inside the window's corner even without a frame: (1, 1) in a
    // window at (3, 3) lands on (4, 4).
    WriteText("in", 1, 1, 0);  // the window's attribute, 0, is what the writer sees
    EXPECT_EQ(headless::CellAttr(4, 4), 0);
}

TEST(WindowStack, CloseRestoresOnlyTheRectangle) {
    Start();
    const Screen before = Snapshot();
    OpenWindow(5, 10, 12, 40, 0x1F);
    // Row 20 lies outside both window and shadow, so this text must outlive the closing; the text
    // at (7, 12) is overwritten by the saved image.
    WriteTextAbs("outside", 20, 1, 0x4F);
    WriteTextAbs("inside", 7, 12, 0x4F);
    CloseWindow();
    EXPECT_EQ(headless::RowText(20, 1, 7), "outside");
    EXPECT_EQ(Cells(Snapshot(), 5, 10, 13, 41), Cells(before, 5, 10, 13, 41));
}

TEST(WindowStack, NestedWindowsCloseBackThroughEachEarlierState) {
    Start();
    Screen states[3];
    // Each entry is top, left, bottom, right. The rectangles overlap without nesting neatly, so a
    // restore in the wrong order or of the wrong image would leave traces.
    const uint8_t rects[3][4] = {{2, 2, 20, 60}, {6, 20, 15, 70}, {10, 5, 22, 30}};
    for (int i = 0; i < 3; ++i) {
        // Taken before window i + 1 opens, this state already holds the text written in the
        // windows below it.
        states[i] = Snapshot();
        OpenWindow(rects[i][0], rects[i][1], rects[i][2], rects[i][3], static_cast<uint8_t>(0x1A + i));
        WriteText("text", 1, 1, 0);
    }
    for (int i = 2; i >= 0; --i) {
        CloseWindow();
        EXPECT_EQ(Snapshot(), states[i]) << "after closing window " << i + 1;
    }
    CloseWindow();  // none open: nothing
    EXPECT_EQ(Snapshot(), states[0]);
    EXPECT_EQ(WindowCount, 0);
}

TEST(WindowStack, OpeningWithShowWritesOffLeavesTheDisplayAlone) {
    Start();
    const Screen before = Snapshot();
    ShowOff();
    // With writes off the window is drawn in the buffer only; ShowOn below is what brings it to
    // the display.
    OpenWindow(5, 10, 12, 40, 0x1F);
    EXPECT_EQ(Snapshot(), before);
    ShowOn();
    EXPECT_EQ(headless::CellChar(5, 10), 0xC9);
    ShowOff();
    CloseWindow();
    // Closing has restored the buffer, but the display keeps the old frame until the next ShowOn.
    EXPECT_EQ(headless::CellChar(5, 10), 0xC9);
    ShowOn();
    EXPECT_EQ(Snapshot(), before);
}

TEST(WindowStack, TheSavedImageIsTheBufferNotTheDisplay) {
    Start();
    ShowOff();
    WriteTextAbs("unshown", 7, 12, 0x4F);  // inside the window-to-be, in the buffer only
    OpenWindow(5, 10, 12, 40, 0x1F);
    CloseWindow();
    ShowOn();
    // The display never held this text when the window opened, so it can only have come back from
    // a copy of the buffer.
    EXPECT_EQ(headless::RowText(7, 12, 18), "unshown");
    EXPECT_EQ(headless::CellAttr(7, 12), 0x4F);
}

TEST(WindowStack, CloseAllWindowsEmptiesTheStack) {
    Start();
    const Screen before = Snapshot();
    // The tops run from row 2 to row 6, so every window covers part of the one before.
    for (int i = 0; i < 5; ++i) OpenWindow(static_cast<uint8_t>(2 + i), 5, 20, 60, 0x1F);
    CloseAllWindows();
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(Snapshot(), before);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(WinBufferSeg[n], 0);
}

TEST(WindowStack, TwentySixthWindowIsAFatalScreenStop) {
    Start();
    for (int i = 0; i < 25; ++i) OpenWindow(static_cast<uint8_t>(2 + i % 10), 5, 15, 40, 0x1F);
    EXPECT_EQ(WindowCount, 25);
    // RunToEnd returns the program's exit code: 0 for a full window table, and 1 in the memory
    // test further down.
    EXPECT_EQ(headless::RunToEnd([] { OpenWindow(2, 2, 10, 10, 0x1F); }), 0);
    // Top window (6, 5)-(15, 40): the message from (7, 6), cut before column 40.
    const std::string message = " TO MANY WINDOWS OPEN - MAXIMUM DEFINED HAS BEEN EXCEEDED ";
    // Five blanks lead to column 6, the interior's columns 6 to 39 take 34 characters, and 41
    // blanks fill the row to 80.
    EXPECT_EQ(headless::RowText(7), std::string(5, ' ') + message.substr(0, 34) + std::string(41, ' '));
    EXPECT_EQ(headless::CellAttr(7, 6), 0x0F);
    // Apart from the message the screen is cleared, so nothing of the 25 windows, not even their
    // frames, may remain.
    for (int row = 1; row <= 25; ++row) {
        if (row != 7) {
            EXPECT_EQ(headless::RowText(row), std::string(80, ' ')) << row;
        }
    }
    EXPECT_EQ(headless::CellAttr(1, 1), 0x07);
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_FALSE(headless::CursorHidden());
    EXPECT_EQ(WindowCount, 25);  // not closed
}

TEST(WindowStack, LowerMaxWindowsStopsEarlier) {
    Start();
    MaxWindows = 2;
    OpenWindow(2, 2, 10, 40, 0x1F);
    OpenWindow(3, 3, 11, 41, 0x1F);
    EXPECT_EQ(headless::RunToEnd([] { OpenWindow(4, 4, 12, 42, 0x1F); }), 0);
    Start();  // above the table's size: still 25 at most
    MaxWindows = 40;
    for (int i = 0; i < 25; ++i) OpenWindow(2, 2, 10, 40, 0x1F);
    EXPECT_EQ(headless::RunToEnd([] { OpenWindow(2, 2, 10, 40, 0x1F); }), 0);
}

TEST(WindowStack, WindowsUntilDosHasNoBlockLeft) {
    Start();
    // Eat DOS memory until just two window blocks (with their headers) fit.
    const CpuRegs probe = Dos(0x4800, 0xFFFF);
    // A request for FFFFh paragraphs cannot be met: DOS sets carry and returns the largest free
    // block in BX.
    ASSERT_TRUE(probe.Flags & CarryFlag);
    ASSERT_GT(probe.BX, 600);
    // This leaves about 600 paragraphs of 16 bytes. A 4000-byte image takes 250 and its header one
    // more, so two windows use 502 and the rest is too small for a third. The check above keeps
    // the subtraction from reaching zero or wrapping.
    ASSERT_FALSE(Dos(0x4800, static_cast<uint16_t>(probe.BX - 600)).Flags & CarryFlag);
    OpenWindow(2, 2, 10, 40, 0x1F);
    OpenWindow(3, 3, 11, 41, 0x1F);
    const uint16_t seg3 = WinBufferSeg[3];
    // A failed allocation answers 0 and leaves the slot's segment entry as it was.
    EXPECT_EQ(AllocWindowBuffer(3), 0);
    EXPECT_EQ(WinBufferSeg[3], seg3);
    const Screen buffer = BufferSnapshot();
    EXPECT_EQ(headless::RunToEnd([] { OpenWindow(4, 4, 12, 42, 0x1F); }), 1);
    EXPECT_EQ(headless::ConsoleOutput(), "NOT ENOUGH MEMORY FOR THIS PROGRAM TO CONTINUE...");
    // The third window is already counted when its buffer is refused, unlike a window beyond the
    // limit, which leaves the count at 25.
    EXPECT_EQ(WindowCount, 3);
    EXPECT_EQ(BufferSnapshot(), buffer);  // the stop leaves the screen image alone
}

TEST(WindowStack, MemoryFiguresFollowEachWindowAndComeBack) {
    Start();
    const uint32_t program = MemProgramBytes, freeBytes = MemFreeBytes, buffers = MemBufferBytes;
    EXPECT_EQ(buffers, 0u);
    OpenWindow(5, 10, 12, 40, 0x1F);
    OpenWindow(6, 11, 13, 41, 0x1F);
    // Each open window saves one whole screen, 80 * 25 * 2 = 4000 bytes, whatever its size; the
    // amount moves from the free figure to the program's.
    EXPECT_EQ(MemBufferBytes, 8000u);
    EXPECT_EQ(MemProgramBytes, program + 8000);
    EXPECT_EQ(MemFreeBytes, freeBytes - 8000);
    CloseWindow();
    CloseWindow();
    EXPECT_EQ(MemBufferBytes, buffers);
    EXPECT_EQ(MemProgramBytes, program);
    EXPECT_EQ(MemFreeBytes, freeBytes);
}

TEST(Rectangles, DrawFrameAndClearBox) {
    Start();
    DrawFrame(3, 3, 4, 4, 0);  // two by two: the corners only
    EXPECT_EQ(headless::RowText(3, 3, 4), "\xC9\xBB");
    EXPECT_EQ(headless::RowText(4, 3, 4), "\xC8\xBC");
    EXPECT_EQ(headless::CellAttr(3, 3), CurrentAttr);

    const Screen before = Snapshot();
    DrawFrame(10, 10, 15, 20, 0x2B);  // the interior is not touched
    EXPECT_EQ(Cells(Snapshot(), 11, 11, 14, 19), Cells(before, 11, 11, 14, 19));
    // Rows ends its text with a line break, so substr keeps just the nine interior cells, columns
    // 11 to 19.
    EXPECT_EQ(Rows(Snapshot(), 12, 12, 10, 20), "\xBA" + Rows(before, 12, 12, 11, 19).substr(0, 9) + "\xBA\n");
    EXPECT_EQ(ShowWrites, 1);

    ClearBox(10, 10, 15, 20, 0x3C);
    EXPECT_EQ(Cells(Snapshot(), 10, 10, 15, 20), Blanks(6 * 11, 0x3C));
    EXPECT_EQ(Snapshot(), BufferSnapshot());

    // An empty box (a two-row window's interior) blanks nothing but still repaints once.
    ScreenBuffer[0] = '~';
    // The '~' went straight into the buffer, past the drawing calls, so it shows on the display
    // only if a repaint follows.
    const Screen buffer = BufferSnapshot();
    // Clearing the log makes the count below cover the two empty boxes alone: 2 repaints of 5
    // reads are 10.
    headless::ClearPortLog();
    ClearBox(10, 10, 9, 20, 0x3C);
    ClearBox(10, 10, 15, 9, 0x3C);
    EXPECT_EQ(BufferSnapshot(), buffer);
    EXPECT_EQ(headless::CellChar(1, 1), '~');
    EXPECT_EQ(ShowWrites, 1);
    EXPECT_EQ(headless::PortReads(0x3DA), 10);  // five pieces per repaint
}

TEST(Rectangles, RectanglesOutsideTheScreenOrInvertedAreRefusedOrClipped) {
    Start();
    ShowOff();
    // The 25 rows end at byte 3999, so row 26 would start at 4000. These marker bytes show whether
    // a call writes past the screen.
    for (int i = 4000; i < 4100; ++i) ScreenBuffer[i] = 0x55;
    const Screen before = BufferSnapshot();
    DrawFrame(10, 10, 5, 20, 0x1F);
    DrawFrame(5, 20, 10, 10, 0x1F);
    ClearBox(0, 1, 5, 5, 0x1F);
    ClearBox(26, 1, 30, 80, 0x1F);
    ScrollBox(1, 10, 1, 5, 80, 1, 0x1F);
    EXPECT_EQ(BufferSnapshot(), before);
    for (int i = 4000; i < 4100; ++i) ASSERT_EQ(ScreenBuffer[i], 0x55) << i;  // row 26 is refused

    // A far edge beyond the screen is clipped, whereas a box that starts at row 0 or 26 is refused
    // whole. What remains here is 2 rows of 11 columns.
    ClearBox(24, 70, 40, 120, 0x1F);  // clipped at row 25 and column 80
    EXPECT_EQ(Cells(BufferSnapshot(), 24, 70, 25, 80), Blanks(2 * 11, 0x1F));
    EXPECT_EQ(Cells(BufferSnapshot(), 23, 70, 23, 80), Cells(before, 23, 70, 23, 80));
}

TEST(Rectangles, ScrollBoxMovesTheDisplayAndCapturesIt) {
    Start();
    const Screen before = Snapshot();
    ScrollBox(1, 5, 1, 19, 80, 1, 0x2E);
    const Screen after = Snapshot();
    // One line up: rows 6 to 19 move to 5 to 18, and row 19 is blanked in the given attribute.
    EXPECT_EQ(Rows(after, 5, 18), Rows(before, 6, 19));
    EXPECT_EQ(Cells(after, 19, 1, 19, 80), Blanks(80, 0x2E));
    EXPECT_EQ(Rows(after, 20, 25), Rows(before, 20, 25));
    // The buffer must take over the scrolled display, or the next repaint would bring the old rows
    // back.
    EXPECT_EQ(BufferSnapshot(), after);

    ScrollBox(2, 5, 1, 19, 80, 0, 0);  // 0 lines blanks it, in CurrentAttr
    EXPECT_EQ(Cells(Snapshot(), 5, 1, 19, 80), Blanks(15 * 80, CurrentAttr));
    EXPECT_EQ(BufferSnapshot(), Snapshot());
}

TEST(Rectangles, ScrollWindowScrollsTheInteriorInTheWindowAttribute) {
    Start();
    ScrollWindow(3);  // no window: nothing
    OpenWindow(5, 10, 15, 40, 0x1F);
    // The interior has nine rows, screen rows 6 to 14. Each gets its own doubled digit, so a row
    // moved to the wrong place is noticed.
    for (uint8_t row = 1; row <= 9; ++row) {
        char line[3] = {static_cast<char>('0' + row), static_cast<char>('0' + row), 0};
        WriteText(line, row, 1, 0);
    }
    const Screen before = Snapshot();
    ScrollWindow(0);
    EXPECT_EQ(Snapshot(), before);
    // A negative count scrolls down: rows 6 to 11 move to 9 to 14, the last three lines are lost
    // and the top three turn blank.
    ScrollWindow(-3);
    const Screen down = Snapshot();
    EXPECT_EQ(Cells(down, 6, 11, 8, 39), Blanks(3 * 29, 0x1F));
    EXPECT_EQ(Rows(down, 9, 14, 11, 39), Rows(before, 6, 11, 11, 39));
    EXPECT_EQ(Rows(down, 5, 5), Rows(before, 5, 5));  // the frame stays
    EXPECT_EQ(Rows(down, 15, 15), Rows(before, 15, 15));
    // A positive count scrolls up, so rows 8 to 14 move to 6 to 12.
    ScrollWindow(2);
    EXPECT_EQ(Rows(Snapshot(), 6, 12, 11, 39), Rows(down, 8, 14, 11, 39));
    EXPECT_EQ(BufferSnapshot(), Snapshot());
}

TEST(Rectangles, ColorBoxRecoloursOnlyAndTakesZeroLiterally) {
    Start();
    const Screen before = Snapshot();
    // Here 0 is the attribute itself, not a request for CurrentAttr as in DrawFrame and ScrollBox.
    ColorBox(3, 5, 4, 8, 0);
    const Screen after = Snapshot();
    EXPECT_EQ(Rows(after, 3, 4, 5, 8), Rows(before, 3, 4, 5, 8));
    for (int row = 3; row <= 4; ++row) {
        for (int col = 5; col <= 8; ++col) EXPECT_EQ(headless::CellAttr(row, col), 0);
    }
    EXPECT_EQ(headless::CellAttr(3, 9), before[(2 * 80 + 8) * 2 + 1]);
    ShowOff();
    ColorBox(5, 5, 5, 5, 0x70);
    // ColorBox must not switch display writes back on; the new colour stays off the display.
    EXPECT_EQ(ShowWrites, 0);
    EXPECT_NE(headless::CellAttr(5, 5), 0x70);
}

}  // namespace

namespace {

// ColorBox is part of this build of the library (the tree builder's build has none).
template <class T>
concept HasColorBox = requires(T v) { ColorBox(v, v, v, v, v); };
// The concept yields false instead of a compile error when no ColorBox is declared, so this line
// is what makes its loss stop the build.
static_assert(HasColorBox<uint8_t>);

}  // namespace
