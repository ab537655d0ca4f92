// TCRESTTR on the host: the launcher runs the tree builder on the emulated PC,
// with the terminal as its display or, without a terminal, the screen in memory.
// --help answers on the standard output instead, and walks and writes nothing.
#include <cstdio>
#include <cstring>

#include "platform/terminal/terminal.h"
#include "treebuild/treebuild.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: tcresttr\n"
            "Walks every directory of drive C: breadth-first and writes their sorted paths,\n"
            "one CR LF line each, into TCREST.TRE in the drive's root directory.\n"
            "Drive C: is the directory named by TCREST_DRIVE, or / when it is not set.\n");
        return 0;
    }
    return RunOnTerminal(argc, argv, TreeMain, {"tcresttr", false});
}
