// SPDX-License-Identifier: MIT
// Drive C: over a host folder: DOS paths, the case-insensitive lookup, the
// root that no path leaves, the current directory (3Bh, 47h), 19h and 36h.
#include <dirent.h>
#include <sys/statvfs.h>

#include <cstring>

#include <gtest/gtest.h>

#include "tests/platform/drive_fixture.h"

using namespace files_test;

namespace {

class FilesDrive : public DriveTest {
protected:
    headless::TempDir outside;

    void SetUp() override {
        drive.MakeFile("Mixed.TXT", "mixed");
        drive.MakeFile("DUP.txt", "upper");
        drive.MakeFile("Dup.TXT", "title");
        drive.MakeFile("dup.txt", "lower");
        drive.MakeFile("Docs/readme.txt", "readme");
        drive.MakeDir("Docs/Sub/Deeper");
        outside.MakeFile("secret.txt", "secret");
        Link(outside.path(), "out");
        Link(outside.path() + "/secret.txt", "secret.lnk");
        Link("Docs", "in");
        Link("Docs/readme.txt", "in.lnk");
        Link("..", "up");
        Link("nowhere", "dangling.lnk");
        Boot();
    }

    // Opens `path` for reading and gives its contents, or the error as "#n".
    std::string ReadThrough(const std::string& path) {
        CpuRegs regs = Open(path, 0);
        if (Carry(regs)) return "#" + std::to_string(regs.AX);
        uint16_t handle = regs.AX;
        std::string text;
        EXPECT_DOS_OK(Read(handle, 100, text));
        EXPECT_DOS_OK(Close(handle));
        return text;
    }
};

TEST_F(FilesDrive, PathsResolveInsideTheRootWithoutRegardToCase) {
    struct Case {
        const char* path;
        const char* result;   // contents, or "#" and the DOS error
    };
    const Case cases[] = {
        {"Mixed.TXT", "mixed"},
        {"MIXED.TXT", "mixed"},                  // one name that differs only in case
        {"mixed.txt", "mixed"},
        {"dup.txt", "lower"},                    // the exact name first
        {"DUP.TXT", "upper"},                    // several: the first in byte order ("DUP.txt")
        {"dUP.txt", "upper"},
        {"C:MIXED.TXT", "mixed"},
        {"c:\\mixed.txt", "mixed"},
        {"\\DOCS\\README.TXT", "readme"},
        {"/docs/readme.txt", "readme"},
        {"docs\\.\\readme.txt", "readme"},
        {"..\\MIXED.TXT", "mixed"},              // ".." at the root stays at the root
        {"..\\..\\docs\\..\\..\\mixed.txt", "mixed"},
        {"D:\\MIXED.TXT", "#3"},                 // no other drive
        {"nosuch.txt", "#2"},                    // final name missing
        {"nodir\\mixed.txt", "#3"},              // a directory on the way missing
        {"mixed.txt\\x", "#3"},                  // a file is no directory
        {"in\\readme.txt", "readme"},            // a link to a directory inside the root
        {"in.lnk", "readme"},                    // a link to a file inside the root
        {"in\\..\\mixed.txt", "mixed"},
        {"out\\secret.txt", "#3"},               // a link to a directory outside
        {"up\\secret.txt", "#3"},
        {"secret.lnk", "#2"},                    // a link to a file outside
        {"dangling.lnk", "#2"},
        {"docs", "#5"},                          // a directory does not open
        {"docs\\", "#5"},
        {"", "#2"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadThrough(c.path), c.result) << "path \"" << c.path << "\"";
    // A host's absolute path is a path from the drive root like any other.
    EXPECT_EQ(ReadThrough(outside.path() + "/secret.txt"), "#3");
}

TEST_F(FilesDrive, PathInThePcMemoryIsReadThroughDsDx) {
    const char path[] = "\\docs\\README.TXT";
    std::memcpy(PcMemory(0x2000, 0x0100), path, sizeof path);
    CpuRegs regs{};
    regs.AX = 0x3D00;
    regs.DS = 0x2000;
    regs.DX = 0x0100;
    CallInterrupt(0x21, regs);
    EXPECT_DOS_OK(regs);
    uint16_t handle = regs.AX;

    regs = CpuRegs{};
    regs.AX = 0x3F00;
    regs.BX = handle;
    regs.CX = 100;
    regs.DS = 0x3000;
    regs.DX = 0x0010;
    CallInterrupt(0x21, regs);
    EXPECT_DOS_OK(regs);
    EXPECT_EQ(regs.AX, 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(PcMemory(0x3000, 0x0010)), 6), "readme");
    EXPECT_DOS_OK(Close(handle));
}

TEST_F(FilesDrive, ChangeDirectoryAndReadItBack) {
    EXPECT_EQ(CurDir(), "");
    EXPECT_DOS_OK(ChDir("docs"));
    EXPECT_EQ(CurDir(), "Docs");                  // as the host spells it
    EXPECT_EQ(ReadThrough("README.TXT"), "readme");
    EXPECT_DOS_OK(ChDir("SUB\\deeper"));
    EXPECT_EQ(CurDir(), "Docs\\Sub\\Deeper");
    EXPECT_DOS_OK(ChDir(".."));
    EXPECT_EQ(CurDir(), "Docs\\Sub");
    EXPECT_DOS_OK(ChDir("..\\..\\..\\.."));
    EXPECT_EQ(CurDir(), "");
    EXPECT_DOS_OK(ChDir("C:/Docs/Sub/"));
    EXPECT_EQ(CurDir(), "Docs\\Sub");
    EXPECT_DOS_OK(ChDir("\\"));
    EXPECT_EQ(CurDir(), "");
    EXPECT_DOS_OK(ChDir("in"));                   // a link inside the root: its real place
    EXPECT_EQ(CurDir(), "Docs");
    EXPECT_DOS_OK(ChDir("c:\\"));
    EXPECT_EQ(CurDir(), "");
}

TEST_F(FilesDrive, ChangeDirectoryRefusals) {
    EXPECT_DOS_OK(ChDir("docs"));
    struct Case {
        const char* path;
        uint16_t error;
    };
    const Case cases[] = {
        {"\\nosuch", 3},
        {"\\Mixed.TXT", 3},
        {"\\out", 3},
        {"\\up", 3},
        {"\\dangling.lnk", 3},
        {"\\in.lnk", 3},
        {"", 3},
        {"D:\\", 15},
        {"A:DOCS", 15},
    };
    for (const Case& c : cases) {
        EXPECT_DOS_ERROR(ChDir(c.path), c.error);
        EXPECT_EQ(CurDir(), "Docs") << "after \"" << c.path << "\"";
    }
}

TEST_F(FilesDrive, CurrentDirectoryOfDrivesAndBuffers) {
    ASSERT_FALSE(Carry(ChDir("docs\\sub\\deeper")));
    std::string text;
    EXPECT_DOS_OK(CurDir(text, 3));
    EXPECT_EQ(text, "Docs\\Sub\\Deeper");
    EXPECT_DOS_ERROR(CurDir(text, 4), 15);
    EXPECT_DOS_ERROR(CurDir(text, 1), 15);
    // Too long for the buffer: refused, and the buffer reads as the root.
    EXPECT_DOS_ERROR(CurDir(text, 0, 15), 15);
    EXPECT_EQ(text, "");
    EXPECT_DOS_OK(CurDir(text, 0, 16));
    EXPECT_EQ(text, "Docs\\Sub\\Deeper");

    // Without a host buffer: 64 bytes at DS:SI in the PC's memory.
    CpuRegs regs{};
    regs.AX = 0x4700;
    regs.DS = 0x2000;
    regs.SI = 0x0040;
    CallInterrupt(0x21, regs);
    EXPECT_DOS_OK(regs);
    EXPECT_STREQ(reinterpret_cast<const char*>(PcMemory(0x2000, 0x0040)), "Docs\\Sub\\Deeper");
}

TEST_F(FilesDrive, StartDirectoryInsideTheRootOrElseTheRoot) {
    Boot(Host("Docs/Sub"));
    EXPECT_EQ(CurDir(), "Docs\\Sub");
    Boot(Host("in"));
    EXPECT_EQ(CurDir(), "Docs");
    Boot(outside.path());
    EXPECT_EQ(CurDir(), "");
    Boot(Host("Mixed.TXT"));
    EXPECT_EQ(CurDir(), "");
}

TEST_F(FilesDrive, CurrentDriveIsC) {
    CpuRegs regs = Dos(0x1900);
    EXPECT_EQ(LowByte(regs.AX), 2);
}

TEST(FilesMount, AnotherFileSystemIsNotEntered) {
    struct stat root, proc;
    if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
        GTEST_SKIP() << "/proc is not a file system of its own here";
    }
    headless::Setup setup;
    setup.driveRoot = "/";
    setup.startDir = "/";
    headless::Boot(setup);
    EXPECT_DOS_ERROR(ChDir("\\PROC"), 3);
    EXPECT_EQ(CurDir(), "");
    // It is still listed as a directory.
    uint8_t area[64] = {};
    CallBuffers buffers;
    buffers.ds = area;
    buffers.dsSize = sizeof area;
    Dos(0x1A00, 0, 0, 0, buffers);
    CpuRegs regs = PathCall(0x4E00, "\\proc", 0x10);
    EXPECT_DOS_OK(regs);
    EXPECT_EQ(area[0x15] & 0x10, 0x10);
    EXPECT_STREQ(reinterpret_cast<const char*>(area + 0x1E), "proc");
}

