# SPDX-License-Identifier: MIT
"""The viewer's figures beside their limits: start, instructions and system
calls to the first frame (limits_start.py), and the bytes of the first
screen and of each key per terminal type (limits_bytes.py)."""
import os
import shutil
import subprocess

from . import limits_bytes, limits_start


def _programs(args, work, term):
    """(name, argv, env) of each program started, with the reference run of each."""
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": work, "TERM": term, "LANG": "C.UTF-8",
           "LESSHISTFILE": "-"}
    viewer_env = dict(env, TCREST_DRIVE=work)
    viewer = [os.path.join(args.build, "viewer", "tcrestvw"), "TEXT.TXT"]
    ref = limits_start.reference(viewer, viewer_env, work)
    bench = os.path.join(args.build, "bench")
    found = [("viewer", viewer, viewer_env, ref),
             ("writer", limits_start.writer_argv(os.path.join(bench, "limit_writer"), ref[0]), viewer_env, ref)]
    watched = [os.fsencode(os.path.join(bench, "limit_writer")), b"--watched", b"TEXT.TXT"]
    found.append(("watched", watched + ref[0].split(b"\0"), viewer_env, ref))
    bare = os.path.join(bench, "limit_writer_bare")
    if os.access(bare, os.X_OK):
        found.append(("bare", limits_start.writer_argv(bare, ref[0]), viewer_env, ref))
    less = [shutil.which("less"), "TEXT.TXT"]
    found.append(("less", less, env, limits_start.reference(less, env, work)))
    return found


def _start_rows(args, work, term, programs, table):
    print("start on a pty, TERM=%s, %d rounds" % (term, args.pairs), flush=True)
    times = {name: [] for name, _, _, _ in programs}
    for _ in range(args.pairs):
        for name, argv, env, ref in programs:
            ms = limits_start.start_ms(argv, env, work, ref)
            if ms is None:
                table.fail("%s (TERM=%s): the first frame did not come" % (name, term))
            else:
                times[name].append(ms)
    table.add("start -> first full frame, pty, TERM=%s" % term, "ms", times["viewer"], times["writer"],
              "tcrestvw TEXT.TXT vs bench/limit_writer (static glibc) of its %s bytes"
              % format(len(programs[0][3][0]), ","))
    table.add("  beside the writer that starts a watching thread and reads the file", "ms", times["viewer"],
              times["watched"], "bench/limit_writer --watched TEXT.TXT, the same bytes")
    if times.get("bare"):
        table.add("  beside the writer without libc", "ms", times["viewer"], times["bare"],
                  "bench/limit_writer_bare, the same bytes")
    table.add("  beside less", "ms", times["viewer"], times["less"], "less TEXT.TXT")


def _instruction_rows(args, work, term, programs, table):
    print("callgrind, TERM=%s" % term, flush=True)
    counts = {name: limits_start.instructions(argv, env, work, ref, work) / 1e3
              for name, argv, env, ref in programs if name not in ("bare", "watched")}
    how = "valgrind --tool=callgrind; callgrind_control -d at the key wait"
    table.add("instructions to the first frame, TERM=%s" % term, "k", [counts["viewer"]],
              [counts["writer"]], how + "; vs limit_writer", 0)
    table.add("  beside less", "k", [counts["viewer"]], [counts["less"]], "the same, less TEXT.TXT", 0)


def _syscall_rows(args, work, term, programs, table):
    calls = {name: limits_start.system_calls(argv, env, work, ref, work)
             for name, argv, env, ref in programs if name != "watched"}
    table.add("system calls before the first key wait, TERM=%s" % term, "calls", [calls["viewer"][0]],
              [calls["writer"][0]], "strace -f: after execve, before the wait (%s)"
              % limits_start.top_calls(calls["viewer"][1]), 0)
    if "bare" in calls:
        table.add("  beside the writer without libc", "calls", [calls["viewer"][0]], [calls["bare"][0]],
                  "the same, limit_writer_bare", 0)
    table.add("  beside less", "calls", [calls["viewer"][0]], [calls["less"][0]],
              "the same, less (%s)" % limits_start.top_calls(calls["less"][1]), 0)


def guarded(table, what, rows, *args):
    """Runs one group of rows; a program or tool that fails is reported and the run goes on."""
    try:
        rows(*args)
    except (RuntimeError, OSError, subprocess.SubprocessError) as e:
        table.fail("%s: %s" % (what, e))


def start_figures(args, work, terms, wanted, table):
    for term in terms:
        programs = _programs(args, work, term)
        if "start" in wanted:
            guarded(table, "start, TERM=" + term, _start_rows, args, work, term, programs, table)
        if "instructions" in wanted and (term == terms[0] or not args.quick):
            guarded(table, "callgrind, TERM=" + term, _instruction_rows, args, work, term, programs, table)
        if "syscalls" in wanted:
            guarded(table, "strace, TERM=" + term, _syscall_rows, args, work, term, programs, table)


def _byte_rows(viewer, work, term, table):
    print("bytes per action, TERM=%s" % term, flush=True)
    env = {"PATH": "/usr/bin:/bin", "HOME": work, "TERM": term, "LANG": "C.UTF-8", "TCREST_DRIVE": work}
    found = limits_bytes.session_figures(viewer, env, work)
    for name in limits_bytes.NAMES:
        sent, cheapest, ok = found[name]
        if not ok:
            table.fail("the cheapest encoding of %s on %s did not replay to the same screen" % (name, term))
        table.add("bytes of %s, TERM=%s" % (name, term), "bytes", [sent], [cheapest],
                  "a session on a pty; terminfo search, replayed%s" % ("" if ok else " (FAILED)"), 0)


def bytes_figures(args, work, terms, table):
    viewer = os.path.join(args.build, "viewer", "tcrestvw")
    for term in terms:
        guarded(table, "bytes, TERM=" + term, _byte_rows, viewer, work, term, table)
