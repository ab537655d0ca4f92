// SPDX-License-Identifier: MIT
// The program segment prefix: the start of the program's block, with the command tail at 80h.
#include "platform/dos/command_tail.h"

#include <string>

#include "platform/machine/machine.h"

namespace {

constexpr size_t TailChars = 126;  // 7Fh bytes at 81h, the last one the closing CR
constexpr size_t NameChars = 65;   // the longest name a program takes from its tail

// A byte the tail cannot hold as itself: CR ends it, LF and NUL are no part of a DOS name.
bool Uncarried(char c) { return c == '\r' || c == '\n' || c == '\0'; }

bool HasUncarried(const std::string& arg) {
    for (char c : arg) {
        if (Uncarried(c)) return true;
    }
    return false;
}

// `arg` between two `quote`s, an inner one doubled.
std::string Quoted(const std::string& arg, char quote) {
    std::string word(1, quote);
    for (char c : arg) {
        if (c == quote) word += quote;
        word += c;
    }
    return word + quote;
}

// The quote of the two that `arg` holds fewer of, so that its quoted form is shortest.
char RarerQuote(const std::string& arg) {
    size_t doubles = 0;
    size_t singles = 0;
    for (char c : arg) {
        doubles += c == '"';
        singles += c == '\'';
    }
    return singles < doubles ? '\'' : '"';
}

// One that holds a blank or starts with a quote is put in double quotes, inner double
// quotes doubled, so the program splits it back as typed; an empty one becomes "" so
// that it still counts as a word.
std::string Word(const std::string& arg) {
    bool quote = arg.empty() || arg.find(' ') != std::string::npos || arg[0] == '"' || arg[0] == '\'';
    return quote ? Quoted(arg, '"') : arg;
}

// The first word, which names the program's file: carried exactly, or else as a quoted
// word of more than 65 characters, which names no file: its first 65 characters as
// given (a CR, LF or NUL shown as ?, the shorter ones padded with blanks) and one more.
std::string FirstWord(const std::string& arg) {
    if (!HasUncarried(arg)) {
        std::string word = Word(arg);
        if (word.size() <= TailChars) return word;
        if (word == arg) return word;  // unquoted: cut, it still runs past 65 characters
        word = Quoted(arg, '\'');
        if (word.size() <= TailChars) return word;
    }
    std::string name = arg.substr(0, NameChars + 1);
    for (char& c : name) {
        if (Uncarried(c)) c = '?';
    }
    name.resize(NameChars + 1, ' ');
    return Quoted(name, RarerQuote(name));
}

}  // namespace

// The arguments joined with blanks and cut at the tail's size; a later argument that
// the tail cannot carry ends it before that argument.
void WriteCommandTail(const std::vector<std::string>& args) {
    std::string tail;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i == 0) {
            tail = FirstWord(args[0]);
            continue;
        }
        if (HasUncarried(args[i])) break;
        tail += ' ';
        tail += Word(args[i]);
    }
    if (tail.size() > TailChars) tail.resize(TailChars);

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
