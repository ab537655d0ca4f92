// SPDX-License-Identifier: MIT
// The date and time, kept as an offset from the host's clock.
#pragma once

#include "platform/pc.h"

void DosClock(CpuRegs& regs);   // 2Ah-2Dh
