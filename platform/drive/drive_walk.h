// SPDX-License-Identifier: MIT
// The walk of DOS paths and of symbolic links from the drive root
// (drive_root.h): the names found as DOS finds them, every directory opened
// from the root's descriptor or one opened from it, links read and followed
// by hand and only to places inside the root. No host call of the walk names
// a path outside the root.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drive/drive_root.h"

namespace drive {

// The names the program was given on its command line (split at "/" and "\"):
// among host names that differ only in letter case, one spelt exactly so wins.
void SetGivenNames(const std::vector<std::string>& arguments);

// Finds `name` in the directory open as `dirFd` as DOS would: the exact name,
// else the one name that differs only in ASCII letter case, else among several
// the one spelt as a name given on the command line, else the first in byte
// order. `found` is the host's spelling, `st` its lstat. A given spelling is
// looked for by its name, so it is found also where the directory may be
// searched but not listed.
bool LookUpName(int dirFd, const std::string& name, std::string& found, struct stat& st);

// What a DOS path names.
struct Target {
    Chain dir;               // the directory that holds the final name, open
    std::string name;        // the host's spelling when it exists, else as typed; empty: `dir` itself
    bool exists = false;     // `name` was found; `st` holds its lstat
    struct stat st{};
};

// What a directory is looked for: to look into it, or to enter it as the
// current directory (3Bh): then no mount point is entered on the way, the
// directory must be searchable, it is opened for reading where it may be, and
// a name that a listing gave as a directory is never followed as a link.
enum class Purpose { Look, Enter };

// The directory named by the whole of `dosPath`, relative to the current
// directory, open. 0 or a DOS error: 3 for anything not found,
// `badDriveError` for a drive other than C:.
uint16_t FindDirectory(const std::string& dosPath, Chain& dir, uint16_t badDriveError,
                       Purpose purpose = Purpose::Look);

// The directory part of `dosPath` and its final name (looked up, not followed).
// 0, or 3 when the directory part cannot be found or the drive is not C:.
// A path that ends in a separator, ".", ".." or a bare drive names a directory:
// `name` is empty and `exists` true.
uint16_t FindTarget(const std::string& dosPath, Target& target);

// The file that an existing target stands for: the target itself, or where its
// symbolic link leads when that is a name inside the root (links followed on
// and on). `dir`, `name` and `st` (its lstat, never a link's) describe it.
bool FollowToFile(const Target& target, Chain& dir, std::string& name, struct stat& st);

}  // namespace drive
