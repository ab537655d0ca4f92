// SPDX-License-Identifier: MIT
// Boot: the bare PC from its configuration (memory, display, ports, keyboard,
// devices, and the BIOS in the vector table). DOS comes on top of it: StartPc.
#pragma once

#include "platform/machine/machine.h"

void BootMachine(const MachineConfig& config);
