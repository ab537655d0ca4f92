// SPDX-License-Identifier: MIT
// The pick menu: a framed window with a title box, a hot-key column and the
// item list; the selected item is highlighted between two pointers.
#include "library/screen/screen.h"
#include "library/window/window.h"

namespace {

constexpr int TitleLineLength = 67;

void WriteOneChar(uint8_t ch, uint8_t row, uint8_t col, uint8_t attr, bool absolute) {
    const char text[2] = {static_cast<char>(ch), 0};
    if (absolute) {
        WriteTextAbs(text, row, col, attr);
    } else {
        WriteText(text, row, col, attr);
    }
}

// The window with the title box's frame and the hot-key column's frame, and the
// junctions where those frames meet the window's.
void DrawFrames(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    FrameOn();
    OpenWindow(top, left, bottom, right, MenuAttr);
    DrawFrame(top, left, static_cast<uint8_t>(top + 2), right, MenuAttr);
    DrawFrame(static_cast<uint8_t>(top + 2), left, bottom, static_cast<uint8_t>(left + 4), MenuAttr);
    WriteOneChar(0xCC, static_cast<uint8_t>(top + 2), left, MenuAttr, true);
    WriteOneChar(0xB9, static_cast<uint8_t>(top + 2), right, MenuAttr, true);
    WriteOneChar(0xCB, static_cast<uint8_t>(top + 2), static_cast<uint8_t>(left + 4), MenuAttr, true);
    WriteOneChar(0xCA, bottom, static_cast<uint8_t>(left + 4), MenuAttr, true);
}

// The title centred on a line of blanks; the line holds at most 67 cells, so
// a wider title box keeps the window's blanks beyond them.
void DrawTitle(uint8_t top, uint8_t left, uint8_t width, const char* title) {
    char line[TitleLineLength + 1];
    for (char& c : line) c = ' ';
    const uint8_t titleLen = ShortLength(title);
    const int start = width >= titleLen ? (width - titleLen) / 2 + 2 : 1;
    for (int i = 0; i < titleLen && start + i < TitleLineLength; ++i) line[start + i] = title[i];
    int cut = width + 4;
    if (cut > TitleLineLength) cut = TitleLineLength;
    line[cut] = 0;
    WriteTextAbs(line, static_cast<uint8_t>(top + 1), static_cast<uint8_t>(left + 1), MenuTitleAttr);
}

// Item s highlighted between the two pointers, or plain.
void MarkItem(const char* const* items, uint8_t s, bool selected) {
    const uint8_t row = static_cast<uint8_t>(s + 2);
    const uint8_t after = static_cast<uint8_t>(6 + ShortLength(items[s]));
    WriteText(items[s], row, 6, selected ? MenuHighlightAttr : MenuAttr);
    WriteOneChar(selected ? 0x10 : ' ', row, 5, MenuAttr, false);
    WriteOneChar(selected ? 0x11 : ' ', row, after, MenuAttr, false);
}

// The arrows go round from either end of the n items; Home and End go to them.
void MoveSelection(uint8_t key, uint8_t n) {
    const uint8_t s = MenuSelection;
    switch (key) {
    case KeyUp:
        MenuSelection = s == 1 ? n : static_cast<uint8_t>(s - 1);
        break;
    case KeyDown:
        MenuSelection = s == n ? 1 : static_cast<uint8_t>(s + 1);
        break;
    case KeyHome:
        MenuSelection = 1;
        break;
    case KeyEnd:
        MenuSelection = n;
        break;
    default:
        break;
    }
}

// Until a hot key, Enter or Esc: the item it picks, or KeyEsc.
uint8_t PickByKeys(const char* const* items, uint8_t n) {
    for (;;) {
        const uint8_t s = MenuSelection;
        MarkItem(items, s, true);
        const uint8_t key = UpperAscii(WaitKey());
        MarkItem(items, s, false);
        for (uint8_t i = 1; i <= n; ++i) {
            if (key == MenuHotKeys[i]) return i;
        }
        if (key == KeyEnter) return MenuSelection;
        if (key == KeyEsc) return KeyEsc;
        MoveSelection(key, n);
    }
}

}  // namespace

uint8_t MenuSelect(uint8_t top, uint8_t left, uint8_t width, const char* const* items, uint8_t draw) {
    const uint8_t n = MenuItemCount;
    ShowOff();
    // The menu's window is framed whatever the frame switch, which is then set
    // back on or off.
    const uint8_t frameWas = FrameFlag;
    if (draw != 0) DrawFrames(top, left, static_cast<uint8_t>(top + n + 3), static_cast<uint8_t>(left + width + 5));
    if (frameWas != 0) {
        FrameOn();
    } else {
        FrameOff();
    }
    if (draw != 0) {
        DrawTitle(top, left, width, items[0]);
        for (uint8_t k = 1; items[k] != nullptr; ++k) WriteText(items[k], static_cast<uint8_t>(k + 2), 6, MenuAttr);
    }
    for (uint8_t i = 1; i <= n; ++i) WriteOneChar(UpperAscii(MenuHotKeys[i]), static_cast<uint8_t>(i + 2), 2, MenuAttr, false);

    if (MenuSelection > n || MenuSelection == 0) MenuSelection = 1;
    ShowOn();
    return PickByKeys(items, n);
}

void ClearMenuKeys() {
    for (uint8_t i = 1; i <= 30; ++i) MenuHotKeys[i] = 0;
}
