// SPDX-License-Identifier: MIT
#include "platform/terminal/screen_writer.h"

#include <cstring>
#include <vector>

#include "platform/terminal/glyphs.h"
#include "platform/terminal/sequences.h"

namespace terminal {
namespace {

// The key of a cell erased in the terminal's own colours where no PC cell looks
// like that (every colour attribute has a background colour of its own).
constexpr uint16_t NoPcCellKey = 0xFFFF;

}  // namespace

void ScreenWriter::Configure(ColourDepth depth, bool utf8, bool linuxConsole) {
    depth_ = depth;
    utf8_ = utf8;
    linuxConsole_ = linuxConsole;
    for (Look& look : looks_) look.known = false;
    for (int ch = 0; ch < 256; ++ch) {
        GlyphBytes& glyph = glyphs_[ch];
        const char* text = ch == 0x00 || ch == 0x20 || ch == 0xFF ? " " : utf8 ? GlyphUtf8(static_cast<uint8_t>(ch)) : nullptr;
        if (text == nullptr) {
            glyph.text[0] = GlyphAscii(static_cast<uint8_t>(ch));
            glyph.length = 1;
            continue;
        }
        glyph.length = static_cast<uint8_t>(std::strlen(text));
        std::memcpy(glyph.text, text, glyph.length);
    }
    valid_ = false;
    noticeShown_ = false;
}

void ScreenWriter::SetEncodings(const Encodings& encodings) {
    enc_ = encodings;
    valid_ = false;
}

void ScreenWriter::SetSize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    valid_ = false;
    noticeShown_ = false;
}

void ScreenWriter::WorkOutLook(uint8_t attr, Look& look) const {
    look.style = StyleOf(attr, depth_);
    look.plainBlank = !look.style.underline && !look.style.reverse;
    look.known = true;
}

uint16_t ScreenWriter::DefaultBlankKey() const { return depth_ == ColourDepth::Monochrome ? 0x0720 : NoPcCellKey; }

// What cells erased now show, or 0 where an erase is not sure to give a PC cell's look.
uint16_t ScreenWriter::ErasedKey() const {
    if (!styleKnown_ || style_.underline || style_.reverse) return 0;
    if (styleBg_ < 0) return DefaultBlankKey();
    if (!enc_.eraseInColour) return 0;  // without bce the erased cells' colours are not known
    return static_cast<uint16_t>(0x20 | (styleBg_ | 0x07) << 8);
}

// Words wrapped into lines of at most `width` characters (a longer word is cut).
static std::vector<std::string> Wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t pos = 0;
    auto w = static_cast<size_t>(width > 0 ? width : 1);
    while (pos < text.size()) {
        size_t take = text.size() - pos;
        if (take > w) {
            take = w;
            size_t space = text.rfind(' ', pos + take);
            if (space != std::string::npos && space > pos) take = space - pos;
        }
        lines.push_back(text.substr(pos, take));
        pos += take;
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }
    return lines;
}

// A few words asking for a larger terminal: the longest wording that fits its size.
void ScreenWriter::AppendNotice(std::string& out) {
    std::string size = "(now " + std::to_string(cols_) + "x" + std::to_string(rows_) + ")";
    std::string leave = leaveKeys_ ? std::string(" To leave: ") + leaveKeys_ + "." : "";
    const std::string wordings[] = {
        "Please make this terminal at least 80x25 " + size + "." + leave,
        "Needs 80x25 " + size + "." + leave,
        "Needs 80x25 " + size,
        "Needs 80x25",
        "80x25",
    };
    std::vector<std::string> lines;
    for (const std::string& wording : wordings) {
        lines = Wrap(wording, cols_);
        if (static_cast<int>(lines.size()) <= rows_) break;
    }
    out += seq::ResetAttributes;
    out += seq::HideCursor;
    out += seq::CursorHome;
    out += seq::EraseScreen;
    style_ = CellStyle{};
    styleBg_ = -1;
    styleKnown_ = true;
    cursorShown_ = false;
    for (int row = 0; row < rows_ && row < static_cast<int>(lines.size()); ++row) {
        seq::AppendCsi(out, row + 1, seq::CursorPosition);
        out += lines[static_cast<size_t>(row)];
    }
    at_ = CursorSpot{};
}

