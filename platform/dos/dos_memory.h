// SPDX-License-Identifier: MIT
// The chain of memory blocks of conventional memory.
#pragma once

#include <cstdint>

#include "platform/pc.h"

void DosMemory(CpuRegs& regs);   // 48h 49h 4Ah
// At start: the program's block and one free block to the end of conventional memory.
void InitMemoryChain(uint16_t conventionalKb);
