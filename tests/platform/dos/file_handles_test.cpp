// SPDX-License-Identifier: MIT
// DOS file handles: create, write, seek, read back, close; the error codes;
// read-only files, directories, FIFOs, sockets, terminals and devices; short writes.
#include <pwd.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/platform/drive_fixture.h"

using namespace files_test;

namespace {

// Drives the DOS file calls against a temporary host folder and checks both the registers and what
// is left on the host. A test typically makes host files through the fixture, opens or creates
// them by DOS path, works with the handle in AX and reads the file back after Close. Names are
// matched without regard to case, and refusals come as carry with an error code in AX. The device
// tests boot with the host's root as the drive instead, and tests that might hang or need another
// user fork a child that answers by exit code.
class FilesHandles : public DriveTest {
protected:
    void SetUp() override { Boot(); }

    uint16_t OpenOk(const std::string& path, uint8_t mode) {
        CpuRegs regs = Open(path, mode);
        EXPECT_DOS_OK(regs) << " opening " << path;
        return regs.AX;
    }
};

TEST_F(FilesHandles, CreateWriteSeekReadBackClose) {
    CpuRegs regs = Create("New.Txt");
    ASSERT_FALSE(Carry(regs)) << Describe(regs);
    uint16_t handle = regs.AX;
    // Handles 0 to 4 belong to the standard devices and the table has 20 entries, so a file gets
    // one from 5 to 19.
    EXPECT_GE(handle, 5);
    EXPECT_LE(handle, 19);

    regs = Write(handle, "hello world");
    EXPECT_DOS_OK(regs);
    EXPECT_EQ(regs.AX, 11);

    regs = Seek(handle, 0, 0);
    EXPECT_DOS_OK(regs);
    EXPECT_EQ(Position(regs), 0u);
    std::string text;
    EXPECT_DOS_OK(Read(handle, 5, text));
    EXPECT_EQ(text, "hello");

    // The second argument is the origin: 0 start, 1 current position, 2 end. From 5, one step on
    // skips the space and gives 6.
    regs = Seek(handle, 1, 1);
    EXPECT_EQ(Position(regs), 6u);
    // Asking for more than is left is no error; AX gives the count that was read.
    EXPECT_DOS_OK(Read(handle, 100, text));
    EXPECT_EQ(text, "world");
    regs = Read(handle, 100, text);
    EXPECT_DOS_OK(regs);
    EXPECT_EQ(regs.AX, 0);                      // at the end of the file

    regs = Seek(handle, 2, -5);
    EXPECT_DOS_OK(regs);
    EXPECT_EQ(Position(regs), 6u);
    regs = Seek(handle, 2, 0);
    EXPECT_EQ(Position(regs), 11u);             // the size, as the viewer measures it
    // Seeking past the end is allowed and does not lengthen the file, as the content checked after
    // Close shows.
    regs = Seek(handle, 0, 100000);
    EXPECT_EQ(Position(regs), 100000u);         // CX:DX holds more than 16 bits

    EXPECT_DOS_OK(Close(handle));
    EXPECT_EQ(drive.Read("New.Txt"), "hello world");   // the name as given
}

TEST_F(FilesHandles, WriteOfZeroBytesCutsTheFileAtItsPosition) {
    drive.MakeFile("cut.txt", "0123456789");
    uint16_t handle = OpenOk("CUT.TXT", 2);
    EXPECT_EQ(Position(Seek(handle, 0, 4)), 4u);
    CpuRegs regs = Write(handle, "");
    EXPECT_DOS_OK(regs);
    EXPECT_EQ(regs.AX, 0);
    EXPECT_DOS_OK(Close(handle));
    EXPECT_EQ(drive.Read("cut.txt"), "0123");
}

TEST_F(FilesHandles, CreateEmptiesAnExistingFileUnderItsOwnName) {
    drive.MakeFile("Tcrest.Tre", "an older and longer tree");
    CpuRegs regs = Create("TCREST.TRE");
    ASSERT_FALSE(Carry(regs)) << Describe(regs);
    // Three bytes over a longer text: if Create had not emptied the file, the old tail would still
    // be there.
    EXPECT_DOS_OK(Write(regs.AX, "\\\r\n"));
    EXPECT_DOS_OK(Close(regs.AX));
    EXPECT_EQ(drive.Read("Tcrest.Tre"), "\\\r\n");
    EXPECT_FALSE(drive.Exists("TCREST.TRE"));
}

TEST_F(FilesHandles, ReadNeverFillsMoreThanTheHostBuffer) {
    drive.MakeFile("ten.txt", "0123456789");
    uint16_t handle = OpenOk("ten.txt", 0);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    CallBuffers buffers;
    buffers.ds = buffer;
    // The buffer is declared one byte shorter than it is, so the last 'x' shows whether the read
    // went past the size given. The position must move by the 3 bytes delivered and not by the 10
    // asked for.
    buffers.dsSize = 3;
    CpuRegs regs = Dos(0x3F00, handle, 10, 0, buffers);
    EXPECT_DOS_OK(regs);
    EXPECT_EQ(regs.AX, 3);
    EXPECT_EQ(std::string(buffer, 4), "012x");
    EXPECT_EQ(Position(Seek(handle, 1, 0)), 3u);
    EXPECT_DOS_OK(Close(handle));
}

TEST_F(FilesHandles, ErrorCodes) {
    drive.MakeFile("file.txt", "data");
    drive.MakeDir("dir");
    uint16_t reader = OpenOk("file.txt", 0);
    uint16_t writer = OpenOk("file.txt", 1);
    struct Case {
        const char* what;
        CpuRegs regs;
        uint16_t error;
    };
    std::string text;
    // The calls run in the order listed while the array is built, before any result is checked.
    // Only handles 5 and 6 are open then, so 17 and 18 are free slots and 20 lies past the table.
    const Case cases[] = {
        {"open of a missing file", Open("missing.txt", 0), 2},
        {"open in a missing directory", Open("nodir\\file.txt", 0), 3},
        {"create in a missing directory", Create("nodir\\file.txt"), 3},
        {"create on another drive", Create("A:\\file.txt"), 3},
        {"open of a directory", Open("dir", 0), 5},
        {"create over a directory", Create("DIR"), 5},
        {"create of a volume label", Create("label", 0x08), 5},
        {"open with access code 3", Open("file.txt", 3), 12},
        {"read from a write-only handle", Read(writer, 4, text), 5},
        {"write to a read-only handle", Write(reader, "x"), 5},
        {"read of a closed handle", Read(18, 4, text), 6},
        {"write to a handle beyond the table", Write(20, "x"), 6},
        {"close of a standard device", Close(1), 6},
        {"seek on handle 0", Seek(0, 0, 0), 6},
        {"commit of a free handle", Commit(17), 6},
        {"seek from AL = 3", Seek(reader, 3, 0), 1},
        {"seek before the start", Seek(reader, 1, -1), 25},
        {"seek before the start from the end", Seek(reader, 2, -5), 25},
    };
    for (const Case& c : cases) EXPECT_DOS_ERROR(c.regs, c.error) << c.what;
    // Covers the refused reads and writes too: none of them may have moved the reader from 0.
    EXPECT_EQ(Position(Seek(reader, 1, 0)), 0u) << "a refused seek leaves the position";
    EXPECT_DOS_OK(Close(reader));
    EXPECT_DOS_OK(Close(writer));
    EXPECT_DOS_ERROR(Close(reader), 6);
    EXPECT_EQ(drive.Read("file.txt"), "data");
}

TEST_F(FilesHandles, FifteenFilesAtMostThenErrorFour) {
    drive.MakeFile("one.txt", "1");
    std::vector<uint16_t> handles;
    // 20 table entries less the 5 standard ones leave 15.
    for (int i = 0; i < 15; ++i) handles.push_back(OpenOk("one.txt", 0));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[i], 5 + i);
    EXPECT_DOS_ERROR(Open("one.txt", 0), 4);
    EXPECT_DOS_ERROR(Create("two.txt"), 4);
    // A create that finds no free handle must not leave an empty file on the host.
    EXPECT_FALSE(drive.Exists("two.txt"));
    EXPECT_DOS_OK(Close(handles[3]));
    EXPECT_EQ(OpenOk("one.txt", 0), handles[3]);   // the freed slot comes back
    // Slot 8 was closed and taken again, so each of the 15 handles is open once here.
    for (uint16_t handle : handles) EXPECT_DOS_OK(Close(handle));
}

