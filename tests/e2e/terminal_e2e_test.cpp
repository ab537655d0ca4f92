// SPDX-License-Identifier: MIT
// The terminal front end as a person sees it, through the demo program in tmux:
// the screen's frames, glyphs and colours, keys, resizes, the bell, console
// output for the shell, every kind of end, and running without a terminal.
#ifdef TERMINAL_DEMO_PATH

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tmux_session.h"

namespace {

// In milliseconds, and the limit of a single wait, not of a whole test: a test with several waits
// may take several times as long.
constexpr int Timeout = 5000;
const char* const Title = "TALLOWCREST terminal demo";

// The box-drawing characters take several bytes in UTF-8, so the std::string(n, char) form cannot
// repeat them. A count of 0 or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The demo under a shell that stays after it and reports how it ended:
// whether the terminal modes came back as they were, and the exit status.
std::vector<std::string> DemoCommand(const std::vector<std::string>& args, const std::string& redirect = "") {
    // TERMINAL_DEMO_PATH becomes the script's $0 and the arguments become "$@", so one with spaces
    // stays one argument. The redirection applies to the demo alone, and stty reads its settings
    // from standard input, so the reports still reach the pane. The status is saved first because
    // the next command overwrites $?.
    std::vector<std::string> command = {
        "sh", "-c",
        "before=$(stty -g); \"$0\" \"$@\"" + redirect +
            "; status=$?; if [ \"$(stty -g)\" = \"$before\" ]; then echo MODES-SAME; else echo MODES-CHANGED; fi; "
            "echo \"EXIT $status\"; exec sleep 600",
        TERMINAL_DEMO_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

TmuxSession::Options Terminal(const std::map<std::string, std::string>& env = {}) {
    TmuxSession::Options options;
    options.env = env;
    return options;
}

// The demo's own process: the shell's child in the pane.
pid_t DemoPid(TmuxSession& tmux) {
    // Ask only once the demo is on the screen: before that, the shell's child can be the stty of
    // the script. Without a child, or when the file cannot be read, the result is 0.
    int shell = tmux.PanePid();
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t pid = 0;
    children >> pid;
    return pid;
}

// How often the process's own thread has gone to sleep: it went back to its wait
// once the count grows after a key.
long SleepsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    // The match is at the start of the line, so the "nonvoluntary_ctxt_switches:" line is not
    // taken. The name with its colon is 24 characters long, and atol skips the blank after it.
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    // Below any real count, so a process that has ended cannot pass for one that went back to
    // sleep.
    return -1;
}

// Only the sleeps count towards the limit, not the time spent in done(): 5000 ms means 500 tries,
// 10 ms apart, and then one more.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (done()) return true;
        usleep(10000);
    }
    return done();
}

// Compares whole rows and ignores their position, for screens where the shell may print a line of
// its own first, such as its report of a child killed by a signal.
bool HasRow(const std::vector<std::string>& rows, const std::string& row) {
    for (const auto& r : rows)
        if (r == row) return true;
    return false;
}

// One cell of a captured row: its character (UTF-8) and its SGR colours as
// tmux reports them ("5;N" palette, "2;R;G;B" 24-bit, "N" basic, "" default).
struct CapturedCell {
    std::string ch, fg, bg;
};

