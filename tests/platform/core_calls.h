// Small helpers for the machine-core tests: one interrupt call with a few registers set.
#pragma once

#include "platform/headless/headless.h"

namespace core_test {

struct In {
    uint16_t AX = 0, BX = 0, CX = 0, DX = 0, ES = 0;
};

inline CpuRegs Call(uint8_t number, const In& in) {
    CpuRegs regs{};
    regs.AX = in.AX;
    regs.BX = in.BX;
    regs.CX = in.CX;
    regs.DX = in.DX;
    regs.ES = in.ES;
    CallInterrupt(number, regs);
    return regs;
}

inline CpuRegs Dos(const In& in) { return Call(0x21, in); }
inline CpuRegs Bios(const In& in) { return Call(0x10, in); }

inline bool Carry(const CpuRegs& regs) { return (regs.Flags & CarryFlag) != 0; }
inline bool Zero(const CpuRegs& regs) { return (regs.Flags & 0x0040) != 0; }

}  // namespace core_test
