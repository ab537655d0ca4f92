// SPDX-License-Identifier: MIT
// The terminal's own state that the programs change, as the terminal reports it:
// the cursor style and the modes 1036 and 1007. They are asked for with the first
// frame; what the answers report is switched as the screen needs and put back at
// the end, and what goes unreported is never touched.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

struct ReportedState {
    int cursorStyle = -1;       // the DECSCUSR value (0-6) the terminal reported, or -1
    int altSendsEscape = 0;     // the DECRPM value of 1036: 1 set, 2 reset (anything else: not reported)
    int alternateScroll = 0;    // the same of 1007
    bool fenced = false;        // the device attributes came: no answer comes after them
};

// The queries, in the order the answers come back, the device attributes last.
std::string StateQueries();

// Takes one answer (a whole sequence, as the key decoder gives it) into `state`.
// Answers after the device attributes, and answers that do not parse, change nothing.
void TakeAnswer(std::string_view answer, ReportedState& state);

// What the screen needs switched on of what was reported off: Alt as Esc x, the wheel as arrows.
std::string ModesToSwitchOn(const ReportedState& state);

// What puts the terminal back as it reported itself: the modes switched on go
// off again; the cursor style (where the screen changed it) as reported, or on
// the Linux console its default shape. Nothing for what went unreported.
std::string SequencesToPutBack(const ReportedState& state, bool cursorShapeChanged, bool linuxConsole);

// XTWINOPS 8: asks the terminal for a text area of rows x cols.
std::string ResizeRequest(int cols, int rows);

}  // namespace terminal
