// SPDX-License-Identifier: MIT
// The built tcrestvw as a user runs it in a terminal (tmux): the view screen of
// the shipped sample cell for cell, paging, hex mode, help, the about box, the
// go-to dialog, the exit and the shell's screen afterwards.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tmux_session.h"
#include "tests/viewer/view_rows.h"

namespace {

// Drives the viewer through tmux sessions: keys go in, and the text, colours and cursor state of
// the pane come back to be compared with screens built here from the sample file itself.
// ViewScreen builds the expected text and ViewScreenAttrs the expected colours, while Cells
// decodes what the pane really holds. The fixture supplies the sample's lines and size, the
// session options and the waiting helpers. The viewer draws in its own time, so a test has to wait
// for the screen one key produces before it relies on that screen for the next step.
constexpr int Patience = 5000;   // ms to wait for a screen

// The code page 437 glyphs the viewer's screens use beyond ASCII, in UTF-8.
std::string Glyph(unsigned char ch) {
    switch (ch) {
    case 0x18: return "\u2191";
    case 0x19: return "\u2193";
    case 0xB5: return "\u2561";
    case 0xBA: return "\u2551";
    case 0xBB: return "\u2557";
    case 0xBC: return "\u255D";
    case 0xC6: return "\u255E";
    case 0xC8: return "\u255A";
    case 0xC9: return "\u2554";
    case 0xCD: return "\u2550";
    // A code without a case above goes out as one raw byte, which is valid UTF-8 only below 0x80.
    // A new box or arrow glyph in an expected row therefore needs its own case.
    default: return std::string(1, static_cast<char>(ch));
    }
}

std::string Utf8(const std::string& cp437) {
    std::string out;
    // The loop variable is unsigned so that a byte such as 0xCD reaches Glyph as 205 and not as a
    // negative char.
    for (unsigned char ch : cp437) out += Glyph(ch);
    return out;
}

// Strips spaces only, so a row of nothing but blanks becomes the empty string, which is how
// ViewScreen writes its blank rows.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A row of cells as the terminal shows it: in UTF-8, trimmed as capture-pane trims.
std::string Shown(const std::string& cells) { return TrimRight(Utf8(cells)); }

// An 80-column row with pieces placed at their columns, as the terminal shows it.
std::string Row(std::initializer_list<std::pair<int, std::string>> pieces) { return Shown(viewtest::Row(pieces)); }

std::vector<std::string> SampleLines() {
    // Binary mode keeps the carriage returns, which the split below searches for.
    std::ifstream in(std::string(SAMPLES_DIR) + "/WELCOME.TXT", std::ios::binary);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t start = 0;
    // Each pair CR LF closes a line, and two pairs in a row give an empty line. Text after the
    // last pair would not be counted, so the sample has to end with a line end for the count to
    // match its lines.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The codes 0x19 and 0x18 are the down and up arrows; they stay in code page 437 here and become
// UTF-8 when Row passes the text through Shown.
const std::string KeyHelp23 = "  ESC to exit    PgUp/PgDn to page thru file    \x19\x18 to scroll one line +/-       ";
const std::string KeyHelp24 = "  ALT_G = Goto line number    HOME = Start of file      END = End of file       ";
const std::string KeyHelp25 = "  ALT_H = Hexidecimal Mode   ALT_T = Text Display        F1 = Help              ";

// The whole view screen in text mode with `top` on the first page row.
std::vector<std::string> ViewScreen(const std::vector<std::string>& lines, unsigned top, unsigned bytes,
                                    const std::string& name) {
    // Four rows of heading come first: title, blank, status and blank. The file's text therefore
    // starts on screen row 5.
    std::vector<std::string> rows = {
        Row({{2, "TALLOWCREST - VIEW FILE Function"}, {55, "July 1989"}, {67, "Version 1.0"}}),
        "",
        Shown(viewtest::StatusRow(top, static_cast<unsigned>(lines.size()), bytes)),
        "",
    };
    for (unsigned n = top; rows.size() < 19; ++n) {
        if (n > lines.size()) {
            rows.push_back(Row({{2, viewtest::EndOfText}}));
            while (rows.size() < 19) rows.push_back("");
            break;
        }
        rows.push_back(Row({{2, lines[n - 1]}}));
    }
    // Two blank rows, 20 and 21, then the name on row 22 and the key help on 23 to 25, which makes
    // the 25 rows that WaitForScreen compares as a whole.
    rows.push_back("");
    rows.push_back("");
    rows.push_back(Row({{2, "Viewing File.."}, {17, name}}));
    rows.push_back(Row({{1, KeyHelp23}}));
    rows.push_back(Row({{1, KeyHelp24}}));
    rows.push_back(Row({{1, KeyHelp25}}));
    return rows;
}

// One cell as the terminal shows it: its code point and its colours (PC colour
// numbers found from the 24-bit SGR values; -1 for the terminal's default).
struct Cell {
    uint32_t cp = ' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
};

// Packs the three parts into one number and looks for an exact match: 170, 85, 0 gives 0xAA5500,
// which is colour 6. The index follows the PC order, with blue 1 and red 4, so it can be compared
// directly with the halves of an attribute byte. A colour outside the table gives -2, which stays
// distinct from the -1 of the terminal's default.
int PcColourOf(int r, int g, int b) {
    static const unsigned palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    const unsigned rgb = static_cast<unsigned>(r << 16 | g << 8 | b);
    for (int i = 0; i < 16; ++i)
        if (palette[i] == rgb) return i;
    return -2;
}

// The pane's cells from capture-pane -e -N (24-bit colours: COLORTERM=truecolor).
std::vector<std::vector<Cell>> Cells(TmuxSession& tmux) {
    // The -e option adds the colour sequences and -N keeps trailing blanks. Without -N a painted
    // row would lose its blank end, and the check for 80 cells in a row would fail.
    const std::string text = tmux.Tmux({"capture-pane", "-p", "-e", "-N", "-t", tmux.Target()});
    std::vector<std::vector<Cell>> rows(1);
    // The colours and flags live outside the loop because a sequence stays in force until another
    // changes it, across line ends too.
    int fg = -1, bg = -1;
    bool bold = false, reverse = false;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            // A line end opens a new row, so text that ends with one leaves an empty row at the
            // back. That is why callers ask for at least 25 rows and not for exactly 25.
            rows.emplace_back();
            ++i;
            continue;
        }
        if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = text.find('m', i);
            std::vector<int> params;
            std::string body = text.substr(i + 2, end - i - 2);
            size_t p = 0;
            // Splits the parameters at the semicolons and takes an empty one as 0. The condition
            // includes p equal to the size so that an empty body still gives one 0, because a
            // sequence without parameters means a reset.
            while (p <= body.size()) {
                size_t q = body.find(';', p);
                if (q == std::string::npos) q = body.size();
                params.push_back(q > p ? std::atoi(body.substr(p, q - p).c_str()) : 0);
                p = q + 1;
            }
            for (size_t k = 0; k < params.size(); ++k) {
                const int v = params[k];
                if (v == 0) {
                    fg = bg = -1;
                    bold = reverse = false;
                } else if (v == 1) {
                    bold = true;
                } else if (v == 22) {
                    bold = false;
                } else if (v == 7) {
                    reverse = true;
                } else if (v == 27) {
                    reverse = false;
                } else if (v == 39) {
                    fg = -1;
                } else if (v == 49) {
                    bg = -1;
                } else if ((v == 38 || v == 48) && k + 4 < params.size() && params[k + 1] == 2) {
                    (v == 38 ? fg : bg) = PcColourOf(params[k + 2], params[k + 3], params[k + 4]);
                    // Steps over the mode and the three colour parts. In 38;2;0;0;170 the zeros
                    // would otherwise be read as resets and wipe the colour just set.
                    k += 4;
                }
            }
            i = end + 1;
            continue;
        }
        // One UTF-8 character, one cell.
        uint32_t cp = c;
        size_t len = 1;
        // The lead byte gives the length and the first bits, tested from the highest range down
        // because each test is only a lower bound. The bytes E2 95 90 start with 2, then 0x95,
        // then 0x2550, the double horizontal line.
        if (c >= 0xF0) cp = c & 0x07, len = 4;
        else if (c >= 0xE0) cp = c & 0x0F, len = 3;
        else if (c >= 0xC0) cp = c & 0x1F, len = 2;
        for (size_t k = 1; k < len && i + k < text.size(); ++k) cp = cp << 6 | (text[i + k] & 0x3F);
        rows.back().push_back(Cell{cp, fg, bg, bold, reverse});
        i += len;
    }
    return rows;
}

