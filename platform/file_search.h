// Find first / find next and the disk transfer area they fill (dos_file_search.cpp).
#pragma once

#include "platform/machine.h"

namespace search {

void SetTransferArea(CpuRegs& regs, const CallBuffers& buffers);   // 1Ah
void FindFirst(CpuRegs& regs, const CallBuffers& buffers);         // 4Eh
void FindNext(CpuRegs& regs);                                      // 4Fh

}  // namespace search
