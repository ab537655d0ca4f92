// SPDX-License-Identifier: MIT
// The page: 15 rows of text lines or hex lines with the end-of-file line after
// the last one, scrolling by one line, and the numbers of the status row.
#include <cstring>

#include "library/screen/screen.h"
#include "library/window/window.h"
#include "viewer/viewer.h"

// Draws the page by 1-based line number: DrawPage fills it from a given top line, while
// ScrollForward and ScrollBack move what is there and draw one new row. Both ways go through
// DrawLine, which picks text or hex from TextMode. Numbers pass through the shared NumberText
// buffer, so a formatted number has to be written out before the next one is formatted.
char LineText[LineTextChars + 1];
uint8_t HexLineBytes[17];
char NumberText[12];

// Digits come out lowest first and are copied back in reverse after the fill: 480 with width 5 and
// '.' gives "..480". The do loop makes zero print as "0", and the fill stops at 11 characters to
// leave room for the terminator.
void FormatNumber(uint32_t value, uint8_t width, char fill) {
    char digits[11];
    uint8_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    uint8_t out = 0;
    while (out + n < width && out + n < sizeof NumberText - 1) NumberText[out++] = fill;
    while (n > 0) NumberText[out++] = digits[--n];
    NumberText[out] = 0;
}

namespace {

const char* EndOfFileLine() { return FixedForDisplay == 0 ? EndOfTextMarker : EndOfNonTextMarker; }

void DrawLine(uint16_t n, uint8_t row) {
    if (TextMode == 1) {
        // A line ends where the next one starts, so entry n + 1 of LineStart must be set even for
        // the last line.
        DrawTextLine(FileImage.LineStart[n], static_cast<uint16_t>(FileImage.LineStart[n + 1] - 1), row);
    } else {
        DrawHexLine(n, row);
    }
}

}  // namespace

void DrawPage(uint16_t first) {
    ShowOff();
    ClearBox(5, 1, 19, 80, AttrPage);
    for (uint8_t r = 1; r <= PageRows; ++r) {
        const uint16_t n = static_cast<uint16_t>(first + r - 1);
        if (n > FileImage.LineCount) {
            WriteText(EndOfFileLine(), r, 1, AttrPage);
            break;
        }
        DrawLine(n, r);
    }
    ShowOn();
}

// Bytes are shown as they are, one per cell; the copy stops at a NUL.
void DrawTextLine(uint16_t start, uint16_t end, uint8_t row) {
    // Drops the CR LF: a line "abc" at 0 has its successor at 5, so end is 4 and the length 3.
    uint16_t length = static_cast<uint16_t>(end - start - 1);
    if (length > LineTextChars) length = LineTextChars;
    uint16_t k = 0;
    while (k < length && start + k < ImageBytes && FileImage.Bytes[start + k] != 0) {
        LineText[k] = static_cast<char>(FileImage.Bytes[start + k]);
        ++k;
    }
    LineText[k] = 0;
    WriteText(LineText, row, 1, AttrPage);
}

void DrawHexLine(uint16_t n, uint8_t row) {
    static const char HexDigits[] = "0123456789ABCDEF";
    const uint8_t wasShowing = ShowWrites;
    ShowOff();
    const uint32_t offset = 16u * (n - 1u);
    uint32_t count = 16;
    if (offset + 16 > ImageBytes) count = offset < ImageBytes ? ImageBytes - offset : 0;
    // Positions beyond the image show as zero bytes, like those past ByteCount.
    std::memset(HexLineBytes, 0, sizeof HexLineBytes);
    std::memcpy(&HexLineBytes[1], &FileImage.Bytes[offset < ImageBytes ? offset : 0], count);

    const uint8_t screenRow = static_cast<uint8_t>(4 + row);
    FormatNumber(offset, 5, '.');
    WriteTextAbs(NumberText, screenRow, 1, AttrHeading);
    WriteTextAbs(" ", screenRow, 59, AttrHeading);
    WriteTextAbs(" ", screenRow, 80, AttrHeading);
    for (uint8_t k = 1; k <= 16; ++k) {
        const uint8_t b = HexLineBytes[k];
        const char hex[3] = {HexDigits[b >> 4], HexDigits[b & 0x0F], 0};
        WriteText(hex, row, static_cast<uint8_t>(3 * k + 4), AttrPage);
        // Besides keeping control codes off the screen, the period stands in for a zero byte,
        // which would end this string early.
        const char shown[2] = {static_cast<char>(b < 0x20 ? '.' : b), 0};
        WriteText(shown, row, static_cast<uint8_t>(60 + k), AttrPage);
    }
    // When DrawPage calls with writes held back, they stay held back and its own ShowOn follows
    // the last row.
    if (wasShowing == 1) {
        ShowWrites = 1;
        ShowRowSpan(screenRow, 1, 80);
    }
}

void ScrollForward(uint16_t t) {
    const uint8_t switched = ShowWrites == 0 ? 1 : 0;
    if (switched == 1) ShowWrites = 1;
    ScrollBox(1, 5, 1, 19, 80, 1, AttrPage);
    if (t + 14 <= FileImage.LineCount) {
        DrawLine(static_cast<uint16_t>(t + 14), PageRows);
    } else {
        WriteText(EndOfFileLine(), static_cast<uint8_t>(FileImage.LineCount - t + 2), 1, AttrPage);
    }
    if (switched == 1) ShowOff();
}

void ScrollBack(uint16_t t) {
    const uint8_t switched = ShowWrites == 0 ? 1 : 0;
    if (switched == 1) ShowWrites = 1;
    ScrollBox(2, 5, 1, 19, 80, 1, AttrPage);
    // The scroll has moved the other lines down by one row, so row 1 is all that needs drawing.
    if (t >= 1) DrawLine(t, 1);
    if (switched == 1) ShowOff();
}

void ShowTopLine() {
    // Five columns hold the largest 16-bit number, and the padding wipes digits left by a longer
    // one.
    FormatNumber(TopLine, 5, ' ');
    WriteTextAbs(NumberText, 3, 24, AttrValue);
}

void ShowCounts() {
    const uint8_t wasShowing = ShowWrites;
    ShowOff();
    ShowTopLine();
    WriteTextAbs("Total memory used..", 3, 45, AttrLabel);
    FormatNumber(FileImage.LineCount, 0, ' ');
    WriteTextAbs(NumberText, 3, 35, AttrValue);
    FormatNumber(FileImage.ByteCount, 0, ' ');
    WriteTextAbs(NumberText, 3, 65, AttrValue);
    if (wasShowing == 1) ShowOn();
}
