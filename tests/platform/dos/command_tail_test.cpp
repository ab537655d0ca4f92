// SPDX-License-Identifier: MIT
// A program's start under DOS: the command tail from the arguments, the DOS
// version, and a function that DOS does not have.
#include <gtest/gtest.h>

#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"

using namespace headless;

namespace {

std::string CommandTail() {
    const uint8_t* psp = PcMemory(ProgramPspSegment, 0);
    return std::string(reinterpret_cast<const char*>(psp + 0x81), psp[0x80]);
}

TEST(CoreStart, CommandTailQuotesWhatTheProgramWouldSplitOtherwise) {
    struct Case { std::vector<std::string> args; const char* tail; };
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
        EXPECT_EQ(psp[0x81 + psp[0x80]], 0x0D) << c.tail;
    }
}

TEST(CoreStart, CommandTailIsCutAt126Characters) {
    headless::Setup setup;
    setup.args = {std::string(100, 'a'), std::string(100, 'b')};
    Boot(setup);
    EXPECT_EQ(CommandTail(), std::string(100, 'a') + " " + std::string(25, 'b'));
    EXPECT_EQ(*PcMemory(ProgramPspSegment, 0x81 + 126), 0x0D);
}

TEST(CoreStart, CommandTailNeverCarriesAShorterFirstWord) {
    // A first word that the tail cannot hold exactly comes as a quoted word of 66
    // characters, which names no file; a later one ends the tail before it.
    const std::string quotes63(63, '"');
    const std::string blanks(63, ' ');
    struct Case { std::vector<std::string> args; std::string tail; };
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

}  // namespace
