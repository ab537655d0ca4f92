// SPDX-License-Identifier: MIT
#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/machine/ending_signals.h"
#include "platform/machine/host_write.h"
#include "platform/terminal/sequences.h"

namespace terminal {
namespace {

// Everything a signal handler reads is set before the handlers go in, or is atomic.
int ttyFd = -1;
termios savedModes;
termios rawModes;
bool alternate = true;
std::atomic<int> entered{0};
std::atomic<int> setUpSent{0};      // the alternate screen (or the clear) went out: the end takes it back
std::atomic<int> resized{0};
std::atomic<int> continued{0};
int signalPipe[2] = {-1, -1};

// What puts the terminal's reported state back, and what the screen switched on:
// two copies of each, the one in use picked by `current`, so that a handler never
// reads a half-written one.
struct Modes {
    char putBack[96];
    size_t putBackSize;
    char switchedOn[48];
    size_t switchedOnSize;
};
Modes modes[2] = {};
std::atomic<int> current{0};

// The size to ask back for at the end: from toCols x toRows to cols x rows.
std::atomic<int> sizeAsked{0};
int sizeBack[4] = {};

// The watchdog's writes and the restore's: the restore waits for a write under way,
// and nothing of the watchdog's goes out once the restore has begun.
std::atomic<int> watchdogWriting{0};
std::atomic<int> outputClosed{0};

sigset_t maskBefore;
bool signalsHeld = false;
pthread_t holdingThread;            // only its own mask can let them go again
bool handlersIn = false;
struct sigaction savedWinch, savedCont, savedTstp, savedTtou;

void Write(const char* data, size_t size) { WriteAll(ttyFd, data, size); }
void Write(const char* text) { Write(text, std::strlen(text)); }

// Async-signal-safe decimal digits.
size_t FormatNumber(char* out, int n) {
    char digits[12];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && count < sizeof digits);
    for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

// XTWINOPS 8 back to the size the terminal had, if it still has the size asked for.
void PutSizeBack() {
    int cols = 0, rows = 0;
    if (!sizeAsked.load() || !TerminalSize(ttyFd, cols, rows) || cols != sizeBack[2] || rows != sizeBack[3]) return;
    char request[32] = "\x1b[8;";
    size_t n = 4;
    n += FormatNumber(request + n, sizeBack[1]);
    request[n++] = ';';
    n += FormatNumber(request + n, sizeBack[0]);
    request[n++] = 't';
    Write(request, n);
}

// Waits (a little, bounded) for a write of the watchdog's under way, and closes the way for more.
void CloseOutput() {
    outputClosed.store(1);
    timespec pause{0, 1000000};
    for (int i = 0; i < 200 && watchdogWriting.load(); ++i) nanosleep(&pause, nullptr);
}

// The terminal's own state back, with write(), ioctl() and tcsetattr() only: safe in a handler.
void PutBack() {
    CloseOutput();
    // Nothing to take back where no picture (and so no set-up) went out.
    if (setUpSent.exchange(0)) {
        const Modes& m = modes[current.load()];
        Write(m.putBack, m.putBackSize);
        Write(seq::ResetAttributes);
        Write(seq::ShowCursor);
        Write(alternate ? seq::AlternateScreenOff : seq::HomeAndClear);
    }
    // TCSAFLUSH waits for the output and discards input that nobody read.
    while (tcsetattr(ttyFd, TCSAFLUSH, &savedModes) < 0 && errno == EINTR) {
    }
}

void Restore() {
    if (entered.exchange(0) == 0) return;
    PutBack();
    PutSizeBack();
}

void WakeThroughPipe(char byte) {
    if (write(signalPipe[1], &byte, 1) < 0) {
        // The pipe is full: a wake-up is already pending.
    }
}

void OnWinch(int) {
    int savedErrno = errno;
    resized = 1;
    WakeThroughPipe('w');
    errno = savedErrno;
}

// Continued after a stop: the shell has the terminal in its own modes again.
// The screen comes back at the next refresh (ResumeScreen), woken through the pipe.
void OnContinue(int) {
    int savedErrno = errno;
    continued = 1;
    resized = 1;
    WakeThroughPipe('c');
    errno = savedErrno;
}

// Asked to stop (SIGTSTP from outside; Ctrl-Z is a key): the terminal put back
// first, as at an end, and the screen back when continued.
void OnStop(int) {
    int savedErrno = errno;
    if (entered.load()) PutBack();
    raise(SIGSTOP);
    errno = savedErrno;
}

void RemoveHandlers() {
    if (!handlersIn) return;
    sigaction(SIGWINCH, &savedWinch, nullptr);
    sigaction(SIGCONT, &savedCont, nullptr);
    sigaction(SIGTSTP, &savedTstp, nullptr);
    sigaction(SIGTTOU, &savedTtou, nullptr);
    handlersIn = false;
}

// The ending signals and the terminal's own held back (one call) until CatchSignals.
void HoldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&held, sig);
    signalsHeld = ending::HoldUntilCaught(held, maskBefore);
    holdingThread = pthread_self();
}

void ReleaseSignals() {
    if (!signalsHeld || !pthread_equal(pthread_self(), holdingThread)) return;
    sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
    signalsHeld = false;
}