void ScreenWriter::MoveRows(int from, int to, int count) {
    std::memmove(&sent_[to * ScreenCols], &sent_[from * ScreenCols], sizeof sent_[0] * ScreenCols * count);
}

// DECSTBM: the scroll region from row `top` to row `bottom` (0-based).
static void AppendRegion(std::string& out, int top, int bottom) {
    out += seq::Csi;
    seq::AppendDecimal(out, top + 1);
    out += ';';
    seq::AppendDecimal(out, bottom + 1);
    out += seq::ScrollRegion;
}

// The colours the rows moved in get: with bce (on a terminal as wide as the screen)
// the background of the fill, else the terminal's own.
CellStyle ScreenWriter::ScrollFill(int fillAttr, int& bg) {
    bg = -1;
    if (fillAttr < 0 || !enc_.eraseInColour || cols_ != ScreenCols || depth_ == ColourDepth::Monochrome)
        return CellStyle{};
    bg = fillAttr & 0x70;
    return LookOfAttr(static_cast<uint8_t>(fillAttr)).style;
}

void ScreenWriter::Scroll(bool up, int lines, int top, int left, int bottom, int right, int fillAttr) {
    if (!valid_ || TooSmall()) return;  // the next update redraws everything anyway
    if (left != 0 || right != ScreenCols - 1) return;
    // Moving every row of the rectangle out (or none) only blanks it: that goes out as
    // changed cells, which erase in fewer bytes than a scroll and its region would.
    if (top < 0 || bottom >= ScreenRows || lines < 1 || lines > bottom - top) return;
    int bg = -1;
    CellStyle fill = ScrollFill(fillAttr, bg);
    // Each scroll in the colours of its fill; the first one's SGR is left out where the terminal has them.
    if (scrolls_.empty()) {
        AppendStyle(scrolls_, fill, depth_);
        scrollsStyleLength_ = scrolls_.size();
        scrollsStartStyle_ = fill;
    } else if (!(fill == scrollsStyle_)) {
        AppendStyle(scrolls_, fill, depth_);
    }
    scrollsStyle_ = fill;
    scrollsBg_ = bg;
    // The region (which homes the cursor), the lines moved from its bottom or top
    // edge, the whole terminal again: as terminfo's csr gives it, with both rows
    // (some terminal models keep the old bottom row for a DECSTBM without them).
    AppendRegion(scrolls_, top, bottom);
    seq::AppendCsi(scrolls_, (up ? bottom : top) + 1, seq::CursorPosition);
    for (int i = 0; i < lines; ++i) scrolls_ += up ? seq::Index : seq::ReverseIndex;
    AppendRegion(scrolls_, 0, rows_ - 1);
    int kept = bottom - top + 1 - lines;
    int blankFrom = up ? bottom - lines + 1 : top;
    if (up)
        MoveRows(top + lines, top, kept);
    else
        MoveRows(top, top + lines, kept);
    uint16_t blank = bg < 0 ? DefaultBlankKey() : static_cast<uint16_t>(0x20 | (bg | 0x07) << 8);
    for (int i = blankFrom * ScreenCols; i < (blankFrom + lines) * ScreenCols; ++i) sent_[i] = blank;
    for (int row = top; row <= bottom; ++row) rowDirty_[row] = true;
    // Scrolls that cost more than a whole picture give way to one.
    if (scrolls_.size() > ScreenCells) {
        scrolls_.clear();
        valid_ = false;
    }
}

void ScreenWriter::HideCursorWhileDrawing(std::string& out) {
    out += seq::HideCursor;
    cursorShown_ = false;
}

