// SPDX-License-Identifier: MIT
// The host's entry: the viewer's usage, help and version, and the launcher that
// reads the command line and runs the viewer on the terminal.
#include <string>

#include "platform/terminal/terminal.h"
#include "tcrest_version.h"
#include "viewer/end_line.h"
#include "viewer/viewer.h"

namespace {

// Fills a launch record with the usage line, the help text and the version line, then hands it to
// RunOnTerminal together with ViewerMain, the function that runs the viewer itself. The title
// strings must be set first, because the version line takes its date from them.
const char* const Help =
    "Shows the first 30,001 bytes of FILE as text lines (each ending in CR LF) or as\n"
    "hex lines. FILE is a DOS path on drive C: (the folder TCREST_DRIVE names, else /)\n"
    "or a host path inside that folder. With FILE -, or without FILE while the\n"
    "standard input is not a terminal, it shows the standard input, named\n"
    "(standard input); /dev/fd/N and <(command) are read the same way. Keys come\n"
    "from the terminal.\n"
    "\n"
    "Keys: PgUp/PgDn page, Up/Down scroll, Home/End, Alt-G go to line,\n"
    "Alt-H hex mode, Alt-T text mode, F1 help, Alt-A about, Esc exit.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of the options: a FILE that begins with - may follow\n"
    "A file whose name begins with - is viewed as ./-name or after --.\n";

}  // namespace

int main(int argc, char** argv) {
    // Must come before the version string is built: DateText is empty until this call fills it.
    SetTitleStrings();
    // Static, so that the pointer from c_str() placed in the record below stays valid for as long
    // as the launcher runs.
    static const std::string version = std::string("TCRESTVW Version ") + TCREST_VERSION + " " + DateText;
    TerminalLaunch launch{"tcrestvw", true, "Esc then Y"};
    launch.operand = Operand::ViewedFile;
    launch.usage = "tcrestvw [OPTION]... [FILE]";
    launch.help = Help;
    launch.version = version.c_str();
    launch.endLine = ViewerEndLine;
    return RunOnTerminal(argc, argv, ViewerMain, launch);
}
