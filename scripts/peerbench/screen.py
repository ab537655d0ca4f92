# SPDX-License-Identifier: MIT
"""A terminal model (pyte) for the output streams: the cells of the screen,
the first chunk after which the screen is settled, and a model screen that
also knows REP (CSI n b) and SU/SD (CSI n S, CSI n T), which pyte lacks, and
erases and scrolls in as terminals do (every cell, in the current background)."""
import re

import pyte

from .procs import ROWS, COLS


# What the model would draw and a terminal does not: device control strings
# (DECRQSS) and CSI sequences with an intermediate byte (DECRQM, DECSCUSR).
_UNDRAWN = re.compile(rb"\x1bP.*?\x1b\\|\x1b\[[0-?]*[ -/]+[@-~]", re.S)


class ModelScreen(pyte.Screen):
    """pyte's screen with the repeat of the last graphic character, the
    scroll of the region up or down by n lines, and CSI r homing the cursor."""

    last_char = None

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_char = data[-1]

    def repeat_last(self, count=1, *args, **kwargs):
        if self.last_char is not None and not kwargs.get("private"):
            super().draw(self.last_char * max(count, 1))

    def set_margins(self, top=None, bottom=None):
        # CSI r (which pyte hands over as a top of 0) resets the region and, as on a
        # terminal, homes the cursor (pyte keeps the old bottom and leaves the cursor).
        if not top and bottom is None:
            top = None
        super().set_margins(top, bottom)
        if top is None and bottom is None:
            self.cursor_position()

    def erase_in_display(self, how=0, *args, **kwargs):
        # Every cell of the rows erased, as on a terminal (pyte erases only the cells a row holds).
        rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(how, range(self.lines))
        for y in rows:
            for x in range(self.columns):
                self.buffer[y][x] = self.cursor.attrs
        self.dirty.update(rows)
        if how in (0, 1):
            self.erase_in_line(how)

    def index(self):
        # A row scrolled in takes the current background, as erased cells do (bce; a
        # writer for a terminal without bce scrolls in the default colours).
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        scrolls = self.cursor.y == bottom
        super().index()
        if scrolls:
            self._fill_row(bottom)

    def reverse_index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        scrolls = self.cursor.y == top
        super().reverse_index()
        if scrolls:
            self._fill_row(top)

    def _fill_row(self, y):
        for x in range(self.columns):
            self.buffer[y][x] = self.cursor.attrs

    def _scroll(self, count, up):
        x, y = self.cursor.x, self.cursor.y
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        for _ in range(max(count, 1)):
            self.cursor.y = bottom if up else top
            self.index() if up else self.reverse_index()
        self.cursor.x, self.cursor.y = x, y

    def scroll_up(self, count=1, *args, **kwargs):
        if not kwargs.get("private"):
            self._scroll(count, True)

    def scroll_down(self, count=1, *args, **kwargs):
        if not kwargs.get("private"):
            self._scroll(count, False)


class ModelStream(pyte.ByteStream):
    """pyte's stream with REP and SU/SD, and with what a terminal draws nothing
    for (below) taken out, as a terminal takes it."""

    csi = dict(pyte.ByteStream.csi, b="repeat_last", S="scroll_up", T="scroll_down")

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
    screen = ModelScreen(COLS, ROWS)
    return screen, ModelStream(screen)


def cell_of(ch):
    """A cell as it looks: a plain blank shows no foreground colour."""
    if ch.data == " " and not (ch.underscore or ch.reverse):
        return (" ", "default", ch.bg, False, False, False)
    return (ch.data, ch.fg, ch.bg, ch.bold, ch.underscore, ch.reverse)


def cells_of(screen):
    return tuple(tuple(cell_of(screen.buffer[y][x]) for x in range(COLS)) for y in range(ROWS))


def cursor_of(screen):
    """(True,) for a hidden cursor, else (False, x, y)."""
    if pyte.modes.DECTCEM not in screen.mode:
        return (True,)
    return (False, screen.cursor.x, screen.cursor.y)


def snapshot(screen):
    """Every cell (character and attributes), and the cursor where it shows."""
    return cells_of(screen), cursor_of(screen)


def attrs_of(screen):
    """The attributes new characters get: (fg, bg, bold, underscore, reverse)."""
    a = screen.cursor.attrs
    return (a.fg, a.bg, a.bold, a.underscore, a.reverse)


def first_full_frame(chunks, final=None):
    """The index of the first chunk after which the screen equals final (by
    default its state after all the chunks); None when it never does."""
    if final is None:
        screen, stream = new_screen()
        for _, data in chunks:
            stream.feed(data)
        final = snapshot(screen)
    screen, stream = new_screen()
    for i, (_, data) in enumerate(chunks):
        stream.feed(data)
        if snapshot(screen) == final:
            return i
    return None


def screen_after(chunks):
    screen, stream = new_screen()
    for _, data in chunks:
        stream.feed(data)
    return screen, stream


def blank_snapshot():
    screen, _ = new_screen()
    return snapshot(screen)
