// SPDX-License-Identifier: MIT
// Turns the 80x25 cells of display memory into the bytes that bring the
// terminal up to date: only the cells that changed since the last update, in
// the fewest bytes that the terminal's encodings allow.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/colours.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/terminal_traits.h"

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
    // The sequences beyond cursor addressing and forward steps that the terminal
    // honours (none until set); the next update redraws everything.
    void SetEncodings(const Encodings& encodings);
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
    // `fillAttr`: the attribute of the rows moved in (-1: not known); on a terminal
    // with bce they come in with its background.
    void Scroll(bool up, int lines, int top, int left, int bottom, int right, int fillAttr = -1);

    // Appends to `out` what turns the terminal from the last update into `cells`
    // (4,000 bytes: character, attribute, row after row) with this cursor.
    void Update(const uint8_t* cells, const CursorState& cursor, std::string& out);

    // The cursor shape was set at least once (the terminal's own must come back at the end).
    bool ShapeChanged() const { return shapeSent_ >= 0; }
    bool TooSmall() const { return cols_ < ScreenCols || rows_ < ScreenRows; }

private:
    // How an attribute byte shows, worked out once per attribute.
    struct Look {
        CellStyle style;
        uint16_t blankKey = 0;  // the key of a blank in this attribute
        bool plainBlank = false;  // a blank shows only its background (no underline, no reverse)
        bool known = false;
    };
    // One row being brought up to date.
    // The bytes that draw a character: its UTF-8 glyph or its ASCII form, a blank as a space.
    struct GlyphBytes {
        char text[4];
        uint8_t length;
    };
    struct Row {
        const uint8_t* cells;  // its 80 cells in display memory
        uint16_t want[ScreenCols];  // the key of what each cell must show
        uint8_t run[ScreenCols];    // how many cells from here want the same key
        int row;
    };

    const Look& LookOfAttr(uint8_t attr) {
        Look& look = looks_[attr];
        if (!look.known) WorkOutLook(attr, look);
        return look;
    }
    void WorkOutLook(uint8_t attr, Look& look) const;
    // What the cell must show, as a key: the character and attribute, or for a blank
    // that shows only its background, a space in the plain attribute of that background.
    uint16_t KeyOf(uint8_t ch, uint8_t attr) const {
        bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
        if (depth_ != ColourDepth::Monochrome)
            return static_cast<uint16_t>(blank ? 0x0720 | (attr & 0x70) << 8 : ch | attr << 8);
        // The monochrome looks: invisible (no foreground, no background), reverse, underline.
        int looks = attr & 0x77;
        bool plain = (attr & 7) != 1 && looks != 0x70;
        if (!blank && looks != 0) return static_cast<uint16_t>(ch | attr << 8);
        return static_cast<uint16_t>(plain || looks == 0 ? 0x0720 : 0x20 | attr << 8);
    }
    uint16_t DefaultBlankKey() const;
    uint16_t ErasedKey() const;

    void StartFullPicture(const uint8_t* cells, std::string& out);
    void SendScrolls(std::string& out);
    // The first output of an update that draws hides the cursor meanwhile.
    void BeginDrawing(std::string& out) {
        if (!drawing_ && cursorShown_) HideCursorWhileDrawing(out);
        drawing_ = true;
    }
    void HideCursorWhileDrawing(std::string& out);
    void DrawChanges(const uint8_t* cells, std::string& out);
    void PlaceCursor(const CursorState& cursor, std::string& out);

    CellStyle ScrollFill(int fillAttr, int& bg);
    bool FillRow(const uint8_t* cells, int row, Row& r);
    bool LoadRow(int row, Row& r);
    int Defer(Row& r, int col);
    bool NextChangeFits(int index);
    int StyleChangeLength(const CellStyle& from, const CellStyle& to) const;
    void DrawDeferred(std::string& out);
    int LastChanged(const Row& r, int col, int count) const;
    int DrawFrom(Row& r, int col, std::string& out);
    int EraseRowEnd(Row& r, int col, std::string& out);
    int EraseRun(Row& r, int col, std::string& out);
    int RepeatRun(Row& r, int col, std::string& out);
    int DrawRun(Row& r, int col, std::string& out);
    void DrawCell(Row& r, int col, std::string& out);
    void Advance(int cells);
    void MoveTo(Row& r, int col, bool printing, std::string& out);
    bool RewriteCells(const Row& r, int from, int col, size_t budget, std::string& out);
    bool Fits(uint16_t key, uint8_t attr);
    const CellStyle* NextCharacterStyle(const Row& r, int col);
    void SetStyleFor(const Row& r, int col, std::string& out);

    void AppendNotice(std::string& out);
    void MoveRows(int from, int to, int count);

    ColourDepth depth_ = ColourDepth::Colours16;
    bool utf8_ = true;
    bool linuxConsole_ = false;
    Encodings enc_;
    int cols_ = ScreenCols;
    int rows_ = ScreenRows;
    bool valid_ = false;           // sent_ and the terminal agree
    bool drawing_ = false;         // the cursor is hidden for this update's drawing
    bool noticeShown_ = false;
    const char* leaveKeys_ = nullptr;
    uint16_t sent_[ScreenCells] = {};  // the key of what each cell of the terminal shows
    uint8_t shown_[ScreenCells * 2] = {};  // display memory as the last update brought it out
    bool rowDirty_[ScreenRows] = {};   // the row's sent_ changed since (a scroll or a clear)
    Look looks_[256];
    GlyphBytes glyphs_[256] = {};
    // Short runs in other colours amid cells in the current ones, drawn after the rest
    // of the update, together with the others in their colours.
    struct Deferred {
        uint8_t row, col, count, attr;
    };
    static constexpr int MaxDeferred = 80;
    Deferred deferred_[MaxDeferred] = {};
    int deferredCount_ = 0;
    std::string scrolls_;          // terminal scrolls not yet sent, already applied to sent_
    size_t scrollsStyleLength_ = 0;  // the SGR that scrolls_ starts with
    CellStyle scrollsStartStyle_;  // ... and the colours it sets
    CellStyle scrollsStyle_;       // the colours at the end of scrolls_
    int scrollsBg_ = -1;
    CellStyle style_;              // the terminal's current SGR state
    bool styleKnown_ = false;      // false: style_ says nothing (the next change sets every attribute)
    int styleBg_ = -1;             // the PC background (attribute bits 4-6) that style_ shows, -1 the default
    const uint8_t* cells_ = nullptr;  // display memory during an update
    CursorSpot at_;                // the terminal's cursor
    bool cursorShown_ = true;      // the terminal's cursor visibility as last sent
    int shapeSent_ = -1;           // 0 underline, 1 block, -1 never sent
    bool shapeAllowed_ = true;
};

}  // namespace terminal
