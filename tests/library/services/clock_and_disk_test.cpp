// SPDX-License-Identifier: MIT
// The clock and calendar globals, the wait of whole seconds, and the disk figures.
#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// Compares the library's clock and disk globals with what DOS holds. The globals change when a
// call refreshes them, so a test sets the clock, calls GetTime or GetDate, and then reads them.
// The disk test asks DOS itself first and derives the expected figures from that answer.
TEST(Clock, GetTimeAndGetDateReadTheDosClock) {
    Start();
    GetTime();
    EXPECT_EQ(TimeHours, 12);
    EXPECT_EQ(TimeMinutes, 0);
    EXPECT_EQ(TimeSeconds, 0);
    GetDate();
    EXPECT_EQ(DateMonth, 7);
    EXPECT_EQ(DateDay, 21);
    EXPECT_EQ(DateYear, 1989);
}

TEST(Clock, SetTimeAndSetDateMoveTheClockAndBadValuesAreRefusedSilently) {
    Start();
    SetTime(0x0108, 30, 15);  // low bytes only: 8 hours
    SetDate(2, 29, 1992);
    GetTime();
    EXPECT_EQ(TimeHours, 8);
    EXPECT_EQ(TimeMinutes, 30);
    EXPECT_EQ(TimeSeconds, 15);
    GetDate();
    EXPECT_EQ(DateMonth, 2);
    EXPECT_EQ(DateDay, 29);
    EXPECT_EQ(DateYear, 1992);
    SetTime(25, 0, 0);
    // 1992 is a leap year, so February 29 above is accepted, while February 30 exists in no year.
    // The date read back is still the 29th.
    SetDate(2, 30, 1993);
    GetTime();
    GetDate();
    EXPECT_EQ(TimeHours, 8);
    EXPECT_EQ(DateDay, 29);
}

TEST(Clock, WaitSecondsEndsAtTheNextSecondsChangeOrAtMidnight) {
    struct Case {
        const char* what;
        uint16_t h, m, s, wait;
        uint16_t endH, endM, endS;
    };
    // Midnight cuts a wait short: from 23:59:59 a wait of 5 ends after one second, and from
    // 23:59:50 a wait of 20 ends after ten.
    const Case cases[] = {
        {"one second", 10, 0, 0, 1, 10, 0, 1},
        {"three seconds", 10, 0, 0, 3, 10, 0, 3},
        {"across midnight", 23, 59, 59, 5, 0, 0, 0},
        {"zero", 10, 0, 0, 0, 10, 0, 0},
        {"FFFFh counts as -1", 10, 0, 0, 0xFFFF, 10, 0, 0},
        {"across midnight from 23:59:50", 23, 59, 50, 20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        SetTime(c.h, c.m, c.s);
        ASSERT_EQ(headless::Run([&] { WaitSeconds(c.wait); }).how, headless::Outcome::Returned);
        // No GetTime is called here: WaitSeconds itself leaves the globals at the time it ended.
        EXPECT_EQ(TimeHours, c.endH);
        EXPECT_EQ(TimeMinutes, c.endM);
        EXPECT_EQ(TimeSeconds, c.endS);
    }
}

TEST(DiskSpace, FiguresFromTheDefaultDrive) {
    Start();
    const CpuRegs dos = [] {
        CpuRegs regs{};
        regs.AX = 0x3600;
        CallInterrupt(0x21, regs);
        return regs;
    }();
    // Function 36h returns FFFFh in AX for an invalid drive, and the products below would then
    // mean nothing.
    ASSERT_NE(dos.AX, 0xFFFF);
    GetDiskSpace();
    EXPECT_EQ(DiskSectorsPerCluster, dos.AX);
    EXPECT_EQ(DiskBytesPerSector, dos.CX);
    EXPECT_EQ(DiskFreeClusters, dos.BX);
    EXPECT_EQ(DiskTotalClusters, dos.DX);
    // Widening the first factor makes the whole product 32 bits wide.
    EXPECT_EQ(DiskBytesPerCluster, uint32_t{dos.AX} * dos.CX);
    EXPECT_EQ(DiskFreeBytes, uint32_t{dos.AX} * dos.CX * dos.BX);
    EXPECT_EQ(DiskTotalBytes, uint32_t{dos.AX} * dos.CX * dos.DX);
    ASSERT_GT(dos.DX, 0);
    EXPECT_DOUBLE_EQ(DiskFreePercent, dos.BX * 100.0 / dos.DX);
}

}  // namespace
