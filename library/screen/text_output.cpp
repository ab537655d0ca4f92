// SPDX-License-Identifier: MIT
// Text writers on ScreenBuffer, the default attribute and the display readers.
#include <cstring>

#include "library/screen/screen.h"
#include "library/window/window.h"

uint8_t CurrentAttr;

namespace {

constexpr int BufferSize = static_cast<int>(sizeof ScreenBuffer);

// Byte offset of a cell; negative for row or column 0.
int CellOffset(int row, int col) { return ((row - 1) * 80 + (col - 1)) * 2; }

// Writes `len` characters of text from `offset` (cut at the screen's last cell,
// cells outside the buffer dropped) and shows them when ShowWrites is on.
void PutText(const char* text, int len, int offset, uint8_t attr) {
    if (offset < 0) return;
    if (offset + 2 * len > ScreenBytes) len = offset < ScreenBytes ? (ScreenBytes - offset) / 2 : 0;
    if (offset + 2 * len > BufferSize) len = offset < BufferSize ? (BufferSize - offset) / 2 : 0;
    if (len <= 0) return;
    for (int i = 0; i < len; ++i) {
        ScreenBuffer[offset + 2 * i] = static_cast<uint8_t>(text[i]);
        ScreenBuffer[offset + 2 * i + 1] = attr;
    }
    if (ShowWrites == 1) FlushSpan(static_cast<uint16_t>(offset), static_cast<uint16_t>(2 * len));
}

int TextLength(const char* text) {
    const size_t len = std::strlen(text);
    return len > 4000 ? 4000 : static_cast<int>(len);  // more never fits on a screen
}

}  // namespace

void SetColor(uint8_t fore, uint8_t back, uint8_t blink) {
    CurrentAttr = static_cast<uint8_t>(back * 16 + fore + (blink == 1 ? 0x80 : 0));
}

void WriteText(const char* text, uint8_t row, uint8_t col, uint8_t attr) {
    if (WindowCount > 0) {
        WriteTextWin(text, row, col, attr);
    } else {
        WriteTextAbs(text, row, col, attr);
    }
}

void WriteTextAbs(const char* text, uint8_t row, uint8_t col, uint8_t attr) {
    if (attr == 0) attr = CurrentAttr;
    if (row == 0 || col == 0) return;
    PutText(text, TextLength(text), CellOffset(row, col), attr);
}

void WriteTextWin(const char* text, uint8_t row, uint8_t col, uint8_t attr) {
    const uint16_t w = WindowCount < WindowSlots ? WindowCount : WindowSlots - 1;
    if (attr == 0) attr = WinAttr[w];
    const int absRow = WinTop[w] + row;
    const int absCol = WinLeft[w] + col;
    if (absRow >= WinBottom[w] || absCol >= WinRight[w]) return;
    int len = TextLength(text);
    if (absCol + len - 1 >= WinRight[w]) len = WinRight[w] - absCol;
    if (len == 0 || absRow == 0 || absCol == 0) return;
    PutText(text, len, CellOffset(absRow, absCol), attr);
}

void FillChar(uint8_t ch, uint8_t row, uint8_t col, uint8_t count, uint8_t attr) {
    if (attr == 0) attr = CurrentAttr;
    if (row == 0 || col == 0) return;
    const int offset = CellOffset(row, col);
    int n = count;
    if (offset + 2 * n > BufferSize) n = offset < BufferSize ? (BufferSize - offset) / 2 : 0;
    // A count of 0 writes nothing, but its empty flush still waits for the retrace.
    for (int i = 0; i < n; ++i) {
        ScreenBuffer[offset + 2 * i] = ch;
        ScreenBuffer[offset + 2 * i + 1] = attr;
    }
    if (ShowWrites == 1) FlushSpan(static_cast<uint16_t>(offset), static_cast<uint16_t>(2 * n));
}

void ClearRowSpan(uint8_t row, uint8_t fromCol, uint8_t toCol, uint8_t attr) {
    if (attr == 0) attr = CurrentAttr;
    FillChar(' ', row, fromCol, static_cast<uint8_t>(toCol - fromCol + 1), attr);
}

namespace {

// A byte of display memory at a cell, 0 for a position outside the buffer's extent.
uint8_t DisplayByte(uint8_t row, uint8_t col, int which) {
    const int offset = CellOffset(row, col) + which;
    if (row == 0 || col == 0 || offset >= BufferSize) return 0;
    return *PcMemory(VideoSegment, static_cast<uint16_t>(offset));
}

}  // namespace

uint8_t ReadScreenChar(uint8_t row, uint8_t col) { return DisplayByte(row, col, 0); }

uint8_t ReadScreenAttr(uint8_t row, uint8_t col) { return DisplayByte(row, col, 1); }
