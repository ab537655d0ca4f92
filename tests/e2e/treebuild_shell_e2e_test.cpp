// SPDX-License-Identifier: MIT
// The built tcresttr where it meets the shell: the folder argument as the drive,
// a folder that cannot be used, a root that cannot be reached and a tree file that
// cannot be written, each with its line on the standard error and exit status 1.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/shell_script.h"

namespace {

namespace fs = std::filesystem;

constexpr int Patience = 5000;

// Every TCREST.TRE below the scratch folder, by its path there.
std::vector<std::string> TreeFiles(const ShellScript& shell) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(shell.path)) {
        if (entry.path().filename() == "TCREST.TRE") found.push_back(fs::relative(entry.path(), shell.path));
    }
    return found;
}

void MakeDrive(const ShellScript& shell) {
    for (const char* dir : {"drive/DOS/UTIL", "drive/GAMES", "elsewhere/OTHER"}) fs::create_directories(shell.Path(dir));
}

TEST(TreeBuilderShell, TheFolderArgumentIsTheDriveOverTcrestDrive) {
    for (const char* script : {"TCREST_DRIVE=\"$PWD/elsewhere\" \"$T\" drive", "cd elsewhere && \"$T\" ../drive",
                               "\"$T\" -- \"$PWD/drive/\""}) {
        SCOPED_TRACE(script);
        ShellScript shell;
        MakeDrive(shell);
        ASSERT_TRUE(shell.Start(script));
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines, 20000), 0) << shell.tmux->ScreenText();
        EXPECT_TRUE(lines.empty()) << shell.tmux->ScreenText();
        EXPECT_EQ(shell.Read("drive/TCREST.TRE"), "\\\r\n\\DOS\r\n\\DOS\\UTIL\r\n\\GAMES\r\n");
        EXPECT_EQ(TreeFiles(shell), std::vector<std::string>{"drive/TCREST.TRE"});
    }
}

TEST(TreeBuilderShell, AFolderThatCannotBeTheDriveIsRefusedBeforeAnyWalk) {
    struct Case {
        const char* script;
        const char* line;
    };
    const Case cases[] = {
        {"\"$T\" nosuch", "tcresttr: nosuch: No such file or directory"},
        {"\"$T\" plain.txt", "tcresttr: plain.txt: Not a directory"},
        {"TCREST_DRIVE=\"$PWD/drive\" \"$T\" drive/nosuch", "tcresttr: drive/nosuch: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ShellScript shell;
        MakeDrive(shell);
        shell.Write("plain.txt", "not a folder\n");
        ASSERT_TRUE(shell.Start(c.script));
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines), 1) << shell.tmux->ScreenText();
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_TRUE(TreeFiles(shell).empty());
    }
}

// In a terminal: the two lines and the key as before, then the folder named.
TEST(TreeBuilderShell, ARootThatCannotBeReachedNamesTheFolderAndExitsWithOne) {
    struct Case {
        const char* drive;
        const char* reason;
    };
    for (const Case& c : {Case{"nosuch", "No such file or directory"}, Case{"plain.txt", "Not a directory"}}) {
        SCOPED_TRACE(c.drive);
        ShellScript shell;
        shell.Write("plain.txt", "not a folder\n");
        ASSERT_TRUE(shell.Start("\"$T\"", {{"TCREST_DRIVE", c.drive}}));
        ASSERT_TRUE(shell.tmux->WaitForText("PRESS ANY KEY TO ABORT TREE ACCESS...", Patience))
            << shell.tmux->ScreenText();
        EXPECT_EQ(shell.tmux->ScreenText().find("tcresttr:"), std::string::npos);
        shell.tmux->SendKeys("Enter");
        std::vector<std::string> lines;
        EXPECT_EQ(shell.WaitForStatus(lines), 1) << shell.tmux->ScreenText();
        EXPECT_EQ(lines, (std::vector<std::string>{"ROOT DIRECTORY NOT FOUND ON CURRENT DRIVE",
                                                   "PRESS ANY KEY TO ABORT TREE ACCESS...",
                                                   std::string("tcresttr: ") + c.drive + ": " + c.reason}));
    }
}

// Without a terminal (a session of its own), as cron runs it: the standard output
// ends with a line end, and the line goes to the standard error.
TEST(TreeBuilderShell, WithoutATerminalTheRootsFailureEndsItsLines) {
    ShellScript shell;
    ASSERT_TRUE(shell.Start("TCREST_DRIVE=nosuch setsid -w \"$T\" </dev/null >out 2>err"));
    std::vector<std::string> lines;
    EXPECT_EQ(shell.WaitForStatus(lines), 1) << shell.tmux->ScreenText();
    EXPECT_EQ(shell.Read("out"), "\nROOT DIRECTORY NOT FOUND ON CURRENT DRIVE\nPRESS ANY KEY TO ABORT TREE ACCESS...\n");
    EXPECT_EQ(shell.Read("err"), "tcresttr: nosuch: No such file or directory\n");
}

TEST(TreeBuilderShell, ATreeFileThatCannotBeWrittenGetsTheHostsReason) {
    ShellScript shell;
    MakeDrive(shell);
    shell.Write("drive/TCREST.TRE", "\\\r\n");
    chmod(shell.Path("drive/TCREST.TRE").c_str(), 0444);
    ASSERT_TRUE(shell.Start("\"$T\" drive"));
    std::vector<std::string> lines;
    EXPECT_EQ(shell.WaitForStatus(lines, 20000), 1) << shell.tmux->ScreenText();
    EXPECT_EQ(lines, (std::vector<std::string>{"CANNOT WRITE TREE FILE TCREST.TRE IN ROOT DIRECTORY",
                                               "tcresttr: drive/TCREST.TRE: Permission denied"}));
    EXPECT_EQ(shell.Read("drive/TCREST.TRE"), "\\\r\n");
    chmod(shell.Path("drive/TCREST.TRE").c_str(), 0644);
}

}  // namespace
