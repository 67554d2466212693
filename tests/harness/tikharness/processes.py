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


def _stat(pid):
    """The fields of /proc/PID/stat after the command's name (state, parent, ...); None when the
    process is gone."""
    try:
        with open("/proc/%s/stat" % pid, encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def _living_children(parent):
    """(pid, stat fields) of the parent's children that have not ended."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = _stat(entry)
            if fields is not None and fields[1] == str(parent) and fields[0] != "Z":
                yield int(entry), fields


def children_pids():
    """Our children that have not ended, as (pid, state letter)."""
    return [(pid, fields[0]) for pid, fields in _living_children(os.getpid())]


def workers_of(pid):
    """The score workers a running program has started, oldest first (pids)."""
    found = []
    for child, fields in _living_children(pid):
        try:
            with open("/proc/%d/cmdline" % child, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if b"--score-worker" in argv:
            found.append((int(fields[19]), child))  # the start time, in clock ticks
    return [worker for _, worker in sorted(found)]


def has_ended(pid):
    """Whether the process is gone or only waits to be reaped."""
    fields = _stat(pid)
    return fields is None or fields[0] == "Z"
