// The terminal front end: runs a program's entry routine on the emulated PC with
// the user's terminal as its display, keyboard and speaker.
#pragma once

#include <string>

struct TerminalLaunch {
    const char* programName;  // for messages on the standard error
    bool needsTerminal;       // without a terminal: message and exit code 1 (else the screen is kept in memory)
    const char* leaveKeys = nullptr;  // how to leave, named in the too-small notice ("Esc then Y")
    bool ctrlCInterrupts = false;     // Ctrl-C while the program works ends it as SIGINT does
};

// Text from outside (an argument, a name) as it may go to the standard error:
// every byte a terminal would act on shown as '?'.
std::string TextForStandardError(const char* text);

// Boots the machine (video mode from the terminal, drive from TCREST_DRIVE, the
// arguments as the command tail), runs `entry`, and returns the program's exit
// code once the terminal is restored. Called by the programs' main().
int RunOnTerminal(int argc, char** argv, void (*entry)(), const TerminalLaunch& launch);