// The attribute of every cell of the view screen, as the viewer's colour set paints it.
std::vector<std::vector<uint8_t>> ViewScreenAttrs(unsigned lines, unsigned bytes, size_t nameLength) {
    // An attribute holds the background in its high four bits and the foreground in its low four:
    // 0x2F is bright white on green, 0x4F bright white on red, 0x0E yellow on black. Cells not
    // painted below keep 0x07.
    std::vector<std::vector<uint8_t>> attrs(25, std::vector<uint8_t>(80, 0x07));
    // Rows and columns count from 1 and both ends are included, as on the screen; the subtraction
    // turns them into indexes.
    auto paint = [&](int row, int from, int to, uint8_t attr) {
        for (int col = from; col <= to; ++col) attrs[row - 1][col - 1] = attr;
    };
    paint(1, 1, 80, 0x2F);
    // The order matters on the status row: the label colour goes over the whole stretch first,
    // then the numbers over parts of it. The line number always takes five cells, while the two
    // totals are as wide as their digits, so 51 lines colour columns 35 and 36.
    paint(3, 2, 39, 0x0F);
    paint(3, 24, 28, 0x0E);
    paint(3, 35, 34 + static_cast<int>(std::to_string(lines).size()), 0x0E);
    paint(3, 45, 63, 0x0F);
    paint(3, 65, 64 + static_cast<int>(std::to_string(bytes).size()), 0x0E);
    // The page colour also covers rows 4 and 20, which are blank in text mode and carry the column
    // rulers in hex mode.
    for (int row = 4; row <= 20; ++row) paint(row, 1, 80, 0x4F);
    paint(22, 2, 15, 0x0F);
    paint(22, 17, 16 + static_cast<int>(nameLength), 0x0E);
    for (int row = 23; row <= 25; ++row) paint(row, 1, 80, 0x2F);
    return attrs;
}

