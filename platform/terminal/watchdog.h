// SPDX-License-Identifier: MIT
// The watchdog of held-up host calls: a thread that sleeps while the program
// waits for keys, looks once a frame while the program makes host calls, and
// takes the front end over when one call has not come back after a frame: the
// screen goes out as display memory has it, and the keys are heard. Esc or
// Ctrl-C ends a read that waits; Esc then Y (where the program names them) and
// Ctrl-C end the program even while the call never comes back: the terminal is
// put back and the temporary files removed at once, and the process ends as
// soon as the call returns.
#pragma once

namespace terminal {

// Once, when the screen goes up; false if no thread could be started (the calls
// then go unwatched).
bool StartWatchdog();

}  // namespace terminal
