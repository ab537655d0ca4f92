// SPDX-License-Identifier: MIT
// Host calls that may wait (opens, stats, directory reads, reads, writes, commits,
// renames: a FUSE or network file can hold any of them up) are watched without a
// signal per call. The program's thread marks each call's start and end in one
// word; a front end's watchdog thread looks at that word once a frame while calls
// go on, and when one call has lasted a frame it takes the front end over: it shows
// the screen and hears the keys until the call comes back. The program's thread,
// back from the call, waits until the watchdog hands the front end back.
#pragma once

#include <cstdint>

namespace stall {

// Around one DOS service that makes host calls. `endsOnStopKey`: a read, which
// ends with what it has once Esc or Ctrl-C is typed (the watchdog interrupts it).
void Begin(bool endsOnStopKey);
void End();

class Watched {
public:
    explicit Watched(bool endsOnStopKey) { Begin(endsOnStopKey); }
    ~Watched() { End(); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
};

// Esc or Ctrl-C was typed during the current call (or was waiting unread in the
// keyboard queue when it began): a read ends with what it has.
bool StopKeyTyped();

// --- for the front end's watchdog thread ---

// Calls are watched from here on; `released` runs on the program's thread each
// time the watchdog hands the front end back. False if it cannot be set up.
bool StartWatching(void (*released)());
bool Watching();

// The call word: a call's number and whether one is under way.
uint32_t CallWord();
bool InCall(uint32_t word);
// Sleeps until a call begins after `word` was read (no wake-up meanwhile).
void SleepUntilCall(uint32_t word);
// Takes the front end over for the call of `word`, if it is still under way.
bool Claim(uint32_t word);
bool ClaimedCallEndsOnStopKey();
void NoteStopKey();
// Readable once the claimed call has come back.
int CallBackFd();
// Hands the front end back to the program's thread.
void Release();

}  // namespace stall