class ViewerEndToEnd : public ::testing::Test {
protected:
    // Read anew for each test, since the framework builds a fresh fixture every time. Both values
    // come from the sample on disk, so the expected status row follows the file.
    std::vector<std::string> lines = SampleLines();
    unsigned bytes = static_cast<unsigned>(std::filesystem::file_size(std::string(SAMPLES_DIR) + "/WELCOME.TXT"));

    static TmuxSession::Options Options() {
        TmuxSession::Options options;
        options.workDir = SAMPLES_DIR;
        // Asks the viewer for 24-bit colours, the only colour form that Cells decodes into PC
        // colours.
        options.env["COLORTERM"] = "truecolor";
        return options;
    }

    // The viewer started from a shell that writes a line before and the exit status after.
    static std::vector<std::string> FromShell(const std::string& arg) {
        // The words after the script become $0 and $1, and the quotes keep an argument with spaces
        // in one piece. The closing sleep holds the pane open, so the screen can still be read
        // after the viewer has ended.
        return {"sh", "-c", "echo 'shell before'; \"$0\" \"$1\"; echo \"status $?\"; exec sleep 600", TCRESTVW_PATH,
                arg};
    }

    // Compares all rows at once, so a half-drawn screen does not count, and gives false when the
    // time runs out.
    bool WaitForScreen(TmuxSession& tmux, const std::vector<std::string>& expected) {
        return tmux.WaitFor([&](const std::vector<std::string>& rows) { return rows == expected; }, Patience);
    }

    static bool RowIs(TmuxSession& tmux, int row, const std::string& text) {
        return tmux.WaitFor([&](const std::vector<std::string>& rows) { return rows[row - 1] == text; }, Patience);
    }

    // Every cell of the view screen in its colours (the file's name 11 characters long).
    void ExpectViewColours(TmuxSession& tmux) {
        const auto cells = Cells(tmux);
        const auto attrs = ViewScreenAttrs(static_cast<unsigned>(lines.size()), bytes, 11);
        ASSERT_GE(cells.size(), 25u);
        for (int r = 0; r < 25; ++r) {
            // An assertion here ends only this helper; the calling test goes on.
            ASSERT_EQ(cells[r].size(), 80u) << "row " << r + 1;
            for (int c = 0; c < 80; ++c) {
                const uint8_t attr = attrs[r][c];
                const Cell& cell = cells[r][c];
                // The background is checked on blanks too. A cell left in the terminal's default
                // has -1 and fails even where the attribute asks for black, which is 0.
                EXPECT_EQ(cell.bg, attr >> 4) << "background, row " << r + 1 << " col " << c + 1;
                // A blank shows no foreground; the terminal need not set one.
                if (cell.cp != ' ') {
                    EXPECT_EQ(cell.fg, attr & 0x0F) << "foreground, row " << r + 1 << " col " << c + 1;
                }
            }
        }
    }

