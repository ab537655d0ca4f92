# SPDX-License-Identifier: MIT
"""The walk: the tree builder to TCREST.TRE in place, beside the 4-call
walker (bench/limit_walker.c), the same walker with a stat of each name it
could record (--stat: what a DOS search must learn of each name it lists),
and that walker opening each directory as the tree builder does (--beneath:
openat2 beneath the root, no links, no mount points crossed), find | sort -f
and a find that stats what a DOS search reports; host calls per directory;
instructions.

- Trees: made once into a folder that is kept between runs of the script
  (BUILD/bench-trees by default) and reused while its stamp matches; a tree
  made now is synced and left to settle (a fresh tree is slower for every
  walker in its first seconds), then each walker runs once untimed. Nothing
  is dropped between runs.
- Time: from the clock read in the child right before exec to the inotify
  event of TCREST.TRE arriving in the root (the tree builder is killed then,
  in its closing pause); find ... | sort -f > out to the end of both.
- Host calls: strace -c -f over the whole run, minus the same on an empty
  drive, per directory recorded.
- Instructions: callgrind, dumped as renameat returns (--dump-after), the
  same for the tree builder and the walker."""
import glob
import os
import shutil
import subprocess
import time

from . import limits, trees
from .procs import kill_and_reap, spawn_detached

def _strace_total(argv, env, cwd, work):
    log = os.path.join(work, "strace-c.log")
    subprocess.run(["strace", "-c", "-f", "-o", log] + argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True, timeout=120)
    with open(log) as f:
        total = [line for line in f if line.rstrip().endswith(" total")]
    os.unlink(log)
    return int(total[-1].split()[3])


def host_calls(argv_of, env, path, empty, work, dirs):
    """System calls per directory recorded: the run on path less the run on an empty drive."""
    counts = []
    for drive in (path, empty):
        tree_file = os.path.join(drive, "TCREST.TRE")
        if os.path.exists(tree_file):
            os.unlink(tree_file)
        counts.append(_strace_total(argv_of(drive), dict(env, TCREST_DRIVE=drive), drive, work))
    return (counts[0] - counts[1]) / dirs


def _dump_total(pattern, timeout_s):
    """The Ir total of the first callgrind dump matching pattern, once it is written."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        for path in glob.glob(pattern):
            with open(path) as f:
                for line in f:
                    if line.startswith(("summary:", "totals:")):
                        return int(line.split()[1])
        time.sleep(0.05)
    raise RuntimeError("no callgrind dump " + pattern)


def instructions(argv, env, drive, work):
    """callgrind's Ir from exec to TCREST.TRE in place: dumped as the rename
    returns (--dump-after), read, and the program killed."""
    for old in glob.glob(os.path.join(work, "callgrind.*")):
        os.unlink(old)
    tree_file = os.path.join(drive, "TCREST.TRE")
    if os.path.exists(tree_file):
        os.unlink(tree_file)
    tool = [shutil.which("valgrind"), "--tool=callgrind", "--dump-after=*renameat",
            "--callgrind-out-file=" + os.path.join(work, "callgrind.%p"),
            "--log-file=" + os.path.join(work, "callgrind.log")]
    pid, _ = spawn_detached(tool + argv, dict(env, TCREST_DRIVE=drive), drive)
    try:
        return _dump_total(os.path.join(work, "callgrind.%d.1" % pid), 120.0)
    finally:
        kill_and_reap(pid)


def same_tree_file(program, walker_argv, env, path):
    """Whether the walker (its whole command) writes the same TCREST.TRE as the tree builder."""
    files = []
    for argv in ([program], walker_argv):
        trees.time_tree_builder(program, env, path, argv)
        time.sleep(0.05)
        with open(os.path.join(path, "TCREST.TRE"), "rb") as f:
            files.append(f.read())
    return files[0] == files[1]


def _instruction_rows(program, walker, env, tree, work, table):
    path, label, dirs = tree
    ours = instructions([program], env, path, work)
    limit = instructions([walker, path], env, path, work)
    table.add("instructions to TCREST.TRE in place, %s" % label, "M", [ours / 1e6], [limit / 1e6],
              "valgrind --tool=callgrind --dump-after=*renameat", 2)


def figures(args, work, env, table, quick):
    program = os.path.join(args.build, "treebuild", "tcresttr")
    walker = os.path.join(args.build, "bench", "limit_walker")
    found = trees.prepare(args.trees)
    out = os.path.join(work, "find-sort.out")
    runs = {
        "tcresttr": lambda path: trees.time_tree_builder(program, env, path),
        "walker": lambda path: trees.time_tree_builder(program, env, path, [walker, path]),
        "statwalker": lambda path: trees.time_tree_builder(program, env, path, [walker, "--stat", path]),
        "beneathwalker": lambda path: trees.time_tree_builder(program, env, path,
                                                              [walker, "--stat", "--beneath", path]),
        "find": lambda path: trees.time_find_sort(path, out),
        "statfind": lambda path: trees.time_find_sort(path, out, trees.STAT_FIND),
    }
    for name, (path, label, dirs) in found.items():
        for argv in ([walker, path], [walker, "--stat", path], [walker, "--stat", "--beneath", path]):
            if not same_tree_file(program, argv, env, path):
                table.fail("%s's TCREST.TRE differs from the tree builder's" % " ".join(argv))
        for run in runs.values():  # once untimed: the caches as every timed run finds them
            run(path)
        times = {k: [] for k in runs}
        for _ in range(args.pairs):
            for key, run in runs.items():
                times[key].append(run(path))
        figure = "tree -> TCREST.TRE in place, %s (%d dirs)" % (label, dirs)
        table.add(figure, "ms", times["tcresttr"], times["walker"],
                  "tcresttr vs bench/limit_walker DIR (4 calls/dir, qsort, temp+write+fsync+rename)")
        table.add("  beside the walker that stats each name", "ms", times["tcresttr"], times["statwalker"],
                  "bench/limit_walker --stat DIR (the same, and a stat of each name it could record)")
        table.add("  beside that walker opening beneath the root", "ms", times["tcresttr"], times["beneathwalker"],
                  "bench/limit_walker --stat --beneath DIR (the same, each directory opened by openat2 "
                  "beneath the root)")
        table.add("  beside find | sort -f", "ms", times["tcresttr"], times["find"],
                  "find DIR -type d | sort -f")
        table.add("  beside the stat-ing find | sort -f", "ms", times["tcresttr"], times["statfind"],
                  "find DIR ! -name '*.*' -printf '%s %T@ %p\\n' | sort -f")
    empty = os.path.join(args.trees, "empty")
    for name, (path, label, dirs) in found.items():
        ours = host_calls(lambda d: [program], env, path, empty, work, dirs)
        limit = host_calls(lambda d: [walker, d], env, path, empty, work, dirs)
        table.add("host calls per directory, %s" % label, "calls", [ours], [limit],
                  "strace -c -f, the run less the run on an empty drive", 2)
    if not quick:
        limits.guarded(table, "callgrind of the walk", _instruction_rows, program, walker, env, found["gen"],
                       work, table)
    if os.path.exists(out):
        os.unlink(out)
