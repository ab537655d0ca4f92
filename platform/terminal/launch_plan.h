// SPDX-License-Identifier: MIT
// What a program's operand means on the host: the drive's folder, the command
// tail, and piped input for the viewer.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/terminal.h"

namespace terminal {

// The name under which the viewer shows its standard input.
extern const char* const StandardInputName;
// The most that is read of piped input: one byte more than the viewer shows,
// so that a larger input is announced as a larger file is.
constexpr std::size_t PipedInputBytes = 30002;

struct LaunchPlan {
    std::string driveRoot;           // the host folder of drive C:
    std::string startDir;            // the host folder current at start ("": the process's own)
    std::vector<std::string> args;   // the words of the command tail
    int pipedFrom = -1;              // a descriptor to view the start of (the first word names it)
    RunEnd end;                      // the facts a failing end's line starts from
};

// The plan for `operands` (at most one). False after a line on the standard error
// for an operand that cannot be used at all (a missing folder, a descriptor not open).
bool PlanRun(Operand kind, const std::vector<std::string>& operands, LaunchPlan& plan);

// The DOS path of the absolute host path `path` when it lies inside the folder
// `root` (other than /), compared as given and as the folders really are.
bool DosPathInside(const std::string& root, const std::string& path, std::string& dosPath);

}  // namespace terminal
