// SPDX-License-Identifier: MIT
// The line that a failing end leaves on standard error, "PROGRAM: WHAT: reason",
// written by the front end once the screen is put back.
#pragma once

#include <string>

// The program's name that starts the line (the launcher sets it).
void SetProgramName(const char* name);
const char* ProgramName();

// The part of the line after "PROGRAM: "; a later one replaces an earlier one.
void SetEndMessage(const std::string& text);
const std::string& EndMessage();   // "" when there is none
void ClearEndMessage();

// Ends the program at once with exit code `code` and `text` as its end message:
// the front end puts the screen back, writes the line and ends the process (the
// test machine ends the run). Used for failures that the shell must hear of.
[[noreturn]] void FailProgram(int code, const std::string& text);
