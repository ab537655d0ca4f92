// SPDX-License-Identifier: MIT
// The screen buffer and its copies to and from the display: the show switch, the
// retrace-synchronised pieces, span and row flushes and region captures.
#include <vector>

#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// Offsets at which two images differ.
std::vector<int> Differences(const Screen& a, const Screen& b) {
    // 4,000 bytes are 25 rows of 80 cells, a character and an attribute byte each. The offsets
    // come out in ascending order, so tests can compare them with a list built the same way.
    std::vector<int> at;
    for (int i = 0; i < 4000; ++i) {
        if (a[i] != b[i]) at.push_back(i);
    }
    return at;
}

TEST(ScreenBuffer, ShowOffWritesStayOffTheDisplayUntilShowOn) {
    Start();
    const Screen before = Snapshot();
    ShowOff();
    WriteText("first", 1, 1, 0);
    // Twenty cells from column 5 end at column 24, the span read back below.
    FillChar('#', 10, 5, 20, 0x1F);
    ClearRowSpan(25, 1, 80, 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(ShowWrites, 0);
    ShowOn();
    EXPECT_EQ(ShowWrites, 1);
    EXPECT_EQ(Snapshot(), BufferSnapshot());
    EXPECT_EQ(headless::RowText(1, 1, 5), "first");
    EXPECT_EQ(headless::RowText(10, 5, 24), std::string(20, '#'));
}

// Each whole-screen copy in mode 3 waits for the retrace before each of its pieces;
// the display seen at each port read shows how much had been copied by then.
TEST(ScreenBuffer, WholeScreenCopiesWaitBeforeEachPiece) {
    struct Case {
        const char* what;
        void (*copy)();
        bool toDisplay;
        int pieces;
    };
    const Case cases[] = {
        {"RefreshScreen", RefreshScreen, true, 5},
        {"RefreshScreenHalves", RefreshScreenHalves, true, 2},
        {"CaptureScreen", CaptureScreen, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        // A period of 251 does not fit evenly into a row of 160 bytes or a piece of 800 or 2,000,
        // so a piece copied to the wrong place does not match by chance.
        for (int i = 0; i < 4000; ++i) ScreenBuffer[i] = static_cast<uint8_t>(i % 251);
        const Screen buffer = BufferSnapshot();
        const Screen display = Snapshot();
        std::vector<int> copied;  // bytes already copied at each status read
        // Runs inside the copy, at each port read. The length of the matching start of the target
        // tells how far the copy has come.
        headless::OnPortRead([&](uint16_t port) {
            if (port != 0x3DA) return;
            const Screen now = c.toDisplay ? Snapshot() : BufferSnapshot();
            const Screen& target = c.toDisplay ? buffer : display;
            int n = 0;
            while (n < 4000 && now[n] == target[n]) ++n;
            copied.push_back(n);
        });
        c.copy();
        // The callback refers to locals of this loop pass, so it is taken off before they go out
        // of scope.
        headless::OnPortRead(nullptr);
        std::vector<int> expected;
        // Five pieces give 0, 800, 1600, 2400, 3200 and two give 0, 2000. One entry per piece also
        // means one status read per wait.
        for (int k = 0; k < c.pieces; ++k) expected.push_back(k * 4000 / c.pieces);
        EXPECT_EQ(copied, expected);
        // No port read follows the last piece, so its arrival is checked only here.
        EXPECT_EQ(c.toDisplay ? Snapshot() : BufferSnapshot(), c.toDisplay ? buffer : display);
    }
}

TEST(ScreenBuffer, MonochromeAndHighModesNeverReadTheStatusPort) {
    for (uint8_t mode : {uint8_t{7}, uint8_t{13}}) {
        SCOPED_TRACE(int{mode});
        headless::Setup setup;
        setup.videoMode = mode;
        Start(setup);
        for (int i = 0; i < 4000; ++i) ScreenBuffer[i] = static_cast<uint8_t>(i % 13);
        // Comes first so that buffer and display agree; the copies after it, in either direction,
        // then leave both as they are.
        RefreshScreen();
        CaptureScreen();
        FlushSpan(0, 10);
        CaptureRegion(1, 1, 2, 2);
        EXPECT_EQ(headless::PortReads(0x3DA), 0);
        EXPECT_EQ(Snapshot(), BufferSnapshot());
    }
}

TEST(ScreenBuffer, ShowRowSpanCopiesOneRowSpanOrBeeps) {
    struct Case {
        uint8_t row, from, to;
        size_t beeps;
        int firstOffset, bytes;  // what reaches the display
    };
    // An offset is ((row - 1) * 80 + col - 1) * 2: row 3, column 5 gives (160 + 4) * 2 = 328, and
    // columns 5 to 7 are 3 cells or 6 bytes. A refused span copies 0 bytes.
    const Case cases[] = {
        {26, 1, 80, 1, 0, 0},
        {1, 81, 81, 1, 0, 0},
        {1, 10, 9, 1, 0, 0},
        {25, 1, 80, 0, 3840, 160},
        {3, 5, 7, 0, 328, 6},
    };
    // The copy is asked for explicitly, so it must come out the same with the show switch off and
    // on.
    for (uint8_t showing : {uint8_t{0}, uint8_t{1}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "ShowWrites " << int{showing} << " row " << int{c.row} << " cols "
                                            << int{c.from} << "-" << int{c.to});
            Start();
            ShowWrites = showing;
            // Inverting each byte makes the buffer differ from the display throughout, so the
            // bytes that change on the display are exactly those copied.
            for (int i = 0; i < 4000; ++i) ScreenBuffer[i] = static_cast<uint8_t>(~ScreenBuffer[i]);
            const Screen before = Snapshot();
            ShowRowSpan(c.row, c.from, c.to);
            EXPECT_EQ(Beeps(), c.beeps);
            std::vector<int> expected;
            for (int i = 0; i < c.bytes; ++i) expected.push_back(c.firstOffset + i);
            EXPECT_EQ(Differences(before, Snapshot()), expected);
        }
    }
}

TEST(ScreenBuffer, ShowBlockCopiesItsRowsOnly) {
    Start();
    ShowOff();
    for (int i = 0; i < 4000; ++i) ScreenBuffer[i] = static_cast<uint8_t>(~ScreenBuffer[i]);
    ShowBlock(2, 5, 3, 6);
    const Screen now = Snapshot();
    const Screen buffer = BufferSnapshot();
    // Two rows of two cells are 8 bytes that now agree; the other 3,992 must still differ.
    EXPECT_EQ(Differences(now, buffer).size(), 4000u - 8u);
    for (int row : {2, 3}) {
        for (int col : {5, 6}) EXPECT_EQ(now[((row - 1) * 80 + col - 1) * 2], buffer[((row - 1) * 80 + col - 1) * 2]);
    }
}

TEST(ScreenBuffer, FlushSpanOfNothingStillWaitsAndSpansStopAtTheBufferEnd) {
    Start();
    const Screen before = Snapshot();
    // The buffer is 4,100 bytes long, 100 more than the visible screen.
    for (int i = 0; i < 4100; ++i) ScreenBuffer[i] = 0x5A;
    FlushSpan(100, 0);
    EXPECT_EQ(headless::PortReads(0x3DA), 1);
    EXPECT_EQ(Snapshot(), before);

    uint8_t* display = PcMemory(0xB800, 0);
    // A marker just past the last byte that may be written. From 3990 only 110 of the 500 bytes
    // asked for fit, up to offset 4099.
    display[4100] = 0x11;
    FlushSpan(3990, 500);  // reaches past the 4,100 bytes of the buffer
    EXPECT_EQ(display[3990], 0x5A);
    EXPECT_EQ(display[4099], 0x5A);
    EXPECT_EQ(display[4100], 0x11);
    FlushSpan(5000, 10);  // wholly outside: nothing
    EXPECT_NE(display[5000], 0x5A);
}

TEST(ScreenBuffer, CaptureRegionReadsEachRowOfTheRectangle) {
    Start();
    ShowOff();
    for (int i = 0; i < 4100; ++i) ScreenBuffer[i] = 0;
    const Screen zero = BufferSnapshot();
    CaptureRegion(5, 10, 7, 20);
    std::vector<int> expected;
    // Row 5, column 10 is at (4 * 80 + 9) * 2 = 658, and each further row adds 160. Columns 10 to
    // 20 are 11 cells, or 22 bytes.
    for (int offset : {658, 818, 978}) {
        for (int i = 0; i < 22; ++i) expected.push_back(offset + i);
    }
    // Works against a zeroed buffer, so a captured byte shows up only if it is not 0 on the
    // display.
    EXPECT_EQ(Differences(zero, BufferSnapshot()), expected);
    EXPECT_EQ(headless::PortReads(0x3DA), 3);  // one wait per row
    EXPECT_EQ(ScreenBuffer[658], headless::CellChar(5, 10));
    // 999 is 978 + 21, the attribute of the last cell captured.
    EXPECT_EQ(ScreenBuffer[999], headless::CellAttr(7, 20));
}

TEST(ScreenBuffer, CaptureRegionRefusesAnInvertedRectangle) {
    Start();
    ShowOff();
    for (int i = 0; i < 4100; ++i) ScreenBuffer[i] = 0;
    // Rows inverted first, then columns; the loop at the end checks these calls together with the
    // one past the end.
    CaptureRegion(7, 10, 5, 20);
    CaptureRegion(5, 20, 7, 10);
    uint8_t* display = PcMemory(0xB800, 0);
    // Row 27 starts at 26 * 160 = 4160, already past the buffer's 4,100 bytes. Filling the display
    // there with 0x77 gives the call something other than zeros to copy.
    for (int i = 4160; i < 5000; ++i) display[i] = 0x77;
    CaptureRegion(27, 1, 30, 80);  // rows past the buffer's end copy nothing
    for (int i = 0; i < 4100; ++i) ASSERT_EQ(ScreenBuffer[i], 0) << i;
}

}  // namespace
