// SPDX-License-Identifier: MIT
// InputLine: one edited line of text in a field on the screen, placed relative
// to the top window when one is open.
#include "library/screen/screen.h"
#include "library/window/line_editor.h"
#include "library/window/window.h"

uint8_t InputLine(char* buffer, uint8_t maxlen, uint8_t row, uint8_t col, uint8_t attr) {
    if (WindowCount > 0) {
        const uint16_t n = WindowCount;
        if (attr == 0) attr = WinAttr[n];
        row = static_cast<uint8_t>(row + WinTop[n]);
        col = static_cast<uint8_t>(col + WinLeft[n]);
    }
    SetCursorPos(row, col);
    // The editor takes its colour from the cell under the cursor, so this one
    // cell colours the whole field.
    FillChar(' ', row, col, 1, attr);
    uint8_t key;
    do {   // a 0 (Ctrl-2) ends the editor; it starts again on the same text
        SetCursorPos(row, col);
        key = EditLine(buffer, maxlen, EditLineFlags);
    } while (key == 0);
    // The editor wrote to the display behind the buffer's back.
    CaptureScreen();
    return key;
}
