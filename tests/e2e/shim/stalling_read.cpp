// Preloaded into the viewer by the end-to-end tests only: read() of the file
// named by TCREST_STALL_FILE stalls as a FUSE or network file can, whatever
// O_NONBLOCK says: it waits until a signal's handler has run, then fails with
// EINTR. With TCREST_STALL_HONOURS_NONBLOCK=1 a descriptor opened with
// O_NONBLOCK gets "no data now" (EAGAIN) instead, as /proc/kmsg gives it.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);

bool IsStallingFile(int fd) {
    static int known = -1;
    static struct stat target;
    if (known < 0) {
        const char* path = std::getenv("TCREST_STALL_FILE");
        known = path != nullptr && stat(path, &target) == 0 ? 1 : 0;
    }
    struct stat st;
    return known == 1 && fstat(fd, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
}

ssize_t Stall(int fd) {
    const char* honours = std::getenv("TCREST_STALL_HONOURS_NONBLOCK");
    if (honours != nullptr && honours[0] == '1' && (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0) {
        errno = EAGAIN;
        return -1;
    }
    ppoll(nullptr, 0, nullptr, nullptr);
    errno = EINTR;
    return -1;
}

}  // namespace

extern "C" ssize_t read(int fd, void* data, size_t size) {
    if (IsStallingFile(fd)) return Stall(fd);
    static auto next = reinterpret_cast<ReadCall>(dlsym(RTLD_NEXT, "read"));
    return next(fd, data, size);
}
