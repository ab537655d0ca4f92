// SPDX-License-Identifier: MIT
// The file calls that name files by path.
#pragma once

#include "platform/pc.h"

namespace files {

void CreateFileCall(CpuRegs& regs, const CallBuffers& buffers);        // 3Ch
void OpenFileCall(CpuRegs& regs, const CallBuffers& buffers);          // 3Dh
void DeleteFileCall(CpuRegs& regs, const CallBuffers& buffers);        // 41h
void CreateUniqueFileCall(CpuRegs& regs, const CallBuffers& buffers);  // 5Ah
void CreateNewFileCall(CpuRegs& regs, const CallBuffers& buffers);     // 5Bh

}  // namespace files
