// SPDX-License-Identifier: MIT
// A small program for the terminal front end's end-to-end tests: frames, all
// 256 characters and all 16 colours in display memory, and the code of each
// key it reads shown on the bottom row. Esc twice ends it.
//
//   terminal_demo [--end-key=HH] [--code=N] [--message=TEXT] [--beep]
//                 [--show-cursor] [--memory-ok]
// --end-key: the character code (hex) of a key that ends it too; --code: its exit
// code; --message: written through DOS character output at the start;
// --show-cursor: an underline cursor at row 20, column 30 (else hidden);
// --memory-ok: runs without a terminal (screen in memory only).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/pc.h"
#include "platform/terminal/terminal.h"

namespace {

int endKey = -1;
int exitCode = 0;
const char* message = nullptr;
bool beep = false;
bool showCursor = false;
uint16_t videoSegment = 0xB800;

void Put(int row, int col, uint8_t ch, uint8_t attr) {
    uint8_t* cell = PcMemory(videoSegment, static_cast<uint16_t>(((row - 1) * 80 + (col - 1)) * 2));
    cell[0] = ch;
    cell[1] = attr;
}

void PutText(int row, int col, const char* text, uint8_t attr) {
    for (; *text; ++text, ++col) Put(row, col, static_cast<uint8_t>(*text), attr);
}

void Fill(int row, int fromCol, int toCol, uint8_t ch, uint8_t attr) {
    for (int col = fromCol; col <= toCol; ++col) Put(row, col, ch, attr);
}

void Frame(int top, int left, int bottom, int right, const uint8_t* parts, uint8_t attr) {
    // parts: top-left, horizontal, top-right, vertical, bottom-left, bottom-right
    Put(top, left, parts[0], attr);
    Fill(top, left + 1, right - 1, parts[1], attr);
    Put(top, right, parts[2], attr);
    for (int row = top + 1; row < bottom; ++row) {
        Put(row, left, parts[3], attr);
        Put(row, right, parts[3], attr);
    }
    Put(bottom, left, parts[4], attr);
    Fill(bottom, left + 1, right - 1, parts[1], attr);
    Put(bottom, right, parts[5], attr);
}

uint8_t ReadKeyByte() {
    CpuRegs regs{};
    regs.AX = 0x0800;
    CallInterrupt(0x21, regs);
    return LowByte(regs.AX);
}

void CharOut(uint8_t ch) {
    CpuRegs regs{};
    regs.AX = 0x0200;
    regs.DX = ch;
    CallInterrupt(0x21, regs);
}

void Tone(uint16_t divisor) {
    PortOut(0x43, 0xB6);
    PortOut(0x42, LowByte(divisor));
    PortOut(0x42, HighByte(divisor));
    PortOut(0x61, static_cast<uint8_t>(PortIn(0x61) | 0x03));
    // A short busy wait, as the tone's length.
    for (int i = 0; i < 2000; ++i) PortIn(0x61);
    PortOut(0x61, static_cast<uint8_t>(PortIn(0x61) & 0xFC));
}

void DrawScreen() {
    static const uint8_t doubleFrame[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
    static const uint8_t singleFrame[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
    Frame(1, 1, 4, 40, doubleFrame, 0x1F);
    Fill(2, 2, 39, ' ', 0x1F);
    Fill(3, 2, 39, ' ', 0x1F);
    PutText(2, 3, "TALLOWCREST terminal demo", 0x1E);
    PutText(3, 3, "Esc Esc ends", 0x1F);
    Frame(1, 42, 4, 80, singleFrame, 0x07);
    PutText(2, 44, "single frame", 0x07);
    Put(3, 42, 0xC3, 0x07);  // a row of tees and a cross
    Fill(3, 43, 79, 0xC4, 0x07);
    Put(3, 61, 0xC5, 0x07);
    Put(3, 80, 0xB4, 0x07);

    // All 256 characters, 32 to a row.
    for (int r = 0; r < 8; ++r) {
        char label[8];
        std::snprintf(label, sizeof label, "%02X: ", r * 32);
        PutText(6 + r, 1, label, 0x07);
        for (int i = 0; i < 32; ++i) Put(6 + r, 5 + i, static_cast<uint8_t>(r * 32 + i), 0x07);
    }

    // The 16 foreground colours on black, then the 8 backgrounds under white.
    for (int c = 0; c < 16; ++c) {
        char text[8];
        std::snprintf(text, sizeof text, " Fg%X ", c);
        PutText(15, 1 + c * 5, text, static_cast<uint8_t>(c));
    }
    for (int c = 0; c < 8; ++c) {
        char text[12];
        std::snprintf(text, sizeof text, "  Bg%X     ", c);
        PutText(16, 1 + c * 10, text, static_cast<uint8_t>(c << 4 | 0x0F));
    }
    PutText(17, 1, "BLINK", 0x8E);
    PutText(20, 1, "Type keys; Esc Esc ends.", 0x07);
    Fill(25, 1, 80, ' ', 0x70);
    PutText(25, 1, "KEY #0: --", 0x70);
}

void ShowKey(int count, uint8_t ch, int scan) {
    char text[40];
    if (scan >= 0)
        std::snprintf(text, sizeof text, "KEY #%d: %02X %02X", count, ch, scan);
    else
        std::snprintf(text, sizeof text, "KEY #%d: %02X", count, ch);
    Fill(25, 1, 80, ' ', 0x70);
    PutText(25, 1, text, 0x70);
}

void SetCursor() {
    CpuRegs regs{};
    regs.AX = 0x0100;
    regs.CX = showCursor ? 0x0607 : 0x2000;
    CallInterrupt(0x10, regs);
    regs = CpuRegs{};
    regs.AX = 0x0200;
    regs.DX = MakeWord(19, 29);
    CallInterrupt(0x10, regs);
}

void DemoMain() {
    CpuRegs regs{};
    regs.AX = 0x0F00;
    CallInterrupt(0x10, regs);
    videoSegment = LowByte(regs.AX) == 7 ? 0xB000 : 0xB800;
    DrawScreen();
    SetCursor();
    if (message) {
        for (const char* p = message; *p; ++p) CharOut(static_cast<uint8_t>(*p));
        CharOut(0x0D);
        CharOut(0x0A);
        SetCursor();
    }
    if (beep)
        for (uint16_t divisor : {uint16_t{7697}, uint16_t{9943}, uint16_t{11931}}) Tone(divisor);

    int count = 0;
    bool lastWasEsc = false;
    for (;;) {
        uint8_t ch = ReadKeyByte();
        int scan = ch == 0 ? ReadKeyByte() : -1;
        ShowKey(++count, ch, scan);
        if (ch == endKey && scan < 0) break;
        if (ch == 0x1B && scan < 0) {
            if (lastWasEsc) break;
            lastWasEsc = true;
        } else {
            lastWasEsc = false;
        }
    }
    regs = CpuRegs{};
    regs.AX = MakeWord(0x4C, static_cast<uint8_t>(exitCode));
    CallInterrupt(0x21, regs);
    PcEndReturned();
}

}  // namespace

int main(int argc, char** argv) {
    bool memoryOk = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--end-key=", 10) == 0) endKey = static_cast<int>(std::strtol(arg + 10, nullptr, 16));
        else if (std::strncmp(arg, "--code=", 7) == 0) exitCode = std::atoi(arg + 7);
        else if (std::strncmp(arg, "--message=", 10) == 0) message = arg + 10;
        else if (std::strcmp(arg, "--beep") == 0) beep = true;
        else if (std::strcmp(arg, "--show-cursor") == 0) showCursor = true;
        else if (std::strcmp(arg, "--memory-ok") == 0) memoryOk = true;
    }
    char* programArgs[] = {argv[0], nullptr};
    return RunOnTerminal(1, programArgs, DemoMain, TerminalLaunch{"terminal_demo", !memoryOk});
}
