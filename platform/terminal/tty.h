// The controlling terminal: raw mode and the alternate screen while the program
// runs, and the user's own settings back on every end, signals included.
#pragma once

#include <cstddef>
#include <string>

namespace terminal {

// Opens the controlling terminal for reading and writing; -1 if there is none.
int OpenTerminal();

// Raw mode and the signal handlers; the alternate screen (where the terminal has
// one) and the modes for Alt and the mouse wheel with the first picture (see
// TakeScreenSetUp). False if the terminal's modes cannot be read (then nothing was changed).
bool EnterScreen(int fd, bool alternateScreen);
// After a stop and continue in the foreground: raw mode again, the alternate screen
// and the modes with the next picture. True when the caller must redraw everything.
bool ResumeScreen();
// Back to the terminal's own modes and main screen, the cursor shown and the
// default colours, typed-ahead input discarded. Safe to call more than once.
void LeaveScreen();
bool ScreenEntered();
// Appends what sets the screen up (the alternate screen, the modes), once after
// EnterScreen and after each ResumeScreen: it goes out with the next picture.
void TakeScreenSetUp(std::string& out);

// The cursor's shape was changed: give the terminal's own back at the end.
void NoteCursorShapeChanged(bool linuxConsole);

// Readable after each SIGWINCH and SIGCONT (for poll); TakeResize drains it and tells
// whether the size may have changed since the last call.
int SignalPipeFd();
bool TakeResize();

// The terminal's size in cells; false if it cannot be told.
bool TerminalSize(int fd, int& cols, int& rows);

// write() until everything is out (or the terminal is gone).
void WriteAll(int fd, const char* data, size_t size);

}  // namespace terminal
