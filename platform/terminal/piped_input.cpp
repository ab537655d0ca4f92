// SPDX-License-Identifier: MIT
// Piped input into a memory file; see piped_input.h.
#include "platform/terminal/piped_input.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/machine/host_write.h"

namespace terminal {
namespace {

// What `from` gives up to `limit` bytes: its end, or an error (then false).
bool ReadUpTo(int from, std::vector<char>& data, std::size_t limit, int& error) {
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = read(from, data.data() + done, limit - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{from, POLLIN, 0};   // a descriptor left non-blocking by whoever gave it
            poll(&wait, 1, -1);
        } else if (errno != EINTR) {
            error = errno;
            return false;
        }
    }
    data.resize(done);
    return true;
}

}  // namespace

int CopyPipedInput(int from, std::size_t limit, int& error) {
    error = 0;
    std::vector<char> data(limit);
    if (!ReadUpTo(from, data, limit, error)) return -1;
    const int file = memfd_create("tcrest-piped-input", MFD_CLOEXEC);
    if (file < 0) {
        error = errno;
        return -1;
    }
    if (WriteUntilDone(file, data.data(), data.size(), error) != data.size()) {
        close(file);
        if (error == 0) error = EIO;
        return -1;
    }
    return file;
}

}  // namespace terminal
