// The control sequences the screen writer sends, by name. "Every terminal" means
// every ANSI (ECMA-48) terminal with cursor addressing: xterm and its kin, tmux,
// screen, the Linux console, the VT100 and later; the others say who honours them.
#pragma once

#include <string>

namespace terminal {
namespace seq {

// SGR 0: default colours, no bold, underline, blink or reverse (every terminal).
constexpr char ResetAttributes[] = "\x1b[0m";
// CUP without parameters: the cursor to row 1, column 1 (every terminal).
constexpr char CursorHome[] = "\x1b[H";
// ED 0 from the top left: the whole screen erased (where terminfo's ed is this;
// in the current background where bce).
constexpr char EraseBelow[] = "\x1b[J";
// ED 2: the whole screen erased, the cursor staying (every terminal).
constexpr char EraseScreen[] = "\x1b[2J";
// EL 0: the cursor's row erased from the cursor to its end (where terminfo's el is this).
constexpr char EraseToRowEnd[] = "\x1b[K";
// DECTCEM: the cursor hidden or shown (VT220 and later, xterm, tmux, screen, the Linux console).
constexpr char HideCursor[] = "\x1b[?25l";
constexpr char ShowCursor[] = "\x1b[?25h";
// DECSCUSR 1 and 3: a blinking block or underline cursor (xterm, tmux, VTE, kitty; others ignore it).
constexpr char BlinkingBlock[] = "\x1b[1 q";
constexpr char BlinkingUnderline[] = "\x1b[3 q";
// The Linux console's own cursor sizes: a full block, an underline.
constexpr char LinuxBlock[] = "\x1b[?6c";
constexpr char LinuxUnderline[] = "\x1b[?2c";
// IND and RI: the cursor a row down or up, the scroll region scrolling at its edge (every terminal).
constexpr char Index[] = "\x1b" "D";
constexpr char ReverseIndex[] = "\x1b" "M";
// CR, LF and BS: the cursor to the row's start, a row down (no CR added: the output
// is raw), a column left (where terminfo's cr, cud1 and cub1 are these).
constexpr char Return = '\r';
constexpr char LineFeed = '\n';
constexpr char Backspace = '\b';
// Control Sequence Introducer: the sequences below are it, numbers and a final byte.
constexpr char Csi[] = "\x1b[";
// Finals: CUP row;col H (every terminal), CUF n C (every terminal), CUB n D, CUD n B,
// CUU n A (terminfo's cub, cud, cuu), CHA col G (hpa), VPA row d (vpa), ECH n X (ech),
// REP n b: the character just written n times more (rep), DECSTBM top;bottom r: the
// scroll region (csr), SGR p;...;p m: colours and attributes (every terminal).
constexpr char CursorPosition = 'H';
constexpr char CursorForward = 'C';
constexpr char CursorBackward = 'D';
constexpr char CursorDown = 'B';
constexpr char CursorUp = 'A';
constexpr char ColumnAbsolute = 'G';
constexpr char RowAbsolute = 'd';
constexpr char EraseCharacters = 'X';
constexpr char Repeat = 'b';
constexpr char ScrollRegion = 'r';
constexpr char SelectGraphicRendition = 'm';

// The decimal digits of n >= 0.
inline void AppendDecimal(std::string& out, int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) out += digits[--count];
}
inline int DecimalLength(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5; }

// CSI n FINAL, the number left out where it is 1 (its default).
inline void AppendCsi(std::string& out, int n, char final) {
    out += Csi;
    if (n != 1) AppendDecimal(out, n);
    out += final;
}
inline int CsiLength(int n) { return 3 + (n != 1 ? DecimalLength(n) : 0); }

}  // namespace seq
}  // namespace terminal
