// SPDX-License-Identifier: MIT
// INT 10h on the display memory of the machine's mode, with the BIOS cursor of page 0; INT 12h.
#include "platform/machine/bios_video.h"

#include "platform/machine/machine.h"

namespace {

constexpr int Rows = 25;

int Columns() { return ScreenColumnsOfMode(TheMachine.videoMode); }

uint8_t* Cell(int row, int col) {
    return DisplayMemory() + (row * Columns() + col) * 2;
}

void BlankRowSpan(int row, int left, int right, uint8_t attr) {
    for (int col = left; col <= right; ++col) {
        uint8_t* cell = Cell(row, col);
        cell[0] = 0x20;
        cell[1] = attr;
    }
}

void CopyRowSpan(int fromRow, int toRow, int left, int right) {
    for (int col = left; col <= right; ++col) {
        uint8_t* from = Cell(fromRow, col);
        uint8_t* to = Cell(toRow, col);
        to[0] = from[0];
        to[1] = from[1];
    }
}

// Scrolls the rectangle by `lines` (0 or more than its height blanks it), up or down.
void Scroll(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right) {
    if (bottom > Rows - 1) bottom = Rows - 1;
    if (right > Columns() - 1) right = Columns() - 1;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    if (up) {
        for (int row = top; row + lines <= bottom; ++row) CopyRowSpan(row + lines, row, left, right);
        for (int row = bottom - lines + 1; row <= bottom; ++row) BlankRowSpan(row, left, right, attr);
    } else {
        for (int row = bottom; row - lines >= top; --row) CopyRowSpan(row - lines, row, left, right);
        for (int row = top; row < top + lines; ++row) BlankRowSpan(row, left, right, attr);
    }
    // The front end may move what it shows instead of drawing every moved cell anew.
    if (lines < height) TheMachine.devices.scrolled(up, lines, attr, top, left, bottom, right);
}

// The cursor's cell, or null when the cursor stands outside the screen.
uint8_t* CursorCell() {
    Machine& m = TheMachine;
    if (m.cursorRow >= Rows || m.cursorCol >= Columns()) return nullptr;
    return Cell(m.cursorRow, m.cursorCol);
}

// Function 09h: count copies of the character from the cursor on, to the end of the page at most.
void WriteCharAttr(uint8_t ch, uint8_t attr, uint16_t count) {
    Machine& m = TheMachine;
    if (m.cursorRow >= Rows || m.cursorCol >= Columns()) return;
    int cell = m.cursorRow * Columns() + m.cursorCol;
    for (int i = 0; i < count && cell < Rows * Columns(); ++i, ++cell) {
        DisplayMemory()[cell * 2] = ch;
        DisplayMemory()[cell * 2 + 1] = attr;
    }
}

}  // namespace

void BiosVideo(CpuRegs& regs) {
    Machine& m = TheMachine;
    uint8_t page = HighByte(regs.BX);
    switch (HighByte(regs.AX)) {
    case 0x01:
        m.cursorStart = HighByte(regs.CX);
        m.cursorEnd = LowByte(regs.CX);
        break;
    case 0x02:
        if (page == 0) {
            m.cursorRow = HighByte(regs.DX);
            m.cursorCol = LowByte(regs.DX);
        }
        break;
    case 0x03:
        regs.CX = MakeWord(m.cursorStart, m.cursorEnd);
        regs.DX = page == 0 ? MakeWord(m.cursorRow, m.cursorCol) : 0;
        break;
    case 0x06:
    case 0x07:
        Scroll(HighByte(regs.AX) == 0x06, LowByte(regs.AX), HighByte(regs.BX),
               HighByte(regs.CX), LowByte(regs.CX), HighByte(regs.DX), LowByte(regs.DX));
        break;
    case 0x08:
        if (uint8_t* cell = CursorCell(); cell && page == 0) regs.AX = MakeWord(cell[1], cell[0]);
        break;
    case 0x09:
        if (page == 0) WriteCharAttr(LowByte(regs.AX), LowByte(regs.BX), regs.CX);
        break;
    case 0x0E:
        BiosTeletype(LowByte(regs.AX));
        break;
    case 0x0F:
        regs.AX = MakeWord(ScreenColumnsOfMode(m.videoMode), m.videoMode);
        SetHighByte(regs.BX, 0);
        break;
    default:
        break;
    }
}

void BiosTeletype(uint8_t ch) {
    Machine& m = TheMachine;
    int columns = Columns();
    if (m.cursorRow >= Rows) m.cursorRow = Rows - 1;
    if (m.cursorCol >= columns) m.cursorCol = static_cast<uint8_t>(columns - 1);
    switch (ch) {
    case 0x07:  // the bell makes no mark on the display
        return;
    case 0x08:
        if (m.cursorCol > 0) --m.cursorCol;
        return;
    case 0x0D:
        m.cursorCol = 0;
        return;
    case 0x0A:
        break;
    default:
        Cell(m.cursorRow, m.cursorCol)[0] = ch;  // the cell keeps its attribute
        if (++m.cursorCol < columns) return;
        m.cursorCol = 0;
        break;
    }
    // A new line; at the bottom the screen moves up, the new line in the attribute under the cursor.
    if (m.cursorRow + 1 < Rows) {
        ++m.cursorRow;
    } else {
        Scroll(true, 1, Cell(m.cursorRow, m.cursorCol)[1], 0, 0, Rows - 1, columns - 1);
    }
}

void BiosMemorySize(CpuRegs& regs) {
    regs.AX = TheMachine.config.conventionalKb;
}

uint8_t* DisplayMemory() {
    uint16_t segment = TheMachine.videoMode == 7 ? MonoSegment : ColorSegment;
    return &TheMachine.memory[uint32_t{segment} * 16];
}

uint8_t ScreenColumnsOfMode(uint8_t mode) {
    return (mode == 0 || mode == 1) ? 40 : 80;
}

void InstallBios() {
    SetInterruptVector(0x10, [](CpuRegs& regs, const CallBuffers&) { BiosVideo(regs); });
    SetInterruptVector(0x12, [](CpuRegs& regs, const CallBuffers&) { BiosMemorySize(regs); });
}
