// SPDX-License-Identifier: MIT
// The stand-in file; see stand_in_file.h.
#include "platform/dos/stand_in_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/file_handles.h"

namespace standin {
namespace {

std::string gName;
int gFd = -1;

char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

// Folds only a to z, so bytes above 7Fh must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Capital(a[i]) != Capital(b[i])) return false;
    }
    return true;
}

}  // namespace

void Set(const std::string& dosName, int fd) {
    if (gFd >= 0) close(gFd);
    gName = dosName;
    gFd = fd;
}

// False leaves regs untouched; true covers refusals too.
bool Open(CpuRegs& regs, const std::string& path, uint8_t access) {
    if (gFd < 0 || !SameName(path, gName)) return false;
    if (access != files::ReadOnly) {
        DosFail(regs, ErrAccessDenied);
        return true;
    }
    const int handle = files::FreeHandle();
    if (handle < 0) {
        DosFail(regs, ErrNoHandles);
        return true;
    }
    // Handles of the stand-in share one position; the viewer opens it once.
    const int fd = fcntl(gFd, F_DUPFD_CLOEXEC, 0);
    // The duplicate shares its offset with gFd, so without the rewind a second open would start
    // where the last read stopped. A descriptor that cannot seek, such as a pipe, is refused here.
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) {
        if (fd >= 0) close(fd);
        DosFail(regs, ErrNoHandles);
        return true;
    }
    // The table is written only now, so a failed open leaves the entry as it was.
    files::gFiles[handle].fd = fd;
    files::gFiles[handle].access = files::ReadOnly;
    regs.AX = static_cast<uint16_t>(handle);
    DosSucceed(regs);
    return true;
}

}  // namespace standin
