// SPDX-License-Identifier: MIT
#include "platform/dos/stall_guard.h"

#include <linux/futex.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace stall {
namespace {

// The call word: bit 0 a call is under way, bit 1 the watchdog has it, bit 2 the
// watchdog sleeps until the next call; the call's number above them.
constexpr uint32_t Under = 1, Claimed = 2, Asleep = 4, NumberShift = 3;

std::atomic<uint32_t> gWord{0};
uint32_t gNumber = 0;                 // the program's thread's own count
std::atomic<bool> gStopKey{false};
std::atomic<bool> gEndsOnStopKey{false};
bool gWatching = false;
int gBackFd = -1;
void (*gReleased)() = nullptr;

long Futex(int op, uint32_t value) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&gWord), op, value, nullptr, nullptr, 0);
}

}  // namespace

void Begin(bool endsOnStopKey) {
    if (!gWatching) return;
    gStopKey.store(false, std::memory_order_relaxed);
    gEndsOnStopKey.store(endsOnStopKey, std::memory_order_relaxed);
    uint32_t before = gWord.exchange((++gNumber << NumberShift) | Under);
    if (before & Asleep) Futex(FUTEX_WAKE_PRIVATE, 1);
}

void End() {
    if (!gWatching) return;
    uint32_t under = (gNumber << NumberShift) | Under;
    if (gWord.compare_exchange_strong(under, gNumber << NumberShift)) return;
    // The watchdog has the front end: tell it the call is back, and wait for it.
    uint64_t one = 1;
    while (write(gBackFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    for (uint32_t word = gWord.load(); word & Claimed; word = gWord.load()) Futex(FUTEX_WAIT_PRIVATE, word);
    if (gReleased != nullptr) gReleased();
}

bool StopKeyTyped() { return gStopKey.load(std::memory_order_relaxed); }

bool StartWatching(void (*released)()) {
    if (gWatching) return true;
    gBackFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (gBackFd < 0) return false;
    gReleased = released;
    gWatching = true;
    return true;
}

bool Watching() { return gWatching; }

uint32_t CallWord() { return gWord.load(); }

bool InCall(uint32_t word) { return (word & Under) != 0; }

void SleepUntilCall(uint32_t word) {
    if (InCall(word) || !gWord.compare_exchange_strong(word, word | Asleep)) return;
    Futex(FUTEX_WAIT_PRIVATE, word | Asleep);
}

bool Claim(uint32_t word) { return InCall(word) && !(word & Claimed) && gWord.compare_exchange_strong(word, word | Claimed); }

bool ClaimedCallEndsOnStopKey() { return gEndsOnStopKey.load(std::memory_order_relaxed); }

void NoteStopKey() { gStopKey.store(true, std::memory_order_relaxed); }

int CallBackFd() { return gBackFd; }

void Release() {
    uint64_t count;
    while (read(gBackFd, &count, sizeof count) > 0) {
    }
    gWord.store(gWord.load() & ~(Claimed | Under));
    Futex(FUTEX_WAKE_PRIVATE, 1);
}

}  // namespace stall
