// SPDX-License-Identifier: MIT
// Opening below a directory descriptor (see beneath.h). The fallback takes the
// path apart and opens each name with O_NOFOLLOW from the one before; a mount
// point is told by its device or, for a bind mount on the same file system,
// by its mount id.
#include "platform/drive/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace drive {
namespace {

bool gNameByName = false;   // the kernel has no openat2 (or a test says so)

int OpenWhole(int dirFd, const std::string& path, int flags, bool sameFileSystem) {
    struct open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    if (sameFileSystem) how.resolve |= RESOLVE_NO_XDEV;
    return static_cast<int>(syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how));
}

// The mount a descriptor lies on: its device and, where the file system
// answers, its mount id (-1 where it does not).
struct Mount {
    dev_t dev = 0;
    int id = -1;
};

bool MountOf(int fd, Mount& mount) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    mount.dev = st.st_dev;
    struct {
        file_handle handle;
        unsigned char bytes[MAX_HANDLE_SZ];
    } buffer{};
    buffer.handle.handle_bytes = MAX_HANDLE_SZ;
    int id = -1;
    mount.id = name_to_handle_at(fd, "", &buffer.handle, &id, AT_EMPTY_PATH) == 0 ? id : -1;
    return true;
}

// One name from `dirFd`: a directory on the way, or the end with `flags`.
int OpenName(int dirFd, const std::string& name, int flags, bool last) {
    const int wanted = last ? flags : O_PATH | O_DIRECTORY;
    return openat(dirFd, name.c_str(), wanted | O_NOFOLLOW | O_CLOEXEC);
}

int OpenByNames(int dirFd, const std::string& path, int flags, bool sameFileSystem) {
    Mount start;
    if (sameFileSystem && !MountOf(dirFd, start)) return -1;
    int fd = dirFd;
    std::size_t at = 0;
    while (true) {
        std::size_t slash = path.find('/', at);
        const bool last = slash == std::string::npos;
        const std::string name = path.substr(at, last ? std::string::npos : slash - at);
        const int next = name.empty() ? -2 : OpenName(fd, name, flags, last);
        const int error = errno;
        if (fd != dirFd) close(fd);
        if (next == -2) {
            errno = ENOENT;
            return -1;
        }
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
        Mount here;
        if (sameFileSystem && (!MountOf(fd, here) || here.dev != start.dev || here.id != start.id)) {
            close(fd);
            errno = EXDEV;
            return -1;
        }
        if (last) return fd;
        at = slash + 1;
    }
}

}  // namespace

int OpenBeneath(int dirFd, const std::string& path, int flags, bool sameFileSystem) {
    if (!gNameByName) {
        int fd = OpenWhole(dirFd, path, flags, sameFileSystem);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
        // No openat2 here (or a filter refuses it): name by name from now on.
        gNameByName = true;
    }
    return OpenByNames(dirFd, path, flags, sameFileSystem);
}

bool OpensWhole() { return !gNameByName; }

void ForceNameByName(bool on) { gNameByName = on; }

}  // namespace drive
