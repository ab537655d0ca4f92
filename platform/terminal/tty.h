// SPDX-License-Identifier: MIT
// The controlling terminal: raw mode and the alternate screen while the program
// runs, and the user's own settings back on every end, signals and stops included.
#pragma once

#include <cstddef>
#include <string>

namespace terminal {

// Opens the controlling terminal for reading and writing; -1 if there is none.
int OpenTerminal();

// Raw mode, the ending signals held back until CatchSignals. A program started in
// the background stops here (SIGTTOU) until it is brought to the foreground: the
// terminal is never taken from the job that has it. False if the terminal's modes
// cannot be read or set (then nothing was changed).
bool EnterScreen(int fd, bool alternateScreen);
// What sets the screen up (the alternate screen), for the first frame's write.
std::string ScreenSetUp();
// Once the first frame is out: the handlers of the signals (the ending ones, resize,
// continue, stop) in, and what arrived meanwhile taken.
void CatchSignals();
// After a stop and continue in the foreground: raw mode, the alternate screen
// and the modes again, the screen cleared. True when the caller must redraw everything.
bool ResumeScreen();
// Back to the terminal's own modes and main screen, the cursor shown and the
// default colours, typed-ahead input discarded. Safe to call more than once.
void LeaveScreen();
bool ScreenEntered();
// The terminal's foreground process group is this process's (true where it cannot be told).
bool InForeground();

// What the screen switched on (sent again after a stop) and what puts the
// terminal back at the end (sent by every end, signals included).
void SetScreenModes(const std::string& switchedOn, const std::string& putBack);
// The terminal was asked to resize from cols x rows to toCols x toRows: at the
// end, if it still has the size asked for, it is asked to go back.
void SetSizeToPutBack(int cols, int rows, int toCols, int toRows);
void ForgetSizeToPutBack();

// Readable after each SIGWINCH and SIGCONT (for poll); TakeResize drains it and tells
// whether the size may have changed since the last call.
int SignalPipeFd();
bool TakeResize();

// The terminal's size in cells; false if it cannot be told.
bool TerminalSize(int fd, int& cols, int& rows);
// The size of its text area in pixels, where it reports one (else both 0).
void TerminalPixels(int fd, int& width, int& height);

// write() until everything is out (or the terminal is gone).
void WriteAll(int fd, const char* data, size_t size);
// The same from the watchdog thread: a restore that begins meanwhile waits for the
// write to end, and after it nothing more goes out. False once the restore has begun.
bool WriteFromWatchdog(int fd, const char* data, size_t size);

}  // namespace terminal
