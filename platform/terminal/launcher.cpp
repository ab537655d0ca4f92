#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "platform/machine/end_message.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_traits.h"
#include "platform/terminal/tty.h"

std::string TextForStandardError(const char* text) { return terminal::TextForShell(text, true); }

int RunOnTerminal(int argc, char** argv, void (*entry)(), const TerminalLaunch& launch) {
    SetProgramName(launch.programName);
    int ttyFd = terminal::OpenTerminal();
    if (ttyFd < 0 && launch.needsTerminal) {
        std::fprintf(stderr, "%s: needs a terminal\n", launch.programName);
        return 1;
    }
    terminal::TerminalTraits traits;
    if (ttyFd >= 0) traits = terminal::DetectTraits(ttyFd);
    if (ttyFd >= 0 && !traits.cursorAddressing) {
        if (launch.needsTerminal) {
            const char* term = std::getenv("TERM");
            std::fprintf(stderr, "%s: this terminal (TERM=%s) cannot show a full screen\n", launch.programName,
                         TextForStandardError(term ? term : "").c_str());
            return 1;
        }
        // A program that can do without a screen runs as it does without a terminal.
        close(ttyFd);
        ttyFd = -1;
        traits = terminal::TerminalTraits{};
    }

    MachineConfig config;
    // A terminal without colours gets the monochrome adapter's mode.
    config.videoMode = ttyFd >= 0 && traits.depth == terminal::ColourDepth::Monochrome ? 7 : 3;
    const char* drive = std::getenv("TCREST_DRIVE");
    config.driveRoot = drive && *drive ? drive : "/";
    if (char* cwd = getcwd(nullptr, 0)) {
        config.startDir = cwd;
        std::free(cwd);
    }
    for (int i = 1; i < argc; ++i) config.args.emplace_back(argv[i]);
    terminal::SetUpFrontEnd(ttyFd, traits, launch.leaveKeys, launch.ctrlCInterrupts);
    config.devices = terminal::FrontEndDevices();
    StartPc(config);

    if (ttyFd >= 0 && !terminal::StartScreen()) {
        if (launch.needsTerminal) {
            std::fprintf(stderr, "%s: needs a terminal\n", launch.programName);
            return 1;
        }
        terminal::SetUpFrontEnd(-1, traits);  // the screen in memory only
    }
    entry();
    // The entry came back without ending the program: a normal end.
    terminal::FinishFrontEnd();
    return 0;
}
