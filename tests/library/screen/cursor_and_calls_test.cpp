// SPDX-License-Identifier: MIT
// The cursor, the border colour and the shared register block of the service calls.
#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// Calls the library's cursor, border and service routines on a headless machine and reads the
// outcome back from that machine's cursor, port log and beep count, or from the library's shared
// variables. Start comes first in each test, and again for each case where beeps or port writes
// are counted, so that one case does not add to the next. The service call tests turn on
// ServiceRegs, the one register block the calls share: what a call leaves there stays until the
// next load or RestoreRegSegs, so results have to be read before either.
TEST(Cursor, SetCursorPosMovesToTheCellOrToRowOrColumnOneWithABeep) {
    struct Case {
        uint8_t row, col;
        int cursorRow, cursorCol;  // 1-based, as the headless machine reports it
        size_t beeps;
    };
    // Row and column are judged separately: {0, 10} gives row 1, keeps column 10 and beeps once,
    // while {30, 90} has both out of range and ends at 1, 1 with two beeps.
    const Case cases[] = {
        {25, 80, 25, 80, 0}, {1, 1, 1, 1, 0}, {0, 10, 1, 10, 1}, {12, 81, 12, 1, 1}, {30, 90, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.row} << "," << int{c.col});
        Start();
        const CpuRegs shared = ServiceRegs;
        SetCursorPos(c.row, c.col);
        EXPECT_EQ(headless::CursorRow(), c.cursorRow);
        EXPECT_EQ(headless::CursorCol(), c.cursorCol);
        EXPECT_EQ(Beeps(), c.beeps);
        EXPECT_EQ(ServiceRegs.AX, shared.AX);  // the shared block is not used
        EXPECT_EQ(ServiceRegs.DX, shared.DX);
    }
}

TEST(Cursor, CursorShapeFollowsTheAdapter) {
    struct Case {
        uint8_t mode, line;
    };
    for (const Case& c : {Case{3, 7}, Case{7, 13}}) {
        SCOPED_TRACE(int{c.mode});
        headless::Setup setup;
        setup.videoMode = c.mode;
        Start(setup);
        CursorOff();
        EXPECT_TRUE(headless::CursorHidden());
        EXPECT_EQ(CursorVisible, 0);
        CursorOn();
        EXPECT_FALSE(headless::CursorHidden());
        EXPECT_EQ(headless::CursorStartLine(), c.line);
        EXPECT_EQ(headless::CursorEndLine(), c.line);
        EXPECT_EQ(CursorVisible, 1);
    }
}

TEST(Cursor, SetBorderWritesTheColourSelectPortOrBeeps) {
    struct Case {
        uint8_t colour;
        int writes;
        size_t beeps;
    };
    // 15 is the last colour accepted and 16 the first refused; a refused colour beeps and must not
    // reach the port.
    for (const Case& c : {Case{0, 1, 0}, Case{12, 1, 0}, Case{15, 1, 0}, Case{16, 0, 1}, Case{255, 0, 1}}) {
        SCOPED_TRACE(int{c.colour});
        Start();
        SetBorder(c.colour);
        int writes = 0;
        for (const headless::PortEvent& e : headless::PortLog()) {
            // The log can hold traffic on other ports as well, so only writes to 0x3D9, the colour
            // select register, are counted.
            if (e.port == 0x3D9 && e.write) {
                ++writes;
                EXPECT_EQ(e.value, c.colour);
            }
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(Beeps(), c.beeps);
    }
}

TEST(ServiceCalls, RestoreRegSegsPutsBackTheProgramSegmentsAfterEveryCall) {
    Start();
    const ProgramStart start = PcProgramStart();
    EXPECT_EQ(SavedRegDS, start.dataSegment);
    EXPECT_EQ(SavedRegES, start.dataSegment);
    EXPECT_EQ(SavedRegFlags, start.flags);
    struct Case {
        const char* what;
        void (*call)();
    };
    // The order matters: FreeBuffer takes the segment in WinBufferSeg[3], so AllocWindowBuffer(3)
    // has to run before it.
    const Case cases[] = {
        {"GetTime", [] { GetTime(); }},
        {"GetDate", [] { GetDate(); }},
        {"SetTime", [] { SetTime(12, 0, 5); }},
        {"SetDate", [] { SetDate(7, 21, 1989); }},
        {"GetDiskSpace", [] { GetDiskSpace(); }},
        {"CursorOff", [] { CursorOff(); }},
        {"CursorOn", [] { CursorOn(); }},
        {"ScrollBox", [] { ScrollBox(1, 2, 2, 5, 20, 1, 0); }},
        {"AllocWindowBuffer", [] { AllocWindowBuffer(3); }},
        {"FreeBuffer", [] { FreeBuffer(WinBufferSeg[3]); }},
        {"GetDosVersion", [] { GetDosVersion(); }},
        {"DosWriteString", [] { DosWriteString("ab"); }},
        {"WaitKey", [] {
             // The key is queued before the call, so the wait finds one to take.
             headless::PushKeys({headless::keys::F1});
             WaitKey();
         }},
        {"ReadKeyDos", [] {
             headless::PushKeys({headless::keys::F1});
             ReadKeyDos();
         }},
    };
    // Switched on for the loop only, and off again before the flag checks at the end.
    headless::ScrambleSegments(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceRegs.Flags = 0x0ACE;  // whatever the last call left
        // A call that does not return ends the test here, as the registers would then say nothing
        // about the restore.
        ASSERT_EQ(headless::Run(c.call).how, headless::Outcome::Returned);
        EXPECT_EQ(ServiceRegs.DS, start.dataSegment);
        EXPECT_EQ(ServiceRegs.ES, start.dataSegment);
        EXPECT_EQ(ServiceRegs.Flags, start.flags);
    }
    headless::ScrambleSegments(false);

    // Zeroes the flags alone; RestoreRegSegs must then bring back the saved start value, not the
    // zero.
    ClearRegFlags();
    EXPECT_EQ(ServiceRegs.Flags, 0);
    RestoreRegSegs();
    EXPECT_EQ(ServiceRegs.Flags, start.flags);
}

TEST(ServiceCalls, DosCallLoadsItsValuesInOrderAndTheDataSegment) {
    Start();
    ServiceRegs.DS = 0x1234;
    // 0x30 in AH asks DOS for its version, and the major number comes back in AL.
    DosCall(0x3000);  // version
    EXPECT_EQ(LowByte(ServiceRegs.AX), 5);
    RestoreRegSegs();
    // Allocate 250 paragraphs; the values go to AX, DX, BX.
    DosCall(0x4800, 0x0077, 250);
    EXPECT_EQ(ServiceRegs.Flags & CarryFlag, 0);
    EXPECT_EQ(ServiceRegs.DX, 0x0077);
    // Kept now, because the next DosCall loads AX anew.
    const uint16_t block = ServiceRegs.AX;
    RestoreRegSegs();
    // Function 0x49 frees the block whose segment is in ES. It is set after RestoreRegSegs, which
    // would put the data segment back there.
    ServiceRegs.ES = block;
    // The fifth argument goes to DS, as the check below shows.
    DosCall(0x4900, 0, 0, 0, 0x2222);
    EXPECT_EQ(ServiceRegs.Flags & CarryFlag, 0);
    EXPECT_EQ(ServiceRegs.DS, 0x2222);
    RestoreRegSegs();
}

}  // namespace
