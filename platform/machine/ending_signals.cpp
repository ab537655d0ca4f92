// SPDX-License-Identifier: MIT
#include "platform/machine/ending_signals.h"

#include <cerrno>

namespace ending {
namespace {

// First the signals sent from outside (or by a closed pipe or a CPU limit), then
// the crashes. SIGXFSZ is not among them: the DOS file services ignore it, so
// that a file size limit cuts a write short instead of ending the process.
const int EndingSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                             SIGXCPU, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP, SIGSYS};
constexpr int EndingCount = sizeof EndingSignals / sizeof EndingSignals[0];
constexpr int SentEndings = 9;

void (*volatile gSteps[StepCount])() = {};
bool gHolding = false;   // held back by HoldUntilCaught, until Catch
struct sigaction gBefore[EndingCount];
// A stack of its own, so that a crash from an overflowed stack still gets its clean-up.
alignas(16) char gStack[64 * 1024];

void OnEndingSignal(int sig) {
    const int savedErrno = errno;
    RunSteps();
    // What was there before takes the signal once this returns (a crash faults again);
    // an ignored crash signal gets its default action.
    for (int i = 0; i < EndingCount; ++i) {
        if (EndingSignals[i] != sig) continue;
        struct sigaction after = gBefore[i];
        if (after.sa_handler == SIG_IGN) {
            after = {};
            after.sa_handler = SIG_DFL;
        }
        sigaction(sig, &after, nullptr);
    }
    raise(sig);
    errno = savedErrno;
}

}  // namespace

void AddEndingSignals(sigset_t& set) {
    for (int sig : EndingSignals) sigaddset(&set, sig);
}

void SetStep(Step step, void (*run)()) { gSteps[step] = run; }

void Catch() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    stack_t stack{};
    stack.ss_sp = gStack;
    stack.ss_size = sizeof gStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    AddEndingSignals(action.sa_mask);   // one clean-up at a time
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_ONSTACK;
    // Held back while the handler goes in: a signal ignored before is ignored again
    // (which drops it if it came meanwhile) before any could reach the handler. Let
    // go after it, held back before or not: a front end may hold them until Catch.
    sigset_t ending, before;
    sigemptyset(&ending);
    AddEndingSignals(ending);
    sigprocmask(SIG_BLOCK, &ending, &before);
    for (int i = 0; i < EndingCount; ++i) {
        sigaction(EndingSignals[i], &action, &gBefore[i]);
        if (i < SentEndings && gBefore[i].sa_handler == SIG_IGN) sigaction(EndingSignals[i], &gBefore[i], nullptr);
    }
    for (int sig : EndingSignals) sigdelset(&before, sig);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    gHolding = false;
}

bool HoldUntilCaught(const sigset_t& alsoHeld, sigset_t& before) {
    sigset_t held = alsoHeld;
    AddEndingSignals(held);
    if (sigprocmask(SIG_BLOCK, &held, &before) != 0) return false;
    gHolding = true;
    return true;
}

void RunSteps() {
    for (void (*run)() : gSteps)
        if (run != nullptr) run();
}

void RunStep(Step step) {
    if (void (*run)() = gSteps[step]) run();
}

Held::Held() : holding_(gHolding) {
    sigset_t ending;
    sigemptyset(&ending);
    AddEndingSignals(ending);
    sigprocmask(SIG_BLOCK, &ending, &before_);
}

Held::~Held() {
    // Caught meanwhile: the hold until Catch is over, and does not come back with the mask.
    if (holding_ && !gHolding)
        for (int sig : EndingSignals) sigdelset(&before_, sig);
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace ending
