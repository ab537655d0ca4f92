"""A terminal model (pyte) for the output streams: the first chunk after
which the screen is settled, and the cheapest encoding found for a change of
screen, checked by replaying it through the same model."""
import re
import subprocess

import pyte
from pyte import graphics

from .procs import ROWS, COLS

_NAMES = {name: code - 30 for code, name in graphics.FG_ANSI.items() if code != 39}
# A colour as a palette index: the fixed entries (16-255) before the themable 0-15.
_INDEX256 = {}
for _i in list(range(255, 15, -1)) + list(range(15, -1, -1)):
    _INDEX256.setdefault(graphics.FG_BG_256[_i], _i)


# What the model would draw and a terminal does not: device control strings
# (DECRQSS) and CSI sequences with an intermediate byte (DECRQM, DECSCUSR).
_UNDRAWN = re.compile(rb"\x1bP.*?\x1b\\|\x1b\[[0-?]*[ -/]+[@-~]", re.S)


class _Stream(pyte.ByteStream):
    """pyte's stream with the sequences above taken out, as a terminal takes them."""

    def __init__(self, screen):
        super().__init__(screen)
        self._held = b""

    def feed(self, data):
        data, self._held = self._held + data, b""
        start = data.rfind(b"\x1bP")
        if start >= 0 and data.find(b"\x1b\\", start) < 0:
            data, self._held = data[:start], data[start:]
        super().feed(_UNDRAWN.sub(b"", data))


def new_screen():
    screen = pyte.Screen(COLS, ROWS)
    return screen, _Stream(screen)


def _cell(ch):
    """A cell as it looks: a plain blank shows no foreground colour."""
    if ch.data == " " and not (ch.underscore or ch.reverse):
        return (" ", "default", ch.bg, False, False, False)
    return (ch.data, ch.fg, ch.bg, ch.bold, ch.underscore, ch.reverse)


def snapshot(screen):
    """Every cell (character and attributes), and the cursor where it shows."""
    cells = tuple(tuple(_cell(screen.buffer[y][x]) for x in range(COLS)) for y in range(ROWS))
    hidden = pyte.modes.DECTCEM not in screen.mode
    cursor = (True,) if hidden else (False, screen.cursor.x, screen.cursor.y)
    return cells, cursor


def first_full_frame(chunks):
    """The index of the first chunk after which the screen equals its state
    after all the chunks."""
    screen, stream = new_screen()
    for _, data in chunks:
        stream.feed(data)
    final = snapshot(screen)
    screen, stream = new_screen()
    for i, (_, data) in enumerate(chunks):
        stream.feed(data)
        if snapshot(screen) == final:
            return i
    return len(chunks) - 1


def screen_after(chunks):
    screen, stream = new_screen()
    for _, data in chunks:
        stream.feed(data)
    return screen, stream


# The cheapest encoding: SGR changes, cursor moves, erases and scroll regions
# chosen greedily cell by cell; an achievable stream, not a theoretical bound.

def _sgr_params(cell):
    _, fg, bg, bold, underscore, reverse = cell
    params = [p for p in (_colour_param(fg, 30), _colour_param(bg, 40)) if p]
    for on, flag in (("1", bold), ("4", underscore), ("7", reverse)):
        if flag:
            params.append(on)
    return params


def _sgr_change(old, new):
    """The shortest SGR that takes the attributes of old to those of new."""
    if old is not None and old[1:] == new[1:]:
        return ""
    full = "\x1b[" + ";".join(["0"] + _sgr_params(new)) + "m"
    if old is None:
        return full
    params = []
    for i, (off, base) in enumerate(((39, 30), (49, 40))):
        if old[1 + i] != new[1 + i]:
            p = _colour_param(new[1 + i], base)
            params.append(p if p else str(off))
    for i, (on, off) in enumerate((("1", "22"), ("4", "24"), ("7", "27"))):
        if old[3 + i] != new[3 + i]:
            params.append(on if new[3 + i] else off)
    inc = "\x1b[" + ";".join(params) + "m"
    return inc if len(inc) < len(full) else full


def _colour_param(value, base):
    """The SGR parameter of a colour (base 30 foreground, 40 background)."""
    if value == "default":
        return ""
    if value in _NAMES:
        return str(base + _NAMES[value])
    if value in _INDEX256:
        return "%d;5;%d" % (base + 8, _INDEX256[value])
    return "%d;2;%d;%d;%d" % (base + 8, int(value[0:2], 16), int(value[2:4], 16), int(value[4:6], 16))


def _move(cx, cy, x, y):
    """The shortest cursor move from (cx, cy) to (x, y); cx None = unknown."""
    options = ["\x1b[%d;%dH" % (y + 1, x + 1) if (y, x) != (0, 0) else "\x1b[H"]
    if x == 0:
        options.append("\x1b[%dH" % (y + 1))
    if cx is not None and cy == y:
        if x > cx:
            options.append("\x1b[C" if x - cx == 1 else "\x1b[%dC" % (x - cx))
        elif x < cx:
            options.append("\b" * (cx - x) if cx - x <= 3 else "\x1b[%dD" % (cx - x))
    if cx is not None and x == 0 and 0 < y - cy <= 2:
        options.append("\r" + "\n" * (y - cy))
    return min(options, key=len)


def _fits(cell, attrs):
    """Whether cell is drawn right in the attributes attrs (the colour of a
    blank's foreground does not show)."""
    if attrs is None:
        return False
    if cell[1:] == attrs[1:]:
        return True
    return cell[0] == " " and cell[2] == attrs[2] and not (attrs[4] or attrs[5])


