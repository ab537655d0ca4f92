#include "platform/terminal/cursor_moves.h"

#include "platform/terminal/sequences.h"

namespace terminal {
namespace {

enum class Vertical { None, LineFeeds, Down, Up, ToRow };
enum class Horizontal { None, Return, Forward, Backspaces, Backward, ToColumn, ReturnForward };

struct Plan {
    bool absolute = true;         // CUP
    bool leadingReturn = false;   // a CR first, to end a pending wrap
    Vertical vertical = Vertical::None;
    Horizontal horizontal = Horizontal::None;
    int length = 0;
};

int CupLength(int row, int col) {
    if (col == 0) return row == 0 ? 3 : 3 + seq::DecimalLength(row + 1);
    // Row 1 is the default of an empty first parameter: CSI ; col H.
    return 4 + (row == 0 ? 0 : seq::DecimalLength(row + 1)) + seq::DecimalLength(col + 1);
}

// The cheapest way down or up from row `from` to `to`, the column staying.
Vertical BestVertical(int from, int to, const Encodings& e, int& length) {
    Vertical best = Vertical::None;
    length = 0;
    if (from == to) return best;
    length = 1 << 20;
    auto offer = [&](Vertical v, int cost) {
        if (cost < length) best = v, length = cost;
    };
    int down = to - from;
    if (down > 0 && e.controls) offer(Vertical::LineFeeds, down);
    if (down > 0 && e.relativeMoves) offer(Vertical::Down, seq::CsiLength(down));
    if (down < 0 && e.relativeMoves) offer(Vertical::Up, seq::CsiLength(-down));
    if (e.rowAddress) offer(Vertical::ToRow, seq::CsiLength(to + 1));
    return best;
}

// The cheapest way along the row from column `from` to `to`.
Horizontal BestHorizontal(int from, int to, const Encodings& e, int& length) {
    Horizontal best = Horizontal::None;
    length = 0;
    if (from == to) return best;
    length = 1 << 20;
    auto offer = [&](Horizontal h, int cost) {
        if (cost < length) best = h, length = cost;
    };
    if (to == 0 && e.controls) offer(Horizontal::Return, 1);
    if (to > from) offer(Horizontal::Forward, seq::CsiLength(to - from));
    if (to < from && e.controls) offer(Horizontal::Backspaces, from - to);
    if (to < from && e.relativeMoves) offer(Horizontal::Backward, seq::CsiLength(from - to));
    if (e.columnAddress) offer(Horizontal::ToColumn, seq::CsiLength(to + 1));
    if (to > 0 && e.controls) offer(Horizontal::ReturnForward, 1 + seq::CsiLength(to));
    return best;
}

Plan PlanMove(const CursorSpot& from, int row, int col, const Encodings& e) {
    Plan plan;
    if (from.At(row, col)) {
        plan.absolute = false;
        return plan;
    }
    plan.length = CupLength(row, col);
    if (!from.Known() || (from.wrapPending && !e.controls)) return plan;
    // From a pending wrap only a CR is sure to leave the last column; it puts the cursor at the row's start.
    int fromCol = from.wrapPending ? 0 : from.col;
    int lead = from.wrapPending ? 1 : 0;
    int verticalLength = 0, horizontalLength = 0;
    Vertical v = BestVertical(from.row, row, e, verticalLength);
    Horizontal h = BestHorizontal(fromCol, col, e, horizontalLength);
    if (lead + verticalLength + horizontalLength < plan.length) {
        plan = Plan{false, from.wrapPending, v, h, lead + verticalLength + horizontalLength};
    }
    return plan;
}

void AppendVertical(std::string& out, Vertical v, int from, int to) {
    switch (v) {
    case Vertical::None: break;
    case Vertical::LineFeeds: out.append(static_cast<size_t>(to - from), seq::LineFeed); break;
    case Vertical::Down: seq::AppendCsi(out, to - from, seq::CursorDown); break;
    case Vertical::Up: seq::AppendCsi(out, from - to, seq::CursorUp); break;
    case Vertical::ToRow: seq::AppendCsi(out, to + 1, seq::RowAbsolute); break;
    }
}

void AppendHorizontal(std::string& out, Horizontal h, int from, int to) {
    switch (h) {
    case Horizontal::None: break;
    case Horizontal::Return: out += seq::Return; break;
    case Horizontal::Forward: seq::AppendCsi(out, to - from, seq::CursorForward); break;
    case Horizontal::Backspaces: out.append(static_cast<size_t>(from - to), seq::Backspace); break;
    case Horizontal::Backward: seq::AppendCsi(out, from - to, seq::CursorBackward); break;
    case Horizontal::ToColumn: seq::AppendCsi(out, to + 1, seq::ColumnAbsolute); break;
    case Horizontal::ReturnForward:
        out += seq::Return;
        seq::AppendCsi(out, to, seq::CursorForward);
        break;
    }
}

}  // namespace

int MoveLength(const CursorSpot& from, int row, int col, const Encodings& e) {
    return PlanMove(from, row, col, e).length;
}

void AppendMove(std::string& out, const CursorSpot& from, int row, int col, const Encodings& e) {
    Plan plan = PlanMove(from, row, col, e);
    if (plan.absolute) {
        out += seq::Csi;
        if (row > 0 || col > 0) {
            if (row > 0) seq::AppendDecimal(out, row + 1);
            if (col > 0) {
                out += ';';
                seq::AppendDecimal(out, col + 1);
            }
        }
        out += seq::CursorPosition;
        return;
    }
    if (plan.leadingReturn) out += seq::Return;
    AppendVertical(out, plan.vertical, from.row, row);
    AppendHorizontal(out, plan.horizontal, from.wrapPending ? 0 : from.col, col);
}

}  // namespace terminal
