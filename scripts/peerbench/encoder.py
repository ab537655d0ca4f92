# SPDX-License-Identifier: MIT
"""The cheapest encoding found of a change of screen, for one terminal type:
what a writer that knows both screens could send, using only what the type's
terminfo entry offers, checked by replaying it through the model.

The search: a few ways to start (as the screen is; one clear to a common
blank, in a background only where bce makes the erase take it; a scroll
region moved by k lines), then a dynamic programme over the cells in reading
order whose state is the cursor's place, the current attributes and what an
erase to the end of the line left in the row. Its steps: print a cell with
the shortest SGR change, print one and repeat it (rep), erase a run of blanks
(ech), erase to the end of the line (el), move to the next cell that differs
(the shortest of cup, hpa, vpa, cuf, cub, cud, cuu, cr and their
combinations, and autowrap where am and xenl make it safe). An achievable
stream, not a proof of the least."""
import pyte

from .encoding_parts import PLAIN, Moves, Sgr, blank, shown
from .procs import ROWS, COLS
from .screen import ModelScreen, ModelStream, snapshot

KEEP = 6      # states kept per cursor place
NEAR = 6      # an unchanged cell is printed again only this close before one that changes
W = COLS + 1  # cursor places per row: the columns and the pending wrap after the last


def _blank_attrs(a, bg):
    """Attributes that show a blank in background bg: the plain ones, and a's
    own foreground and boldness (the cheapest change from a)."""
    found = [("default", bg, False, False, False)]
    if a is not None and not (a[3] or a[4]) and (a[0], a[2]) != ("default", False):
        found.append((a[0], bg, a[2], False, False))
    return found


