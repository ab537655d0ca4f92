// SPDX-License-Identifier: MIT
// A terminal's compiled terminfo entry, read straight from the terminfo
// database: the few capabilities the front end asks about, without loading a
// terminal library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace terminal {

// Positions of capabilities in a compiled entry (terminfo's fixed order).
namespace cap {
// Booleans
constexpr int AutoRightMargin = 1;   // am: writing in the last column wraps
constexpr int EatNewlineGlitch = 4;  // xenl: ... only when the next character comes
constexpr int BackColorErase = 28;   // bce: erased cells take the current background
// Numbers
constexpr int MaxColors = 13;        // colors
// Strings
constexpr int CarriageReturn = 2;    // cr
constexpr int ChangeScrollRegion = 3;  // csr
constexpr int ClrEol = 6;            // el
constexpr int ClrEos = 7;            // ed
constexpr int ColumnAddress = 8;     // hpa
constexpr int CursorAddress = 10;    // cup
constexpr int CursorDown = 11;       // cud1
constexpr int CursorLeft = 14;       // cub1
constexpr int EnterCaMode = 28;      // smcup
constexpr int EraseChars = 37;       // ech
constexpr int ParmDownCursor = 107;  // cud
constexpr int ParmLeftCursor = 111;  // cub
constexpr int ParmUpCursor = 114;    // cuu
constexpr int RepeatChar = 121;      // rep
constexpr int RowAddress = 127;      // vpa
}  // namespace cap

class TerminfoEntry {
public:
    // Reads the entry of `term` from the first database that has it ($TERMINFO,
    // ~/.terminfo, $TERMINFO_DIRS, then the system's); false if none has it.
    bool Load(const char* term);

    bool Flag(int index) const;
    int Number(int index) const;  // -1 when absent
    // The string with its padding ("$<5>") left out, or nullptr when absent.
    // Valid until the next call.
    const char* String(int index);
    // The string capability is present and, without its padding, is `form`.
    bool StringIs(int index, const char* form);

    // Takes an entry's bytes as they are stored in the database; false if they are not one.
    bool Parse(const uint8_t* data, size_t size);

private:
    static constexpr size_t MaxSize = 32768;  // ncurses' own limit for an entry
    uint8_t data_[MaxSize];
    size_t size_ = 0;
    int numberBytes_ = 2;
    size_t boolsAt_ = 0, numbersAt_ = 0, stringsAt_ = 0, tableAt_ = 0;
    int bools_ = 0, numbers_ = 0, strings_ = 0, tableSize_ = 0;
    char string_[256] = {};
};

}  // namespace terminal
