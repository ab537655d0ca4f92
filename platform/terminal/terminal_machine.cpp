// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/machine/bios_video.h"
#include "platform/machine/end_message.h"
#include "platform/terminal/front_end.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/watchdog.h"

namespace terminal {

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

void HangUp() {
    FinishFrontEnd();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(129);
}

namespace {

constexpr int BellGroupMs = 150;        // tones closer than this are one burst: one bell
constexpr int EndAnswerWaitMs = 250;    // at an end, how long after the queries their answers may still come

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

// A program whose Ctrl-C while it works ends it as SIGINT does: what was typed
// meanwhile is read (without waiting) and a Ctrl-C among it raises SIGINT.
void HearCtrlCWhileWorking() {
    pollfd typed{front.inputFd, POLLIN, 0};
    if (front.inputFd < 0 || front.inputEnded || poll(&typed, 1, 0) <= 0) return;
    if (!ReadInput()) return;
    for (const PcKey& key : front.keys)
        if (key.ch == 0x03) raise(SIGINT);
    Deliver();
}

// A picture while the program works without waiting, at most every RefreshIntervalMs:
// a screen that the program builds in a few steps goes out once, when it waits.
void FlushIfDue() {
    if (!front.screenUp || CoarseNowMs() - front.lastFlushMs < RefreshIntervalMs) return;
    Flush();
    if (front.ctrlCInterrupts) HearCtrlCWhileWorking();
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
// CR LF as LF, the other characters as the shell may get them.
void WriteStdout(uint8_t ch) {
    if (front.pendingCr) {
        front.pendingCr = false;
        if (ch != 0x0A) fputc('\r', stdout);
    }
    front.lineOpen = ch != 0x0A;
    if (ch == 0x0D)
        front.pendingCr = true;
    else if (ch == 0x0A)
        fputc('\n', stdout);
    else
        fputs(ConsoleCharForShell(ch, front.traits.utf8).c_str(), stdout);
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

void SetUpFrontEnd(int ttyFd, const TerminalTraits& traits, const char* leaveKeys, bool ctrlCInterrupts) {
    front.ttyFd = ttyFd;
    front.traits = traits;
    front.leaveKeys = leaveKeys;
    front.ctrlCInterrupts = ctrlCInterrupts;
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
    return devices;
}

bool StartScreen() {
    if (front.ttyFd < 0) return false;
    fflush(stdout);
    if (!EnterScreen(front.ttyFd, front.traits.alternateScreen)) return false;
    front.screenUp = true;
    TheMachine.screenUp = true;
    front.grow = GrowRequest{};
    TakeSize();
    front.writer.Invalidate();
    front.firstFrameOut = false;
    front.askedMs = -1;
    front.reported = ReportedState{};
    // The Linux console is asked nothing; its cursor's default shape comes back by its own sequence.
    front.stateSettled = front.traits.linuxConsole;
    front.stateToShow = false;
    front.modesToSend.clear();
    front.afterEsc = false;
    front.shapeNoted = false;
    front.writer.AllowCursorShape(front.traits.linuxConsole);
    StartWatchdog();
    // The first picture waits for the program's first screen: its first wait for a
    // key, or the first periodic refresh, whichever comes first.
    front.lastFlushMs = CoarseNowMs();
    return true;
}

void FinishFrontEnd() {
    if (front.screenUp) {
        // Answers still on their way would reach the shell as typed text.
        AwaitAnswers(EndAnswerWaitMs);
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
        const std::string line = std::string(ProgramName()) + ": " + TextForShell(EndMessage(), front.traits.utf8) + "\n";
        ClearEndMessage();
        WriteAll(STDERR_FILENO, line.data(), line.size());
    }
}

void EndOnTerminal(int code) {
    FinishFrontEnd();
    std::exit(code);
}

}  // namespace terminal
