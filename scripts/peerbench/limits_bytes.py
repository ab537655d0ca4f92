# SPDX-License-Identifier: MIT
"""The bytes the viewer sends for its first screen and for each key, per
terminal type, beside the cheapest encoding of the same change that the
type's terminfo entry allows (encoder.py), each replayed to check it."""
import re

from . import encoder, terminfo
from . import screen as model
from .procs import PtyRun, kill_and_reap

# The keys as a terminal sends them with the keypad in its normal mode; the
# viewer's decoder takes these on every terminal type.
ACTIONS = [
    ("PgDn", b"\x1b[6~"), ("Down", b"\x1b[B"), ("Up", b"\x1b[A"), ("Home", b"\x1b[1~"),
    ("End", b"\x1b[4~"), ("Alt-H", b"\x1bh"), (None, b"\x1bt"), ("F1", b"\x1bOP"), (None, b" "),
    (None, b" "), ("Esc", b"\x1b"),
]
NAMES = ["first screen"] + [name for name, _ in ACTIONS if name]
_PRIVATE_MODE = re.compile(rb"\x1b\[\?([0-9;]+)([hlsr])")


def setup_bytes(stream):
    """The terminal modes the viewer sets (DEC private modes other than the
    cursor's), merged into one sequence per kind, saves first: the set-up
    that any first screen of the viewer needs, which the model does not show."""
    groups = {}
    for params, kind in _PRIVATE_MODE.findall(stream):
        for p in params.split(b";"):
            if p != b"25" and p not in groups.setdefault(kind, []):
                groups[kind].append(p)
    return b"".join(b"\x1b[?" + b";".join(groups[k]) + k for k in (b"s", b"r", b"l", b"h") if groups.get(k))


class Session:
    """The viewer on a pty, its output replayed as it comes."""

    def __init__(self, argv, env, cwd):
        self.run = PtyRun(argv, env, cwd)
        self.screen, self.stream = model.new_screen()
        self.fed = 0

    def feed(self):
        new = self.run.chunks[self.fed:]
        self.fed = len(self.run.chunks)
        for _, data in new:
            self.stream.feed(data)
        return b"".join(d for _, d in new)

    def answer(self, key):
        """Sends a key; the bytes written in answer (after 2 s of nothing, none)."""
        self.run.send(key)
        if self.run.read_once(2000):
            self.run.settle(quiet_ms=150)
        return self.feed()

    def state(self):
        return model.snapshot(self.screen), (self.screen.cursor.x, self.screen.cursor.y), \
            model.attrs_of(self.screen)


def session_figures(viewer, env, cwd):
    """{action: (bytes sent, cheapest bytes, verified)} for one terminal type."""
    caps = terminfo.load(env["TERM"])
    s = Session([viewer, "TEXT.TXT"], env, cwd)
    try:
        s.run.settle()
        chunks = s.run.chunks
        i = model.first_full_frame(chunks)
        sent = b"".join(d for _, d in chunks[:i + 1])
        s.feed()
        after, _, _ = s.state()
        best, ok = encoder.cheapest(caps, (None, (False, 0, 0)), after, prefix=setup_bytes(sent))
        found = {"first screen": (len(sent), len(best), ok)}
        for name, key in ACTIONS:
            before, cursor, attrs = s.state()
            sent = s.answer(key)
            if name is None:
                continue
            after, _, _ = s.state()
            best, ok = encoder.cheapest(caps, before, after, cursor, attrs)
            found[name] = (len(sent), len(best), ok)
        s.run.finish([b"y"])
        return found
    finally:
        if not s.run.reaped:
            kill_and_reap(s.run.pid)
        s.run.close()
