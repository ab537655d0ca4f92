// The DOS handle table that the file services share: handles 5-19 over host
// file descriptors, and opening a host file as a handle.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace files {

// DOS handles 0-4 are the standard devices; files get 5 and up.
constexpr int FirstFileHandle = 5;
constexpr int HandleCount = 20;

enum Access { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };

struct OpenFile {
    int fd = -1;
    Access access = ReadOnly;
};
extern OpenFile gFiles[HandleCount];

constexpr uint16_t AttrReadOnly = 0x01;
constexpr uint16_t AttrVolume = 0x08;
constexpr uint16_t AttrDirectory = 0x10;

// A file without any write permission bit is DOS's read-only file.
inline bool NoWriteBits(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

int FreeHandle();
OpenFile* FileOf(uint16_t handle);
uint16_t ErrorOfOpen(int error);

// Opens `name` in the directory open as `dirFd` as a handle, or fails the call with the DOS error.
void OpenAsHandle(CpuRegs& regs, int dirFd, const std::string& name, int flags, Access access, bool truncate,
                  mode_t mode);

// The calls that name files by path (dos_file_names.cpp).
void CreateFileCall(CpuRegs& regs, const CallBuffers& buffers);        // 3Ch
void OpenFileCall(CpuRegs& regs, const CallBuffers& buffers);          // 3Dh
void DeleteFileCall(CpuRegs& regs, const CallBuffers& buffers);        // 41h
void RenameFileCall(CpuRegs& regs, const CallBuffers& buffers);        // 56h
void CreateUniqueFileCall(CpuRegs& regs, const CallBuffers& buffers);  // 5Ah
void CreateNewFileCall(CpuRegs& regs, const CallBuffers& buffers);     // 5Bh

}  // namespace files
