// SPDX-License-Identifier: MIT
// The shortest way to move the terminal's cursor that its encodings allow.
#pragma once

#include <string>

#include "platform/terminal/terminal_traits.h"

namespace terminal {

// Where the terminal's cursor is, as far as the writer knows.
struct CursorSpot {
    int row = -1;              // -1: not known (then so is col)
    int col = -1;
    bool wrapPending = false;  // just wrote the last column with autowrap: the next character starts
                               // row + 1, and only an absolute move or CR is sure to clear the wait
    bool Known() const { return row >= 0; }
    bool At(int r, int c) const { return row == r && col == c && !wrapPending; }
};

// The bytes of the shortest move from `from` to (row, col), 0-based; 0 when already there.
int MoveLength(const CursorSpot& from, int row, int col, const Encodings& e);
// Appends that move.
void AppendMove(std::string& out, const CursorSpot& from, int row, int col, const Encodings& e);

}  // namespace terminal
