// SPDX-License-Identifier: MIT
// The drive fixture of the file and directory service tests: a booted machine
// over a fresh folder, entries that TempDir does not make, and DOS result checks.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"

namespace files_test {

using namespace headless;

// Gives drive tests a machine booted over a temporary host folder, and short ways to state what a
// DOS call answered. A test fills the folder through the DriveTest helpers, boots, and then makes
// calls whose registers go to the EXPECT_DOS macros or come back as text. The carry flag decides
// between success and failure, and AX counts as an error code only when carry is set. CurDir
// records a test failure on a refusal but still returns, so the test goes on.
inline std::string CurDir() {
    std::string out;
    CpuRegs regs = headless::CurDir(out);
    EXPECT_FALSE(Carry(regs)) << "47h refused, AX=" << regs.AX;
    return out;
}

// Opens `path` for reading and gives what it holds (up to 100 bytes), or "#" and the DOS error.
inline std::string ReadThrough(const std::string& path) {
    CpuRegs regs = Open(path, 0);
    // Error 2 comes back as "#2", so a test can compare contents and refusals with the same
    // EXPECT_EQ.
    if (Carry(regs)) return "#" + std::to_string(regs.AX);
    std::string text = Read(regs.AX, 100);
    Close(regs.AX);
    return text;
}

inline std::string Describe(const CpuRegs& regs) {
    return (Carry(regs) ? "carry, AX=" : "no carry, AX=") + std::to_string(regs.AX);
}

inline ::testing::AssertionResult IsDosSuccess(const char* expression, const CpuRegs& regs) {
    if (!Carry(regs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expression << ": expected no carry, got " << Describe(regs);
}

// The unnamed parameter is the source text of the expected code, which the predicate macro passes
// along. Carry is checked too, because a successful call may leave the same number in AX as a
// handle or a count.
inline ::testing::AssertionResult IsDosError(const char* expression, const char*, const CpuRegs& regs,
                                             uint16_t code) {
    if (Carry(regs) && regs.AX == code) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expression << ": expected carry with AX=" << code << ", got "
                                         << Describe(regs);
}

// A booted machine whose drive C: is a fresh temporary folder.
class DriveTest : public ::testing::Test {
protected:
    headless::TempDir drive;
    void Boot(const std::string& startDir = "") {
        headless::Setup setup;
        setup.driveRoot = drive.path();
        setup.startDir = startDir;
        headless::Boot(setup);
    }
    std::string Host(const std::string& relative) const { return drive.path() + "/" + relative; }
    // The target is stored as given and need not exist; a relative one is resolved from the
    // directory that holds the link.
    void Link(const std::string& target, const std::string& relative) {
        ASSERT_EQ(symlink(target.c_str(), Host(relative).c_str()), 0) << relative;
    }
    void Fifo(const std::string& relative) { ASSERT_EQ(mkfifo(Host(relative).c_str(), 0666), 0) << relative; }
    void Socket(const std::string& relative) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = Host(relative);
        // Strictly less, so that the terminating zero copied below still fits.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // It is bind that creates the entry in the folder; closing the descriptor afterwards
        // leaves the name there.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        close(fd);
    }
    void Chmod(const std::string& relative, mode_t mode) {
        ASSERT_EQ(chmod(Host(relative).c_str(), mode), 0) << relative;
    }
};

}  // namespace files_test

// The argument is evaluated once, so a call such as Close(handle) can be written directly inside.
#define EXPECT_DOS_OK(regs) EXPECT_PRED_FORMAT1(files_test::IsDosSuccess, regs)
#define EXPECT_DOS_ERROR(regs, code) EXPECT_PRED_FORMAT2(files_test::IsDosError, regs, code)
