// SPDX-License-Identifier: MIT
// Host faults during a DOS call end the program as DOS's "Abort" of a critical
// error does: exit code 1, one line naming the call, the DOS path and the
// host's reason, the temporary files removed. "Not found" and "access denied"
// stay the DOS answers they are.
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/machine/end_message.h"
#include "tests/platform/drive_fixture.h"
#include "tests/platform/in_child.h"

using namespace files_test;

namespace {

class CriticalError : public DriveTest {
protected:
    void SetUp() override {
        drive.MakeFile("FILE.TXT", "file");
        drive.MakeFile("Sub/NOTE.TXT", "note");
        Boot();
    }
    // Runs `calls` in a child with the host's `nr` failing with `error` from
    // `failFrom` on; the outcome and the end message, or the DOS answer.
    std::string Faulted(long nr, int error, const std::function<void()>& before, const std::function<std::string()>& calls) {
        child_test::ChildRun run = child_test::InChild([&](std::string& report) {
            before();
            if (!child_test::FailHostCalls(nr, error, report)) return child_test::Skipped;
            headless::Outcome outcome = headless::Run([&] { report = calls(); });
            if (outcome.how == headless::Outcome::Ended) report = "exit " + std::to_string(outcome.exitCode) + ": " + EndMessage();
            return 0;
        });
        if (run.exited && run.code == child_test::Skipped) return "skipped: " + run.report;
        return run.report;
    }
    static std::string Answer(const CpuRegs& regs) { return Carry(regs) ? "#" + std::to_string(regs.AX) : "ok"; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(drive.path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CriticalError, ListingThatFailsEndsTheProgram) {
    const std::string got = Faulted(__NR_getdents64, EIO, [] {}, [] {
        ChDir("Sub");   // its exact name: no listing needed to find it
        headless::TransferArea area;
        return Answer(PathCall(0x4E00, "*.TXT", 0));
    });
    if (got.rfind("skipped", 0) == 0) GTEST_SKIP() << got;
    EXPECT_EQ(got, "exit 1: find first C:\\Sub\\*.TXT: Input/output error");
}

TEST_F(CriticalError, CommitThatFailsEndsTheProgramAndRemovesTheTemporaryFile) {
    const std::string got = Faulted(__NR_fsync, EIO, [] {}, [] {
        char buffer[80] = "\\";
        CallBuffers buffers;
        buffers.ds = buffer;
        buffers.dsSize = sizeof buffer;
        const CpuRegs made = Dos(0x5A00, 0, 0, 0, buffers);
        Write(made.AX, "half");
        Close(Open(buffer, 0).AX);   // named on the host now
        return Answer(Commit(made.AX));
    });
    if (got.rfind("skipped", 0) == 0) GTEST_SKIP() << got;
    EXPECT_EQ(got.rfind("exit 1: commit C:\\", 0), 0u) << got;
    EXPECT_NE(got.find(": Input/output error"), std::string::npos) << got;
    EXPECT_EQ(Names(), (std::vector<std::string>{"FILE.TXT", "Sub"}));
}

TEST_F(CriticalError, NoDescriptorLeftEndsTheProgram) {
    std::vector<int> held;
    const std::string got = Faulted(
        __NR_getpid, 0,
        [&] {
            rlimit limit{64, 64};
            setrlimit(RLIMIT_NOFILE, &limit);
            for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
        },
        [] { return Answer(Open("SUB\\NOTE.TXT", 0)); });
    if (got.rfind("skipped", 0) == 0) GTEST_SKIP() << got;
    EXPECT_EQ(got, "exit 1: open C:\\SUB\\NOTE.TXT: Too many open files");
}

// What is no fault stays the DOS answer it is.
TEST_F(CriticalError, RefusalsStayDosAnswers) {
    const std::string got = Faulted(__NR_getpid, 0, [] {}, [] {
        return Answer(Open("NOSUCH.TXT", 0)) + Answer(Open("NODIR\\X.TXT", 0)) + Answer(ChDir("FILE.TXT"));
    });
    EXPECT_EQ(got, "#2#3#3");
}

}  // namespace
