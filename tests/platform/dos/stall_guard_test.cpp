// A host call that waits is interrupted while the guard is armed, and ends only
// when Esc or Ctrl-C has been typed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/dos/stall_guard.h"

namespace {

// A read of an empty pipe stands for the stalled file; a byte written after a
// few seconds keeps a broken guard from hanging the test.
struct StalledPipe {
    int fds[2] = {-1, -1};
    int done[2] = {-1, -1};
    std::thread rescue;
    StalledPipe() {
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(pipe(done), 0);
        rescue = std::thread([this] {
            // The guard's signal is for the thread that waits, not for this one.
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            pollfd finished{done[0], POLLIN, 0};
            if (poll(&finished, 1, 3000) == 0) {
                char byte = 'x';
                if (write(fds[1], &byte, 1) < 0) {
                }
            }
        });
    }
    ~StalledPipe() {
        if (write(done[1], "d", 1) < 0) {
        }
        rescue.join();
        for (int fd : {fds[0], fds[1], done[0], done[1]}) close(fd);
    }
    ssize_t Read() {
        char byte;
        return read(fds[0], &byte, 1);
    }
};

TEST(StallGuard, WaitingReadIsInterruptedUntilAStopKey) {
    struct Case {
        const char* what;
        headless::Key typed;
        bool stops;
    };
    const Case cases[] = {
        {"Esc", headless::keys::Esc, true},
        {"Ctrl-C", headless::keys::CtrlC, true},
        {"another key", headless::Char('q'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Boot();
        headless::PushKeys({c.typed});
        StalledPipe pipe;
        stall::Arm();
        ssize_t n = pipe.Read();
        int error = errno;
        EXPECT_EQ(n, -1);
        EXPECT_EQ(error, EINTR);
        EXPECT_EQ(stall::StopKeyTyped(), c.stops);
        if (!c.stops) {
            // Still armed: the next wait is interrupted as well.
            n = pipe.Read();
            error = errno;
            EXPECT_EQ(n, -1);
            EXPECT_EQ(error, EINTR);
        }
        stall::Disarm();
        // The typed key stays for the program's next key read.
        EXPECT_EQ(headless::KeysLeft(), 1u);
    }
}

}  // namespace
