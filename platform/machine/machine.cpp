// SPDX-License-Identifier: MIT
// The machine's state and the keyboard queue.
#include "platform/machine/machine.h"

Machine TheMachine;

void PushKey(uint8_t ch, uint8_t scan) {
    TheMachine.keys.push_back(MakeWord(scan, ch));
}

bool KeyAvailable() {
    return TheMachine.pendingScan >= 0 || !TheMachine.keys.empty();
}
