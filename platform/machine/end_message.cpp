// SPDX-License-Identifier: MIT
#include "platform/machine/end_message.h"

#include <cstdlib>

#include "platform/machine/machine.h"

namespace {

// Holds the program's name and one end message; FailProgram stores its text before it calls
// endProgram, which does not return.
const char* gProgram = "";
std::string gMessage;

}  // namespace

// Keeps the pointer, not a copy, so the characters must outlive later ProgramName calls.
void SetProgramName(const char* name) { gProgram = name != nullptr ? name : ""; }
const char* ProgramName() { return gProgram; }

void SetEndMessage(const std::string& text) { gMessage = text; }
const std::string& EndMessage() { return gMessage; }
void ClearEndMessage() { gMessage.clear(); }

void FailProgram(int code, const std::string& text) {
    SetEndMessage(text);
    TheMachine.devices.endProgram(code);
    // A front end's end does not come back.
    std::abort();
}
