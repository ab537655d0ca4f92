// Inside the drive: the pieces of path resolution that drive.cpp and
// drive_paths.cpp share.
#pragma once

#include <string>

#include "platform/drive/drive.h"

namespace drive {

// The part of an absolute link target below the drive root; false when it lies outside.
bool LinkTargetBelowRoot(const std::string& target, std::string& rest);

// A relative link target from the end of `from` that climbs above the root on
// its way: where it ends when that is inside the root, as a path below it.
bool ClimbsBackBelowRoot(const Chain& from, const std::string& target, std::string& rest);

// Walks the host path `path` (a link's target: exact names, "/"-separated) from
// the end of `chain` as directories, following links inside the root.
bool EnterHostPath(Chain& chain, const std::string& path);

}  // namespace drive
