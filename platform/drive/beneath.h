// SPDX-License-Identifier: MIT
// Opening a path below a directory descriptor without leaving it: no symbolic
// link followed on the way, no magic link of /proc, and, when asked, no other
// file system (mount point) entered. One openat2 call where the kernel has it;
// else name by name, checking each step.
#pragma once

#include <string>

namespace drive {

// `path`: names separated by "/" (for the fallback: no "." or ".." among them,
// or the path is just "."); `flags`: open flags (O_CLOEXEC is added).
// The descriptor, or -1 with errno: ELOOP where a name is a link, EXDEV where
// `sameFileSystem` and a name is a mount point, others as the open gives them.
int OpenBeneath(int dirFd, const std::string& path, int flags, bool sameFileSystem);

// The one-call form is there: paths with "." and ".." (which stay below
// `dirFd`) can be opened whole.
bool OpensWhole();

// For tests: behave as on a kernel without openat2.
void ForceNameByName(bool on);

}  // namespace drive
