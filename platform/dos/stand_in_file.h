// SPDX-License-Identifier: MIT
// A DOS name that opens a host descriptor instead of a file of the drive: how the
// viewer is given the copy of piped input that the launcher made.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace standin {

// From now on 3Dh of `dosName` (in any letter case) opens `fd` for reading, from
// its start; the descriptor is taken over. Set("", -1) or a new boot ends it.
void Set(const std::string& dosName, int fd);

// 3Dh of `path` with access code `access`: true when `path` names the stand-in
// and the call has been answered.
bool Open(CpuRegs& regs, const std::string& path, uint8_t access);

}  // namespace standin
