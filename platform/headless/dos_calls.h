// SPDX-License-Identifier: MIT
// Interrupt calls as tests and fuzz targets make them on the test machine: a
// few registers set, strings and buffers in host memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace headless {

inline bool Carry(const CpuRegs& regs) { return (regs.Flags & CarryFlag) != 0; }
inline bool Zero(const CpuRegs& regs) { return (regs.Flags & 0x0040) != 0; }

// The registers a call sets, by name: Dos({.AX = 0x3000}).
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

inline CpuRegs Open(const std::string& path, uint8_t mode) {
    return PathCall(static_cast<uint16_t>(0x3D00 | mode), path);
}
inline CpuRegs Create(const std::string& path, uint16_t attribute = 0) { return PathCall(0x3C00, path, attribute); }
inline CpuRegs CreateNew(const std::string& path) { return PathCall(0x5B00, path); }
inline CpuRegs Delete(const std::string& path) { return PathCall(0x4100, path); }
inline CpuRegs Close(uint16_t handle) { return Dos(0x3E00, handle); }
inline CpuRegs Commit(uint16_t handle) { return Dos(0x6800, handle); }
inline CpuRegs ChDir(const std::string& path) { return PathCall(0x3B00, path); }

inline CpuRegs Rename(const std::string& from, const std::string& to) {
    CallBuffers buffers = HostString(from);
    buffers.es = const_cast<char*>(to.c_str());
    buffers.esSize = to.size() + 1;
    return Dos(0x5600, 0, 0, 0, buffers);
}

inline CpuRegs Write(uint16_t handle, const std::string& data) {
    CallBuffers buffers;
    buffers.ds = const_cast<char*>(data.data());
    buffers.dsSize = data.size();
    return Dos(0x4000, handle, static_cast<uint16_t>(data.size()), 0, buffers);
}

// Reads up to `count` bytes from the handle into `out` (empty on an error).
inline CpuRegs Read(uint16_t handle, uint16_t count, std::string& out) {
    std::string buffer(count, '\0');
    CallBuffers buffers;
    buffers.ds = buffer.data();
    buffers.dsSize = buffer.size();
    CpuRegs regs = Dos(0x3F00, handle, count, 0, buffers);
    out = Carry(regs) ? std::string() : buffer.substr(0, regs.AX);
    return regs;
}
inline std::string Read(uint16_t handle, uint16_t count) {
    std::string out;
    Read(handle, count, out);
    return out;
}

inline CpuRegs Seek(uint16_t handle, uint8_t origin, int32_t offset) {
    uint32_t raw = static_cast<uint32_t>(offset);
    return Dos(static_cast<uint16_t>(0x4200 | origin), handle, static_cast<uint16_t>(raw >> 16),
               static_cast<uint16_t>(raw & 0xFFFF));
}
inline uint32_t Position(const CpuRegs& regs) { return (static_cast<uint32_t>(regs.DX) << 16) | regs.AX; }

// 47h for drive DL into a buffer of `size` bytes; the text up to its zero.
inline CpuRegs CurDir(std::string& out, uint8_t drive = 0, std::size_t size = 64) {
    std::string buffer(size, '\x7F');
    CallBuffers buffers;
    buffers.ds = buffer.data();
    buffers.dsSize = size;
    CpuRegs regs = Dos(0x4700, 0, 0, drive, buffers);
    out = buffer.substr(0, buffer.find('\0'));
    return regs;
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

}  // namespace headless
