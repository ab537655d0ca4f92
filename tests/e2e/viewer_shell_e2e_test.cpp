// SPDX-License-Identifier: MIT
// The built tcrestvw where it meets the shell: a failure's line on the standard
// error and exit status 1, the options, host paths inside the drive, piped input
// (-, no name, <(...)) with the keys from the terminal, and the note on a file
// without CR LF line ends.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/shell_script.h"

namespace {

// Runs the viewer from shell scripts inside a tmux session and checks what a user would see there.
// Files are written first, then ShellScript's Start launches the script; the test waits for text
// on the screen, sends keys, and has WaitForStatus hand back the exit status and the lines shown.
// The waits are needed because the viewer runs in its own process, so a key goes out only once the
// screen has reached the expected state. Where a page is open, LeaveFromThePage has to come before
// WaitForStatus, since the viewer stays until it is told to exit.
constexpr int Patience = 5000;
const char OpenError[] = "Could not access file or invalid file name.";
const char ExitPrompt[] = "Exit? (Y/N) - default is N...";

// Leaves the viewer from its page through the exit prompt.
void LeaveFromThePage(TmuxSession& tmux) {
    // The "y" has to wait for the prompt, or the page could take it as a key of its own. A failed
    // ASSERT here returns from this helper only; the calling test goes on to WaitForStatus.
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText(ExitPrompt, Patience)) << tmux.ScreenText();
    tmux.SendKeys("y");
}

// Unprivileged, as a permission binds only such a user: "nobody" when the tests run as root.
std::string Unprivileged() {
    // Three results: an empty prefix when the user is already unprivileged, the setpriv prefix
    // with a trailing blank so that it can be put straight before "$V", or "-" when root has no
    // setpriv and the permission case has to be left out.
    if (geteuid() != 0) return "";
    return access("/usr/bin/setpriv", X_OK) == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "-";
}

TEST(ViewerShell, AFileThatCannotBeOpenedSaysWhyAfterTheWindowAndExitsWithOne) {
    struct Case {
        std::string script;
        std::string line;
    };
    ShellScript shell;
    mkdir(shell.Path("folder").c_str(), 0755);
    // The folder "drive" becomes TCREST_DRIVE in the last case; outside.txt lies beside it, not in
    // it, which is what makes its full path fall outside.
    mkdir(shell.Path("drive").c_str(), 0755);
    shell.Write("outside.txt", "out\r\n");
    shell.Write("private.txt", "private\r\n");
    // Mode 0000 refuses the file even to its owner, as long as that user is not root.
    chmod(shell.Path("private.txt").c_str(), 0000);
    // Opened to other users, so that uid 65534 can get into the folder and the refusal comes from
    // the mode of private.txt itself.
    chmod(shell.path.c_str(), 0755);
    std::vector<Case> cases = {
        {"\"$V\" nosuch.txt", "tcrestvw: nosuch.txt: No such file or directory"},
        {"\"$V\" folder", "tcrestvw: folder: Is a directory"},
        {"\"$V\" nodir/a.txt", "tcrestvw: nodir/a.txt: No such file or directory"},
        {"\"$V\"", "tcrestvw: no file named (Usage: tcrestvw [OPTION]... [FILE])"},
        {"TCREST_DRIVE=\"$PWD/drive\" \"$V\" \"$PWD/outside.txt\"",
         "tcrestvw: " + shell.Path("outside.txt") + ": outside the drive's folder " + shell.Path("drive")},
    };
    // Run as root without setpriv, the viewer would open the file in spite of mode 0000, so the
    // case is added only where the refusal can happen.
    if (Unprivileged() != "-") {
        cases.push_back({Unprivileged() + "\"$V\" private.txt", "tcrestvw: private.txt: Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(shell.Start(c.script));
        // The window as before, and the line only once the screen is put back.
        ASSERT_TRUE(shell.tmux->WaitForText(OpenError, Patience)) << shell.tmux->ScreenText();
        EXPECT_EQ(shell.tmux->ScreenText().find("tcrestvw:"), std::string::npos);
        // Enter dismisses the error window; until then the viewer neither ends nor prints its
        // line.
        shell.tmux->SendKeys("Enter");
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines), 1) << shell.tmux->ScreenText();
        // The whole list is compared, so a second line on the terminal would fail the case as much
        // as a wrong one.
        EXPECT_EQ(lines, std::vector<std::string>{c.line}) << shell.tmux->ScreenText();
    }
}

