// SPDX-License-Identifier: MIT
// The one option syntax of the programs' host command lines; see command_line.h.
#include "platform/terminal/command_line.h"

#include "platform/terminal/shell_text.h"

#include <cstring>

namespace terminal {

// Walks the words after the program's name once, left to right, gathering operands until a help,
// version or unknown option ends the walk early; action stays Run when nothing else is found.
CommandLine ReadCommandLine(int argc, char** argv, std::size_t mostOperands, const char* operandName) {
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (options && std::strcmp(word, "--") == 0) {
            // From here every word is an operand, even -h or a second --.
            options = false;
        } else if (options && (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0)) {
            // Returning at once leaves later words unread: -h -x gives Help, but -x -h gives
            // Misused.
            line.action = CommandLine::Help;
            return line;
        } else if (options && (std::strcmp(word, "-V") == 0 || std::strcmp(word, "--version") == 0)) {
            line.action = CommandLine::Version;
            return line;
        } else if (options && word[0] == '-' && word[1] != 0) {
            line.action = CommandLine::Misused;
            line.fault = "unknown option " + TextForShell(word, true);
            return line;
        } else {
            line.operands.emplace_back(word);
        }
    }
    // Counted after the loop, so a -h behind too many operands still gives Help.
    if (line.operands.size() > mostOperands) {
        line.action = CommandLine::Misused;
        line.fault = mostOperands == 0 ? "takes no " + std::string(operandName)
                                       : "more than one " + std::string(operandName);
    }
    return line;
}

}  // namespace terminal