    // Called after a wait has timed out, to name the rows that differ. It reads the screen afresh,
    // so this comparison gives the verdict and not the wait.
    static void ExpectScreen(TmuxSession& tmux, const std::vector<std::string>& expected) {
        const std::vector<std::string> rows = tmux.Screen();
        for (size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << "row " << r + 1;
    }
};

TEST_F(ViewerEndToEnd, SampleViewScreenCellForCell) {
    // The page positions in the tests below, such as 39 after End and 51 after Up from the first
    // line, hold only for a sample of 51 lines.
    ASSERT_EQ(lines.size(), 51u);
    // The name is given in small letters while the screen is expected to show WELCOME.TXT, so this
    // also covers finding the file in another case.
    TmuxSession tmux({TCRESTVW_PATH, "welcome.txt"}, Options());
    ASSERT_TRUE(tmux.Started());
    const std::vector<std::string> expected = ViewScreen(lines, 1, bytes, "WELCOME.TXT");
    if (!WaitForScreen(tmux, expected)) ExpectScreen(tmux, expected);

    ExpectViewColours(tmux);
    EXPECT_EQ(tmux.Query("#{cursor_flag}"), "0");
}

TEST_F(ViewerEndToEnd, ScrolledPageKeepsItsColoursCellForCell) {
    TmuxSession tmux({TCRESTVW_PATH, "welcome.txt"}, Options());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT")));
    for (const char* key : {"Down", "Down", "Down", "Up", "End", "Down"}) tmux.SendKeys(key);
    const auto expected = ViewScreen(lines, 40, bytes, "WELCOME.TXT");
    if (!WaitForScreen(tmux, expected)) ExpectScreen(tmux, expected);
    ExpectViewColours(tmux);
}

TEST_F(ViewerEndToEnd, PagingScrollingAndJumps) {
    TmuxSession tmux({TCRESTVW_PATH, "WELCOME.TXT"}, Options());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT")));
    struct Step {
        std::string key;
        unsigned top;
    };
    const Step steps[] = {{"PageDown", 16}, {"PageDown", 31}, {"PageDown", 46}, {"PageDown", 1}, {"PageUp", 39},
                          {"Home", 1},      {"Down", 2},      {"Down", 3},      {"Up", 2},      {"Up", 1},
                          {"Up", 51},       {"Down", 1},      {"End", 39},      {"Down", 40}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key + " to " + std::to_string(step.top));
        tmux.SendKeys(step.key);
        const auto expected = ViewScreen(lines, step.top, bytes, "WELCOME.TXT");
        if (!WaitForScreen(tmux, expected)) {
            ExpectScreen(tmux, expected);
            // Each step starts from the position the one before left, so after a first mismatch
            // the rest would only repeat the failure.
            return;
        }
    }
}

TEST_F(ViewerEndToEnd, HexModeAndBack) {
    TmuxSession tmux({TCRESTVW_PATH, "WELCOME.TXT"}, Options());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT")));
    tmux.SendKeys("M-h");
    ASSERT_TRUE(RowIs(tmux, 4, "offset  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16       1234567890123456"))
        << tmux.ScreenText();
    const std::vector<std::string> rows = tmux.Screen();
    // In hex mode the total counts rows of 16 bytes, rounded up: 17 bytes would give 32 / 16 = 2.
    EXPECT_EQ(rows[2], Shown(viewtest::StatusRow(1, (bytes + 15) / 16, bytes)));
    EXPECT_EQ(rows[4], "....0  57 65 6C 63 6F 6D 65 20 74 6F 20 54 41 4C 4C 4F       Welcome to TALLO");
    EXPECT_EQ(rows[5], "...16  57 43 52 45 53 54 0D 0A 3D 3D 3D 3D 3D 3D 3D 3D       WCREST..========");
    EXPECT_EQ(rows[19], "        1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16       1234567890123456");
    tmux.SendKeys("Down");
    // One step down moves by a whole hex row, so the row for offset 16 now stands on top.
    ASSERT_TRUE(RowIs(tmux, 5, rows[5])) << tmux.ScreenText();
    tmux.SendKeys("M-t");
    EXPECT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT"))) << tmux.ScreenText();
}

