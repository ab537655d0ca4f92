// SPDX-License-Identifier: MIT
// The DOS clock and calendar in globals, and a wait of whole seconds.
#include "library/services/services.h"

// Reads and sets the DOS time and date through the shared register block, leaving each reading in
// globals. WaitSeconds polls GetTime, so it overwrites the time globals as it runs.
uint16_t TimeHours;
uint16_t TimeMinutes;
uint16_t TimeSeconds;
uint16_t DateMonth;
uint16_t DateDay;
uint16_t DateYear;

namespace {

// Reaches 86399 at 23:59:59, too large for 16 bits.
int32_t SecondsSinceMidnight() { return TimeHours * 3600 + TimeMinutes * 60 + TimeSeconds; }

}  // namespace

void GetTime() {
    SetHighByte(ServiceRegs.AX, 0x2C);
    CallService(0x21);
    TimeHours = HighByte(ServiceRegs.CX);
    TimeMinutes = LowByte(ServiceRegs.CX);
    TimeSeconds = HighByte(ServiceRegs.DX);
    RestoreRegSegs();
}

void WaitSeconds(uint16_t seconds) {
    // Taken as signed: 40000 becomes -25536, so the wait ends after the first comparison.
    int32_t wait = static_cast<int16_t>(seconds);
    GetTime();
    const int32_t start = SecondsSinceMidnight();
    for (;;) {
        GetTime();
        const int32_t now = SecondsSinceMidnight();
        int32_t elapsed = now - start;
        // The count restarts at midnight: from 86398 to 1, elapsed would be -86397 and the loop
        // would run on for most of a day.
        if (start > now) {  // past midnight: the wait is over
            wait = 0;
            elapsed = 1;
        }
        if (elapsed >= wait) return;
    }
}

void GetDate() {
    SetHighByte(ServiceRegs.AX, 0x2A);
    CallService(0x21);
    DateMonth = HighByte(ServiceRegs.DX);
    DateDay = LowByte(ServiceRegs.DX);
    DateYear = ServiceRegs.CX;
    RestoreRegSegs();
}

void SetTime(uint16_t hours, uint16_t minutes, uint16_t seconds) {
    SetHighByte(ServiceRegs.AX, 0x2D);
    ServiceRegs.CX = MakeWord(LowByte(hours), LowByte(minutes));
    // Seconds go in the high byte; the low byte, hundredths, is set to 0.
    ServiceRegs.DX = MakeWord(LowByte(seconds), 0);
    CallService(0x21);
    RestoreRegSegs();
}

void SetDate(uint16_t month, uint16_t day, uint16_t year) {
    SetHighByte(ServiceRegs.AX, 0x2B);
    ServiceRegs.DX = MakeWord(LowByte(month), LowByte(day));
    ServiceRegs.CX = year;
    CallService(0x21);
    RestoreRegSegs();
}