// The result is indexed by row and then by character, both from 0. The demo counts from 1, so its
// row 15, column 2 is cells[14][1]. Attributes other than colours are skipped.
std::vector<std::vector<CapturedCell>> ParseEscapes(const std::vector<std::string>& rows) {
    std::vector<std::vector<CapturedCell>> cells;
    // Kept outside the row loop: a colour set in one row stays in force in the next until a
    // sequence changes it.
    std::string fg, bg;
    for (const std::string& row : rows) {
        std::vector<CapturedCell> line;
        for (size_t i = 0; i < row.size();) {
            if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
                // Every sequence is taken to be a colour or attribute one (SGR), which ends in
                // 'm'; the input must hold no other kind.
                size_t end = row.find('m', i);
                std::vector<std::string> params;
                std::string p;
                for (size_t j = i + 2; j < end; ++j) {
                    if (row[j] == ';') {
                        params.push_back(p);
                        p.clear();
                    } else {
                        p += row[j];
                    }
                }
                // The last parameter has no ';' after it. This also gives a bare ESC [ m one empty
                // parameter, which counts as 0, the reset.
                params.push_back(p);
                for (size_t k = 0; k < params.size(); ++k) {
                    int n = params[k].empty() ? 0 : std::atoi(params[k].c_str());
                    if ((n == 38 || n == 48) && k + 1 < params.size()) {
                        std::string value = params[k + 1];
                        // "38;5;124" has one number after the 5 and becomes "5;124";
                        // "48;2;0;0;170" has three after the 2 and becomes "2;0;0;170".
                        size_t count = value == "5" ? 1 : 3;
                        for (size_t m = 0; m < count && k + 2 + m < params.size(); ++m) value += ";" + params[k + 2 + m];
                        (n == 38 ? fg : bg) = value;
                        // Steps over the numbers just used; the loop's own ++k takes the last
                        // step. Otherwise the zeros of "48;2;0;0;170" would be read as resets and
                        // clear both colours.
                        k += 1 + count;
                    } else if (n == 0) {
                        fg.clear();
                        bg.clear();
                    } else if (n == 39) {
                        fg.clear();
                    } else if (n == 49) {
                        bg.clear();
                    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                        fg = std::to_string(n);
                    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
                        bg = std::to_string(n);
                    }
                }
                i = end + 1;
                continue;
            }
            // The first byte of a UTF-8 character tells its length: ═ begins with E2h, so it takes
            // 3 bytes, and é begins with C3h, so it takes 2. The limits are tried from the highest
            // down, and plain ASCII stays at 1.
            size_t len = 1;
            auto b = static_cast<unsigned char>(row[i]);
            if (b >= 0xF0) len = 4;
            else if (b >= 0xE0) len = 3;
            else if (b >= 0xC0) len = 2;
            line.push_back({row.substr(i, len), fg, bg});
            i += len;
        }
        cells.push_back(line);
    }
    return cells;
}

// 80 columns in all: the left frame in columns 1 to 40, a blank, and the right frame in columns 42
// to 80.
const std::string FrameRow = "╔" + Repeat("═", 38) + "╗ ┌" + Repeat("─", 37) + "┐";

