// SPDX-License-Identifier: MIT
// The BIOS of the PC: INT 10h on the display memory of the machine's mode, with the
// cursor of page 0, and INT 12h, the conventional memory size.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// Puts INT 10h and INT 12h into the vector table (at boot).
void InstallBios();

// Display memory of the current mode, and the BIOS teletype used by DOS character output.
uint8_t* DisplayMemory();
uint8_t ScreenColumnsOfMode(uint8_t mode);
void BiosTeletype(uint8_t ch);

void BiosVideo(CpuRegs& regs);        // INT 10h
void BiosMemorySize(CpuRegs& regs);   // INT 12h
