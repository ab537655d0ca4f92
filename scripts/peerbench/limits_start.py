# SPDX-License-Identifier: MIT
"""Start to the first full frame on a pty, instructions to it (callgrind) and
system calls before the first key wait (strace): the viewer beside the
static glibc writer of the same bytes (also as one that first starts a
watching thread and reads the file), the writer without libc, and less.

- Reference: one run of each program on a fresh pty, settled (300 ms of
  quiet); the first full frame is the first chunk after which the screen,
  replayed through pyte, equals the settled one. Its bytes are the writer's.
- Timed runs: the clock is read in the child right before execve; chunks are
  timestamped as read, until the reference's bytes up to the frame have come
  (then the program is killed); the replay must reach the reference frame.
- Instructions: valgrind --tool=callgrind on the pty, its log to a file; when
  the frame is out and 500 ms of quiet have passed, `callgrind_control -d`
  dumps the counts so far (the program sleeps in its key wait), and the
  program is killed; a writer ends by itself and its counts are its whole run.
- System calls: strace -f on the pty; when the frame is out, the traced
  program is killed in its key wait; the calls after execve, up to the one it
  is blocked in (the writer: up to exit_group), are counted."""
import collections
import glob
import os
import re
import shutil
import subprocess
import time

from . import screen as model
from .procs import PtyRun, kill_and_reap, wait_exit

_CALL = re.compile(r"^\d+\s+([a-z_0-9]+)\(")


def reference(argv, env, cwd):
    """(bytes up to the first full frame, the frame's snapshot) of one settled run."""
    run = PtyRun(argv, env, cwd)
    try:
        run.settle()
        if not run.chunks:
            raise RuntimeError("%s wrote nothing" % argv[0])
        i = model.first_full_frame(run.chunks)
        screen, _ = model.screen_after(run.chunks[:i + 1])
        return b"".join(d for _, d in run.chunks[:i + 1]), model.snapshot(screen)
    finally:
        kill_and_reap(run.pid)
        run.close()


def writer_argv(writer, data):
    """limit_writer takes the bytes as its arguments, split at their NULs."""
    return [os.fsencode(writer)] + data.split(b"\0")


def _read_until(run, count, timeout_s):
    total = sum(len(d) for _, d in run.chunks)
    deadline = time.monotonic() + timeout_s
    while total < count and not run.exited and time.monotonic() < deadline:
        if run.read_once(100):
            total += len(run.chunks[-1][1])
    return total >= count


def _read_until_frame(run, frame, timeout_s):
    """Reads until the screen replayed so far shows frame: slowed down (as under
    callgrind) a program may draw it in more than one update, in other bytes."""
    screen, stream = model.new_screen()
    for _, data in run.chunks:
        stream.feed(data)
    deadline = time.monotonic() + timeout_s
    while model.snapshot(screen) != frame:
        if run.exited or time.monotonic() >= deadline:
            return False
        if run.read_once(100):
            stream.feed(run.chunks[-1][1])
    return True


def start_ms(argv, env, cwd, ref):
    """ms from exec to the first full frame, or None when the frame never came."""
    data, frame = ref
    run = PtyRun(argv, env, cwd)
    try:
        _read_until(run, len(data), 5.0)
    finally:
        kill_and_reap(run.pid)
        run.close()
    i = model.first_full_frame(run.chunks, frame)
    return None if i is None else (run.chunks[i][0] - run.start) / 1e6


def _callgrind_total(path):
    with open(path) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError("no totals in " + path)


def instructions(argv, env, cwd, ref, work):
    """Instructions (callgrind's Ir) from exec to the wait after the first frame."""
    for old in glob.glob(os.path.join(work, "callgrind.*")):
        os.unlink(old)
    out = os.path.join(work, "callgrind.%p")
    tool = [shutil.which("valgrind"), "--tool=callgrind", "--callgrind-out-file=" + out,
            "--log-file=" + os.path.join(work, "callgrind.log")]
    run = PtyRun(tool + list(argv), env, cwd)
    try:
        if not _read_until_frame(run, ref[1], 60.0):
            raise RuntimeError("%s under callgrind: no first frame" % os.fsdecode(argv[0]))
        run.settle(quiet_ms=500)
        if model.first_full_frame(run.chunks, ref[1]) is None:
            raise RuntimeError("%s under callgrind: not the reference frame" % os.fsdecode(argv[0]))
        if not run.exited:
            subprocess.run(["callgrind_control", "-d", str(run.pid)], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60, check=True)
            kill_and_reap(run.pid)
        else:
            wait_exit(run.pid, 30.0)
    finally:
        kill_and_reap(run.pid)
        run.close()
    dumps = sorted(glob.glob(os.path.join(work, "callgrind.[0-9]*")))
    return _callgrind_total(dumps[-1])


def system_calls(argv, env, cwd, ref, work):
    """(calls after execve before the first key wait, Counter of their names)."""
    log = os.path.join(work, "strace.log")
    run = PtyRun([shutil.which("strace"), "-f", "-qq", "-o", log] + list(argv), env, cwd)
    try:
        _read_until(run, len(ref[0]), 10.0)
        run.settle(quiet_ms=200)
        if not run.exited:
            with open("/proc/%d/task/%d/children" % (run.pid, run.pid)) as f:
                for child in f.read().split():
                    kill_and_reap(int(child))
        run.drain_for(0.2)
        wait_exit(run.pid, 10.0)
    finally:
        kill_and_reap(run.pid)
        run.close()
    names = []
    with open(log, errors="replace") as f:
        for line in f:
            m = _CALL.match(line)
            if m:
                names.append(m.group(1))
    os.unlink(log)
    # The first is the execve; the last the wait it was killed in, or its exit.
    calls = names[1:-1]
    return len(calls), collections.Counter(calls)


def top_calls(counter, n=3):
    return ", ".join("%d %s" % (k, name) for name, k in counter.most_common(n))
