// DOS calls with their strings and buffers in host memory, as tests and fuzz
// targets make them on the test machine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace headless {

inline bool Carry(const CpuRegs& regs) { return (regs.Flags & CarryFlag) != 0; }

inline CpuRegs Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, const CallBuffers& buffers = {}) {
    CpuRegs regs{};
    regs.AX = ax;
    regs.BX = bx;
    regs.CX = cx;
    regs.DX = dx;
    CallInterrupt(0x21, regs, buffers);
    return regs;
}

inline CallBuffers HostString(const std::string& text) {
    CallBuffers buffers;
    buffers.ds = const_cast<char*>(text.c_str());
    buffers.dsSize = text.size() + 1;
    return buffers;
}

inline CpuRegs PathCall(uint16_t ax, const std::string& path, uint16_t cx = 0) {
    return Dos(ax, 0, cx, 0, HostString(path));
}

}  // namespace headless
