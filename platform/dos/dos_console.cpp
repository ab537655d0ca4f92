// SPDX-License-Identifier: MIT
// DOS console: character output, direct console input, key input, version, program end.
#include "platform/dos/dos_console.h"

#include "platform/dos/unique_files.h"
#include "platform/machine/bios_video.h"
#include "platform/machine/machine.h"

namespace {

constexpr uint16_t ZeroFlag = 0x0040;

// DOS character output: on the display while the screen is up, always to the console.
void ConsoleWrite(uint8_t ch) {
    if (TheMachine.screenUp) BiosTeletype(ch);
    TheMachine.devices.consoleOut(ch);
}

// The next byte of keyboard input: a held second byte of an extended key, else the
// next key's character (0 for an extended key, whose scan code is then held back).
bool NextInputByte(uint8_t& byte, bool& fromKey) {
    Machine& m = TheMachine;
    if (m.pendingScan >= 0) {
        byte = static_cast<uint8_t>(m.pendingScan);
        m.pendingScan = -1;
        fromKey = false;
        return true;
    }
    if (m.keys.empty()) return false;
    uint16_t key = m.keys.front();
    m.keys.pop_front();
    byte = LowByte(key);
    if (byte == 0) m.pendingScan = HighByte(key);
    fromKey = true;
    return true;
}

// Function 06h with DL = FFh: a byte if one is ready (after a short idle wait), else ZF set.
void DirectInput(CpuRegs& regs) {
    uint8_t byte = 0;
    bool fromKey = false;
    bool got = NextInputByte(byte, fromKey);
    if (!got) {
        TheMachine.devices.waitInput(1);
        got = NextInputByte(byte, fromKey);
    }
    if (got) {
        SetLowByte(regs.AX, byte);
        regs.Flags &= static_cast<uint16_t>(~ZeroFlag);
    } else {
        SetLowByte(regs.AX, 0);
        regs.Flags |= ZeroFlag;
    }
}

// Function 08h: waits for a byte; a Ctrl-C key ends the program as DOS does.
void KeyInput(CpuRegs& regs) {
    uint8_t byte = 0;
    bool fromKey = false;
    while (!NextInputByte(byte, fromKey)) TheMachine.devices.waitInput(-1);
    if (fromKey && byte == 0x03) {
        for (uint8_t ch : {uint8_t{'^'}, uint8_t{'C'}, uint8_t{0x0D}, uint8_t{0x0A}}) ConsoleWrite(ch);
        files::KeepUniqueFiles();
        TheMachine.devices.endProgram(0);
        PcEndReturned();
    }
    SetLowByte(regs.AX, byte);
}

}  // namespace

void DosConsole(CpuRegs& regs) {
    uint8_t dl = LowByte(regs.DX);
    switch (HighByte(regs.AX)) {
    case 0x02:
        ConsoleWrite(dl);
        SetLowByte(regs.AX, dl);
        break;
    case 0x06:
        if (dl == 0xFF) {
            DirectInput(regs);
        } else {
            ConsoleWrite(dl);
            SetLowByte(regs.AX, dl);
        }
        break;
    case 0x08:
        KeyInput(regs);
        break;
    case 0x30:
        regs.AX = MakeWord(TheMachine.dosMinor, TheMachine.dosMajor);
        regs.BX = 0;
        regs.CX = 0;
        break;
    case 0x4C:
        // The program's files made by 5Ah stay, as DOS leaves them.
        files::KeepUniqueFiles();
        TheMachine.devices.endProgram(LowByte(regs.AX));
        PcEndReturned();
    default:
        DosFail(regs, ErrInvalidFunction);
        break;
    }
}
