// SPDX-License-Identifier: MIT
// The drive, the current directory, free space, and find first / find next.
#pragma once

#include "platform/pc.h"

void DosDirectories(CpuRegs& regs, const CallBuffers& buffers);   // 19h 1Ah 36h 3Bh 47h 4Eh 4Fh
