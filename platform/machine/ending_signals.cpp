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
// A stack of its own, so that a crash from an overflowed stack still gets its clean-up.
alignas(16) char gStack[64 * 1024];

void OnEndingSignal(int sig) {
    const int savedErrno = errno;
    RunSteps();
    // Then the signal's default action, once this returns (a crash faults again).
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

void AddEnding(sigset_t& set) {
    for (int sig : EndingSignals) sigaddset(&set, sig);
}

}  // namespace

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
    AddEnding(action.sa_mask);   // one clean-up at a time
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_ONSTACK;
    for (int i = 0; i < EndingCount; ++i) {
        struct sigaction before;
        sigaction(EndingSignals[i], nullptr, &before);
        if (i < SentEndings && before.sa_handler == SIG_IGN) continue;
        sigaction(EndingSignals[i], &action, nullptr);
    }
}

void RunSteps() {
    for (void (*run)() : gSteps)
        if (run != nullptr) run();
}

Held::Held() {
    sigset_t ending;
    sigemptyset(&ending);
    AddEnding(ending);
    sigprocmask(SIG_BLOCK, &ending, &before_);
}

Held::~Held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace ending
