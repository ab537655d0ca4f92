// The pick menu: a framed window with a title box, a hot-key column and the
// item list; the selected item is highlighted between two pointers.
#include "library/screen/screen.h"
#include "library/window/window.h"

namespace {

constexpr int TitleLineLength = 67;

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }

uint8_t Length(const char* text) {
    uint8_t n = 0;
    while (text[n] != 0 && n < 255) ++n;
    return n;
}

void WriteOneChar(uint8_t ch, uint8_t row, uint8_t col, uint8_t attr, bool absolute) {
    const char text[2] = {static_cast<char>(ch), 0};
    if (absolute) {
        WriteTextAbs(text, row, col, attr);
    } else {
        WriteText(text, row, col, attr);
    }
}

}  // namespace

uint8_t MenuSelect(uint8_t top, uint8_t left, uint8_t width, const char* const* items, uint8_t draw) {
    const uint8_t n = MenuItemCount;
    const uint8_t bottom = static_cast<uint8_t>(top + n + 3);
    const uint8_t right = static_cast<uint8_t>(left + width + 5);

    ShowOff();
    const uint8_t frameWas = FrameFlag;
    if (draw != 0) {
        FrameOn();   // the menu's window is always framed
        OpenWindow(top, left, bottom, right, MenuAttr);
        DrawFrame(top, left, static_cast<uint8_t>(top + 2), right, MenuAttr);
        DrawFrame(static_cast<uint8_t>(top + 2), left, bottom, static_cast<uint8_t>(left + 4), MenuAttr);
        WriteOneChar(0xCC, static_cast<uint8_t>(top + 2), left, MenuAttr, true);
        WriteOneChar(0xB9, static_cast<uint8_t>(top + 2), right, MenuAttr, true);
        WriteOneChar(0xCB, static_cast<uint8_t>(top + 2), static_cast<uint8_t>(left + 4), MenuAttr, true);
        WriteOneChar(0xCA, bottom, static_cast<uint8_t>(left + 4), MenuAttr, true);
    }
    if (frameWas != 0) {
        FrameOn();
    } else {
        FrameOff();
    }

    // The title centred on a line of blanks; the line holds at most 67 cells, so
    // a wider title box keeps the window's blanks beyond them.
    char line[TitleLineLength + 1];
    for (char& c : line) c = ' ';
    const char* title = items[0];
    const uint8_t titleLen = Length(title);
    int start = width >= titleLen ? (width - titleLen) / 2 + 2 : 1;
    for (int i = 0; i < titleLen && start + i < TitleLineLength; ++i) line[start + i] = title[i];
    int cut = width + 4;
    if (cut > TitleLineLength) cut = TitleLineLength;
    line[cut] = 0;
    if (draw != 0) WriteTextAbs(line, static_cast<uint8_t>(top + 1), static_cast<uint8_t>(left + 1), MenuTitleAttr);

    if (draw != 0) {
        for (uint8_t k = 1; items[k] != nullptr; ++k) WriteText(items[k], static_cast<uint8_t>(k + 2), 6, MenuAttr);
    }
    for (uint8_t i = 1; i <= n; ++i) WriteOneChar(Upper(MenuHotKeys[i]), static_cast<uint8_t>(i + 2), 2, MenuAttr, false);

    if (MenuSelection > n || MenuSelection == 0) MenuSelection = 1;
    ShowOn();

    for (;;) {
        const uint8_t s = MenuSelection;
        const uint8_t row = static_cast<uint8_t>(s + 2);
        const uint8_t after = static_cast<uint8_t>(6 + Length(items[s]));
        WriteText(items[s], row, 6, MenuHighlightAttr);
        WriteOneChar(0x10, row, 5, MenuAttr, false);
        WriteOneChar(0x11, row, after, MenuAttr, false);

        const uint8_t key = Upper(WaitKey());

        WriteText(items[s], row, 6, MenuAttr);
        WriteOneChar(' ', row, 5, MenuAttr, false);
        WriteOneChar(' ', row, after, MenuAttr, false);

        for (uint8_t i = 1; i <= n; ++i) {
            if (key == MenuHotKeys[i]) return i;
        }
        switch (key) {
        case KeyEnter:
            return MenuSelection;
        case KeyEsc:
            return KeyEsc;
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
}

void ClearMenuKeys() {
    for (uint8_t i = 1; i <= 30; ++i) MenuHotKeys[i] = 0;
}
