// Helpers for the file and directory service tests: DOS calls with their
// buffers in host memory, and fixture entries that TempDir does not make.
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

using headless::Carry;
using headless::Dos;
using headless::HostString;
using headless::PathCall;

// Turns DOS file services into one-line calls for tests: each wrapper loads the function number
// and arguments, lends host strings as the DS and ES buffers, and returns the registers for the
// caller to judge. Open and the two create calls give a handle in AX when carry is clear, and that
// handle feeds Read, Write, Seek, Commit and Close. Buffers are borrowed only for the length of a
// call. DriveTest supplies the booted machine these calls run against, so Boot comes first. The
// low byte of AX carries the access mode here, 0 for reading and 2 for both ways.
inline CpuRegs Open(const std::string& path, uint8_t mode) {
    return PathCall(static_cast<uint16_t>(0x3D00 | mode), path);
}
inline CpuRegs Create(const std::string& path, uint16_t attribute = 0) { return PathCall(0x3C00, path, attribute); }
// Unlike 3Ch, which empties a file that is already there, 5Bh refuses an existing name.
inline CpuRegs CreateNew(const std::string& path) { return PathCall(0x5B00, path); }
inline CpuRegs Delete(const std::string& path) { return PathCall(0x4100, path); }
inline CpuRegs Close(uint16_t handle) { return Dos(0x3E00, handle); }
inline CpuRegs Commit(uint16_t handle) { return Dos(0x6800, handle); }
inline CpuRegs ChDir(const std::string& path) { return PathCall(0x3B00, path); }

inline CpuRegs Rename(const std::string& from, const std::string& to) {
    CallBuffers buffers = HostString(from);
    // The old name goes in DS and the new one in ES. The size counts the terminating zero, which
    // c_str() guarantees; the cast is needed only because the buffer fields are not const.
    buffers.es = const_cast<char*>(to.c_str());
    buffers.esSize = to.size() + 1;
    return Dos(0x5600, 0, 0, 0, buffers);
}

// Data may be at most 65535 bytes, since the count is a 16-bit register. Empty data sends a count
// of 0, which DOS takes as an order to set the file's end at the current position.
inline CpuRegs Write(uint16_t handle, const std::string& data) {
    CallBuffers buffers;
    buffers.ds = const_cast<char*>(data.data());
    buffers.dsSize = data.size();
    return Dos(0x4000, handle, static_cast<uint16_t>(data.size()), 0, buffers);
}

inline CpuRegs Read(uint16_t handle, uint16_t count, std::string& out) {
    std::string buffer(count, '\0');
    CallBuffers buffers;
    buffers.ds = buffer.data();
    buffers.dsSize = buffer.size();
    CpuRegs regs = Dos(0x3F00, handle, count, 0, buffers);
    // AX is the count really read, which is short near the end of the file and 0 at it. After a
    // refusal AX is an error code, so it must not be used as a length and the text is emptied.
    out = Carry(regs) ? std::string() : buffer.substr(0, regs.AX);
    return regs;
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end. The signed
// offset is split into CX:DX, so -2 goes out as FFFF:FFFE; Seek(handle, 1, 0) moves nothing and
// just reports the position.
inline CpuRegs Seek(uint16_t handle, uint8_t origin, int32_t offset) {
    uint32_t raw = static_cast<uint32_t>(offset);
    return Dos(static_cast<uint16_t>(0x4200 | origin), handle, static_cast<uint16_t>(raw >> 16),
               static_cast<uint16_t>(raw & 0xFFFF));
}
// Joins the DX:AX answer of a successful Seek: DX=1 and AX=2 give 65538. The cast comes before the
// shift so that it is done unsigned in 32 bits.
inline uint32_t Position(const CpuRegs& regs) { return (static_cast<uint32_t>(regs.DX) << 16) | regs.AX; }

// 47h for drive DL into a buffer of `size` bytes; the text up to its zero.
inline CpuRegs CurDir(std::string& out, uint8_t drive = 0, std::size_t size = 64) {
    // The filler is not zero, so an answer without its terminator shows up as trailing 7F bytes
    // instead of passing for a shorter path.
    std::string buffer(size, '\x7F');
    CallBuffers buffers;
    buffers.ds = buffer.data();
    buffers.dsSize = size;
    CpuRegs regs = Dos(0x4700, 0, 0, drive, buffers);
    out = buffer.substr(0, buffer.find('\0'));
    return regs;
}
// For tests where 47h has to succeed: a refusal is recorded as a failure, yet the text is still
// returned.
inline std::string CurDir() {
    std::string out;
    CpuRegs regs = CurDir(out);
    EXPECT_FALSE(Carry(regs)) << "47h refused, AX=" << regs.AX;
    return out;
}

inline std::string Describe(const CpuRegs& regs) {
    return (Carry(regs) ? "carry, AX=" : "no carry, AX=") + std::to_string(regs.AX);
}

inline ::testing::AssertionResult IsDosSuccess(const char* expression, const CpuRegs& regs) {
    if (!Carry(regs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expression << ": expected no carry, got " << Describe(regs);
}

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
    // Startup settings are built afresh on each call, so a test can boot again over the same
    // folder with another start directory.
    void Boot(const std::string& startDir = "") {
        headless::Setup setup;
        setup.driveRoot = drive.path();
        setup.startDir = startDir;
        headless::Boot(setup);
    }
    std::string Host(const std::string& relative) const { return drive.path() + "/" + relative; }
    void Link(const std::string& target, const std::string& relative) {
        ASSERT_EQ(symlink(target.c_str(), Host(relative).c_str()), 0) << relative;
    }
    // The ASSERT leaves only this helper, so the test body runs on after a failure. The process
    // umask may take bits away from the mode.
    void Fifo(const std::string& relative) { ASSERT_EQ(mkfifo(Host(relative).c_str(), 0666), 0) << relative; }
    void Socket(const std::string& relative) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = Host(relative);
        // A longer path would not fit the fixed array of the address, so a deep temporary folder
        // fails here with a clear check.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        close(fd);
    }
    void Chmod(const std::string& relative, mode_t mode) {
        ASSERT_EQ(chmod(Host(relative).c_str(), mode), 0) << relative;
    }
};

}  // namespace files_test

#define EXPECT_DOS_OK(regs) EXPECT_PRED_FORMAT1(files_test::IsDosSuccess, regs)
// A failed check is reported without ending the test, so later calls still run.
#define EXPECT_DOS_ERROR(regs, code) EXPECT_PRED_FORMAT2(files_test::IsDosError, regs, code)
