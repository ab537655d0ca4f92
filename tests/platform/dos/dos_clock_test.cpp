// SPDX-License-Identifier: MIT
// The DOS clock and calendar on the headless machine's virtual clock.
#include <gtest/gtest.h>

#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"

using namespace headless;

namespace {

// Sets and reads the machine's clock through DOS calls and checks the registers that come back.
// ReadClock needs two calls, and each clock call moves the virtual clock on by one step, so the
// time it returns is one step later than the date. SetDate and SetTime pack their arguments the
// same way ReadClock unpacks them and return AL, 0 for accepted and 0xFF for refused. Expected
// hundredths therefore depend on how many calls came since Boot, which starts the clock afresh.
struct DateTime {
    int year, month, day, weekday;
    int hour, minute, second, hundredths;
};

DateTime ReadClock() {
    CpuRegs date = Dos({.AX = 0x2A00});
    CpuRegs time = Dos({.AX = 0x2C00});
    return DateTime{date.CX, HighByte(date.DX), LowByte(date.DX), LowByte(date.AX),
                    HighByte(time.CX), LowByte(time.CX), HighByte(time.DX), LowByte(time.DX)};
}

void ExpectClock(const DateTime& got, const DateTime& want) {
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(got.weekday, want.weekday);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_EQ(got.second, want.second);
    EXPECT_EQ(got.hundredths, want.hundredths);
}

// Month goes in DH and day in DL, so 2024-02-29 gives CX = 2024 and DX = 0x021D. The casts do no
// range check, which lets a test hand DOS a month 13 or a day 0.
uint8_t SetDate(int year, int month, int day) {
    return LowByte(Dos({.AX = 0x2B00, .CX = static_cast<uint16_t>(year),
                        .DX = MakeWord(static_cast<uint8_t>(month), static_cast<uint8_t>(day))}).AX);
}

uint8_t SetTime(int hour, int minute, int second, int hundredths) {
    return LowByte(Dos({.AX = 0x2D00, .CX = MakeWord(static_cast<uint8_t>(hour), static_cast<uint8_t>(minute)),
                        .DX = MakeWord(static_cast<uint8_t>(second), static_cast<uint8_t>(hundredths))}).AX);
}

TEST(CoreClock, DefaultVirtualClockStartsOnTheTwentyFirstOfJuly1989AtNoon) {
    Boot();
    // One step of 1/100 s per reading: the date read takes the first, the time read the second.
    ExpectClock(ReadClock(), {1989, 7, 21, 5, 12, 0, 0, 1});
}

TEST(CoreClock, VirtualClockMovesOnAcrossMidnight) {
    // The start is counted in hundredths of a second: 10956 days of 8640000 reach 1999-12-31 from
    // 1970-01-01, and 8639950 is half a second short of a full day. The product is about 94.7
    // billion, so it needs the 64-bit factor.
    headless::Setup setup;
    // 1999-12-31 23:59:59.50 (a Friday), half a second a reading.
    setup.clockStartCs = int64_t{10956} * 8640000 + 8639950;
    setup.clockStepCs = 50;
    Boot(setup);
    CpuRegs date = Dos({.AX = 0x2A00});
    EXPECT_EQ(date.CX, 1999);
    EXPECT_EQ(date.DX, 0x0C1F);
    EXPECT_EQ(LowByte(date.AX), 5);
    CpuRegs time = Dos({.AX = 0x2C00});
    // The date read saw 23:59:59.50 and then moved the clock by 50, which lands exactly on
    // midnight.
    EXPECT_EQ(time.CX, 0x0000);
    EXPECT_EQ(time.DX, 0x0000);
    ExpectClock(ReadClock(), {2000, 1, 1, 6, 0, 0, 1, 0});
}

TEST(CoreClock, SetTimeKeepsDateAndSetDateKeepsTime) {
    Boot();
    EXPECT_EQ(SetTime(8, 30, 15, 0), 0);
    // Setting the time takes a step as well: set at .00, date read at .01, time read at .02. The
    // next three calls bring it to .05 below.
    ExpectClock(ReadClock(), {1989, 7, 21, 5, 8, 30, 15, 2});
    EXPECT_EQ(SetDate(2024, 2, 29), 0);
    ExpectClock(ReadClock(), {2024, 2, 29, 4, 8, 30, 15, 5});
}

TEST(CoreClock, InvalidDateOrTimeIsRefusedAndChangesNothing) {
    struct Case { int year, month, day; uint8_t answer; };
    const Case dates[] = {
        {1979, 12, 31, 0xFF}, {2100, 1, 1, 0xFF}, {1989, 2, 29, 0xFF}, {1989, 13, 1, 0xFF},
        {1989, 0, 1, 0xFF},   {1989, 4, 31, 0xFF}, {1989, 1, 0, 0xFF},  {1900, 2, 29, 0xFF},
        {1980, 1, 1, 0},      {2099, 12, 31, 0},   {1988, 2, 29, 0},    {2000, 2, 29, 0},
    };
    // Each case boots again, so a date accepted in one case cannot hide a refusal in the next.
    for (const Case& c : dates) {
        Boot();
        EXPECT_EQ(SetDate(c.year, c.month, c.day), c.answer) << c.year << "-" << c.month << "-" << c.day;
        CpuRegs date = Dos({.AX = 0x2A00});
        // 0x0715 is month 7 and day 21, the date the machine starts with.
        bool changed = date.CX != 1989 || date.DX != 0x0715;
        EXPECT_EQ(changed, c.answer == 0 && !(c.year == 1989 && c.month == 7 && c.day == 21));
    }
    struct TimeCase { int hour, minute, second, hundredths; uint8_t answer; };
    const TimeCase times[] = {
        {24, 0, 0, 0, 0xFF}, {23, 60, 0, 0, 0xFF}, {23, 59, 60, 0, 0xFF}, {23, 59, 59, 100, 0xFF},
        {23, 59, 59, 99, 0}, {0, 0, 0, 0, 0},
    };
    for (const TimeCase& c : times) {
        Boot();
        EXPECT_EQ(SetTime(c.hour, c.minute, c.second, c.hundredths), c.answer)
            << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
        // A refused time must leave the offset at its value after Boot; an accepted one may change
        // it.
        if (c.answer != 0) {
            EXPECT_EQ(TheMachine.clockOffsetCs, 0);
        }
    }
}

}  // namespace

namespace {

TEST(CoreClock, ATimeReadRightAfterAnotherWaitsForTheNextTick) {
    struct Case {
        const char* name;
        void (*between)();  // what comes between two time reads
        bool waits;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"another time read", [] { Dos({.AX = 0x2C00}); }, true},
        {"a date read", [] { Dos({.AX = 0x2A00}); }, false},
        {"a version call", [] { Dos({.AX = 0x3000}); }, false},
        {"a port read", [] { PortIn(0x61); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        Dos({.AX = 0x2C00});
        EXPECT_TRUE(IdleLog().empty());  // the first read after boot comes at once
        c.between();
        Dos({.AX = 0x2C00});
        // A wait is due when the call just before was also a time read; a call of another kind in
        // between cancels it.
        EXPECT_EQ(IdleLog().empty(), !c.waits);
        // At most one tick of the PC's 18.2 Hz timer.
        for (int ms : IdleLog()) {
            EXPECT_GE(ms, 1);
            // 1000 / 18.2 is about 54.9 ms, rounded up to 55.
            EXPECT_LE(ms, 55);
        }
    }
}

}  // namespace
