// SPDX-License-Identifier: MIT
// The control sequences the front end sends, by name: those the screen writer
// draws the cells with, then those around the screen (its modes, the questions to
// the terminal, what puts it back). "Every terminal" means every ANSI (ECMA-48)
// terminal with cursor addressing: xterm and its kin, tmux, screen, the Linux
// console, the VT100 and later; the others say who honours them. A terminal
// ignores a sequence it does not know.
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

// Around the screen.
// DECSET 1049: the alternate screen, with the main screen's cursor saved (xterm,
// VTE, Konsole, urxvt, st, mlterm, kitty, Alacritty, tmux, screen).
inline constexpr char AlternateScreenOn[] = "\x1b[?1049h";
// DECRST 1049: the main screen again, its cursor where it was.
inline constexpr char AlternateScreenOff[] = "\x1b[?1049l";
// CUP to the top left, then ED 2: the whole screen erased (every terminal).
inline constexpr char HomeAndClear[] = "\x1b[H\x1b[2J";

// DECSET / DECRST 1036, metaSendsEscape: Alt-x arrives as Esc x rather than as x
// with the eighth bit set (xterm; the others send Esc x anyway).
inline constexpr char AltSendsEscapeOn[] = "\x1b[?1036h";
inline constexpr char AltSendsEscapeOff[] = "\x1b[?1036l";
// DECSET / DECRST 1007, alternateScroll: on the alternate screen the wheel sends
// Up and Down (xterm, VTE, Konsole, kitty, Alacritty; not urxvt or st).
inline constexpr char AlternateScrollOn[] = "\x1b[?1007h";
inline constexpr char AlternateScrollOff[] = "\x1b[?1007l";

// DECRQM of 1036 and 1007: the terminal answers DECRPM, CSI ? mode ; value $ y
// (xterm and VTE do; Konsole 22.12 and tmux 3.3 answer nothing).
inline constexpr char AskAltSendsEscape[] = "\x1b[?1036$p";
inline constexpr char AskAlternateScroll[] = "\x1b[?1007$p";
// DECRQSS of DECSCUSR: the terminal answers DCS 1 $ r Ps SP q ST with its cursor
// style (xterm and VTE do; Konsole 22.12 and tmux 3.3 answer nothing).
inline constexpr char AskCursorStyle[] = "\x1bP$q q\x1b\\";
// DA1, the primary device attributes: every terminal answers it, after the
// answers above, so that its answer closes the wait for them.
inline constexpr char AskDeviceAttributes[] = "\x1b[c";

// The Linux console's cursor back to its default shape (its own sequence; the
// others' cursor style is put back with DECSCUSR and the value they reported).
inline constexpr char LinuxCursorDefault[] = "\x1b[?0c";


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
