// SPDX-License-Identifier: MIT
// The one option syntax of the programs' host command lines: help, version, the
// end of the options, unknown options, operands and too many of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/command_line.h"
#include "platform/terminal/shell_text.h"

namespace {

using terminal::CommandLine;

// Read lays the words out as an argv behind a program name and returns what ReadCommandLine made
// of them: an action, the operands and a fault text. The words die when Read returns, so the
// result must not point into them. The tests compare these three parts with tables or single
// cases, and the last test checks the text function that makes control bytes printable.
CommandLine Read(std::vector<std::string> words, std::size_t mostOperands = 1) {
    std::vector<char*> argv{const_cast<char*>("prog")};
    // By reference, so the pointers lead into the vector and not to a loop copy that is gone after
    // each turn.
    for (std::string& word : words) argv.push_back(word.data());
    return terminal::ReadCommandLine(static_cast<int>(argv.size()), argv.data(), mostOperands, "file");
}

TEST(HostCommandLine, EachWordIsAnOptionAnOperandOrAMisuse) {
    struct Case {
        std::vector<std::string> words;
        CommandLine::Action action;
        std::vector<std::string> operands;
        const char* fault;
    };
    // Options are settled before operands are counted: a, b, --help asks for help although two
    // operands exceed the limit of one. Short options are not bundled, so -hV is unknown as a
    // whole.
    const Case cases[] = {
        {{}, CommandLine::Run, {}, ""},
        {{"notes.txt"}, CommandLine::Run, {"notes.txt"}, ""},
        {{"-h"}, CommandLine::Help, {}, ""},
        {{"--help"}, CommandLine::Help, {}, ""},
        {{"-V"}, CommandLine::Version, {}, ""},
        {{"--version"}, CommandLine::Version, {}, ""},
        // The first option decides, wherever it stands.
        {{"a", "b", "--help"}, CommandLine::Help, {}, ""},
        {{"-V", "--bogus"}, CommandLine::Version, {}, ""},
        {{"--bogus", "-h"}, CommandLine::Misused, {}, "unknown option --bogus"},
        {{"-x"}, CommandLine::Misused, {}, "unknown option -x"},
        {{"-hV"}, CommandLine::Misused, {}, "unknown option -hV"},
        {{"--help=x"}, CommandLine::Misused, {}, "unknown option --help=x"},
        {{"-\x1b[2J"}, CommandLine::Misused, {}, "unknown option -?[2J"},
        // - itself is an operand; after -- every word is one.
        {{"-"}, CommandLine::Run, {"-"}, ""},
        {{"--", "-h"}, CommandLine::Run, {"-h"}, ""},
        {{"--", "--"}, CommandLine::Run, {"--"}, ""},
        {{"./-h"}, CommandLine::Run, {"./-h"}, ""},
        {{"a", "b"}, CommandLine::Misused, {"a", "b"}, "more than one file"},
        {{"--", "a", "-b"}, CommandLine::Misused, {"a", "-b"}, "more than one file"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& word : c.words) shown += " '" + word + "'";
        SCOPED_TRACE(shown);
        const CommandLine line = Read(c.words);
        EXPECT_EQ(line.action, c.action);
        // For help and version the operands are left open, as the program does not run on them.
        if (c.action == CommandLine::Run || c.action == CommandLine::Misused) {
            EXPECT_EQ(line.operands, c.operands);
        }
        EXPECT_EQ(line.fault, c.fault);
    }
}

TEST(HostCommandLine, AProgramWithoutOperandsTakesNone) {
    // With a limit of 0 an empty line still runs, but the first word is already one too many and
    // gets its own fault text.
    EXPECT_EQ(Read({}, 0).action, CommandLine::Run);
    const CommandLine line = Read({"word"}, 0);
    EXPECT_EQ(line.action, CommandLine::Misused);
    EXPECT_EQ(line.fault, "takes no file");
}

TEST(HostCommandLine, PrintableShowsControlBytesAsQuestionMarks) {
    // The split keeps the c from being read as part of \x1b. Carriage return, DEL and Esc each
    // become one question mark.
    EXPECT_EQ(terminal::TextForShell("a\rb\x7F\x1b" "c", true), "a?b??c");
    // The two bytes of the UTF-8 é lie above 7Fh and pass unchanged, as do spaces and capitals.
    EXPECT_EQ(terminal::TextForShell("Mixed Case \xC3\xA9.txt", true), "Mixed Case \xC3\xA9.txt");
}

}  // namespace
