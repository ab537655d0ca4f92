// SPDX-License-Identifier: MIT
// The one option syntax of the programs' host command lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace terminal {

struct CommandLine {
    enum Action { Run, Help, Version, Misused } action = Run;
    std::vector<std::string> operands;
    std::string fault;   // with Misused: what is wrong, e.g. "unknown option -x"
};

// -h/--help and -V/--version (the first one decides), -- ends the options, and any
// other word that starts with - (but - itself, an operand) is an unknown option.
// More than `mostOperands` operands is a misuse: "more than one `operandName`".
CommandLine ReadCommandLine(int argc, char** argv, std::size_t mostOperands, const char* operandName);


}  // namespace terminal
