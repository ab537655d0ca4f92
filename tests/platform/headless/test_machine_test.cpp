// SPDX-License-Identifier: MIT
// The test machine itself: its port and tone logs, scrambled segments, and the
// temporary folders of its drives.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"

using namespace headless;

namespace {

// Most tests here drive the global machine through port and interrupt calls and then read its
// logs, registers or configuration back. That state outlives a test, so each of these starts with
// Boot, and the one that installs a read hook takes it out again. The last test uses only TempDir,
// whose destructor does the work being checked.
TEST(TestMachine, EveryAccessIsLogged) {
    Boot();
    PortOut(ColorSelectPort, 0x04);
    uint8_t gate = PortIn(SpeakerPort);
    // An assertion, because the lines below index entries 0 and 1.
    ASSERT_EQ(PortLog().size(), 2u);
    EXPECT_EQ(PortLog()[0].port, ColorSelectPort);
    EXPECT_EQ(PortLog()[0].value, 0x04);
    EXPECT_TRUE(PortLog()[0].write);
    EXPECT_EQ(PortLog()[1].port, SpeakerPort);
    EXPECT_EQ(PortLog()[1].value, gate);
    EXPECT_FALSE(PortLog()[1].write);
    // Only the record goes; the port keeps its 0x04, which the last read shows.
    ClearPortLog();
    EXPECT_TRUE(PortLog().empty());
    EXPECT_EQ(PortIn(ColorSelectPort), 0x04);
}

TEST(TestMachine, ReadHookSeesEveryRead) {
    Boot();
    std::vector<uint16_t> seen;
    // The hook holds a reference to the local vector, so it must be removed before the test
    // returns.
    OnPortRead([&](uint16_t port) { seen.push_back(port); });
    PortIn(StatusPort);
    PortOut(SpeakerPort, 0);
    PortIn(SpeakerPort);
    EXPECT_EQ(seen, (std::vector<uint16_t>{StatusPort, SpeakerPort}));
    OnPortRead(nullptr);
}

TEST(TestMachine, SegmentsComeBackAsPassedUnlessScrambled) {
    Boot();
    CpuRegs regs{};
    regs.AX = 0x3000;
    regs.DS = 0x1111;
    regs.ES = 0x2222;
    CallInterrupt(0x21, regs);
    EXPECT_EQ(regs.DS, 0x1111);
    EXPECT_EQ(regs.ES, 0x2222);
    ScrambleSegments(true);
    CallInterrupt(0x10, regs);
    EXPECT_EQ(regs.DS, 0xDEAD);
    EXPECT_EQ(regs.ES, 0xDEAD);
    Boot();  // a fresh machine does not scramble
    // DS still holds 0xDEAD from the scrambled call and needs a known value again.
    regs.DS = 0x1111;
    CallInterrupt(0x21, regs);
    EXPECT_EQ(regs.DS, 0x1111);
}

TEST(TestMachine, FixtureDriveIsFreshTemporaryFolderPerBoot) {
    Boot();
    // A copy, since the next Boot replaces driveRoot.
    std::string first = TheMachine.config.driveRoot;
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(std::filesystem::is_directory(first));
    Boot();
    EXPECT_NE(TheMachine.config.driveRoot, first);
    EXPECT_FALSE(std::filesystem::exists(first));
}

TEST(TestMachine, TempDirHoldsFixturesAndRemovesThemWithoutFollowingLinks) {
    TempDir outside;
    outside.MakeFile("keep.txt", "kept");
    std::string path;
    {
        // The inner scope ends the folder's life before the checks, while the link's target lives
        // on.
        TempDir dir;
        path = dir.path();
        dir.MakeFile("sub/a.txt", "AB\r\n");
        dir.MakeDir("empty/deeper");
        std::filesystem::create_directory_symlink(outside.path(), path + "/link");
        EXPECT_EQ(dir.Read("sub/a.txt"), "AB\r\n");
        EXPECT_TRUE(dir.Exists("empty/deeper"));
        EXPECT_TRUE(dir.Exists("link"));
        EXPECT_FALSE(dir.Exists("nothing"));
        // Without write permission on sub, an ordinary user cannot delete a.txt, so removal has to
        // cope with that too.
        std::filesystem::permissions(path + "/sub", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(outside.Read("keep.txt"), "kept");
}

}  // namespace