TEST(TerminalE2E, ShowsFramesGlyphsAndColours) {
    TmuxSession tmux(DemoCommand({}), Terminal());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    // rows[n] is the demo's row n + 1. Blanks at the end of a row are not in the text: the demo
    // fills row 25 to column 80, yet it compares equal to "KEY #0: --".
    std::vector<std::string> rows = tmux.Screen();
    EXPECT_EQ(rows[0], FrameRow);
    EXPECT_EQ(rows[1], "║ " + std::string(Title) + "            ║ │ single frame                        │");
    // The demo draws the tees and the cross over the right frame's third row, at columns 42, 61
    // and 80, which leaves 18 line characters on each side of the cross.
    EXPECT_EQ(rows[2], "║ Esc Esc ends                         ║ ├" + Repeat("─", 18) + "┼" + Repeat("─", 18) + "┤");
    EXPECT_EQ(rows[3], "╚" + Repeat("═", 38) + "╝ └" + Repeat("─", 37) + "┘");
    // All 256 characters: the control range as the PC's glyphs, 00h and FFh blank.
    EXPECT_EQ(rows[5], "00:  ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    EXPECT_EQ(rows[6], "20:  !\"#$%&'()*+,-./0123456789:;<=>?");
    EXPECT_EQ(rows[8], "60: `abcdefghijklmnopqrstuvwxyz{|}~⌂");
    EXPECT_EQ(rows[9], "80: ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ");
    EXPECT_EQ(rows[11], "C0: └┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀");
    EXPECT_EQ(rows[12], "E0: αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■");
    EXPECT_EQ(rows[24], "KEY #0: --");
    // The cursor is hidden while the demo runs.
    EXPECT_EQ(tmux.Query("#{alternate_on} #{cursor_flag}"), "1 0");

    // tmux-256color without COLORTERM: the nearest entries of the 256-colour palette.
    const int palette[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    auto cells = ParseEscapes(tmux.ScreenWithEscapes());
    for (int c = 0; c < 16; ++c) {
        const CapturedCell& cell = cells[14][static_cast<size_t>(1 + c * 5)];  // the F of "FgX"
        EXPECT_EQ(cell.ch, "F");
        // Red, for example, is 170,0,0 on the PC. Entry 124 is 16 + 3 * 36 in the colour cube,
        // which is 175,0,0, the nearest there is. Light grey (170 each) gets 248 from the grey
        // ramp (168 each), nearer than the cube's 175.
        EXPECT_EQ(cell.fg, "5;" + std::to_string(palette[c])) << "foreground " << c;
        EXPECT_EQ(cell.bg, "5;16") << "foreground " << c;
    }
    // The attribute is the background in the high four bits and Fh below: 4Fh for c = 4, so the
    // foreground is bright white (231) throughout. Each label is 10 columns wide with two blanks
    // before the B, which puts that B at index 42.
    for (int c = 1; c < 8; ++c) {
        const CapturedCell& cell = cells[15][static_cast<size_t>(2 + c * 10)];  // the B of "BgX"
        EXPECT_EQ(cell.ch, "B");
        EXPECT_EQ(cell.bg, "5;" + std::to_string(palette[c])) << "background " << c;
        EXPECT_EQ(cell.fg, "5;231") << "background " << c;
    }
}

TEST(TerminalE2E, TrueColourTerminalGetsThePcPalette) {
    TmuxSession tmux(DemoCommand({}), Terminal({{"COLORTERM", "truecolor"}}));
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    auto cells = ParseEscapes(tmux.ScreenWithEscapes());
    EXPECT_EQ(cells[14][1 + 6 * 5].fg, "2;170;85;0");      // brown
    EXPECT_EQ(cells[14][1 + 9 * 5].fg, "2;85;85;255");     // light blue
    EXPECT_EQ(cells[15][2 + 4 * 10].bg, "2;170;0;0");      // red
    // The corner of the double frame has attribute 1Fh: colour 15 on colour 1.
    EXPECT_EQ(cells[0][0].fg, "2;255;255;255");
    EXPECT_EQ(cells[0][0].bg, "2;0;0;170");
}

TEST(TerminalE2E, TerminalWithoutColoursGetsMonochromeMode) {
    for (auto env : {std::map<std::string, std::string>{{"NO_COLOR", "1"}},
                     std::map<std::string, std::string>{{"TERM", "vt100"}}}) {
        TmuxSession tmux(DemoCommand({}), Terminal(env));
        ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
        // Only the colours go: the line-drawing characters depend on the locale, not on TERM or
        // NO_COLOR.
        EXPECT_EQ(tmux.Screen()[0], FrameRow);
        auto cells = ParseEscapes(tmux.ScreenWithEscapes());
        EXPECT_EQ(cells[14][1 + 9 * 5].fg, "");  // no colours at all
        EXPECT_EQ(cells[15][2 + 4 * 10].bg, "");
    }
}

TEST(TerminalE2E, AsciiFormsOutsideUtf8Locale) {
    // LC_ALL outranks LC_CTYPE and LANG, so a UTF-8 locale inherited through either of those
    // cannot bring the line characters back.
    TmuxSession tmux(DemoCommand({}), Terminal({{"LANG", "C"}, {"LC_ALL", "C"}}));
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    std::vector<std::string> rows = tmux.Screen();
    EXPECT_EQ(rows[0], "+" + std::string(38, '-') + "+ +" + std::string(37, '-') + "+");
    EXPECT_EQ(rows[1], "| " + std::string(Title) + "            | | single frame                        |");
}

TEST(TerminalE2E, KeysArriveAsThePcGivesThem) {
    struct Case {
        const char* key;   // tmux key name
        const char* code;  // what the demo shows: character, and the scan code of extended keys
    };
    // An extended key arrives as two reads, 0 and then the scan code, but counts as one key. The
    // two Escapes must stay apart, as two in a row end the demo. C-c is not in the list because it
    // ends the demo as well.
    const Case cases[] = {
        {"Escape", "1B"}, {"Enter", "0D"}, {"BSpace", "08"}, {"Tab", "09"}, {"a", "61"}, {"Z", "5A"},
        {"C-b", "02"}, {"C-x", "18"}, {"C-z", "1A"}, {"F1", "00 3B"}, {"F2", "00 3C"}, {"F3", "00 3D"},
        {"F4", "00 3E"}, {"F5", "00 3F"}, {"F6", "00 40"}, {"F7", "00 41"}, {"F8", "00 42"}, {"F9", "00 43"},
        {"F10", "00 44"}, {"Up", "00 48"}, {"Down", "00 50"}, {"Left", "00 4B"}, {"Right", "00 4D"},
        {"Home", "00 47"}, {"End", "00 4F"}, {"PPage", "00 49"}, {"NPage", "00 51"}, {"IC", "00 52"},
        {"DC", "00 53"}, {"C-Left", "00 73"}, {"C-Right", "00 74"}, {"C-End", "00 75"}, {"M-a", "00 1E"},
        {"M-g", "00 22"}, {"M-h", "00 23"}, {"M-t", "00 14"}, {"M-1", "00 78"}, {"Escape", "1B"},
    };
    TmuxSession tmux(DemoCommand({}), Terminal());
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    int count = 0;
    for (const Case& c : cases) {
        tmux.SendKeys(c.key);
        std::string want = "KEY #" + std::to_string(++count) + ": " + c.code;
        // Waits for the key's number only, so a wrong code fails in the comparison below, with the
        // row shown, instead of running into the timeout. F1 is the tenth key: the wait is for
        // "KEY #10:", the comparison for "KEY #10: 00 3B".
        EXPECT_TRUE(tmux.WaitFor([&](const std::vector<std::string>& rows) { return rows[24].rfind("KEY #" + std::to_string(count) + ":", 0) == 0; }, Timeout))
            << c.key;
        EXPECT_EQ(tmux.Screen()[24], want) << c.key;
    }
    // Typed ahead: all of them, in order.
    tmux.SendLiteral("xyz");
    // The number shows that no key was lost and the code that z (7Ah) came last: after the 38 keys
    // above, the row must read "KEY #41: 7A".
    EXPECT_TRUE(tmux.WaitForText("KEY #" + std::to_string(count + 3) + ": 7A", Timeout)) << tmux.Screen()[24];
}

TEST(TerminalE2E, ResizeToSmallerShowsANoticeAndBackTheWholeScreen) {
    TmuxSession tmux(DemoCommand({}), Terminal());
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    std::vector<std::string> before = tmux.Screen();
    tmux.Resize(80, 24);
    ASSERT_TRUE(tmux.WaitForText("80x25", Timeout)) << tmux.ScreenText();
    EXPECT_FALSE(tmux.ScreenText().find(Title) != std::string::npos);
    // The program goes on meanwhile, but a key typed at the notice is dropped (the
    // demo names no keys to leave by): once the demo has read it, it never arrives.
    const long switches = SleepsOf(DemoPid(tmux));
    // The count of sleeps has to be taken before the key is sent; taken after it, it could already
    // include the wake-up that the next line waits for.
    tmux.SendKeys("q");
    // Going back to full size before the demo has read the q could let it arrive as an ordinary
    // key.
    ASSERT_TRUE(WaitUntil([&] { return SleepsOf(DemoPid(tmux)) > switches; }, Timeout));
    tmux.Resize(80, 25);
    ASSERT_TRUE(tmux.WaitForText("KEY #0: --", Timeout)) << tmux.ScreenText();
    tmux.SendKeys("r");
    // Number 1 for the r (72h) proves that the q was never counted.
    ASSERT_TRUE(tmux.WaitForText("KEY #1: 72", Timeout)) << tmux.ScreenText();
    std::vector<std::string> after = tmux.Screen();
    // Row 25 is left out, because it now shows the key.
    for (int row = 0; row < 24; ++row) EXPECT_EQ(after[static_cast<size_t>(row)], before[static_cast<size_t>(row)]) << row;

    tmux.Resize(100, 30);
    ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) { return rows.size() == 30 && rows[0] == FrameRow; }, Timeout))
        << tmux.ScreenText();
    std::vector<std::string> large = tmux.Screen();
    for (int row = 25; row < 30; ++row) EXPECT_EQ(large[static_cast<size_t>(row)], "") << row;
}

