// SPDX-License-Identifier: MIT
// Library start-up by video mode and DOS version, its start values, and the shut-down.
#include <string>

#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// Covers the library's life from StartLibrary to ExitLibrary. Start-up takes its settings from the
// video mode and DOS version of the booted machine, copies the display into ScreenBuffer, shrinks
// the program's memory block and sets the globals. Its two failures print to the console, beep
// once and end with code 1. Shut-down closes the windows and frees the save slots, so the tests
// compare screen and free memory with values noted beforehand.
TEST(StartLibrary, VideoModeSetsSegmentSizeMonochromeRetraceAndColour) {
    struct Case {
        uint8_t mode;
        uint16_t segment, bytes;
        uint8_t mono, retrace, attr, cursorLine;
    };
    // Mode 1 has 40 columns, so its screen takes 40 * 25 * 2 = 2000 bytes. Mode 7 is the one with
    // its display at B000h.
    const Case cases[] = {
        {1, 0xB800, 2000, 0, 1, 0x0E, 7},
        {3, 0xB800, 4000, 0, 1, 0x0E, 7},
        {7, 0xB000, 4000, 1, 0, 0x0F, 13},
        {13, 0xB800, 4000, 0, 0, 0x0E, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.mode});
        headless::Setup setup;
        setup.videoMode = c.mode;
        // Start is not used because the picture has to be in place and noted before StartLibrary
        // runs.
        headless::Boot(setup);
        uint8_t* display = PcMemory(c.segment, 0);
        DrawPicture(display);
        const Screen picture = Snapshot();
        ASSERT_EQ(headless::Run([] { StartLibrary(1, 1); }).how, headless::Outcome::Returned);
        EXPECT_EQ(VideoMode, c.mode);
        EXPECT_EQ(VideoSegment, c.segment);
        EXPECT_EQ(ScreenBytes, c.bytes);
        EXPECT_EQ(IsMonochrome, c.mono);
        EXPECT_EQ(WaitRetrace, c.retrace);
        EXPECT_EQ(CurrentAttr, c.attr);
        EXPECT_EQ(headless::CursorStartLine(), c.cursorLine);
        // What DOS left on the display is the buffer, and still the display.
        EXPECT_EQ(Snapshot(), picture);
        // ASSERT stops at the first differing byte instead of reporting thousands.
        for (int i = 0; i < c.bytes; ++i) ASSERT_EQ(ScreenBuffer[i], display[i]) << i;
    }
}

TEST(StartLibrary, SetsEveryStartValue) {
    Start();
    // The values are spoiled first, or a start value that merely survived from the first start-up
    // would pass.
    WindowCount = 7;  // a second start-up puts everything back
    MaxWindows = 3;
    WinTop[4] = 9;
    SaveBufferSeg[5] = 0x1234;
    EditLineFlags = 0;
    MenuSelection = 9;
    FrameFlag = ShadowFlag = 0;
    Start({}, false);
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(MaxWindows, 25);
    EXPECT_EQ(MaxSaveSlots, 25);
    // The tables have 26 entries, 0 to 25, though 25 is the most windows: entry 0 is filled as
    // well, with the whole screen as its area.
    for (int n = 0; n < 26; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(WinTop[n], 1);
        EXPECT_EQ(WinLeft[n], 1);
        EXPECT_EQ(WinBottom[n], 25);
        EXPECT_EQ(WinRight[n], 80);
        EXPECT_EQ(WinAttr[n], 0x0E);
        EXPECT_EQ(WinBufferSeg[n], 0);
        EXPECT_EQ(SaveBufferSeg[n], 0);
    }
    EXPECT_EQ(EditLineFlags, 0x0E);
    EXPECT_EQ(MenuSelection, 1);
    EXPECT_EQ(MenuAttr, 0x1F);
    EXPECT_EQ(MenuHighlightAttr, 0x4F);
    EXPECT_EQ(MenuTitleAttr, 0x1E);
    EXPECT_EQ(ShowWrites, 1);
    EXPECT_EQ(CursorVisible, 1);
    EXPECT_FALSE(headless::CursorHidden());
    EXPECT_EQ(ShadowFlag, 1);
    EXPECT_EQ(FrameFlag, 1);
    EXPECT_EQ(DosMajorVersion, 5);
    const ProgramStart start = PcProgramStart();
    EXPECT_EQ(PspSegment, start.pspSegment);
    // The stack top is an offset in bytes, turned into paragraphs: 0FFFh would add 1000h / 16 =
    // 100h to the data segment.
    EXPECT_EQ(ProgramDataEnd, start.dataSegment + (start.stackTop + 1) / 16);
}

