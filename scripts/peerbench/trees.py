# SPDX-License-Identifier: MIT
"""The tree builder against find | sort: the trees, the walk to TCREST.TRE in
place, the CPU of the closing pause, and system calls per directory."""
import json
import os
import re
import shutil
import subprocess
import time

from .procs import PtyRun, Watch, cpu_ns, kill_and_reap, now_ns, spawn, spawn_detached, wait_exit

MAX_DIRS = 1400       # the tree builder's table
MAX_PATH = 63         # a DOS path, "\" included
POOL_BUDGET = 37000   # the path pool holds 38,000 bytes


def generated_tree(root, files_per_dir=0):
    """40 top-level directories with 34 subdirectories each: 1,400 in all,
    each holding files_per_dir small files."""
    os.mkdir(root)
    for top in range(40):
        for sub in [None] + list(range(34)):
            path = os.path.join(root, "DIR%02d" % top) if sub is None else \
                os.path.join(root, "DIR%02d" % top, "SUB%02d" % sub)
            os.mkdir(path)
            # Half the names with an extension, half without.
            for n in range(files_per_dir):
                name = ("FILE%02d.TXT" if n % 2 else "FILE%02d") % n
                with open(os.path.join(path, name), "w") as f:
                    f.write("x\n")
    return MAX_DIRS


def real_tree(root, source="/usr/share"):
    """Up to 1,400 directories of source, breadth first, names without dots,
    paths within the tree builder's limits; the files in them as empty files
    of the same names. Returns the number of directories."""
    os.mkdir(root)
    count, pool = 0, 0
    queue = [""]
    while queue and count < MAX_DIRS:
        rel = queue.pop(0)
        try:
            entries = sorted(os.scandir(os.path.join(source, rel)), key=lambda e: e.name)
        except OSError:
            continue
        for entry in entries:
            sub = os.path.join(rel, entry.name)
            try:
                if entry.is_symlink():
                    continue
                if entry.is_dir():
                    if "." in entry.name or len(sub) + 1 > MAX_PATH or count >= MAX_DIRS \
                            or pool + len(sub) + 2 > POOL_BUDGET:
                        continue
                    os.mkdir(os.path.join(root, sub))
                    queue.append(sub)
                    count += 1
                    pool += len(sub) + 2
                elif entry.is_file():
                    open(os.path.join(root, sub), "w").close()
            except OSError:
                continue
    return count


STAMP = {"version": 1}
SETTLE_S = 8.0
# The trees timed: (name, label, how it is made).
TREES = [("gen", "generated", lambda p: generated_tree(p)),
         ("files", "generated, 10 files per dir", lambda p: generated_tree(p, 10)),
         ("real", "a copy of real dirs (/usr/share)", real_tree)]
STAT_FIND = ("!", "-name", "*.*", "-printf", "%s %T@ %p\\n")


def prepare(base):
    """{name: (path, label, directories)}: the trees, made if missing, settled."""
    stamp_path = os.path.join(base, "stamp.json")
    try:
        with open(stamp_path) as f:
            stamp = json.load(f)
    except (OSError, ValueError):
        stamp = {}
    if stamp.get("version") != STAMP["version"]:
        print("making the trees in %s (kept for later runs)" % base, flush=True)
        shutil.rmtree(base, ignore_errors=True)
        os.makedirs(base)
        stamp = dict(STAMP, counts={name: make(os.path.join(base, name)) for name, _, make in TREES})
        os.mkdir(os.path.join(base, "empty"))
        os.sync()
        stamp["made"] = time.time()
        with open(stamp_path, "w") as f:
            json.dump(stamp, f)
    wait = stamp["made"] + SETTLE_S - time.time()
    if wait > 0:
        print("letting the new trees settle for %.0f s" % wait, flush=True)
        time.sleep(wait)
    return {name: (os.path.join(base, name), label, stamp["counts"][name]) for name, label, _ in TREES}


def time_tree_builder(program, env, drive, argv=None):
    """ms from exec to TCREST.TRE in place; the program is killed then. The
    tree builder by default, or argv (a program that writes DRIVE/TCREST.TRE)."""
    tree_file = os.path.join(drive, "TCREST.TRE")
    if os.path.exists(tree_file):
        os.unlink(tree_file)
    watch = Watch(drive, "TCREST.TRE")
    try:
        pid, start = spawn_detached(argv or [program], dict(env, TCREST_DRIVE=drive), drive)
        done = watch.wait(30.0)
        kill_and_reap(pid)
    finally:
        watch.close()
    if done is None:
        raise RuntimeError("no TCREST.TRE in %s" % drive)
    return (done - start) / 1e6


def time_find_sort(drive, out_path, tests=("-type", "d")):
    """ms of find DRIVE TESTS... | sort -f > out, to the end of both."""
    r, w = os.pipe()
    out = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o644)
    null = os.open("/dev/null", os.O_RDWR | os.O_CLOEXEC)
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
    try:
        sort_pid, _ = spawn([shutil.which("sort"), "-f"], env, "/", {"in": r, "out": out, "err": null})
        find_pid, start = spawn([shutil.which("find"), drive] + list(tests), env, "/",
                                {"in": null, "out": w, "err": null})
    finally:
        for fd in (r, w, out, null):
            os.close(fd)
    os.waitpid(find_pid, 0)
    os.waitpid(sort_pid, 0)
    return (now_ns() - start) / 1e6


