// SPDX-License-Identifier: MIT
// The tree file: its bytes, its order, and the safe replacement of an older one.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "library/window/window.h"
#include "tests/treebuild/tree_fixture.h"

namespace {

using headless::TempDir;
using treetest::Names;
using treetest::RunTreeOn;
using treetest::TreeText;

// Each test fills a temporary folder that serves as drive C:, runs the tree builder on it and
// compares the bytes of TCREST.TRE with the expected records. The failure cases also check the
// exit code 1, this console message, and that the root holds what it held before. Tests that need
// a start directory or act in mid-run call BootOn first and then RunTree; the others use
// RunTreeOn.
const char WriteFailure[] = "CANNOT WRITE TREE FILE TCREST.TRE IN ROOT DIRECTORY\r\n";

void MakeExampleDrive(TempDir& drive) {
    for (const char* dir : {"DOS/UTIL", "GAMES", "A/X", "A-B"}) drive.MakeDir(dir);
}

// Whole paths are compared, so \A-B comes between \A and its child \A\X: the hyphen (2Dh) sorts
// before the backslash (5Ch).
const std::string ExampleTree = TreeText({"\\", "\\A", "\\A-B", "\\A\\X", "\\DOS", "\\DOS\\UTIL", "\\GAMES"});

TEST(TreeFile, ExampleDriveGivesItsSevenLines) {
    TempDir drive;
    MakeExampleDrive(drive);
    EXPECT_EQ(RunTreeOn(drive), 0);
    EXPECT_EQ(drive.Read("TCREST.TRE"), ExampleTree);
    // Nothing else is left in the root: no temporary file.
    EXPECT_EQ(Names(drive.path()), (std::vector<std::string>{"A", "A-B", "DOS", "GAMES", "TCREST.TRE"}));
}

TEST(TreeFile, DriveWithoutSubdirectoriesHoldsTheRootLineOnly) {
    TempDir drive;
    drive.MakeFile("README", "a file, not a directory\n");
    EXPECT_EQ(RunTreeOn(drive), 0);
    EXPECT_EQ(drive.Read("TCREST.TRE"), std::string("\x5C\x0D\x0A"));
}

TEST(TreeFile, NamesKeepTheirBytesAndSortWithoutCase) {
    TempDir drive;
    for (const char* dir : {"zeta", "Alpha", "beta/Gamma", "beta/delta", "_under", "1st"}) drive.MakeDir(dir);
    EXPECT_EQ(RunTreeOn(drive), 0);
    // a-z count as A-Z; '_' (5Fh) sorts after the letters, digits before them.
    EXPECT_EQ(drive.Read("TCREST.TRE"),
              TreeText({"\\", "\\1st", "\\Alpha", "\\beta", "\\beta\\delta", "\\beta\\Gamma", "\\zeta", "\\_under"}));
}

TEST(TreeFile, LongerOlderTreeFileIsReplacedWhole) {
    TempDir drive;
    drive.MakeDir("ONLY");
    // The new tree takes only 10 bytes, so any of the 5,000 old ones left behind it would show.
    drive.MakeFile("TCREST.TRE", std::string(5000, 'x'));
    EXPECT_EQ(RunTreeOn(drive), 0);
    EXPECT_EQ(drive.Read("TCREST.TRE"), TreeText({"\\", "\\ONLY"}));
}

TEST(TreeFile, LandsInTheRootAndTheStartDirectoryIsCurrentAgain) {
    TempDir drive;
    MakeExampleDrive(drive);
    treetest::BootOn(drive, treetest::StartIn("DOS/UTIL"));
    EXPECT_EQ(treetest::RunTree(), 0);
    EXPECT_EQ(drive.Read("TCREST.TRE"), ExampleTree);
    EXPECT_FALSE(drive.Exists("DOS/UTIL/TCREST.TRE"));
    // CurDir is read afresh after the run, so the check does not rest on a value left from before
    // it.
    headless::Run([] { ReadCurrentDir(); });
    EXPECT_STREQ(CurDir, "C:\\DOS\\UTIL");
}

TEST(TreeFile, SymbolicLinkNamedTreeFileIsReplacedAndItsTargetKept) {
    TempDir drive;
    TempDir elsewhere;
    drive.MakeDir("ONLY");
    std::string target = elsewhere.MakeFile("precious.txt", "keep me\n");
    std::filesystem::create_symlink(target, drive.path() + "/TCREST.TRE");
    EXPECT_EQ(RunTreeOn(drive), 0);
    // is_symlink looks at the name itself without following it, so this fails if the tree was
    // written through the link.
    EXPECT_FALSE(std::filesystem::is_symlink(drive.path() + "/TCREST.TRE"));
    EXPECT_EQ(drive.Read("TCREST.TRE"), TreeText({"\\", "\\ONLY"}));
    EXPECT_EQ(elsewhere.Read("precious.txt"), "keep me\n");
}

TEST(TreeFile, ReadOnlyTreeFileIsLeftAsItWas) {
    TempDir drive;
    MakeExampleDrive(drive);
    std::string old = drive.MakeFile("TCREST.TRE", "\\\r\n\\OLD\r\n");
    // On the host a rename needs write permission on the directory, not on the file it replaces,
    // so the mode of the old file has to be respected separately.
    ASSERT_EQ(chmod(old.c_str(), 0444), 0);
    EXPECT_EQ(RunTreeOn(drive), 1);
    EXPECT_EQ(headless::ConsoleOutput(), WriteFailure);
    EXPECT_EQ(drive.Read("TCREST.TRE"), "\\\r\n\\OLD\r\n");
    EXPECT_EQ(Names(drive.path()), (std::vector<std::string>{"A", "A-B", "DOS", "GAMES", "TCREST.TRE"}));
    // The screen was tidied as at a normal end: no window left, cursor back.
    EXPECT_EQ(WindowCount, 0);
    EXPECT_FALSE(headless::CursorHidden());
}

// A file size limit makes the platform's writes come back short, as on a full disk.
TEST(TreeFile, ShortWriteLeavesTheOlderFileAndNoTemporaryFile) {
    TempDir drive;
    MakeExampleDrive(drive);
    drive.MakeFile("TCREST.TRE", "OLD TREE\r\n");
    // The size limit and the ignored signal hold for the whole process, so a child takes them and
    // the later tests run without them.
    const treetest::ChildReport child = treetest::RunInChild([&](std::string& out) {
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that
        // the program can report.
        signal(SIGXFSZ, SIG_IGN);
        // The example tree needs 44 bytes, so the limit of 20 is reached partway through the file.
        rlimit limit{20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = RunTreeOn(drive);
        out = headless::ConsoleOutput();
        // A negative code becomes 100, which cannot be mistaken for the expected 1.
        return code < 0 ? 100 : code;
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out, WriteFailure);
    EXPECT_EQ(drive.Read("TCREST.TRE"), "OLD TREE\r\n");
    EXPECT_EQ(Names(drive.path()), (std::vector<std::string>{"A", "A-B", "DOS", "GAMES", "TCREST.TRE"}));
}

// The root vanishes between the walk and the writing: nothing is written, the
// failure is reported.
TEST(TreeFile, RootGoneAtWritingTimeIsReported) {
    TempDir drive;
    drive.MakeDir("ONLY");
    std::string moved = drive.path() + ".moved";
    treetest::BootOn(drive);
    bool walked = false;
    bool gone = false;
    treetest::WatchDuringRun([&] {
        // A second rename would throw, as the folder has already moved.
        if (gone) return;
        bool progress = treetest::Inside(9).find("Processing") != std::string::npos;
        if (progress) walked = true;
        // The progress text must have been seen and then gone; its absence alone is also true
        // before the walk begins.
        if (walked && !progress) {
            std::filesystem::rename(drive.path(), moved);
            gone = true;
        }
    });
    EXPECT_EQ(treetest::RunTree(), 1);
    // Stops here if the folder never moved, since renaming it back would then throw.
    ASSERT_TRUE(gone);
    std::filesystem::rename(moved, drive.path());
    EXPECT_EQ(headless::ConsoleOutput(), WriteFailure);
    EXPECT_EQ(Names(drive.path()), std::vector<std::string>{"ONLY"});
}

}  // namespace
