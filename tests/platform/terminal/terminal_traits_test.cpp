// What the front end learns of a terminal from TERM and its terminfo entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/terminal_traits.h"
#include "tests/platform/terminal/scoped_env.h"

namespace {

// TERM as the test sets it; the runner's own comes back afterwards.
class WithTerm : ScopedEnv {
public:
    explicit WithTerm(const char* term) : ScopedEnv("TERM", term) {}
};

TEST(TerminalTraits, CursorAddressingAndAlternateScreenFromTerminfo) {
    struct Case {
        const char* term;
        bool cursorAddressing;
        bool alternateScreen;
    };
    const Case cases[] = {
        {"xterm-256color", true, true},
        {"tmux-256color", true, true},
        {"linux", true, false},      // the Linux console has no alternate screen
        {"vt100", true, false},
        {"dumb", false, false},      // no cursor addressing: no full screen
        {"no-such-terminal-here", true, true},   // unknown to terminfo: taken as ANSI
        {nullptr, true, true},       // TERM unset: the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "(unset)");
        WithTerm term(c.term);
        terminal::TerminalTraits traits = terminal::DetectTraits(-1);
        EXPECT_EQ(traits.cursorAddressing, c.cursorAddressing);
        EXPECT_EQ(traits.alternateScreen, c.alternateScreen);
    }
}

TEST(TerminalTraits, ScrollRegionsFromTerminfo) {
    struct Case {
        const char* term;
        bool scrollRegions;
    };
    const Case cases[] = {
        {"xterm-256color", true}, {"tmux-256color", true}, {"linux", true}, {"vt100", true},
        {"ansi", false},                  // no csr: scrolled rows are drawn as cells
        {"no-such-terminal-here", true},  // unknown to terminfo: as in the test above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        WithTerm term(c.term);
        EXPECT_EQ(terminal::DetectTraits(-1).scrollRegions, c.scrollRegions);
    }
}

}  // namespace
