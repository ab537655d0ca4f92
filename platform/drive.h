// Drive C: over a host directory: DOS paths become host paths inside the drive
// root, names are found without regard to letter case, and no path leaves the root.
// Also the copying between a call's buffer and host memory that the file and
// directory services share.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace drive {

// A directory inside the drive root as the names of its directories from the
// root, spelled as the host spells them; empty for the root itself.
using Dir = std::vector<std::string>;

const std::string& RootPath();       // the drive root, absolute and without symbolic links
dev_t RootDevice();                  // the file system the drive root lies on
const Dir& CurrentDir();
void SetCurrentDir(const Dir& dir);

std::string HostPath(const Dir& dir);
std::string HostPath(const Dir& dir, const std::string& name);

// The realpath of a host path when it lies inside the drive root, with its
// directory and name below the root (an empty name for the root itself).
bool ResolveInside(const std::string& hostPath, Dir& dir, std::string& name);

// Finds `name` in the host directory `hostDir` as DOS would: the exact name,
// else the one name that differs only in ASCII letter case, else the first of
// several in byte order. `found` is the host's spelling, `st` its lstat.
bool LookUpName(const std::string& hostDir, const std::string& name, std::string& found, struct stat& st);

// What a DOS path names.
struct Target {
    Dir dir;                 // the directory that holds the final name
    std::string name;        // the host's spelling when it exists, else as typed; empty: `dir` itself
    bool exists = false;     // `name` was found; `st` holds its lstat
    struct stat st{};
    std::string host() const { return name.empty() ? HostPath(dir) : HostPath(dir, name); }
};

// The directory named by the whole of `dosPath`, relative to the current
// directory. 0 or a DOS error: 3 for anything not found, `badDriveError` for
// a drive other than C:. `st`, when given, receives the directory's stat.
uint16_t FindDirectory(const std::string& dosPath, Dir& dir, uint16_t badDriveError, struct stat* st = nullptr);

// The directory part of `dosPath` and its final name (looked up, not followed).
// 0, or 3 when the directory part cannot be found or the drive is not C:.
// A path that ends in a separator, ".", ".." or a bare drive names a directory:
// `name` is empty and `exists` true.
uint16_t FindTarget(const std::string& dosPath, Target& target);

// The directory part of a DOS path (everything up to its last separator or
// drive colon) and the final part after it.
void SplitDosPath(const std::string& dosPath, std::string& dirPart, std::string& namePart);

// Copies between a call's buffer and host memory: `host` when the call names
// host memory, else the PC's memory at seg:off (the offset wraps in its segment).
void PutBytes(void* host, uint16_t seg, uint16_t off, const void* src, std::size_t n);
void GetBytes(const void* host, uint16_t seg, uint16_t off, void* dst, std::size_t n);
// A zero-terminated string of at most `limit` bytes with its terminator
// (0: 128); false when no terminator comes within the limit.
bool GetString(const void* host, std::size_t limit, uint16_t seg, uint16_t off, std::string& out);

}  // namespace drive
