// SPDX-License-Identifier: MIT
// The commit of a file that replaces another (5Ah, 40h, 68h, 3Eh, 56h) under
// attack and under a host that refuses: the file swapped in by another user is
// never touched, the old file's mode and owner are kept through the new file's
// descriptor or the replace fails, and a file of 5Ah leaves nothing behind.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dos/unique_files.h"
#include "platform/machine/ending_signals.h"
#include "tests/platform/dos/link_swap.h"
#include "tests/platform/drive_fixture.h"
#include "tests/platform/in_child.h"

using namespace files_test;

namespace {

constexpr unsigned OtherUser = 65534;

// Another user who may write the drive, swapping a hard link of `victim` in
// for each new file of its root, on a thread of its own.
class LinkSwapper {
public:
    LinkSwapper(const std::string& dir, const std::string& victim) : dir_(dir), victim_(victim) {
        watch_ = link_swap::Watch(dir, IN_NONBLOCK);
        if (watch_ >= 0) thread_ = std::thread([this] {
            // This thread alone acts as the other user towards the file system.
            syscall(SYS_setfsgid, OtherUser);
            syscall(SYS_setfsuid, OtherUser);
            while (!stop_) link_swap::SwapNewFiles(watch_, dir_, victim_);
        });
    }
    ~LinkSwapper() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (watch_ >= 0) close(watch_);
    }
    bool ok() const { return thread_.joinable(); }

private:
    std::string dir_, victim_;
    int watch_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class TreeCommit : public DriveTest {
protected:
    void SetUp() override {
        drive.MakeFile("TCREST.TRE", "old tree\r\n");
        Boot();
    }

    // 5Ah in the root, `text` written and committed, the handle closed; the name 5Ah gave.
    std::string MakeUnique(const std::string& text) {
        char buffer[80] = "\\";
        CallBuffers buffers;
        buffers.ds = buffer;
        buffers.dsSize = sizeof buffer;
        CpuRegs regs = Dos(0x5A00, 0, 0, 0, buffers);
        EXPECT_DOS_OK(regs);
        if (Carry(regs)) return "";
        EXPECT_DOS_OK(Write(regs.AX, text));
        EXPECT_DOS_OK(Commit(regs.AX));
        EXPECT_DOS_OK(Close(regs.AX));
        return buffer;
    }
    // The unique file made and renamed over TCREST.TRE: the rename's result.
    CpuRegs Replace(const std::string& text) { return Rename(MakeUnique(text), "\\TCREST.TRE"); }

    struct stat HostStat(const std::string& path) const {
        struct stat st{};
        lstat(path.c_str(), &st);
        return st;
    }
    // The root's names but the fixture's own.
    std::vector<std::string> Strays() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(drive.path())) {
            if (e.path().filename() != "TCREST.TRE") names.push_back(e.path().filename());
        }
        return names;
    }
};

// The file swapped in lies outside the drive, is writable by all and is another's.
TEST_F(TreeCommit, FileSwappedInByAnotherIsNeverTouched) {
    headless::TempDir outside;
    const std::string victim = outside.MakeFile("victim.txt", "victim");
    ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
    ASSERT_EQ(chmod(Host("TCREST.TRE").c_str(), 0640), 0);
    if (chown(Host("TCREST.TRE").c_str(), OtherUser, OtherUser) != 0 ||
        chown(drive.path().c_str(), OtherUser, OtherUser) != 0) {
        GTEST_SKIP() << "cannot give a file to another user";
    }
    const struct stat before = HostStat(victim);
    LinkSwapper attacker(drive.path(), victim);
    ASSERT_TRUE(attacker.ok());
    for (int run = 0; run < 40; ++run) {
        // As the tree builder does: the temporary file deleted when the rename fails.
        const struct stat old = HostStat(Host("TCREST.TRE"));
        const std::string temporary = MakeUnique("new tree\r\n");
        const CpuRegs regs = Rename(temporary, "\\TCREST.TRE");
        if (Carry(regs)) Delete(temporary);
        const struct stat tree = HostStat(Host("TCREST.TRE"));
        EXPECT_NE(tree.st_ino, before.st_ino) << "run " << run;
        if (Carry(regs)) {
            EXPECT_EQ(drive.Read("TCREST.TRE"), run == 0 ? "old tree\r\n" : "new tree\r\n") << "run " << run;
        } else {
            // The replaced file's owner and mode (0640, the other user's).
            EXPECT_EQ(drive.Read("TCREST.TRE"), "new tree\r\n") << "run " << run;
            EXPECT_EQ(tree.st_mode & 07777, old.st_mode & 07777) << "run " << run;
            EXPECT_EQ(tree.st_uid, old.st_uid) << "run " << run;
        }
        const struct stat after = HostStat(victim);
        ASSERT_EQ(after.st_mode, before.st_mode) << "run " << run;
        ASSERT_EQ(after.st_uid, before.st_uid) << "run " << run;
        ASSERT_EQ(after.st_gid, before.st_gid) << "run " << run;
        ASSERT_EQ(outside.Read("victim.txt"), "victim") << "run " << run;
        for (const std::string& name : Strays()) std::filesystem::remove_all(Host(name));
    }
}

