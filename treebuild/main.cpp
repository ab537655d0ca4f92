// TCRESTTR on the host: the launcher runs the tree builder on the emulated PC,
// with the terminal as its display or, without a terminal, the screen in memory.
// --help and --version answer on the standard output, any other option gets the
// usage on the standard error; none of them walks or writes anything.
#include <cstdio>
#include <cstring>

#include "platform/terminal/terminal.h"
#include "tcrest_version.h"
#include "treebuild/treebuild.h"

namespace {

const char* const VersionText = "Version " TCREST_VERSION;
const char* const DateText = "July 1989";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') continue;  // a plain word changes nothing
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "Usage: tcresttr\n"
                "Walks every directory of drive C: breadth-first and writes their sorted paths,\n"
                "one CR LF line each, into TCREST.TRE in the drive's root directory.\n"
                "Drive C: is the directory named by TCREST_DRIVE, or / when it is not set.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("TCRESTTR %s %s\n", VersionText, DateText);
            return 0;
        }
        // The option is echoed with its control bytes as ?, so that none acts on the terminal.
        std::fputs("tcresttr: unknown option ", stderr);
        std::fputs(TextForStandardError(argv[i]).c_str(), stderr);
        std::fputs("\nUsage: tcresttr [--help | --version]\n", stderr);
        return 2;
    }
    return RunOnTerminal(argc, argv, TreeMain, {"tcresttr", false, nullptr, true});
}
