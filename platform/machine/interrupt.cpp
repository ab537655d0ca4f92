// SPDX-License-Identifier: MIT
// The interrupt call through the vector table, and the 1 MiB address space.
#include "platform/machine/machine.h"

namespace {

InterruptHandler gVectors[256];

}  // namespace

void SetInterruptVector(uint8_t number, InterruptHandler handler) { gVectors[number] = handler; }

void ClearInterruptVectors() {
    for (InterruptHandler& vector : gVectors) vector = nullptr;
}

void CallInterrupt(uint8_t number, CpuRegs& regs, const CallBuffers& buffers) {
    ++TheMachine.calls;
    TheMachine.devices.tick();
    if (gVectors[number] != nullptr)
        gVectors[number](regs, buffers);
    else
        DosFail(regs, ErrInvalidFunction);
    if (TheMachine.scrambleSegments) {
        regs.DS = 0xDEAD;
        regs.ES = 0xDEAD;
    }
}

uint8_t* PcMemory(uint16_t segment, uint16_t offset) {
    // Addresses wrap at 1 MiB, as on the 8086.
    uint32_t linear = (uint32_t{segment} * 16 + offset) & (MemorySize - 1);
    return &TheMachine.memory[linear];
}
