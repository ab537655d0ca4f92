// SPDX-License-Identifier: MIT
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
// One call per signal, with the ending signals held back meanwhile; after it they
// are let through on the calling thread, whoever held them back before.
void Catch();

// Adds every ending signal to `set`.
void AddEndingSignals(sigset_t& set);

// Holds the ending signals (and `alsoHeld`) back on the calling thread, in one call,
// until Catch lets the ending ones through: a front end that puts the handler in
// after its first frame loses none that comes before. `before`: the mask before.
bool HoldUntilCaught(const sigset_t& alsoHeld, sigset_t& before);

// The steps, in order, as the handler runs them. Async-signal-safe.
void RunSteps();
// One step alone (a front end that ends the program while a host call is held up). Async-signal-safe.
void RunStep(Step step);

// Holds every ending signal back while it lives.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    sigset_t before_;
    bool holding_;
};

}  // namespace ending
