// SPDX-License-Identifier: MIT
// Copies between a call's buffer and host memory, shared by the services that take buffers.
// A run of the PC's memory that neither wraps in its segment nor at 1 MiB is
// copied whole; only one that does is copied a byte at a time.
#include "platform/machine/call_buffers.h"

#include <cstring>

#include "platform/machine/machine.h"

namespace {

// The `n` bytes at seg:off as one run of host memory, or null where they wrap.
uint8_t* Contiguous(uint16_t seg, uint16_t off, std::size_t n) {
    if (std::size_t{off} + n > 0x10000) return nullptr;
    uint8_t* at = PcMemory(seg, off);
    if (static_cast<std::size_t>(at - TheMachine.memory) + n > MemorySize) return nullptr;
    return at;
}

}  // namespace

void PutBytes(void* host, uint16_t seg, uint16_t off, const void* src, std::size_t n) {
    if (n == 0) return;
    if (host == nullptr) host = Contiguous(seg, off, n);
    if (host != nullptr) {
        std::memcpy(host, src, n);
        return;
    }
    const uint8_t* from = static_cast<const uint8_t*>(src);
    for (std::size_t i = 0; i < n; ++i) *PcMemory(seg, static_cast<uint16_t>(off + i)) = from[i];
}

void GetBytes(const void* host, uint16_t seg, uint16_t off, void* dst, std::size_t n) {
    if (n == 0) return;
    if (host == nullptr) host = Contiguous(seg, off, n);
    if (host != nullptr) {
        std::memcpy(dst, host, n);
        return;
    }
    uint8_t* to = static_cast<uint8_t*>(dst);
    for (std::size_t i = 0; i < n; ++i) to[i] = *PcMemory(seg, static_cast<uint16_t>(off + i));
}

bool GetString(const void* host, std::size_t limit, uint16_t seg, uint16_t off, std::string& out) {
    if (limit == 0) limit = 128;
    if (host == nullptr) host = Contiguous(seg, off, limit);
    if (host != nullptr) {
        const char* from = static_cast<const char*>(host);
        const void* end = std::memchr(from, 0, limit);
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - from) : limit;
        out.assign(from, length);
        return end != nullptr;
    }
    out.clear();
    for (std::size_t i = 0; i < limit; ++i) {
        const uint8_t c = *PcMemory(seg, static_cast<uint16_t>(off + i));
        if (c == 0) return true;
        out += static_cast<char>(c);
    }
    return false;
}
