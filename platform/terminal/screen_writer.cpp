#include "platform/terminal/screen_writer.h"

#include <cstring>
#include <vector>

#include "platform/terminal/glyphs.h"

namespace terminal {
namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

bool IsBlank(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

}  // namespace

void ScreenWriter::Configure(ColourDepth depth, bool utf8, bool linuxConsole) {
    depth_ = depth;
    utf8_ = utf8;
    linuxConsole_ = linuxConsole;
    valid_ = false;
    noticeShown_ = false;
}

void ScreenWriter::SetSize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    valid_ = false;
    noticeShown_ = false;
}

void ScreenWriter::AppendMove(std::string& out, int row, int col) {
    if (row == termRow_ && col == termCol_) return;
    if (row == termRow_ && termCol_ >= 0 && col > termCol_) {
        // Forward on the same row is shorter than a full position.
        out += "\x1b[";
        if (col - termCol_ > 1) AppendNumber(out, col - termCol_);
        out += 'C';
    } else if (row == 0 && col == 0) {
        out += "\x1b[H";
    } else {
        out += "\x1b[";
        AppendNumber(out, row + 1);
        if (col > 0) {
            out += ';';
            AppendNumber(out, col + 1);
        }
        out += 'H';
    }
    termRow_ = row;
    termCol_ = col;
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
    out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    style_ = CellStyle{};
    cursorShown_ = false;
    for (int row = 0; row < rows_ && row < static_cast<int>(lines.size()); ++row) {
        out += "\x1b[";
        AppendNumber(out, row + 1);
        out += "H";
        out += lines[static_cast<size_t>(row)];
    }
    termRow_ = termCol_ = -1;
}

void ScreenWriter::MoveRows(int from, int to, int count) {
    std::memmove(&sent_[to * ScreenCols], &sent_[from * ScreenCols], sizeof sent_[0] * ScreenCols * count);
    std::memmove(&rowBlank_[to], &rowBlank_[from], sizeof rowBlank_[0] * count);
}

void ScreenWriter::Scroll(bool up, int lines, int top, int left, int bottom, int right) {
    if (!valid_ || TooSmall()) return;  // the next update redraws everything anyway
    if (left != 0 || right != ScreenCols - 1) return;
    if (top < 0 || bottom >= ScreenRows || lines < 1 || lines > bottom - top) return;
    // The region (which homes the cursor), the lines moved from its bottom or top
    // edge, the whole screen again. The rows moved in are erased in the terminal's
    // own colours: the SGR state is reset before the scrolls go out.
    scrolls_ += "\x1b[";
    AppendNumber(scrolls_, top + 1);
    scrolls_ += ';';
    AppendNumber(scrolls_, bottom + 1);
    scrolls_ += "r\x1b[";
    AppendNumber(scrolls_, (up ? bottom : top) + 1);
    scrolls_ += 'H';
    for (int i = 0; i < lines; ++i) scrolls_ += up ? "\x1b" "D" : "\x1b" "M";
    scrolls_ += "\x1b[r";
    int kept = bottom - top + 1 - lines;
    int blankFrom = up ? bottom - lines + 1 : top;
    if (up)
        MoveRows(top + lines, top, kept);
    else
        MoveRows(top, top + lines, kept);
    for (int row = blankFrom; row < blankFrom + lines; ++row) rowBlank_[row] = true;
    // Scrolls that cost more than a whole picture give way to one.
    if (scrolls_.size() > ScreenCells) {
        scrolls_.clear();
        valid_ = false;
    }
}

// How a cell shows, as the SGR state that draws it: an invisible character as a
// blank; a blank shows only its background, so it keeps whatever foreground is set.
CellStyle ScreenWriter::LookOf(uint8_t& ch, uint8_t attr) const {
    CellStyle style = StyleOf(attr, depth_);
    if (style.invisible) {
        style = CellStyle{};
        ch = ' ';
    }
    if (IsBlank(ch) && !style.underline && !style.reverse) {
        style.fg = style_.fg;
        style.fgRgb = style_.fgRgb;
        style.bold = style_.bold;
        style.blink = style_.blink;
    }
    return style;
}

// The bytes that draw a character: its UTF-8 glyph, or its ASCII form in `ascii`.
const char* ScreenWriter::Glyph(uint8_t ch, char (&ascii)[2]) const {
    if (IsBlank(ch)) return " ";
    if (utf8_) return GlyphUtf8(ch);
    ascii[0] = GlyphAscii(ch);
    ascii[1] = 0;
    return ascii;
}

