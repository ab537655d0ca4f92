// SPDX-License-Identifier: MIT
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

// The shortest of the ways offered (the first of equal ones); none offered: Way{} at no cost.
template <class Way>
struct Shortest {
    Way way{};
    int length = 0;
    bool any = false;
    void Offer(Way w, int cost) {
        if (!any || cost < length) way = w, length = cost, any = true;
    }
};

// The cheapest way down or up from row `from` to `to`, the column staying.
Shortest<Vertical> BestVertical(int from, int to, const Encodings& e) {
    Shortest<Vertical> best;
    int down = to - from;
    if (down == 0) return best;
    if (down > 0 && e.controls) best.Offer(Vertical::LineFeeds, down);
    if (down > 0 && e.relativeMoves) best.Offer(Vertical::Down, seq::CsiLength(down));
    if (down < 0 && e.relativeMoves) best.Offer(Vertical::Up, seq::CsiLength(-down));
    if (e.rowAddress) best.Offer(Vertical::ToRow, seq::CsiLength(to + 1));
    if (!best.any) best.length = 1 << 20;  // no way but an absolute move
    return best;
}

// The cheapest way along the row from column `from` to `to`.
Shortest<Horizontal> BestHorizontal(int from, int to, const Encodings& e) {
    Shortest<Horizontal> best;
    if (from == to) return best;
    if (to == 0 && e.controls) best.Offer(Horizontal::Return, 1);
    if (to > from) best.Offer(Horizontal::Forward, seq::CsiLength(to - from));
    if (to < from && e.controls) best.Offer(Horizontal::Backspaces, from - to);
    if (to < from && e.relativeMoves) best.Offer(Horizontal::Backward, seq::CsiLength(from - to));
    if (e.columnAddress) best.Offer(Horizontal::ToColumn, seq::CsiLength(to + 1));
    if (to > 0 && e.controls) best.Offer(Horizontal::ReturnForward, 1 + seq::CsiLength(to));
    if (!best.any) best.length = 1 << 20;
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
    Shortest<Vertical> v = BestVertical(from.row, row, e);
    Shortest<Horizontal> h = BestHorizontal(fromCol, col, e);
    if (lead + v.length + h.length < plan.length) plan = Plan{false, from.wrapPending, v.way, h.way, lead + v.length + h.length};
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
