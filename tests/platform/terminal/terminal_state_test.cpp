// SPDX-License-Identifier: MIT
// The terminal's answers read into its reported state, and what is switched on
// and put back from it: only what the terminal reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_state.h"

using terminal::ReportedState;

namespace {

// Folds a list of terminal answers into a ReportedState and checks both what TakeAnswer records
// and what ModesToSwitchOn and SequencesToPutBack make of that record. The answers go in one by
// one in the order given, and the order counts: once the device attributes have arrived the state
// is fenced, and later reports no longer change it. That is why the queries checked in the last
// test must ask for the device attributes last.
ReportedState After(const std::vector<std::string>& answers) {
    ReportedState state;
    for (const std::string& answer : answers) terminal::TakeAnswer(answer, state);
    return state;
}

TEST(TerminalState, AnswersReadIntoTheReportedState) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        // A cursor style of -1 means none was reported. The modes hold 1 for on and 2 for off, and
        // 0 when the terminal does not know the mode or has it fixed.
        int cursorStyle, altSendsEscape, alternateScroll;
        bool fenced;
    };
    // The garbage row goes into a single state, so it passes only if none of its reports changes a
    // field. Style 7 is refused, while 0, 1, 2 and 4 are taken in the various rows.
    const Case cases[] = {
        {"all of it", {"\x1bP1$r2 q\x1b\\", "\x1b[?1036;2$y", "\x1b[?1007;1$y", "\x1b[?1;2c"}, 2, 2, 1, true},
        {"early xterm's flag for a valid answer", {"\x1bP0$r4 q\x1b\\"}, 4, 0, 0, false},
        {"no cursor style to report", {"\x1bP0$r\x1b\\", "\x1bP1$r\x1b\\"}, -1, 0, 0, false},
        {"modes unknown, or fixed", {"\x1b[?1036;0$y", "\x1b[?1007;3$y"}, -1, 0, 0, false},
        {"a mode fixed off", {"\x1b[?1036;4$y"}, -1, 0, 0, false},
        {"only the device attributes", {"\x1b[?62;22c"}, -1, 0, 0, true},
        {"late: after the device attributes", {"\x1b[?1;2c", "\x1b[?1036;2$y", "\x1bP1$r2 q\x1b\\"}, -1, 0, 0, true},
        {"garbage", {"\x1bP1$r99 q\x1b\\", "\x1bP1$r7 q\x1b\\", "\x1bP1$r2 m\x1b\\", "\x1bP1$r q\x1b\\",
                     "\x1b[?1036;$y", "\x1b[?1036;12$y", "\x1b[?1036;2y", "\x1b[?;2$y", "\x1b[?99999;2$y",
                     "\x1b[?1007;2;3$y", "\x1bPxyz\x1b\\", "\x1b[1036;2$y"},
         -1, 0, 0, false},
        {"another mode's report", {"\x1b[?2004;2$y"}, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportedState state = After(c.answers);
        EXPECT_EQ(state.cursorStyle, c.cursorStyle);
        EXPECT_EQ(state.altSendsEscape, c.altSendsEscape);
        EXPECT_EQ(state.alternateScroll, c.alternateScroll);
        EXPECT_EQ(state.fenced, c.fenced);
    }
}

TEST(TerminalState, OnlyWhatWasReportedIsSwitchedAndPutBack) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        bool shapeChanged, linuxConsole;
        std::string switchedOn, putBack;
    };
    // Only a mode reported as off (2) is switched on, and so only that one is switched off again,
    // in the reverse order. The strings are compared whole, so order counts. The cursor style goes
    // back only if the shape was changed; the Linux console needs no report for it.
    const Case cases[] = {
        {"both modes off, the cursor changed", {"\x1bP1$r2 q\x1b\\", "\x1b[?1036;2$y", "\x1b[?1007;2$y"}, true, false,
         "\x1b[?1036h\x1b[?1007h", "\x1b[2 q\x1b[?1007l\x1b[?1036l"},
        {"both modes on already: nothing to switch", {"\x1b[?1036;1$y", "\x1b[?1007;1$y"}, false, false, "", ""},
        {"the cursor style unchanged is not sent", {"\x1bP1$r1 q\x1b\\"}, false, false, "", ""},
        {"the default cursor style comes back as such", {"\x1bP1$r0 q\x1b\\"}, true, false, "", "\x1b[0 q"},
        {"nothing reported: nothing touched", {"\x1b[?1;2c"}, true, false, "", ""},
        {"only the wheel mode reported", {"\x1b[?1036;0$y", "\x1b[?1007;2$y"}, true, false, "\x1b[?1007h",
         "\x1b[?1007l"},
        {"the Linux console's default cursor", {}, true, true, "", "\x1b[?0c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportedState state = After(c.answers);
        EXPECT_EQ(terminal::ModesToSwitchOn(state), c.switchedOn);
        EXPECT_EQ(terminal::SequencesToPutBack(state, c.shapeChanged, c.linuxConsole), c.putBack);
    }
}

TEST(TerminalState, QueriesEndWithTheDeviceAttributesAndResizeAsksRowsThenColumns) {
    const std::string queries = terminal::StateQueries();
    // Terminals tend to pass over queries they do not know, but nearly all answer the device
    // attributes, so that answer marks the end of the wait.
    EXPECT_EQ(queries, "\x1bP$q q\x1b\\\x1b[?1036$p\x1b[?1007$p\x1b[c");
    EXPECT_EQ(terminal::ResizeRequest(80, 25), "\x1b[8;25;80t");
    EXPECT_EQ(terminal::ResizeRequest(132, 25), "\x1b[8;25;132t");
}

}  // namespace
