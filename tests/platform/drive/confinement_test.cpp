// SPDX-License-Identifier: MIT
// The root's confinement under what an attacker or a changing host can do: a
// link that climbs out of the root and back, a directory moved out of the
// root, a bind mount; no host call names a path outside the root; paths open
// the same where the kernel has no openat2.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/drive/beneath.h"
#include "platform/headless/host_call_watch.h"
#include "tests/platform/drive_fixture.h"
#include "tests/platform/in_child.h"

using namespace files_test;

namespace {

// A drive beside a folder outside it, both in one folder: base/drv, base/outside.
class Confinement : public ::testing::Test {
protected:
    headless::TempDir base;
    std::string root, outside;

    void SetUp() override {
        root = RealPath(base.MakeDir("drv"));
        outside = RealPath(base.MakeDir("outside"));
        base.MakeFile("drv/FILE.TXT", "inside");
        base.MakeFile("drv/A/B/NOTE.TXT", "note");
        base.MakeFile("outside/FILE.TXT", "OUTSIDE");
        base.MakeDir("outside/odir1/odir2");
        Link("../outside/../drv/FILE.TXT", "detour.lnk");     // out by a folder that exists, and back
        Link("../nonexist/../drv/FILE.TXT", "nowhere.lnk");   // out by one that does not
        Link("../drv/FILE.TXT", "back.lnk");                  // straight back down the root's own path
        Link("A/../../drv/A/B", "backdir");
        Boot();
    }
    static std::string RealPath(const std::string& path) {
        char* real = realpath(path.c_str(), nullptr);
        std::string result = real != nullptr ? real : path;
        std::free(real);
        return result;
    }
    void Link(const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0) << name;
    }
    void Boot() {
        headless::Setup setup;
        setup.driveRoot = root;
        headless::Boot(setup);
    }
};

struct PathCase {
    const char* path;
    const char* result;   // contents, or "#" and the DOS error
};

// A link that leaves the root and comes back by another way answers as one
// whose way out does not exist: the answer tells nothing of what is outside.
const PathCase ClimbingLinks[] = {
    {"detour.lnk", "#2"},
    {"nowhere.lnk", "#2"},
    {"back.lnk", "inside"},
    {"backdir\\NOTE.TXT", "note"},
};

TEST_F(Confinement, LinksClimbingOutAnswerAlikeWhateverLiesOutside) {
    for (const PathCase& c : ClimbingLinks) EXPECT_EQ(ReadThrough(c.path), c.result) << c.path;
}

TEST_F(Confinement, NoHostCallNamesAPathOutsideTheRoot) {
    child_test::ChildRun run = child_test::InChild([&](std::string& report) {
        if (!headless::WatchHostCalls(report)) return child_test::Skipped;
        headless::WatchPathsBelow(root);
        for (const PathCase& c : ClimbingLinks) {
            if (ReadThrough(c.path) != c.result) report += std::string("answer changed for ") + c.path + "\n";
        }
        ChDir("\\A\\B");
        ChDir("..\\..\\..");
        ReadThrough("\\A\\B\\NOTE.TXT");
        headless::TransferArea area;
        PathCall(0x4E00, "\\A\\*.*", 0x10);
        headless::StopWatchingPaths();
        for (const std::string& call : headless::CallsOutside()) report += call + "\n";
        return 0;
    });
    SKIP_IF_CHILD_SKIPPED(run);
    EXPECT_TRUE(run.exited && run.code == 0);
    EXPECT_EQ(run.report, "");
}

// A directory moved out of the root while it is current, or on the way to
// one, is no longer entered nor read, whatever descriptor was kept of it.
TEST_F(Confinement, DirectoryMovedOutIsNoLongerReached) {
    base.MakeFile("drv/A/FILE.TXT", "a file");
    ASSERT_FALSE(Carry(ChDir("\\A")));
    headless::TransferArea area;
    ASSERT_FALSE(Carry(PathCall(0x4E00, "*.*", 0x10)));
    std::filesystem::rename(root + "/A", outside + "/A_moved");
    EXPECT_DOS_ERROR(ChDir("\\A\\B"), 3);
    EXPECT_DOS_ERROR(ChDir("B"), 3);
    EXPECT_EQ(ReadThrough("FILE.TXT"), "#3");
    EXPECT_EQ(ReadThrough("B\\NOTE.TXT"), "#3");
    EXPECT_DOS_ERROR(PathCall(0x4E00, "*.*", 0x10), 18);   // read again: from the root, where it is gone
}

// A bind mount of a folder outside onto a directory of the drive, on the same
// file system: listed, never entered.
void BindMountIsNotEntered(const std::string& root, const std::string& outside, bool nameByName) {
    child_test::ChildRun run = child_test::InChild([&](std::string& report) {
        if (!child_test::OwnMounts(report)) return child_test::Skipped;
        const std::string x = root + "/X";
        if (mkdir(x.c_str(), 0755) != 0 || mount(outside.c_str(), x.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            report = "no bind mount here";
            return child_test::Skipped;
        }
        // A machine booted in the namespace: descriptors opened before it see none of its mounts.
        headless::Setup setup;
        setup.driveRoot = root;
        headless::Boot(setup);
        drive::ForceNameByName(nameByName);
        if (!Carry(ChDir("\\X"))) report += "entered \\X\n";
        if (!Carry(ChDir("\\X\\odir1"))) report += "entered \\X\\odir1\n";
        headless::TransferArea area;
        if (Carry(PathCall(0x4E00, "\\X", 0x10)) || area.Name() != "X") report += "\\X not listed\n";
        drive::ForceNameByName(false);
        return 0;
    });
    SKIP_IF_CHILD_SKIPPED(run);
    EXPECT_TRUE(run.exited && run.code == 0);
    EXPECT_EQ(run.report, "");
}

TEST_F(Confinement, BindMountIsListedButNotEntered) { BindMountIsNotEntered(root, outside, false); }
TEST_F(Confinement, BindMountIsNotEnteredWithoutOpenat2) { BindMountIsNotEntered(root, outside, true); }

}  // namespace
