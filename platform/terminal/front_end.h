// SPDX-License-Identifier: MIT
// The terminal front end's own state, shared by its parts: the devices and the
// waits (terminal_machine), the pictures (front_screen), the keys and answers
// (front_input) and the watchdog of host calls (watchdog). One thread uses it at
// a time: the program's, or the watchdog's while it has a call (stall_guard).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_state.h"
#include "platform/terminal/terminal_traits.h"

namespace terminal {

constexpr int RefreshIntervalMs = 16;   // about 60 pictures a second while the program works

// The request to grow while its resize is still to come: the size before (in
// cells and pixels) and the size asked for.
struct GrowRequest {
    bool pending = false;
    int cols = 0, rows = 0, width = 0, height = 0;
    int toCols = 0, toRows = 0;
};

struct FrontEnd {
    int ttyFd = -1;
    TerminalTraits traits;
    const char* leaveKeys = nullptr;  // "Esc then Y", or nullptr where the program names none
    bool ctrlCInterrupts = false;     // Ctrl-C while the program works ends it as SIGINT does
    bool screenUp = false;
    int inputFd = -1;           // where keys come from: the terminal, or the standard input
    bool inputEnded = false;    // the standard input is at its end: every wait gets Enter
    ScreenWriter writer;
    KeyDecoder decoder;
    std::string out;
    std::vector<PcKey> keys;
    bool afterEsc = false;      // the last key let through was Esc (for Esc then Y)
    int64_t lastFlushMs = 0;
    int64_t lastToneMs = 0;
    int64_t lastEmptyPollMs = -1;   // when a short wait last ended without a key
    int ticksSinceWait = 0;         // interrupt calls and port accesses since the last wait
    bool toneSeen = false;
    std::string transcript;
    bool pendingCr = false;     // a CR on its way to the standard output (CR LF becomes LF)
    bool lineOpen = false;      // the standard output's last line has no line end yet

    // The terminal's own state (terminal_state): asked with the first frame.
    bool firstFrameOut = false;
    int64_t askedMs = -1;       // when the queries went out; -1 before (or where none are sent)
    ReportedState reported;
    bool stateSettled = false;  // answered (or given up on): what was reported is switched
    std::string modesToSend;    // goes out before the next picture
    bool stateToShow = false;   // settled since the last picture: the modes and the cursor shape to send
    bool shapeNoted = false;    // the writer's cursor shape change is in what the end puts back

    GrowRequest grow;           // asked to grow at the start (front_screen)
    bool watchdogHasIt = false; // the watchdog thread has the front end (a host call is held up)
};

extern FrontEnd front;

int64_t NowMs();
int64_t CoarseNowMs();

// front_screen.cpp
void TakeSize();
// Brings the terminal up to date with display memory (the first time with the
// screen's set-up, the resize request where it is too small, and the queries).
void Flush();
// The reported state is taken as final: its modes go out with the next picture.
void SettleState();

// front_input.cpp
// Reads what the input has, decodes it (answers into the reported state) and
// filters it (the too-small notice lets only the leave keys through); false at its end.
bool ReadInput();
// The decoded keys into the PC's keyboard queue.
void Deliver();
// Settles what waited longer than the decoder's wait (a lone Esc) into the keys.
void ExpireKeys();
// Takes in what comes within waitMs (-1: until something does).
void PollInput(int waitMs);
// A picture at once where the settled state has something to switch.
void ShowSettledState();
// Waits up to waitMs for the answers still due (at the end, before the modes go back).
void AwaitAnswers(int waitMs);

// terminal_machine.cpp
// The terminal went away under the program: end as a hang-up does.
[[noreturn]] void HangUp();

}  // namespace terminal
