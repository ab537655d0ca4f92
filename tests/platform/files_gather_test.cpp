// Runs of 40h calls to one file, gathered for the host: every call answers with the
// count the host takes, every other call sees the file as written, and no end of
// the program loses a byte.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/platform/files_calls.h"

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

}  // namespace