class Search:
    """One dynamic programme from a starting state to the cells of after."""

    def __init__(self, tools, before, after):
        self.caps, self.sgr, self.moves = tools
        self.before, self.after = before, after
        self.row_dirty = {}

    def dirty_from(self, y, x, e):
        """The first column >= x of row y not yet as after wants it, where an
        erase to the end of the line in background e (None: none) came first."""
        key = (y, e)
        if key not in self.row_dirty:
            row, nxt = self.after[y], [None] * W
            for i in range(COLS - 1, -1, -1):
                was = blank(e) if e is not None else (self.before[y][i] if self.before else None)
                nxt[i] = i if row[i] != was else nxt[i + 1]
            self.row_dirty[key] = nxt
        return self.row_dirty[key][min(x, COLS)]

    def next_dirty(self, y, x, e):
        c = self.dirty_from(y, x, e)
        if c is not None:
            return y, c
        for row in range(y + 1, ROWS):
            c = self.dirty_from(row, 0, None)
            if c is not None:
                return row, c
        return None

    def erasable(self, a, cell):
        """The attributes, from a, in which an erase makes this cell (none: it is no such blank)."""
        if cell != blank(cell[2]) or not (self.caps.bce or cell[2] == "default"):
            return []
        return _blank_attrs(a, cell[2])

    def print_attrs(self, a, y, x):
        """The attributes worth printing cell (x, y) in, from a."""
        cell = self.after[y][x]
        if a is not None and shown(cell[0], a) == cell:
            return [a]
        if cell[0] != " " or cell[4] or cell[5]:
            return [cell[1:]]
        found = _blank_attrs(a, cell[2])
        for i in range(x + 1, COLS):
            nxt = self.after[y][i]
            if nxt[0] != " ":
                # A blank takes the attributes of the next character that can share them.
                if nxt[2] == cell[2] and not (nxt[4] or nxt[5]):
                    found.append(nxt[1:])
                break
        return found

    def put(self, dp, q, key, cost, p, pkey, data):
        if dp[q] is None:
            dp[q] = {}
        old = dp[q].get(key)
        if old is None or cost < old[0]:
            dp[q][key] = (cost, p, pkey, data)

    def advance(self, dp, finals, p, key, cursor, scan, a, e, cost, data):
        """After data, with the cursor at cursor and every cell before scan
        (x, y) drawn: the move to the next cell to draw, or the end."""
        nd = self.next_dirty(scan[1], scan[0], e)
        if nd is None:
            finals.append((cost + len(data), p, key, data, cursor))
            return
        ny, nx = nd
        ne = e if ny == cursor[1] else None
        targets = [nx]
        # The start of the row, from where the few unchanged cells before nx are printed again.
        if 0 < nx <= NEAR and ny * W > p:
            targets.append(0)
        for tx in targets:
            step = data + self.moves.move(cursor, tx, ny)
            self.put(dp, ny * W + tx, (a, ne), cost + len(step), p, key, step)

    def prints(self, dp, p, key, cost, y, x, e):
        """Printing cell (x, y), alone or repeated with rep over a run of the same cell."""
        a = key[0]
        cell = self.after[y][x]
        q = y * W + x + 1
        for na in self.print_attrs(a, y, x):
            data = self.sgr.change(a, na) + cell[0].encode()
            self.put(dp, q, (na, e), cost + len(data), p, key, data)
            if self.caps.rep:
                n = 1
                while x + n < COLS and self.after[y][x + n] == cell:
                    n += 1
                if n > 1:
                    more = data + ("\x1b[%db" % (n - 1)).encode()
                    self.put(dp, q + n - 1, (na, e), cost + len(more), p, key, more)

    def erases(self, dp, finals, p, key, cost, y, x, e):
        """Erasing from (x, y): to the end of the line (el), or a run of equal blanks (ech)."""
        a = key[0]
        cell = self.after[y][x]
        for na in self.erasable(a, cell):
            pre = self.sgr.change(a, na)
            el = self.caps.get("el")
            if el and e != na[1]:
                self.advance(dp, finals, p, key, (x, y), (x, y), na, na[1], cost, pre + el)
            n = 1
            while x + n < COLS and self.after[y][x + n] == cell:
                n += 1
            ech = self.caps.table("ech", n)
            if ech:
                self.advance(dp, finals, p, key, (x, y), (x + n, y), na, e, cost, pre + ech)

    def near(self, y, x, e):
        d = self.dirty_from(y, x, e)
        return d is not None and d - x <= NEAR

    def expand(self, dp, finals, p, key, cost):
        y, x = divmod(p, W)
        a, e = key
        if x == COLS:
            # The pending wrap: printing goes on at the start of the next row.
            if self.caps.autowrap and y < ROWS - 1 and self.near(y + 1, 0, None):
                self.prints(dp, p, key, cost, y + 1, 0, None)
            self.advance(dp, finals, p, key, (x, y), (x, y), a, e, cost, b"")
            return
        dirty = self.dirty_from(y, x, e) == x
        if dirty or self.near(y, x + 1, e):
            self.prints(dp, p, key, cost, y, x, e)
        if dirty:
            self.erases(dp, finals, p, key, cost, y, x, e)
        else:
            self.advance(dp, finals, p, key, (x, y), (x, y), a, e, cost, b"")

    def run(self, start_cursor, start_attrs):
        """(cost, bytes, final cursor) of the cheapest encoding found."""
        dp = [None] * (ROWS * W)
        first = self.next_dirty(0, 0, None)
        if first is None:
            return 0, b"", start_cursor
        y, x = first
        step = b"" if start_cursor == (x, y) else self.moves.move(start_cursor, x, y)
        self.put(dp, y * W + x, (start_attrs, None), len(step), None, None, step)
        finals = []
        for p in range(len(dp)):
            if not dp[p]:
                continue
            if len(dp[p]) > KEEP:
                dp[p] = dict(sorted(dp[p].items(), key=lambda kv: kv[1][0])[:KEEP])
            for key, value in list(dp[p].items()):
                self.expand(dp, finals, p, key, value[0])
        cost, p, key, data, cursor = min(finals, key=lambda f: f[0])
        parts = [data]
        while p is not None:
            _, back_p, back_key, step = dp[p][key]
            parts.append(step)
            p, key = back_p, back_key
        return cost, b"".join(reversed(parts)), cursor


def _clear_starts(tools, after, attrs):
    """Clearing the screen to one of its two commonest erasable blanks first."""
    caps, sgr, moves = tools
    clears = [c for c in (caps.get("clear"),) if c]
    if caps.get("home") and caps.get("ed"):
        clears.append(caps.get("home") + caps.get("ed"))
    if not clears:
        return []
    counts = {}
    for row in after:
        for cell in row:
            if cell == blank(cell[2]) and (caps.bce or cell[2] == "default"):
                counts[cell[2]] = counts.get(cell[2], 0) + 1
    starts = []
    for bg in sorted(counts, key=counts.get, reverse=True)[:2]:
        na = min(_blank_attrs(attrs, bg), key=lambda o: len(sgr.change(attrs, o)))
        cells = tuple(tuple(blank(bg) for _ in range(COLS)) for _ in range(ROWS))
        starts.append((sgr.change(attrs, na) + min(clears, key=len), cells, (0, 0), na))
    return starts


