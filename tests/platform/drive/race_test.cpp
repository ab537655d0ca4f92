// SPDX-License-Identifier: MIT
// Paths resolved while another process swaps a directory of the drive for a
// link to a directory outside it: a file below it opens from inside or not at
// all, never from outside.
#include <gtest/gtest.h>

#include "tests/platform/drive_fixture.h"
#include "tests/platform/drive/race_swapper.h"

using namespace files_test;

namespace {

class FilesRace : public DriveTest {
protected:
    headless::TempDir outside;

    void SetUp() override {
        drive.MakeFile("Data/file.txt", "inside");
        drive.MakeFile("Data/Deeper/file.txt", "inside");
        outside.MakeFile("file.txt", "OUTSIDE");
        outside.MakeFile("Deeper/file.txt", "OUTSIDE");
        Boot();
    }

    // Opens and reads `path`; "" when it does not open.
    std::string ReadThrough(const std::string& path) {
        CpuRegs regs = Open(path, 0);
        if (Carry(regs)) return "";
        std::string text;
        Read(regs.AX, 100, text);
        Close(regs.AX);
        return text;
    }
};

TEST_F(FilesRace, SwappedDirectoryNeverShowsOutsideData) {
    RaceSwapper swapper(Host("Data"), Host("Data.lnk"), outside.path());
    ASSERT_TRUE(swapper.ok()) << "no atomic exchange of names here";
    int inside = 0;
    for (int run = 0; run < 2000; ++run) {
        for (const char* path : {"DATA\\FILE.TXT", "\\data\\deeper\\file.txt"}) {
            std::string text = ReadThrough(path);
            ASSERT_NE(text, "OUTSIDE") << path << " at run " << run;
            inside += text == "inside" ? 1 : 0;
        }
        // Into it as the current directory, and a file relative to it.
        if (!Carry(ChDir("\\data\\deeper"))) {
            std::string text = ReadThrough("file.txt");
            ASSERT_NE(text, "OUTSIDE") << "current directory at run " << run;
            ASSERT_NE(ReadThrough("..\\file.txt"), "OUTSIDE") << "its parent at run " << run;
            ChDir("\\");
        }
    }
    swapper.Stop();
    EXPECT_GT(inside, 0) << "the directory was never there to open";
    EXPECT_EQ(ReadThrough("data\\file.txt"), "inside");
}

}  // namespace
