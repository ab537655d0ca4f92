// The DOS handle table that the file services share: handles 5-19 over host
// file descriptors, and opening a host file as a handle.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstddef>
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

// Files made by 5Ah and not yet renamed or deleted (unique_files.cpp).
void RememberUniqueFile(int dirFd, const std::string& name, uint16_t handle);  // keeps a copy of dirFd
void ForgetUniqueFile(const struct stat& st);  // renamed or deleted: the file's stat
void ForgetUniqueFiles();                      // at boot
void RemoveUniqueFiles();                      // async-signal-safe
// Holds the ending signals back while it lives: none can end the program between
// making a unique file and remembering it.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Writes gathered for the host (write_gather.cpp). GatherWrite takes the bytes of
// a 40h when it can answer for all of them, else false: the call writes through.
// SettleWrites hands what is gathered to the host; TakeLostWrite tells once that
// the host did not take all of a handle's gathered bytes.
bool GatherWrite(uint16_t handle, int fd, const CallBuffers& buffers, const CpuRegs& regs, std::size_t count);
void SettleWrites();
bool TakeLostWrite(uint16_t handle);
void HandOverAtSignal();   // async-signal-safe

// A signal that ends the process and that nobody catches gets a handler that calls
// AtEndingSignal first; done once.
void CatchEndingSignals();

// Puts right what an ending signal would leave behind: gathered writes handed to
// the host, temporary files removed. Async-signal-safe.
void AtEndingSignal();

// The calls that name files by path (dos_file_names.cpp).
void CreateFileCall(CpuRegs& regs, const CallBuffers& buffers);        // 3Ch
void OpenFileCall(CpuRegs& regs, const CallBuffers& buffers);          // 3Dh
void DeleteFileCall(CpuRegs& regs, const CallBuffers& buffers);        // 41h
void RenameFileCall(CpuRegs& regs, const CallBuffers& buffers);        // 56h
void CreateUniqueFileCall(CpuRegs& regs, const CallBuffers& buffers);  // 5Ah
void CreateNewFileCall(CpuRegs& regs, const CallBuffers& buffers);     // 5Bh

}  // namespace files
