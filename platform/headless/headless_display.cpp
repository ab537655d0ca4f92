// SPDX-License-Identifier: MIT
// Reading the headless machine's display memory and BIOS cursor, and keys for characters.
#include <cstring>

#include "platform/headless/headless.h"

#include "platform/machine/bios_video.h"

namespace headless {
namespace {

// Cells are addressed 80 to the row, as the library lays out the screen.
const uint8_t* CellAt(int row, int col) {
    return DisplayMemory() + ((row - 1) * 80 + (col - 1)) * 2;
}

// Scan codes of the printable characters 20h-7Eh on the PC keyboard.
constexpr uint8_t PrintableScans[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ' '-'/'
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                                      // '0'-'9'
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                                        // ':'-'@'
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,                    // 'A'-'M'
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                    // 'N'-'Z'
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                                              // '['-'`'
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,                    // 'a'-'m'
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                    // 'n'-'z'
    0x1A, 0x2B, 0x1B, 0x29,                                                                          // '{'-'~'
};

}  // namespace

Key Char(char c) {
    uint8_t ch = static_cast<uint8_t>(c);
    uint8_t scan = (ch >= 0x20 && ch <= 0x7E) ? PrintableScans[ch - 0x20] : 0;
    return Key{ch, scan};
}

uint8_t CellChar(int row, int col) { return CellAt(row, col)[0]; }
uint8_t CellAttr(int row, int col) { return CellAt(row, col)[1]; }

std::string RowText(int row) { return RowText(row, 1, 80); }

std::string RowText(int row, int fromCol, int toCol) {
    std::string text;
    for (int col = fromCol; col <= toCol; ++col) text += static_cast<char>(CellChar(row, col));
    return text;
}

const uint8_t* Display() { return DisplayMemory(); }

int CursorRow() { return TheMachine.cursorRow + 1; }
int CursorCol() { return TheMachine.cursorCol + 1; }
bool CursorHidden() { return (TheMachine.cursorStart & 0x20) != 0; }
uint8_t CursorStartLine() { return TheMachine.cursorStart; }
uint8_t CursorEndLine() { return TheMachine.cursorEnd; }

}  // namespace headless