TEST(ViewerShell, OptionsAnswerBeforeTheScreenAndMisusesGetTheUsage) {
    struct Case {
        const char* args;
        int status;
        std::vector<std::string> first;   // the first lines shown
    };
    const std::string usage = "Usage: tcrestvw [OPTION]... [FILE]";
    // After "--" a leading dash no longer makes an option: "-- one.txt -two.txt" counts two files
    // and gets the message for too many files, not the one for an unknown option.
    const Case cases[] = {
        {"-V", 0, {"TCRESTVW Version 1.0 July 1989"}},
        {"--version", 0, {"TCRESTVW Version 1.0 July 1989"}},
        {"-h", 0, {usage}},
        {"--bogus", 2, {"tcrestvw: unknown option --bogus", usage, "Try 'tcrestvw --help' for more."}},
        {"-x notes.txt", 2, {"tcrestvw: unknown option -x", usage}},
        {"one.txt two.txt", 2, {"tcrestvw: more than one file", usage}},
        {"-- one.txt -two.txt", 2, {"tcrestvw: more than one file", usage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ShellScript shell;
        ASSERT_TRUE(shell.Start(std::string("\"$V\" ") + c.args));
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines), c.status) << shell.tmux->ScreenText();
        // Guards the iterator arithmetic below: with fewer lines than expected, begin() + size()
        // would run past the end.
        ASSERT_GE(lines.size(), c.first.size());
        // Only the leading lines are compared. For --bogus that is three lines; for -h it is the
        // usage line alone, and the help text after it is free to change.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.first.size()), c.first);
        EXPECT_EQ(shell.tmux->ScreenText().find(OpenError), std::string::npos);
    }
}

TEST(ViewerShell, HelpListsEveryOption) {
    ShellScript shell;
    ASSERT_TRUE(shell.Start("\"$V\" --help"));
    std::vector<std::string> lines;
    ASSERT_EQ(shell.WaitForStatus(lines), 0) << shell.tmux->ScreenText();
    for (const char* option : {"  -h, --help ", "  -V, --version ", "  -- "}) {
        bool listed = false;
        // rfind with position 0 can match only at the start of the line, so this is a starts-with
        // test. The blank that ends "  -- " keeps a line such as "  --help" from counting as the
        // end-of-options entry.
        for (const std::string& line : lines) listed = listed || line.rfind(option, 0) == 0;
        EXPECT_TRUE(listed) << option << "\n" << shell.tmux->ScreenText();
    }
}

TEST(ViewerShell, AFileNamedLikeAnOptionIsViewedAfterTheEndOfTheOptions) {
    // Two ways round the dash: "--" ends the options, and "./" gives the name another first
    // character.
    for (const char* args : {"-- -notes.txt", "./-notes.txt"}) {
        SCOPED_TRACE(args);
        ShellScript shell;
        shell.Write("-notes.txt", "named like an option\r\n");
        ASSERT_TRUE(shell.Start(std::string("\"$V\" ") + args));
        ASSERT_TRUE(shell.tmux->WaitForText(" named like an option", Patience)) << shell.tmux->ScreenText();
        LeaveFromThePage(*shell.tmux);
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines), 0) << shell.tmux->ScreenText();
    }
}

TEST(ViewerShell, AHostPathInsideTheDriveIsViewed) {
    // The same file by three routes: its full path, a "~" the shell expands, and a drive given
    // through a symbolic link with ".." in the file's path. HOME is exported in a command of its
    // own because the shell expands "~" before assignments placed in front of a command take
    // effect.
    const char* scripts[] = {
        "TCREST_DRIVE=\"$PWD/drive\" \"$V\" \"$PWD/drive/sub/a.txt\"",
        "export HOME=\"$PWD/drive\" TCREST_DRIVE=\"$PWD/drive\"; \"$V\" ~/sub/a.txt",
        "ln -s drive link; TCREST_DRIVE=\"$PWD/link\" \"$V\" \"$PWD/drive/sub/../sub/a.txt\"",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        ShellScript shell;
        mkdir(shell.Path("drive").c_str(), 0755);
        mkdir(shell.Path("drive/sub").c_str(), 0755);
        shell.Write("drive/sub/a.txt", "inside the drive\r\n");
        ASSERT_TRUE(shell.Start(script));
        ASSERT_TRUE(shell.tmux->WaitForText(" inside the drive", Patience)) << shell.tmux->ScreenText();
        // Index 21 is the 22nd row, counted from 0. The three routes must end in the same name,
        // relative to the drive and in capitals.
        EXPECT_EQ(shell.tmux->Screen()[21], " Viewing File.. \\SUB\\A.TXT");
        LeaveFromThePage(*shell.tmux);
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines), 0) << shell.tmux->ScreenText();
    }
}

