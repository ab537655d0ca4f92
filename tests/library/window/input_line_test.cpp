// SPDX-License-Identifier: MIT
// The input line and its line editor on the headless machine: the editing keys,
// the flags, the recall ring, and the field on the display.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/services/services.h"
#include "platform/headless/headless.h"

namespace {

using headless::Char;
using headless::Key;
using namespace headless::keys;

// Each test queues its keys at boot, runs InputLine inside headless::Run and then compares the
// returned key, the caller's buffer and the cells of the field. Start boots a new machine, which
// also empties the recall ring, so cases do not affect each other. Within one Start, successive
// Edit calls share the key queue, the ring and EditLineFlags, and several tests depend on that. A
// run that wants a key when the queue is empty ends as Starved instead of Returned, which lets a
// test look at a field still being edited.
void Start(const std::vector<Key>& keys = {}) {
    headless::Setup setup;
    setup.keys = keys;
    headless::Boot(setup);
    StartLibrary(1, 1);
}

struct Edited {
    headless::Outcome::How how;
    uint8_t key;
    std::string text;
};

// One InputLine at row 5, column 10 on the current machine.
Edited Edit(const char* initial, uint8_t maxlen, uint8_t attr = 0x4E) {
    // Sized for the largest maxlen a uint8_t can hold, 255 characters, plus the terminator. The
    // strcpy needs an initial text shorter than 256 characters.
    char buffer[256] = {};
    std::strcpy(buffer, initial);
    uint8_t key = 0xFF;
    // key is assigned only if InputLine returns, so a starved run hands back the 0xFF set above.
    headless::Outcome out = headless::Run([&] { key = InputLine(buffer, maxlen, 5, 10, attr); });
    return Edited{out.how, key, buffer};
}

std::vector<Key> Typed(const std::string& text) {
    std::vector<Key> keys;
    for (char c : text) keys.push_back(Char(c));
    return keys;
}

// Takes its left side by value, so the queue passed in stays as it was and the copy grows. This
// lets typed text and special keys be joined in one expression.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the key table. The key is what InputLine returned: the character code for Enter, Esc,
// Ctrl-Z and Tab, and the scan code plus 0x80 for extended keys, so F1 is 0x3B + 0x80 = 0xBB and
// Up is 0x48 + 0x80 = 0xC8.
struct Case {
    const char* what;
    const char* initial;
    uint8_t flags;
    std::vector<Key> keys;
    const char* text;
    uint8_t key;
};

TEST(InputLine, EditingKeys) {
    // Most rows use flags 0x0E, which is bits 1, 2 and 3. The others drop one bit to show its
    // effect: 0x0C lacks bit 1, 0x0A lacks bit 2 and 0x06 lacks bit 3. With bit 3 the cursor
    // starts on the first character, so 7 typed into "12" gives "72".
    const Case cases[] = {
        {"typing over the first digit", "12", 0x0E, {Char('7'), Enter}, "72", 0x0D},
        {"insert pushes the last char out of a full field", "12345", 0x0E, {Ins, Char('x'), Enter}, "x1234", 0x0D},
        {"insert with room", "123", 0x0E, {Right, Ins, Char('x'), Enter}, "1x23", 0x0D},
        {"Right ends insert mode", "123", 0x0E, {Ins, Right, Char('x'), Enter}, "1x3", 0x0D},
        {"sixth char into a full field", "12345", 0x0E, {CtrlRight, Char('x'), Enter}, "12345", 0x0D},
        {"Backspace at the end", "123", 0x0E, {CtrlRight, Backspace, Enter}, "12", 0x0D},
        {"Backspace inside blanks and moves left", "123", 0x0E, {CtrlRight, Left, Backspace, Char('z'), Enter},
         "1z3", 0x0D},
        {"Backspace inside leaves a blank", "123", 0x0E, {CtrlRight, Left, Backspace, Enter}, "1 3", 0x0D},
        {"Backspace at the first position", "123", 0x0E, {Backspace, Enter}, "123", 0x0D},
        {"Backspace in insert mode deletes", "123", 0x0E, {CtrlRight, Left, Ins, Backspace, Enter}, "13", 0x0D},
        {"Del under the cursor", "123", 0x0E, {Del, Enter}, "23", 0x0D},
        {"Del behind the last char", "123", 0x0E, {CtrlRight, Del, Enter}, "123", 0x0D},
        {"Ctrl-X erases", "123", 0x0E, {CtrlX, Enter}, "", 0x0D},
        {"Ctrl-X then typing starts at the first position", "123", 0x0E, {CtrlRight, CtrlX, Char('9'), Enter},
         "9", 0x0D},
        {"Ctrl-End cuts at the cursor", "12345", 0x0E, {Right, Right, CtrlEnd, Enter}, "12", 0x0D},
        {"Ctrl-Left to the first position", "123", 0x0E, {CtrlRight, CtrlLeft, Char('x'), Enter}, "x23", 0x0D},
        {"Right stops at the end", "12", 0x0E, {Right, Right, Right, Char('x'), Enter}, "12x", 0x0D},
        {"Left stops at the first position", "12", 0x0E, {Left, Char('x'), Enter}, "x2", 0x0D},
        {"Ctrl-Z with an empty text", "", 0x0E, {CtrlZ}, "", 0x1A},
        {"Ctrl-Z with text under bit 2", "12", 0x0E, {CtrlZ}, "12", 0x1A},
        {"Ctrl-Z with text without bit 2 is ignored", "12", 0x0A, {CtrlZ, Enter}, "12", 0x0D},
        {"Esc keeps what was typed", "12", 0x0E, {Char('9'), Esc}, "92", 0x1B},
        {"F1 ends under bit 1", "12", 0x0E, {F1}, "12", 0xBB},
        {"F10 ends under bit 1", "12", 0x0E, {F10}, "12", 0xC4},
        {"F1 without bit 1 puts in its empty string", "12", 0x0C, {F1, Enter}, "", 0x0D},
        {"Up ends under bit 2", "12", 0x0E, {Up}, "12", 0xC8},
        {"Tab ends under bit 2", "12", 0x0E, {Tab}, "12", 0x09},
        {"Up is ignored without bit 2", "12", 0x0A, {Up, Char('x'), Enter}, "x2", 0x0D},
        {"cursor behind the text without bit 3", "12", 0x06, {Char('3'), Enter}, "123", 0x0D},
        {"Ctrl-2 restarts the editor on the text", "12", 0x0E, {Char('5'), Ctrl2, Char('6'), Enter}, "62", 0x0D},
        {"a text longer than the field is cut", "1234567", 0x0E, {Enter}, "12345", 0x0D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.keys);
        // Set after Start, so that the value of the row holds whatever the start-up leaves in the
        // flags.
        EditLineFlags = c.flags;
        // The field is five wide in every row, which is why "12345" counts as full and "1234567"
        // comes back cut.
        Edited e = Edit(c.initial, 5);
        ASSERT_EQ(e.how, headless::Outcome::Returned);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.key, c.key);
        // An ignored key must still be read. An empty queue shows that the editor took it and went
        // on to the key that ended the line.
        EXPECT_EQ(headless::KeysLeft(), 0u);
        // The field shows the text and blanks behind it.
        std::string shown = c.text;
        // Pads to the field width, so "72" is compared as "72" and three blanks in columns 10 to
        // 14.
        shown.resize(5, ' ');
        EXPECT_EQ(headless::RowText(5, 10, 14), shown);
    }
}

