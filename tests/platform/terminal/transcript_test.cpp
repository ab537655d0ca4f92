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
