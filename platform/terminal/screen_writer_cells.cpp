// SPDX-License-Identifier: MIT
// The screen writer's changed cells, row by row: each run of cells that the
// terminal does not show yet goes out in the cheapest of the encodings it has
// (erase to the row's end, erase a few cells, repeat a character, or the cells
// themselves), after the shortest cursor move and the smallest change of colours.
#include <cstring>

#include "platform/terminal/screen_writer.h"
#include "platform/terminal/sequences.h"

namespace terminal {
namespace {

bool IsBlankKey(uint16_t key) { return (key & 0xFF) == 0x20; }

// Cells already shown are written again rather than stepped over up to this many.
constexpr int MaxGapRewrite = 8;

}  // namespace

bool ScreenWriter::FillRow(const uint8_t* cells, int row, Row& r) {
    // A row whose cells are as the last update left them, with nothing since on the terminal's side.
    uint8_t* shown = shown_ + row * ScreenCols * 2;
    const uint8_t* now = cells + row * ScreenCols * 2;
    if (!rowDirty_[row] && std::memcmp(shown, now, ScreenCols * 2) == 0) return false;
    std::memcpy(shown, now, ScreenCols * 2);
    rowDirty_[row] = false;
    return LoadRow(row, r);
}

// The row's keys and runs from display memory; false where the terminal shows it already.
bool ScreenWriter::LoadRow(int row, Row& r) {
    r.row = row;
    r.cells = cells_ + row * ScreenCols * 2;
    const uint16_t* sent = sent_ + row * ScreenCols;
    bool differs = false;
    for (int c = 0; c < ScreenCols; ++c) {
        r.want[c] = KeyOf(r.cells[2 * c], r.cells[2 * c + 1]);
        differs |= r.want[c] != sent[c];
    }
    if (!differs) return false;
    r.run[ScreenCols - 1] = 1;
    for (int c = ScreenCols - 2; c >= 0; --c)
        r.run[c] = static_cast<uint8_t>(r.want[c] == r.want[c + 1] ? r.run[c + 1] + 1 : 1);
    return true;
}

void ScreenWriter::DrawChanges(const uint8_t* cells, std::string& out) {
    Row r;
    deferredCount_ = 0;
    for (int row = 0; row < ScreenRows; ++row) {
        if (!FillRow(cells, row, r)) continue;
        const uint16_t* sent = sent_ + row * ScreenCols;
        for (int col = 0; col < ScreenCols;) {
            if (sent[col] == r.want[col])
                ++col;
            else
                col += DrawFrom(r, col, out);
        }
    }
    DrawDeferred(out);
}

// The last cell of the `count` from `col` that the terminal does not show yet.
int ScreenWriter::LastChanged(const Row& r, int col, int count) const {
    const uint16_t* sent = sent_ + r.row * ScreenCols;
    for (int c = col + count - 1; c > col; --c)
        if (sent[c] != r.want[c]) return c;
    return col;
}

// Draws what the terminal lacks from `col` on; returns how many cells it took care of.
int ScreenWriter::DrawFrom(Row& r, int col, std::string& out) {
    if (int skipped = Defer(r, col)) return skipped;
    if (IsBlankKey(r.want[col]) && LookOfAttr(r.cells[2 * col + 1]).plainBlank) {
        if (int done = EraseRowEnd(r, col, out)) return done;
        if (int done = EraseRun(r, col, out)) return done;
    }
    if (int done = RepeatRun(r, col, out)) return done;
    return DrawRun(r, col, out);
}

// The cell, and after it the changed cells in the same attribute for which no other
// encoding is cheaper: written one after the other in the colours already set.
int ScreenWriter::DrawRun(Row& r, int col, std::string& out) {
    DrawCell(r, col, out);
    uint16_t* sent = sent_ + r.row * ScreenCols;
    uint8_t attr = r.cells[2 * col + 1];
    bool eraseHelps = (enc_.eraseLine || enc_.eraseChars) && (depth_ == ColourDepth::Monochrome || enc_.eraseInColour);
    int c = col + 1;
    // The rest of the run goes out in one append, and the cursor is stepped past it once.
    if (c >= ScreenCols || !at_.At(r.row, c)) return 1;
    char text[ScreenCols * sizeof(GlyphBytes::text)];
    size_t length = 0;
    for (; c < ScreenCols && sent[c] != r.want[c] && r.cells[2 * c + 1] == attr; ++c) {
        bool blank = IsBlankKey(r.want[c]);
        // A character after a blank: the colours were chosen for the blank.
        if ((blank && eraseHelps) || (!blank && IsBlankKey(r.want[c - 1])) || (enc_.repeat && r.run[c] > 1)) break;
        const GlyphBytes& glyph = glyphs_[r.want[c] & 0xFF];
        std::memcpy(text + length, glyph.text, sizeof glyph.text);
        length += glyph.length;
        sent[c] = r.want[c];
    }
    out.append(text, length);
    Advance(c - col - 1);
    return c - col;
}

// The rest of the row blank in one background: EL, where it erases in that background.
int ScreenWriter::EraseRowEnd(Row& r, int col, std::string& out) {
    uint16_t key = r.want[col];
    if (!enc_.eraseLine || col + r.run[col] != ScreenCols) return 0;
    // In colour EL needs bce, and a terminal as wide as the screen: it erases to the terminal's edge.
    if (key != DefaultBlankKey() && (!enc_.eraseInColour || cols_ != ScreenCols)) return 0;
    if (LastChanged(r, col, ScreenCols - col) - col < 3) return 0;  // three blanks or fewer: written out
    MoveTo(r, col, false, out);
    SetStyleFor(r, col, out);
    out += seq::EraseToRowEnd;
    for (int c = col; c < ScreenCols; ++c) sent_[r.row * ScreenCols + c] = key;
    return ScreenCols - col;
}

// Blanks in one background within the row: ECH, where it costs less than writing them
// (about twice its length, as the cursor still has to get past them).
int ScreenWriter::EraseRun(Row& r, int col, std::string& out) {
    uint16_t key = r.want[col];
    if (!enc_.eraseChars || (key != DefaultBlankKey() && !enc_.eraseInColour)) return 0;
    int count = LastChanged(r, col, r.run[col]) - col + 1;
    int written = count;
    if (enc_.repeat && count > 1 && 1 + seq::CsiLength(count - 1) < written) written = 1 + seq::CsiLength(count - 1);
    if (2 * seq::CsiLength(count) >= written) return 0;
    MoveTo(r, col, false, out);
    SetStyleFor(r, col, out);
    seq::AppendCsi(out, count, seq::EraseCharacters);
    for (int c = col; c < col + count; ++c) sent_[r.row * ScreenCols + c] = key;
    return count;
}

// A character written once and repeated with REP, where that is shorter. REP leaves
// the cursor short of the terminal's last column: some terminals take a REP that
// ends there as a wrap already pending.
int ScreenWriter::RepeatRun(Row& r, int col, std::string& out) {
    if (!enc_.repeat || r.run[col] < 2) return 0;
    int count = LastChanged(r, col, r.run[col]) - col + 1;
    if (col + count > cols_ - 2) count = cols_ - 2 - col;
    if (count < 2) return 0;
    int glyphLength = glyphs_[r.want[col] & 0xFF].length;
    if (seq::CsiLength(count - 1) >= (count - 1) * glyphLength) return 0;
    DrawCell(r, col, out);
    seq::AppendCsi(out, count - 1, seq::Repeat);
    for (int c = col + 1; c < col + count; ++c) sent_[r.row * ScreenCols + c] = r.want[c];
    Advance(count - 1);
    return count;
}

void ScreenWriter::DrawCell(Row& r, int col, std::string& out) {
    MoveTo(r, col, true, out);
    SetStyleFor(r, col, out);
    const GlyphBytes& glyph = glyphs_[r.want[col] & 0xFF];
    out.append(glyph.text, glyph.length);
    sent_[r.row * ScreenCols + col] = r.want[col];
    Advance(1);
}

// After writing `cells` cells: past the screen's last column the cursor waits for a
// wrap (autowrap), stands in column 81 (a wider terminal), or is not known.
void ScreenWriter::Advance(int cells) {
    at_.col += cells;
    if (at_.col < ScreenCols || cols_ > ScreenCols) return;
    if (enc_.autowrap)
        at_ = CursorSpot{at_.row, ScreenCols - 1, true};
    else
        at_ = CursorSpot{};
}

// The cursor to the cell; `printing`: a character is written there next, so a
// pending wrap onto the start of this row is as good as a move.
void ScreenWriter::MoveTo(Row& r, int col, bool printing, std::string& out) {
    BeginDrawing(out);
    if (at_.At(r.row, col)) return;
    bool wrapsThere = at_.wrapPending && at_.row + 1 == r.row;
    if (!(printing && wrapsThere && col == 0)) {
        auto step = static_cast<size_t>(MoveLength(at_, r.row, col, enc_));
        bool gapOnRow = at_.row == r.row && !at_.wrapPending && col > at_.col;
        bool done = gapOnRow && RewriteCells(r, at_.col, col, step, out);
        if (!done && gapOnRow && col - at_.col <= MaxGapRewrite) {
            // The gap may show right in the colours the cell needs: those first, then the gap.
            SetStyleFor(r, col, out);
            done = RewriteCells(r, at_.col, col, step, out);
        }
        if (!done && col > 0 && col <= MaxGapRewrite) {
            // Or to the row's start (a CR, or the pending wrap), and the cells up to this one again.
            size_t mark = out.size();
            auto land = static_cast<size_t>(wrapsThere ? 0 : MoveLength(at_, r.row, 0, enc_));
            if (land < step) {
                if (!wrapsThere) AppendMove(out, at_, r.row, 0, enc_);
                done = RewriteCells(r, 0, col, step - land, out);
                if (!done) out.resize(mark);
            }
        }
        if (!done) AppendMove(out, at_, r.row, col, enc_);
    }
    at_ = CursorSpot{r.row, col, false};
}

// Whether the cell shows right in the current colours.
bool ScreenWriter::Fits(uint16_t key, uint8_t attr) {
    if (!styleKnown_) return false;
    const Look& look = LookOfAttr(attr);
    if (IsBlankKey(key) && look.plainBlank) {
        int bg = depth_ == ColourDepth::Monochrome ? -1 : attr & 0x70;
        return !style_.underline && !style_.reverse && styleBg_ == bg;
    }
    return look.style == style_;
}

// The cells from..col-1 of the row, which the terminal already shows, written again
// in fewer than `budget` bytes where they show right in the current colours (cheaper
// than a step over them); false, and nothing written, where not.
bool ScreenWriter::RewriteCells(const Row& r, int from, int col, size_t budget, std::string& out) {
    if (col - from > MaxGapRewrite) return false;
    size_t start = out.size();
    for (int c = from; c < col; ++c) {
        const GlyphBytes& glyph = glyphs_[r.want[c] & 0xFF];
        if (!Fits(r.want[c], r.cells[2 * c + 1]) || out.size() - start + glyph.length >= budget) {
            out.resize(start);
            return false;
        }
        out.append(glyph.text, glyph.length);
    }
    return true;
}

// The look of the next character still to be drawn after the cell, or nullptr
// where a blank in another background (which changes the colours anyway) comes first.
const CellStyle* ScreenWriter::NextCharacterStyle(const Row& r, int col) {
    uint8_t bg = r.cells[2 * col + 1] & 0x70;
    for (int i = r.row * ScreenCols + col + 1; i < ScreenCells; ++i) {
        uint8_t attr = cells_[2 * i + 1];
        uint16_t key = KeyOf(cells_[2 * i], attr);
        if (key == sent_[i]) continue;
        if (!IsBlankKey(key)) return &LookOfAttr(attr).style;
        if (!LookOfAttr(attr).plainBlank || (depth_ != ColourDepth::Monochrome && (attr & 0x70) != bg)) return nullptr;
    }
    return nullptr;
}

// The colours that draw the cell. A blank shows only its background: it takes the
// foreground of the next character to be drawn in that background (or keeps the
// current one), so that one change of colours serves both.
void ScreenWriter::SetStyleFor(const Row& r, int col, std::string& out) {
    uint8_t attr = r.cells[2 * col + 1];
    if (Fits(r.want[col], attr)) return;
    const Look& look = LookOfAttr(attr);
    CellStyle target = look.style;
    if (IsBlankKey(r.want[col]) && look.plainBlank) {
        target.invisible = false;
        const CellStyle* next = NextCharacterStyle(r, col);
        if (next && next->bg == target.bg && next->bgRgb == target.bgRgb && !next->underline && !next->reverse) {
            target = *next;
        } else {
            target.fg = style_.fg;
            target.fgRgb = style_.fgRgb;
            target.bold = style_.bold;
            target.blink = style_.blink;
        }
    }
    if (styleKnown_)
        AppendStyleChange(out, style_, target, depth_);
    else
        AppendStyle(out, target, depth_);
    style_ = target;
    styleKnown_ = true;
    styleBg_ = depth_ == ColourDepth::Monochrome ? -1 : attr & 0x70;
}

}  // namespace terminal
