// SPDX-License-Identifier: MIT
// Copies between a call's buffer and host memory, shared by the services that take buffers.
#include "platform/machine/call_buffers.h"

#include <cstring>

#include "platform/machine/machine.h"

void PutBytes(void* host, uint16_t seg, uint16_t off, const void* src, std::size_t n) {
    if (n == 0) return;
    if (host != nullptr) {
        std::memcpy(host, src, n);
        return;
    }
    const uint8_t* from = static_cast<const uint8_t*>(src);
    for (std::size_t i = 0; i < n; ++i) *PcMemory(seg, static_cast<uint16_t>(off + i)) = from[i];
}

void GetBytes(const void* host, uint16_t seg, uint16_t off, void* dst, std::size_t n) {
    if (n == 0) return;
    if (host != nullptr) {
        std::memcpy(dst, host, n);
        return;
    }
    uint8_t* to = static_cast<uint8_t*>(dst);
    for (std::size_t i = 0; i < n; ++i) to[i] = *PcMemory(seg, static_cast<uint16_t>(off + i));
}

bool GetString(const void* host, std::size_t limit, uint16_t seg, uint16_t off, std::string& out) {
    if (limit == 0) limit = 128;
    out.clear();
    for (std::size_t i = 0; i < limit; ++i) {
        uint8_t c = host != nullptr ? static_cast<const uint8_t*>(host)[i]
                                    : *PcMemory(seg, static_cast<uint16_t>(off + i));
        if (c == 0) return true;
        out += static_cast<char>(c);
    }
    return false;
}
