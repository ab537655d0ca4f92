// The line editor and its recall ring. The editor works on the display through
// the BIOS video service only; ScreenBuffer is never read or written here.
#include "library/window/line_editor.h"

#include "library/screen/screen.h"
#include "library/services/services.h"
#include "library/window/window.h"

namespace {

// EditLineFlags bits.
constexpr uint8_t FlagSwapAttr = 0x01;
constexpr uint8_t FlagEndOnFKey = 0x02;
constexpr uint8_t FlagEndOnOther = 0x04;
constexpr uint8_t FlagCursorAtStart = 0x08;

constexpr int LastRow = 24;   // 0-based, as the BIOS counts

// The strings that F1-F10 put into the field when they do not end the editing.
const char FunctionKeyText[10][32] = {"", "", "", "", "", "", "", "", "", ""};

// ---- Recall ring: lines stored one after another, each with its terminating 0,
// in a 256-byte ring; RingHead is where the next line goes, RingUsed how many bytes
// before it belong to whole lines. RecallAge is the line the next Ctrl-B brings
// back, 0 being the newest.
uint8_t Ring[256];
uint8_t RingHead;
uint16_t RingUsed;
uint16_t RecallAge;

void StoreLine(const char* text, uint8_t len) {
    const uint16_t size = static_cast<uint16_t>(len + 1);
    while (256 - RingUsed < size) {   // drop the oldest line whole
        uint8_t p = static_cast<uint8_t>(RingHead - RingUsed);
        while (Ring[p] != 0) {
            ++p;
            --RingUsed;
        }
        --RingUsed;
    }
    for (uint8_t i = 0; i < len; ++i) Ring[RingHead++] = static_cast<uint8_t>(text[i]);
    Ring[RingHead++] = 0;
    RingUsed = static_cast<uint16_t>(RingUsed + size);
    RecallAge = 0;
}

// Copies the line `age` steps back from the newest into out, at most max
// characters and zero-terminated; false when the ring holds no such line.
bool FetchLine(uint16_t age, char* out, uint8_t max) {
    uint8_t end = RingHead;
    uint16_t left = RingUsed;
    for (uint16_t i = 0;; ++i) {
        if (left == 0) return false;
        const uint8_t term = static_cast<uint8_t>(end - 1);
        --left;
        uint8_t start = term;
        while (left > 0 && Ring[static_cast<uint8_t>(start - 1)] != 0) {
            --start;
            --left;
        }
        if (i == age) {
            uint8_t n = 0;
            for (uint8_t p = start; p != term && n < max; ++p) out[n++] = static_cast<char>(Ring[p]);
            out[n] = 0;
            return true;
        }
        end = start;
    }
}

// ---- The field on the display.
uint8_t VideoPage;
uint8_t ScreenCols;
uint8_t FieldAttr;
uint8_t ScrollAttr;   // the attribute found at the cursor at the start, for the new line of a scroll
int FieldRow;         // 0-based start of the field; moves up when the screen scrolls
int FieldCol;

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
void ShowCells(const char* text, int len, int from, int to) {
    for (int p = from; p < to; ++p) PutCell(p, p < len ? text[p] : ' ');
}

uint8_t Length(const char* text) {
    uint8_t n = 0;
    while (text[n] != 0 && n < 255) ++n;
    return n;
}

}  // namespace

void ClearRecallRing() {
    for (uint8_t& b : Ring) b = 0;
    RingHead = 0;
    RingUsed = 0;
    RecallAge = 0;
}

