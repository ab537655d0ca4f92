// SPDX-License-Identifier: MIT
// A host call that waits is watched: after a frame the watchdog shows the screen
// and hears the keys. Esc or Ctrl-C ends a read that waits; any other key leaves
// it waiting. Every key heard stays for the program's next key read.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/dos/stall_guard.h"
#include "platform/machine/bios_video.h"
#include "platform/machine/machine.h"
#include "platform/terminal/sequences.h"
#include "platform/terminal/terminal_machine.h"
#include "tests/platform/terminal/fake_terminal.h"

namespace {

using fake_terminal::FakeTerminal;

// A read of an empty pipe stands for the stalled file; a byte written after a
// few seconds keeps a broken watch from hanging the test.
struct StalledPipe {
    int fds[2] = {-1, -1};
    int done[2] = {-1, -1};
    std::thread rescue;
    StalledPipe() {
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(pipe(done), 0);
        rescue = std::thread([this] {
            // The watchdog's signal is for the thread that waits, not for this one.
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            pollfd finished{done[0], POLLIN, 0};
            if (poll(&finished, 1, 3000) == 0) Answer();
        });
    }
    ~StalledPipe() {
        if (write(done[1], "d", 1) < 0) {
        }
        rescue.join();
        for (int fd : {fds[0], fds[1], done[0], done[1]}) close(fd);
    }
    void Answer() {
        char byte = 'x';
        if (write(fds[1], &byte, 1) < 0) {
        }
    }
    ssize_t Read() {
        char byte;
        return read(fds[0], &byte, 1);
    }
};

TEST(StallWatch, AWaitingReadIsShownAndEndsOnlyAtAStopKey) {
    struct Case {
        const char* what;
        std::string typed;
        bool stops;
        uint16_t queued;   // the key left for the program's next key read
    };
    const Case cases[] = {
        {"Esc", "\x1b", true, 0x011B},
        {"Ctrl-C", "\x03", true, 0x2E03},
        {"another key", "q", false, 0x1071},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTerminal term(80, 25);
        term.script = {{terminal::seq::AskDeviceAttributes, "\x1b[?1;2c"}};
        terminal::SetUpFrontEnd(term.SlaveFd(), terminal::TerminalTraits{}, "Esc then Y");
        MachineConfig config;
        config.devices = terminal::FrontEndDevices();
        StartPc(config);
        ASSERT_TRUE(terminal::StartScreen());
        std::memcpy(DisplayMemory(), "W\x07" "A\x07" "I\x07" "T\x07", 8);

        StalledPipe pipe;
        std::thread typist([&] {
            // The screen shows while the read waits: only the watchdog can have drawn it.
            if (term.WaitForText("WAIT")) term.Type(c.typed);
            // A read that must not stop gets its byte once the key was heard (read, and a
            // little time to decode it).
            for (int i = 0; !c.stops && i < 100 && term.Unread() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            while (!c.stops && term.Unread() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!c.stops) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                pipe.Answer();
            }
        });
        stall::Begin(true);
        ssize_t n = pipe.Read();
        int error = errno;
        bool stopped = stall::StopKeyTyped();
        stall::End();
        typist.join();
        EXPECT_EQ(n, c.stops ? -1 : 1);
        if (c.stops) {
            EXPECT_EQ(error, EINTR);
        }
        EXPECT_EQ(stopped, c.stops);
        ASSERT_EQ(TheMachine.keys.size(), 1u);
        EXPECT_EQ(TheMachine.keys.front(), c.queued);
        terminal::FinishFrontEnd();
    }
}

TEST(StallWatch, ACallThatComesBackWithinAFrameIsNeverTakenOver) {
    FakeTerminal term(80, 25);
    terminal::SetUpFrontEnd(term.SlaveFd(), terminal::TerminalTraits{}, "Esc then Y");
    MachineConfig config;
    config.devices = terminal::FrontEndDevices();
    StartPc(config);
    ASSERT_TRUE(terminal::StartScreen());
    std::memcpy(DisplayMemory(), "Q\x07", 2);
    for (int i = 0; i < 1000; ++i) {
        stall::Begin(false);
        stall::End();
    }
    // Nothing went out: the first picture waits for the program's first wait.
    EXPECT_EQ(term.Received().find('Q'), std::string::npos);
    terminal::FinishFrontEnd();
}

}  // namespace
