// SPDX-License-Identifier: MIT
// The line editor. It works on the display through the BIOS video service only;
// ScreenBuffer is never read or written here.
#include "library/window/line_editor.h"

#include "library/screen/screen.h"
#include "library/services/services.h"
#include "library/window/recall_ring.h"

namespace {

// EditLineFlags bits.
constexpr uint8_t FlagSwapAttr = 0x01;
constexpr uint8_t FlagEndOnFKey = 0x02;
constexpr uint8_t FlagEndOnOther = 0x04;
constexpr uint8_t FlagCursorAtStart = 0x08;

constexpr int LastRow = 24;   // 0-based, as the BIOS counts

// The strings that F1-F10 put into the field when they do not end the editing.
const char FunctionKeyText[10][32] = {"", "", "", "", "", "", "", "", "", ""};

// ---- The field on the display.
uint8_t VideoPage;
uint8_t ScreenCols;
uint8_t FieldAttr;
uint8_t ScrollAttr;   // the attribute found at the cursor at the start, for the new line of a scroll
int FieldRow;         // 0-based start of the field; moves up when the screen scrolls
int FieldCol;

// ---- The text in the field: Text[Len] is always 0; Pos is the cursor's place in the field.
char* Text;
uint8_t MaxLen;
uint8_t Flags;
int Len;
int Pos;
bool Insert;

void Video(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    ServiceRegs.AX = ax;
    ServiceRegs.BX = bx;
    ServiceRegs.CX = cx;
    ServiceRegs.DX = dx;
    CallService(0x10);
    RestoreRegSegs();
}

// Moves the BIOS cursor to field position p; a position below the last row first
// scrolls the whole screen up, taking the field with it.
void CursorTo(int p) {
    int row = FieldRow + (FieldCol + p) / ScreenCols;
    const int col = (FieldCol + p) % ScreenCols;
    while (row > LastRow) {
        Video(0x0601, MakeWord(ScrollAttr, 0), 0x0000,
              MakeWord(LastRow, static_cast<uint8_t>(ScreenCols - 1)));
        --FieldRow;
        --row;
    }
    Video(0x0200, MakeWord(VideoPage, 0), 0, MakeWord(static_cast<uint8_t>(row), static_cast<uint8_t>(col)));
}

void PutCell(int p, char ch) {
    CursorTo(p);
    Video(MakeWord(0x09, static_cast<uint8_t>(ch)), MakeWord(VideoPage, FieldAttr), 1, 0);
}

// Shows field cells from..to-1: the text's characters, blanks behind its end.
void ShowCells(int from, int to) {
    for (int p = from; p < to; ++p) PutCell(p, p < Len ? Text[p] : ' ');
}

// Reads the display at the cursor: the page, the screen's width, the field's start
// and, from the attribute under the cursor, the field's colour.
void SetUpField() {
    Video(0x0F00, 0, 0, 0);
    ScreenCols = HighByte(ServiceRegs.AX);
    VideoPage = HighByte(ServiceRegs.BX);
    if (ScreenCols == 0) ScreenCols = 80;
    Video(0x0800, MakeWord(VideoPage, 0), 0, 0);
    ScrollAttr = HighByte(ServiceRegs.AX);
    FieldAttr = (Flags & FlagSwapAttr) ? static_cast<uint8_t>((ScrollAttr << 4) | (ScrollAttr >> 4)) : ScrollAttr;
    Video(0x0300, MakeWord(VideoPage, 0), 0, 0);
    FieldRow = HighByte(ServiceRegs.DX);
    FieldCol = LowByte(ServiceRegs.DX);
}

// Cuts the text to the field, shows it and puts the cursor at its start or end.
void ShowField() {
    Insert = false;
    Len = ShortLength(Text);
    if (Len > MaxLen) Len = MaxLen;
    Text[Len] = 0;
    ShowCells(0, MaxLen);
    Pos = (Flags & FlagCursorAtStart) ? 0 : Len;
    CursorTo(Pos);
}

// Takes the character at Pos out of the text, closing the gap.
void CloseGapAtPos() {
    for (int i = Pos; i < Len; ++i) Text[i] = Text[i + 1];
    --Len;
    ShowCells(Pos, Len + 1);
}

// Backspace: in insert mode it closes the gap; at the end it shortens the text;
// elsewhere it blanks the character before the cursor.
void RubOut() {
    if (Pos == 0) return;
    if (Insert) {
        --Pos;
        CloseGapAtPos();
    } else if (Pos == Len) {
        Text[--Len] = 0;
        ShowCells(Len, Len + 1);
        --Pos;
    } else {
        Text[Pos - 1] = ' ';
        ShowCells(Pos - 1, Pos);
        --Pos;
    }
    CursorTo(Pos);
}

// Cuts the text at Pos and blanks the field from `from` on.
void CutAtPos(int from) {
    Insert = false;
    Len = Pos;
    Text[Len] = 0;
    ShowCells(from, MaxLen);
    CursorTo(Pos);
}

// Backspace, Del, Ctrl-X and Ctrl-End; false for any other key.
bool DeletingKey(uint8_t key) {
    switch (key) {
    case KeyBackspace:
        RubOut();
        return true;
    case KeyDel:
        if (Pos < Len) {
            CloseGapAtPos();
            CursorTo(Pos);
        }
        return true;
    case KeyCtrlX:
        Pos = 0;
        CutAtPos(0);
        return true;
    case KeyCtrlEnd:
        CutAtPos(Pos);
        return true;
    default:
        return false;
    }
}

// The arrows, Ctrl-arrows and Ins; false for any other key. Moving ends insert mode.
bool MovingKey(uint8_t key) {
    switch (key) {
    case KeyIns:
        Insert = !Insert;
        return true;
    case KeyRight:
        if (Pos < Len) ++Pos;
        break;
    case KeyLeft:
        if (Pos > 0) --Pos;
        break;
    case KeyCtrlRight:
        Pos = Len;
        break;
    case KeyCtrlLeft:
        Pos = 0;
        break;
    default:
        return false;
    }
    Insert = false;
    CursorTo(Pos);
    return true;
}

// A printable character at Pos: it overwrites, or in insert mode pushes the rest
// right (the last character falls off a full field). Nothing past the field.
void TypeChar(uint8_t key) {
    if (Pos >= MaxLen) return;
    if (Pos == Len) {
        ++Len;
    } else if (Insert) {
        if (Len < MaxLen) ++Len;
        for (int i = Len - 1; i > Pos; --i) Text[i] = Text[i - 1];
    }
    Text[Pos] = static_cast<char>(key);
    Text[Len] = 0;
    ShowCells(Pos, Insert ? Len : Pos + 1);
    ++Pos;
    CursorTo(Pos);
}

void PutFunctionKeyText(uint8_t key) {
    const char* text = FunctionKeyText[key - KeyF1];
    int n = 0;
    while (text[n] != 0 && n < MaxLen && n < 31) {
        Text[n] = text[n];
        ++n;
    }
    Text[n] = 0;
}

// What a key leaves the editor to do. Unused: a key the editor has no use for,
// which ends the editing only under FlagEndOnOther.
enum class After : uint8_t { Stay, ShowAnew, End, Unused };

After ActOnKey(uint8_t key) {
    if (key == KeyEnter) {
        // CR LF from the field's last row puts the cursor on the row below the field.
        CursorTo(MaxLen > 0 ? MaxLen - 1 : 0);
        DosWriteString("\r\n");
        RememberLine(Text, static_cast<uint8_t>(Len));
        return After::End;
    }
    if (key == KeyCtrlZ) return Len == 0 ? After::End : After::Unused;
    if (key == KeyCtrlB) {
        RecallLine(Text, MaxLen);
        return After::ShowAnew;
    }
    if (key >= KeyF1 && key <= KeyF10) {
        if (Flags & FlagEndOnFKey) return After::End;
        PutFunctionKeyText(key);
        return After::ShowAnew;
    }
    if (key >= 0x20 && key <= 0x7E) {
        TypeChar(key);
        return After::Stay;
    }
    if (DeletingKey(key) || MovingKey(key)) return After::Stay;
    return After::Unused;
}

}  // namespace

uint8_t EditLine(char* buffer, uint8_t maxlen, uint8_t flags) {
    Text = buffer;
    MaxLen = maxlen;
    Flags = flags;
    for (;;) {   // each pass shows the field anew from the display state at the cursor
        SetUpField();
        ShowField();
        uint8_t key;
        After after;
        do {
            key = ReadKeyDos();
            after = ActOnKey(key);
        } while (after == After::Stay || (after == After::Unused && !(Flags & FlagEndOnOther)));
        if (after != After::ShowAnew) return key;
        CursorTo(0);   // the field is shown anew from its first cell
    }
}
