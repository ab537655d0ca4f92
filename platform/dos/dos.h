// SPDX-License-Identifier: MIT
// DOS on the PC: its INT 21h handler, put into the vector table when a PC
// starts (as DOS installs itself on a real one), and the services behind it,
// one file each: console (dos_console), clock (dos_clock), memory blocks
// (dos_memory), directories and find first/next (dos_directories,
// dos_file_search), files and handles (dos_files, dos_file_names,
// file_handles), the gathering of writes (write_gather), the temporary-file
// register (unique_files), the watch of held-up host calls (stall_guard), the
// last refused file calls (refused_calls) and the stand-in file of piped input
// (stand_in_file).
// Paths are found on the drive (platform/drive); the PC is platform/machine.
#pragma once

#include "platform/machine/machine.h"

// A PC booted from `config` with DOS on it: memory blocks, command tail,
// files and searches reset, drive C: over the configured host folder.
void StartPc(const MachineConfig& config);
