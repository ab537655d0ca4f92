// SPDX-License-Identifier: MIT
// Drive C: over a host directory: DOS paths are resolved one name at a time
// from the drive root's descriptor, names are found without regard to letter
// case, and no path leaves the root. Every host call on a found name is made
// relative to the descriptor of the directory that holds it.
//
// The room's parts: drive_root.h (the root, the chains of directories that
// lead down from it, the current directory), drive_walk.h (the walk of DOS
// paths and links), beneath.h (an open that never leaves a directory),
// dir_stats.h (the stats that listings took), host_fault.h (host errors that
// are no DOS answer), dos_path.h (the spelling of DOS paths); drive.cpp starts
// the drive. The walk calls the root, never the other way round.
#pragma once

#include <string>

#include "platform/drive/drive_root.h"
#include "platform/drive/drive_walk.h"
#include "platform/drive/host_fault.h"

// At start: drive C: over the host folder `hostRoot`, its current directory the
// one of `hostStartDir` inside it ("" : the process's own), or the root when
// that lies outside the root or is no directory. A start directory inside the
// root that cannot be reached (removed, not searchable, out of descriptors)
// ends the program with exit code 1 and the reason on standard error.
void InitDrive(const std::string& hostRoot, const std::string& hostStartDir);