def _scroll_starts(tools, before, after, attrs):
    """A scroll region moved by k lines, where that keeps a run of rows."""
    caps, sgr, moves = tools
    if before is None or caps.table("csr", 0) is None:
        return []
    found = []
    for k in list(range(1, ROWS - 1)) + list(range(-1, -(ROWS - 1), -1)):
        best, run = None, 0
        for y in range(ROWS):
            src = y + k
            same = 0 <= src < ROWS and after[y] == before[src]
            run = run + 1 if same else 0
            if run >= 2 and (best is None or run > best[0]):
                best = (run, y)
        if best:
            found.append((best[0], k, best[1]))
    starts = []
    for run, k, end in sorted(found, reverse=True)[:3]:
        first = end - run + 1
        top, bottom = (first, end + k) if k > 0 else (first + k, end)
        starts.append(_scrolled(tools, before, attrs, top, bottom, k))
    return [s for s in starts if s]


def _scrolled(tools, before, attrs, top, bottom, k):
    caps, sgr, moves = tools
    up, n = k > 0, abs(k)
    whole = top == 0 and bottom == ROWS - 1
    ops = sgr.change(attrs, PLAIN)
    if not whole:
        ops += caps.table("csr", top * ROWS + bottom)
    ops += caps.cup(bottom if up else top, 0)
    one, many = (caps.get("ind"), caps.table("indn", n)) if up else (caps.get("ri"), caps.table("rin", n))
    options = [o for o in ((one * n) if one else None, many) if o]
    if not options:
        return None
    ops += min(options, key=len)
    cursor = (0, bottom if up else top)
    if not whole:
        ops += caps.reset_region()
        cursor = (0, 0)
    rows = list(before)
    empty = tuple(blank("default") for _ in range(COLS))
    if up:
        rows[top:bottom + 1] = rows[top + n:bottom + 1] + [empty] * n
    else:
        rows[top:bottom + 1] = [empty] * n + rows[top:bottom + 1 - n]
    return ops, tuple(rows), cursor, PLAIN


def _tail(tools, cursor, before_cursor, after_cursor):
    """Showing or hiding the cursor, and putting it where after shows it."""
    caps, sgr, moves = tools
    if after_cursor[0]:
        return b"" if before_cursor[0] else b"\x1b[?25l"
    out = b"" if cursor == (after_cursor[1], after_cursor[2]) else moves.move(cursor, after_cursor[1],
                                                                          after_cursor[2])
    return out + (b"\x1b[?25h" if before_cursor[0] else b"")


def verify(data, before, after, start_cursor, start_attrs):
    """Whether data, replayed through the model from before (cells None:
    unknown, filled with cells no screen holds), shows after."""
    screen = ModelScreen(COLS, ROWS)
    stream = ModelStream(screen)
    odd = pyte.screens.Char("#", "red", "blue", True, False, True, False, True)
    for y in range(ROWS):
        for x in range(COLS):
            if before[0] is None:
                screen.buffer[y][x] = odd
            else:
                c = before[0][y][x]
                screen.buffer[y][x] = pyte.screens.Char(c[0], c[1], c[2], c[3], False, c[4], False, c[5])
    a = start_attrs if start_attrs is not None else ("red", "blue", True, True, True)
    screen.cursor.attrs = screen.cursor.attrs._replace(fg=a[0], bg=a[1], bold=a[2], underscore=a[3], reverse=a[4])
    screen.cursor.x, screen.cursor.y = start_cursor if start_cursor is not None else (37, 11)
    if before[1][0]:
        screen.mode.discard(pyte.modes.DECTCEM)
    stream.feed(data)
    return snapshot(screen) == after


def cheapest(caps, before, after, start_cursor=None, start_attrs=None, prefix=b""):
    """(bytes, verified): the cheapest stream found that turns the snapshot
    before (cells None: unknown) into after, from the cursor at start_cursor
    (x, y) and the attributes start_attrs (None: unknown), after prefix
    (set-up bytes sent as they are)."""
    tools = (caps, Sgr(caps), Moves(caps))
    starts = [(b"", before[0], start_cursor, start_attrs)]
    starts += _clear_starts(tools, after[0], start_attrs)
    starts += _scroll_starts(tools, before[0], after[0], start_attrs)
    best = None
    for ops, cells, cursor, attrs in starts:
        _, body, end = Search(tools, cells, after[0]).run(cursor, attrs)
        data = prefix + ops + body + _tail(tools, end, before[1], after[1])
        if best is None or len(data) < len(best):
            best = data
    return best, verify(best, before, after, start_cursor, start_attrs)
