// SPDX-License-Identifier: MIT
// The key loop: moving through the file, changing modes, the go-to dialog and
// the exit prompt.
#include "library/screen/screen.h"
#include "library/window/window.h"
#include "viewer/viewer.h"

namespace {

constexpr uint16_t PageStep = 15;
constexpr uint16_t EndViewBack = 12;   // the end view starts 12 lines before the last line

uint16_t Add(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a + b); }
uint16_t Sub(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a - b); }

// A key that moves through the file: the new top line (wrapping round at either end)
// and its page, which Up and Down scroll by one line where they do not wrap; false
// for any other key.
bool MoveByKey(uint8_t key) {
    const uint16_t lines = FileImage.LineCount;
    switch (key) {
    case KeyPgDn:
        TopLine = Add(TopLine, PageStep) <= lines ? Add(TopLine, PageStep) : 1;
        break;
    case KeyPgUp:
        if (TopLine > PageStep) {
            TopLine = Sub(TopLine, PageStep);
        } else {
            TopLine = lines > EndViewBack ? Sub(lines, EndViewBack) : 1;
        }
        break;
    case KeyUp:
        if (TopLine > 1) {
            TopLine = Sub(TopLine, 1);
            ScrollBack(TopLine);
            return true;
        }
        TopLine = lines > 1 ? lines : 1;
        break;
    case KeyDown:
        if (Add(TopLine, 1) <= lines) {
            TopLine = Add(TopLine, 1);
            ScrollForward(TopLine);
            return true;
        }
        TopLine = 1;
        break;
    case KeyHome:
        TopLine = 1;
        break;
    case KeyEnd:
        TopLine = lines > EndViewBack ? Sub(lines, EndViewBack) : 1;
        break;
    default:
        return false;
    }
    DrawPage(TopLine);
    return true;
}

// Acts on one key of the loop; every key not named here is ignored.
void ActOnKey(uint8_t key) {
    if (MoveByKey(key)) return;
    switch (key) {
    case KeyEsc:
        ExitPrompt();
        break;
    case KeyAltG:
        GoToLineDialog();
        DrawPage(TopLine);
        break;
    case KeyAltH:
        if (TextMode == 1) {
            CloseWindow();   // the page window; the mode change opens a new one
            SwitchToHex();
            TopLine = 1;
        }
        DrawPage(TopLine);
        break;
    case KeyAltT:
        if (HexMode == 1) {
            CloseWindow();
            SwitchToText();
            TopLine = 1;
        }
        DrawPage(TopLine);
        break;
    case KeyF1:
        ShowHelp();
        break;
    case KeyAltA:
        ShowAbout();
        break;
    default:
        break;
    }
}

// The steps after the mode flags are set, alike for both directions.
void RebuildForMode() {
    ShowChangingModes();
    ShowOff();
    CloseWindow();
    DrawViewScreen();
    if (HexMode == 1) {
        CountHexLines();
    } else {
        IndexTextLines();
    }
    ShowCounts();
    ShowOn();
}

}  // namespace

void KeyLoop() {
    TopLine = 1;
    LoadFileImage();
    if (FileImage.ByteCount < FileSize) ShowTooBig();
    DrawPage(TopLine);
    for (;;) {
        ShowTopLine();
        ActOnKey(ReadKeyDos());
    }
}

void SwitchToHex() {
    HexMode = 1;
    TextMode = 0;
    RebuildForMode();
}

void SwitchToText() {
    HexMode = 0;
    TextMode = 1;
    RebuildForMode();
}

void ShowChangingModes() {
    ShowOff();
    OpenWindow(10, 18, 12, 62, AttrMessage);
    WriteText(" Changing Modes - One Moment Please... ", 1, 1, AttrMessage);
    ShowOn();
}

// Blanks before the number are skipped and one sign is allowed; reading stops at
// the first character that is not a digit.
uint16_t ReadLineNumber(const char* text) {
    uint16_t i = 0;
    while (text[i] == ' ') ++i;
    uint8_t negative = 0;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-' ? 1 : 0;
        ++i;
    }
    uint32_t value = 0;
    uint8_t digits = 0;
    while (text[i] >= '0' && text[i] <= '9') {
        if (value <= 65535) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        digits = 1;
        ++i;
    }
    if (digits == 0 || value > 65535) return 0;
    if (negative == 1) return 65535;
    return static_cast<uint16_t>(value);
}

void GoToLineDialog() {
    uint16_t value = TopLine;
    ShowOff();
    OpenWindow(8, 15, 14, 65, AttrMessage);
    WriteText("Select the line number to Go To. It must be", 1, 2, AttrMessage);
    WriteText("within the range shown below.", 2, 2, AttrMessage);
    WriteText("Acceptable range is 1 to      ", 3, 2, AttrMessage);
    FormatNumber(FileImage.LineCount, 0, ' ');
    WriteText(NumberText, 3, 27, AttrMessage);
    WriteText("Go to line? ", 4, 2, AttrMessage);
    WriteText("Press ENTER when complete or ESC to abort Go To.", 5, 2, AttrMessage);
    ShowOn();
    for (;;) {
        FormatNumber(value, 0, ' ');
        CursorOn();
        const uint8_t key = InputLine(NumberText, 5, 4, 15, AttrPage);
        CursorOff();
        if (key == KeyEsc) break;
        if (key == KeyEnter) {
            value = ReadLineNumber(NumberText);
            if (value >= 1 && value <= FileImage.LineCount) {
                TopLine = value;
                break;
            }
            value = TopLine;
            Beep(1);
        }
    }
    CloseWindow();
}

void ExitPrompt() {
    ShowOff();
    OpenWindow(11, 22, 13, 58, AttrMessage);
    WriteText("Exit? (Y/N) - default is N...", 1, 3, AttrMessage);
    ShowOn();
    const uint8_t key = WaitKey();
    CloseWindow();
    if (UpperAscii(key) == 'Y') ExitViewer();
}
