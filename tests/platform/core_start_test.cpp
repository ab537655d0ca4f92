// The program's start: command tail, DOS version, the interrupt call's register bookkeeping.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/platform/core_calls.h"

using namespace headless;
using core_test::Carry;
using core_test::Dos;

namespace {

// Reads the tail from the program's PSP: the length byte at 80h, then the text from 81h. The
// length does not count the closing 0Dh.
std::string CommandTail() {
    const uint8_t* psp = PcMemory(ProgramPspSegment, 0);
    return std::string(reinterpret_cast<const char*>(psp + 0x81), psp[0x80]);
}

TEST(CoreStart, CommandTailQuotesWhatTheProgramWouldSplitOtherwise) {
    struct Case { std::vector<std::string> args; const char* tail; };
    // A word is quoted if it is empty, holds a blank or begins with a quote, and double quotes
    // inside it are doubled. The 8 characters of "quoted" thus become 12: two outer quotes and two
    // doubled ones.
    const Case cases[] = {
        {{}, ""},
        {{"readme.txt"}, "readme.txt"},
        {{"a", "b", "c"}, "a b c"},
        {{"my file.txt"}, "\"my file.txt\""},
        {{"\"quoted\""}, "\"\"\"quoted\"\"\""},
        {{"'single"}, "\"'single\""},
        {{"it's"}, "it's"},                          // a quote inside a word needs nothing
        {{"say \"hi\" now"}, "\"say \"\"hi\"\" now\""},
        {{"x", ""}, "x \"\""},
    };
    for (const Case& c : cases) {
        headless::Setup setup;
        setup.args = c.args;
        Boot(setup);
        EXPECT_EQ(CommandTail(), c.tail);
        const uint8_t* psp = PcMemory(ProgramPspSegment, 0);
        // The carriage return must stand right after the counted text, even for an empty tail,
        // where it is at 81h.
        EXPECT_EQ(psp[0x81 + psp[0x80]], 0x0D) << c.tail;
    }
}

TEST(CoreStart, CommandTailIsCutAt126Characters) {
    headless::Setup setup;
    setup.args = {std::string(100, 'a'), std::string(100, 'b')};
    Boot(setup);
    // 100 letters, one blank and 25 more letters make 126. The 0Dh then falls on FFh, the last
    // byte of the 256-byte PSP.
    EXPECT_EQ(CommandTail(), std::string(100, 'a') + " " + std::string(25, 'b'));
    EXPECT_EQ(*PcMemory(ProgramPspSegment, 0x81 + 126), 0x0D);
}

TEST(CoreStart, CommandTailNeverCarriesAShorterFirstWord) {
    // A first word that the tail cannot hold exactly comes as a quoted word of 66
    // characters, which names no file; a later one ends the tail before it.
    const std::string quotes63(63, '"');
    const std::string blanks(63, ' ');
    struct Case { std::vector<std::string> args; std::string tail; };
    // Double quotes would need 2 + 2 + 126 = 130 characters for the first case, more than the 126
    // allowed; single quotes need 67. In the case of 45 quotes of each kind neither way fits, so
    // the first 66 characters are kept: 45 double quotes and 21 single ones, doubled to 42.
    const Case cases[] = {
        {{"x " + quotes63}, "'x " + quotes63 + "'"},       // fits between single quotes
        {{"a\rb"}, "\"a?b" + blanks + "\""},
        {{"a\nb", "c"}, "\"a?b" + blanks + "\" c"},
        {{std::string("a\0b", 3)}, "\"a?b" + blanks + "\""},
        {{std::string(45, '"') + std::string(45, '\'')},
         "'" + std::string(45, '"') + std::string(42, '\'') + "'"},
        {{"ok", "b\rc", "d"}, "ok"},
        {{"ok", "two", "b\nc"}, "ok two"},
    };
    for (const Case& c : cases) {
        headless::Setup setup;
        setup.args = c.args;
        Boot(setup);
        EXPECT_EQ(CommandTail(), c.tail) << c.args[0];
        const uint8_t* psp = PcMemory(ProgramPspSegment, 0);
        EXPECT_EQ(psp[0x81 + psp[0x80]], 0x0D) << c.args[0];
    }
}

TEST(CoreStart, VersionAnswersMajorInAlMinorInAh) {
    Boot();
    // AL holds the major version 5 and AH the minor version 0, so the word reads 0005h.
    EXPECT_EQ(Dos({.AX = 0x3000}).AX, 0x0005);
    headless::Setup setup;
    setup.dosMajor = 1;
    Boot(setup);
    EXPECT_EQ(LowByte(Dos({.AX = 0x3000}).AX), 1);
}

TEST(CoreStart, UnknownFunctionSetsCarryWithError1) {
    Boot();
    CpuRegs r = Dos({.AX = 0x7700});
    EXPECT_TRUE(Carry(r));
    EXPECT_EQ(r.AX, ErrInvalidFunction);
}

TEST(CoreStart, SegmentsComeBackAsPassedUnlessScrambled) {
    Boot();
    CpuRegs regs{};
    regs.AX = 0x3000;
    regs.DS = 0x1111;
    regs.ES = 0x2222;
    CallInterrupt(0x21, regs);
    EXPECT_EQ(regs.DS, 0x1111);
    EXPECT_EQ(regs.ES, 0x2222);
    // From here calls return DEADh in DS and ES, which exposes code that relies on them after an
    // interrupt.
    ScrambleSegments(true);
    CallInterrupt(0x10, regs);
    EXPECT_EQ(regs.DS, 0xDEAD);
    EXPECT_EQ(regs.ES, 0xDEAD);
    Boot();  // a fresh machine does not scramble
    regs.DS = 0x1111;
    CallInterrupt(0x21, regs);
    EXPECT_EQ(regs.DS, 0x1111);
}

TEST(CoreStart, FixtureDriveIsFreshTemporaryFolderPerBoot) {
    Boot();
    // A copy is needed, since the next Boot replaces the configuration and deletes this folder.
    std::string first = TheMachine.config.driveRoot;
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(std::filesystem::is_directory(first));
    Boot();
    EXPECT_NE(TheMachine.config.driveRoot, first);
    EXPECT_FALSE(std::filesystem::exists(first));
}

TEST(CoreStart, TempDirHoldsFixturesAndRemovesThemWithoutFollowingLinks) {
    TempDir outside;
    outside.MakeFile("keep.txt", "kept");
    std::string path;
    {
        // The inner block ends the folder's life before the checks below, which look at what its
        // destructor left.
        TempDir dir;
        path = dir.path();
        dir.MakeFile("sub/a.txt", "AB\r\n");
        dir.MakeDir("empty/deeper");
        // Removal must delete the link itself; following it would delete keep.txt in the other
        // folder.
        std::filesystem::create_directory_symlink(outside.path(), path + "/link");
        EXPECT_EQ(dir.Read("sub/a.txt"), "AB\r\n");
        EXPECT_TRUE(dir.Exists("empty/deeper"));
        EXPECT_TRUE(dir.Exists("link"));
        EXPECT_FALSE(dir.Exists("nothing"));
        // Without write permission on sub, an ordinary user cannot delete a.txt, so the clean-up
        // has to cope with that too.
        std::filesystem::permissions(path + "/sub", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(outside.Read("keep.txt"), "kept");
}

}  // namespace

namespace {

TEST(CoreStart, ABootClearsWhatTheMachineBeforeLeftInMemory) {
    Boot();
    *PcMemory(0x2000, 0x0010) = 0xAA;
    *PcMemory(0x9FFF, 0x000F) = 0x55;
    *PcMemory(0xB800, 0x0F9E) = 'x';
    *PcMemory(0xB000, 0x0001) = 0x70;
    // The bytes set above include the last one below 640 KB, 9FFF:000F, and cells of both text
    // screens. Plain memory must return to 0, the screens to blanks in 07h.
    Boot();
    EXPECT_EQ(*PcMemory(0x2000, 0x0010), 0);
    EXPECT_EQ(*PcMemory(0x9FFF, 0x000F), 0);
    EXPECT_EQ(*PcMemory(0xB800, 0x0F9E), 0x20);
    EXPECT_EQ(*PcMemory(0xB000, 0x0001), 0x07);
}

}  // namespace
