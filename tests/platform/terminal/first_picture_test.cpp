// SPDX-License-Identifier: MIT
// The front end on a pseudo-terminal: the screen's set-up goes out with the
// first picture and not before it; a program that ends before any picture
// leaves the terminal as it found it.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "platform/machine/bios_video.h"
#include "platform/terminal/terminal_machine.h"
#include "tests/platform/terminal/scoped_env.h"
#include "tests/platform/terminal/writer_checks.h"

using namespace terminal;
using namespace terminal_test;

namespace {

// A pseudo-terminal of 80x25 whose far side the test reads.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        winsize size{};
        size.ws_row = ScreenRows;
        size.ws_col = ScreenCols;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) master = slave = -1;
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    // What has reached the far side, waiting up to `waitMs` for the first byte and a little for the rest.
    std::string Take(int waitMs) const {
        std::string got;
        pollfd fd{master, POLLIN, 0};
        for (int wait = waitMs; poll(&fd, 1, wait) > 0; wait = 20) {
            char buffer[8192];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
};

TerminalTraits XtermTraits() {
    ScopedEnv term("TERM", "xterm-256color");
    return DetectTraits(-1);
}

TEST(FirstPicture, TheScreensSetUpGoesOutWithTheFirstPicture) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    headless::Boot();
    SetUpFrontEnd(pty.slave, XtermTraits());
    ASSERT_TRUE(StartScreen());
    EXPECT_EQ(pty.Take(50), "") << "nothing before the first picture";

    Display d = ViewerLikeDisplay();
    std::memcpy(DisplayMemory(), d.cells, sizeof d.cells);
    FrontEndDevices().waitInput(0);
    std::string first = pty.Take(1000);
    size_t alternate = first.find("\x1b[?1049h");
    size_t title = first.find("TALLOWCREST - VIEW FILE Function");
    EXPECT_EQ(first.find("\x1b[?1036h"), std::string::npos) << "no mode switched before the terminal reports it";
    ASSERT_NE(alternate, std::string::npos);
    ASSERT_NE(title, std::string::npos);
    EXPECT_LT(alternate, title);
    EXPECT_LE(CountCsi(first, 'J'), 1) << "one clear";
    VirtualTerminal vt(ScreenCols, ScreenRows);
    vt.Feed(first);
    ExpectShows(vt, d, XtermTraits().depth, XtermTraits().utf8);

    FinishFrontEnd();
    EXPECT_NE(pty.Take(1000).find("\x1b[?1049l"), std::string::npos) << "the main screen back at the end";
}

TEST(FirstPicture, AnEndBeforeAnyPictureLeavesTheTerminalAsItWas) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    headless::Boot();
    SetUpFrontEnd(pty.slave, XtermTraits());
    ASSERT_TRUE(StartScreen());
    FinishFrontEnd();
    EXPECT_EQ(pty.Take(100), "");
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the terminal's modes back";
}

}  // namespace
