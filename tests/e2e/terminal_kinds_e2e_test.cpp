// SPDX-License-Identifier: MIT
// The built programs on terminals of other kinds, in tmux: Alt keys as the
// 8-bit Meta bytes of xterm's default input, a terminal without cursor
// addressing, one without an alternate screen, and one too small.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/scratch_folder.h"
#include "tests/e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int Patience = 5000;
const std::string Title = "TALLOWCREST - VIEW FILE Function";
const std::string ExitPrompt = "Exit? (Y/N) - default is N...";
const std::string HexHeader = "offset  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16       1234567890123456";

TmuxSession::Options Terminal(const std::map<std::string, std::string>& env, int rows = 25) {
    TmuxSession::Options options;
    options.workDir = SAMPLES_DIR;
    options.rows = rows;
    options.env = env;
    return options;
}

// The viewer under a shell that reports whether the terminal's modes came back and the exit status.
std::vector<std::string> ViewerFromShell(const std::string& file) {
    return {"sh", "-c",
            "before=$(stty -g); \"$0\" \"$1\"; status=$?; "
            "if [ \"$(stty -g)\" = \"$before\" ]; then echo MODES-SAME; else echo MODES-CHANGED; fi; "
            "echo \"status $status\"; exec sleep 600",
            TCRESTVW_PATH, file};
}

bool HasRow(const std::vector<std::string>& rows, const std::string& row) {
    for (const auto& r : rows)
        if (r == row) return true;
    return false;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A scratch folder of the test's own, removed at the end.
struct ScratchDir : ScratchFolder {
    ScratchDir() : ScratchFolder("tcrest-kinds") {}
};

TEST(TerminalKindsE2E, AltKeysArriveAsEightBitMetaBytes) {
    // xterm's default input sets the eighth bit for Alt: Alt-h is E8h, Alt-t F4h,
    // Alt-g E7h, Alt-a E1h, in a UTF-8 locale and outside one.
    for (const char* lang : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(lang);
        TmuxSession tmux({TCRESTVW_PATH, "WELCOME.TXT"}, Terminal({{"LANG", lang}, {"LC_ALL", lang}}));
        ASSERT_TRUE(tmux.WaitForText(Title, Patience)) << tmux.ScreenText();
        tmux.Tmux({"send-keys", "-t", tmux.Target(), "-H", "e8"});
        ASSERT_TRUE(tmux.WaitForText(HexHeader, Patience)) << tmux.ScreenText();
        tmux.Tmux({"send-keys", "-t", tmux.Target(), "-H", "f4"});
        ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) { return rows[4].rfind(" Welcome", 0) == 0; },
                                 Patience))
            << tmux.ScreenText();
        tmux.Tmux({"send-keys", "-t", tmux.Target(), "-H", "e7"});
        ASSERT_TRUE(tmux.WaitForText("Select the line number to Go To.", Patience)) << tmux.ScreenText();
        tmux.SendKeys("Escape");
        ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) {
            return rows[8].find("Select the line") == std::string::npos;
        }, Patience)) << tmux.ScreenText();
        tmux.Tmux({"send-keys", "-t", tmux.Target(), "-H", "e1"});
        EXPECT_TRUE(tmux.WaitForText("Press any key to continue...", Patience)) << tmux.ScreenText();
    }
}

TEST(TerminalKindsE2E, ViewerRefusesATerminalWithoutCursorAddressing) {
    TmuxSession tmux(ViewerFromShell("WELCOME.TXT"), Terminal({{"TERM", "dumb"}}));
    ASSERT_TRUE(tmux.WaitForText("status ", Patience)) << tmux.ScreenText();
    std::vector<std::string> rows = tmux.Screen();
    EXPECT_EQ(rows[0], "tcrestvw: this terminal (TERM=dumb) cannot show a full screen");
    EXPECT_EQ(rows[1], "MODES-SAME");
    EXPECT_EQ(rows[2], "status 1");
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
}

