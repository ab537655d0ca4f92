// SPDX-License-Identifier: MIT
// The viewer where the host holds it up, in tmux: a file whose read stalls
// (run under a stand-in that stalls the reads of one file, as a FUSE or network
// file's can), a stop and continue from an interactive shell, and a start in the background.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/scratch_folder.h"
#include "tests/e2e/tmux_session.h"

namespace {


constexpr int Patience = 5000;
const std::string Title = "TALLOWCREST - VIEW FILE Function";
const std::string Reading = " Reading file into memory. Please wait... ";
const std::string ExitPrompt = "Exit? (Y/N) - default is N...";

bool HasRow(const std::vector<std::string>& rows, const std::string& row) {
    for (const auto& r : rows)
        if (r == row) return true;
    return false;
}

// A scratch folder holding an empty file (its size reads 0, as a pseudo-file's does).
struct StallFixture : ScratchFolder {
    StallFixture() : ScratchFolder("tcrest-stall") { std::ofstream(path + "/STALL.TXT").flush(); }

    TmuxSession::Options Options(bool honoursNonBlocking) const {
        TmuxSession::Options options;
        options.workDir = path;
        options.env["TCREST_STALL_FILE"] = path + "/STALL.TXT";
        options.env["TCREST_STALL_HONOURS_NONBLOCK"] = honoursNonBlocking ? "1" : "0";
        return options;
    }
};

// The viewer, its reads of the file stalled, under a shell that reports whether
// the terminal's modes came back and the exit status.
std::vector<std::string> StalledViewerFromShell(const std::string& file) {
    return {"sh", "-c",
            "before=$(stty -g); \"$0\" \"$1\" \"$2\"; status=$?; "
            "if [ \"$(stty -g)\" = \"$before\" ]; then echo MODES-SAME; else echo MODES-CHANGED; fi; "
            "echo \"status $status\"; exec sleep 600",
            STALLING_READ, TCRESTVW_PATH, file};
}

// The stand-in cannot stall reads where seccomp's user notification is missing: it ends with 125.
bool Unsupported(TmuxSession& tmux) { return tmux.ScreenText().find("status 125") != std::string::npos; }

bool WaitForStart(TmuxSession& tmux, const std::string& text) {
    return tmux.WaitFor([&](const std::vector<std::string>& rows) {
        for (const std::string& row : rows)
            if (row.find(text) != std::string::npos || row == "status 125") return true;
        return false;
    }, Patience);
}

TEST(StallE2E, StalledReadShowsTheScreenAndEndsOnCtrlCOrEscThenY) {
    struct Way {
        const char* name;
        std::vector<std::string> keys;
    };
    for (const Way& way : {Way{"Ctrl-C", {"C-c"}}, Way{"Esc then Y", {"Escape", "y"}}}) {
        SCOPED_TRACE(way.name);
        StallFixture fixture;
        TmuxSession tmux(StalledViewerFromShell("STALL.TXT"), fixture.Options(false));
        // The read waits, and the screen shows what the viewer drew before it.
        ASSERT_TRUE(WaitForStart(tmux, Reading)) << tmux.ScreenText();
        if (Unsupported(tmux)) GTEST_SKIP() << tmux.ScreenText();
        EXPECT_NE(tmux.ScreenText().find(Title), std::string::npos) << tmux.ScreenText();
        EXPECT_EQ(tmux.Query("#{alternate_on}"), "1");
        tmux.SendKeys(way.keys[0]);
        if (way.keys.size() > 1) {
            ASSERT_TRUE(tmux.WaitForText(ExitPrompt, Patience)) << tmux.ScreenText();
            tmux.SendKeys(way.keys[1]);
        }
        ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
        EXPECT_TRUE(HasRow(tmux.Screen(), "MODES-SAME")) << tmux.ScreenText();
        EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
    }
}

TEST(StallE2E, FileThatHasNoDataNowIsShownAtOnce) {
    // As /proc/kmsg does: opened without blocking, a read with nothing to give ends.
    StallFixture fixture;
    TmuxSession tmux(StalledViewerFromShell("STALL.TXT"), fixture.Options(true));
    ASSERT_TRUE(WaitForStart(tmux, ">>> END OF TEXT FILE <<<")) << tmux.ScreenText();
    if (Unsupported(tmux)) GTEST_SKIP() << tmux.ScreenText();
    EXPECT_EQ(tmux.ScreenText().find(Reading), std::string::npos) << tmux.ScreenText();
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText(ExitPrompt, Patience)) << tmux.ScreenText();
    tmux.SendKeys("y");
    ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
}

