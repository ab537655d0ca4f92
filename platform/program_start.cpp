// The program segment prefix: the start of the program's block, with the command tail at 80h.
#include <string>

#include "platform/machine.h"

void WriteCommandTail(const std::vector<std::string>& args) {
    // Arguments joined with blanks; one that holds a blank or starts with a quote is put in
    // double quotes, inner double quotes doubled, so the program splits it back as typed;
    // an empty one becomes "" so that it still counts as a word.
    std::string tail;
    for (const std::string& arg : args) {
        if (!tail.empty()) tail += ' ';
        bool quote = arg.empty() || arg.find(' ') != std::string::npos || arg[0] == '"' || arg[0] == '\'';
        if (!quote) {
            tail += arg;
            continue;
        }
        tail += '"';
        for (char c : arg) {
            if (c == '"') tail += '"';
            tail += c;
        }
        tail += '"';
    }
    if (tail.size() > 126) tail.resize(126);

    uint8_t* psp = PcMemory(ProgramPspSegment, 0);
    psp[0] = 0xCD;  // INT 20h, the old way back to DOS
    psp[1] = 0x20;
    uint16_t top = static_cast<uint16_t>(TheMachine.config.conventionalKb * 64u);
    psp[2] = LowByte(top);
    psp[3] = HighByte(top);
    psp[0x80] = static_cast<uint8_t>(tail.size());
    for (size_t i = 0; i < tail.size(); ++i) psp[0x81 + i] = static_cast<uint8_t>(tail[i]);
    psp[0x81 + tail.size()] = 0x0D;
}
