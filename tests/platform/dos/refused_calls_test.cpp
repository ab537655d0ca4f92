// SPDX-License-Identifier: MIT
// The refused file calls the DOS keeps for a failing end's line: which calls,
// the path or handle they named, and the host's reason for each.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/dos/refused_calls.h"
#include "tests/platform/drive_fixture.h"

using namespace files_test;

namespace {

class RefusedCalls : public DriveTest {
protected:
    void SetUp() override {
        drive.MakeDir("SUB");
        drive.MakeFile("PLAIN.TXT", "text\r\n");
        Boot();
    }
    static refused::Refusal Last() {
        const std::vector<refused::Refusal> recent = refused::Recent();
        return recent.empty() ? refused::Refusal{} : recent.back();
    }
};

TEST_F(RefusedCalls, EachRefusalKeepsItsCallPathAndTheHostsReason) {
    struct Case {
        const char* what;
        CpuRegs (*call)();
        uint8_t function;
        const char* path;
        int hostError;
    };
    const Case cases[] = {
        {"a missing file", [] { return Open("NOSUCH.TXT", 0); }, 0x3D, "NOSUCH.TXT", ENOENT},
        {"a file in a missing folder", [] { return Open("NODIR\\A.TXT", 0); }, 0x3D, "NODIR\\A.TXT", ENOENT},
        {"a folder", [] { return Open("SUB", 0); }, 0x3D, "SUB", EISDIR},
        {"a folder by its separator", [] { return Open("SUB\\", 0); }, 0x3D, "SUB\\", EISDIR},
        {"no name", [] { return Open("", 0); }, 0x3D, "", ENOENT},
        {"a missing folder made current", [] { return ChDir("\\NODIR"); }, 0x3B, "\\NODIR", ENOENT},
        {"a folder created over", [] { return Create("SUB"); }, 0x3C, "SUB", EISDIR},
        {"a file that exists made new", [] { return CreateNew("PLAIN.TXT"); }, 0x5B, "PLAIN.TXT", EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Carry(c.call()));
        const refused::Refusal last = Last();
        EXPECT_EQ(last.function, c.function);
        EXPECT_EQ(last.path, c.path);
        EXPECT_EQ(last.hostError, c.hostError) << std::strerror(last.hostError);
    }
}

TEST_F(RefusedCalls, CallsThatSucceedOrNameNoFileAreNotKept) {
    CpuRegs opened = Open("PLAIN.TXT", 0);
    ASSERT_FALSE(Carry(opened));
    EXPECT_FALSE(Carry(ChDir("SUB")));
    EXPECT_FALSE(Carry(Close(opened.AX)));
    // A find that finds nothing and a free of no block are refusals of other kinds.
    TransferArea area;
    EXPECT_TRUE(Carry(PathCall(0x4E00, "NOTHING.*")));
    EXPECT_TRUE(Carry(Dos(0x4900, 0, 0, 0)));
    EXPECT_TRUE(refused::Recent().empty());
}

TEST_F(RefusedCalls, CallsOnAHandleKeepTheHandle) {
    ASSERT_TRUE(Carry(Close(17)));
    EXPECT_EQ(Last().function, 0x3E);
    EXPECT_EQ(Last().handle, 17);
    EXPECT_EQ(Last().path, "");
    EXPECT_EQ(Last().hostError, EBADF);
}

// A full disk or a file size limit cuts a write short without carry; the data did not go all the same.
TEST_F(RefusedCalls, AWriteCutShortIsKeptWithTheHostsReason) {
    CpuRegs created = Create("LIMITED.TXT");
    ASSERT_FALSE(Carry(created));
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    CpuRegs written = Write(created.AX, "0123456789");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(Carry(written));
    EXPECT_EQ(written.AX, 4);
    EXPECT_EQ(Last().function, 0x40);
    EXPECT_EQ(Last().handle, created.AX);
    EXPECT_EQ(Last().hostError, EFBIG) << std::strerror(Last().hostError);
}

TEST_F(RefusedCalls, TheLastEightAreKeptOldestFirstAndABootForgetsThem) {
    for (int n = 0; n < 11; ++n) Open("MISSING" + std::to_string(n), 0);
    const std::vector<refused::Refusal> recent = refused::Recent();
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(recent.front().path, "MISSING3");
    EXPECT_EQ(recent.back().path, "MISSING10");
    Boot();
    EXPECT_TRUE(refused::Recent().empty());
}

// A permission binds an unprivileged user only: the calls run as "nobody" in a child.
TEST_F(RefusedCalls, AFileThatCannotBeReadGivesTheHostsPermissionReason) {
    drive.MakeFile("private.txt", "private");
    Chmod("private.txt", 0000);
    Chmod("", 0755);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        if (access(drive.path().c_str(), X_OK) != 0) _exit(12);
        if (!Carry(Open("private.txt", 0))) _exit(1);
        if (Last().hostError != EACCES) _exit(2);
        char folder[80] = "SUB";   // room for the name that 5Ah would add
        CallBuffers buffers;
        buffers.ds = folder;
        buffers.dsSize = sizeof folder;
        if (!Carry(Dos(0x5A00, 0, 0, 0, buffers))) _exit(3);   // a unique file in a folder of root's
        if (Last().function != 0x5A || Last().hostError != EACCES) _exit(4);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 12) GTEST_SKIP() << "the unprivileged user cannot reach " << drive.path();
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 2: the open; 3, 4: the unique file; 10: no change of user";
}

}  // namespace
