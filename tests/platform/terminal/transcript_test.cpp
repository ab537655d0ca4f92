// SPDX-License-Identifier: MIT
// What the shell gets of the console output written while the screen was up.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_machine.h"

namespace {

TEST(Transcript, ForTheShell) {
    struct Case {
        const char* what;
        std::string written;   // DOS character output, as the program wrote it
        bool utf8;
        std::string shell;     // what the standard output gets after the terminal is restored
    };
    const Case cases[] = {
        {"a message", "NOT ENOUGH MEMORY\r\n", true, "NOT ENOUGH MEMORY\n"},
        {"a bare line end is left out", "\r\n", true, ""},
        {"the line editor's line end after Enter", "Line: \r\n\r\nDone\r\n", true, "Line: \nDone\n"},
        {"a last line without its end gets one", "^C", true, "^C\n"},
        {"the bell is not rung twice", "Oops\a\r\n", true, "Oops\n"},
        {"code page 437 as UTF-8", "caf\x82 \xC9\xCD\xBB\r\n", true, "café ╔═╗\n"},
        {"code page 437 as ASCII", "caf\x82 \xC9\xCD\xBB\r\n", false, "cafe +-+\n"},
        {"controls reach the shell as glyphs", "\x1b[2J\r\n", true, "←[2J\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terminal::TranscriptForShell(c.written, c.utf8), c.shell);
    }
}

}  // namespace

namespace {

// Nothing that a terminal acts on reaches the shell: Backspace and the C1 range
// included, in the console transcript (code page 437 characters) and in
// messages (host text).
TEST(Transcript, NoControlByteReachesTheShell) {
    enum Kind { Console, Message };
    struct Case {
        Kind kind;
        const char* what;
        std::string written;
        bool utf8;
        std::string shell;
    };
    const Case cases[] = {
        {Console, "Backspace in a name", "reading XY\b\b\bZ.TXT\r\n", true, "reading XY???Z.TXT\n"},
        {Console, "a tab as its glyph", "a\tb\r\n", true, "a○b\n"},
        {Console, "Backspace and tab outside UTF-8", "a\b\tb\r\n", false, "a?ob\n"},
        {Console, "the C1 range as code page 437 letters", "\x9b\x90\x9d\r\n", true, "¢É¥\n"},
        {Console, "the C1 range outside UTF-8", "\x9b\x90\x9d\r\n", false, "cEY\n"},
        {Message, "plain text", "TCREST.TRE: No such file or directory", true, "TCREST.TRE: No such file or directory"},
        {Message, "control bytes", "a\bb\x1b[2Jc\x7f", true, "a?b?[2Jc?"},
        {Message, "a C1 CSI alone", "-\x9b" "2J", true, "-?2J"},
        {Message, "a C1 CSI as UTF-8", "-\xc2\x9b" "2J", true, "-??2J"},
        {Message, "letters from U+00A0 kept in UTF-8", "caf\xc3\xa9 \xd0\x9b\xe2\x95\x90", true,
         "caf\xc3\xa9 \xd0\x9b\xe2\x95\x90"},
        {Message, "broken UTF-8", "\xc3(\xe2\x95\xf0\x9f", true, "?(????"},
        {Message, "overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80", true, "?????"},
        {Message, "outside UTF-8 the C1 range", "\x9b\xe9\x85", false, "?\xe9?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shell = c.kind == Console ? terminal::TranscriptForShell(c.written, c.utf8)
                                                    : terminal::TextForShell(c.written, c.utf8);
        EXPECT_EQ(shell, c.shell);
        for (unsigned char b : shell) EXPECT_FALSE((b < 0x20 && b != '\n') || b == 0x7F) << int(b);
    }
}

}  // namespace
