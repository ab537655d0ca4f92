// SPDX-License-Identifier: MIT
// The two key reads: the polling key wait and the DOS key read.
#include "library/screen/screen.h"

namespace {

constexpr uint16_t ZeroFlag = 0x0040;  // set by direct console input when no key is ready

// One DOS console-input call; returns the character, or -1 when no key was ready.
int ConsoleInput(uint8_t function) {
    SetHighByte(ServiceRegs.AX, function);
    if (function == 0x06) SetLowByte(ServiceRegs.DX, 0xFF);  // input, not output
    CallService(0x21);
    const bool none = function == 0x06 && (ServiceRegs.Flags & ZeroFlag) != 0;
    const uint8_t ch = LowByte(ServiceRegs.AX);
    RestoreRegSegs();
    return none ? -1 : ch;
}

}  // namespace

uint8_t ExtendedKeyCode(uint8_t scan) {
    if (scan == 0x03) return 0;
    if (scan >= 0x78) return static_cast<uint8_t>(0x80 + scan - 0x78);
    return static_cast<uint8_t>(0x80 + scan);
}

uint8_t WaitKey() {
    for (;;) {
        const int ch = ConsoleInput(0x06);
        if (ch < 0) continue;
        uint8_t code = static_cast<uint8_t>(ch);
        if (code == 0) {
            int scan = ConsoleInput(0x06);
            while (scan < 0) scan = ConsoleInput(0x06);
            code = ExtendedKeyCode(static_cast<uint8_t>(scan));
        }
        if (code != 0) return code;
    }
}

uint8_t ReadKeyDos() {
    const uint8_t ch = static_cast<uint8_t>(ConsoleInput(0x08));
    if (ch != 0) return ch;
    return ExtendedKeyCode(static_cast<uint8_t>(ConsoleInput(0x08)));
}
