// A host call that may stall (a file that blocks on read although it was opened
// without blocking: a FUSE or network file) is interrupted every StallCheckMs,
// so that the keys typed meanwhile reach the keyboard queue and Esc or Ctrl-C
// can end it with what it has.
#pragma once

namespace stall {

constexpr int StallCheckMs = 100;

// Around the call: the screen shown, then a periodic timer signal without
// SA_RESTART, so that a waiting call returns EINTR.
void Arm();
void Disarm();

// After EINTR: takes the typed keys into the queue (the timer held off meanwhile);
// true when an Esc or a Ctrl-C is among them, which the program's next key read gets.
bool StopKeyTyped();

}  // namespace stall
