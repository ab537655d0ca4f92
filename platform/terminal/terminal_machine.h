// SPDX-License-Identifier: MIT
// The devices of the emulated PC on the user's terminal: the display drawn
// from display memory, keys from the terminal, the bell for the speaker, DOS
// console output kept for the shell, the wall clock and the program's end.
#pragma once

#include <string>

#include "platform/machine/machine.h"
#include "platform/terminal/shell_text.h"
#include "platform/terminal/terminal_traits.h"

namespace terminal {

// Before boot. ttyFd is the controlling terminal, or -1 for none: then the
// screen lives in memory only and keys come from the standard input.
// leaveKeys: how to leave the program, for the too-small notice (nullptr: not said);
// they are also heard while a host call is held up. ctrlCInterrupts: Ctrl-C while
// the program works (not waiting for a key) ends it as SIGINT does.
void SetUpFrontEnd(int ttyFd, const TerminalTraits& traits, const char* leaveKeys = nullptr,
                   bool ctrlCInterrupts = false);
Devices FrontEndDevices();

// Raw mode and the watchdog of held-up calls; the alternate screen and the
// first full picture come with the program's first screen. The machine's
// console output is shown on the display from here on. Started in the
// background, it returns only once brought to the foreground. False if the
// terminal could not be set up.
bool StartScreen();
// The terminal restored and the console transcript written to the standard output.
void FinishFrontEnd();
// FinishFrontEnd, then the process ends with `code`.
[[noreturn]] void EndOnTerminal(int code);

}  // namespace terminal