// Raw mode; started in the background, SIGTTOU at its default stops the process
// group here until the shell brings it to the foreground.
bool SetRawModes(int fd) {
    bool background = !InForeground();
    struct sigaction asBefore{};
    if (background) {
        struct sigaction byDefault{};
        byDefault.sa_handler = SIG_DFL;
        sigaction(SIGTTOU, &byDefault, &asBefore);
    }
    int result;
    while ((result = tcsetattr(fd, TCSANOW, &rawModes)) < 0 && errno == EINTR) {
    }
    if (!background) return result == 0;
    sigaction(SIGTTOU, &asBefore, nullptr);
    // The continue that brought it to the foreground needs no redraw: nothing was drawn yet.
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    timespec none{};
    if (signalsHeld) sigtimedwait(&cont, nullptr, &none);
    return result == 0;
}

void RestoreAtExit() { LeaveScreen(); }

}  // namespace

int OpenTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

bool InForeground() {
    pid_t foreground = tcgetpgrp(ttyFd);
    return foreground < 0 || foreground == getpgrp();
}

bool EnterScreen(int fd, bool alternateScreen) {
    if (entered) return true;
    if (tcgetattr(fd, &savedModes) != 0) return false;
    ttyFd = fd;
    alternate = alternateScreen;
    SetScreenModes("", "");
    sizeAsked.store(0);
    outputClosed.store(0);
    rawModes = savedModes;
    termios& raw = rawModes;
    raw.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF | PARMRK));
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    raw.c_cflag |= CS8;
    // No echo, no line editing, and Ctrl-C, Ctrl-\ and Ctrl-Z arrive as keys.
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | IEXTEN | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    HoldSignals();
    static bool atExitIn = false;
    if (!atExitIn) {
        atexit(RestoreAtExit);
        atExitIn = true;
    }
    entered = 1;
    if (!SetRawModes(fd)) {
        entered = 0;
        ReleaseSignals();
        return false;
    }
    return true;
}

std::string ScreenSetUp() {
    setUpSent = 1;
    // The first picture clears the screen itself where it must (one clear, not two).
    return alternate ? seq::AlternateScreenOn : "";
}

void CatchSignals() {
    if (handlersIn || !entered) return;
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) signalPipe[0] = signalPipe[1] = -1;
    ending::SetStep(ending::RestoreTerminal, Restore);
    ending::Catch();

    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnWinch;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &savedWinch);
    action.sa_handler = OnContinue;
    sigaction(SIGCONT, &action, &savedCont);
    action.sa_handler = OnStop;
    sigaction(SIGTSTP, &action, &savedTstp);
    // The end may put the terminal back while a background job: its modes are set even then.
    action.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &action, &savedTtou);
    handlersIn = true;
    ReleaseSignals();
}

bool ResumeScreen() {
    if (!continued) return false;
    continued = 0;
    // Continued in the background (bg): the shell keeps the terminal until fg continues it again.
    if (!entered || !InForeground()) return false;
    while (tcsetattr(ttyFd, TCSANOW, &rawModes) < 0 && errno == EINTR) {
    }
    outputClosed.store(0);
    const Modes& m = modes[current.load()];
    std::string again(m.switchedOn, m.switchedOnSize);
    again += ScreenSetUp();
    Write(again.data(), again.size());
    return true;
}

void LeaveScreen() {
    // No ending signal between the restore and the handlers' removal: it would find
    // the restore begun and end the process before it is done.
    {
        ending::Held held;
        Restore();
        RemoveHandlers();
    }
    // Signals that came before the handlers went in take their course now.
    ReleaseSignals();
}

bool ScreenEntered() { return entered != 0; }

void SetScreenModes(const std::string& switchedOn, const std::string& putBack) {
    int next = 1 - current.load();
    Modes& m = modes[next];
    m.putBackSize = std::min(putBack.size(), sizeof m.putBack);
    std::memcpy(m.putBack, putBack.data(), m.putBackSize);
    m.switchedOnSize = std::min(switchedOn.size(), sizeof m.switchedOn);
    std::memcpy(m.switchedOn, switchedOn.data(), m.switchedOnSize);
    current.store(next);
}

void SetSizeToPutBack(int cols, int rows, int toCols, int toRows) {
    sizeBack[0] = cols;
    sizeBack[1] = rows;
    sizeBack[2] = toCols;
    sizeBack[3] = toRows;
    sizeAsked.store(1);
}

void ForgetSizeToPutBack() { sizeAsked.store(0); }

int SignalPipeFd() { return signalPipe[0]; }

bool TakeResize() {
    char buffer[64];
    if (signalPipe[0] >= 0)
        while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
    return resized.exchange(0) != 0;
}

bool TerminalSize(int fd, int& cols, int& rows) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    cols = size.ws_col;
    rows = size.ws_row;
    return true;
}

void TerminalPixels(int fd, int& width, int& height) {
    winsize size{};
    bool known = ioctl(fd, TIOCGWINSZ, &size) == 0;
    width = known ? size.ws_xpixel : 0;
    height = known ? size.ws_ypixel : 0;
}

void WriteAll(int fd, const char* data, size_t size) {
    int error;
    WriteUntilDone(fd, data, size, error);
}

bool WriteFromWatchdog(int fd, const char* data, size_t size) {
    watchdogWriting.store(1);
    bool open = outputClosed.load() == 0;
    if (open) WriteAll(fd, data, size);
    watchdogWriting.store(0);
    return open;
}

}  // namespace terminal
