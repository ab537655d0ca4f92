// SPDX-License-Identifier: MIT
// Speaker tones through channel 2 of the interval timer, and the error signal.
#include "library/screen/screen.h"

namespace {

constexpr uint16_t TimerControlPort = 0x43;
constexpr uint16_t TimerDataPort = 0x42;
constexpr uint16_t SpeakerPort = 0x61;
constexpr uint16_t LowestHz = 19;  // the lowest frequency whose divisor fits in 16 bits

}  // namespace

void SetToneDivisor(uint16_t divisor) {
    PortOut(TimerControlPort, 0xB6);  // channel 2, low then high byte, square wave
    PortOut(TimerDataPort, LowByte(divisor));
    PortOut(TimerDataPort, HighByte(divisor));
}

void SpeakerOn() { PortOut(SpeakerPort, static_cast<uint8_t>(PortIn(SpeakerPort) | 0x03)); }

void SpeakerOff() { PortOut(SpeakerPort, static_cast<uint8_t>(PortIn(SpeakerPort) & 0xFC)); }

void Delay(uint16_t units) {
    // Timing is counted in loop passes alone; volatile keeps the passes in the code.
    volatile uint32_t outer = 0;
    while (outer <= units) {
        volatile uint16_t inner = 0;
        while (inner <= 260) {
            inner = static_cast<uint16_t>(inner + 1);
        }
        outer = outer + 1;
    }
}

void SetToneFreq(uint16_t hz) {
    if (hz < LowestHz) hz = LowestHz;
    SetToneDivisor(static_cast<uint16_t>(TimerClock / hz));
}

void Tone(uint16_t hz, uint16_t units) {
    SetToneFreq(hz);
    SpeakerOn();
    Delay(units);
    SpeakerOff();
}

void Beep(uint8_t times) {
    if (times == 0) times = 1;
    for (uint8_t i = 0; i < times; ++i) {
        Tone(155, 10);
        Tone(120, 10);
        Tone(100, 15);
    }
}
