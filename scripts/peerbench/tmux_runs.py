# SPDX-License-Identifier: MIT
"""The viewer and less started in a new window of a real tmux server, seen
through a control-mode client (tmux -C): the start is stamped by a small
program that reads the clock right before it execs the program, and every
%output line is timestamped when the control client hands it over."""
import os
import re
import select
import shutil
import subprocess
import time

from . import screen as model
from .procs import now_ns

STAMP_C = r"""
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>
/* stamp FILE PROGRAM ARGS...: writes the monotonic clock in ns to FILE, then
   execs PROGRAM; the clock is read after the file is open. */
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 2;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    char text[32];
    int n = snprintf(text, sizeof text, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    if (write(fd, text, (size_t)n) != n) return 2;
    execv(argv[2], argv + 2);
    return 127;
}
"""

_OCTAL = re.compile(rb"\\([0-7]{3})")


def _unescape(data):
    return _OCTAL.sub(lambda m: bytes([int(m.group(1), 8)]), data)


class ControlClient:
    def __init__(self, tmux, socket, env):
        self.proc = subprocess.Popen([tmux, "-S", socket, "-f", "/dev/null", "-C", "attach", "-t", "bench"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)
        self.fd = self.proc.stdout.fileno()
        self.poller = select.poll()
        self.poller.register(self.fd, select.POLLIN)
        self.pending = b""
        self.queue = []
        self.output = {}    # pane id -> [(ns, bytes)]
        self.closed = set()  # window ids that have closed
        # The attach answers with a block of its own: read up to a known answer.
        answer = self.command("display-message -p synced")
        while answer != ["synced"]:
            answer = self.command("", send=False)

    def _lines(self, timeout_ms):
        """Lines that arrive within timeout_ms, each with its arrival time."""
        if self.queue:
            lines, self.queue = self.queue, []
            return lines
        if not self.poller.poll(timeout_ms):
            return []
        data = os.read(self.fd, 1 << 16)
        t = now_ns()
        if not data:
            raise RuntimeError("tmux control client ended")
        self.pending += data
        *lines, self.pending = self.pending.split(b"\n")
        return [(t, line) for line in lines]

    def _note(self, t, line):
        """Keeps output and window ends; True for other lines."""
        if line.startswith(b"%output "):
            _, pane, data = line.split(b" ", 2)
            self.output.setdefault(pane.decode(), []).append((t, _unescape(data)))
            return False
        if line.startswith((b"%window-close ", b"%unlinked-window-close ")):
            self.closed.add(line.split(b" ")[1].decode())
            return False
        return True

    def command(self, text, timeout_s=10.0, send=True):
        """Runs a tmux command; its answer lines."""
        if send:
            self.proc.stdin.write(text.encode() + b"\n")
            self.proc.stdin.flush()
        answer, inside = [], False
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            lines = self._lines(100)
            for n, (t, line) in enumerate(lines):
                if not self._note(t, line):
                    continue
                if line.startswith(b"%begin"):
                    inside = True
                elif line.startswith((b"%end", b"%error")) and inside:
                    self.queue = lines[n + 1:] + self.queue
                    if line.startswith(b"%error"):
                        raise RuntimeError("tmux: %s failed: %r" % (text, answer))
                    return answer
                elif inside:
                    answer.append(line.decode(errors="replace"))
        raise RuntimeError("tmux: no answer to " + text)

    def settle(self, pane, quiet_ms=300, limit_s=10.0):
        """Reads until the pane has written nothing for quiet_ms."""
        deadline = time.monotonic() + limit_s
        last = now_ns()
        while time.monotonic() < deadline:
            for t, line in self._lines(50):
                self._note(t, line)
            chunks = self.output.get(pane)
            if chunks and chunks[-1][0] > last:
                last = chunks[-1][0]
            if chunks and (now_ns() - last) / 1e6 >= quiet_ms:
                return

    def wait_closed(self, window, timeout_s=5.0):
        deadline = time.monotonic() + timeout_s
        while window not in self.closed and time.monotonic() < deadline:
            for t, line in self._lines(50):
                self._note(t, line)
        return window in self.closed

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def _one(client, stamp, work, argv, end_keys):
    """(ms from exec to the first full frame in a new window, whether the
    program ended after end_keys)."""
    stamp_file = os.path.join(work, "stamp")
    if os.path.exists(stamp_file):
        os.unlink(stamp_file)
    answer = client.command("new-window -d -c %s -P -F '#{pane_id} #{window_id} #{pane_width}x#{pane_height}'"
                            " -- %s %s %s" % (work, stamp, stamp_file, " ".join(argv)))
    pane, window, size = answer[0].split()
    if size != "80x25":
        raise RuntimeError("tmux pane is %s, not 80x25" % size)
    client.settle(pane)
    with open(stamp_file) as f:
        start = int(f.read())
    chunks = client.output.pop(pane, [])
    if not chunks:
        raise RuntimeError("%s wrote nothing in its tmux pane" % argv[0])
    i = model.first_full_frame(chunks)
    for key in end_keys:
        client.command("send-keys -t %s %s" % (pane, key))
        client.settle(pane, quiet_ms=150, limit_s=2.0)
    ended = client.wait_closed(window)
    client.output.pop(pane, None)
    if not ended:
        client.command("kill-window -t %s" % window)
    return (chunks[i][0] - start) / 1e6, ended


def figures(args, work, env, make_text, table, cleanups):
    tmux = shutil.which("tmux")
    stamp = os.path.join(work, "stamp-exec")
    subprocess.run(["cc", "-O2", "-o", stamp, "-x", "c", "-"], input=STAMP_C.encode(), check=True)
    text = os.path.join(work, "TEXT.TXT")
    if not os.path.exists(text):
        make_text(text)
    socket = os.path.join(work, "tmux.sock")
    env = dict(env, TCREST_DRIVE=work)
    tmux_cmd = [tmux, "-S", socket, "-f", "/dev/null"]
    # One server for all runs, so that its start is not measured.
    subprocess.run(tmux_cmd + ["new-session", "-d", "-s", "bench", "-x", "80", "-y", "25", "sleep 3600"],
                   env=env, check=True)
    cleanups.append(lambda: subprocess.run(tmux_cmd + ["kill-server"], stderr=subprocess.DEVNULL))
    for option in ("status off", "default-terminal tmux-256color",
                   "default-size 80x25"):
        subprocess.run(tmux_cmd + ["set", "-g"] + option.split(), env=env, check=True)
    client = ControlClient(tmux, socket, env)
    ours, peer, failures = [], [], []
    viewer = os.path.join(args.build, "viewer", "tcrestvw")
    print("viewer and less in tmux windows, %d pairs" % args.pairs, flush=True)
    try:
        for _ in range(args.pairs):
            t, ok = _one(client, stamp, work, [viewer, "TEXT.TXT"], ["Escape", "y"])
            ours.append(t)
            if not ok:
                failures.append("tcrestvw did not exit after Esc y")
            t, ok = _one(client, stamp, work, [shutil.which("less"), "TEXT.TXT"], ["q"])
            peer.append(t)
            if not ok:
                failures.append("less did not exit after q")
    finally:
        client.close()
    for failure in failures:
        table.fail(failure)
    table.add("viewer start -> first full frame, tmux pane", "ms", ours, peer, "less")
