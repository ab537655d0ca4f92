// SPDX-License-Identifier: MIT
// Console input and output, the version and the program's end.
#pragma once

#include "platform/pc.h"

void DosConsole(CpuRegs& regs);   // 02h 06h 08h 30h 4Ch