// Without /proc the old file's mode is kept as with it: through the descriptor.
TEST_F(TreeCommit, ModeIsKeptWithoutProc) {
    child_test::ChildRun run = child_test::InChild([&](std::string& report) {
        if (!child_test::OwnMounts(report)) return child_test::Skipped;
        if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
            report = "cannot hide /proc";
            return child_test::Skipped;
        }
        Chmod("TCREST.TRE", 0600);
        Boot();
        const CpuRegs regs = Replace("new tree\r\n");
        report = (Carry(regs) ? "refused " : "") + std::to_string(HostStat(Host("TCREST.TRE")).st_mode & 07777);
        return 0;
    });
    SKIP_IF_CHILD_SKIPPED(run);
    EXPECT_EQ(run.report, std::to_string(0600));
    EXPECT_EQ(drive.Read("TCREST.TRE"), "new tree\r\n");
}

// A user who may write the drive but not give files to others: the replace of
// another's file fails, and that file stays as it was.
TEST_F(TreeCommit, OwnerThatCannotBeKeptFailsTheReplace) {
    ASSERT_EQ(chmod(drive.path().c_str(), 0777), 0);
    Chmod("TCREST.TRE", 0666);
    child_test::ChildRun run = child_test::InChild([&](std::string& report) {
        if (!child_test::BecomeUser(65534, report)) return child_test::Skipped;
        Boot();
        const CpuRegs regs = Replace("new tree\r\n");
        report = Carry(regs) ? "refused " + std::to_string(regs.AX) : "replaced";
        return 0;
    });
    SKIP_IF_CHILD_SKIPPED(run);
    EXPECT_EQ(run.report, "refused 5");
    EXPECT_EQ(drive.Read("TCREST.TRE"), "old tree\r\n");
    EXPECT_EQ(HostStat(Host("TCREST.TRE")).st_uid, 0u);
}

// A file of 5Ah has no name on the host until a call could see it, and is its
// owner's alone until it is renamed: a program killed before leaves nothing.
TEST_F(TreeCommit, UniqueFileLeavesNothingBehindAndIsPrivateUntilRenamed) {
    child_test::ChildRun run = child_test::InChild([&](std::string&) {
        MakeUnique("half a tree");
        _exit(0);   // as if killed: no clean-up of any kind runs
        return 0;
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(Strays(), std::vector<std::string>{});

    const std::string name = MakeUnique("a file");
    EXPECT_EQ(Strays(), std::vector<std::string>{});
    const CpuRegs opened = Open(name, 0);   // a call that names it: now it has its name
    EXPECT_DOS_OK(opened);
    Close(opened.AX);
    EXPECT_EQ(Strays(), std::vector<std::string>{name.substr(1)});
    EXPECT_EQ(HostStat(Host(name.substr(1))).st_mode & 0777, 0600u);
    EXPECT_DOS_OK(Rename(name, "KEPT.TXT"));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(HostStat(Host("KEPT.TXT")).st_mode & 0777, 0666u & ~mask);
    EXPECT_EQ(drive.Read("KEPT.TXT"), "a file");
}

// Where others may move names in the directory, a file of 5Ah is renamed from a
// private directory made beside it: removed after the rename, and by an ending
// signal that comes between.
TEST_F(TreeCommit, RenamedFromAPrivateDirectoryWhereOthersMayMoveNames) {
    const struct {
        mode_t rootMode;
        bool staged;
    } cases[] = {{0755, false}, {0777, true}, {0770, true}, {01777, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rootMode);
        ASSERT_EQ(chmod(drive.path().c_str(), c.rootMode), 0);
        const std::string name = MakeUnique("new tree\r\n");
        int slot = 0;
        while (slot < 8 && name.substr(1) != files::UniqueFileIn(slot).name) ++slot;
        ASSERT_LT(slot, 8);
        int fromDir = -1;
        ASSERT_TRUE(files::NameUniqueFileToRename(slot, fromDir));
        const std::vector<std::string> named = Strays();
        ASSERT_EQ(named.size(), 1u);
        if (c.staged) {
            EXPECT_EQ(named[0], ".tcrest-" + name.substr(1) + "-0");
            EXPECT_EQ(HostStat(Host(named[0])).st_mode & 0777, 0700u);
            EXPECT_EQ(HostStat(Host(named[0] + "/" + name.substr(1))).st_size, 10);
        } else {
            EXPECT_EQ(named[0], name.substr(1));
        }
        ending::RunSteps();
        EXPECT_EQ(Strays(), std::vector<std::string>{});
        files::ForgetUniqueFiles();

        EXPECT_DOS_OK(Replace("new tree\r\n"));
        EXPECT_EQ(Strays(), std::vector<std::string>{});
        EXPECT_EQ(drive.Read("TCREST.TRE"), "new tree\r\n");
    }
}

TEST_F(TreeCommit, UniqueFileKeptAtTheProgramsEnd) {
    const std::string name = MakeUnique("kept");
    EXPECT_EQ(headless::RunToEnd([] { Dos(0x4C00); }), 0);
    EXPECT_EQ(drive.Read(name.substr(1)), "kept");
    EXPECT_DOS_OK(Delete(MakeUnique("deleted")));   // deleted before it ever had a name
    EXPECT_EQ(Strays(), std::vector<std::string>{name.substr(1)});
}

}  // namespace