TEST_F(FilesDrive, DiskSpaceFitsTheRegisters) {
    struct statvfs vfs;
    ASSERT_EQ(statvfs(drive.path().c_str(), &vfs), 0);
    CpuRegs regs = Dos(0x3600, 0, 0, 0);
    uint32_t perCluster = regs.AX, freeClusters = regs.BX, sectorSize = regs.CX, totalClusters = regs.DX;
    EXPECT_EQ(sectorSize, 512u);
    EXPECT_NE(perCluster, 0u);
    EXPECT_EQ(perCluster & (perCluster - 1), 0u) << "a power of two: " << perCluster;
    EXPECT_LE(perCluster, 128u);
    EXPECT_LE(freeClusters, totalClusters);
    // The total in bytes, within one cluster, up to what 32 bits hold.
    uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    uint64_t hostTotal = uint64_t{vfs.f_blocks} * unit;
    uint64_t cluster = uint64_t{perCluster} * sectorSize;
    uint64_t reported = cluster * totalClusters;
    EXPECT_LE(reported, 0xFFFFFFFFull);
    EXPECT_LE(reported, hostTotal);
    if (hostTotal < 128ull * 512 * 0xFFFF) {
        EXPECT_GT(reported + cluster + 512, hostTotal);
    }

    EXPECT_EQ(Dos(0x3600, 0, 0, 3).AX, regs.AX);
    EXPECT_EQ(Dos(0x3600, 0, 0, 1).AX, 0xFFFF);
    EXPECT_EQ(Dos(0x3600, 0, 0, 4).AX, 0xFFFF);
}

