// SPDX-License-Identifier: MIT
// Copies between a call's buffer and host memory: `host` when the call names
// host memory (a CallBuffers entry), else the PC's memory at seg:off (the offset
// wraps in its segment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void PutBytes(void* host, uint16_t seg, uint16_t off, const void* src, std::size_t n);
void GetBytes(const void* host, uint16_t seg, uint16_t off, void* dst, std::size_t n);
// A zero-terminated string of at most `limit` bytes with its terminator
// (0: 128); false when no terminator comes within the limit.
bool GetString(const void* host, std::size_t limit, uint16_t seg, uint16_t off, std::string& out);
