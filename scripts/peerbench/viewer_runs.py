# SPDX-License-Identifier: MIT
"""One run of the viewer or of less on a fresh pty: the first full frame, the
bytes of the first screen and of a few keys, idle wake-ups and peak memory."""
from . import encoder, terminfo
from . import screen as model
from .limits_bytes import setup_bytes
from .procs import PtyRun, context_switches, cpu_ns, kill_and_reap, now_ns, peak_rss_kb

IDLE_S = 2.0


# What each program is sent for each step.
VIEWER_KEYS = {"down": b"\x1b[B", "pgdn": b"\x1b[6~", "alt-h": b"\x1bh"}
LESS_KEYS = {"down": b"j", "pgdn": b" "}


def _idle(run, seconds=IDLE_S):
    """Wake-ups per second and share of a core while the program waits."""
    start = now_ns()
    cs0, cpu0 = context_switches(run.pid), cpu_ns(run.pid)
    run.drain_for(seconds)
    cs1, cpu1 = context_switches(run.pid), cpu_ns(run.pid)
    elapsed = (now_ns() - start) / 1e9
    return (cs1 - cs0) / elapsed, (cpu1 - cpu0) / 1e9 / elapsed * 100.0


def _key(run, key, caps=None):
    """Sends a key; (bytes written in answer, (bytes of the cheapest encoding
    of the change, verified) when caps are given)."""
    screen, _ = model.screen_after(run.chunks)
    before = model.snapshot(screen)
    start = (screen.cursor.x, screen.cursor.y), model.attrs_of(screen)
    first = len(run.chunks)
    run.send(key)
    run.settle()
    new = run.chunks[first:]
    screen, _ = model.screen_after(run.chunks)
    sent = sum(len(d) for _, d in new)
    if caps is None:
        return sent, None
    best, ok = encoder.cheapest(caps, before, model.snapshot(screen), *start)
    return sent, (len(best), ok)


def run_program(argv, env, cwd, wanted, is_viewer, result):
    """Runs one session and appends its figures to result (a dict of lists)."""
    run = PtyRun(argv, env, cwd)
    caps = terminfo.load(env["TERM"])
    try:
        run.settle()
        if run.exited or not run.chunks:
            raise RuntimeError("%s wrote nothing or ended at once" % argv[0])
        i = model.first_full_frame(run.chunks)
        result.setdefault("start", []).append((run.chunks[i][0] - run.start) / 1e6)
        result.setdefault("screen_bytes", []).append(sum(len(d) for _, d in run.chunks[:i + 1]))
        if "screen_cheapest" not in result:
            screen, _ = model.screen_after(run.chunks)
            best, ok = encoder.cheapest(caps, (None, (False, 0, 0)), model.snapshot(screen),
                                        prefix=setup_bytes(b"".join(d for _, d in run.chunks[:i + 1])))
            result["screen_cheapest"] = (len(best), ok)
        if "wakeups" in wanted:
            rate, cpu = _idle(run)
            result.setdefault("wake_keyloop", []).append(rate)
            result.setdefault("cpu_keyloop", []).append(cpu)
        if "scroll-bytes" in wanted:
            keys = VIEWER_KEYS if is_viewer else LESS_KEYS
            for name, key in keys.items():
                wanted_cheapest = is_viewer and "cheapest_" + name not in result
                sent, cheapest = _key(run, key, caps if wanted_cheapest else None)
                result.setdefault("bytes_" + name, []).append(sent)
                if wanted_cheapest:
                    result["cheapest_" + name] = cheapest
            if is_viewer:
                _key(run, b"\x1bt")  # back to text mode
        if is_viewer and "wakeups" in wanted:
            for name, open_key, close_keys in (("help", b"\x1bOP", [b" ", b" "]),
                                               ("about", b"\x1ba", [b" "]),
                                               ("exit", b"\x1b", [])):
                run.send(open_key)
                run.settle()
                rate, cpu = _idle(run)
                result.setdefault("wake_" + name, []).append(rate)
                result.setdefault("cpu_" + name, []).append(cpu)
                for key in close_keys:
                    run.send(key)
                    run.settle()
        if "rss" in wanted:
            result.setdefault("rss", []).append(peak_rss_kb(run.pid) / 1024.0)
        if is_viewer:
            # At the exit prompt already when the waits were measured.
            ending = [b"y"] if "wakeups" in wanted else [b"\x1b", b"y"]
        else:
            ending = [b"q"]
        if not run.finish(ending):
            result.setdefault("failures", []).append("%s did not exit after %r" % (argv[0], ending))
    finally:
        if not run.reaped:
            kill_and_reap(run.pid)
        run.close()
