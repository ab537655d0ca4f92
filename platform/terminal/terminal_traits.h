// What the user's terminal can show: its colours, whether it takes UTF-8, and
// whether it can address the cursor and has an alternate screen.
#pragma once

#include "platform/terminal/colours.h"

namespace terminal {

struct TerminalTraits {
    ColourDepth depth = ColourDepth::Colours16;
    bool utf8 = true;
    bool linuxConsole = false;      // TERM=linux: its own cursor shape sequence
    bool cursorAddressing = true;   // false where terminfo has no `cup` (TERM=dumb): no full screen
    bool alternateScreen = true;    // false where terminfo has no `smcup` (TERM=linux, vt100)
    bool scrollRegions = true;      // false where terminfo has no `csr` (TERM=ansi): no terminal scrolls
};

// From the environment (TERM, COLORTERM, NO_COLOR), the terminfo entry of TERM
// (its colour count, cursor addressing and alternate screen) and the locale's
// character set. `fd` is the terminal. A TERM that is unset or unknown to
// terminfo is taken as an ANSI terminal with both.
TerminalTraits DetectTraits(int fd);

// The colour depth for a terminfo colour count and the environment's words.
// Monochrome when the terminal has fewer than 8 colours, is "dumb", or NO_COLOR is set.
ColourDepth DepthFor(const char* term, const char* colorTerm, const char* noColor, int terminfoColours);

}  // namespace terminal
