// SPDX-License-Identifier: MIT
// The pick menu: its layout, movement, hot keys, a call without drawing, and
// the frame switch kept.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/library/started_library.h"

namespace {

using headless::Char;
using headless::Key;
using namespace headless::keys;

// Each test sets up the menu with StartMenu and makes calls to MenuSelect through Menu, which
// reports how the run ended and what was chosen. Entry 0 of the list is the title and entries 1 to
// 3 are the items, so an item's index is also its hot key index and its choice value.
// MenuSelection, the hot keys and the open window outlive a call. That is why a call with draw 0
// must follow one that drew the window.
const char* const Items[] = {"MAIN", "Open", "Edit", "Quit", nullptr};

void StartMenu(const std::vector<Key>& keys = {}) {
    headless::Setup setup;
    setup.keys = keys;
    testlib::Start(setup);
    // The item count and the hot keys are set after the start-up so that it cannot replace them.
    // ClearMenuKeys has to come before the three assignments, because it zeroes entries 1 to 30.
    MenuItemCount = 3;
    ClearMenuKeys();
    MenuHotKeys[1] = 'O';
    MenuHotKeys[2] = 'E';
    MenuHotKeys[3] = 'Q';
}

struct Called {
    headless::Outcome::How how;
    uint8_t choice;
};

Called Menu(uint8_t draw = 1) {
    // Stays 0 when the run starves, so choice means something only if how is Returned.
    uint8_t choice = 0;
    const headless::Outcome out = headless::Run([&] { choice = MenuSelect(5, 10, 20, Items, draw); });
    return Called{out.how, choice};
}

std::string Line(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
}

TEST(PickMenu, Layout) {
    StartMenu();
    ASSERT_EQ(Menu().how, headless::Outcome::Starved);   // waiting for a key, fully drawn

    // The inside is the item width plus 4: three cells for the hot key, one for the divider and 20
    // for the items. With both frames that is 26 columns, 10 to 35.
    const std::string h24(24, '\xCD'), h20(20, '\xCD'), h3(3, '\xCD');
    const std::string rows[] = {
        Line({"\xC9", h24, "\xBB"}),
        Line({"\xBA", std::string(10, ' '), "MAIN", std::string(10, ' '), "\xBA"}),
        Line({"\xCC", h3, "\xCB", h20, "\xB9"}),
        Line({"\xBA O \xBA", "\x10" "Open" "\x11", std::string(14, ' '), "\xBA"}),
        Line({"\xBA E \xBA", " Edit ", std::string(14, ' '), "\xBA"}),
        Line({"\xBA Q \xBA", " Quit ", std::string(14, ' '), "\xBA"}),
        Line({"\xC8", h3, "\xCA", h20, "\xBC"}),
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(headless::RowText(5 + i, 10, 35), rows[i]) << "row " << 5 + i;

    EXPECT_EQ(headless::CellAttr(5, 10), 0x1F);    // frame
    EXPECT_EQ(headless::CellAttr(6, 11), 0x1E);    // title line
    EXPECT_EQ(headless::CellAttr(6, 21), 0x1E);
    EXPECT_EQ(headless::CellAttr(8, 12), 0x1F);    // hot key
    EXPECT_EQ(headless::CellAttr(8, 15), 0x1F);    // pointer
    EXPECT_EQ(headless::CellAttr(8, 16), 0x4F);    // selected item
    EXPECT_EQ(headless::CellAttr(8, 19), 0x4F);
    EXPECT_EQ(headless::CellAttr(9, 16), 0x1F);    // other item
    // The drop shadow: row 12 from column 11 and column 36 from row 6.
    EXPECT_EQ(headless::RowText(12, 11, 36), std::string(26, ' '));
    EXPECT_EQ(headless::CellAttr(12, 11), 0x07);
    EXPECT_EQ(headless::CellAttr(6, 36), 0x07);
    EXPECT_EQ(WindowCount, 1);
    EXPECT_EQ(ShowWrites, 1);
}

// The choice and the selection left behind are kept apart because they can differ: a hot key
// returns its item without moving MenuSelection, and Esc returns 0x1B and leaves the selection
// where it was.
struct KeyCase {
    const char* what;
    uint8_t selection;   // MenuSelection at the call
    std::vector<Key> keys;
    uint8_t choice;
    uint8_t selectionAfter;
};

TEST(PickMenu, Keys) {
    const KeyCase cases[] = {
        {"Enter takes the selection", 2, {Enter}, 2, 2},
        {"Up from the first wraps to the last", 1, {Up, Enter}, 3, 3},
        {"Down from the last wraps to the first", 3, {Down, Enter}, 1, 1},
        {"Down moves on", 1, {Down, Down, Enter}, 3, 3},
        {"Home", 3, {Home, Enter}, 1, 1},
        {"End", 1, {End, Enter}, 3, 3},
        {"a hot key in lower case", 1, {Char('e')}, 2, 1},
        {"a hot key in upper case", 3, {Char('E')}, 2, 3},
        {"other keys do nothing", 2, {Char('x'), Left, Enter}, 2, 2},
        {"Esc", 2, {Esc}, 0x1B, 2},
        {"selection 0 starts on the first", 0, {Enter}, 1, 1},
        {"selection above N starts on the first", 7, {Enter}, 1, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartMenu(c.keys);
        // Must follow StartMenu, which boots the machine again. The values 0 and 7 lie outside 1
        // to 3 and make the menu begin on item 1.
        MenuSelection = c.selection;
        const Called called = Menu();
        ASSERT_EQ(called.how, headless::Outcome::Returned);
        EXPECT_EQ(called.choice, c.choice);
        EXPECT_EQ(MenuSelection, c.selectionAfter);
        EXPECT_EQ(WindowCount, 1);
        EXPECT_EQ(ShowWrites, 1);
    }
}

TEST(PickMenu, TitleCentredInTheTitleBox) {
    struct Case {
        uint8_t width;
        const char* title;
        const char* interior;   // the width + 4 cells between the frames
    };
    // The title is centred over the width plus 4 cells, and an odd blank goes to the right: width
    // 5 gives 9 cells, so "AB" has 3 blanks before it and 4 behind. With width 3 there are 7
    // cells, one blank and six letters of the long title.
    const Case cases[] = {
        {5, "AB", "   AB    "},
        {4, "ABCD", "  ABCD  "},
        {3, "LONGTITLE", " LONGTI"},   // longer than the width: from the second cell, cut at the frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        StartMenu({Esc});
        const char* const items[] = {c.title, "O", "E", "Q", nullptr};
        headless::Run([&] { MenuSelect(5, 10, c.width, items, 1); });
        // Column of the right frame. For the width of 20 used elsewhere this gives 10 + 20 + 5 =
        // 35.
        const int right = 10 + c.width + 5;
        EXPECT_EQ(headless::RowText(6, 10, right), Line({"\xBA", c.interior, "\xBA"}));
        EXPECT_EQ(headless::CellAttr(6, 11), 0x1E);
        EXPECT_EQ(headless::CellAttr(6, right - 1), 0x1E);
    }
}

TEST(PickMenu, HotKeysComeBeforeEnterEscAndMovement) {
    StartMenu({Enter, Esc, Char('q')});
    MenuHotKeys[3] = 0x0D;   // takes Enter over
    MenuHotKeys[1] = 0x1B;   // takes Esc over
    MenuHotKeys[2] = 'q';    // lower case: shown as Q, never matches
    // Item 2 is selected so that the results can be told apart: Enter taken as a plain Enter would
    // return 2, but as the hot key of item 3 it returns 3. Esc likewise returns 1 instead of 0x1B.
    MenuSelection = 2;
    EXPECT_EQ(Menu().choice, 3);
    EXPECT_EQ(Menu(0).choice, 1);
    EXPECT_EQ(headless::CellChar(9, 12), 'Q');
    EXPECT_EQ(Menu(0).how, headless::Outcome::Starved);   // q did not choose
}

TEST(PickMenu, SecondCallWithoutDrawing) {
    // Leaves MenuSelection at 2, so the second call must put its pointer on Edit in row 9 and show
    // Open in row 8 as not selected.
    StartMenu({Down, Enter});
    EXPECT_EQ(Menu().choice, 2);
    // Marks where the second call must not draw, and a hot key it must write again.
    WriteTextAbs("####", 6, 21, 0x70);
    WriteTextAbs("####", 10, 16, 0x70);
    WriteTextAbs("#", 8, 12, 0x70);

    ASSERT_EQ(Menu(0).how, headless::Outcome::Starved);
    EXPECT_EQ(WindowCount, 1);
    EXPECT_EQ(headless::RowText(6, 21, 24), "####");
    EXPECT_EQ(headless::RowText(10, 16, 19), "####");
    EXPECT_EQ(headless::CellChar(8, 12), 'O');
    // The literal is split because a hex escape takes in every hex digit after it, and the E and d
    // of Edit are hex digits.
    EXPECT_EQ(headless::RowText(9, 15, 20), "\x10" "Edit" "\x11");
    EXPECT_EQ(headless::CellAttr(9, 16), 0x4F);
    EXPECT_EQ(headless::RowText(8, 15, 20), " Open ");
}

TEST(PickMenu, EscLeavesTheWindowOpenAndCloseWindowRestoresTheScreen) {
    StartMenu({Esc});
    const testlib::Screen before = testlib::Snapshot();
    EXPECT_EQ(Menu().choice, 0x1B);
    EXPECT_EQ(WindowCount, 1);
    // MenuSelect leaves its window to the caller. Only this call brings back the cells under the
    // menu and its shadow.
    CloseWindow();
    EXPECT_EQ(testlib::Snapshot(), before);
}

TEST(PickMenu, FrameFlagKept) {
    struct Case {
        uint8_t before, after;
    };
    // The menu is framed even when the flag was 0, and 0 is put back afterwards. A 2 does not come
    // back as it was but as 1.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        StartMenu({Enter});
        FrameFlag = c.before;
        Menu();
        EXPECT_EQ(headless::CellChar(5, 10), 0xC9);   // framed all the same
        EXPECT_EQ(FrameFlag, c.after);
    }
}

TEST(PickMenu, ClearMenuKeysLeavesEntryZero) {
    StartMenu();
    MenuHotKeys[0] = 'Z';
    ClearMenuKeys();
    EXPECT_EQ(MenuHotKeys[0], 'Z');
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(MenuHotKeys[i], 0) << i;
}

}  // namespace