// On a disk of more than 65,535 clusters of 64 KiB both counts are scaled
// alike, so that the free share stays the host's.
TEST_F(FilesDrive, DiskSpaceKeepsTheFreeShare) {
    struct statvfs vfs;
    ASSERT_EQ(statvfs(drive.path().c_str(), &vfs), 0);
    CpuRegs regs = Dos(0x3600, 0, 0, 0);
    ASSERT_NE(regs.DX, 0);
    double hostShare = static_cast<double>(vfs.f_bavail) / static_cast<double>(vfs.f_blocks);
    double dosShare = static_cast<double>(regs.BX) / regs.DX;
    // Other processes may write between the two looks at the disk.
    EXPECT_NEAR(dosShare, hostShare, 0.01) << "free " << regs.BX << " of " << regs.DX;
}

// Links are followed name by name from where they lie, or from the root for a
// host path inside it; never out of the root, and not for ever.
TEST_F(FilesDrive, LinksAreWalkedNameByNameInsideTheRoot) {
    Link(Host("Docs"), "abs");                   // an absolute path inside the root
    Link(Host("Docs/readme.txt"), "abs.lnk");
    Link("in", "twice");                         // a link to a link to a directory
    Link("in/readme.txt", "through.lnk");        // a file reached through a linked directory
    Link("Docs/Sub/../readme.txt", "dotdot.lnk");
    Link("loop.b", "loop.a");
    Link("loop.a", "loop.b");
    Link("Docs/../../" + outside.path().substr(outside.path().rfind('/') + 1), "around");
    Link("../" + drive.path().substr(drive.path().rfind('/') + 1) + "/Docs", "outandback");
    struct Case {
        const char* path;
        const char* result;
    };
    const Case cases[] = {
        {"abs\\readme.txt", "readme"},
        {"abs.lnk", "readme"},
        {"twice\\readme.txt", "readme"},
        {"through.lnk", "readme"},
        {"dotdot.lnk", "readme"},
        {"loop.a", "#2"},
        {"loop.a\\x", "#3"},
        {"around\\secret.txt", "#3"},
        {"outandback\\readme.txt", "readme"},    // out of the root and back into it by name
    };
    for (const Case& c : cases) EXPECT_EQ(ReadThrough(c.path), c.result) << "path \"" << c.path << "\"";
    EXPECT_DOS_OK(ChDir("twice"));
    EXPECT_EQ(CurDir(), "Docs");
    EXPECT_DOS_OK(ChDir("\\abs\\sub"));
    EXPECT_EQ(CurDir(), "Docs\\Sub");
    EXPECT_DOS_ERROR(ChDir("\\loop.a"), 3);
    EXPECT_EQ(CurDir(), "Docs\\Sub");
}

// The descriptors behind the current directory, the paths and the searches
// are all given back: after a new boot the process holds as many as before.
TEST_F(FilesDrive, NoDescriptorIsLeftOpen) {
    auto openCount = [] {
        int count = 0;
        if (DIR* d = opendir("/proc/self/fd")) {
            while (readdir(d) != nullptr) ++count;
            closedir(d);
        }
        return count;
    };
    const int before = openCount();
    uint8_t area[43] = {};
    CallBuffers buffers;
    buffers.ds = area;
    buffers.dsSize = sizeof area;
    for (int round = 0; round < 20; ++round) {
        EXPECT_DOS_OK(ChDir("docs\\sub\\deeper"));
        Dos(0x1A00, 0, 0, 0, buffers);
        EXPECT_DOS_OK(PathCall(0x4E00, "*.*", 0x10));       // left half way
        EXPECT_DOS_OK(ChDir("..\\..\\..\\in"));
        EXPECT_EQ(ReadThrough("readme.txt"), "readme");
        EXPECT_DOS_OK(PathCall(0x4E00, "\\docs\\*.*", 0x10));
        EXPECT_DOS_ERROR(ChDir("\\out"), 3);
        EXPECT_EQ(ReadThrough("\\in.lnk"), "readme");
        EXPECT_DOS_OK(ChDir("\\"));
    }
    Boot();
    EXPECT_EQ(openCount(), before);
}

}  // namespace
