// Turns the 80x25 cells of display memory into the bytes that bring the
// terminal up to date: only the cells that changed since the last update.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/colours.h"

namespace terminal {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenCells = ScreenCols * ScreenRows;

struct CursorState {
    int row = 0;           // 0-based, on the 80x25 screen
    int col = 0;
    bool visible = true;
    bool block = false;    // a full cell rather than an underline
};

class ScreenWriter {
public:
    // linuxConsole: the cursor shape in the Linux console's own sequence.
    void Configure(ColourDepth depth, bool utf8, bool linuxConsole = false);
    // The terminal's size; a change redraws the whole screen at the next update.
    void SetSize(int cols, int rows);
    // Forget what the terminal shows: the next update redraws everything and
    // sets the cursor's visibility (and its shape) anew.
    void Invalidate() {
        valid_ = false;
        cursorShown_ = true;
        shapeSent_ = -1;
    }
    // Keys that leave the program, named in the too-small notice (nullptr: none).
    void SetLeaveKeys(const char* keys) { leaveKeys_ = keys; }
    // Whether the cursor's shape may be set: only where the terminal's own can be put back.
    void AllowCursorShape(bool allowed) { shapeAllowed_ = allowed; }

    // The rectangle of rows top-bottom, columns left-right (0-based) moved up or down
    // by `lines` in display memory. Where it spans the screen's width the terminal
    // scrolls those rows too at the next update, and only what then still differs is
    // drawn; elsewhere the moved cells are drawn as changed cells.
    void Scroll(bool up, int lines, int top, int left, int bottom, int right);

    // Appends to `out` what turns the terminal from the last update into `cells`
    // (4,000 bytes: character, attribute, row after row) with this cursor.
    void Update(const uint8_t* cells, const CursorState& cursor, std::string& out);

    // The cursor shape was set at least once (the terminal's own must come back at the end).
    bool ShapeChanged() const { return shapeSent_ >= 0; }
    bool TooSmall() const { return cols_ < ScreenCols || rows_ < ScreenRows; }

private:
    void AppendMove(std::string& out, int row, int col);
    void AppendNotice(std::string& out);
    void MoveRows(int from, int to, int count);
    CellStyle LookOf(uint8_t& ch, uint8_t attr) const;
    const char* Glyph(uint8_t ch, char (&ascii)[2]) const;
    bool RewriteGap(std::string& out, const uint8_t* rowCells, int row, int col);

    static constexpr int MaxGapRewrite = 3;  // "ESC [ n C" takes 3 or 4 bytes

    ColourDepth depth_ = ColourDepth::Colours16;
    bool utf8_ = true;
    bool linuxConsole_ = false;
    int cols_ = ScreenCols;
    int rows_ = ScreenRows;
    bool valid_ = false;           // sent_ and the terminal agree
    bool noticeShown_ = false;
    const char* leaveKeys_ = nullptr;
    uint16_t sent_[ScreenCells] = {};
    bool rowBlank_[ScreenRows] = {};  // the terminal's row is blank in its own colours: sent_ does not say
    std::string scrolls_;          // terminal scrolls not yet sent, already applied to sent_
    CellStyle style_;              // the terminal's current SGR state
    int termRow_ = -1;             // the terminal's cursor, -1 = not known
    int termCol_ = -1;
    bool cursorShown_ = true;      // the terminal's cursor visibility as last sent
    int shapeSent_ = -1;           // 0 underline, 1 block, -1 never sent
    bool shapeAllowed_ = true;
};

}  // namespace terminal
