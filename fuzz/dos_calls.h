// DOS calls with their strings and buffers in host memory, as the harnesses make them.
#pragma once

#include <string>

#include "platform/pc.h"

namespace fuzz {

inline bool Carry(const CpuRegs& regs) { return (regs.Flags & CarryFlag) != 0; }

inline CpuRegs Dos(uint16_t ax, uint16_t bx, uint16_t cx, const CallBuffers& buffers = {}) {
    CpuRegs regs{};
    regs.AX = ax;
    regs.BX = bx;
    regs.CX = cx;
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
    return Dos(ax, 0, cx, HostString(path));
}

inline CpuRegs Rename(const std::string& from, const std::string& to) {
    CallBuffers buffers = HostString(from);
    buffers.es = const_cast<char*>(to.c_str());
    buffers.esSize = to.size() + 1;
    return Dos(0x5600, 0, 0, buffers);
}

inline CpuRegs Close(uint16_t handle) { return Dos(0x3E00, handle, 0); }

// Reads up to `count` bytes from the handle; empty on an error.
inline std::string Read(uint16_t handle, uint16_t count) {
    std::string buffer(count, '\0');
    CallBuffers buffers;
    buffers.ds = buffer.data();
    buffers.dsSize = buffer.size();
    CpuRegs regs = Dos(0x3F00, handle, count, buffers);
    return Carry(regs) ? std::string() : buffer.substr(0, regs.AX);
}

// A disk transfer area in host memory, large enough for any name find first may give.
struct TransferArea {
    uint8_t bytes[512] = {};
    TransferArea() {
        CallBuffers buffers;
        buffers.ds = bytes;
        buffers.dsSize = sizeof bytes;
        Dos(0x1A00, 0, 0, buffers);
    }
    std::string Name() const { return reinterpret_cast<const char*>(bytes + 0x1E); }
    uint8_t Attribute() const { return bytes[0x15]; }
};

}  // namespace fuzz
