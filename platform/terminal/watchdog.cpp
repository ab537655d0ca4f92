// SPDX-License-Identifier: MIT
#include "platform/terminal/watchdog.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/dos/stall_guard.h"
#include "platform/machine/ending_signals.h"
#include "platform/machine/machine.h"
#include "platform/terminal/front_end.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/tty.h"

namespace terminal {
namespace {

constexpr int GraceMs = 100;   // how long a call held up at Ctrl-C gets to come back to the program
constexpr PcKey EscKey{0x1B, 0x01};
constexpr PcKey AltY{0x00, 0x15};

// How the watchdog ended the program while a call was held up; the program's
// thread finishes the end once the call is back.
enum Ending { NoEnding, LeaveKeys, CtrlC, AsSigint };
std::atomic<int> gEnding{NoEnding};
pthread_t gProgramThread;

struct Watch {
    bool interrupted = false;   // the program's thread has been interrupted once
    int64_t graceEnd = -1;      // Ctrl-C was typed: the program ends without the call after this
    bool inputOff = false;      // the terminal is put back (or gone): nothing more is read
};

void OnInterrupt(int) {}

// The read that waits gets EINTR: a signal without SA_RESTART to the program's thread.
void Interrupt(Watch& watch) {
    if (watch.interrupted) return;
    watch.interrupted = true;
    static bool installed = false;
    if (!installed) {
        struct sigaction action{};
        sigemptyset(&action.sa_mask);
        action.sa_handler = OnInterrupt;
        installed = sigaction(SIGRTMIN, &action, nullptr) == 0;
    }
    if (installed) pthread_kill(gProgramThread, SIGRTMIN);
}

void StopKey(Watch& watch) {
    stall::NoteStopKey();
    if (stall::ClaimedCallEndsOnStopKey()) Interrupt(watch);
}

// Ends the program while the call is held up: the terminal put back and the
// transcript out now, the temporary files removed; the rest when the call is back.
void EndNow(Watch& watch, Ending how) {
    gEnding = how;
    watch.inputOff = true;
    if (how == CtrlC) front.transcript += "^C\r\n";   // as DOS shows a Ctrl-C that ends a program
    FinishFrontEnd();
    ending::RunStep(ending::RemoveTemporaryFiles);
    if (how == AsSigint) kill(getpid(), SIGINT);     // the program's thread takes it when it can
}

// The key before keys[i]: the one before it in the list, or the last one in the queue.
bool AfterEsc(size_t i) {
    if (i > 0) return front.keys[i - 1] == EscKey;
    const auto& queue = TheMachine.keys;
    return !queue.empty() && (queue.back() & 0xFF) == 0x1B;
}

// Esc then Y; typed fast, a terminal sends them as Alt-Y, which the program has no use for.
bool LeaveKeysEnd(const PcKey& key, size_t i) {
    return ((key.ch == 'y' || key.ch == 'Y') && AfterEsc(i)) || key == AltY;
}

void HearKeys(Watch& watch, size_t from) {
    for (size_t i = from; i < front.keys.size() && !watch.inputOff; ++i) {
        const PcKey key = front.keys[i];
        if (key.ch == 0x1B || key.ch == 0x03) StopKey(watch);
        if (key.ch == 0x03 && front.ctrlCInterrupts) return EndNow(watch, AsSigint);
        if (key.ch == 0x03 && watch.graceEnd < 0) watch.graceEnd = NowMs() + GraceMs;
        if (front.leaveKeys != nullptr && LeaveKeysEnd(key, i)) return EndNow(watch, LeaveKeys);
    }
}

// A stop key typed before the call began and still unread by the program ends a
// read as one typed during it does: either way it is what the person asked for.
void HearQueuedStopKeys(Watch& watch) {
    for (uint16_t key : TheMachine.keys)
        if ((key & 0xFF) == 0x1B || (key & 0xFF) == 0x03) StopKey(watch);
}

int TimeoutMs(const Watch& watch) {
    int64_t now = NowMs();
    int wait = watch.inputOff ? -1 : front.decoder.PendingWaitMs(now);
    if (!watch.inputOff && watch.graceEnd >= 0) {
        int grace = watch.graceEnd > now ? static_cast<int>(watch.graceEnd - now) : 0;
        if (wait < 0 || grace < wait) wait = grace;
    }
    return wait;
}

// One wait of the watch; false once the call is back.
bool WatchOnce(Watch& watch) {
    pollfd fds[3] = {{stall::CallBackFd(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    bool input = !watch.inputOff && front.inputFd >= 0 && !front.inputEnded;
    if (input) fds[1].fd = front.inputFd;
    if (!watch.inputOff) fds[2].fd = SignalPipeFd();
    if (poll(fds, 3, TimeoutMs(watch)) < 0) return true;
    if (fds[0].revents & POLLIN) return false;
    if ((fds[2].revents & POLLIN) && TakeResize()) {
        TakeSize();
        Flush();
    }
    size_t from = front.keys.size();
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !ReadInput()) watch.inputOff = true;  // gone: the program hangs up
    if (!watch.inputOff) ExpireKeys();
    ShowSettledState();
    HearKeys(watch, from);
    if (!watch.inputOff && watch.graceEnd >= 0 && NowMs() >= watch.graceEnd) EndNow(watch, CtrlC);
    return true;
}

void WatchCall() {
    front.watchdogHasIt = true;
    Watch watch;
    HearQueuedStopKeys(watch);
    Flush();
    while (WatchOnce(watch)) {
    }
    front.watchdogHasIt = false;
    stall::Release();
}

// Sleeps while the program makes no host call; looks once a frame while it does.
void* Run(void*) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    uint32_t seen = 0;
    bool looked = false;
    for (;;) {
        uint32_t word = stall::CallWord();
        if (!stall::InCall(word)) {
            stall::SleepUntilCall(word);
            looked = false;
            continue;
        }
        if (looked && word == seen) {
            if (stall::Claim(word)) WatchCall();
            looked = false;
            continue;
        }
        seen = word;
        looked = true;
        timespec frame{0, RefreshIntervalMs * 1000000L};
        nanosleep(&frame, nullptr);
    }
    return nullptr;
}

// On the program's thread, each time the watchdog hands back: the keys it heard
// into the queue, or the end it began finished.
void Released() {
    CatchSignals();   // the first frame may have gone out from the watchdog
    const int how = gEnding.load();
    if (how == NoEnding) return Deliver();
    if (how == AsSigint) raise(SIGINT);
    ending::RunSteps();
    _exit(how == AsSigint ? 128 + SIGINT : 0);
}

}  // namespace

bool StartWatchdog() {
    static bool started = false;
    if (started) return true;
    gProgramThread = pthread_self();
    if (!stall::StartWatching(Released)) return false;
    // A stack of its own in the program's image: no mapping to make before the first frame.
    alignas(4096) static char stack[256 * 1024];
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, sizeof stack);
    pthread_t thread;
    const bool made = pthread_create(&thread, &attributes, Run, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (!made) return false;
    pthread_detach(thread);
    started = true;
    return true;
}

}  // namespace terminal
