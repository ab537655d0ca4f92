// SPDX-License-Identifier: MIT
#include "platform/machine/host_write.h"

#include <unistd.h>

#include <cerrno>

namespace {

// One loop for both: `at` < 0 writes at the file position.
std::size_t WriteLoop(int fd, const char* data, std::size_t size, off_t at, int& error) {
    std::size_t done = 0;
    error = 0;
    while (done < size) {
        // Each round resumes after the bytes already out: with `at` 100 and 30 of 50 bytes
        // written, the next pwrite sends 20 at offset 130.
        const ssize_t n = at < 0 ? write(fd, data + done, size - done)
                                 : pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        // A result of 0 also stops the loop, with `error` still 0, so a host that takes nothing
        // cannot keep it spinning.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

std::size_t WriteUntilDone(int fd, const void* data, std::size_t size, int& error) {
    return WriteLoop(fd, static_cast<const char*>(data), size, -1, error);
}

std::size_t WriteUntilDoneAt(int fd, const void* data, std::size_t size, off_t at) {
    // Dropped here: a count below `size` is the caller's only sign.
    int error;
    return WriteLoop(fd, static_cast<const char*>(data), size, at, error);
}