TEST_F(ViewerEndToEnd, HelpPagesAndAboutBox) {
    TmuxSession tmux({TCRESTVW_PATH, "WELCOME.TXT"}, Options());
    ASSERT_TRUE(tmux.Started());
    const auto view = ViewScreen(lines, 1, bytes, "WELCOME.TXT");
    ASSERT_TRUE(WaitForScreen(tmux, view));

    tmux.SendKeys("F1");
    ASSERT_TRUE(tmux.WaitForText(Utf8("\xB5 VIEW FILES - Page 1 of 2 \xC6"), Patience)) << tmux.ScreenText();
    std::vector<std::string> rows = tmux.Screen();
    // The length is in bytes, not cells: five spaces, then twenty box glyphs of three bytes each
    // in UTF-8.
    EXPECT_EQ(rows[3].substr(0, 5 + 3 * 20), Utf8("     \xC9" + std::string(19, '\xCD')));
    EXPECT_NE(rows[20].find(Utf8("\xB5 <<< press any key to continue >>> \xC6")), std::string::npos);
    EXPECT_NE(rows[4].find("TALLOWCREST allows you to view the first 30,000 characters of"), std::string::npos);

    tmux.SendKeys("x");
    ASSERT_TRUE(tmux.WaitForText(Utf8("\xB5 VIEW FILES - Page 2 of 2 \xC6"), Patience)) << tmux.ScreenText();
    EXPECT_NE(tmux.ScreenText().find("since one hex line is only 16 bytes and text can be 80 bytes."),
              std::string::npos);
    tmux.SendKeys("Escape");
    // Both halves are needed: the title of page 2 has to be gone from row 6 and that of page 1
    // present on row 4 before the next Escape may be sent.
    ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& r) {
        return r[5].find("Page 2 of 2") == std::string::npos && r[3].find("Page 1 of 2") != std::string::npos;
    }, Patience)) << tmux.ScreenText();
    tmux.SendKeys("Escape");
    EXPECT_TRUE(WaitForScreen(tmux, view)) << tmux.ScreenText();

    tmux.SendKeys("M-a");
    ASSERT_TRUE(tmux.WaitForText("Castellux", Patience)) << tmux.ScreenText();
    rows = tmux.Screen();
    EXPECT_NE(rows[9].find(Utf8("\xBA TALLOWCREST - VIEW FILE Function" + std::string(11, ' ') + "\xBA")),
              std::string::npos);
    EXPECT_NE(rows[10].find(Utf8("\xBA Version 1.0         July 1989")), std::string::npos);
    EXPECT_NE(rows[15].find("Press any key to continue..."), std::string::npos);
    tmux.SendKeys("Enter");
    EXPECT_TRUE(WaitForScreen(tmux, view)) << tmux.ScreenText();
}

TEST_F(ViewerEndToEnd, GoToLine) {
    TmuxSession tmux({TCRESTVW_PATH, "WELCOME.TXT"}, Options());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT")));
    tmux.SendKeys("M-g");
    ASSERT_TRUE(tmux.WaitForText("Acceptable range is 1 to 51", Patience)) << tmux.ScreenText();
    std::vector<std::string> rows = tmux.Screen();
    EXPECT_NE(rows[8].find(Utf8("\xBA Select the line number to Go To. It must be")), std::string::npos);
    EXPECT_NE(rows[11].find(Utf8("\xBA Go to line?  1  ")), std::string::npos);
    EXPECT_NE(rows[12].find("Press ENTER when complete or ESC to abort Go To."), std::string::npos);
    // The cursor may reach the terminal a flush after the dialog's text.
    EXPECT_TRUE(tmux.WaitFor([&](const std::vector<std::string>&) {
        // The position tmux reports counts from 0, so 29,11 is column 30 on screen row 12, the row
        // of the input field found above.
        return tmux.Query("#{cursor_flag},#{cursor_x},#{cursor_y}") == "1,29,11";
    }, Patience)) << tmux.Query("#{cursor_flag},#{cursor_x},#{cursor_y}");

    tmux.SendLiteral("99");   // above the last line: refused, the field shows 1 again
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& r) {
        // Waits for the field to be redrawn with blanks behind the 1, so that the next digits are
        // not typed while 99 still stands there.
        return r[11].find(Utf8("\xBA Go to line?  1    ")) != std::string::npos;
    }, Patience)) << tmux.ScreenText();
    // The digits replace the 1 on offer; added to it they would make a number above 51, which is
    // refused.
    tmux.SendLiteral("40");
    tmux.SendKeys("Enter");
    EXPECT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 40, bytes, "WELCOME.TXT"))) << tmux.ScreenText();
    EXPECT_EQ(tmux.Query("#{cursor_flag}"), "0");
}

