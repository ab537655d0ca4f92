// The host's entry: --help and --version answer on the standard output before the
// screen starts; everything else runs the viewer on the terminal.
#include <cstdio>
#include <cstring>

#include "platform/terminal/terminal.h"
#include "tcrest_version.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: tcrestvw FILE\n"
            "Shows the first 30,001 bytes of FILE as text lines or hex lines.\n"
            "Keys: PgUp/PgDn page, Up/Down scroll, Home/End, Alt-G go to line,\n"
            "Alt-H hex mode, Alt-T text mode, F1 help, Alt-A about, Esc exit.\n"
            "A file named --help or --version is viewed as ./--help or ./--version.\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        SetTitleStrings();
        std::printf("TCRESTVW Version %s %s\n", TCREST_VERSION, DateText);
        return 0;
    }
    return RunOnTerminal(argc, argv, ViewerMain, {"tcrestvw", true, "Esc then Y"});
}
