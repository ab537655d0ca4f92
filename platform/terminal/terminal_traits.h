// SPDX-License-Identifier: MIT
// What the user's terminal can show: its colours, whether it takes UTF-8,
// whether it can address the cursor and has an alternate screen, and the
// cheaper sequences its terminfo entry promises.
#pragma once

#include "platform/terminal/colours.h"

namespace terminal {

// Sequences beyond cursor addressing that bring the terminal up to date in fewer bytes.
struct Encodings {
    bool eraseInColour = false;  // bce: erased cells take the current background (else the default one)
    bool eraseLine = false;      // el: ESC [ K erases to the end of the row
    bool eraseChars = false;     // ech: ESC [ n X erases n cells, the cursor staying
    bool repeat = false;         // rep: ESC [ n b repeats the character just written n times
    bool autowrap = false;       // am and xenl: a character in the last column waits there, the next
                                 // one starts the next row (so no row's end needs a cursor move)
    bool columnAddress = false;  // hpa: ESC [ n G moves along the row
    bool rowAddress = false;     // vpa: ESC [ n d moves up or down the column
    bool controls = false;       // cr, cud1 and cub1 are CR, LF and BS
    bool relativeMoves = false;  // cub, cud, cuu: ESC [ n D, B, A move left, down, up
    bool eraseBelow = false;     // ed: ESC [ J erases from the cursor to the screen's end
};

struct TerminalTraits {
    ColourDepth depth = ColourDepth::Colours16;
    bool utf8 = true;
    bool linuxConsole = false;      // TERM=linux: its own cursor shape sequence
    bool cursorAddressing = true;   // false where terminfo has no `cup` (TERM=dumb): no full screen
    bool alternateScreen = true;    // false where terminfo has no `smcup` (TERM=linux, vt100)
    bool scrollRegions = true;      // false where terminfo has no `csr` (TERM=ansi): no terminal scrolls
    Encodings encodings;
};

// From the environment (TERM, COLORTERM, NO_COLOR), the terminfo entry of TERM
// (its colour count, cursor addressing, alternate screen and encodings) and the
// locale's name (LC_ALL, LC_CTYPE, LANG). `fd` is the terminal. A TERM that is
// unset or unknown to terminfo is taken as an ANSI terminal with both and with
// no encodings beyond CR, LF and BS.
TerminalTraits DetectTraits(int fd);

// The colour depth for a terminfo colour count and the environment's words.
// Monochrome when the terminal has fewer than 8 colours, is "dumb", or NO_COLOR is set.
ColourDepth DepthFor(const char* term, const char* colorTerm, const char* noColor, int terminfoColours);

// Whether the locale that LC_ALL, LC_CTYPE and LANG name (the first one set) has
// the UTF-8 character set, as its name says ("C.UTF-8", "de_DE.utf8@euro").
bool LocaleNameIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace terminal
