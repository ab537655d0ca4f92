// SPDX-License-Identifier: MIT
// Runs of 40h calls to one file, gathered for the host: every call answers with the
// count the host takes, every other call sees the file as written, and no end of
// the program loses a byte.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/platform/drive_fixture.h"

using namespace files_test;

namespace {

class FilesGather : public DriveTest {
protected:
    void SetUp() override { Boot(); }

    uint16_t CreateOk(const std::string& name) {
        CpuRegs regs = Create(name);
        EXPECT_DOS_OK(regs);
        return regs.AX;
    }

    // Writes `count` numbered records, each answering with its full length; their text.
    static std::string WriteRecords(uint16_t handle, int first, int count) {
        std::string all;
        for (int n = first; n < first + count; ++n) {
            const std::string record = "record " + std::to_string(n) + "\r\n";
            CpuRegs regs = Write(handle, record);
            EXPECT_DOS_OK(regs);
            EXPECT_EQ(regs.AX, record.size());
            all += record;
        }
        return all;
    }

    // The process's write() calls so far; -1 where the kernel does not count them.
    static long HostWrites() {
        std::ifstream io("/proc/self/io");
        std::string key;
        long value;
        while (io >> key >> value) {
            if (key == "syscw:") return value;
        }
        return -1;
    }
};

TEST_F(FilesGather, EveryOtherCallSeesTheFileAsWritten) {
    const uint16_t handle = CreateOk("run.txt");
    const long before = HostWrites();
    std::string expected = WriteRecords(handle, 0, 1000);
    const long after = HostWrites();
    if (before >= 0) {
        EXPECT_LT(after - before, 10) << "one host write per call or more";
    }

    // Another handle reads what was written.
    CpuRegs other = Open("run.txt", 0);
    ASSERT_FALSE(Carry(other));
    std::string text;
    EXPECT_DOS_OK(Read(other.AX, 60000, text));
    EXPECT_EQ(text, expected);
    EXPECT_DOS_OK(Close(other.AX));

    // The position, a read back through the same handle, a commit and the end.
    expected += WriteRecords(handle, 1000, 50);
    CpuRegs position = Seek(handle, 1, 0);
    EXPECT_DOS_OK(position);
    EXPECT_EQ(Position(position), expected.size());
    expected += WriteRecords(handle, 1050, 50);
    EXPECT_DOS_OK(Seek(handle, 0, 0));
    EXPECT_DOS_OK(Read(handle, 60000, text));
    EXPECT_EQ(text, expected);
    expected += WriteRecords(handle, 1100, 50);
    EXPECT_DOS_OK(Commit(handle));
    EXPECT_EQ(drive.Read("run.txt"), expected);
    expected += WriteRecords(handle, 1150, 50);
    EXPECT_DOS_OK(Close(handle));
    EXPECT_EQ(drive.Read("run.txt"), expected);
    // The space reserved for the gathering is given back.
    struct stat st;
    ASSERT_EQ(stat(Host("run.txt").c_str(), &st), 0);
    EXPECT_LT(st.st_blocks * 512, static_cast<long>(expected.size()) + 16384);
}

TEST_F(FilesGather, WritesInsideAFileAndZeroCountsAreTakenAsTheyCome) {
    drive.MakeFile("inside.txt", "0123456789");
    CpuRegs regs = Open("inside.txt", 2);
    ASSERT_FALSE(Carry(regs));
    const uint16_t handle = regs.AX;
    EXPECT_EQ(Write(handle, "ab").AX, 2);
    EXPECT_EQ(Write(handle, "cd").AX, 2);
    EXPECT_EQ(drive.Read("inside.txt"), "abcd456789");
    EXPECT_DOS_OK(Seek(handle, 0, 10));
    EXPECT_EQ(Write(handle, "ef").AX, 2);
    EXPECT_EQ(Write(handle, "gh").AX, 2);
    EXPECT_DOS_OK(Seek(handle, 0, 12));
    EXPECT_EQ(Write(handle, "").AX, 0);   // CX = 0 cuts the file at its position
    EXPECT_DOS_OK(Close(handle));
    EXPECT_EQ(drive.Read("inside.txt"), "abcd456789ef");
}

// A file size limit cuts a run exactly where the host would cut each write.
TEST_F(FilesGather, FileSizeLimitCutsTheRunWhereTheHostWould) {
    const uint16_t handle = CreateOk("limited.txt");
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    uint16_t counts[5];
    for (uint16_t& count : counts) {
        CpuRegs regs = Write(handle, "abcd");
        EXPECT_DOS_OK(regs);
        count = regs.AX;
    }
    CpuRegs closed = Close(handle);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(std::vector<uint16_t>(counts, counts + 5), (std::vector<uint16_t>{4, 4, 2, 0, 0}));
    EXPECT_DOS_OK(closed);
    EXPECT_EQ(drive.Read("limited.txt"), "abcdabcdab");
}

// Ended in the middle of a run, by the program's end or by a signal, the file holds
// every byte that a call answered for.
TEST_F(FilesGather, NoEndLosesAGatheredByte) {
    const uint16_t handle = CreateOk("ended.txt");
    std::string expected;
    headless::Outcome outcome = headless::Run([&] {
        expected = WriteRecords(handle, 0, 300);
        Dos(0x4C00);
    });
    EXPECT_EQ(outcome.how, headless::Outcome::Ended);
    EXPECT_EQ(drive.Read("ended.txt"), expected);

    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Boot();
        const uint16_t signalled = CreateOk("signalled.txt");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WriteRecords(signalled, 0, 300);
            raise(sig);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(drive.Read("signalled.txt"), expected) << "signal " << sig;
    }
}

// A disk that fills up in the middle of a run: each call answers with what the host
// took, so the file holds exactly the bytes the calls answered for. The small disk
// is a tmpfs of 256 KiB in a mount namespace of the test's own.
TEST(FilesGatherFullDisk, EachCallAnswersWithWhatTheDiskTook) {
    headless::TempDir folder;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        if (mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=256k") != 0) _exit(77);
        headless::Setup setup;
        setup.driveRoot = folder.path();
        headless::Boot(setup);
        CpuRegs created = Create("FULL.DAT");
        if (Carry(created)) _exit(2);
        std::string answered;
        for (int n = 0; n < 300; ++n) {
            const std::string record(1000, static_cast<char>('a' + n % 26));
            CpuRegs regs = Write(created.AX, record);
            if (Carry(regs)) _exit(3);
            answered += record.substr(0, regs.AX);
        }
        Close(created.AX);
        std::ifstream in(folder.path() + "/FULL.DAT", std::ios::binary);
        const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (answered.size() >= 300000) _exit(4);   // the disk never filled
        _exit(onDisk == answered ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small disk here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file differs from what the calls answered for";
}

}  // namespace
