// Drive C: over a host directory: DOS paths are resolved one name at a time
// through directory descriptors from the drive root's, names are found without
// regard to letter case, and no path leaves the root. Every host call on a
// found name is made relative to the descriptor of the directory that holds it.
//
// The room's parts: drive_root.h (the root, its chains of directory
// descriptors and the current directory), drive_walk.h (the walk of DOS paths
// and links from the root), dos_path.h (the spelling of DOS paths); drive.cpp
// starts the drive. The walk calls the root, never the other way round.
#pragma once

#include <string>

#include "platform/drive/drive_root.h"
#include "platform/drive/drive_walk.h"

// At start: drive C: over the host folder `hostRoot`, its current directory the
// one of `hostStartDir` inside it ("" : the process's own), else the root.
void InitDrive(const std::string& hostRoot, const std::string& hostStartDir);