TEST_F(ViewerEndToEnd, ExitLeavesTheShellScreen) {
    TmuxSession tmux(FromShell("WELCOME.TXT"), Options());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT")));
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText("Exit? (Y/N) - default is N...", Patience)) << tmux.ScreenText();
    // Any answer but yes has to bring back the same view, so the test first declines and then asks
    // again.
    tmux.SendKeys("n");
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT"))) << tmux.ScreenText();
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText("Exit? (Y/N) - default is N...", Patience)) << tmux.ScreenText();
    tmux.SendKeys("y");
    ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
    const std::vector<std::string> rows = tmux.Screen();
    EXPECT_EQ(rows[0], "shell before");
    EXPECT_EQ(rows[1], "status 0");
    // Nothing of the viewer's screen may remain below the shell's two lines.
    for (size_t r = 2; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << "row " << r + 1;
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.Query("#{cursor_flag}"), "1");
}

// With the standard output redirected the screen still goes to the terminal, and the
// line editor's bare line ends do not reach the file.
TEST_F(ViewerEndToEnd, RedirectedOutputGetsNoBareLineEnds) {
    const std::string out = testing::TempDir() + "tcrestvw-redirected.out";
    std::filesystem::remove(out);
    // The redirection covers the viewer alone; the status line still goes to the terminal, where
    // the test waits for it before it looks at the file's size.
    TmuxSession tmux({"sh", "-c", "\"$0\" WELCOME.TXT >\"$1\"; echo \"status $?\"; exec sleep 600",
                      TCRESTVW_PATH, out},
                     Options());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT")));
    // The go-to dialog is opened because that is where the line editor runs; without it an empty
    // file would prove little.
    tmux.SendKeys("M-g");
    ASSERT_TRUE(tmux.WaitForText("Acceptable range is 1 to 51", Patience)) << tmux.ScreenText();
    tmux.SendLiteral("40");
    tmux.SendKeys("Enter");
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 40, bytes, "WELCOME.TXT"))) << tmux.ScreenText();
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText("Exit? (Y/N) - default is N...", Patience)) << tmux.ScreenText();
    tmux.SendKeys("y");
    ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
    EXPECT_EQ(std::filesystem::file_size(out), 0u);
    std::filesystem::remove(out);
}

TEST_F(ViewerEndToEnd, MissingFileShowsTheOpenErrorThenEnds) {
    TmuxSession tmux(FromShell("no such file.txt"), Options());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitForText("Could not access file or invalid file name.", Patience)) << tmux.ScreenText();
    std::vector<std::string> rows = tmux.Screen();
    EXPECT_NE(rows[9].find(Utf8("\xBA Looking for... no such file.txt")), std::string::npos);
    EXPECT_NE(rows[10].find("Syntax is: TCRESTVW \\path\\filename"), std::string::npos);
    tmux.SendKeys("Enter");
    // After the screen is put back: the reason on the standard error, and exit status 1.
    ASSERT_TRUE(tmux.WaitForText("status 1", Patience)) << tmux.ScreenText();
    // The three lines must follow one another directly, which shows that the error was written to
    // the restored screen and not to the one the viewer had drawn.
    EXPECT_EQ(tmux.Screen()[0], "shell before");
    EXPECT_EQ(tmux.Screen()[1], "tcrestvw: no such file.txt: No such file or directory");
    EXPECT_EQ(tmux.Screen()[2], "status 1");
}

