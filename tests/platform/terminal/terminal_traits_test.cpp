// SPDX-License-Identifier: MIT
// What the front end learns of a terminal from TERM and its terminfo entry.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// The encodings as the terminfo names of what they rely on.
std::string NamesOf(const terminal::Encodings& e) {
    const std::pair<bool, const char*> names[] = {
        {e.eraseInColour, "bce"}, {e.eraseLine, "el"},      {e.eraseChars, "ech"},   {e.repeat, "rep"},
        {e.autowrap, "am+xenl"},  {e.columnAddress, "hpa"}, {e.rowAddress, "vpa"},   {e.controls, "cr+cud1+cub1"},
        {e.relativeMoves, "cub+cud+cuu"}, {e.eraseBelow, "ed"}};
    std::string text;
    for (const auto& [has, name] : names)
        if (has) text += (text.empty() ? "" : " ") + std::string(name);
    return text;
}

TEST(TerminalTraits, EncodingsFromTerminfo) {
    struct Case {
        const char* term;
        const char* encodings;
    };
    const Case cases[] = {
        {"xterm-256color", "bce el ech rep am+xenl hpa vpa cr+cud1+cub1 cub+cud+cuu ed"},
        {"tmux-256color", "el am+xenl hpa vpa cr+cud1+cub1 cub+cud+cuu ed"},
        {"screen-256color", "el am+xenl hpa vpa cr+cud1+cub1 cub+cud+cuu ed"},
        {"linux", "bce el ech am+xenl hpa vpa cr+cud1+cub1 cub+cud+cuu ed"},
        {"vt100", "el am+xenl cr+cud1+cub1 cub+cud+cuu ed"},  // el and ed without their delays
        {"ansi", "el ech rep hpa vpa cub+cud+cuu ed"},         // am without xenl; cub1 and cud1 as CSI
        {"no-such-terminal-here", "cr+cud1+cub1"},             // unknown: only the controls
        {nullptr, "cr+cud1+cub1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "(unset)");
        WithTerm term(c.term);
        EXPECT_EQ(NamesOf(terminal::DetectTraits(-1).encodings), c.encodings);
    }
}

TEST(TerminalTraits, Utf8FromTheLocaleName) {
    struct Case {
        const char *lcAll, *lcCtype, *lang;
        bool utf8;
    };
    const Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "en_GB.utf8", true},
        {nullptr, nullptr, "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, "en_US.ISO-8859-1", false},
        {nullptr, nullptr, "en_US.UTF-16", false},
        {nullptr, nullptr, "en_US.UTF-8x", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "en_US", false},       // no character set named
        {nullptr, nullptr, nullptr, false},       // nothing set: the C locale
        {"C", nullptr, "C.UTF-8", false},         // LC_ALL comes first
        {"", "C.UTF-8", "C", true},               // an empty one does not count
        {nullptr, "POSIX", "C.UTF-8", false},     // LC_CTYPE before LANG
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                     (c.lang ? c.lang : "-"));
        EXPECT_EQ(terminal::LocaleNameIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8);
    }
}

}  // namespace
