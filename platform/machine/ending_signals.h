// The signals whose default action ends the process, with one handler for all
// of them. The rooms above register what must be put right before the process
// ends (async-signal-safe steps); the handler runs them in the fixed order of
// Step, then lets the signal take its course.
#pragma once

#include <signal.h>

namespace ending {

enum Step {
    HandOverWrites,        // the DOS file services: gathered writes to the host
    RemoveTemporaryFiles,  // the DOS file services: files made by 5Ah and not kept
    RestoreTerminal,       // the terminal front end: the user's own modes and screen
    StepCount
};

// Sets (or replaces) one step; it runs only once the handler is in (Catch).
void SetStep(Step step, void (*run)());

// Puts the handler in, once: on every ending signal, except those sent from
// outside that the parent had ignored (nohup, a background job), which stay ignored.
void Catch();

// The steps, in order, as the handler runs them. Async-signal-safe.
void RunSteps();

// Holds every ending signal back while it lives.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    sigset_t before_;
};

}  // namespace ending
