// DOS calls with their strings and buffers in host memory, as the harnesses make them.
#pragma once

#include <string>

#include "platform/headless/dos_calls.h"

namespace fuzz {

using headless::Carry;
using headless::Dos;
using headless::HostString;
using headless::PathCall;

inline CpuRegs Rename(const std::string& from, const std::string& to) {
    CallBuffers buffers = HostString(from);
    buffers.es = const_cast<char*>(to.c_str());
    buffers.esSize = to.size() + 1;
    return Dos(0x5600, 0, 0, 0, buffers);
}

inline CpuRegs Close(uint16_t handle) { return Dos(0x3E00, handle, 0); }

// Reads up to `count` bytes from the handle; empty on an error.
inline std::string Read(uint16_t handle, uint16_t count) {
    std::string buffer(count, '\0');
    CallBuffers buffers;
    buffers.ds = buffer.data();
    buffers.dsSize = buffer.size();
    CpuRegs regs = Dos(0x3F00, handle, count, 0, buffers);
    return Carry(regs) ? std::string() : buffer.substr(0, regs.AX);
}

// A disk transfer area in host memory, large enough for any name find first may give.
struct TransferArea {
    uint8_t bytes[512] = {};
    TransferArea() {
        CallBuffers buffers;
        buffers.ds = bytes;
        buffers.dsSize = sizeof bytes;
        Dos(0x1A00, 0, 0, 0, buffers);
    }
    std::string Name() const { return reinterpret_cast<const char*>(bytes + 0x1E); }
    uint8_t Attribute() const { return bytes[0x15]; }
};

}  // namespace fuzz
