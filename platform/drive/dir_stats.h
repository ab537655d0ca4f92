// SPDX-License-Identifier: MIT
// The stats of directories inside the root that a listing or an entry has
// taken, by their host path below the root ("A/B"; "" is the root): so that
// entering a listed directory and giving its "." and ".." records takes no
// host call of its own, and so that a name a listing gave as a directory is
// known as one. A fixed table, emptied when full and whenever the program
// changes a name (ForgetDirStats).
#pragma once

#include <sys/stat.h>

#include <string_view>

namespace drive {

// `name` in the directory at `parent` ("": the root), `listed` when a listing gave it.
void RememberDirStat(std::string_view parent, std::string_view name, const struct stat& st, bool listed);
// False when the path is not known; `listed` tells how it became known. Of the
// stat, the type and permission bits, device, inode and modification time are
// kept; the rest reads as 0.
bool RecallDirStat(std::string_view path, struct stat& st, bool* listed = nullptr);
void ForgetDirStats();

}  // namespace drive
