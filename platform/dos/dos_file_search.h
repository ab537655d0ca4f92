// SPDX-License-Identifier: MIT
// Find first / find next and the disk transfer area they fill.
#pragma once

#include "platform/pc.h"

namespace search {

void SetTransferArea(CpuRegs& regs, const CallBuffers& buffers);   // 1Ah
void FindFirst(CpuRegs& regs, const CallBuffers& buffers);         // 4Eh
void FindNext(CpuRegs& regs);                                      // 4Fh

}  // namespace search

// At start: no search under way, the transfer area at its default place.
void ResetDirectorySearches();
