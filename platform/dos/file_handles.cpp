// SPDX-License-Identifier: MIT
// The DOS handle table (handles 5-19 over host file descriptors) and
// opening a host file as a handle.
#include "platform/dos/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/critical_error.h"
#include "platform/dos/refused_calls.h"

namespace files {

OpenFile gFiles[HandleCount];

int FreeHandle() {
    for (int h = FirstFileHandle; h < HandleCount; ++h) {
        if (gFiles[h].fd < 0) return h;
    }
    return -1;
}

OpenFile* FileOf(uint16_t handle) {
    if (handle < FirstFileHandle || handle >= HandleCount || gFiles[handle].fd < 0) return nullptr;
    return &gFiles[handle];
}

uint16_t ErrorOfOpen(int error) {
    switch (error) {
    case ENOENT: return ErrFileNotFound;
    case ENOTDIR: return ErrPathNotFound;
    case EMFILE:
    case ENFILE: return ErrNoHandles;
    default: return ErrAccessDenied;
    }
}

namespace {

// Only files that read and write as files: a directory, a FIFO, a socket or a
// terminal is refused; other devices read as what they are.
bool UsableAsFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return false;
    if (S_ISCHR(st.st_mode) && isatty(fd)) return false;
    return true;
}

}  // namespace

// Opens `name` as a handle; O_NONBLOCK keeps a FIFO or a device from hanging the open.
void OpenAsHandle(CpuRegs& regs, int dirFd, const std::string& name, int flags, Access access, bool truncate,
                  mode_t mode, const std::string& path) {
    if (FreeHandle() < 0) return DosFail(regs, ErrNoHandles);
    int fd = openat(dirFd, name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        refused::NoteHostError(errno);
        critical::Check(errno);
        uint16_t error = ErrorOfOpen(errno);
        if ((flags & O_EXCL) != 0 && errno == EEXIST) error = ErrFileExists;
        return DosFail(regs, error);
    }
    AdoptAsHandle(regs, fd, access, truncate, path);
}

void AdoptAsHandle(CpuRegs& regs, int fd, Access access, bool truncate, const std::string& path) {
    int handle = FreeHandle();
    if (handle < 0 || !UsableAsFile(fd)) {
        close(fd);
        return DosFail(regs, handle < 0 ? ErrNoHandles : ErrAccessDenied);
    }
    // A device, and a file opened for reading only, stays non-blocking, so that a read
    // with nothing to give ends instead of waiting (a pseudo-file such as /proc/kmsg).
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int status = fcntl(fd, F_GETFL);
    if (regular && access != ReadOnly && status >= 0 && (status & O_NONBLOCK) != 0) {
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    if (truncate && regular && ftruncate(fd, 0) != 0) {
        critical::Check(errno);
        close(fd);
        return DosFail(regs, ErrAccessDenied);
    }
    gFiles[handle].fd = fd;
    gFiles[handle].access = access;
    gFiles[handle].path = path;
    regs.AX = static_cast<uint16_t>(handle);
    DosSucceed(regs);
}

}  // namespace files