def _encode_cells(before, after, attrs=None):
    """Draws the cells where before differs from after."""
    out = []
    cx = cy = None  # unknown cursor; (COLS, y) after the last column = pending wrap
    for y in range(ROWS):
        x = 0
        while x < COLS:
            if before[y][x] == after[y][x]:
                x += 1
                continue
            # Rewriting the unchanged cells since the cursor can be cheaper than a move.
            if cy == y and cx is not None and cx < x and all(_fits(after[y][i], attrs) for i in range(cx, x)):
                gap = "".join(after[y][i][0] for i in range(cx, x))
                move = _move(cx, cy, x, y)
                if len(gap.encode()) <= len(move):
                    out.append(gap)
                    cx = x
            if not (cy == y and cx == x) and not (cx == COLS and cy == y - 1 and x == 0):
                out.append(_move(cx if cx != COLS else None, cy, x, y))
            cell = after[y][x]
            if not _fits(cell, attrs):
                target = cell
                if cell[0] == " ":
                    # A blank takes the foreground of the next character it can share it with.
                    for i in range(x + 1, COLS):
                        if after[y][i][0] != " ":
                            if _fits(cell, after[y][i]):
                                target = after[y][i]
                            break
                out.append(_sgr_change(attrs, target))
                attrs = target
            out.append(cell[0])
            x += 1
            cx, cy = x, y
    return "".join(out), attrs


DEFAULT_CELL = (" ", "default", "default", False, False, False)


def _blank_screen(cell):
    return tuple(tuple(cell for _ in range(COLS)) for _ in range(ROWS))


def _with_cells(cells):
    """A model screen holding the given cells, attributes reset."""
    screen, stream = new_screen()
    stream.feed(b"\x1b[?25l")
    for y in range(ROWS):
        for x in range(COLS):
            data, fg, bg, bold, underscore, reverse = cells[y][x]
            screen.buffer[y][x] = pyte.screens.Char(data, fg, bg, bold, False, underscore, False, reverse)
    return screen, stream


def _scrolled(cells, top, bottom, up):
    rows = list(cells)
    blank = tuple(DEFAULT_CELL for _ in range(COLS))
    if up:
        rows[top:bottom + 1] = rows[top + 1:bottom + 1] + [blank]
    else:
        rows[top:bottom + 1] = [blank] + rows[top:bottom]
    return tuple(rows)


def _scroll_candidates(before, after):
    """Scroll regions of whole rows by one line that would keep most rows."""
    found = []
    for up in (True, False):
        best = None
        run = 0
        for y in range(ROWS - 1):
            same = after[y] == before[y + 1] if up else after[y + 1] == before[y]
            run = run + 1 if same else 0
            if run >= 2 and (best is None or run > best[0]):
                best = (run, y)
        if best:
            run, y = best
            # Rows y-run+1..y+1 scroll: up, row y+1 comes in; down, row y-run+1.
            found.append((y - run + 1, y + 1, up))
    return found


def erases_in_colour(term="tmux-256color"):
    """Whether the terminal erases in the current background (terminfo bce).
    Without it, only blanks in the default colours can be made by erasing."""
    return subprocess.run(["tput", "-T", term, "bce"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def cheapest_change(before, after, bce=False):
    """(bytes, verified): the shortest stream found that turns the screen
    before into after (both snapshots), and whether replaying it through the
    model gives after. The model erases in the current colours, as a
    terminal with bce does; without bce only default-coloured blanks are
    erased."""
    b_cells, a_cells = before[0], after[0]
    candidates = []
    text, _ = _encode_cells(b_cells, a_cells)
    candidates.append(text)
    # Clearing to the commonest blank first.
    blanks = {}
    for row in a_cells:
        for cell in row:
            if cell[0] == " " and (bce or cell == DEFAULT_CELL):
                blanks[cell] = blanks.get(cell, 0) + 1
    if blanks:
        fill = max(blanks, key=blanks.get)
        clear = _sgr_change(None, fill) + "\x1b[2J"
        text, _ = _encode_cells(_blank_screen(fill), a_cells, fill)
        candidates.append(clear + text)
    for top, bottom, up in _scroll_candidates(b_cells, a_cells):
        ops = "\x1b[%d;%dr" % (top + 1, bottom + 1)
        ops += ("\x1b[%dH\n" % (bottom + 1)) if up else (("\x1b[%dH" % (top + 1)) + "\x1bM")
        ops += "\x1b[r"
        # The new row comes in blank in the current attributes (reset here).
        text, _ = _encode_cells(_scrolled(b_cells, top, bottom, up), a_cells, DEFAULT_CELL)
        candidates.append("\x1b[m" + ops + text)
    # The cursor as after shows it.
    a_cursor = after[1]
    tail = ""
    if a_cursor != before[1]:
        if a_cursor[0]:
            tail = "\x1b[?25l"
        else:
            tail = "\x1b[%d;%dH" % (a_cursor[2] + 1, a_cursor[1] + 1)
            if before[1][0]:
                tail += "\x1b[?25h"
    best = min(((c + tail).encode() for c in candidates), key=len)
    screen, stream = _with_cells(b_cells)
    if not before[1][0]:
        stream.feed(b"\x1b[?25h")
    stream.feed(best)
    return len(best), snapshot(screen)[0] == a_cells


def blank_snapshot():
    screen, _ = new_screen()
    return snapshot(screen)
