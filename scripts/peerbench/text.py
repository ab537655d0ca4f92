# SPDX-License-Identifier: MIT
"""The text file both viewers are timed on."""

WORDS = (b"the of and to in is was that for on with as by at from his her it an be this which or "
         b"had not are but were have they one all their there been has when who more will would "
         b"file screen line page drive tree directory viewer window key text paper river stone "
         b"morning evening harbour lantern quietly measure northern through between another").split()


def make_text(path):
    """Ordinary prose in CR LF lines of every length up to 78 characters (a
    few empty), cut to the viewer's 30,001-byte block; the same every run."""
    seed, lines, size = 12345, [], 0
    while size < 30001:
        seed = (seed * 1103515245 + 12345) % 2 ** 31
        width = (seed >> 8) % 79 if seed % 11 else 0
        words = []
        while True:
            seed = (seed * 1103515245 + 12345) % 2 ** 31
            word = WORDS[(seed >> 8) % len(WORDS)]
            if len(b" ".join(words + [word])) > width:
                break
            words.append(word)
        lines.append(b" ".join(words) + b"\r\n")
        size += len(lines[-1])
    with open(path, "wb") as f:
        f.write(b"".join(lines)[:30001])
