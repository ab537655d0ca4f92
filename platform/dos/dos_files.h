// SPDX-License-Identifier: MIT
// The file services: handles, reading and writing, and the calls that name files.
#pragma once

#include "platform/pc.h"

// 3Ch-42h, 56h, 5Ah, 5Bh, 68h.
void DosFiles(CpuRegs& regs, const CallBuffers& buffers);
// At start: every host file closed, the temporary-file register emptied, the
// clean-up steps of an ending signal set.
void ResetFiles();
