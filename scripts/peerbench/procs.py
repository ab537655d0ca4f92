# SPDX-License-Identifier: MIT
"""Starting programs on a pty or with no terminal, with the clock read in the
child right before exec, and reading what the kernel knows about them."""
import ctypes
import fcntl
import os
import select
import signal
import struct
import termios
import time

ROWS, COLS = 25, 80


def now_ns():
    return time.monotonic_ns()


# A small static program (bench/exec_stamp) that reads the clock and execs:
# started through it, a program's clock does not count the unmapping of this
# process's memory that an exec from a child of Python costs (about 1 ms).
_launcher = []


def use_launcher(path):
    """Starts programs through the launcher at path, where it exists."""
    _launcher[:] = [path] if path and os.access(path, os.X_OK) else []


def _child_exec(argv, env, cwd, stamp_fd, stdio):
    """In the forked child: put the fds in place, read the clock, exec."""
    try:
        os.chdir(cwd)
        os.setsid()
        if stdio.get("ctty") is not None:
            fcntl.ioctl(stdio["ctty"], termios.TIOCSCTTY, 0)
        for target, fd in ((0, stdio["in"]), (1, stdio["out"]), (2, stdio["err"])):
            if fd != target:
                os.dup2(fd, target)
        if _launcher:
            os.set_inheritable(stamp_fd, True)
            os.execve(_launcher[0], [_launcher[0], str(stamp_fd)] + list(argv), env)
        # The clock is read here, after setsid and the dup2s; the write of the
        # stamp (one system call) is the only thing between it and execve.
        os.write(stamp_fd, struct.pack("q", now_ns()))
        os.execve(argv[0], argv, env)
    except BaseException:
        pass
    os._exit(127)


def spawn(argv, env, cwd, stdio):
    """Forks and execs argv; returns (pid, start_ns) with start_ns read in
    the child just before exec. stdio: fds for 'in', 'out', 'err', and
    optionally 'ctty'."""
    r, w = os.pipe()  # both close on exec
    pid = os.fork()
    if pid == 0:
        os.close(r)
        _child_exec(argv, env, cwd, w, stdio)
    os.close(w)
    data = b""
    while len(data) < 8:
        chunk = os.read(r, 8 - len(data))
        if not chunk:
            break
        data += chunk
    os.close(r)
    if len(data) < 8:
        os.waitpid(pid, 0)
        raise RuntimeError("could not start " + argv[0])
    return pid, struct.unpack("q", data)[0]


def spawn_detached(argv, env, cwd):
    """No terminal at all: a session of its own, stdin and output on /dev/null."""
    null = os.open("/dev/null", os.O_RDWR | os.O_CLOEXEC)
    try:
        return spawn(argv, env, cwd, {"in": null, "out": null, "err": null})
    finally:
        os.close(null)


def wait_exit(pid, timeout_s=5.0, reap=True):
    """Waits for pid to end; True if it did within the time. With reap=False
    the process is left a zombie, so that /proc still describes it."""
    deadline = time.monotonic() + timeout_s
    flags = os.WEXITED | os.WNOHANG | (0 if reap else os.WNOWAIT)
    while True:
        info = os.waitid(os.P_PID, pid, flags)
        if info is not None:
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.002)


def kill_and_reap(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass


def status_fields(pid):
    """The fields of /proc/PID/status as a dict of strings."""
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def context_switches(pid):
    s = status_fields(pid)
    return int(s["voluntary_ctxt_switches"]) + int(s["nonvoluntary_ctxt_switches"])


def peak_rss_kb(pid):
    return int(status_fields(pid)["VmHWM"].split()[0])


def cpu_ns(pid):
    """Time on a processor so far, in ns (schedstat: not rounded to ticks)."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


class PtyRun:
    """A program on a fresh 80x25 pty; every chunk it writes is kept with the
    time at which it was read."""

    def __init__(self, argv, env, cwd):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        try:
            self.pid, self.start = spawn(argv, env, cwd,
                                         {"in": slave, "out": slave, "err": slave, "ctty": slave})
        finally:
            os.close(slave)
        self.chunks = []  # (ns, bytes)
        self.exited = False  # the pty side closed
        self.reaped = False
        self.poller = select.poll()
        self.poller.register(self.master, select.POLLIN)

    def read_once(self, timeout_ms):
        if not self.poller.poll(timeout_ms):
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: the slave side is closed
            data = b""
        if not data:
            self.poller.unregister(self.master)
            self.poller = select.poll()
            self.exited = True
            return False
        self.chunks.append((now_ns(), data))
        return True

    def settle(self, quiet_ms=300, limit_s=10.0):
        """Reads until the program has written nothing for quiet_ms. Returns
        the index of the first chunk read in this call."""
        first = len(self.chunks)
        deadline = time.monotonic() + limit_s
        while not self.exited and time.monotonic() < deadline:
            if not self.read_once(quiet_ms):
                break
        return first

    def drain_for(self, seconds):
        """Keeps reading (so the program never blocks on output) for seconds."""
        end = time.monotonic() + seconds
        while not self.exited:
            left = end - time.monotonic()
            if left <= 0:
                break
            self.read_once(max(1, int(left * 1000)))

    def send(self, data):
        os.write(self.master, data)

    def finish(self, keys, timeout_s=5.0):
        """Sends the keys that end the program; True if it exited in time."""
        for key in keys:
            self.send(key)
            self.settle(quiet_ms=150, limit_s=2.0)
        ok = wait_exit(self.pid, timeout_s)
        if not ok:
            kill_and_reap(self.pid)
        self.reaped = True
        self.close()
        return ok

    def close(self):
        if self.master >= 0:
            os.close(self.master)
            self.master = -1


# inotify through libc, to see TCREST.TRE arrive in the drive root.
_libc = ctypes.CDLL(None, use_errno=True)
IN_CLOSE_WRITE = 0x00000008
IN_MOVED_TO = 0x00000080
IN_NONBLOCK = 0o4000
IN_CLOEXEC = 0o2000000


class Watch:
    """Tells when a file of the given name is closed after writing or moved
    into the directory."""

    def __init__(self, directory, name):
        self.name = name.encode()
        self.fd = _libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if _libc.inotify_add_watch(self.fd, os.fsencode(directory), IN_CLOSE_WRITE | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        self.poller = select.poll()
        self.poller.register(self.fd, select.POLLIN)

    def wait(self, timeout_s, run=None):
        """The time the file arrived, or None. A PtyRun given is read meanwhile,
        so that its program never blocks on output."""
        deadline = time.monotonic() + timeout_s
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            if run is not None and not run.exited:
                run.read_once(0)
                ready = self.poller.poll(min(5, max(1, int(left * 1000))))
            else:
                ready = self.poller.poll(max(1, int(left * 1000)))
            if not ready:
                continue
            t = now_ns()
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            pos = 0
            while pos + 16 <= len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, pos)
                name = data[pos + 16:pos + 16 + length].rstrip(b"\0")
                pos += 16 + length
                if name == self.name and mask & (IN_CLOSE_WRITE | IN_MOVED_TO):
                    return t

    def close(self):
        os.close(self.fd)