// A short step right on the cursor's row is cheaper as the cells it passes, drawn
// again as they already show, where they show in the current colours.
bool ScreenWriter::RewriteGap(std::string& out, const uint8_t* rowCells, int row, int col) {
    if (row != termRow_ || termCol_ < 0 || col <= termCol_ || col - termCol_ > MaxGapRewrite) return false;
    char gap[MaxGapRewrite];
    int n = 0;
    for (int c = termCol_; c < col; ++c) {
        uint8_t ch = rowCells[2 * c];
        if (!(LookOf(ch, rowCells[2 * c + 1]) == style_)) return false;
        char ascii[2];
        const char* glyph = Glyph(ch, ascii);
        if (glyph[0] == 0 || glyph[1] != 0) return false;  // one byte each, or the step is cheaper
        gap[n++] = glyph[0];
    }
    out.append(gap, static_cast<size_t>(n));
    termCol_ = col;
    return true;
}

void ScreenWriter::Update(const uint8_t* cells, const CursorState& cursor, std::string& out) {
    if (TooSmall()) {
        if (!noticeShown_) AppendNotice(out);
        noticeShown_ = true;
        valid_ = false;
        scrolls_.clear();
        return;
    }
    noticeShown_ = false;
    bool full = !valid_;
    bool drawing = false;
    if (full) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        style_ = CellStyle{};
        termRow_ = termCol_ = 0;
        scrolls_.clear();
        for (bool& blank : rowBlank_) blank = true;
    } else if (!scrolls_.empty()) {
        if (cursorShown_) {
            out += "\x1b[?25l";
            cursorShown_ = false;
        }
        drawing = true;
        if (!(style_ == CellStyle{})) out += "\x1b[0m";
        style_ = CellStyle{};
        out += scrolls_;
        scrolls_.clear();
        termRow_ = termCol_ = -1;
    }
    for (int i = 0; i < ScreenCells; ++i) {
        uint8_t ch = cells[2 * i];
        uint8_t attr = cells[2 * i + 1];
        auto cell = static_cast<uint16_t>(ch | attr << 8);
        // A row known blank in the terminal's colours is drawn as after a clear.
        bool cleared = rowBlank_[i / ScreenCols];
        if (!cleared && sent_[i] == cell) continue;
        sent_[i] = cell;
        CellStyle style = LookOf(ch, attr);
        // Just after a clear or a scroll, a blank in the terminal's own colours is already there.
        if (cleared && IsBlank(ch) && style == CellStyle{} && style_ == CellStyle{}) continue;
        if (!drawing && cursorShown_) {
            out += "\x1b[?25l";
            cursorShown_ = false;
        }
        drawing = true;
        int row = i / ScreenCols;
        int col = i % ScreenCols;
        if (!RewriteGap(out, cells + 2 * (i - col), row, col)) AppendMove(out, row, col);
        AppendStyleChange(out, style_, style, depth_);
        style_ = style;
        char ascii[2];
        out += Glyph(ch, ascii);
        // After the last column the terminal may hold a pending wrap: place the cursor anew.
        if (++termCol_ >= ScreenCols) termRow_ = termCol_ = -1;
    }
    valid_ = true;
    for (bool& blank : rowBlank_) blank = false;

    int row = cursor.row < 0 ? 0 : cursor.row >= ScreenRows ? ScreenRows - 1 : cursor.row;
    int col = cursor.col < 0 ? 0 : cursor.col >= ScreenCols ? ScreenCols - 1 : cursor.col;
    if (cursor.visible) {
        int shape = cursor.block ? 1 : 0;
        if (shapeAllowed_ && shape != shapeSent_) {
            // Blinking block or blinking underline, as the PC's cursor blinks.
            if (linuxConsole_)
                out += cursor.block ? "\x1b[?6c" : "\x1b[?2c";
            else
                out += cursor.block ? "\x1b[1 q" : "\x1b[3 q";
            shapeSent_ = shape;
        }
        AppendMove(out, row, col);
        if (!cursorShown_) {
            out += "\x1b[?25h";
            cursorShown_ = true;
        }
    } else if (cursorShown_) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
}

}  // namespace terminal
