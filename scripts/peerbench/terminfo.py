# SPDX-License-Identifier: MIT
"""What a terminal type's terminfo entry offers, as the byte strings the
encoder may send: the flags (bce, am, xenl), the cursor moves, the erases
(el, ech), rep, the scroll region and the colour parameters.

Python's curses reads one terminfo entry per process, so each entry is read
by running this file as a program (`python3 terminfo.py TERM`), which prints
every string the encoder needs, evaluated, as JSON."""
import json
import re
import subprocess
import sys

ROWS, COLS = 25, 80
_PADDING = re.compile(rb"\$<[0-9.*/]+>")
_SGR = re.compile(rb"^\x1b\[([0-9;]*)m$")


class Caps:
    """A terminal type's capabilities; a string the entry lacks is None."""

    def __init__(self, term, data):
        self.term = term
        self.bce, self.am, self.xenl = data["bce"], data["am"], data["xenl"]
        self.colors = data["colors"]
        self._strings = {k: (v.encode("latin-1") if v is not None else None) for k, v in data["strings"].items()}
        self._tables = {k: [x.encode("latin-1") if x is not None else None for x in v]
                        for k, v in data["tables"].items()}
        self.cup_table = self._tables["cup"]
        # Combined SGR parameters: ECMA-48 terminals (their rmul is CSI 24 m) also take the
        # parameters that turn one attribute off (22, 24, 27, 39, 49).
        self.ecma_offs = self._strings.get("rmul") == b"\x1b[24m"
        # rep is "%p1%c CSI n-1 b": only the CSI part is used, after a character of any width.
        self.rep = self._strings.get("rep") is not None
        self.autowrap = self.am and self.xenl

    def short_cup(self, y, x):
        """Where cup is ECMA-48's CSI row;col H, the forms that leave out a
        parameter of 1: CSI row H, CSI ;col H."""
        if self.cup(y, x) != b"\x1b[%d;%dH" % (y + 1, x + 1):
            return []
        return [b"\x1b[%dH" % (y + 1)] if x == 0 else ([b"\x1b[;%dH" % (x + 1)] if y == 0 else [])

    def reset_region(self):
        """The scroll region back to the whole screen: csr, or CSI r where csr is ECMA-48's."""
        full = self.table("csr", ROWS - 1)
        return b"\x1b[r" if full == b"\x1b[1;%dr" % ROWS else full

    def get(self, name):
        return self._strings.get(name)

    def cup(self, y, x):
        return self.cup_table[y * COLS + x]

    def table(self, name, n):
        """A capability with one parameter n (1-based counts, 0-based positions)."""
        values = self._tables.get(name)
        if values is None or n >= len(values):
            return None
        return values[n]

    def colour_param(self, index, background):
        """The SGR parameter string of palette entry index, from setaf/setab."""
        values = self._tables.get("setab" if background else "setaf")
        if not values or index >= len(values) or values[index] is None:
            return None
        m = _SGR.match(values[index])
        return m.group(1).decode() if m else None


_cache = {}


def load(term):
    """The Caps of a terminal type (one child process per type, cached)."""
    if term not in _cache:
        out = subprocess.run([sys.executable, __file__, term], check=True, stdout=subprocess.PIPE,
                             stdin=subprocess.DEVNULL).stdout
        _cache[term] = Caps(term, json.loads(out))
    return _cache[term]


def _dump(term):
    import curses
    curses.setupterm(term, 1)

    def text(value):
        return None if value is None else _PADDING.sub(b"", value).decode("latin-1")

    def string(name):
        return text(curses.tigetstr(name))

    def table(name, values):
        cap = curses.tigetstr(name)
        if cap is None:
            return None
        return [text(curses.tparm(cap, *v)) if v is not None else None for v in values]

    strings = {name: string(name) for name in (
        "home", "cr", "cuf1", "cub1", "cud1", "cuu1", "el", "ed", "clear", "ind", "ri", "sgr0",
        "civis", "cnorm", "rmul", "rep", "smcup", "kcud1", "kcuu1", "khome", "kend", "knp", "kf1")}
    counts = [None] + [(n,) for n in range(1, max(ROWS, COLS) + 1)]
    colors = curses.tigetnum("colors")
    tables = {
        "cup": table("cup", [(y, x) for y in range(ROWS) for x in range(COLS)]),
        "hpa": table("hpa", [(x,) for x in range(COLS)]),
        "vpa": table("vpa", [(y,) for y in range(ROWS)]),
        "csr": table("csr", [(t, b) for t in range(ROWS) for b in range(ROWS)]),
    }
    for name in ("cuf", "cub", "cud", "cuu", "ech", "indn", "rin"):
        tables[name] = table(name, counts)
    if colors > 0:
        tables["setaf"] = table("setaf", [(i,) for i in range(min(colors, 256))])
        tables["setab"] = table("setab", [(i,) for i in range(min(colors, 256))])
    tables = {k: v for k, v in tables.items() if v is not None}
    print(json.dumps({"bce": curses.tigetflag("bce") == 1, "am": curses.tigetflag("am") == 1,
                      "xenl": curses.tigetflag("xenl") == 1, "colors": max(colors, 0),
                      "strings": strings, "tables": tables}))


if __name__ == "__main__":
    _dump(sys.argv[1])
