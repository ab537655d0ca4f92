// SPDX-License-Identifier: MIT
// The shortest cursor moves, replayed in a virtual terminal: each lands where
// it was meant to, is as long as its length says, and is no longer than the
// absolute move.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/cursor_moves.h"
#include "tests/platform/terminal/virtual_terminal.h"

using namespace terminal;
using vterm_replay::VirtualTerminal;

namespace {

Encodings All() {
    Encodings e;
    e.controls = e.relativeMoves = e.columnAddress = e.rowAddress = e.autowrap = true;
    return e;
}

Encodings Vt100() {
    Encodings e;
    e.controls = e.relativeMoves = e.autowrap = true;
    return e;
}

int CupLength(int row, int col) {
    std::string cup = "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    return static_cast<int>(cup.size());
}

TEST(CursorMoves, EveryMoveLandsWhereItWasMeantTo) {
    struct Case {
        const char* name;
        Encodings encodings;
    };
    const Case cases[] = {{"absolute moves and forward steps only", Encodings{}},
                          {"every encoding", All()},
                          {"a VT100's", Vt100()}};
    const int rows[] = {0, 1, 2, 9, 12, 23, 24};
    const int cols[] = {0, 1, 2, 4, 5, 9, 10, 40, 77, 78, 79};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int fromRow : rows) {
            for (int fromCol : cols) {
                for (int row : rows) {
                    for (int col : cols) {
                        VirtualTerminal vt(80, 25);
                        vt.Feed("\x1b[" + std::to_string(fromRow + 1) + ";" + std::to_string(fromCol + 1) + "H");
                        CursorSpot from{fromRow, fromCol, false};
                        std::string move;
                        AppendMove(move, from, row, col, c.encodings);
                        vt.Feed(move);
                        ASSERT_EQ(vt.Cursor().row, row) << fromRow << "," << fromCol << " -> " << row << "," << col;
                        ASSERT_EQ(vt.Cursor().col, col) << fromRow << "," << fromCol << " -> " << row << "," << col;
                        EXPECT_EQ(static_cast<int>(move.size()), MoveLength(from, row, col, c.encodings));
                        EXPECT_LE(static_cast<int>(move.size()), CupLength(row, col));
                    }
                }
            }
        }
    }
}

TEST(CursorMoves, FromAPendingWrapOnlyAbsoluteMovesOrACarriageReturn) {
    for (Encodings e : {Encodings{}, All(), Vt100()}) {
        for (int row : {0, 5, 6, 24}) {
            for (int col : {0, 1, 40, 78, 79}) {
                VirtualTerminal vt(80, 25);
                vt.Feed("\x1b[6;80Hx");  // the last column written: a wrap is pending
                CursorSpot from{5, 79, true};
                std::string move;
                AppendMove(move, from, row, col, e);
                vt.Feed(move);
                ASSERT_EQ(vt.Cursor().row, row) << row << "," << col << ": " << move.substr(1);
                ASSERT_EQ(vt.Cursor().col, col) << row << "," << col << ": " << move.substr(1);
                // No step that starts from the column: where it counts from differs between terminals.
                EXPECT_TRUE(move[0] == '\r' || move.back() == 'H') << move.substr(1);
                vt.Feed("y");  // the wrap was cleared: the character lands where the cursor was put
                EXPECT_EQ(vt.Char(row, col), static_cast<uint32_t>('y'));
            }
        }
    }
}

TEST(CursorMoves, NoMoveWhereTheCursorIsAndNoneFromNowhereButAbsolute) {
    std::string move;
    AppendMove(move, CursorSpot{7, 9, false}, 7, 9, All());
    EXPECT_EQ(move, "");
    EXPECT_EQ(MoveLength(CursorSpot{7, 9, false}, 7, 9, All()), 0);
    AppendMove(move, CursorSpot{}, 7, 9, All());
    EXPECT_EQ(move, "\x1b[8;10H");
    move.clear();
    AppendMove(move, CursorSpot{}, 0, 0, All());
    EXPECT_EQ(move, "\x1b[H");
    move.clear();
    AppendMove(move, CursorSpot{}, 0, 9, All());
    EXPECT_EQ(move, "\x1b[;10H");  // row 1 as the default of an empty parameter
}

}  // namespace