TEST(InputLine, ViewerGoToFieldInsideAWindow) {
    Start();
    // Positions inside a window count from its frame: row 4 is 8 + 4 = 12 and column 15 is 15 + 15
    // = 30. The field covers columns 30 to 34, and the cells on both sides must keep the window's
    // 0x1F.
    OpenWindow(8, 15, 14, 65, 0x1F);
    char buffer[6] = "12";
    // No keys: the editor waits with the field shown.
    auto out = headless::Run([&] { InputLine(buffer, 5, 4, 15, 0x4E); });
    ASSERT_EQ(out.how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(12, 29, 35), " 12    ");
    for (int col = 30; col <= 34; ++col) EXPECT_EQ(headless::CellAttr(12, col), 0x4E) << col;
    EXPECT_EQ(headless::CellAttr(12, 29), 0x1F);
    EXPECT_EQ(headless::CellAttr(12, 35), 0x1F);
    EXPECT_EQ(headless::CursorRow(), 12);
    EXPECT_EQ(headless::CursorCol(), 30);

    // The starved call does not resume. A second InputLine starts over on the same buffer, so the
    // 7 replaces the 1 of "12".
    headless::PushKeys({Char('7'), Enter});
    uint8_t key = 0;
    out = headless::Run([&] { key = InputLine(buffer, 5, 4, 15, 0x4E); });
    ASSERT_EQ(out.how, headless::Outcome::Returned);
    EXPECT_EQ(key, 0x0D);
    EXPECT_STREQ(buffer, "72");
    EXPECT_EQ(headless::RowText(12, 30, 34), "72   ");
    // After Enter the cursor stands at column 1 of the row below the field.
    EXPECT_EQ(headless::CursorRow(), 13);
    EXPECT_EQ(headless::CursorCol(), 1);
    // ScreenBuffer took the display back.
    EXPECT_EQ(std::memcmp(ScreenBuffer, headless::Display(), 4000), 0);
}

