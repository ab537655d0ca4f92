// SPDX-License-Identifier: MIT
// The keys: bytes from the terminal (or the standard input) decoded, the
// terminal's answers taken into its reported state, the keys filtered while the
// too-small notice hides the screen, and handed to the PC's keyboard queue.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/machine.h"
#include "platform/terminal/front_end.h"
#include "platform/terminal/tty.h"

namespace terminal {
namespace {

constexpr PcKey EscKey{0x1B, 0x01};

bool IsY(const PcKey& key) { return key.ch == 'y' || key.ch == 'Y'; }

// While the notice hides the screen, only the keys it names reach the program:
// Esc, and a Y right after an Esc. Others are dropped, never acted on later.
void FilterForNotice(size_t from) {
    bool notice = front.screenUp && front.writer.TooSmall();
    size_t kept = from;
    for (size_t i = from; i < front.keys.size(); ++i) {
        const PcKey key = front.keys[i];
        bool leaveKey = front.leaveKeys != nullptr && (key == EscKey || (front.afterEsc && IsY(key)));
        front.afterEsc = key == EscKey;
        if (notice && !leaveKey) continue;
        front.keys[kept++] = key;
    }
    front.keys.resize(kept);
}

void TakeAnswers() {
    for (const std::string& answer : front.decoder.TakeAnswers()) TakeAnswer(answer, front.reported);
    if (front.reported.fenced) SettleState();
}



// What the decoder made of the input since `from` keys: answers taken, keys filtered.
void Decoded(size_t from) {
    TakeAnswers();
    FilterForNotice(from);
}

void InputEnded() {
    if (front.screenUp) HangUp();
    front.inputEnded = true;
}

}  // namespace

bool ReadInput() {
    char buffer[4096];
    ssize_t n = read(front.inputFd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    size_t from = front.keys.size();
    front.decoder.Feed(buffer, static_cast<size_t>(n), NowMs(), front.keys);
    Decoded(from);
    return true;
}

void Deliver() {
    for (const PcKey& key : front.keys) PushKey(key.ch, key.scan);
    front.keys.clear();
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
    ExpireKeys();
    ShowSettledState();
    Deliver();
}

// Once the answers are in, what they let the screen switch goes out at once, not
// with the program's next picture.
void ShowSettledState() {
    if (front.stateToShow && front.screenUp) Flush();
}

void ExpireKeys() {
    size_t from = front.keys.size();
    front.decoder.Expire(NowMs(), front.keys);
    Decoded(from);
}

void AwaitAnswers(int waitMs) {
    if (front.reported.fenced || front.askedMs < 0 || front.inputFd < 0 || !InForeground()) return;
    int64_t deadline = front.askedMs + waitMs;
    for (int64_t now = NowMs(); !front.reported.fenced && now < deadline; now = NowMs()) {
        pollfd answers{front.inputFd, POLLIN, 0};
        if (poll(&answers, 1, static_cast<int>(deadline - now)) <= 0 || !ReadInput()) break;
    }
}

}  // namespace terminal