TEST(TerminalKindsE2E, TreeBuilderOnADumbTerminalWorksWithoutAScreen) {
    ScratchDir drive;
    fs::create_directories(drive.path + "/DOS/UTIL");
    std::string log = drive.path + ".out";
    TmuxSession::Options options = Terminal({{"TERM", "dumb"}, {"TCREST_DRIVE", drive.path}});
    options.workDir = drive.path;
    TmuxSession tmux({"sh", "-c", "read go && \"$0\"; echo \"EXIT $?\"; exec sleep 600", TCRESTTR_PATH}, options);
    ASSERT_TRUE(tmux.Started());
    tmux.Tmux({"pipe-pane", "-t", tmux.Target(), "-o", "cat >> '" + log + "'"});
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitForText("EXIT 0", Patience)) << tmux.ScreenText();
    EXPECT_EQ(ReadAll(drive.path + "/TCREST.TRE"), "\\\r\n\\DOS\r\n\\DOS\\UTIL\r\n");
    // Nothing but the shell's own lines reached the terminal: no escape sequence at all.
    std::string sent;
    for (int tries = 0; tries < 100 && sent.find("EXIT 0") == std::string::npos; ++tries) {
        sent = ReadAll(log);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fs::remove(log);
    EXPECT_EQ(sent.find('\x1b'), std::string::npos) << sent;
}

TEST(TerminalKindsE2E, TooSmallNoticeSaysHowToLeave) {
    TmuxSession tmux(ViewerFromShell("WELCOME.TXT"), Terminal({}, 24));
    ASSERT_TRUE(tmux.WaitForText("80x25", Patience)) << tmux.ScreenText();
    EXPECT_EQ(tmux.Screen()[0], "Please make this terminal at least 80x25 (now 80x24). To leave: Esc then Y.");
    // Esc reaches the hidden screen: made large enough for a moment, it shows the exit prompt.
    tmux.SendKeys("Escape");
    tmux.Resize(80, 25);
    ASSERT_TRUE(tmux.WaitForText(ExitPrompt, Patience)) << tmux.ScreenText();
    tmux.Resize(80, 24);
    ASSERT_TRUE(tmux.WaitForText("To leave: Esc then Y.", Patience)) << tmux.ScreenText();
    tmux.SendKeys("y");
    ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
    EXPECT_TRUE(HasRow(tmux.Screen(), "MODES-SAME")) << tmux.ScreenText();
}

// What the viewer sends: its questions about the terminal's own state after the
// first frame (never before it), no mode switched where the terminal reported
// nothing (tmux answers only the device attributes; the Linux console is asked
// nothing), and the alternate screen only where terminfo has one.
TEST(TerminalKindsE2E, ModesAndAlternateScreenFollowTheTerminal) {
    struct Case {
        const char* term;
        bool alternate;
    };
    for (Case c : {Case{"tmux-256color", true}, Case{"linux", false}}) {
        SCOPED_TRACE(c.term);
        ScratchDir scratch;
        std::string log = scratch.path + "/sent";
        TmuxSession tmux({"sh", "-c", "read go && \"$0\" \"$1\"; echo \"status $?\"; exec sleep 600", TCRESTVW_PATH,
                          "WELCOME.TXT"},
                         Terminal({{"TERM", c.term}}));
        ASSERT_TRUE(tmux.Started());
        tmux.Tmux({"pipe-pane", "-t", tmux.Target(), "-o", "cat >> '" + log + "'"});
        tmux.SendKeys("Enter");
        ASSERT_TRUE(tmux.WaitForText(Title, Patience)) << tmux.ScreenText();
        EXPECT_EQ(tmux.Query("#{alternate_on}"), c.alternate ? "1" : "0");
        tmux.SendKeys("Escape");
        ASSERT_TRUE(tmux.WaitForText(ExitPrompt, Patience)) << tmux.ScreenText();
        tmux.SendKeys("y");
        ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
        EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
        // Without an alternate screen the program's picture is cleared away.
        EXPECT_EQ(tmux.ScreenText().find(Title), std::string::npos) << tmux.ScreenText();

        std::string sent;
        for (int tries = 0; tries < 100 && sent.find("status 0") == std::string::npos; ++tries) {
            sent = ReadAll(log);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string questions = "\x1bP$q q\x1b\\\x1b[?1036$p\x1b[?1007$p\x1b[c";
        size_t asked = sent.find(questions);
        if (c.alternate) {
            ASSERT_NE(asked, std::string::npos);
            EXPECT_GT(asked, sent.find(Title));
        } else {
            EXPECT_EQ(asked, std::string::npos);
        }
        for (const char* mode : {"\x1b[?1036h", "\x1b[?1007h", "\x1b[?1036l", "\x1b[?1007l", "\x1b[?1036;1007"})
            EXPECT_EQ(sent.find(mode), std::string::npos) << "a mode the terminal did not report is left alone";
        EXPECT_EQ(sent.find(" q\x1b["), std::string::npos) << "no cursor style is set";
        EXPECT_EQ(sent.find("\x1b[?1000"), std::string::npos) << "no mouse reports are asked for";
        EXPECT_EQ(sent.find("\x1b[?1049h") != std::string::npos, c.alternate);
    }
}

}  // namespace