TEST(InputLine, AttributeZeroInAWindowIsTheWindowsAttribute) {
    Start({Esc});
    // Attribute 0 is passed below. Row 1, column 1 of this window is row 9, column 16 of the
    // screen, and the blanks behind "ab" must take the window's colour too.
    OpenWindow(8, 15, 14, 65, 0x1F);
    char buffer[6] = "ab";
    headless::Run([&] { InputLine(buffer, 5, 1, 1, 0); });
    EXPECT_EQ(headless::RowText(9, 16, 20), "ab   ");
    EXPECT_EQ(headless::CellAttr(9, 16), 0x1F);
    EXPECT_EQ(headless::CellAttr(9, 20), 0x1F);
}

TEST(InputLine, SwappedAttributeUnderBit0) {
    Start({Esc});
    // 0x0E with bit 0 added. The two halves of the attribute change places, 0x4E to 0xE4, over the
    // whole field including the blank third cell.
    EditLineFlags = 0x0F;
    Edit("ab", 3, 0x4E);
    EXPECT_EQ(headless::CellAttr(5, 10), 0xE4);
    EXPECT_EQ(headless::CellAttr(5, 12), 0xE4);
}

TEST(InputLine, RecallRing) {
    // Both calls read from this one queue: the first takes 4, 0 and Enter, the second Ctrl-B and
    // Enter.
    Start(Typed("40") + std::vector<Key>{Enter, CtrlB, Enter});
    EXPECT_EQ(Edit("", 5).text, "40");
    EXPECT_EQ(Edit("", 5).text, "40");

    // Before any line was entered, Ctrl-B empties the field.
    Start({CtrlB, Enter});
    EXPECT_EQ(Edit("77", 5).text, "");

    // Most recent first; after the oldest it starts again at the newest.
    Start(Typed("a") + std::vector<Key>{Enter} + Typed("b") + std::vector<Key>{Enter, CtrlB, CtrlB, Esc,
                                                                                CtrlB, Esc, CtrlB, Esc});
    Edit("", 5);
    Edit("", 5);
    // The ring holds a, then b. Two Ctrl-B give b and then a, the next call wraps round to b, and
    // the last goes on to a. The place in the ring is therefore kept from one call to the next;
    // starting at the newest each time would give b twice.
    EXPECT_EQ(Edit("", 5).text, "a");
    EXPECT_EQ(Edit("", 5).text, "b");
    EXPECT_EQ(Edit("", 5).text, "a");

    // A recalled line is shown anew: insert mode off, the cursor placed by bit 3.
    Start(Typed("40") + std::vector<Key>{Enter, Ins, CtrlB, Char('x'), Enter, CtrlB, Char('y'), Enter});
    Edit("", 5);
    // Had insert mode survived the recall, x would have pushed into "40" and given "x40" instead
    // of "x0".
    EXPECT_EQ(Edit("", 5).text, "x0");
    EditLineFlags = 0x06;
    EXPECT_EQ(Edit("", 5).text, "x0y");

    // A recalled line is cut to the field.
    Start(Typed("123456") + std::vector<Key>{Enter, CtrlB, Enter});
    Edit("", 10);
    EXPECT_EQ(Edit("", 3).text, "123");
}