TEST(StartLibrary, ItsTwoWordsChangeNothing) {
    Start();
    const Screen screen = Snapshot();
    const uint32_t program = MemProgramBytes, freeBytes = MemFreeBytes;
    // Start passes 1 and 1, so the same boot and picture are repeated by hand to try other words.
    headless::Boot({});
    DrawPicture(PcMemory(0xB800, 0));
    ASSERT_EQ(headless::Run([] { StartLibrary(0, 0xFFFF); }).how, headless::Outcome::Returned);
    EXPECT_EQ(Snapshot(), screen);
    EXPECT_EQ(MemProgramBytes, program);
    EXPECT_EQ(MemFreeBytes, freeBytes);
    EXPECT_EQ(CurrentAttr, 0x0E);
}

TEST(StartLibrary, RefusesDosBeforeVersionTwo) {
    for (uint8_t major : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{major});
        headless::Setup setup;
        setup.dosMajor = major;
        headless::Boot(setup);
        DrawPicture(PcMemory(0xB800, 0));
        // Noted before the refused start, because a shrink would hand memory back and make the
        // largest block bigger.
        const CpuRegs largest = Dos(0x4800, 0xFFFF);
        const Screen before = Snapshot();
        headless::ClearConsoleOutput();
        EXPECT_EQ(headless::RunToEnd([] { StartLibrary(1, 1); }), 1);
        EXPECT_EQ(headless::ConsoleOutput(), "WRONG DOS VERSION\r\nTHIS PROGRAM REQUIRES 2.00 OR HIGHER\r\n");
        EXPECT_EQ(headless::ToneLog().size(), 3u);
        // Only the console's own echo from row 1 on reaches the display.
        EXPECT_EQ(headless::RowText(1, 1, 17), "WRONG DOS VERSION");
        // The message fills rows 1 and 2 and its last line end moves on to row 3, so the
        // comparison begins at row 4.
        EXPECT_EQ(Rows(Snapshot(), 4, 25), Rows(before, 4, 25));
        EXPECT_EQ(Dos(0x4800, 0xFFFF).BX, largest.BX);  // the program's block was not shrunk
    }
}

TEST(StartLibrary, ShrinkFailureReportsTheLargestSizeInHexAndExitsOne) {
    headless::Boot({});
    // The program's block as the last one, 672 paragraphs long: it cannot reach the program's size.
    uint8_t* mcb = PcMemory(PcProgramStart().pspSegment - 1, 0);
    // Z marks the end of the chain, so there is no block behind this one that it could grow into.
    mcb[0] = 'Z';
    // The size is stored low byte first: A0h, then 02h, is 2A0h, the number in the message.
    mcb[3] = 0xA0;
    mcb[4] = 0x02;
    headless::ClearConsoleOutput();
    EXPECT_EQ(headless::RunToEnd([] { StartLibrary(1, 1); }), 1);
    EXPECT_EQ(headless::ConsoleOutput(), "\r\n MEMORY SETBLOCK ERROR, max memory avail = $2A0 paragraphs");
    EXPECT_EQ(headless::ToneLog().size(), 3u);
    EXPECT_FALSE(headless::CursorHidden());
}

TEST(ExitLibrary, ClosesWindowsGivesBackSaveSlotsAndExitsZero) {
    Start();
    // Both notes are taken before the windows open, since a window changes the buffer and takes a
    // block from DOS.
    const Screen before = Snapshot();
    const uint16_t largest = Dos(0x4800, 0xFFFF).BX;
    OpenWindow(5, 5, 15, 50, 0x1F);
    OpenWindow(6, 6, 16, 51, 0x1F);
    ASSERT_EQ(AllocSaveBuffer(3), 1);
    // 25 is the last slot, so a release loop that stopped one short would leave this block behind
    // and fail the check of free memory.
    ASSERT_EQ(AllocSaveBuffer(25), 1);
    // Showing is off from here, so the restored picture is looked for in the buffer.
    ShowOff();
    headless::ClearConsoleOutput();
    EXPECT_EQ(headless::RunToEnd([] { ExitLibrary(); }), 0);
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(BufferSnapshot(), before);
    EXPECT_EQ(Dos(0x4800, 0xFFFF).BX, largest);  // every block is back with DOS
    EXPECT_EQ(headless::ConsoleOutput(), "");

    Start();
    // With no window open and no slot in use the shut-down still ends with 0.
    EXPECT_EQ(headless::RunToEnd([] { ExitLibrary(); }), 0);
}

TEST(ExitLibrary, ASaveSlotThatIsNoBlockEndsInThePopUp) {
    Start();
    // No block starts at segment 1000, so DOS refuses the free.
    SaveBufferSeg[2] = 1000;
    headless::PushKeys({headless::Char(' ')});
    // The pop-up ends the program itself with 1, so the normal exit code of 0 is not reached.
    EXPECT_EQ(headless::RunToEnd([] { ExitLibrary(); }), 1);
    EXPECT_EQ(headless::RowText(2, 1, 37), "Memory block address specified = 1000");
}

}  // namespace