TEST(ViewerShell, PipedInputIsViewedWithTheKeysFromTheTerminal) {
    struct Case {
        const char* script;
        const char* shown;
    };
    // The doubled backslashes reach the shell as \r and \n, which printf turns into CR LF. <(...)
    // is run through bash because a plain sh need not know it; bash picks the descriptor number,
    // so the expected text stops at /DEV/FD/, while the last case opens descriptor 3 itself.
    const Case cases[] = {
        {"printf 'one\\r\\ntwo\\r\\n' | \"$V\" -", " Viewing File.. (standard input)"},
        {"printf 'one\\r\\ntwo\\r\\n' | \"$V\"", " Viewing File.. (standard input)"},
        {"bash -c '\"$V\" <(printf \"one\\r\\ntwo\\r\\n\")'", " Viewing File.. /DEV/FD/"},
        {"printf 'one\\r\\ntwo\\r\\n' >f; \"$V\" /dev/fd/3 3<f", " Viewing File.. /DEV/FD/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ShellScript shell;
        ASSERT_TRUE(shell.Start(c.script));
        // Both rows are awaited together, so the checks below do not look at a half-drawn page.
        ASSERT_TRUE(shell.tmux->WaitFor([](const std::vector<std::string>& rows) {
            return rows[4] == " one" && rows[5] == " two";
        }, Patience)) << shell.tmux->ScreenText();
        EXPECT_EQ(shell.tmux->Screen()[21].rfind(c.shown, 0), 0u) << shell.tmux->Screen()[21];
        // The 35 characters are exactly the expected text; what follows on the row is left out of
        // the comparison. "1  OF  2" shows that both piped lines were counted.
        EXPECT_EQ(shell.tmux->Screen()[2].substr(0, 35), " Top line number is..      1  OF  2");
        LeaveFromThePage(*shell.tmux);
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines), 0) << shell.tmux->ScreenText();
        // Input with CR LF line ends must leave no note behind.
        EXPECT_TRUE(lines.empty()) << shell.tmux->ScreenText();
    }
}

// 40,000 bytes on the standard input: the first 30,001 shown, the larger input
// announced, and no more than 30,002 bytes taken (the rest is still there to read).
TEST(ViewerShell, ALargerPipedInputIsAnnouncedAndNotReadOnFurther) {
    ShellScript shell;
    std::string big;
    while (big.size() < 40000) big += "L\r\n";
    // The loop adds three bytes at a time and stops at 40,002 (13,334 times 3), so the last two
    // are cut off.
    big.resize(40000);
    shell.Write("big.txt", big);
    // The viewer and wc share descriptor 3 and with it one file position, so wc counts from where
    // the viewer stopped reading. The viewer's status is saved before echo overwrites $? and given
    // back by the last subshell, for WaitForStatus to see.
    ASSERT_TRUE(shell.Start("exec 3<big.txt; \"$V\" - <&3; status=$?; echo \"left $(wc -c <&3)\"; (exit $status)"));
    ASSERT_TRUE(shell.tmux->WaitForText("Text file too big. Could not load entire file into memory.", Patience))
        << shell.tmux->ScreenText();
    shell.tmux->SendKeys("Enter");
    ASSERT_TRUE(shell.tmux->WaitForText("Total memory used.. 30001", Patience)) << shell.tmux->ScreenText();
    LeaveFromThePage(*shell.tmux);
    std::vector<std::string> lines;
    EXPECT_EQ(shell.WaitForStatus(lines), 0) << shell.tmux->ScreenText();
    // 40,000 less 30,002 taken leaves 9,998: one byte beyond the 30,001 shown was read, and
    // nothing after it.
    EXPECT_EQ(lines, std::vector<std::string>{"left 9998"});
}

TEST(ViewerShell, AFileWithoutCrLfLineEndsIsExplainedAfterTheScreen) {
    struct Case {
        const char* script;
        std::vector<std::string> lines;
    };
    // The empty list for dos.txt is a check too: with CR LF line ends nothing at all may be
    // printed.
    const Case cases[] = {
        {"\"$V\" unix.txt", {"tcrestvw: unix.txt: has no CR LF line ends; Alt-H shows it in hex"}},
        {"printf 'a\\nb\\n' | \"$V\"", {"tcrestvw: (standard input): has no CR LF line ends; Alt-H shows it in hex"}},
        {"\"$V\" dos.txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ShellScript shell;
        shell.Write("unix.txt", "a Unix text file\nof two lines\n");
        shell.Write("dos.txt", "a DOS text file\r\n");
        ASSERT_TRUE(shell.Start(c.script));
        ASSERT_TRUE(shell.tmux->WaitForText("Viewing File..", Patience)) << shell.tmux->ScreenText();
        // Nothing changes on the screen: the page of a file without CR LF is empty.
        EXPECT_EQ(shell.tmux->ScreenText().find("has no CR LF"), std::string::npos);
        // The note can be looked for only after this, when the viewer has given the screen back.
        LeaveFromThePage(*shell.tmux);
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines), 0) << shell.tmux->ScreenText();
        EXPECT_EQ(lines, c.lines) << shell.tmux->ScreenText();
    }
}

}  // namespace
