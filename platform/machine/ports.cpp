// SPDX-License-Identifier: MIT
// The I/O ports: the CGA status and colour select, the timer channel 2 and the speaker.
#include "platform/machine/machine.h"

uint8_t PortIn(uint16_t port) {
    Machine& m = TheMachine;
    ++m.calls;
    m.devices.tick();
    uint8_t value = 0xFF;
    switch (port) {
    case StatusPort:
        // Retrace always in progress (bit 3); bit 0 (display enable) flips at every read.
        m.statusPort = static_cast<uint8_t>(0x08 | ((m.statusPort & 0x01) ^ 0x01));
        value = m.statusPort;
        break;
    case SpeakerPort:
        value = m.port61;
        break;
    case ColorSelectPort:
        value = m.borderColour;
        break;
    default:
        break;
    }
    m.devices.portTouched(port, value, false);
    return value;
}

void PortOut(uint16_t port, uint8_t value) {
    Machine& m = TheMachine;
    ++m.calls;
    m.devices.tick();
    switch (port) {
    case ColorSelectPort:
        m.borderColour = value;
        break;
    case TimerControlPort:
        // A control word for channel 2 starts a new count with its low byte.
        if ((value & 0xC0) == 0x80) m.timerHighNext = false;
        break;
    case TimerDataPort:
        if (!m.timerHighNext) {
            m.timerLow = value;
            m.timerHighNext = true;
        } else {
            m.timerDivisor = MakeWord(value, m.timerLow);
            m.timerHighNext = false;
        }
        break;
    case SpeakerPort: {
        bool wasOn = (m.port61 & 0x03) == 0x03;
        m.port61 = value;
        if (!wasOn && (value & 0x03) == 0x03) m.devices.tone(m.timerDivisor);
        break;
    }
    default:
        break;
    }
    m.devices.portTouched(port, value, true);
}