// The viewer's process: the interactive shell's child in the pane.
pid_t ChildOf(int shell) {
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t pid = 0;
    children >> pid;
    return pid;
}

TmuxSession::Options InteractiveShell() {
    TmuxSession::Options options;
    options.workDir = SAMPLES_DIR;
    options.env["PS1"] = "$ ";
    return options;
}

// `fg` at the shell: the viewer's whole screen again.
void BackToTheForeground(TmuxSession& tmux) {
    tmux.SendLiteral("fg");
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) { return rows[0].find(Title) != std::string::npos; },
                             Patience))
        << tmux.ScreenText();
}

// Esc then Y, and the shell's terminal as it was before the viewer (in $before).
void LeaveWithModesAsBefore(TmuxSession& tmux) {
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText(ExitPrompt, Patience)) << tmux.ScreenText();
    tmux.SendKeys("y");
    ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) { return rows[0].find(Title) == std::string::npos; },
                             Patience))
        << tmux.ScreenText();
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
    tmux.SendLiteral("if [ \"$(stty -g)\" = \"$before\" ]; then echo MODES-SAME; else echo MODES-CHANGED; fi");
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) { return HasRow(rows, "MODES-SAME"); }, Patience))
        << tmux.ScreenText();
}

// The viewer started at the shell (which tells of a job's stop at once, and
// keeps its terminal's modes in $before); its process.
pid_t ViewerAtTheShell(TmuxSession& tmux) {
    EXPECT_TRUE(tmux.WaitForText("$", Patience)) << tmux.ScreenText();
    tmux.SendLiteral("set -b; before=$(stty -g); " + std::string(TCRESTVW_PATH) + " WELCOME.TXT");
    tmux.SendKeys("Enter");
    EXPECT_TRUE(tmux.WaitForText(Title, Patience)) << tmux.ScreenText();
    return ChildOf(tmux.PanePid());
}

TEST(StopE2E, StopAndContinueFromAnInteractiveShell) {
    struct Case {
        const char* name;
        int signal;
        bool putBack;   // the terminal as it was while stopped (SIGSTOP cannot be caught)
    };
    for (const Case& c : {Case{"SIGSTOP", SIGSTOP, false}, Case{"SIGTSTP (Ctrl-Z is a key)", SIGTSTP, true}}) {
        SCOPED_TRACE(c.name);
        TmuxSession tmux({"bash", "--norc", "--noprofile", "-i"}, InteractiveShell());
        pid_t viewer = ViewerAtTheShell(tmux);
        ASSERT_GT(viewer, 0);

        // Stopped from outside; the shell takes the terminal back in its own modes.
        ASSERT_EQ(kill(viewer, c.signal), 0);
        ASSERT_TRUE(tmux.WaitForText("Stopped", Patience)) << tmux.ScreenText();
        if (c.putBack) {
            EXPECT_EQ(tmux.Query("#{alternate_on} #{cursor_flag}"), "0 1");
        }
        // The whole screen again, and keys act at once.
        BackToTheForeground(tmux);
        EXPECT_EQ(tmux.Query("#{alternate_on}"), "1");
        tmux.SendKeys("PageDown");
        ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) {
            return rows[2].find("Top line number is..     16") != std::string::npos;
        }, Patience)) << tmux.ScreenText();
        EXPECT_EQ(tmux.ScreenText().find("[6~"), std::string::npos) << "no key is echoed";
        LeaveWithModesAsBefore(tmux);
    }
}

TEST(StopE2E, StartedInTheBackgroundItStopsAndTakesTheTerminalInTheForeground) {
    TmuxSession tmux({"bash", "--norc", "--noprofile", "-i"}, InteractiveShell());
    ASSERT_TRUE(tmux.WaitForText("$", Patience)) << tmux.ScreenText();
    // The shell tells of the job's stop as soon as it happens (set -b).
    tmux.SendLiteral("set -b; before=$(stty -g); " + std::string(TCRESTVW_PATH) + " WELCOME.TXT &");
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitForText("Stopped", Patience)) << tmux.ScreenText();
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
    tmux.SendLiteral("if [ \"$(stty -g)\" = \"$before\" ]; then echo STILL-SAME; else echo TAKEN; fi");
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) { return HasRow(rows, "STILL-SAME"); }, Patience))
        << tmux.ScreenText();
    BackToTheForeground(tmux);
    LeaveWithModesAsBefore(tmux);
}

}  // namespace