def pause_cpu(program, env, drive, terminal):
    """% of a core used from TCREST.TRE in place to the program's end."""
    watch = Watch(drive, "TCREST.TRE")
    run = None
    try:
        if terminal:
            run = PtyRun([program], dict(env, TCREST_DRIVE=drive), drive)
            pid = run.pid
        else:
            pid, _ = spawn_detached([program], dict(env, TCREST_DRIVE=drive), drive)
        done = watch.wait(30.0, run)
        cpu0 = cpu_ns(pid)
        if run:
            while not run.exited:
                run.read_once(50)
        # Left a zombie at its end, so that its CPU time can still be read.
        ended = wait_exit(pid, 10.0, reap=False)
        end = now_ns()
        cpu1 = cpu_ns(pid)
        kill_and_reap(pid)
        if run:
            run.reaped = True
    finally:
        watch.close()
        if run:
            if not run.reaped:
                kill_and_reap(run.pid)
            run.close()
    if done is None or not ended:
        raise RuntimeError("tree builder did not finish in %s" % drive)
    return (cpu1 - cpu0) / (end - done) * 100.0, (end - done) / 1e6


_CALL = re.compile(r"^\d+\s+(<\.\.\. )?([a-z_0-9]+)[( ]")


def system_calls(argv, env, cwd, work):
    """The system calls made by argv and its children (strace -f), in order,
    each as (name, strace line)."""
    log = os.path.join(work, "strace.log")
    subprocess.run(["strace", "-f", "-qq", "-o", log] + argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    calls = []
    with open(log, errors="replace") as f:
        for line in f:
            m = _CALL.match(line)
            if m and not m.group(1):  # a resumed call was counted when it began
                calls.append((m.group(2), line))
    os.unlink(log)
    return calls


def tree_calls(program, env, drive, work):
    """(walk, run): the tree builder's calls before it creates its temporary
    file (the walk and the sort), and up to the rename of TCREST.TRE."""
    tree_file = os.path.join(drive, "TCREST.TRE")
    if os.path.exists(tree_file):
        os.unlink(tree_file)
    calls = system_calls([program], dict(env, TCREST_DRIVE=drive), drive, work)
    # The temporary file: made under its name, or without one (O_TMPFILE).
    walk = next(i for i, (_, line) in enumerate(calls) if "O_CREAT" in line or "O_TMPFILE" in line)
    run = next(i for i, (name, line) in enumerate(calls) if name.startswith("rename") and "TCREST.TRE" in line)
    return walk, run + 1


def figures(args, work, env, wanted, table):
    program = os.path.join(args.build, "treebuild", "tcresttr")
    env = dict(env)
    found = prepare(args.trees)
    trees = [(label, path) for path, label, _ in found.values()]
    counts = {path: n for path, _, n in found.values()}
    empty = os.path.join(args.trees, "empty")
    out = os.path.join(work, "find-sort.out")
    try:
        if "walk" in wanted:
            for label, path in trees:
                ours, peer, stating = [], [], []
                # Once untimed: the caches as every timed run finds them.
                time_tree_builder(program, env, path)
                time_find_sort(path, out)
                for _ in range(args.pairs):
                    ours.append(time_tree_builder(program, env, path))
                    peer.append(time_find_sort(path, out))
                    stating.append(time_find_sort(path, out, STAT_FIND))
                table.add("tree builder -> TCREST.TRE, %s (%d)" % (label, counts[path]), "ms", ours, peer,
                          "find|sort")
                table.add("  against a find that stats what a DOS search reports", "ms", ours, stating,
                          "find -printf|sort")
        if "pause-cpu" in wanted:
            for terminal in (False, True):
                cpu = []
                for _ in range(max(3, args.pairs // 2)):
                    share, _ = pause_cpu(program, env, trees[0][1], terminal)
                    cpu.append(share)
                table.add("CPU of the closing pause, %s" % ("on a pty" if terminal else "no terminal"),
                          "% core", cpu, "0", "-", 2)
        if "syscalls" in wanted:
            base = tree_calls(program, env, empty, work)
            find_base = len(system_calls(["find", empty, "-type", "d"], env, work, work))
            for label, path in trees:
                ours = tree_calls(program, env, path, work)
                peer = len(system_calls(["find", path, "-type", "d"], env, work, work))
                n = counts[path]
                peer_per_dir = [(peer - find_base) / n]
                table.add("system calls per directory walked, %s" % label, "calls",
                          [(ours[0] - base[0]) / n], peer_per_dir, "find", 1)
                table.add("  the same up to TCREST.TRE in place (writes too)", "calls",
                          [(ours[1] - base[1]) / n], peer_per_dir, "find", 1)
    finally:
        if os.path.exists(out):
            os.unlink(out)
