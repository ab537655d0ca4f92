// SPDX-License-Identifier: MIT
// The key table with its wrap-arounds, the mode keys and the go-to dialog.
#include "tests/viewer/viewer_fixture.h"

namespace viewtest {
namespace {

using headless::Char;

class Keys : public ViewerTest {};

// Times and Then build scripts out of parts. Then copies its first argument, so a script can be
// extended for a second run and still be used as it was.
std::vector<Key> Times(Key key, int n) { return std::vector<Key>(static_cast<size_t>(n), key); }

std::vector<Key> Then(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Keys, TableWithItsWrapArounds) {
    struct Case {
        int lines;
        std::vector<Key> script;
        // TopLine after the last key. It is 1 even for a file without lines.
        uint16_t top;
        const char* what;
    };
    const Case cases[] = {
        {20, {keys::PgDn}, 16, "PgDn from 1 shows 16-20 and the end line"},
        {20, {keys::PgDn, keys::PgDn}, 1, "PgDn from the last page wraps to the start"},
        {20, {keys::PgUp}, 8, "PgUp from 1 shows the end view"},
        {20, {keys::PgDn, keys::PgUp}, 1, "PgUp from 16 goes back 15"},
        {20, Then(Times(keys::Down, 9), {keys::PgUp}), 8, "PgUp from 10 goes to the end view"},
        {20, {keys::End}, 8, "End shows the last 13 lines"},
        {20, {keys::End, keys::Home}, 1, "Home"},
        {20, {keys::Up}, 20, "Up on line 1 shows the last line alone"},
        {20, {keys::Up, keys::Up}, 19, "Up from the last line scrolls back"},
        {20, {keys::Up, keys::Down}, 1, "Down on the last line returns to line 1"},
        {20, Times(keys::Down, 19), 20, "Down to the last line"},
        {31, {keys::PgDn, keys::PgDn}, 31, "PgDn lands on the last line"},
        {31, {keys::PgDn, keys::PgDn, keys::PgDn}, 1, "and wraps after it"},
        {13, {keys::End}, 1, "End with 13 lines"},
        {13, {keys::PgUp}, 1, "PgUp with 13 lines"},
        {13, {keys::Up}, 13, "Up with 13 lines"},
        {13, {keys::PgDn}, 1, "PgDn with 13 lines"},
        {13, Then(Times(keys::Down, 12), {keys::Down}), 1, "Down past line 13"},
        {12, {keys::End}, 1, "End with 12 lines"},
        {12, {keys::PgUp}, 1, "PgUp with 12 lines"},
        {12, {keys::Up}, 12, "Up with 12 lines"},
        {1, {keys::Up}, 1, "Up with one line"},
        {1, {keys::Down}, 1, "Down with one line"},
        {1, {keys::End, keys::PgUp, keys::PgDn}, 1, "jumps with one line"},
        {0, {keys::Up}, 1, "Up with no line"},
        {0, {keys::Down, keys::PgDn, keys::PgUp, keys::End, keys::Home}, 1, "every move with no line"},
        {20, {keys::PgDn, Char('a'), Char('5'), keys::Enter, keys::Tab, keys::F2, keys::F10, keys::Right}, 16,
         "letters, digits, Enter, Tab and other function keys do nothing"},
        {20, {keys::PgDn, keys::AltT}, 16, "Alt-T in text mode redraws without moving"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starved is the wanted outcome: all keys have been used and the viewer waits for another,
        // so the page is fully drawn when it is compared.
        ASSERT_EQ(View(NumberedLines(c.lines), c.script).how, headless::Outcome::Starved);
        EXPECT_EQ(TopLine, c.top);
        EXPECT_EQ(PageRows(), NumberedPage(c.top, c.lines));
        EXPECT_EQ(WindowCount, 1);
    }
}

TEST_F(Keys, ModeKeys) {
    std::string content = NumberedLines(20);   // 220 bytes: 14 hex lines
    ASSERT_EQ(View(content, {keys::PgDn, keys::AltH}).how, headless::Outcome::Starved);
    EXPECT_EQ(HexMode, 1);
    EXPECT_EQ(TextMode, 0);
    EXPECT_EQ(TopLine, 1);
    EXPECT_EQ(FileImage.LineCount, 14);
    // The offset is padded with dots to five places, and 4C is the L that begins the first line.
    EXPECT_EQ(headless::RowText(5).substr(0, 9), "....0  4C");
    EXPECT_EQ(WindowCount, 1);

    ASSERT_EQ(View(content, {keys::AltH, keys::Down, keys::Down, keys::AltH}).how, headless::Outcome::Starved);
    EXPECT_EQ(TopLine, 3);   // Alt-H in hex mode redraws without moving
    EXPECT_EQ(headless::RowText(5).substr(0, 5), "...32");

    ASSERT_EQ(View(content, {keys::AltH, keys::Down, keys::AltT}).how, headless::Outcome::Starved);
    EXPECT_EQ(TextMode, 1);
    EXPECT_EQ(TopLine, 1);
    EXPECT_EQ(PageRows(), NumberedPage(1, 20));
    EXPECT_EQ(WindowCount, 1);
}

TEST_F(Keys, ChangingModesBoxIsInTheBufferWhileTheModeChanges) {
    // The box is closed off screen; the page drawn after it is what shows.
    ASSERT_EQ(View(NumberedLines(20), {keys::AltH}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(11).find("Changing Modes"), std::string::npos);
    EXPECT_EQ(headless::RowText(11, 1, 5), "...96");
}

// ShowChangingModes returns with its window still open, so closing it is up to the caller.
// ShowWrites must be 1 again on return, or later output would not reach the display.
TEST(ChangingModes, BoxStaysOpenForTheCaller) {
    headless::Boot();
    ASSERT_EQ(headless::Run([] {
                  StartLibrary(1, 1);
                  PickColourSet();
                  ShowChangingModes();
              }).how,
              headless::Outcome::Returned);
    EXPECT_EQ(headless::RowText(11, 18, 62), FramedRow(45, 1, " Changing Modes - One Moment Please... "));
    EXPECT_EQ(headless::CellAttr(11, 19), 0x2F);
    EXPECT_EQ(headless::CellAttr(13, 19), 0x07);   // shadow
    EXPECT_EQ(WindowCount, 1);
    EXPECT_EQ(ShowWrites, 1);
}

// The key loop and the message windows use the DOS key read; the exit prompt,
// the help pages and the about box use WaitKey.
TEST_F(Keys, EachScreenWaitsInItsOwnKeyRead) {
    // The NUL replaces a byte within the first line, well before the end of the block, so it is
    // examined and brings up the dialog.
    std::string withNul = NumberedLines(5);
    withNul[3] = '\0';
    struct Case {
        const char* what;
        std::string content;   // empty: no file
        std::vector<Key> script;
        // Number of the DOS function that must appear in waitedIn, the place where the run stopped
        // for lack of keys. Function 08h waits for a key without echo; 06h is direct console
        // input, which returns at once when there is none.
        const char* read;
    };
    // Each script ends just as its screen comes up, so the key that is missing is the one this
    // screen asks for. The too-big case is one byte over the block.
    const Case cases[] = {
        {"key loop", NumberedLines(20), {}, "08h"},
        {"open error", "", {}, "08h"},
        {"NUL dialog", withNul, {}, "08h"},
        {"too big", std::string(30002, 'a'), {}, "08h"},
        {"go-to field", NumberedLines(20), {keys::AltG}, "08h"},
        {"exit prompt", NumberedLines(20), {keys::Esc}, "06h"},
        {"help page 1", NumberedLines(20), {keys::F1}, "06h"},
        {"help page 2", NumberedLines(20), {keys::F1, keys::Enter}, "06h"},
        {"about box", NumberedLines(20), {keys::AltA}, "06h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const headless::Outcome outcome =
            c.content.empty() ? ViewArgs({"NOFILE.TXT"}, c.script) : View(c.content, c.script);
        ASSERT_EQ(outcome.how, headless::Outcome::Starved);
        EXPECT_NE(outcome.waitedIn.find(c.read), std::string::npos) << outcome.waitedIn;
    }
}

// Leading blanks and one sign are accepted, then digits are read up to the first other character:
// "3x1" gives 3, while "- 5" and "+-5" have no digit after the sign and give 0. 65535 is the
// largest value returned as typed; 65536 gives 0. The 0 and the 65535 for "-5" both lie outside 1
// to LineCount, as the text index stops at 4,999 lines.
TEST(ReadLineNumber, Table) {
    struct Case {
        const char* text;
        uint16_t value;
    };
    const Case cases[] = {
        {"", 0},          {"abc", 0},        {"0", 0},          {"12", 12},      {"  7", 7},
        {"+9", 9},        {"3x1", 3},        {"65535", 65535},  {"65536", 0},    {"99999", 0},
        {"-5", 65535},    {"-", 0},          {"- 5", 0},        {"+-5", 0},      {"7 1", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadLineNumber(c.text), c.value) << "[" << c.text << "]";
}

class GoTo : public ViewerTest {
protected:
    // The field: window (8, 15, 14, 65), field at window row 4, column 15.
    static std::string Field() { return headless::RowText(12, 30, 34); }
};

// The field starts with the current top line, here 1. It is five columns wide, 30 to 34, and the
// cursor, hidden while the page is read, is shown on its first column.
TEST_F(GoTo, DialogWindow) {
    ASSERT_EQ(View(NumberedLines(20), {keys::AltG}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(9, 15, 65), FramedRow(51, 2, "Select the line number to Go To. It must be"));
    EXPECT_EQ(headless::RowText(10, 15, 65), FramedRow(51, 2, "within the range shown below."));
    EXPECT_EQ(headless::RowText(11, 15, 65), FramedRow(51, 2, "Acceptable range is 1 to 20"));
    EXPECT_EQ(headless::RowText(12, 15, 65), FramedRow(51, 2, "Go to line?  1"));
    EXPECT_EQ(headless::RowText(13, 15, 65), FramedRow(51, 2, "Press ENTER when complete or ESC to abort Go To."));
    EXPECT_EQ(headless::CellAttr(9, 17), 0x2F);
    EXPECT_EQ(headless::CellAttr(12, 30), 0x4F);   // the field in the page's colours
    EXPECT_EQ(headless::CellAttr(12, 34), 0x4F);
    EXPECT_FALSE(headless::CursorHidden());
    EXPECT_EQ(headless::CursorRow(), 12);
    EXPECT_EQ(headless::CursorCol(), 30);
}

// With no lines the range is 1 to 0, which no number can meet, so Enter is refused even for 1 and
// Esc is the way out. The three tones in the second run are the one beep for Enter; typing and Esc
// add none.
TEST_F(GoTo, NoLinesAcceptsOnlyEsc) {
    ASSERT_EQ(View("", {keys::AltG, keys::Enter}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(11, 15, 65), FramedRow(51, 2, "Acceptable range is 1 to 0"));
    EXPECT_EQ(headless::ToneLog().size(), 3u);
    ASSERT_EQ(View("", {keys::AltG, Char('1'), keys::Enter, keys::Esc}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::ToneLog().size(), 3u);
    EXPECT_EQ(WindowCount, 1);
    EXPECT_EQ(PageRows(), NumberedPage(1, 0));
}

// The field opens with 12, and a typed character replaces the one under the cursor, so a single 5
// gives 52 and a single 7 gives 72. For the 0 case, typing 0 gives 02 and Del removes the 2.
TEST_F(GoTo, Answers) {
    struct Case {
        std::vector<Key> typed;   // after Alt-G, with the top line at 12 of 60
        uint16_t top;             // TopLine afterwards
        int beeps;
        const char* what;
    };
    // A refused answer leaves the dialog open, so those scripts go on with Esc or with a second
    // try. After the beep the field is back at 12, which is why a single 4 then means 42.
    const Case cases[] = {
        {{Char('5'), keys::Enter}, 52, 0, "typing overwrites from the first digit: 52"},
        {{Char('7'), keys::Enter, keys::Esc}, 12, 1, "72 is above LineCount"},
        {{keys::CtrlX, keys::Enter, keys::Esc}, 12, 1, "an empty field"},
        {{Char('0'), keys::Del, keys::Enter, keys::Esc}, 12, 1, "0"},
        {{Char('a'), Char('b'), keys::Enter, keys::Esc}, 12, 1, "text without digits"},
        {{Char('-'), Char('5'), keys::Enter, keys::Esc}, 12, 1, "a minus sign"},
        {{Char(' '), Char('+'), Char('9'), keys::Enter}, 9, 0, "blanks and a plus sign"},
        {{Char('3'), Char('x'), keys::Enter}, 3, 0, "reading stops at a non-digit"},
        {{keys::CtrlX, Char('9'), Char('9'), Char('9'), Char('9'), Char('9'), keys::Enter, keys::Esc}, 12, 1,
         "99999 is above LineCount"},
        {{Char('7'), keys::Enter, Char('4'), keys::Enter}, 42, 1, "a second try after the beep"},
        {{keys::Esc}, 12, 0, "Esc leaves the top line"},
        {{Char('3'), keys::Esc}, 12, 0, "Esc after typing"},
        {{keys::CtrlX, Char('8'), keys::Enter}, 8, 0, "a new number"},
        {{keys::CtrlX, Char('6'), Char('0'), keys::Enter}, 60, 0, "the last line"},
        {{keys::CtrlX, Char('1'), keys::Enter}, 1, 0, "the first line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Key> script = Then(Times(keys::Down, 11), {keys::AltG});
        ASSERT_EQ(View(NumberedLines(60), Then(script, c.typed)).how, headless::Outcome::Starved);
        EXPECT_EQ(TopLine, c.top);
        // A beep is three entries in the tone log.
        EXPECT_EQ(headless::ToneLog().size(), 3u * static_cast<size_t>(c.beeps));
        EXPECT_EQ(WindowCount, 1);
        EXPECT_EQ(PageRows(), NumberedPage(c.top, 60));
        // The dialog shows the cursor for its field and has to hide it again on both ways out.
        EXPECT_TRUE(headless::CursorHidden());
    }
}

// 52 is above the 20 lines, so it is refused. The script stops there to look at the field while it
// is still open: the typed number is gone and the cursor is back on the first column.
TEST_F(GoTo, AfterABeepTheFieldShowsTheTopLineAgain) {
    std::vector<Key> script = Then(Times(keys::Down, 11), {keys::AltG, Char('5'), keys::Enter});
    ASSERT_EQ(View(NumberedLines(20), script).how, headless::Outcome::Starved);
    EXPECT_EQ(Field(), "12   ");
    EXPECT_EQ(headless::ToneLog().size(), 3u);
    EXPECT_EQ(headless::CursorCol(), 30);
}

// The file has 100 lines so that the typed 52 would be a valid answer. Enter after F1 then ends at
// 12, which shows that the typed digit was really dropped and not refused for its range.
TEST_F(GoTo, F1InsideTheFieldDiscardsWhatWasTyped) {
    std::vector<Key> script = Then(Times(keys::Down, 11), {keys::AltG, Char('5'), keys::F1});
    ASSERT_EQ(View(NumberedLines(100), script).how, headless::Outcome::Starved);
    EXPECT_EQ(Field(), "12   ");
    EXPECT_EQ(headless::ToneLog().size(), 0u);
    EXPECT_EQ(headless::RowText(4, 6, 74).find("VIEW FILES"), std::string::npos);   // no help from inside
    ASSERT_EQ(View(NumberedLines(100), Then(script, {keys::Enter})).how, headless::Outcome::Starved);
    EXPECT_EQ(TopLine, 12);
    EXPECT_EQ(WindowCount, 1);
}

// Home puts the top back at 1, so the second dialog opens with 1 and Ctrl-X empties it; the 40 can
// then come only from what Ctrl-B recalls. The second run leaves out Ctrl-B as a counter-check:
// the empty field is refused with one beep and the top stays at 1.
TEST_F(GoTo, RecallRingBringsBackAnEarlierNumber) {
    const std::vector<Key> first = {keys::AltG, keys::CtrlX, Char('4'), Char('0'), keys::Enter, keys::Home};
    ASSERT_EQ(View(NumberedLines(100), Then(first, {keys::AltG, keys::CtrlX, keys::CtrlB, keys::Enter})).how,
              headless::Outcome::Starved);
    EXPECT_EQ(TopLine, 40);
    EXPECT_EQ(headless::ToneLog().size(), 0u);
    // Without Ctrl-B the emptied field is refused.
    ASSERT_EQ(View(NumberedLines(100), Then(first, {keys::AltG, keys::CtrlX, keys::Enter, keys::Esc})).how,
              headless::Outcome::Starved);
    EXPECT_EQ(TopLine, 1);
    EXPECT_EQ(headless::ToneLog().size(), 3u);
}

TEST_F(GoTo, LeavingRestoresThePage) {
    ASSERT_EQ(View(NumberedLines(20), {keys::PgDn}).how, headless::Outcome::Starved);
    // The whole screen, 80 * 25 cells of two bytes, so colours are compared as well as characters.
    // It is copied because the next View draws on the same display.
    const std::string before(reinterpret_cast<const char*>(headless::Display()), 4000);
    ASSERT_EQ(View(NumberedLines(20), {keys::PgDn, keys::AltG, keys::Esc}).how, headless::Outcome::Starved);
    const std::string after(reinterpret_cast<const char*>(headless::Display()), 4000);
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace viewtest