TEST(InputLine, RecallRingDropsTheOldestLinesWhenFull) {
    // 26 lines of 9 characters take 260 bytes: the first one no longer fits.
    std::vector<Key> keys;
    for (int i = 1; i <= 26; ++i) {
        char line[10];
        // Four letters and five digits make 9 characters, which with the terminator fill the array
        // exactly.
        std::snprintf(line, sizeof line, "LINE%05d", i);
        keys = keys + Typed(line) + std::vector<Key>{Enter};
    }
    for (int i = 0; i < 25; ++i) keys.push_back(CtrlB);
    keys = keys + std::vector<Key>{Esc, CtrlB, Esc};
    Start(keys);
    for (int i = 1; i <= 26; ++i) Edit("", 20);
    EXPECT_EQ(Edit("", 20).text, "LINE00002");
    EXPECT_EQ(Edit("", 20).text, "LINE00026");
}

TEST(InputLine, FieldOnTheLastRowScrollsTheScreenAtEnter) {
    Start({Enter});
    WriteText("FIRST", 1, 1, 0);
    WriteText("SECOND", 2, 1, 0);
    char buffer[6] = "ab";
    // Enter moves the cursor below row 25, so the screen scrolls by one: row 1 is lost, SECOND
    // takes its place and the field ends up on row 24.
    headless::Run([&] { InputLine(buffer, 5, 25, 1, 0x4E); });
    EXPECT_EQ(headless::RowText(1, 1, 6), "SECOND");
    EXPECT_EQ(headless::RowText(24, 1, 6), "ab    ");
    EXPECT_EQ(headless::CellAttr(24, 1), 0x4E);
    EXPECT_EQ(headless::RowText(25), std::string(80, ' '));
    EXPECT_EQ(headless::CursorRow(), 25);
    EXPECT_EQ(headless::CursorCol(), 1);
    EXPECT_EQ(std::memcmp(ScreenBuffer, headless::Display(), 4000), 0);
}

TEST(InputLine, FieldRunningPastTheLastRowMovesUpWithTheScroll) {
    Start({Esc});
    char buffer[6] = "abcde";
    // Columns 78 to 80 hold only three of the five cells. The other two run past the last row and
    // scroll the screen, so the field now starts on row 24 and the cursor must follow it there.
    headless::Run([&] { InputLine(buffer, 5, 25, 78, 0x4E); });
    EXPECT_EQ(headless::RowText(24, 78, 80), "abc");
    EXPECT_EQ(headless::RowText(25, 1, 3), "de ");
    EXPECT_EQ(headless::CursorRow(), 24);
    EXPECT_EQ(headless::CursorCol(), 78);

    // The new line of the scroll takes the attribute found at the cursor, not the
    // swapped one of the field.
    Start({Esc});
    EditLineFlags = 0x0F;
    headless::Run([&] { InputLine(buffer, 5, 25, 78, 0x4E); });
    EXPECT_EQ(headless::CellAttr(24, 78), 0xE4);
    EXPECT_EQ(headless::CellAttr(25, 1), 0xE4);
    EXPECT_EQ(headless::CellAttr(25, 40), 0x4E);
}

TEST(InputLine, WithShowWritesOffTheFieldTakesTheDisplaysColour) {
    Start({Esc});
    ShowOff();
    WriteText("HIDDEN", 1, 1, 0);   // only in ScreenBuffer
    // The editor captures the display into ScreenBuffer first, so the field gets the 0x07 found on
    // the display rather than the 0x4E passed in.
    Edit("ab", 3, 0x4E);
    EXPECT_EQ(headless::CellAttr(5, 10), 0x07);
    // Attribute byte of row 5, column 10: 4 full rows of 80 cells and 9 more cells, two bytes
    // each, with the attribute second.
    EXPECT_EQ(ScreenBuffer[(4 * 80 + 9) * 2 + 1], 0x07);
    EXPECT_EQ(ScreenBuffer[0], ' ');   // lost at the capture
}

}  // namespace
