// SPDX-License-Identifier: MIT
// The stand-in file: a DOS name whose open reaches a host descriptor (the copy of
// piped input) for reading, in any letter case, until the next boot.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include "platform/dos/stand_in_file.h"
#include "tests/platform/drive_fixture.h"

using namespace files_test;

namespace {

class StandIn : public DriveTest {
protected:
    void SetUp() override {
        Boot();
        const int fd = memfd_create("stand-in-test", MFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "piped\r\nbytes", 12), 12);
        standin::Set("(standard input)", fd);
    }
    void TearDown() override { standin::Set("", -1); }
};

TEST_F(StandIn, ItsNameOpensTheDescriptorFromItsStartForReading) {
    for (const char* name : {"(standard input)", "(STANDARD INPUT)"}) {
        SCOPED_TRACE(name);
        CpuRegs opened = Open(name, 0);
        ASSERT_FALSE(Carry(opened)) << Describe(opened);
        EXPECT_EQ(Read(opened.AX, 100), "piped\r\nbytes");
        CpuRegs end = Seek(opened.AX, 2, 0);
        EXPECT_EQ(Position(end), 12u);
        EXPECT_DOS_OK(Close(opened.AX));
    }
}

TEST_F(StandIn, ItIsNeverWrittenAndOtherNamesAreFilesOfTheDrive) {
    EXPECT_DOS_ERROR(Open("(standard input)", 1), 5);
    EXPECT_DOS_ERROR(Open("(standard input)", 2), 5);
    EXPECT_DOS_ERROR(Open("standard input", 0), 2);
    drive.MakeFile("OTHER.TXT", "other");
    CpuRegs other = Open("OTHER.TXT", 0);
    ASSERT_FALSE(Carry(other));
    EXPECT_EQ(Read(other.AX, 100), "other");
    // Nothing of that name is on the drive.
    EXPECT_FALSE(drive.Exists("(standard input)"));
}

TEST_F(StandIn, ABootEndsIt) {
    Boot();
    EXPECT_DOS_ERROR(Open("(standard input)", 0), 2);
}

}  // namespace
