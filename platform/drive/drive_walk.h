// The walk of DOS paths and of symbolic links, one name at a time through the
// directory descriptors of a chain from the drive root (drive_root.h): the
// names found as DOS finds them, links followed only to places inside the root.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/drive/drive_root.h"

namespace drive {

// Finds `name` in the directory open as `dirFd` as DOS would: the exact name,
// else the one name that differs only in ASCII letter case, else the first of
// several in byte order. `found` is the host's spelling, `st` its lstat.
bool LookUpName(int dirFd, const std::string& name, std::string& found, struct stat& st);

// What a DOS path names.
struct Target {
    Chain dir;               // the directory that holds the final name
    std::string name;        // the host's spelling when it exists, else as typed; empty: `dir` itself
    bool exists = false;     // `name` was found; `st` holds its lstat
    struct stat st{};
};

// The directory named by the whole of `dosPath`, relative to the current
// directory. 0 or a DOS error: 3 for anything not found, `badDriveError` for
// a drive other than C:. `st`, when given, receives the directory's stat.
uint16_t FindDirectory(const std::string& dosPath, Chain& dir, uint16_t badDriveError, struct stat* st = nullptr);

// The directory part of `dosPath` and its final name (looked up, not followed).
// 0, or 3 when the directory part cannot be found or the drive is not C:.
// A path that ends in a separator, ".", ".." or a bare drive names a directory:
// `name` is empty and `exists` true.
uint16_t FindTarget(const std::string& dosPath, Target& target);

// The file that an existing target stands for: the target itself, or where its
// symbolic link leads when that is a name inside the root (links followed on
// and on). `dir`, `name` and `st` (its lstat, never a link's) describe it.
bool FollowToFile(const Target& target, Chain& dir, std::string& name, struct stat& st);

// Walks the host path `path` (exact names, "/"-separated) from the end of
// `chain` as directories, following links inside the root.
bool EnterHostPath(Chain& chain, const std::string& path);

}  // namespace drive
