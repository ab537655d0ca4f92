// The control sequences that the front end sends around the screen (the screen
// writer draws the cells with its own), each by name: what it does and which
// terminals honour it. A terminal ignores a sequence it does not know.
#pragma once

namespace terminal::seq {

// DECSET 1049: the alternate screen, with the main screen's cursor saved (xterm,
// VTE, Konsole, urxvt, st, mlterm, kitty, Alacritty, tmux, screen).
inline constexpr char AlternateScreenOn[] = "\x1b[?1049h";
// DECRST 1049: the main screen again, its cursor where it was.
inline constexpr char AlternateScreenOff[] = "\x1b[?1049l";
// CUP to the top left, then ED 2: the whole screen erased (every ANSI terminal).
inline constexpr char HomeAndClear[] = "\x1b[H\x1b[2J";
// SGR 0: the default colours, no attributes (every ANSI terminal).
inline constexpr char DefaultColours[] = "\x1b[0m";
// DECTCEM on: the cursor shown (VT220 and every emulator since).
inline constexpr char CursorShown[] = "\x1b[?25h";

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

}  // namespace terminal::seq
