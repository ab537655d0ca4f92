// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_state.h"

#include "platform/terminal/sequences.h"

namespace terminal {
namespace {

// The digits at the front of `text` as a number (at most 4 of them); -1 if there are none.
int TakeNumber(std::string_view& text) {
    int value = 0;
    size_t digits = 0;
    while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
        value = value * 10 + (text[digits++] - '0');
    if (digits == 0 || (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')) return -1;
    text.remove_prefix(digits);
    return value;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// DECRPM, CSI ? mode ; value $ y: the value of a mode asked for.
void TakeModeReport(std::string_view text, ReportedState& state) {
    int mode = TakeNumber(text);
    if (mode < 0 || !TakePrefix(text, ";")) return;
    int value = TakeNumber(text);
    if (value < 0 || text != "$y") return;
    if (value != 1 && value != 2) value = 0;   // 0 unknown, 3 and 4 fixed: nothing to switch
    if (mode == 1036) state.altSendsEscape = value;
    if (mode == 1007) state.alternateScroll = value;
}

// DECRPSS, DCS flag $ r Ps SP q ST: the cursor style. Terminals differ in the flag
// of a valid answer (DEC's 1, early xterm's 0): the answer counts when it holds a style.
void TakeCursorStyle(std::string_view text, ReportedState& state) {
    if (!TakePrefix(text, "0$r") && !TakePrefix(text, "1$r")) return;
    int style = TakeNumber(text);
    if (style >= 0 && style <= 6 && text == " q\x1b\\") state.cursorStyle = style;
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

std::string StateQueries() {
    std::string out = seq::AskCursorStyle;
    out += seq::AskAltSendsEscape;
    out += seq::AskAlternateScroll;
    out += seq::AskDeviceAttributes;
    return out;
}

void TakeAnswer(std::string_view answer, ReportedState& state) {
    if (state.fenced) return;
    if (TakePrefix(answer, "\x1bP")) return TakeCursorStyle(answer, state);
    if (!TakePrefix(answer, "\x1b[?")) return;
    if (answer.size() > 0 && answer.back() == 'c') {
        state.fenced = true;
        return;
    }
    TakeModeReport(answer, state);
}

std::string ModesToSwitchOn(const ReportedState& state) {
    std::string out;
    if (state.altSendsEscape == 2) out += seq::AltSendsEscapeOn;
    if (state.alternateScroll == 2) out += seq::AlternateScrollOn;
    return out;
}

std::string SequencesToPutBack(const ReportedState& state, bool cursorShapeChanged, bool linuxConsole) {
    std::string out;
    if (cursorShapeChanged && linuxConsole) out += seq::LinuxCursorDefault;
    if (cursorShapeChanged && !linuxConsole && state.cursorStyle >= 0) {
        out += "\x1b[";
        AppendNumber(out, state.cursorStyle);
        out += " q";
    }
    if (state.alternateScroll == 2) out += seq::AlternateScrollOff;
    if (state.altSendsEscape == 2) out += seq::AltSendsEscapeOff;
    return out;
}

std::string ResizeRequest(int cols, int rows) {
    std::string out = "\x1b[8;";
    AppendNumber(out, rows);
    out += ';';
    AppendNumber(out, cols);
    out += 't';
    return out;
}

}  // namespace terminal