// A terminal whose contents are not known is erased, where it erases in colour to
// the commonest blank background of the picture, so that those blanks need nothing.
void ScreenWriter::StartFullPicture(const uint8_t* cells, std::string& out) {
    uint16_t fillKey = DefaultBlankKey();
    CellStyle fill;
    int fillBg = -1;
    // Erasing in colour fills the whole terminal: only where it is the screen's size.
    if (enc_.eraseInColour && depth_ != ColourDepth::Monochrome && cols_ == ScreenCols && rows_ == ScreenRows) {
        int count[8] = {};
        int firstAttr[8] = {};
        for (int i = ScreenCells - 1; i >= 0; --i) {
            uint8_t attr = cells[2 * i + 1];
            if ((KeyOf(cells[2 * i], attr) & 0xFF) != 0x20) continue;
            int bg = (attr >> 4) & 7;
            ++count[bg];
            firstAttr[bg] = attr;
        }
        int best = 0;
        for (int bg = 1; bg < 8; ++bg)
            if (count[bg] > count[best]) best = bg;
        if (count[best] > 0) {
            fill = LookOfAttr(static_cast<uint8_t>(firstAttr[best])).style;
            fillBg = best << 4;
            fillKey = static_cast<uint16_t>(0x20 | (fillBg | 0x07) << 8);
        }
    }
    for (uint16_t& key : sent_) key = fillKey;
    for (bool& dirty : rowDirty_) dirty = true;
    scrolls_.clear();
    style_ = fill;
    styleBg_ = fillBg;
    styleKnown_ = true;
    if (fillKey == NoPcCellKey && cols_ == ScreenCols && rows_ == ScreenRows) {
        // No erase gives a PC cell's look, so every cell is drawn anyway and covers the whole terminal.
        styleKnown_ = false;
        at_ = CursorSpot{};
        return;
    }
    if (fillBg < 0)
        out += seq::ResetAttributes;
    else
        AppendStyle(out, fill, depth_);
    out += seq::CursorHome;
    out += enc_.eraseBelow ? seq::EraseBelow : seq::EraseScreen;
    at_ = CursorSpot{0, 0, false};
}

// The scrolls, the cursor hidden; where the cursor is after them is not relied on.
void ScreenWriter::SendScrolls(std::string& out) {
    BeginDrawing(out);
    size_t skip = styleKnown_ && style_ == scrollsStartStyle_ ? scrollsStyleLength_ : 0;
    out.append(scrolls_, skip, std::string::npos);
    style_ = scrollsStyle_;
    styleBg_ = scrollsBg_;
    styleKnown_ = true;
    scrolls_.clear();
    at_ = CursorSpot{};
}

void ScreenWriter::PlaceCursor(const CursorState& cursor, std::string& out) {
    int row = cursor.row < 0 ? 0 : cursor.row >= ScreenRows ? ScreenRows - 1 : cursor.row;
    int col = cursor.col < 0 ? 0 : cursor.col >= ScreenCols ? ScreenCols - 1 : cursor.col;
    if (!cursor.visible) {
        if (cursorShown_) out += seq::HideCursor;
        cursorShown_ = false;
        return;
    }
    int shape = cursor.block ? 1 : 0;
    if (shapeAllowed_ && shape != shapeSent_) {
        // Blinking block or blinking underline, as the PC's cursor blinks.
        if (linuxConsole_)
            out += cursor.block ? seq::LinuxBlock : seq::LinuxUnderline;
        else
            out += cursor.block ? seq::BlinkingBlock : seq::BlinkingUnderline;
        shapeSent_ = shape;
    }
    AppendMove(out, at_, row, col, enc_);
    at_ = CursorSpot{row, col, false};
    if (!cursorShown_) {
        out += seq::ShowCursor;
        cursorShown_ = true;
    }
}

// Three steps: what the terminal must do before any cell (a clear or the scrolls),
// the cells that still differ, and the cursor.
void ScreenWriter::Update(const uint8_t* cells, const CursorState& cursor, std::string& out) {
    if (TooSmall()) {
        if (!noticeShown_) AppendNotice(out);
        noticeShown_ = true;
        valid_ = false;
        scrolls_.clear();
        return;
    }
    noticeShown_ = false;
    drawing_ = false;
    cells_ = cells;
    if (!valid_)
        StartFullPicture(cells, out);
    else if (!scrolls_.empty())
        SendScrolls(out);
    DrawChanges(cells, out);
    valid_ = true;
    PlaceCursor(cursor, out);
}

}  // namespace terminal
