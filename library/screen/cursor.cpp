// SPDX-License-Identifier: MIT
// The hardware cursor through the BIOS video service, and the border colour.
#include "library/screen/screen.h"

uint8_t CursorVisible;

namespace {

void SetCursorType(uint8_t start, uint8_t end) {
    SetHighByte(ServiceRegs.AX, 0x01);
    SetHighByte(ServiceRegs.CX, start);
    SetLowByte(ServiceRegs.CX, end);
    CallService(0x10);
}

}  // namespace

void CursorOff() {
    SetCursorType(0x20, 0x00);  // bit 5 of the start line: no cursor
    CursorVisible = 0;
    RestoreRegSegs();
}

void CursorOn() {
    // An underline on the last scan line: 8-line cells on colour, 14-line on mono.
    const uint8_t line = VideoSegment == 0xB800 ? 0x07 : 0x0D;
    SetCursorType(line, line);
    CursorVisible = 1;
    RestoreRegSegs();
}

void SetCursorPos(uint8_t row, uint8_t col) {
    if (row >= 1 && row <= 25) {
        row = static_cast<uint8_t>(row - 1);
    } else {
        row = 0;
        Beep(1);
    }
    if (col >= 1 && col <= 80) {
        col = static_cast<uint8_t>(col - 1);
    } else {
        col = 0;
        Beep(1);
    }
    // A register block of its own, so that the shared one is left alone.
    CpuRegs regs{};
    regs.DS = regs.ES = SavedRegDS;
    regs.AX = 0x0F00;
    CallInterrupt(0x10, regs);
    const uint8_t page = HighByte(regs.BX);
    regs = CpuRegs{};
    regs.DS = regs.ES = SavedRegDS;
    regs.AX = 0x0200;
    regs.BX = MakeWord(page, 0);
    regs.DX = MakeWord(row, col);
    CallInterrupt(0x10, regs);
}

void SetBorder(uint8_t colour) {
    if (colour > 15) {
        Beep(1);
        return;
    }
    PortOut(0x3D9, colour);
}
