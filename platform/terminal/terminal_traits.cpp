#include "platform/terminal/terminal_traits.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

// terminfo's header defines many short macros: keep it to the end of this file's includes.
#include <term.h>

namespace terminal {
namespace {

struct TerminfoEntry {
    int colours = -2;   // -2 when terminfo does not know the terminal
    bool cursorAddressing = true;
    bool alternateScreen = true;
    bool scrollRegions = true;
};

// A string capability that the entry has (tigetstr gives 0 for absent, -1 for not a string).
bool HasString(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != 0;
}

TerminfoEntry ReadTerminfo(const char* term, int fd) {
    TerminfoEntry entry;
    int error = 0;
    if (setupterm(term, fd, &error) != 0) return entry;
    entry.colours = tigetnum(const_cast<char*>("colors"));
    entry.cursorAddressing = HasString("cup");
    entry.alternateScreen = HasString("smcup");
    entry.scrollRegions = HasString("csr");
    del_curterm(cur_term);
    return entry;
}

bool LocaleIsUtf8() {
    const char* previous = setlocale(LC_CTYPE, nullptr);
    std::string keep = previous ? previous : "C";
    setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    bool utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
    setlocale(LC_CTYPE, keep.c_str());
    return utf8;
}

}  // namespace

ColourDepth DepthFor(const char* term, const char* colorTerm, const char* noColor, int terminfoColours) {
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return ColourDepth::Monochrome;
    if (noColor && *noColor) return ColourDepth::Monochrome;
    if (colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0))
        return ColourDepth::TrueColour;
    if (terminfoColours == -2)  // not in terminfo: judge by the name
        terminfoColours = std::strstr(term, "256color") ? 256 : std::strstr(term, "16color") ? 16 : 8;
    if (terminfoColours >= 256) return ColourDepth::Colours256;
    if (terminfoColours >= 16) return ColourDepth::Colours16;
    if (terminfoColours >= 8) return ColourDepth::Colours8;
    return ColourDepth::Monochrome;
}

TerminalTraits DetectTraits(int fd) {
    TerminalTraits traits;
    const char* term = std::getenv("TERM");
    TerminfoEntry entry;
    if (term && *term) entry = ReadTerminfo(term, fd);
    else entry.colours = -1;
    traits.depth = DepthFor(term, std::getenv("COLORTERM"), std::getenv("NO_COLOR"), entry.colours);
    // "dumb" cannot move the cursor even where terminfo lacks its entry.
    traits.cursorAddressing = entry.cursorAddressing && !(term && std::strcmp(term, "dumb") == 0);
    traits.alternateScreen = entry.alternateScreen;
    traits.scrollRegions = entry.scrollRegions;
    traits.utf8 = LocaleIsUtf8();
    traits.linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
    return traits;
}

}  // namespace terminal