// CI runs as root, which may write any file: the check must not rest on open().
TEST_F(FilesHandles, FileWithoutWriteBitsIsReadOnlyForEveryone) {
    drive.MakeFile("locked.txt", "keep me");
    Chmod("locked.txt", 0444);
    EXPECT_DOS_ERROR(Open("locked.txt", 1), 5);
    EXPECT_DOS_ERROR(Open("LOCKED.TXT", 2), 5);
    EXPECT_DOS_ERROR(Create("locked.txt"), 5);
    // A second name for the same file has to meet the same refusal, for opening and for creating.
    Link("locked.txt", "locked.lnk");
    EXPECT_DOS_ERROR(Open("locked.lnk", 2), 5);
    EXPECT_DOS_ERROR(Create("locked.lnk"), 5);
    uint16_t handle = OpenOk("locked.txt", 0);
    std::string text;
    EXPECT_DOS_OK(Read(handle, 100, text));
    EXPECT_EQ(text, "keep me");
    EXPECT_DOS_OK(Close(handle));
    // Shows that the refused creates did not empty the file first.
    EXPECT_EQ(drive.Read("locked.txt"), "keep me");
}

TEST_F(FilesHandles, CreateWithTheReadOnlyAttributeMakesAFileWithoutWriteBits) {
    CpuRegs regs = Create("ro.txt", 0x01);
    ASSERT_FALSE(Carry(regs)) << Describe(regs);
    // The handle from Create may write although the file has no write bits; the attribute counts
    // for later opens, as the refusal below shows.
    EXPECT_DOS_OK(Write(regs.AX, "written once"));
    EXPECT_DOS_OK(Close(regs.AX));
    struct stat st;
    ASSERT_EQ(stat(Host("ro.txt").c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_DOS_ERROR(Open("ro.txt", 1), 5);
    EXPECT_EQ(drive.Read("ro.txt"), "written once");
}

// None of these may hang: a FIFO without a writer, a socket, a terminal.
TEST_F(FilesHandles, WhatIsNotAFileFailsToOpenAtOnce) {
    Fifo("pipe");
    Socket("sock");
    struct Case {
        const char* path;
        uint8_t mode;
    };
    const Case cases[] = {
        {"pipe", 0}, {"pipe", 1}, {"pipe", 2}, {"sock", 0}, {"sock", 2},
    };
    // The mode is widened to int because a uint8_t would be printed as a character.
    for (const Case& c : cases) EXPECT_DOS_ERROR(Open(c.path, c.mode), 5) << c.path << " mode " << int{c.mode};
    EXPECT_DOS_ERROR(Create("pipe"), 5);
    EXPECT_DOS_ERROR(Create("sock"), 5);
}

TEST(FilesDevices, ZeroReadsAsZerosAndATerminalIsRefused) {
    headless::Setup setup;
    // With the host's root as the drive, /dev/zero can be reached as \DEV\ZERO.
    setup.driveRoot = "/";
    headless::Boot(setup);
    CpuRegs regs = Open("\\DEV\\ZERO", 0);
    ASSERT_FALSE(Carry(regs)) << Describe(regs);
    std::string text;
    EXPECT_DOS_OK(Read(regs.AX, 8, text));
    // Built by count, since a literal of zero bytes would end at the first one.
    EXPECT_EQ(text, std::string(8, '\0'));
    EXPECT_DOS_OK(Close(regs.AX));

    // O_NOCTTY keeps the terminal from becoming this process's controlling one. The other end can
    // be opened only after grantpt and unlockpt.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0) close(master);
        GTEST_SKIP() << "no pseudo-terminal to open here";
    }
    std::string terminal = ptsname(master);
    EXPECT_DOS_ERROR(Open(terminal, 0), 5) << terminal;
    EXPECT_DOS_ERROR(Open(terminal, 2), 5) << terminal;
    // The master stays open until both attempts are done, because the terminal's other end lasts
    // only as long as it does.
    close(master);
}

// The kernel log reads record by record and then would wait for the next one;
// a read must end with what there is instead. Run in a child that an alarm ends.
TEST(FilesDevices, DeviceWithNothingMoreToGiveDoesNotHangARead) {
    headless::Setup setup;
    setup.driveRoot = "/";
    headless::Boot(setup);
    CpuRegs regs = Open("\\DEV\\KMSG", 0);
    if (Carry(regs)) GTEST_SKIP() << "no kernel log to read here: " << Describe(regs);
    uint16_t handle = regs.AX;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If a read hangs, SIGALRM kills the child after 10 seconds; WIFEXITED is then false and
        // the parent reports a failure instead of hanging too.
        alarm(10);
        for (int i = 0; i < 10000; ++i) {
            std::string text;
            CpuRegs read = Read(handle, 8192, text);
            // Either an error or a count of 0 is an end. _exit leaves without running the
            // destructors and exit handlers copied from the parent.
            if (Carry(read) || read.AX == 0) _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reads did not come to an end";
    EXPECT_DOS_OK(Close(handle));
}

// A file size limit: the write comes back short, without carry, as a full disk does on DOS.
TEST_F(FilesHandles, WriteCutShortByAFileSizeLimit) {
    CpuRegs regs = Create("limited.txt");
    ASSERT_FALSE(Carry(regs)) << Describe(regs);
    uint16_t handle = regs.AX;
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Lowering the soft limit alone lets the old value be put back without privileges.
    limited.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    CpuRegs first = Write(handle, "0123456789abcdef");
    // The file is already at the limit here, so nothing fits. The host also raises SIGXFSZ for
    // such a write, whose default action ends the process, so that signal must not be left at its
    // default.
    CpuRegs second = Write(handle, "more");
    // The limit binds the whole process, test output to a file included, so it is lifted before
    // the results are checked.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_DOS_OK(first);
    EXPECT_EQ(first.AX, 10);
    EXPECT_DOS_OK(second);
    EXPECT_EQ(second.AX, 0);
    EXPECT_DOS_OK(Close(handle));
    EXPECT_EQ(drive.Read("limited.txt"), "0123456789");
}

// A permission that only binds an unprivileged user: run as "nobody" in a child.
TEST_F(FilesHandles, UnreadableFileIsAccessDenied) {
    drive.MakeFile("private.txt", "private");
    drive.MakeFile("others.txt", "others");
    drive.MakeDir("shut");
    Chmod("private.txt", 0000);
    Chmod("others.txt", 0644);
    Chmod("shut", 0555);
    Chmod("", 0755);   // the folder itself must be reachable for the child
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // A failed EXPECT in the child would be recorded in its own copy of the test state and lost,
    // so the child reports through its exit code.
    if (child == 0) {
        // Run by root, the files belong to another user once the child is "nobody".
        const bool othersFiles = geteuid() == 0;
        // The group has to change first: after setuid the process no longer has the right to do
        // it. For the same reason othersFiles is worked out before the switch.
        if (othersFiles && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        if (geteuid() == 0) _exit(11);
        if (access(drive.path().c_str(), X_OK) != 0) _exit(12);   // a temporary folder "nobody" cannot reach
        CpuRegs regs = Open("private.txt", 0);
        if (!Carry(regs) || regs.AX != 5) _exit(1);
        regs = Create("shut\\new.txt");
        if (!Carry(regs) || regs.AX != 5) _exit(2);
        // Without root at the start the child still owns others.txt, and mode 0644 lets an owner
        // write, so these two checks would fail.
        if (othersFiles) {
            regs = Open("others.txt", 1);
            if (!Carry(regs) || regs.AX != 5) _exit(3);
            regs = Create("others.txt");
            if (!Carry(regs) || regs.AX != 5) _exit(4);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 12) GTEST_SKIP() << "the unprivileged user cannot reach " << drive.path();
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: open, 2: create in a shut folder, 3: open of another's file "
                                         "for writing, 4: create over it; 10, 11: no change of user";
    // Looked at from the parent: a refused create must have left no file, and the refused create
    // over others.txt must not have emptied it.
    EXPECT_FALSE(drive.Exists("shut/new.txt"));
    EXPECT_EQ(drive.Read("others.txt"), "others");
}

}  // namespace
