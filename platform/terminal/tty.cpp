#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/ending_signals.h"
#include "platform/machine/host_write.h"

namespace terminal {
namespace {

// Everything a signal handler touches is set up before the handlers go in.
int ttyFd = -1;
termios savedModes;
volatile sig_atomic_t entered = 0;
volatile sig_atomic_t shapeChanged = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
int signalPipe[2] = {-1, -1};
termios rawModes;
bool alternate = true;
// The screen's set-up goes out with the next picture, in the same write.
std::string pendingSetUp;
volatile sig_atomic_t setUpSent = 0;

// While the screen is up: Alt sends Esc before the key in xterm (meta sends escape,
// 1036) and the mouse wheel sends arrow keys in the alternate screen (1007). The
// terminal's own settings are saved first (XTSAVE) and put back at the end
// (XTRESTORE); a terminal without XTRESTORE gets its defaults (both off).
const char ModesSave[] = "\x1b[?1036;1007s";
const char ModesOn[] = "\x1b[?1036h\x1b[?1007h";
// At the end: the modes back, the default colours, the cursor shown, and the main
// screen again (or, without an alternate screen, the program's picture cleared away).
const char LeaveAlternate[] = "\x1b[?1007l\x1b[?1036l\x1b[?1036;1007r\x1b[0m\x1b[?25h\x1b[?1049l";
const char LeaveInPlace[] = "\x1b[?1007l\x1b[?1036l\x1b[?1036;1007r\x1b[0m\x1b[?25h\x1b[H\x1b[2J";

struct sigaction savedWinch, savedCont, savedTstp, savedTtin, savedTtou;
bool handlersIn = false;

// The terminal's own settings back, with write() and tcsetattr() only: safe in a handler.
void Restore() {
    if (!entered) return;
    entered = 0;
    static const char shape[] = "\x1b[0 q";
    static const char linuxShape[] = "\x1b[?0c";
    // Nothing to take back where no picture (and so no set-up) went out.
    if (setUpSent) {
        if (shapeChanged == 1) WriteAll(ttyFd, shape, sizeof shape - 1);
        if (shapeChanged == 2) WriteAll(ttyFd, linuxShape, sizeof linuxShape - 1);
        if (alternate)
            WriteAll(ttyFd, LeaveAlternate, sizeof LeaveAlternate - 1);
        else
            WriteAll(ttyFd, LeaveInPlace, sizeof LeaveInPlace - 1);
    }
    setUpSent = 0;
    // TCSAFLUSH waits for the output and discards input that nobody read.
    while (tcsetattr(ttyFd, TCSAFLUSH, &savedModes) < 0 && errno == EINTR) {
    }
}

void OnWinch(int) {
    int savedErrno = errno;
    resized = 1;
    char byte = 'w';
    if (write(signalPipe[1], &byte, 1) < 0) {
        // The pipe is full: a wake-up is already pending.
    }
    errno = savedErrno;
}

// Continued after a stop: the shell has the terminal in its own modes again.
// The screen comes back at the next refresh (ResumeScreen), woken through the pipe.
void OnContinue(int) {
    int savedErrno = errno;
    continued = 1;
    resized = 1;
    char byte = 'c';
    if (write(signalPipe[1], &byte, 1) < 0) {
        // The pipe is full: a wake-up is already pending.
    }
    errno = savedErrno;
}

// The alternate screen (where there is one) and the modes for Alt and the wheel,
// for the next picture (which clears or covers the screen); `save` keeps the
// terminal's own settings of those first (only when the screen first goes up:
// after a stop they are still the program's).
void WriteScreenModes(bool save) {
    pendingSetUp = save ? ModesSave : "";
    pendingSetUp += ModesOn;
    if (alternate) pendingSetUp += "\x1b[?1049h";
}

void InstallHandlers() {
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) signalPipe[0] = signalPipe[1] = -1;
    ending::SetStep(ending::RestoreTerminal, Restore);
    ending::Catch();

    struct sigaction winch{};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = OnWinch;
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &savedWinch);
    winch.sa_handler = OnContinue;
    sigaction(SIGCONT, &winch, &savedCont);

    // No suspending: Ctrl-Z is a key; and a background job may still set its modes.
    struct sigaction ignore{};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTSTP, &ignore, &savedTstp);
    sigaction(SIGTTIN, &ignore, &savedTtin);
    sigaction(SIGTTOU, &ignore, &savedTtou);
    handlersIn = true;
}

void RemoveHandlers() {
    if (!handlersIn) return;
    sigaction(SIGWINCH, &savedWinch, nullptr);
    sigaction(SIGCONT, &savedCont, nullptr);
    sigaction(SIGTSTP, &savedTstp, nullptr);
    sigaction(SIGTTIN, &savedTtin, nullptr);
    sigaction(SIGTTOU, &savedTtou, nullptr);
    handlersIn = false;
}

void RestoreAtExit() { LeaveScreen(); }

}  // namespace

int OpenTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

bool EnterScreen(int fd, bool alternateScreen) {
    if (entered) return true;
    if (tcgetattr(fd, &savedModes) != 0) return false;
    ttyFd = fd;
    alternate = alternateScreen;
    termios& raw = rawModes;
    raw = savedModes;
    raw.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF | PARMRK));
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    raw.c_cflag |= CS8;
    // No echo, no line editing, and Ctrl-C, Ctrl-\ and Ctrl-Z arrive as keys.
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | IEXTEN | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    InstallHandlers();
    static bool atExitIn = false;
    if (!atExitIn) {
        atexit(RestoreAtExit);
        atExitIn = true;
    }
    entered = 1;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        entered = 0;
        RemoveHandlers();
        return false;
    }
    WriteScreenModes(true);
    return true;
}

bool ResumeScreen() {
    if (!continued) return false;
    continued = 0;
    // Continued in the background (bg): the shell keeps the terminal until fg continues it again.
    if (!entered || tcgetpgrp(ttyFd) != getpgrp()) return false;
    while (tcsetattr(ttyFd, TCSANOW, &rawModes) < 0 && errno == EINTR) {
    }
    WriteScreenModes(false);
    return true;
}

void LeaveScreen() {
    // No ending signal between the restore and the handlers' removal: it would find
    // the restore begun and end the process before it is done.
    ending::Held held;
    Restore();
    RemoveHandlers();
}

bool ScreenEntered() { return entered != 0; }

void TakeScreenSetUp(std::string& out) {
    if (pendingSetUp.empty()) return;
    out += pendingSetUp;
    pendingSetUp.clear();
    setUpSent = 1;
}

void NoteCursorShapeChanged(bool linuxConsole) { shapeChanged = linuxConsole ? 2 : 1; }

int SignalPipeFd() { return signalPipe[0]; }

bool TakeResize() {
    char buffer[64];
    if (signalPipe[0] >= 0)
        while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
    bool was = resized != 0;
    resized = 0;
    return was;
}

bool TerminalSize(int fd, int& cols, int& rows) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    cols = size.ws_col;
    rows = size.ws_row;
    return true;
}

void WriteAll(int fd, const char* data, size_t size) {
    int error;
    WriteUntilDone(fd, data, size, error);
}

}  // namespace terminal
