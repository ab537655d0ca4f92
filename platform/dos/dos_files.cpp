// SPDX-License-Identifier: MIT
// The calls on open handles: close, read, write, seek and commit; the dispatch
// of the file services; the files' clean-up steps and their reset at start.
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_file_names.h"
#include "platform/dos/file_handles.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/refused_calls.h"
#include "platform/dos/stall_guard.h"
#include "platform/dos/unique_files.h"
#include "platform/dos/write_gather.h"
#include "platform/machine/call_buffers.h"
#include "platform/machine/ending_signals.h"
#include "platform/machine/host_write.h"
#include "platform/machine/machine.h"

namespace files {

namespace {

// The handle's file, named for a critical error; null when the handle is not open.
OpenFile* HandleFile(uint16_t handle) {
    OpenFile* file = FileOf(handle);
    if (file != nullptr) critical::NamePath(file->path);
    return file;
}

// Bytes gathered for the handle that the host did not take: a host fault
// ends the program, anything else fails the call that learns of it.
bool LostWrite(uint16_t handle) {
    int error = 0;
    if (!TakeLostWrite(handle, &error)) return false;
    critical::Check(error);
    return true;
}

// 3Eh: close a handle.
void CloseFileCall(CpuRegs& regs) {
    OpenFile* file = HandleFile(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    const bool lost = LostWrite(regs.BX);
    int result = close(file->fd);
    const int error = errno;
    file->fd = -1;
    if (result != 0) critical::Check(error);
    if (lost || (result != 0 && error != EINTR)) return DosFail(regs, ErrAccessDenied);
    DosSucceed(regs);
}

// 3Fh: read CX bytes into DS:DX.
void ReadFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    OpenFile* file = HandleFile(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    if (file->access == WriteOnly) return DosFail(regs, ErrAccessDenied);
    std::size_t count = regs.CX;
    if (buffers.ds != nullptr && buffers.dsSize != 0 && buffers.dsSize < count) count = buffers.dsSize;
    // Into the caller's buffer when it has one; through a copy into PC memory when not.
    std::vector<uint8_t> copy(buffers.ds != nullptr ? 0 : count);
    uint8_t* data = buffers.ds != nullptr ? static_cast<uint8_t*>(buffers.ds) : copy.data();
    std::size_t done = 0;
    // A file that ignores O_NONBLOCK and stalls, or trickles, ends its read at Esc or
    // Ctrl-C with what it has: the watchdog interrupts a read that waits then.
    while (done < count && !stall::StopKeyTyped()) {
        ssize_t n = read(file->fd, data + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // a device with nothing more now
        if (n < 0) {
            if (done > 0) break;  // the error shows at the next read
            int error = errno;
            critical::Check(error);
            return DosFail(regs, error == EBADF ? ErrInvalidHandle : ErrAccessDenied);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (buffers.ds == nullptr) PutBytes(nullptr, regs.DS, regs.DX, data, done);
    regs.AX = static_cast<uint16_t>(done);
    DosSucceed(regs);
}

// 40h: write CX bytes from DS:DX; CX = 0 cuts the file at its position.
void WriteFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    OpenFile* file = HandleFile(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    if (file->access == ReadOnly) return DosFail(regs, ErrAccessDenied);
    std::size_t count = regs.CX;
    if (buffers.ds != nullptr && buffers.dsSize != 0 && buffers.dsSize < count) count = buffers.dsSize;
    if (GatherWrite(regs.BX, file->fd, buffers, regs, count)) {
        regs.AX = static_cast<uint16_t>(count);
        return DosSucceed(regs);
    }
    SettleWrites();
    if (LostWrite(regs.BX)) return DosFail(regs, ErrAccessDenied);
    if (count == 0) {
        struct stat st;
        if (regs.CX == 0 && fstat(file->fd, &st) == 0 && S_ISREG(st.st_mode)) {
            off_t position = lseek(file->fd, 0, SEEK_CUR);
            if (position < 0 || ftruncate(file->fd, position) != 0) {
                critical::Check(errno);
                return DosFail(regs, ErrAccessDenied);
            }
        }
        regs.AX = 0;
        return DosSucceed(regs);
    }
    std::vector<uint8_t> data(count);
    GetBytes(buffers.ds, regs.DS, regs.DX, data.data(), count);
    int error;
    const std::size_t done = WriteUntilDone(file->fd, data.data(), count, error);
    if (error != 0) refused::NoteHostError(error);
    // A full disk, a size limit or a file that takes no more now cuts the write short
    // without an error, as on DOS.
    const bool cutShort = error == 0 || error == EAGAIN || error == EWOULDBLOCK || error == ENOSPC ||
                          error == EFBIG || error == EDQUOT;
    if (!cutShort) critical::Check(error);
    if (done == 0 && !cutShort) return DosFail(regs, error == EBADF ? ErrInvalidHandle : ErrAccessDenied);
    regs.AX = static_cast<uint16_t>(done);
    DosSucceed(regs);
}

// 42h: move the file position; AL = origin, CX:DX = offset, DX:AX = new position.
void SeekFileCall(CpuRegs& regs) {
    OpenFile* file = HandleFile(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    if (LostWrite(regs.BX)) return DosFail(regs, ErrAccessDenied);
    uint32_t raw = (static_cast<uint32_t>(regs.CX) << 16) | regs.DX;
    int64_t base;
    int64_t offset = static_cast<int32_t>(raw);
    switch (LowByte(regs.AX)) {
    case 0:
        base = 0;
        offset = raw;
        break;
    case 1:
        base = lseek(file->fd, 0, SEEK_CUR);
        break;
    case 2: {
        struct stat st;
        base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
        break;
    }
    default: return DosFail(regs, ErrInvalidFunction);
    }
    if (base < 0) return DosFail(regs, errno == EBADF ? ErrInvalidHandle : ErrSeek);
    int64_t position = base + offset;
    if (position < 0) return DosFail(regs, ErrSeek);
    if (lseek(file->fd, static_cast<off_t>(position), SEEK_SET) < 0) return DosFail(regs, ErrSeek);
    // Beyond 4 GiB the position does not fit DX:AX; it reads as the largest one that does.
    uint32_t reported = position > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
    regs.AX = static_cast<uint16_t>(reported & 0xFFFF);
    regs.DX = static_cast<uint16_t>(reported >> 16);
    DosSucceed(regs);
}

// 68h: commit a file to disk.
void CommitFileCall(CpuRegs& regs) {
    OpenFile* file = HandleFile(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    if (LostWrite(regs.BX)) return DosFail(regs, ErrAccessDenied);
    // A device that cannot be synchronised has nothing to commit.
    if (fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) {
        critical::Check(errno);
        return DosFail(regs, ErrAccessDenied);
    }
    DosSucceed(regs);
}

}  // namespace

}  // namespace files

void DosFiles(CpuRegs& regs, const CallBuffers& buffers) {
    using namespace files;
    switch (HighByte(regs.AX)) {
    case 0x3C: return CreateFileCall(regs, buffers);
    case 0x3D: return OpenFileCall(regs, buffers);
    case 0x3E: return CloseFileCall(regs);
    case 0x3F: return ReadFileCall(regs, buffers);
    case 0x40: return WriteFileCall(regs, buffers);
    case 0x41: return DeleteFileCall(regs, buffers);
    case 0x42: return SeekFileCall(regs);
    case 0x56: return RenameFileCall(regs, buffers);
    case 0x5A: return CreateUniqueFileCall(regs, buffers);
    case 0x5B: return CreateNewFileCall(regs, buffers);
    case 0x68: return CommitFileCall(regs);
    default: return DosFail(regs, ErrInvalidFunction);
    }
}

void ResetFiles() {
    using files::OpenFile;
    using files::gFiles;
    files::SettleWrites();
    for (uint16_t handle = 0; handle < files::HandleCount; ++handle) files::TakeLostWrite(handle);
    for (OpenFile& file : gFiles) {
        if (file.fd >= 0) close(file.fd);
        file = OpenFile{};
    }
    files::ForgetUniqueFiles();
    ending::SetStep(ending::HandOverWrites, files::HandOverAtSignal);
    ending::SetStep(ending::RemoveTemporaryFiles, files::RemoveUniqueFiles);
    // A file size limit then cuts a write short instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}
