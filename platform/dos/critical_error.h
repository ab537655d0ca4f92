// SPDX-License-Identifier: MIT
// A host fault during a DOS call (drive/host_fault.h: the disk, the network or
// the machine failing, a host limit reached) ends the program as DOS ends it
// when the user answers "Abort" to a critical error: the files made by 5Ah and
// not kept are removed, the screen is put back, one line "PROGRAM: OPERATION
// PATH: reason" goes to standard error, and the exit code is 1.
#pragma once

#include <cstdint>
#include <string>

namespace critical {

void BeginCall(uint8_t function);            // at the start of every DOS call: AH
// The DOS path the call works on; it must live until the call returns.
void NamePath(const std::string& dosPath);

[[noreturn]] void Abort(int error);
void Check(int error);                       // Abort when `error` is a host fault

// The message Abort leaves: the operation, the DOS path in full, the host's reason.
std::string Message(int error);

}  // namespace critical
