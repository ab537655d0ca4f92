// The interrupt call, the address space, the I/O ports and the program's start.
#include <cstdio>
#include <cstdlib>

#include "platform/machine.h"

namespace {

// Picks the service group by the function number in AH. BeforeDosCall comes first for every
// number, even an unknown one, so gathered writes are handed over before a service runs.
void DosCall(CpuRegs& regs, const CallBuffers& buffers) {
    BeforeDosCall(regs);
    switch (HighByte(regs.AX)) {
    case 0x02: case 0x06: case 0x08: case 0x30: case 0x4C:
        DosConsole(regs);
        break;
    case 0x2A: case 0x2B: case 0x2C: case 0x2D:
        DosClock(regs);
        break;
    case 0x48: case 0x49: case 0x4A:
        DosMemory(regs);
        break;
    case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x40: case 0x41: case 0x42:
    case 0x56: case 0x5A: case 0x5B: case 0x68:
        DosFiles(regs, buffers);
        break;
    case 0x19: case 0x1A: case 0x36: case 0x3B: case 0x47: case 0x4E: case 0x4F:
        DosDirectories(regs, buffers);
        break;
    default:
        DosFail(regs, ErrInvalidFunction);
        break;
    }
}

}  // namespace

void CallInterrupt(uint8_t number, CpuRegs& regs, const CallBuffers& buffers) {
    ++TheMachine.calls;
    TheMachine.devices.tick();
    switch (number) {
    case 0x10: BiosVideo(regs); break;
    case 0x12: BiosMemorySize(regs); break;
    case 0x21: DosCall(regs, buffers); break;
    default: DosFail(regs, ErrInvalidFunction); break;
    }
    // This comes after the service, so it also overwrites whatever the service left in DS and ES.
    if (TheMachine.scrambleSegments) {
        regs.DS = 0xDEAD;
        regs.ES = 0xDEAD;
    }
}

// For example, FFFF:0010 gives 0x100000, which the mask turns into 0. Only the one byte is sure to
// be in place: a caller that walks on from the pointer must handle the segment's and the memory's
// end itself.
uint8_t* PcMemory(uint16_t segment, uint16_t offset) {
    // Addresses wrap at 1 MiB, as on the 8086.
    uint32_t linear = (uint32_t{segment} * 16 + offset) & (MemorySize - 1);
    return &TheMachine.memory[linear];
}

uint8_t PortIn(uint16_t port) {
    Machine& m = TheMachine;
    ++m.calls;
    m.devices.tick();
    // A port without a case below reads as FFh.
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
        // The divisor arrives low byte first and changes only with the second byte: A9h, then 04h,
        // gives 04A9h.
        if (!m.timerHighNext) {
            m.timerLow = value;
            m.timerHighNext = true;
        } else {
            m.timerDivisor = MakeWord(value, m.timerLow);
            m.timerHighNext = false;
        }
        break;
    case SpeakerPort: {
        // The tone is reported only when bits 0 and 1 become both set, as from 30h to 33h; writing
        // 33h again reports none. The divisor must be loaded before that write.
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

// By the layout constants, the PSP segment is 0701h and the data segment 0B11h.
ProgramStart PcProgramStart() {
    return ProgramStart{ProgramPspSegment, ProgramDataSegment, ProgramStackTop, 0x0202};
}

// Ending the program must not return, so coming here stops the process at once.
void PcEndReturned() {
    std::fputs("the program-end call returned\n", stderr);
    std::abort();
}
