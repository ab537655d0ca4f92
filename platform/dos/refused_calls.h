// SPDX-License-Identifier: MIT
// The file calls that DOS refused lately, each with the host's reason: what a
// failing end tells the shell ("NAME: No such file or directory") after the
// program has shown its own message, without a call of the program's changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace refused {

struct Refusal {
    uint8_t function = 0;   // AH of the call: 3Bh, 3Ch, 3Dh, 3Eh, 40h, 41h, 56h, 5Ah, 5Bh or 68h
    std::string path;       // the DOS path it named (DS:DX); "" for a call on a handle
    uint16_t handle = 0;    // BX of a call on a handle
    int hostError = 0;      // errno: the host's own reason, else the one nearest to the DOS error
};

// Before each INT 21h call: no reason noted yet.
void BeforeCall();
// A service notes the host's reason for the refusal it is about to give: a failed
// host call's errno, or one of its own (EISDIR for a directory named as a file).
void NoteHostError(int error);
// After each INT 21h call (`before`: the registers it was made with): a refused file
// call, or a 40h that wrote less than it was given, is kept.
void AfterCall(const CpuRegs& before, const CpuRegs& after, const CallBuffers& buffers);
// The refusals kept, oldest first: the last few.
std::vector<Refusal> Recent();
// At start: none kept.
void Forget();

// The errno that stands for a DOS error code.
int HostErrorOf(uint16_t dosError);

}  // namespace refused
