// SPDX-License-Identifier: MIT
// Where the kernel has no openat2 the drive opens paths name by name: every
// answer is the same as with one call.
#include <gtest/gtest.h>

#include "platform/drive/beneath.h"
#include "tests/platform/drive_fixture.h"

using namespace files_test;

namespace {

// Runs one fixed script of opens, directory changes and a listing twice over the same tree and
// compares the two texts. The first pass leaves the way of opening to the drive, the second forces
// the walk by name. SetUp lays out links that stay inside, leave, come back or loop before it
// boots. Answers uses relative paths and so counts on starting at the root, which is why a Boot
// comes before each pass.
class NameByName : public DriveTest {
protected:
    headless::TempDir outside;

    void SetUp() override {
        drive.MakeFile("Docs/readme.txt", "readme");
        drive.MakeFile("Docs/Sub/Deeper/deep.txt", "deep");
        drive.MakeFile("DUP.txt", "upper");
        drive.MakeFile("dup.TXT", "lower");
        outside.MakeFile("secret.txt", "secret");
        Link("Docs", "in");
        Link("in/Sub", "twice");
        Link(outside.path(), "out");
        Link("..", "up");
        Link(drive.path() + "/Docs/readme.txt", "abs.lnk");
        // For a drive at /tmp/x the target is Docs/../../x/Docs, which climbs above the root and
        // comes back in through the folder's own name.
        Link("Docs/../../" + drive.path().substr(drive.path().rfind('/') + 1) + "/Docs", "outandback");
        Link("loop.b", "loop.a");
        Link("loop.a", "loop.b");
        Boot();
    }
    // The switch belongs to no fixture object, so it is set back for the tests that run later in
    // the same process.
    void TearDown() override { drive::ForceNameByName(false); }

    // What a set of calls answers, as one text.
    static std::string Answers() {
        // On disk the names are DUP.txt and dup.TXT, so neither dup.txt nor DUP.TXT is an exact
        // match and both ways of opening must pick the same file.
        const char* paths[] = {"docs\\readme.txt", "DOCS\\SUB\\DEEPER\\DEEP.TXT", "dup.txt", "DUP.TXT",
                               "in\\readme.txt", "twice\\deeper\\deep.txt", "out\\secret.txt", "up\\dup.txt",
                               "abs.lnk", "outandback\\readme.txt", "loop.a", "docs\\..\\..\\dup.txt",
                               "nosuch\\..\\dup.txt", "docs\\readme.txt\\x", "\\docs\\sub\\..\\readme.txt"};
        std::string text;
        for (const char* path : paths) {
            CpuRegs regs = Open(path, 0);
            text += std::string(path) + " -> ";
            if (Carry(regs)) {
                text += "#" + std::to_string(regs.AX) + "\n";
                continue;
            }
            text += Read(regs.AX, 100) + "\n";
            Close(regs.AX);
        }
        // Each change starts where the last one left off, so the order matters; a refused one adds
        // its error code to the text.
        for (const char* dir : {"twice\\deeper", "..\\..\\in", "\\out", "\\up", "\\loop.a", "\\docs\\sub", "\\"}) {
            CpuRegs regs = ChDir(dir);
            text += std::string("cd ") + dir + " -> " + (Carry(regs) ? "#" + std::to_string(regs.AX) : CurDir()) +
                    "\n";
        }
        headless::TransferArea area;
        for (CpuRegs regs = PathCall(0x4E00, "\\docs\\*.*", 0x10); !Carry(regs); regs = Dos(0x4F00)) {
            text += "listed " + area.Name() + "\n";
        }
        return text;
    }
};

TEST_F(NameByName, AnswersAsOneCallOpens) {
    const std::string whole = Answers();
    drive::ForceNameByName(true);
    Boot();
    EXPECT_EQ(Answers(), whole);
    // Two passes that fail alike would also be equal, so one read through a link must have worked.
    EXPECT_NE(whole.find("in\\readme.txt -> readme"), std::string::npos) << whole;
}

}  // namespace
