// SPDX-License-Identifier: MIT
// 56h, rename: a file moved, or put in another's place by a replace that keeps
// the old file's owner, group and mode and never touches another file.
#pragma once

#include "platform/pc.h"

namespace files {

void RenameFileCall(CpuRegs& regs, const CallBuffers& buffers);   // 56h

}  // namespace files
