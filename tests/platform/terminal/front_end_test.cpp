// SPDX-License-Identifier: MIT
// The front end on a terminal that answers its queries, answers nothing, or
// answers garbage: what it switches, and what every end puts back. And the
// terminal too small: asked once to grow, its size put back, keys dropped while
// the notice shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/bios_video.h"
#include "platform/machine/machine.h"
#include "platform/terminal/sequences.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_state.h"
#include "tests/platform/terminal/fake_terminal.h"

namespace {

using fake_terminal::Answers;
using fake_terminal::FakeTerminal;
namespace seq = terminal::seq;

const char* const Marker = "TALLOWCREST front end";
const std::string DeviceAttributes = "\x1b[?64;1;2c";

terminal::TerminalTraits XtermLike() {
    terminal::TerminalTraits traits;
    traits.depth = terminal::ColourDepth::Colours256;
    return traits;
}

// The front end started on `term`, a marker on the first row and the cursor shown
// (an underline, as the PC's is at boot).
void Start(FakeTerminal& term, const char* leaveKeys = "Esc then Y") {
    terminal::SetUpFrontEnd(term.SlaveFd(), XtermLike(), leaveKeys);
    MachineConfig config;
    config.devices = terminal::FrontEndDevices();
    StartPc(config);
    ASSERT_TRUE(terminal::StartScreen());
    uint8_t* cells = DisplayMemory();
    for (size_t i = 0; i < std::strlen(Marker); ++i) cells[2 * i] = static_cast<uint8_t>(Marker[i]);
}

// The program waits (for a key, the clock) for about ms: pictures go out, input comes in.
void RunFor(int ms) { TheMachine.devices.idle(ms); }

// The program waits until what the terminal received shows `done` (a few seconds at most).
bool RunUntil(FakeTerminal& term, const std::function<bool(const std::string&)>& done) {
    for (int i = 0; i < 250 && !done(term.Received()); ++i) RunFor(20);
    return done(term.Received());
}

// What the end sends: everything after `mark`.
std::string Finish(FakeTerminal& term, size_t& mark) {
    mark = term.Received().size();
    terminal::FinishFrontEnd();
    term.WaitForText(seq::AlternateScreenOff);
    return term.Received().substr(mark);
}

std::vector<uint16_t> QueuedKeys() { return {TheMachine.keys.begin(), TheMachine.keys.end()}; }

struct StateCase {
    const char* what;
    Answers answers;
    std::map<std::string, std::string> script;
    std::string switchedOn;   // sent once the answers are in
    std::string putBack;      // what the end puts back (before it leaves the alternate screen)
    bool shapeSet;            // the cursor's shape is set while the program runs
};

std::map<std::string, std::string> AllAnswers(const std::string& style, const std::string& alt, const std::string& wheel) {
    return {{seq::AskCursorStyle, "\x1bP1$r" + style + " q\x1b\\"},
            {seq::AskAltSendsEscape, "\x1b[?1036;" + alt + "$y"},
            {seq::AskAlternateScroll, "\x1b[?1007;" + wheel + "$y"},
            {seq::AskDeviceAttributes, DeviceAttributes}};
}

TEST(FrontEnd, TheTerminalsOwnStateIsPutBackAsReported) {
    const StateCase cases[] = {
        {"both modes reported off, a steady block", Answers::Scripted, AllAnswers("2", "2", "2"),
         "\x1b[?1036h\x1b[?1007h", "\x1b[2 q\x1b[?1007l\x1b[?1036l", true},
        {"both modes reported on, the default style", Answers::Scripted, AllAnswers("0", "1", "1"), "", "\x1b[0 q", true},
        {"only the wheel mode known", Answers::Scripted,
         {{seq::AskAltSendsEscape, "\x1b[?1036;0$y"}, {seq::AskAlternateScroll, "\x1b[?1007;2$y"},
          {seq::AskCursorStyle, "\x1bP0$r\x1b\\"}, {seq::AskDeviceAttributes, DeviceAttributes}},
         "\x1b[?1007h", "\x1b[?1007l", false},
        {"answers nothing at all", Answers::Scripted, {}, "", "", false},
        {"answers only the device attributes (as tmux)", Answers::Scripted,
         {{seq::AskDeviceAttributes, "\x1b[?1;2c"}}, "", "", false},
        {"answers garbage", Answers::Scripted,
         {{seq::AskCursorStyle, "\x1bP1$r9 q\x1b\\"}, {seq::AskAltSendsEscape, "\x1b[?1036;5$y"},
          {seq::AskAlternateScroll, "\x1b[?1007$y\x1b[?1007;2$$y"}, {seq::AskDeviceAttributes, DeviceAttributes}},
         "", "", false},
        {"answers late, after the device attributes", Answers::Scripted,
         {{seq::AskDeviceAttributes, DeviceAttributes + "\x1b[?1036;2$y\x1b[?1007;2$y\x1bP1$r2 q\x1b\\"}}, "", "", false},
        {"libvterm: a blinking block, neither mode known", Answers::Libvterm, {}, "", "\x1b[1 q", true},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTerminal term(80, 25);
        term.answers = c.answers;
        term.script = c.script;
        Start(term);
        RunFor(300);
        ASSERT_TRUE(term.WaitForText(Marker));
        // What the answers let switch goes out as soon as they are in.
        EXPECT_TRUE(RunUntil(term, [&](const std::string& bytes) {
            return bytes.find(c.switchedOn) != std::string::npos &&
                   (!c.shapeSet || bytes.find("\x1b[3 q") != std::string::npos);
        }));
        const std::string running = term.Received();
        // The questions go out with the first frame, after it.
        const size_t asked = running.find(terminal::StateQueries());
        ASSERT_NE(asked, std::string::npos);
        EXPECT_LT(running.find(Marker), asked);
        if (!c.switchedOn.empty()) {
            EXPECT_GT(running.find(c.switchedOn), asked);
        }
        for (const char* mode : {seq::AltSendsEscapeOn, seq::AlternateScrollOn}) {
            if (c.switchedOn.find(mode) == std::string::npos) {
                EXPECT_EQ(running.find(mode), std::string::npos) << mode;
            }
        }
        EXPECT_EQ(running.find("\x1b[3 q") != std::string::npos, c.shapeSet) << testing::PrintToString(running.substr(asked));
        // No answer, whole or broken, became a key.
        EXPECT_TRUE(QueuedKeys().empty());

        size_t mark = 0;
        const std::string end = Finish(term, mark);
        const size_t leave = end.find(seq::AlternateScreenOff);
        ASSERT_NE(leave, std::string::npos);
        EXPECT_EQ(end.substr(0, end.find(seq::ResetAttributes)), c.putBack) << testing::PrintToString(term.Received().substr(asked));
        EXPECT_EQ(end.find(" q", leave), std::string::npos);
        if (c.answers == Answers::Libvterm) {
            EXPECT_EQ(term.Screen().cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
        }
    }
}

TEST(FrontEnd, ATooSmallTerminalIsAskedOnceToGrowAndPutBackAtTheEnd) {
    struct Case {
        const char* what;
        int cols, rows;
        bool grows;
        bool keepsItsWindow;    // grows in cells only, its text area in pixels as before
        bool userResizes;       // the user gives it another size meanwhile
        std::string request;    // "" when none is sent
        bool notice;
        std::string back;       // the request of the end, "" when none
    };
    const Case cases[] = {
        {"grows when asked", 80, 24, true, false, false, "\x1b[8;25;80t", false, "\x1b[8;24;80t"},
        {"a wide one keeps its width", 100, 24, true, false, false, "\x1b[8;25;100t", false, "\x1b[8;24;100t"},
        {"a narrow one", 60, 30, true, false, false, "\x1b[8;30;80t", false, "\x1b[8;30;60t"},
        {"does not grow", 80, 24, false, false, false, "\x1b[8;25;80t", true, ""},
        {"resized by the user meanwhile", 80, 24, true, false, true, "\x1b[8;25;80t", false, ""},
        {"says it grew but keeps its window", 80, 24, true, true, false, "\x1b[8;25;80t", true, ""},
        {"large enough", 80, 25, true, false, false, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTerminal term(c.cols, c.rows);
        term.growsWhenAsked = c.grows;
        term.keepsItsWindow = c.keepsItsWindow;
        term.script = {{seq::AskDeviceAttributes, DeviceAttributes}};
        Start(term);
        RunFor(400);
        const std::string running = term.Received();
        if (c.request.empty()) {
            EXPECT_EQ(running.find("\x1b[8;"), std::string::npos);
        } else if (c.keepsItsWindow) {
            // Asked back as soon as it says it grew: its lines would not all show.
            ASSERT_TRUE(RunUntil(term, [](const std::string& bytes) { return bytes.find("\x1b[8;24;80t") != std::string::npos; }));
            EXPECT_GT(term.Received().find("\x1b[8;24;80t"), term.Received().find(c.request));
            EXPECT_TRUE(RunUntil(term, [&](const std::string&) { return term.Rows() == 24; }));
        } else {
            ASSERT_NE(running.find(c.request), std::string::npos);
            EXPECT_EQ(running.find("\x1b[8;"), running.rfind("\x1b[8;")) << "asked once";
        }
        // What shows in the end: the notice, or the screen (drawn after any notice
        // that a slow resize let through).
        if (c.notice) {
            EXPECT_NE(running.find("80x25"), std::string::npos);
            EXPECT_EQ(running.find(Marker), std::string::npos);
        } else {
            ASSERT_TRUE(RunUntil(term, [](const std::string& bytes) { return bytes.find(Marker) != std::string::npos; }));
            const std::string shown = term.Received();
            const size_t notice = shown.rfind("80x25");
            EXPECT_TRUE(notice == std::string::npos || shown.rfind(Marker) > notice);
        }
        if (c.userResizes) {
            term.Resize(100, 30);
            RunFor(50);
        }
        size_t mark = 0;
        std::string end = Finish(term, mark);
        // The size is asked back after the main screen: wait for it to come through too.
        if (!c.back.empty() && term.WaitForText(c.back)) end = term.Received().substr(mark);
        if (c.back.empty()) {
            EXPECT_EQ(end.find("\x1b[8;"), std::string::npos);
        } else {
            ASSERT_NE(end.find(c.back), std::string::npos);
            EXPECT_GT(end.find(c.back), end.find(seq::AlternateScreenOff));
        }
    }
}

TEST(FrontEnd, WhileTheNoticeShowsOnlyTheLeaveKeysGetThrough) {
    struct Case {
        const char* what;
        const char* leaveKeys;
        std::vector<std::string> typed;   // each read alone, the front end's wait between them
        std::vector<uint16_t> queued;
    };
    const Case cases[] = {
        {"Esc then Y", "Esc then Y", {"q", "\x1b", "y", "x", "\x1b[6~"}, {0x011B, 0x1579}},
        {"a Y without an Esc before it", "Esc then Y", {"y", "\x1b", "a", "y"}, {0x011B}},
        {"a capital Y", "Esc then Y", {"\x1b", "Y"}, {0x011B, 0x1559}},
        {"a program that names no keys", nullptr, {"\x1b", "y", "q"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTerminal term(80, 24);
        term.script = {{seq::AskDeviceAttributes, DeviceAttributes}};
        Start(term, c.leaveKeys);
        RunFor(400);
        ASSERT_TRUE(term.WaitForText("80x25"));
        for (const std::string& key : c.typed) {
            term.TypeKeys(key);
            EXPECT_TRUE(RunUntil(term, [&](const std::string&) { return term.Unread() == 0; }));
            RunFor(100);   // longer than a lone Esc waits
        }
        EXPECT_EQ(QueuedKeys(), c.queued);
        // Grown after the notice: the dropped keys never arrive, new ones do.
        TheMachine.keys.clear();
        term.Resize(80, 25);
        RunFor(100);
        EXPECT_TRUE(QueuedKeys().empty());
        term.TypeKeys("q");
        RunFor(100);
        EXPECT_EQ(QueuedKeys(), std::vector<uint16_t>{0x1071});
        size_t mark = 0;
        Finish(term, mark);
    }
}

}  // namespace
