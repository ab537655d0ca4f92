# SPDX-License-Identifier: MIT
"""The pieces of an encoding for one terminal type: the cell that printing
makes, the shortest SGR change between two sets of attributes, and the
shortest cursor move between two places, all from the type's terminfo."""
from pyte import graphics

from .procs import COLS

PLAIN = ("default", "default", False, False, False)
_NAMES = {name: code - 30 for code, name in graphics.FG_ANSI.items() if code != 39}
# A colour as a palette index: the fixed entries (16-255) before the themable 0-15.
_INDEX256 = {}
for _i in list(range(255, 15, -1)) + list(range(15, -1, -1)):
    _INDEX256.setdefault(graphics.FG_BG_256[_i], _i)


def shown(ch, a):
    """The cell that printing ch in attributes a makes, as snapshot() sees it."""
    if ch == " " and not (a[3] or a[4]):
        return (" ", "default", a[1], False, False, False)
    return (ch,) + a


def blank(bg):
    return (" ", "default", bg, False, False, False)


class Sgr:
    """The shortest SGR sequences between attribute sets, for one terminal."""

    def __init__(self, caps):
        self.caps = caps
        self.cache = {}

    def colour(self, value, background):
        if value == "default":
            return None
        base = 40 if background else 30
        if value in _NAMES:
            index = _NAMES[value]
        elif value in _INDEX256:
            index = _INDEX256[value]
        else:
            return "%d;2;%d;%d;%d" % (base + 8, int(value[0:2], 16), int(value[2:4], 16), int(value[4:6], 16))
        param = self.caps.colour_param(index, background)
        if param is not None:
            return param
        return str(base + index) if index < 8 else "%d;5;%d" % (base + 8, index)

    def params(self, a):
        ps = [p for p in (self.colour(a[0], False), self.colour(a[1], True)) if p]
        return ps + [on for on, flag in (("1", a[2]), ("4", a[3]), ("7", a[4])) if flag]

    def change(self, old, new):
        key = (old, new)
        if key in self.cache:
            return self.cache[key]
        if old == new:
            out = b""
        else:
            ps = self.params(new)
            out = ("\x1b[" + ";".join(["0"] + ps) + "m" if ps else "\x1b[m").encode()
            if old is not None:
                inc, offs = [], False
                for i, off in ((0, "39"), (1, "49")):
                    if old[i] != new[i]:
                        p = self.colour(new[i], i == 1)
                        offs |= p is None
                        inc.append(p or off)
                for i, on, off in ((2, "1", "22"), (3, "4", "24"), (4, "7", "27")):
                    if old[i] != new[i]:
                        offs |= not new[i]
                        inc.append(on if new[i] else off)
                if not offs or self.caps.ecma_offs:
                    text = ("\x1b[" + ";".join(inc) + "m").encode()
                    out = min(out, text, key=len)
        self.cache[key] = out
        return out


class Moves:
    """The shortest cursor move between two places; x == COLS is the pending
    wrap after the last column, a cursor of None is anywhere."""

    def __init__(self, caps):
        self.caps = caps
        self.cache = {}

    def _repeat(self, name, table, n, most):
        options = []
        one = self.caps.get(name)
        if one and n <= most:
            options.append(one * n)
        many = self.caps.table(table, n)
        if many:
            options.append(many)
        return options

    def _vertical(self, cy, y, x):
        if y == cy:
            return [b""]
        k = abs(y - cy)
        options = self._repeat("cud1", "cud", k, 3) if y > cy else self._repeat("cuu1", "cuu", k, 3)
        vpa = self.caps.table("vpa", y)
        return options + ([vpa] if vpa else [])

    def _horizontal(self, cx, x):
        if cx == x:
            return [b""]
        options = []
        hpa = self.caps.table("hpa", x)
        if hpa:
            options.append(hpa)
        if cx == COLS:
            return options
        if x > cx:
            options += self._repeat("cuf1", "cuf", x - cx, 1)
        else:
            options += self._repeat("cub1", "cub", cx - x, 4)
            if x == 0:
                options.append(self.caps.get("cr"))
        return options

    def move(self, cursor, x, y):
        key = (cursor, x, y)
        if key in self.cache:
            return self.cache[key]
        options = [self.caps.cup(y, x)] + self.caps.short_cup(y, x)
        if (x, y) == (0, 0) and self.caps.get("home"):
            options.append(self.caps.get("home"))
        if cursor is not None:
            cx, cy = cursor
            starts = [(b"", cx)] if cx != COLS or y == cy else []
            cr = self.caps.get("cr")
            if cr and cx != 0:
                starts.append((cr, 0))
            for lead, col in starts:
                for v in self._vertical(cy, y, col) if (col != COLS or y == cy) else []:
                    for h in self._horizontal(col, x):
                        options.append(lead + v + h)
        best = min((o for o in options if o is not None), key=len)
        self.cache[key] = best
        return best