uint8_t EditLine(char* buffer, uint8_t maxlen, uint8_t flags) {
    for (;;) {   // each pass shows the field anew from the display state at the cursor
        Video(0x0F00, 0, 0, 0);
        ScreenCols = HighByte(ServiceRegs.AX);
        VideoPage = HighByte(ServiceRegs.BX);
        if (ScreenCols == 0) ScreenCols = 80;
        Video(0x0800, MakeWord(VideoPage, 0), 0, 0);
        ScrollAttr = HighByte(ServiceRegs.AX);
        FieldAttr = (flags & FlagSwapAttr) ? static_cast<uint8_t>((ScrollAttr << 4) | (ScrollAttr >> 4))
                                           : ScrollAttr;
        Video(0x0300, MakeWord(VideoPage, 0), 0, 0);
        FieldRow = HighByte(ServiceRegs.DX);
        FieldCol = LowByte(ServiceRegs.DX);
        bool insert = false;

        int len = Length(buffer);
        if (len > maxlen) len = maxlen;
        buffer[len] = 0;
        ShowCells(buffer, len, 0, maxlen);
        int pos = (flags & FlagCursorAtStart) ? 0 : len;
        CursorTo(pos);

        bool reshow = false;
        while (!reshow) {
            const uint8_t key = ReadKeyDos();
            bool other = false;
            switch (key) {
            case KeyEnter:
                // CR LF from the field's last row puts the cursor on the row below the field.
                CursorTo(maxlen > 0 ? maxlen - 1 : 0);
                DosWriteString("\r\n");
                StoreLine(buffer, static_cast<uint8_t>(len));
                return key;
            case KeyBackspace:
                if (pos == 0) break;
                if (insert) {
                    --pos;
                    for (int i = pos; i < len; ++i) buffer[i] = buffer[i + 1];
                    --len;
                    ShowCells(buffer, len, pos, len + 1);
                } else if (pos == len) {
                    buffer[--len] = 0;
                    ShowCells(buffer, len, len, len + 1);
                    --pos;
                } else {
                    buffer[pos - 1] = ' ';
                    ShowCells(buffer, len, pos - 1, pos);
                    --pos;
                }
                CursorTo(pos);
                break;
            case KeyIns:
                insert = !insert;
                break;
            case KeyDel:
                if (pos >= len) break;
                for (int i = pos; i < len; ++i) buffer[i] = buffer[i + 1];
                --len;
                ShowCells(buffer, len, pos, len + 1);
                CursorTo(pos);
                break;
            case KeyRight:
                insert = false;
                if (pos < len) ++pos;
                CursorTo(pos);
                break;
            case KeyLeft:
                insert = false;
                if (pos > 0) --pos;
                CursorTo(pos);
                break;
            case KeyCtrlX:
                insert = false;
                len = 0;
                pos = 0;
                buffer[0] = 0;
                ShowCells(buffer, len, 0, maxlen);
                CursorTo(pos);
                break;
            case KeyCtrlEnd:
                insert = false;
                len = pos;
                buffer[len] = 0;
                ShowCells(buffer, len, pos, maxlen);
                CursorTo(pos);
                break;
            case KeyCtrlRight:
                insert = false;
                pos = len;
                CursorTo(pos);
                break;
            case KeyCtrlLeft:
                insert = false;
                pos = 0;
                CursorTo(pos);
                break;
            case KeyCtrlB:
                if (!FetchLine(RecallAge, buffer, maxlen)) {
                    RecallAge = 0;   // past the oldest line: start again at the newest
                    if (!FetchLine(0, buffer, maxlen)) buffer[0] = 0;
                }
                ++RecallAge;
                reshow = true;
                break;
            case KeyCtrlZ:
                if (len == 0) {
                    buffer[0] = 0;
                    return key;
                }
                other = true;
                break;
            default:
                if (key >= KeyF1 && key <= KeyF10) {
                    if (flags & FlagEndOnFKey) return key;
                    const char* text = FunctionKeyText[key - KeyF1];
                    int n = 0;
                    while (text[n] != 0 && n < maxlen && n < 31) {
                        buffer[n] = text[n];
                        ++n;
                    }
                    buffer[n] = 0;
                    reshow = true;
                } else if (key >= 0x20 && key <= 0x7E) {
                    if (pos >= maxlen) break;
                    if (pos == len) {
                        ++len;
                    } else if (insert) {
                        if (len < maxlen) ++len;
                        for (int i = len - 1; i > pos; --i) buffer[i] = buffer[i - 1];
                    }
                    buffer[pos] = static_cast<char>(key);
                    buffer[len] = 0;
                    ShowCells(buffer, len, pos, insert ? len : pos + 1);
                    ++pos;
                    CursorTo(pos);
                } else {
                    other = true;
                }
                break;
            }
            if (other && (flags & FlagEndOnOther)) return key;
        }
        CursorTo(0);   // the field is shown anew from its first cell
    }
}