// An argument the command tail cannot hold as it stands never opens the file that
// a cut of it would name.
TEST_F(ViewerEndToEnd, ArgumentTheTailCannotHoldOpensNoOtherFile) {
    struct Folder {
        std::string path;
        // Runs on every way out of the test, a failed assertion included. The sessions are
        // declared later, inside the loop, so they are gone before the folder is removed.
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/tcrestvw-e2e-XXXXXX";
    folder.path = mkdtemp(pattern);
    const std::string& dir = folder.path;
    std::ofstream(dir + "/A", std::ios::binary) << "the file named A\r\n";
    // The name equals the first 63 characters of the second argument below, which has 65, so an
    // argument cut short by two quotes would find this file.
    std::ofstream(dir + "/x " + std::string(61, '"'), std::ios::binary) << "the shorter name\r\n";
    struct Case { std::string arg, shown; };
    // Cut at the carriage return, the first argument would leave a, which could match the file A.
    // The second is shown with 51 quotes: its 53 characters fill columns 22 to 74, right up to the
    // box's edge in column 75.
    const Case cases[] = {{"a\rb", "a?b"}, {"x " + std::string(63, '"'), "x " + std::string(51, '"')}};
    for (const Case& c : cases) {
        TmuxSession::Options options = Options();
        options.workDir = dir;
        options.env["TCREST_DRIVE"] = dir;
        TmuxSession tmux({TCRESTVW_PATH, c.arg}, options);
        ASSERT_TRUE(tmux.Started());
        ASSERT_TRUE(tmux.WaitForText("Could not access file or invalid file name.", Patience)) << tmux.ScreenText();
        const std::vector<std::string> rows = tmux.Screen();
        EXPECT_EQ(rows[9], Row({{5, "\xBA Looking for... " + c.shown}, {75, "\xBA"}})) << tmux.ScreenText();
        // Both files begin with this word, so its absence shows that neither of them was
        // displayed.
        EXPECT_EQ(tmux.ScreenText().find("the "), std::string::npos) << tmux.ScreenText();
    }
}

TEST_F(ViewerEndToEnd, MonochromeTerminalGetsTheMonochromeSet) {
    TmuxSession::Options options = Options();
    // Options sets this variable for the other tests, so it has to go before NO_COLOR can be tried
    // alone.
    options.env.erase("COLORTERM");
    options.env["NO_COLOR"] = "1";
    TmuxSession tmux({TCRESTVW_PATH, "WELCOME.TXT"}, options);
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForScreen(tmux, ViewScreen(lines, 1, bytes, "WELCOME.TXT")));
    // Reverse for 70h, bright for 0Fh, normal for 07h.
    const auto cells = Cells(tmux);
    ASSERT_GE(cells.size(), 25u);
    struct Look {
        int row, col;
        bool bold, reverse;
    };
    // Places picked from each part of the screen, counted from 1. On the status and name rows the
    // labels are normal and the values bright, and column 80 shows that the bars reach the edge
    // even where they are blank.
    const Look looks[] = {{1, 2, false, true},  {1, 80, false, true},  {3, 2, false, false}, {3, 28, true, false},
                          {5, 2, true, false},  {19, 2, true, false},  {22, 2, false, false}, {22, 17, true, false},
                          {23, 3, false, true}, {25, 80, false, true}};
    for (const Look& look : looks) {
        const Cell& cell = cells[look.row - 1][look.col - 1];
        EXPECT_EQ(cell.bold, look.bold) << "row " << look.row << " col " << look.col;
        EXPECT_EQ(cell.reverse, look.reverse) << "row " << look.row << " col " << look.col;
    }
}

TEST_F(ViewerEndToEnd, HelpAndVersionOptionsAnswerBeforeTheScreen) {
    TmuxSession tmux({"sh", "-c", "\"$0\" --version; echo \"status $?\"; exec sleep 600", TCRESTVW_PATH}, Options());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
    EXPECT_EQ(tmux.Screen()[0], "TCRESTVW Version 1.0 July 1989");

    // A file of that name is still viewed when named as a path.
    const std::string dir = std::filesystem::temp_directory_path() / ("tcrestvw-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/--help", std::ios::binary) << "named like an option\r\n";
    TmuxSession::Options options = Options();
    options.workDir = dir;
    TmuxSession view({TCRESTVW_PATH, "./--help"}, options);
    ASSERT_TRUE(view.Started());
    // The leading space is part of the match because the text of a page starts in column 2.
    EXPECT_TRUE(view.WaitForText(" named like an option", Patience)) << view.ScreenText();
    EXPECT_EQ(view.Screen()[21], Row({{2, "Viewing File.."}, {17, "./--HELP"}}));
    std::filesystem::remove_all(dir);
}

}  // namespace
