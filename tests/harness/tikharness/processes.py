"""The processes a program under test leaves behind: seen and waited for as our own children."""

import ctypes
import os
import time


def become_subreaper():
    """Helper processes the program leaves behind become our children, so we can see them."""
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def reap(pids, timeout):
    """Waits for the given children; returns those still running when time ran out."""
    waiting = set(pids)
    deadline = time.monotonic() + timeout
    while waiting:
        for pid in list(waiting):
            try:
                done, _ = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                done = pid
            if done:
                waiting.discard(pid)
        if not waiting or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    return sorted(waiting)


def children_pids():
    """Our children that have not ended, as (pid, state letter)."""
    me = str(os.getpid())
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[1] == me and fields[0] != "Z":
            pids.append((int(entry), fields[0]))
    return pids


def workers_of(pid):
    """The score workers a running program has started, oldest first (pids)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if fields[1] == str(pid) and fields[0] != "Z" and b"--score-worker" in argv:
            found.append((int(fields[19]), int(entry)))  # the start time, in clock ticks
    return [worker for _, worker in sorted(found)]


def has_ended(pid):
    """Whether the process is gone or only waits to be reaped."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True
