#include "platform/terminal/terminal_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/machine/bios_video.h"
#include "platform/machine/end_message.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/tty.h"

namespace terminal {
namespace {

constexpr int RefreshIntervalMs = 16;   // about 60 pictures a second while the program works
constexpr int BellGroupMs = 150;        // tones closer than this are one burst: one bell

struct FrontEnd {
    int ttyFd = -1;
    TerminalTraits traits;
    bool screenUp = false;
    int inputFd = -1;           // where keys come from: the terminal, or the standard input
    bool inputEnded = false;    // the standard input is at its end: every wait gets Enter
    ScreenWriter writer;
    KeyDecoder decoder;
    std::string out;
    std::vector<PcKey> keys;
    int64_t lastFlushMs = 0;
    int64_t lastToneMs = 0;
    int64_t lastEmptyPollMs = -1;   // when a short wait last ended without a key
    int ticksSinceWait = 0;         // interrupt calls and port accesses since the last wait
    bool toneSeen = false;
    std::string transcript;
    bool pendingCr = false;     // a CR on its way to the standard output (CR LF becomes LF)
    bool lineOpen = false;      // the standard output's last line has no line end yet
};

FrontEnd front;

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

int64_t CoarseNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

void TakeSize() {
    int cols = ScreenCols, rows = ScreenRows;
    if (TerminalSize(front.ttyFd, cols, rows)) front.writer.SetSize(cols, rows);
}

CursorState CursorNow() {
    const Machine& m = TheMachine;
    CursorState cursor;
    cursor.row = m.cursorRow;
    cursor.col = m.cursorCol;
    cursor.visible = (m.cursorStart & 0x20) == 0;
    // A cursor that starts in the upper half of the cell is a block, else an underline.
    int cellLines = m.videoMode == 7 ? 14 : 8;
    cursor.block = (m.cursorStart & 0x1F) < cellLines / 2;
    return cursor;
}

void Flush() {
    if (!front.screenUp) return;
    if (TakeResize()) TakeSize();
    if (ResumeScreen()) front.writer.Invalidate();
    front.out.clear();
    TakeScreenSetUp(front.out);
    front.writer.Update(DisplayMemory(), CursorNow(), front.out);
    if (front.writer.ShapeChanged()) NoteCursorShapeChanged(front.traits.linuxConsole);
    if (!front.out.empty()) WriteAll(front.ttyFd, front.out.data(), front.out.size());
    front.lastFlushMs = CoarseNowMs();
}

void Deliver() {
    for (const PcKey& key : front.keys) PushKey(key.ch, key.scan);
    front.keys.clear();
}

// The terminal went away under the program: end as a hang-up does.
[[noreturn]] void HangUp() {
    FinishFrontEnd();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(129);
}

// Reads what the input has; false at its end.
bool ReadInput() {
    char buffer[4096];
    ssize_t n = read(front.inputFd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    front.decoder.Feed(buffer, static_cast<size_t>(n), NowMs(), front.keys);
    Deliver();
    return true;
}

void InputEnded() {
    if (front.screenUp) HangUp();
    front.inputEnded = true;
}

// Takes in what comes within waitMs (-1: until something does): keys into the
// queue, a resize onto the display. The decoder's pending sequences shorten the wait.
void PollInput(int waitMs) {
    int pending = front.decoder.PendingWaitMs(NowMs());
    if (pending >= 0 && (waitMs < 0 || pending < waitMs)) waitMs = pending;
    // Input that has ended is left out; the signal pipe alone (or nothing) then keeps the wait.
    bool input = front.inputFd >= 0 && !front.inputEnded;
    pollfd fds[2];
    nfds_t count = 0;
    pollfd* signals = nullptr;
    pollfd* keys = nullptr;
    if (SignalPipeFd() >= 0) {
        signals = &fds[count++];
        *signals = {SignalPipeFd(), POLLIN, 0};
    }
    if (input) {
        keys = &fds[count++];
        *keys = {front.inputFd, POLLIN, 0};
    }
    if (poll(fds, count, waitMs) < 0) {
        if (errno != EINTR && keys) InputEnded();
        return;
    }
    if (signals && (signals->revents & POLLIN) && TakeResize()) {
        TakeSize();
        Flush();
    }
    if (keys && (keys->revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        if ((keys->revents & POLLNVAL) || !ReadInput()) InputEnded();
    }
    front.decoder.Expire(NowMs(), front.keys);
    Deliver();
}

// Waits up to timeoutMs (-1: for ever) until a key is in the queue, keeping the
// display up to date with resizes meanwhile.
void WaitForInput(int timeoutMs, int64_t start) {
    int64_t deadline = timeoutMs < 0 ? -1 : start + timeoutMs;
    bool polled = false;
    for (;;) {
        int64_t now = NowMs();
        front.decoder.Expire(now, front.keys);
        Deliver();
        if (front.inputEnded || front.inputFd < 0) {
            // No more keys will come: Enter answers every wait, so that none hangs.
            if (!KeyAvailable()) PushKey(0x0D, 0x1C);
            return;
        }
        bool have = KeyAvailable();
        if (polled && (have || (deadline >= 0 && now >= deadline))) return;
        PollInput(have ? 0 : deadline < 0 ? -1 : static_cast<int>(deadline > now ? deadline - now : 0));
        polled = true;
    }
}

void WaitInput(int timeoutMs) {
    fflush(stdout);
    front.out.clear();
    Flush();
    bool drew = !front.out.empty();
    int64_t start = NowMs();
    // Polled again right after an empty poll, with no other call in between (the
    // poll's own interrupt call is the one tick) and nothing new to show: the program
    // only waits for a key, so the wait blocks until one comes. A wait of 0 only polls.
    if (timeoutMs > 0 && !drew && front.lastEmptyPollMs >= 0 && start - front.lastEmptyPollMs <= 2 &&
        front.ticksSinceWait <= 1)
        timeoutMs = -1;
    WaitForInput(timeoutMs, start);
    front.lastEmptyPollMs = timeoutMs >= 0 && !KeyAvailable() ? NowMs() : -1;
    front.ticksSinceWait = 0;
}

void Idle(int ms) {
    fflush(stdout);
    Flush();
    int64_t deadline = NowMs() + ms;
    for (int64_t now = NowMs(); now < deadline; now = NowMs()) PollInput(static_cast<int>(deadline - now));
}

// A picture while the program works without waiting, at most every RefreshIntervalMs:
// a screen that the program builds in a few steps goes out once, when it waits.
void FlushIfDue() {
    if (front.screenUp && CoarseNowMs() - front.lastFlushMs >= RefreshIntervalMs) Flush();
}

void Tick() {
    if (front.ticksSinceWait < 2) ++front.ticksSinceWait;  // only "one or more than one" matters
    FlushIfDue();
}

void Tone(uint16_t) {
    int64_t now = NowMs();
    bool newBurst = !front.toneSeen || now - front.lastToneMs >= BellGroupMs;
    front.toneSeen = true;
    front.lastToneMs = now;
    if (newBurst && front.screenUp) {
        Flush();
        WriteAll(front.ttyFd, "\a", 1);
    }
}

void PortTouched(uint16_t, uint8_t, bool) {}

// The writer shows the screen 80 cells to the row, as the 80-column modes lay it out;
// a terminal without scroll regions gets the moved cells drawn anew.
void Scrolled(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right) {
    if (front.screenUp && front.traits.scrollRegions && ScreenColumnsOfMode(TheMachine.videoMode) == ScreenCols)
        front.writer.Scroll(up, lines, top, left, bottom, right, attr);
}

// One character of console output to the standard output, as Unix text:
// CR LF as LF, code page 437 characters as their glyphs.
void WriteStdout(uint8_t ch) {
    if (front.pendingCr) {
        front.pendingCr = false;
        if (ch != 0x0A) fputc('\r', stdout);
    }
    front.lineOpen = ch != 0x0A;
    if (ch == 0x0D) {
        front.pendingCr = true;
    } else if (ch < 0x80) {
        fputc(ch, stdout);
    } else if (front.traits.utf8) {
        fputs(GlyphUtf8(ch), stdout);
    } else {
        fputc(GlyphAscii(ch), stdout);
    }
}

void ConsoleOut(uint8_t ch) {
    // While the screen is up the display already shows it; the standard output gets it
    // at the end, without the bare line ends of the line editor, redirected or not.
    if (front.screenUp)
        front.transcript.push_back(static_cast<char>(ch));
    else
        WriteStdout(ch);
}

int64_t LocalTimeCs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    time_t seconds = ts.tv_sec;
    localtime_r(&seconds, &local);
    return (int64_t{ts.tv_sec} + local.tm_gmtoff) * 100 + ts.tv_nsec / 10000000;
}

void EndProgram(int code) { EndOnTerminal(code); }

}  // namespace

void SetUpFrontEnd(int ttyFd, const TerminalTraits& traits, const char* leaveKeys) {
    front.ttyFd = ttyFd;
    front.traits = traits;
    front.writer.Configure(traits.depth, traits.utf8, traits.linuxConsole);
    front.writer.SetEncodings(traits.encodings);
    front.writer.SetLeaveKeys(leaveKeys);
    front.decoder.SetUtf8(traits.utf8);
    if (ttyFd >= 0) {
        front.inputFd = ttyFd;
    } else {
        // No terminal: keys come from whatever the standard input holds.
        front.inputFd = fcntl(STDIN_FILENO, F_GETFD) >= 0 ? STDIN_FILENO : -1;
        front.decoder.SetLineFeedIsEnter(true);
    }
}

Devices FrontEndDevices() {
    Devices devices;
    devices.waitInput = WaitInput;
    devices.tick = Tick;
    devices.tone = Tone;
    devices.portTouched = PortTouched;
    devices.consoleOut = ConsoleOut;
    devices.localTimeCs = LocalTimeCs;
    devices.endProgram = EndProgram;
    devices.idle = Idle;
    devices.scrolled = Scrolled;
    devices.showDisplay = FlushIfDue;
    return devices;
}

bool StartScreen() {
    if (front.ttyFd < 0) return false;
    fflush(stdout);
    if (!EnterScreen(front.ttyFd, front.traits.alternateScreen)) return false;
    front.screenUp = true;
    TheMachine.screenUp = true;
    TakeSize();
    front.writer.Invalidate();
    // The first picture waits for the program's first screen: its first wait for a
    // key, or the first periodic refresh, whichever comes first.
    front.lastFlushMs = CoarseNowMs();
    return true;
}

std::string TranscriptForShell(const std::string& transcript, bool utf8) {
    std::string text;
    bool lineHasText = false;
    for (char c : transcript) {
        auto ch = static_cast<uint8_t>(c);
        switch (ch) {
        case 0x0D:
            break;
        case 0x0A:
            if (lineHasText) text += '\n';
            lineHasText = false;
            break;
        case 0x07:  // the bell rang while the screen was up
            break;
        case 0x08:
        case 0x09:
            text += static_cast<char>(ch);
            break;
        default:
            text += utf8 ? GlyphUtf8(ch) : std::string(1, GlyphAscii(ch));
            lineHasText = true;
            break;
        }
    }
    if (lineHasText) text += '\n';
    return text;
}

void FinishFrontEnd() {
    if (front.screenUp) {
        front.screenUp = false;
        TheMachine.screenUp = false;
        LeaveScreen();
        std::string text = TranscriptForShell(front.transcript, front.traits.utf8);
        front.transcript.clear();
        fflush(stdout);
        WriteAll(STDOUT_FILENO, text.data(), text.size());
    }
    // Text for the shell ends with a line end, as the shell's next prompt expects.
    if (front.pendingCr || front.lineOpen) fputc('\n', stdout);
    front.pendingCr = false;
    front.lineOpen = false;
    fflush(stdout);
    if (!EndMessage().empty()) {
        const std::string line = std::string(ProgramName()) + ": " + EndMessage() + "\n";
        ClearEndMessage();
        WriteAll(STDERR_FILENO, line.data(), line.size());
    }
}

void EndOnTerminal(int code) {
    FinishFrontEnd();
    std::exit(code);
}

}  // namespace terminal
