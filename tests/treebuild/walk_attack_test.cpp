// SPDX-License-Identifier: MIT
// The walk when the drive changes under it or the host fails it: a directory
// moved out mid-walk, a directory swapped for a link after it was listed, a
// bind mount, a low descriptor limit at the deepest path recorded, a failing
// disk. Nothing from outside is recorded, nothing twice, and a failed walk
// never replaces a good TCREST.TRE.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/machine/end_message.h"
#include "tests/platform/in_child.h"
#include "tests/treebuild/tree_fixture.h"

namespace {

namespace fs = std::filesystem;

// The records of a tree file, in order.
std::vector<std::string> Records(const std::string& tree) {
    std::vector<std::string> records;
    for (std::size_t at = 0, end; (end = tree.find("\r\n", at)) != std::string::npos; at = end + 2) {
        records.push_back(tree.substr(at, end - at));
    }
    return records;
}

TEST(WalkAttack, DirectoryMovedOutMidWalkIsNotWalkedOn) {
    headless::TempDir drive, outside;
    drive.MakeDir("A/B");
    treetest::BootOn(drive);
    bool moved = false;
    treetest::WatchDuringRun([&] {
        if (moved || treetest::Inside(10) != " C:\\A") return;
        fs::rename(drive.path() + "/A", outside.path() + "/A_moved");
        fs::create_directories(outside.path() + "/A_moved/B/OUTSIDE1/OUTSIDE2");
        moved = true;
    });
    EXPECT_EQ(treetest::RunTree(), 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(Records(drive.Read("TCREST.TRE")), (std::vector<std::string>{"\\", "\\A", "\\A\\B"}));
}

// After the root is listed, H is moved away and a link to Target put in its
// place: the change into H does not follow it, so Target is walked once.
TEST(WalkAttack, DirectorySwappedForALinkIsNotFollowed) {
    headless::TempDir drive;
    drive.MakeDir("H");
    drive.MakeDir("Target/Deep1/Deep2");
    treetest::BootOn(drive);
    bool swapped = false;
    treetest::WatchDuringRun([&] {
        if (swapped || EntryCount < 2 || CurrentEntry != 0) return;
        fs::rename(drive.path() + "/H", drive.path() + "/H.real");
        fs::create_directory_symlink("Target", drive.path() + "/H");
        swapped = true;
    });
    EXPECT_EQ(treetest::RunTree(), 0);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(Records(drive.Read("TCREST.TRE")),
              (std::vector<std::string>{"\\", "\\H", "\\Target", "\\Target\\Deep1", "\\Target\\Deep1\\Deep2"}));
}

TEST(WalkAttack, BindMountIsRecordedButNotWalked) {
    headless::TempDir drive, outside;
    drive.MakeDir("X");
    drive.MakeDir("Y/Z");
    outside.MakeDir("odir1/odir2");
    child_test::ChildRun run = child_test::InChild([&](std::string& report) {
        if (!child_test::OwnMounts(report)) return child_test::Skipped;
        if (mount(outside.path().c_str(), (drive.path() + "/X").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            report = "no bind mount here";
            return child_test::Skipped;
        }
        const int code = treetest::RunTreeOn(drive);
        report = std::to_string(code) + " " + drive.Read("TCREST.TRE");
        return 0;
    });
    SKIP_IF_CHILD_SKIPPED(run);
    EXPECT_EQ(run.report, "0 " + treetest::TreeText({"\\", "\\X", "\\Y", "\\Y\\Z"}));
}

// The deepest path the tree builder records, 31 levels, under a limit of 16
// descriptors: the walk keeps a fixed few whatever the depth.
TEST(WalkAttack, DeepestPathsNeedFewDescriptors) {
    headless::TempDir drive;
    std::string path = "D";
    for (int level = 1; level < 31; ++level) path += "/D";
    drive.MakeDir(path);
    for (rlim_t most : {16, 32}) {
        child_test::ChildRun run = child_test::InChild([&](std::string& report) {
            rlimit limit{most, most};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return child_test::Skipped;
            report = std::to_string(treetest::RunTreeOn(drive));
            return 0;
        });
        SKIP_IF_CHILD_SKIPPED(run);
        EXPECT_EQ(run.report, "0") << most;
        EXPECT_EQ(Records(drive.Read("TCREST.TRE")).size(), 32u) << most;
    }
}

// A disk that fails the reading of directories: the program ends with the
// reason, and the older TCREST.TRE stays byte for byte.
TEST(WalkAttack, FailingDiskLeavesTheOlderTree) {
    headless::TempDir drive;
    drive.MakeDir("A/B");
    const std::string old = treetest::TreeText({"\\", "\\OLD"});
    drive.MakeFile("TCREST.TRE", old);
    child_test::ChildRun run = child_test::InChild([&](std::string& report) {
        treetest::BootOn(drive);
        if (!child_test::FailHostCalls(__NR_getdents64, EIO, report)) return child_test::Skipped;
        const int exitCode = treetest::RunTree();
        report = std::to_string(exitCode) + " " + EndMessage();
        return 0;
    });
    SKIP_IF_CHILD_SKIPPED(run);
    EXPECT_EQ(run.report, "1 find first C:\\*.: Input/output error");
    EXPECT_EQ(drive.Read("TCREST.TRE"), old);
    EXPECT_EQ(treetest::Names(drive.path()), (std::vector<std::string>{"A", "TCREST.TRE"}));
}

}  // namespace
