// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_traits.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal/terminfo_entry.h"

namespace terminal {
namespace {

// The defaults describe a terminal that terminfo does not know: it can address the cursor, has an
// alternate screen and scroll regions, but has no encodings.
struct FromTerminfo {
    int colours = -2;   // -2 when terminfo does not know the terminal
    bool cursorAddressing = true;
    bool alternateScreen = true;
    bool scrollRegions = true;
    Encodings encodings;
};

// The entry's encodings, each only in the form that the writer sends.
Encodings EncodingsOf(TerminfoEntry& entry) {
    Encodings e;
    e.eraseInColour = entry.Flag(cap::BackColorErase);
    e.eraseLine = entry.StringIs(cap::ClrEol, "\x1b[K");
    e.eraseChars = entry.StringIs(cap::EraseChars, "\x1b[%p1%dX");
    // The count sent is one less than the run, since the character itself goes out first: a run of
    // 10 is the character and then ESC [ 9 b.
    e.repeat = entry.StringIs(cap::RepeatChar, "%p1%c\x1b[%p2%{1}%-%db");
    // Both flags are needed: with am alone, a character in the last column may move the cursor on
    // at once, and in the bottom row scroll the screen.
    e.autowrap = entry.Flag(cap::AutoRightMargin) && entry.Flag(cap::EatNewlineGlitch);
    e.columnAddress = entry.StringIs(cap::ColumnAddress, "\x1b[%i%p1%dG");
    e.rowAddress = entry.StringIs(cap::RowAddress, "\x1b[%i%p1%dd");
    e.controls = entry.StringIs(cap::CarriageReturn, "\r") && entry.StringIs(cap::CursorDown, "\n") &&
                 entry.StringIs(cap::CursorLeft, "\b");
    e.relativeMoves = entry.StringIs(cap::ParmLeftCursor, "\x1b[%p1%dD") &&
                      entry.StringIs(cap::ParmDownCursor, "\x1b[%p1%dB") &&
                      entry.StringIs(cap::ParmUpCursor, "\x1b[%p1%dA");
    e.eraseBelow = entry.StringIs(cap::ClrEos, "\x1b[J");
    return e;
}

FromTerminfo ReadTerminfo(const char* term) {
    FromTerminfo found;
    // Set before the load so that an unknown terminal keeps CR, LF and BS; a loaded entry replaces
    // it with its own answer.
    found.encodings.controls = true;
    TerminfoEntry entry;
    if (!entry.Load(term)) return found;
    found.colours = entry.Number(cap::MaxColors);
    // For these three only the presence of the capability counts, not its form.
    found.cursorAddressing = entry.String(cap::CursorAddress) != nullptr;
    found.alternateScreen = entry.String(cap::EnterCaMode) != nullptr;
    found.scrollRegions = entry.String(cap::ChangeScrollRegion) != nullptr;
    found.encodings = EncodingsOf(entry);
    return found;
}

}  // namespace

ColourDepth DepthFor(const char* term, const char* colorTerm, const char* noColor, int terminfoColours) {
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return ColourDepth::Monochrome;
    // An empty NO_COLOR counts as unset; a set one wins even over COLORTERM.
    if (noColor && *noColor) return ColourDepth::Monochrome;
    if (colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0))
        return ColourDepth::TrueColour;
    if (terminfoColours == -2)  // not in terminfo: judge by the name
        terminfoColours = std::strstr(term, "256color") ? 256 : std::strstr(term, "16color") ? 16 : 8;
    // Counts between the steps round down: 88 colours give Colours16.
    if (terminfoColours >= 256) return ColourDepth::Colours256;
    if (terminfoColours >= 16) return ColourDepth::Colours16;
    if (terminfoColours >= 8) return ColourDepth::Colours8;
    return ColourDepth::Monochrome;
}

bool LocaleNameIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
    // An empty variable counts as unset, but the first one that is set decides alone: LC_ALL=C
    // gives false even with LANG=de_DE.UTF-8.
    const char* name = lcAll && *lcAll ? lcAll : lcCtype && *lcCtype ? lcCtype : lang;
    const char* dot = name ? std::strchr(name, '.') : nullptr;
    if (!dot) return false;  // unset, "C", "POSIX", or a name without its character set
    const char* codeset = dot + 1;
    // The modifier is cut off, so "utf8@euro" has length 4; comparing the length too keeps a
    // longer name such as "utf8x" from matching.
    size_t length = std::strcspn(codeset, "@");
    return (length == 5 && strncasecmp(codeset, "UTF-8", 5) == 0) ||
           (length == 4 && strncasecmp(codeset, "utf8", 4) == 0);
}

TerminalTraits DetectTraits(int /*fd*/) {
    TerminalTraits traits;
    const char* term = std::getenv("TERM");
    FromTerminfo entry;
    if (term && *term) {
        entry = ReadTerminfo(term);
    } else {
        // Not -2, which would make DepthFor judge by a name that is not there.
        entry.colours = -1;
        entry.encodings.controls = true;
    }
    traits.depth = DepthFor(term, std::getenv("COLORTERM"), std::getenv("NO_COLOR"), entry.colours);
    // "dumb" cannot move the cursor even where terminfo lacks its entry.
    traits.cursorAddressing = entry.cursorAddressing && !(term && std::strcmp(term, "dumb") == 0);
    traits.alternateScreen = entry.alternateScreen;
    traits.scrollRegions = entry.scrollRegions;
    traits.encodings = entry.encodings;
    traits.utf8 = LocaleNameIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    // A prefix match, so variants such as "linux-16color" count too.
    traits.linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
    return traits;
}

}  // namespace terminal
