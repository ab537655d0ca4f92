// SPDX-License-Identifier: MIT
// What the program's start-up code knows about itself, and the end that never returns.
#include <cstdio>
#include <cstdlib>

#include "platform/machine/machine.h"

ProgramStart PcProgramStart() {
    return ProgramStart{ProgramPspSegment, ProgramDataSegment, ProgramStackTop, 0x0202};
}

void PcEndReturned() {
    std::fputs("the program-end call returned\n", stderr);
    std::abort();
}
