// SPDX-License-Identifier: MIT
// The DOS handle table that the file services share: handles 5-19 over host
// file descriptors, and opening a host file as a handle.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

namespace files {

// DOS handles 0-4 are the standard devices; files get 5 and up.
constexpr int FirstFileHandle = 5;
constexpr int HandleCount = 20;

enum Access { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };

struct OpenFile {
    int fd = -1;
    Access access = ReadOnly;
    std::string path;   // as the program named it, for a critical error's message
};
extern OpenFile gFiles[HandleCount];

int FreeHandle();
OpenFile* FileOf(uint16_t handle);
uint16_t ErrorOfOpen(int error);

// Opens `name` in the directory open as `dirFd` as a handle, or fails the call
// with the DOS error; `path` is the DOS path the program gave.
void OpenAsHandle(CpuRegs& regs, int dirFd, const std::string& name, int flags, Access access, bool truncate,
                  mode_t mode, const std::string& path);
// Makes the open host file `fd` (taken over) a handle, or fails the call.
void AdoptAsHandle(CpuRegs& regs, int fd, Access access, bool truncate, const std::string& path);

}  // namespace files
