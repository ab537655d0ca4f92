// SPDX-License-Identifier: MIT
// DOS clock and calendar: the front end's local time plus an offset that the set calls move.
// The host's own clock is never changed.
#include "platform/dos/dos_clock.h"

#include <chrono>

#include "platform/machine/machine.h"

namespace {

constexpr int64_t DayCs = 24 * 60 * 60 * 100;

struct Date {
    int year, month, day;
};

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (years counted from March).
int64_t DaysFromDate(const Date& d) {
    int64_t y = d.year - (d.month <= 2 ? 1 : 0);
    int64_t era = FloorDiv(y, 400);
    int64_t yearOfEra = y - era * 400;
    int64_t monthFromMarch = (d.month + 9) % 12;
    int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + d.day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Date DateFromDays(int64_t days) {
    days += 719468;
    int64_t era = FloorDiv(days, 146097);
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return Date{year, month, day};
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int64_t Now() {
    return TheMachine.devices.localTimeCs() + TheMachine.clockOffsetCs;
}

int64_t HostMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The PC's timer interrupt, which moves DOS's clock: 1,193,182 Hz / 65,536 (18.2 Hz).
constexpr int64_t TickUs = 54925;

// A time read that follows another with nothing in between (no other call, no port
// access) comes in a loop that waits for the clock to move: it waits for the next tick.
void IdleBeforeTimeRead() {
    Machine& m = TheMachine;
    if (m.lastTimeReadCall != 0 && m.calls == m.lastTimeReadCall + 1) {
        int64_t now = HostMicroseconds();
        int64_t untilTick = TickUs - now % TickUs;
        m.devices.idle(static_cast<int>((untilTick + 999) / 1000));
    }
    m.lastTimeReadCall = m.calls;
}

void GetDate(CpuRegs& regs) {
    int64_t days = FloorDiv(Now(), DayCs);
    Date d = DateFromDays(days);
    regs.CX = static_cast<uint16_t>(d.year);
    regs.DX = MakeWord(static_cast<uint8_t>(d.month), static_cast<uint8_t>(d.day));
    // 1970-01-01 was a Thursday; DOS counts Sunday as 0.
    SetLowByte(regs.AX, static_cast<uint8_t>(((days + 4) % 7 + 7) % 7));
}

void SetDate(CpuRegs& regs) {
    Date d{regs.CX, HighByte(regs.DX), LowByte(regs.DX)};
    bool valid = d.year >= 1980 && d.year <= 2099 && d.month >= 1 && d.month <= 12 &&
                 d.day >= 1 && d.day <= DaysInMonth(d.year, d.month);
    if (!valid) {
        SetLowByte(regs.AX, 0xFF);
        return;
    }
    int64_t local = TheMachine.devices.localTimeCs();
    int64_t now = local + TheMachine.clockOffsetCs;
    int64_t timeOfDay = now - FloorDiv(now, DayCs) * DayCs;
    TheMachine.clockOffsetCs = DaysFromDate(d) * DayCs + timeOfDay - local;
    SetLowByte(regs.AX, 0);
}

void GetTime(CpuRegs& regs) {
    IdleBeforeTimeRead();
    int64_t now = Now();
    int64_t cs = now - FloorDiv(now, DayCs) * DayCs;
    regs.CX = MakeWord(static_cast<uint8_t>(cs / 360000), static_cast<uint8_t>(cs / 6000 % 60));
    regs.DX = MakeWord(static_cast<uint8_t>(cs / 100 % 60), static_cast<uint8_t>(cs % 100));
}

void SetTime(CpuRegs& regs) {
    int hour = HighByte(regs.CX), minute = LowByte(regs.CX);
    int second = HighByte(regs.DX), hundredths = LowByte(regs.DX);
    if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) {
        SetLowByte(regs.AX, 0xFF);
        return;
    }
    int64_t local = TheMachine.devices.localTimeCs();
    int64_t now = local + TheMachine.clockOffsetCs;
    int64_t midnight = FloorDiv(now, DayCs) * DayCs;
    int64_t wanted = midnight + ((hour * 60 + minute) * 60 + second) * int64_t{100} + hundredths;
    TheMachine.clockOffsetCs = wanted - local;
    SetLowByte(regs.AX, 0);
}

}  // namespace

void DosClock(CpuRegs& regs) {
    switch (HighByte(regs.AX)) {
    case 0x2A: GetDate(regs); break;
    case 0x2B: SetDate(regs); break;
    case 0x2C: GetTime(regs); break;
    case 0x2D: SetTime(regs); break;
    default: DosFail(regs, ErrInvalidFunction); break;
    }
}