TEST(TerminalE2E, NormalEndRestoresTheTerminalAndRepeatsConsoleOutput) {
    TmuxSession tmux(DemoCommand({"--message=hello from the demo", "--code=3"}), Terminal());
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    // The message is on the display while the screen is up, not yet in the shell.
    EXPECT_TRUE(tmux.WaitForText("hello from the demo", Timeout));
    // The second Esc is sent only after the first is shown, so that they are read as two keys: an
    // ESC byte closely followed by another can also stand for Alt with a key.
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText("KEY #1: 1B", Timeout));
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText("EXIT 3", Timeout)) << tmux.ScreenText();
    std::vector<std::string> rows = tmux.Screen();
    EXPECT_EQ(rows[0], "hello from the demo");
    EXPECT_EQ(rows[1], "MODES-SAME");
    EXPECT_EQ(rows[2], "EXIT 3");
    EXPECT_EQ(tmux.Query("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalE2E, CtrlCAtAKeyReadEndsAndRestores) {
    TmuxSession tmux(DemoCommand({}), Terminal());
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    tmux.SendKeys("C-c");
    // The demo has no branch for Ctrl-C: its key read is DOS function 08h, which checks for it.
    // Status 0 also shows that no SIGINT killed the process, which the shell would report as 130.
    ASSERT_TRUE(tmux.WaitForText("EXIT 0", Timeout)) << tmux.ScreenText();
    std::vector<std::string> rows = tmux.Screen();
    EXPECT_EQ(rows[0], "^C");
    EXPECT_EQ(rows[1], "MODES-SAME");
    EXPECT_EQ(tmux.Query("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalE2E, SignalsRestoreTheTerminalAndStillEndTheProcess) {
    struct Case {
        int signal;
        const char* name;
    };
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer answers SIGSEGV and SIGBUS with a report of its own (and exit status 1).
    const Case cases[] = {{SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGQUIT, "QUIT"},
                          {SIGPIPE, "PIPE"}, {SIGABRT, "ABRT"}};
#else
    const Case cases[] = {{SIGTERM, "TERM"}, {SIGHUP, "HUP"},   {SIGINT, "INT"},   {SIGQUIT, "QUIT"},
                          {SIGPIPE, "PIPE"}, {SIGSEGV, "SEGV"}, {SIGBUS, "BUS"}, {SIGABRT, "ABRT"}};
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxSession tmux(DemoCommand({}), Terminal());
        ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
        pid_t demo = DemoPid(tmux);
        // A pid of 0 would make kill() signal the test's own process group.
        ASSERT_GT(demo, 0);
        kill(demo, c.signal);
        // The shell reports a child killed by signal n as 128 + n, so 143 for SIGTERM (15).
        std::string status = "EXIT " + std::to_string(128 + c.signal);
        ASSERT_TRUE(tmux.WaitForText(status, Timeout)) << tmux.ScreenText();
        std::vector<std::string> rows = tmux.Screen();
        EXPECT_TRUE(HasRow(rows, "MODES-SAME")) << tmux.ScreenText();
        EXPECT_EQ(tmux.ScreenText().find(Title), std::string::npos);  // the main screen is back
        EXPECT_EQ(tmux.Query("#{alternate_on} #{cursor_flag}"), "0 1");
    }
}

TEST(TerminalE2E, ASignalIgnoredAtStartStaysIgnored) {
    // As under nohup: a hang-up does not end the program, a later SIGTERM still restores.
    std::vector<std::string> command = DemoCommand({});
    // Element 2 is the script. An empty trap makes the shell ignore the signal, and an ignored
    // signal stays ignored in the programs it starts.
    command[2] = "trap '' HUP; " + command[2];
    TmuxSession tmux(command, Terminal());
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    pid_t demo = DemoPid(tmux);
    ASSERT_GT(demo, 0);
    kill(demo, SIGHUP);
    tmux.SendKeys("a");
    // An answer to a key sent after the SIGHUP shows that the demo survived it.
    ASSERT_TRUE(tmux.WaitForText("KEY #1: 61", Timeout)) << tmux.ScreenText();
    kill(demo, SIGTERM);
    ASSERT_TRUE(tmux.WaitForText("EXIT " + std::to_string(128 + SIGTERM), Timeout)) << tmux.ScreenText();
    EXPECT_TRUE(HasRow(tmux.Screen(), "MODES-SAME")) << tmux.ScreenText();
    EXPECT_EQ(tmux.Query("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalE2E, StandardOutputCanBeRedirected) {
    char dir[] = "/tmp/terminal-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string out = std::string(dir) + "/out.txt";
    // The title must still appear in the pane although standard output is a file, so the screen
    // cannot depend on standard output.
    TmuxSession tmux(DemoCommand({"--message=to the file"}, " > " + out), Terminal());
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText("KEY #1: 1B", Timeout));
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText("EXIT 0", Timeout)) << tmux.ScreenText();
    std::ifstream file(out);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The demo ends its message with 0Dh 0Ah, but the file holds a plain newline, and no escape
    // sequences from the screen.
    EXPECT_EQ(text, "to the file\n");
    unlink(out.c_str());
    rmdir(dir);
}

TEST(TerminalE2E, OneBeepRingsTheBellOnce) {
    char dir[] = "/tmp/terminal-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string log = std::string(dir) + "/pane.log";
    // The demo starts once the pane's output is being logged (after the first Enter).
    std::vector<std::string> command = DemoCommand({"--beep"});
    // The shell waits at this read until the Enter below, so the log also has the first bytes the
    // demo writes.
    command[2] = "read go; " + command[2];
    TmuxSession tmux(command, Terminal());
    ASSERT_TRUE(tmux.Started());
    tmux.Tmux({"pipe-pane", "-t", tmux.Target(), "-o", "cat > " + log});
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitForText(Title, Timeout)) << tmux.ScreenText();
    tmux.SendKeys("a");
    // The tones are played before the first key is read, so they are over once a key is shown.
    ASSERT_TRUE(tmux.WaitForText("KEY #1: 61", Timeout));
    tmux.Tmux({"pipe-pane", "-t", tmux.Target()});
    std::ifstream file(log);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // --beep plays three tones in a row, and together they must ring the bell once.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\a'), 1);
    unlink(log.c_str());
    rmdir(dir);
}

// Runs the demo with no controlling terminal, its standard input from /dev/null.
int RunWithoutTerminal(const std::vector<std::string>& args, std::string& out, std::string& err) {
    char dir[] = "/tmp/terminal-e2e-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    std::string outPath = std::string(dir) + "/out", errPath = std::string(dir) + "/err";
    pid_t pid = fork();
    if (pid == 0) {
        // A new session has no controlling terminal. Redirecting the three descriptors alone would
        // still let the demo reach the terminal through /dev/tty.
        setsid();
        int in = open("/dev/null", O_RDONLY);
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv = {const_cast<char*>(TERMINAL_DEMO_PATH)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TERMINAL_DEMO_PATH, argv.data());
        // _exit, so that a failed execv does not run the test program's exit handlers or flush its
        // copied output buffers a second time.
        _exit(127);
    }
    int status = 0;
    // The files are read only after the demo has ended, when its output is complete. Nothing
    // limits this wait, so the arguments must make the demo end without a key being typed.
    waitpid(pid, &status, 0);
    auto slurp = [](const std::string& path) {
        std::ifstream f(path);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    out = slurp(outPath);
    err = slurp(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    rmdir(dir);
    // An end by a signal gives -1, which cannot be confused with an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalE2E, WithoutTerminal) {
    std::string out, err;
    // A program that needs a terminal says so.
    EXPECT_EQ(RunWithoutTerminal({}, out, err), 1);
    EXPECT_EQ(err, "terminal_demo: needs a terminal\n");
    EXPECT_EQ(out, "");
    // One that does not runs with its screen in memory; the end of input is Enter.
    EXPECT_EQ(RunWithoutTerminal({"--memory-ok", "--end-key=0D", "--message=no screen", "--code=4"}, out, err), 4);
    EXPECT_EQ(out, "no screen\n");
    EXPECT_EQ(err, "");
}

}  // namespace

#endif  // TERMINAL_DEMO_PATH
