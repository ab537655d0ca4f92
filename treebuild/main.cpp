// SPDX-License-Identifier: MIT
// TCRESTTR on the host: the tree builder's usage, help and version, and the
// launcher that reads the command line and runs the tree builder on the emulated
// PC, with the terminal as its display or, without a terminal, the screen in memory.
#include "platform/terminal/terminal.h"
#include "tcrest_version.h"
#include "treebuild/end_line.h"
#include "treebuild/treebuild.h"

namespace {

const char* const Help =
    "Walks every directory of drive C: breadth-first and writes their sorted paths,\n"
    "one CR LF line each, into TCREST.TRE in the drive's root directory.\n"
    "Drive C: is FOLDER when it is given, else the directory named by TCREST_DRIVE,\n"
    "or / when that is not set; the walk starts at its root.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of the options: a FOLDER that begins with - may follow\n";

}  // namespace

int main(int argc, char** argv) {
    TerminalLaunch launch{"tcresttr", false};
    launch.operand = Operand::DriveFolder;
    launch.usage = "tcresttr [OPTION]... [FOLDER]";
    launch.help = Help;
    launch.version = "TCRESTTR Version " TCREST_VERSION " July 1989";
    launch.endLine = TreeEndLine;
    launch.ctrlCInterrupts = true;
    return RunOnTerminal(argc, argv, TreeMain, launch);
}
