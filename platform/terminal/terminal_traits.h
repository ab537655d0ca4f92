// What the user's terminal can show: its colours and whether it takes UTF-8.
#pragma once

#include "platform/terminal/colours.h"

namespace terminal {

struct TerminalTraits {
    ColourDepth depth = ColourDepth::Colours16;
    bool utf8 = true;
    bool linuxConsole = false;   // TERM=linux: its own cursor shape sequence
};

// From the environment (TERM, COLORTERM, NO_COLOR), the terminfo entry of TERM
// (its colour count) and the locale's character set. `fd` is the terminal.
TerminalTraits DetectTraits(int fd);

// The colour depth for a terminfo colour count and the environment's words.
// Monochrome when the terminal has fewer than 8 colours, is "dumb", or NO_COLOR is set.
ColourDepth DepthFor(const char* term, const char* colorTerm, const char* noColor, int terminfoColours);

}  // namespace terminal
