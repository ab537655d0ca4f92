#include "platform/dos/stall_guard.h"

#include <signal.h>
#include <time.h>

#include <cstdint>

#include "platform/machine/machine.h"

namespace stall {
namespace {

// A real-time signal of its own: SIGALRM and the others end the program.
int TimerSignal() { return SIGRTMIN; }

timer_t timer;
bool timerMade = false;

void OnTimer(int) {}

bool MakeTimer() {
    if (timerMade) return true;
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnTimer;
    action.sa_flags = 0;  // no SA_RESTART: the waiting call returns EINTR
    if (sigaction(TimerSignal(), &action, nullptr) != 0) return false;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = TimerSignal();
    timerMade = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
    return timerMade;
}

void SetTimer(long ms) {
    itimerspec period{};
    period.it_value.tv_sec = ms / 1000;
    period.it_value.tv_nsec = ms % 1000 * 1000000;
    period.it_interval = period.it_value;
    timer_settime(timer, 0, &period, nullptr);
}

}  // namespace

void Arm() {
    if (TheMachine.devices.showDisplay) TheMachine.devices.showDisplay();
    if (MakeTimer()) SetTimer(StallCheckMs);
}

void Disarm() {
    if (timerMade) SetTimer(0);
}

bool StopKeyTyped() {
    Disarm();
    TheMachine.devices.waitInput(0);
    bool stop = false;
    for (uint16_t key : TheMachine.keys) {
        auto ch = static_cast<uint8_t>(key & 0xFF);
        if (ch == 0x1B || ch == 0x03) stop = true;
    }
    if (!stop && timerMade) SetTimer(StallCheckMs);
    return stop;
}

}  // namespace stall
