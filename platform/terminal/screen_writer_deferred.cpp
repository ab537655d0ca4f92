// SPDX-License-Identifier: MIT
// The screen writer's short runs in other colours: a cell or two in colours of
// their own amid cells in the current ones (a window's shadow beside its frame,
// a number in a line of text) would cost two changes of colours where they stand;
// they are drawn after the rest instead, all those in one colour together.
#include "platform/terminal/screen_writer.h"

namespace terminal {
namespace {

constexpr int MaxDeferredRun = 3;
// Deferring costs a step over the run and a move back to it later: worth it where
// the two changes of colours it saves are longer than about that.
constexpr int DeferGain = 12;

}  // namespace

int ScreenWriter::StyleChangeLength(const CellStyle& from, const CellStyle& to) const {
    std::string change;
    AppendStyleChange(change, from, to, depth_);
    return static_cast<int>(change.size());
}

// Whether the first cell from `index` on that the terminal does not show yet shows
// right in the current colours.
bool ScreenWriter::NextChangeFits(int index) {
    for (int i = index; i < ScreenCells; ++i) {
        uint8_t attr = cells_[2 * i + 1];
        uint16_t key = KeyOf(cells_[2 * i], attr);
        if (key != sent_[i]) return Fits(key, attr);
    }
    return false;
}

// Puts a short run from `col` aside where its colours would interrupt the current
// ones; returns how many cells it put aside (0: none).
int ScreenWriter::Defer(Row& r, int col) {
    uint8_t attr = r.cells[2 * col + 1];
    if (!styleKnown_ || deferredCount_ == MaxDeferred || Fits(r.want[col], attr)) return 0;
    const uint16_t* sent = sent_ + r.row * ScreenCols;
    int count = 1;
    while (col + count < ScreenCols && count <= MaxDeferredRun && sent[col + count] != r.want[col + count] &&
           r.cells[2 * (col + count) + 1] == attr)
        ++count;
    if (count > MaxDeferredRun || !NextChangeFits(r.row * ScreenCols + col + count)) return 0;
    const Look& look = LookOfAttr(attr);
    CellStyle style = look.style;
    if (look.plainBlank && (r.want[col] & 0xFF) == 0x20) {  // a blank keeps the foreground
        style.invisible = false;
        style.fg = style_.fg;
        style.fgRgb = style_.fgRgb;
        style.bold = style_.bold;
        style.blink = style_.blink;
    }
    if (StyleChangeLength(style_, style) + StyleChangeLength(style, style_) <= DeferGain) return 0;
    deferred_[deferredCount_++] = {static_cast<uint8_t>(r.row), static_cast<uint8_t>(col), static_cast<uint8_t>(count),
                                   attr};
    return count;
}

// The runs put aside, grouped by attribute, each group in screen order.
void ScreenWriter::DrawDeferred(std::string& out) {
    auto before = [](const Deferred& a, const Deferred& b) {
        return a.attr != b.attr ? a.attr < b.attr : a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    for (int i = 1; i < deferredCount_; ++i)
        for (int j = i; j > 0 && before(deferred_[j], deferred_[j - 1]); --j) std::swap(deferred_[j], deferred_[j - 1]);
    Row r;
    int loaded = -1;
    for (int i = 0; i < deferredCount_; ++i) {
        const Deferred& d = deferred_[i];
        if (d.row != loaded && !LoadRow(d.row, r)) continue;
        loaded = d.row;
        for (int col = d.col; col < d.col + d.count; ++col)
            if (sent_[d.row * ScreenCols + col] != r.want[col]) DrawCell(r, col, out);
    }
    deferredCount_ = 0;
}

}  // namespace terminal
