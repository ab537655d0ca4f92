// SPDX-License-Identifier: MIT
// The pictures: display memory brought to the terminal, and what goes out with
// the first of them (the screen's set-up, a request to grow, the queries of the
// terminal's own state) and after it (the signal handlers).
#include <poll.h>

#include <algorithm>

#include "platform/machine/bios_video.h"
#include "platform/machine/machine.h"
#include "platform/terminal/front_end.h"
#include "platform/terminal/tty.h"

namespace terminal {
namespace {

constexpr int GrowWaitMs = 300;         // how long a terminal asked to grow gets to do it
constexpr int AnswerTimeoutMs = 1000;   // answers later than this are given up on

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

void Send(const std::string& bytes) {
    if (bytes.empty()) return;
    if (front.watchdogHasIt)
        WriteFromWatchdog(front.ttyFd, bytes.data(), bytes.size());
    else
        WriteAll(front.ttyFd, bytes.data(), bytes.size());
}

void UpdatePutBack() {
    SetScreenModes(ModesToSwitchOn(front.reported),
                   SequencesToPutBack(front.reported, front.writer.ShapeChanged(), front.traits.linuxConsole));
}

// Whether a terminal that says it has the size asked for has the room for it:
// where it reports its text area in pixels, the cells must be as large as
// before. (One that reports the lines asked for but keeps its window shows as
// many lines as before, and would hide the screen's top row.)
bool HasRoom() {
    const GrowRequest& asked = front.grow;
    int width = 0, height = 0;
    TerminalPixels(front.ttyFd, width, height);
    if (asked.width <= 0 || asked.height <= 0 || width <= 0 || height <= 0) return true;
    return asked.toCols * (asked.width / asked.cols) <= width && asked.toRows * (asked.height / asked.rows) <= height;
}

// The resize that the request brought (whenever it comes): kept where the terminal
// has the room, else asked back at once, so that the notice shows.
void TakeGrowth(int cols, int rows) {
    if (!front.grow.pending || cols != front.grow.toCols || rows != front.grow.toRows) return;
    front.grow.pending = false;
    if (HasRoom()) return;
    ForgetSizeToPutBack();
    front.writer.SetSize(front.grow.cols, front.grow.rows);
    front.modesToSend += ResizeRequest(front.grow.cols, front.grow.rows);
}

// Waits a little for the resize that the request brings; true once the screen fits.
bool AwaitGrowth() {
    int64_t deadline = NowMs() + GrowWaitMs;
    for (int64_t now = NowMs(); now < deadline && SignalPipeFd() >= 0; now = NowMs()) {
        pollfd resize{SignalPipeFd(), POLLIN, 0};
        if (poll(&resize, 1, static_cast<int>(deadline - now)) > 0 && TakeResize()) {
            TakeSize();
            if (!front.writer.TooSmall()) return true;
        }
    }
    return false;
}

// A terminal smaller than the screen is asked once, at the start, to grow to
// it; the first picture waits a little for the resize that follows.
void AskToGrow() {
    GrowRequest request;
    if (!TerminalSize(front.ttyFd, request.cols, request.rows)) return;
    if (request.cols >= ScreenCols && request.rows >= ScreenRows) return;
    TerminalPixels(front.ttyFd, request.width, request.height);
    request.toCols = std::max(request.cols, ScreenCols);
    request.toRows = std::max(request.rows, ScreenRows);
    request.pending = true;
    front.grow = request;
    SetSizeToPutBack(request.cols, request.rows, request.toCols, request.toRows);
    front.out += ResizeRequest(request.toCols, request.toRows);
    Send(front.out);
    front.out.clear();
    if (front.watchdogHasIt) return;  // the resize, if it comes, shows at a later picture
    CatchSignals();
    AwaitGrowth();
}

// Before the first picture: the screen's set-up, and the request to grow where it is too small.
void SetUpFirstFrame() {
    front.out += ScreenSetUp();
    if (front.writer.TooSmall()) AskToGrow();
}

// After the first picture: the queries, which the Linux console does not know
// (its Esc P sets a palette colour), and the device attributes last.
void AskForState() {
    if (front.stateSettled) return;
    front.out += StateQueries();
    front.askedMs = NowMs();
    front.decoder.SetAnswersAwaited(true);
}

}  // namespace

void TakeSize() {
    int cols = ScreenCols, rows = ScreenRows;
    if (!TerminalSize(front.ttyFd, cols, rows)) return;
    front.writer.SetSize(cols, rows);
    TakeGrowth(cols, rows);
}

void SettleState() {
    if (front.stateSettled) return;
    front.stateSettled = true;
    front.reported.fenced = true;  // what comes later is too late
    front.decoder.SetAnswersAwaited(false);
    front.modesToSend += ModesToSwitchOn(front.reported);
    front.stateToShow = true;
    front.writer.AllowCursorShape(front.traits.linuxConsole || front.reported.cursorStyle >= 0);
    UpdatePutBack();
}

void Flush() {
    if (!front.screenUp) return;
    if (TakeResize()) TakeSize();
    if (ResumeScreen()) front.writer.Invalidate();
    front.out.clear();
    const bool first = !front.firstFrameOut;
    if (first) SetUpFirstFrame();
    if (!front.stateSettled && front.askedMs >= 0 && NowMs() - front.askedMs > AnswerTimeoutMs) SettleState();
    front.out += front.modesToSend;
    front.modesToSend.clear();
    front.stateToShow = false;
    front.writer.Update(DisplayMemory(), CursorNow(), front.out);
    if (front.writer.ShapeChanged() && !front.shapeNoted) {
        front.shapeNoted = true;
        UpdatePutBack();
    }
    if (first) AskForState();
    Send(front.out);
    front.firstFrameOut = true;
    // The signal handlers go in after the first picture, from the program's thread (whose mask holds them).
    if (!front.watchdogHasIt) CatchSignals();
    front.lastFlushMs = CoarseNowMs();
}

}  // namespace terminal
