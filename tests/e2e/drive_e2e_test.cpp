// SPDX-License-Identifier: MIT
// The built programs on drives with awkward names, an old tree file's mode, and
// a directory swapped for a link to outside while they run: tcresttr without a
// terminal, as from a script; tcrestvw in tmux.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/scratch_folder.h"
#include "tests/e2e/tmux_session.h"
#include "tests/platform/drive/race_swapper.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder, removed at the end.
struct Folder : ScratchFolder {
    Folder() : ScratchFolder("tcrest-drive-e2e") {}
    // Names are relative to the folder and missing parents are made too, so "SWAP/IN1/IN2" gives
    // three levels; a directory that already exists is no error.
    void MakeDirs(std::initializer_list<const char*> dirs) const {
        for (const char* dir : dirs) fs::create_directories(path + "/" + dir);
    }
    // A file that is missing or cannot be opened reads as an empty string, so a caller sees a
    // failed comparison, not an exception.
    std::string Read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// tcresttr on `drive`, from its root, without a terminal; its exit code.
int RunTreeBuilder(const Folder& drive) {
    pid_t child = fork();
    if (child == 0) {
        // A new session has no controlling terminal, so the program cannot reach the test's own
        // terminal through /dev/tty either.
        setsid();
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("TCREST_DRIVE", drive.path.c_str(), 1);
        unsetenv("TERM");
        // 126 marks a drive that could not be entered and 127 a program that could not be started.
        // _exit keeps the child from running the test process's exit handlers and flushing its
        // copied buffers.
        if (chdir(drive.path.c_str()) != 0) _exit(126);
        execl(TCRESTTR_PATH, "tcresttr", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A death by signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DriveEndToEnd, WildcardNamesAreRecordedAndControlBytesAreNot) {
    Folder drive;
    drive.MakeDirs({"*star/inner", "**", "a*b", "esc\x1b[31m/below", "bell\x07"});
    ASSERT_EQ(RunTreeBuilder(drive), 0);
    // The order is by byte value, not by creation: "**" comes before "*star" because '*' (0x2A) is
    // below 's'. "below" has a plain name but is absent along with its parent, whose name holds an
    // escape byte.
    EXPECT_EQ(drive.Read("TCREST.TRE"), "\\\r\n\\**\r\n\\*star\r\n\\*star\\inner\r\n\\a*b\r\n");
}

TEST(DriveEndToEnd, ReplacedTreeFileKeepsItsMode) {
    Folder drive;
    drive.MakeDirs({"DOS"});
    std::ofstream(drive.path + "/TCREST.TRE") << "old";
    ASSERT_EQ(chmod((drive.path + "/TCREST.TRE").c_str(), 0640), 0);
    ASSERT_EQ(RunTreeBuilder(drive), 0);
    EXPECT_EQ(drive.Read("TCREST.TRE"), "\\\r\n\\DOS\r\n");
    struct stat st;
    ASSERT_EQ(stat((drive.path + "/TCREST.TRE").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(DriveEndToEnd, SwappedDirectoryNeverBringsOutsideNamesIntoTheTree) {
    Folder drive, outside;
    drive.MakeDirs({"SWAP/IN1/IN2", "SWAP/IN3", "KEEP"});
    for (const char* dir : {"OUT1/OUT2", "OUT3"}) fs::create_directories(outside.path + "/" + dir);
    // Declared after both folders, so it is destroyed before they are removed.
    RaceSwapper swapper(drive.path + "/SWAP", drive.path + "/SWAP.LNK", outside.path);
    ASSERT_TRUE(swapper.ok()) << "no atomic exchange of names here";
    // Each run ends with the program's closing pause: a few runs here, hundreds in-process.
    for (int run = 0; run < 10; ++run) {
        ASSERT_EQ(RunTreeBuilder(drive), 0) << "run " << run;
        std::string tree = drive.Read("TCREST.TRE");
        // Every name outside contains "OUT" and no name on the drive does, so one search covers
        // them all.
        ASSERT_EQ(tree.find("OUT"), std::string::npos) << "run " << run << ":\n" << tree;
    }
}

TEST(DriveEndToEnd, SwappedDirectoryNeverShowsOutsideDataInTheViewer) {
    Folder drive, outside;
    drive.MakeDirs({"SWAP"});
    std::ofstream(drive.path + "/SWAP/FILE.TXT") << "INSIDE DATA\r\n";
    std::ofstream(outside.path + "/FILE.TXT") << "OUTSIDE DATA\r\n";
    RaceSwapper swapper(drive.path + "/SWAP", drive.path + "/SWAP.LNK", outside.path);
    ASSERT_TRUE(swapper.ok()) << "no atomic exchange of names here";
    TmuxSession::Options options;
    options.workDir = drive.path;
    options.env["TCREST_DRIVE"] = drive.path;
    // "DATA" is in both files' text, so a leak also ends the wait and is then caught by the check
    // below, not by the time-out.
    auto settled = [](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
            if (row.find("DATA") != std::string::npos || row.find("Could not access") != std::string::npos) return true;
        }
        return false;
    };
    int inside = 0;
    for (int run = 0; run < 20; ++run) {
        TmuxSession tmux({TCRESTVW_PATH, "SWAP\\FILE.TXT"}, options);
        ASSERT_TRUE(tmux.Started());
        ASSERT_TRUE(tmux.WaitFor(settled, 10000)) << tmux.ScreenText();
        inside += tmux.ScreenText().find("INSIDE DATA") != std::string::npos ? 1 : 0;
        ASSERT_EQ(tmux.ScreenText().find("OUTSIDE"), std::string::npos) << "run " << run << ":\n" << tmux.ScreenText();
    }
    // Runs that end in "Could not access" pass the loop; without this count, a viewer that never
    // opened the file would pass too.
    EXPECT_GT(inside, 0) << "the file was never there to show";
}

}  // namespace
