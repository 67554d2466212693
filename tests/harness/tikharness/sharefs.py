"""A lab share for tests: a pass-through FUSE file system that can hang, slow down or fail.

The file system serves a backing folder at a mount point. Every call (open, read, write,
fsync, lock, getattr, ...) goes straight through to the backing folder, until a test says
otherwise on the control socket:

``hang [OPS] [NAME]``
    every call (or every call of OPS; on the file NAME only, when given) blocks until
    ``release`` or ``normal``. The calling process waits inside the kernel
    (request_wait_answer): in state S until a signal comes, then in state D; neither SIGTERM
    nor SIGKILL ends it until the call is answered, as on a hung NFS hard mount. Closing a
    file is only held up by ``flush``; the kernel sends ``release`` without waiting for it.
``release``
    ends ``hang`` and lets every blocked call go on.
``slow MS [OPS]``
    every call (or every call of OPS) first waits MS milliseconds.
``fail OPS [ERRNO] [NAME]``
    calls of OPS fail with EIO, or with ERRNO when given (a name such as ``ENOSPC`` for a
    full disk, or a number); on the file NAME only, when given.
``normal``
    all of the above off; blocked calls go on.
``status``
    a JSON object: the current settings, how many calls are blocked right now (``blocked``,
    and ``blocked_ops`` by operation) and how many calls of each operation were made
    (``calls``) and made to fail (``failed``).
``quit``
    lets every blocked call go on, unmounts (lazily) and ends the process.

OPS is a comma-separated list of operation names: ``open create read write flush release
fsync fdatasync truncate getattr readdir opendir releasedir rename unlink mkdir rmdir chmod
chown utimens statfs lock access link symlink readlink mknod``, or ``all``. ``fsync`` also
matches ``fdatasync``; ``truncate`` also matches ``ftruncate``.

NAME (no white space) keeps ``hang`` or ``fail`` to the calls on one file: a name with a slash
is a path from the share's root (``fare-kimlik-dizin/konum.txt``), one without names a file of
that name in any folder (``fare-kimlik.txt``). A call on two paths (``rename``, ``link``) is
on the file when either is. A word in NAME's place is a name unless it names operations
(``hang``) or an errno (``fail``): ``fail write EIO EIO`` for a file called "EIO". Each
``hang`` or ``fail`` replaces the one before, file and all.

Every request gets one line back: ``ok``, a JSON object for ``status``, or ``error: ...``.

Locks. The file system asks the kernel for POSIX locks (FUSE_POSIX_LOCKS), so the kernel
forwards ``fcntl`` record locks, classic and open-file-description ones, to the ``lock``
operation with the lock's owner. Each owner gets a descriptor of its own on the backing file,
and the lock is taken there as an open-file-description lock: owners exclude one another as
on a real server, and locks taken through the mount meet locks taken on the backing folder
directly (another "PC"). ``--local-locks`` mounts with ``no_remote_lock`` instead: the kernel
then keeps the locks itself, per inode of this mount, so they hold between processes of this
machine that use the mount and never reach the backing folder. ``flock`` locks are always
kept by the kernel (libfuse 2 does not forward them).

An open-file-description lock is given up when the file system handles ``release`` for its
file, which the kernel sends after the last close without waiting: for a moment after a close
(and for as long as ``hang`` holds ``release``) another owner still finds the lock taken.
A classic POSIX lock is given up at ``flush``, within close() itself.

Caching is off by default (``direct_io`` and zero attribute/entry timeouts), so every read,
write and stat reaches the file system and so its settings; ``--cache`` turns the kernel's
caches back on.

Command line::

    python3 -m tikharness.sharefs BACKING MOUNTPOINT --control SOCKET   # serve (foreground)
    python3 -m tikharness.sharefs --control SOCKET --send 'hang write,fsync'

The file system process needs ``fusepy`` (Debian: python3-fusepy; it loads libfuse 2) and
``fusermount3`` (Debian: fuse3). The driver (``LabShare``) needs neither: it starts the file
system with a Python that has fusepy (this one, else /usr/bin/python3).
"""

import argparse
import contextlib
import ctypes
import errno
import fcntl
import functools
import json
import os
import re
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import threading
import time

# Open-file-description lock commands (Linux); older Pythons lack the names.
F_OFD_GETLK = getattr(fcntl, "F_OFD_GETLK", 36)
F_OFD_SETLK = getattr(fcntl, "F_OFD_SETLK", 37)
F_OFD_SETLKW = getattr(fcntl, "F_OFD_SETLKW", 38)

# struct flock on Linux x86-64 and aarch64: short l_type, l_whence; off_t l_start, l_len;
# pid_t l_pid.
FLOCK_FORMAT = "hhxxxxqqixxxx"

# utimensat's special nanosecond values.
UTIME_NOW = (1 << 30) - 1
UTIME_OMIT = (1 << 30) - 2

ALL_OPS = frozenset(
    "open create read write flush release fsync fdatasync truncate getattr readdir opendir "
    "releasedir rename unlink mkdir rmdir chmod chown utimens statfs lock access link symlink "
    "readlink mknod".split()
)
# Names that also match a related operation.
ALIASES = {"fsync": {"fsync", "fdatasync"}, "ftruncate": {"truncate"}}


class ShareUnavailable(RuntimeError):
    """The FUSE file system cannot be mounted on this machine (the message says why)."""


# ---------------------------------------------------------------------------------------------
# Faults: the settings the control socket changes, and the gate every call passes.
# ---------------------------------------------------------------------------------------------


def parse_ops(text):
    """Turns "write,fsync" into a set of operation names; None (every call) for "all"/empty."""
    if text is None:
        return None
    names = set()
    for name in text.replace(" ", ",").split(","):
        name = name.strip().lower()
        if not name:
            continue
        if name in ("all", "*"):
            return None
        names |= ALIASES.get(name, {name})
    unknown = names - ALL_OPS
    if unknown:
        raise ValueError("unknown operation(s): " + ", ".join(sorted(unknown)))
    return frozenset(names) if names else None


def parse_errno(text):
    if text.isdigit():
        return int(text)
    value = getattr(errno, text.upper(), None)
    if not isinstance(value, int):
        raise ValueError("unknown errno: " + text)
    return value


def is_ops(text):
    """Whether a word of a request is a list of operations (rather than a file's name)."""
    try:
        parse_ops(text)
    except ValueError:
        return False
    return True


def is_errno(text):
    try:
        parse_errno(text)
    except ValueError:
        return False
    return True


def parse_name(text):
    """A file a setting is kept to, as a request names it (see name_matches); None for any."""
    if text is None:
        return None
    name = text.strip("/")
    if not name:
        raise ValueError("an empty file name")
    return name


def name_matches(name, paths):
    """Whether a call on paths (as the file system gets them: "/fare.bmp") is one on the file
    named: a name with a slash is a path from the share's root, one without names a file of
    that name in any folder. None names every file; a call with no path matches only that."""
    if name is None:
        return True
    for path in paths:
        if not path:
            continue
        relative = path.strip("/")
        if relative == name or ("/" not in name and relative.rsplit("/", 1)[-1] == name):
            return True
    return False


class Faults:
    """What the file system does to each call right now. Thread-safe."""

    def __init__(self):
        self._cond = threading.Condition()
        self.hang_ops = frozenset()  # None: every call
        self.hang_name = None  # None: on every file
        self.slow_ms = 0
        self.slow_ops = None
        self.fail_ops = frozenset()  # None: every call
        self.fail_errno = None
        self.fail_name = None  # None: on every file
        self.exiting = False
        self.blocked = {}
        self.calls = {}
        self.failed = {}

    @staticmethod
    def _matches(ops, op):
        return ops is None or op in ops

    def _hangs(self, op, paths):
        return self._matches(self.hang_ops, op) and name_matches(self.hang_name, paths)

    def gate(self, op, paths=()):
        """Called first by every operation, with the paths it works on: blocks, waits or raises
        as the settings say."""
        with self._cond:
            self.calls[op] = self.calls.get(op, 0) + 1
            if not self.exiting and self._hangs(op, paths):
                self.blocked[op] = self.blocked.get(op, 0) + 1
                self._cond.notify_all()
                try:
                    while not self.exiting and self._hangs(op, paths):
                        self._cond.wait()
                finally:
                    self.blocked[op] -= 1
                    if not self.blocked[op]:
                        del self.blocked[op]
                    self._cond.notify_all()
            delay = self.slow_ms / 1000.0 if self._matches(self.slow_ops, op) else 0
            deadline = time.monotonic() + delay
            while not self.exiting and time.monotonic() < deadline:
                self._cond.wait(deadline - time.monotonic())
            if (not self.exiting and self._matches(self.fail_ops, op)
                    and name_matches(self.fail_name, paths)):
                code = self.fail_errno if self.fail_errno is not None else errno.EIO
                self.failed[op] = self.failed.get(op, 0) + 1
                raise OSError(code, os.strerror(code))

    def command(self, line):
        """Carries out one control request; returns the reply line."""
        words = line.split()
        if not words:
            raise ValueError("empty request")
        verb, args = words[0].lower(), words[1:]
        with self._cond:
            if verb == "hang":
                # hang [OPS] [NAME]: a last word that names no operation names the file.
                name = args.pop() if args and not is_ops(args[-1]) else None
                setting = parse_ops(",".join(args)) if args else None, parse_name(name)
                self.hang_ops, self.hang_name = setting
            elif verb == "release":
                self.hang_ops, self.hang_name = frozenset(), None
            elif verb == "slow":
                if not args:
                    raise ValueError("slow needs milliseconds")
                self.slow_ms = int(args[0])
                self.slow_ops = parse_ops(",".join(args[1:])) if args[1:] else None
            elif verb == "fail":
                if not args:
                    raise ValueError("fail needs operations (or all)")
                # fail OPS [ERRNO] [NAME]: a word after OPS that is no errno names the file.
                if len(args) > 3:
                    raise ValueError("fail takes OPS [ERRNO] [NAME]")
                code = args[1] if args[1:] and (args[2:] or is_errno(args[1])) else None
                name = args[-1] if len(args) > (2 if code else 1) else None
                setting = (parse_ops(args[0]), parse_errno(code) if code else None,
                           parse_name(name))
                self.fail_ops, self.fail_errno, self.fail_name = setting
            elif verb == "normal":
                self.hang_ops, self.hang_name = frozenset(), None
                self.slow_ms, self.slow_ops = 0, None
                self.fail_ops, self.fail_errno, self.fail_name = frozenset(), None, None
            elif verb == "status":
                return json.dumps(self.status(), sort_keys=True)
            elif verb == "wait-blocked":
                # wait-blocked N SECONDS: until at least N calls are blocked (or time is up).
                count = int(args[0]) if args else 1
                timeout = float(args[1]) if args[1:] else 5.0
                deadline = time.monotonic() + timeout
                while sum(self.blocked.values()) < count:
                    left = deadline - time.monotonic()
                    if left <= 0:
                        raise ValueError("fewer than %d calls blocked after %gs" % (count, timeout))
                    self._cond.wait(left)
            else:
                raise ValueError("unknown request: " + verb)
            self._cond.notify_all()
            return "ok"

    def status(self):
        def ops(value):
            return "all" if value is None else sorted(value)

        return {
            "hang": ops(self.hang_ops),
            "hang_name": self.hang_name,
            "slow_ms": self.slow_ms,
            "slow_ops": ops(self.slow_ops),
            "fail": ops(self.fail_ops),
            "fail_errno": self.fail_errno,
            "fail_name": self.fail_name,
            "blocked": sum(self.blocked.values()),
            "blocked_ops": dict(self.blocked),
            "calls": dict(self.calls),
            "failed": dict(self.failed),
            "exiting": self.exiting,
        }

    def shut_down(self):
        """Lets every blocked and waiting call go on; no call blocks or fails from now on."""
        with self._cond:
            self.exiting = True
            self._cond.notify_all()


# ---------------------------------------------------------------------------------------------
# The file system (runs only in the file system process; needs fusepy).
# ---------------------------------------------------------------------------------------------


def import_fusepy():
    """Debian's python3-fusepy installs the module as "fusepy"; pip's fusepy as "fuse"."""
    try:
        import fusepy as module  # noqa: PLC0415
    except ImportError:
        try:
            import fuse as module  # noqa: PLC0415
        except ImportError:
            return None
    if not hasattr(module, "FUSE") or not hasattr(module, "Operations"):
        return None
    return module


class _Flock(ctypes.Structure):
    _fields_ = [
        ("l_type", ctypes.c_short),
        ("l_whence", ctypes.c_short),
        ("l_start", ctypes.c_int64),
        ("l_len", ctypes.c_int64),
        ("l_pid", ctypes.c_int32),
    ]


def make_filesystem_class(fusepy):
    """Builds the Operations class on top of the fusepy module given."""

    FuseOSError = fusepy.FuseOSError

    class ShareFS(fusepy.Operations):
        """Pass-through to ``root``, every call going through ``faults.gate`` first."""

        use_ns = True

        def __init__(self, root, faults):
            self.root = os.path.realpath(root)
            self.faults = faults
            self.as_root = os.geteuid() == 0
            self._locks_mutex = threading.Lock()
            # (st_dev, st_ino, lock owner) -> [descriptor, set of file handles that used it]
            self._owner_fds = {}

        # -- helpers ------------------------------------------------------------------------

        def _path(self, path):
            return os.path.join(self.root, path.lstrip("/"))

        def _gate(self, op, *paths):
            try:
                self.faults.gate(op, paths)
            except OSError as err:
                raise FuseOSError(err.errno) from None

        def __call__(self, op, *args):
            try:
                return getattr(self, op)(*args)
            except FuseOSError:
                raise
            except OSError as err:
                raise FuseOSError(err.errno or errno.EIO) from None

        def _give_to_caller(self, path):
            """Makes a new file the caller's, as the kernel would on a local disk."""
            if not self.as_root:
                return
            uid, gid, _pid = fusepy.fuse_get_context()
            parent = os.lstat(os.path.dirname(path))
            if parent.st_mode & stat.S_ISGID:
                gid = parent.st_gid
            os.lchown(path, uid, gid)

        # -- attributes and folders ---------------------------------------------------------

        def getattr(self, path, fi=None):
            self._gate("getattr", path)
            fh = getattr(fi, "fh", None) if fi else None
            st = os.fstat(fh) if fh is not None else os.lstat(self._path(path))
            keys = ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size",
                    "st_atime_ns", "st_mtime_ns", "st_ctime_ns", "st_blocks")
            attrs = {key: getattr(st, key) for key in keys}
            for key in ("st_atime", "st_mtime", "st_ctime"):
                attrs[key] = attrs.pop(key + "_ns")
            attrs["st_rdev"] = st.st_rdev
            return attrs

        def access(self, path, amode):
            self._gate("access", path)
            if not os.path.lexists(self._path(path)):
                raise FuseOSError(errno.ENOENT)
            return 0

        def opendir(self, path):
            self._gate("opendir", path)
            if not os.path.isdir(self._path(path)):
                raise FuseOSError(errno.ENOTDIR)
            return 0

        def readdir(self, path, fh):
            self._gate("readdir", path)
            return [".", ".."] + os.listdir(self._path(path))

        def releasedir(self, path, fh):
            self._gate("releasedir", path)
            return 0

        def fsyncdir(self, path, datasync, fh):
            self._gate("fdatasync" if datasync else "fsync", path)
            return 0

        def mkdir(self, path, mode):
            self._gate("mkdir", path)
            full = self._path(path)
            os.mkdir(full, mode)
            self._give_to_caller(full)

        def rmdir(self, path):
            self._gate("rmdir", path)
            os.rmdir(self._path(path))

        def mknod(self, path, mode, dev):
            self._gate("mknod", path)
            full = self._path(path)
            os.mknod(full, mode, dev)
            self._give_to_caller(full)

        def unlink(self, path):
            self._gate("unlink", path)
            os.unlink(self._path(path))

        def rename(self, old, new):
            self._gate("rename", old, new)
            os.rename(self._path(old), self._path(new))

        def link(self, target, source):
            self._gate("link", target, source)
            os.link(self._path(source), self._path(target))

        def symlink(self, target, source):
            self._gate("symlink", target)
            full = self._path(target)
            os.symlink(source, full)
            self._give_to_caller(full)

        def readlink(self, path):
            self._gate("readlink", path)
            return os.readlink(self._path(path))

        def chmod(self, path, mode):
            self._gate("chmod", path)
            os.chmod(self._path(path), mode)

        def chown(self, path, uid, gid):
            self._gate("chown", path)
            os.lchown(self._path(path), uid, gid)

        def utimens(self, path, times=None):
            self._gate("utimens", path)
            full = self._path(path)
            if times is None:
                os.utime(full, follow_symlinks=False)
                return
            st = os.lstat(full)
            now = time.time_ns()
            result = []
            for (sec, nsec), current in zip(times, (st.st_atime_ns, st.st_mtime_ns)):
                if nsec == UTIME_NOW:
                    result.append(now)
                elif nsec == UTIME_OMIT:
                    result.append(current)
                else:
                    result.append(sec * 1_000_000_000 + nsec)
            os.utime(full, ns=tuple(result), follow_symlinks=False)

        def statfs(self, path):
            self._gate("statfs", path)
            sv = os.statvfs(self._path(path))
            keys = ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files",
                    "f_ffree", "f_favail", "f_flag", "f_namemax")
            return {key: getattr(sv, key) for key in keys}

        # -- files --------------------------------------------------------------------------

        def create(self, path, mode, fi):
            self._gate("create", path)
            full = self._path(path)
            flags = fi.flags & ~os.O_NOCTTY
            fi.fh = os.open(full, flags | os.O_CREAT, mode)
            self._give_to_caller(full)
            return 0

        def open(self, path, fi):
            self._gate("open", path)
            flags = fi.flags & ~(os.O_CREAT | os.O_EXCL | os.O_NOCTTY)
            fi.fh = os.open(self._path(path), flags)
            return 0

        def read(self, path, size, offset, fi):
            self._gate("read", path)
            return os.pread(fi.fh, size, offset)

        def write(self, path, data, offset, fi):
            # A descriptor opened with O_APPEND appends whatever the offset (Linux pwrite), so
            # appends stay appends even when the kernel's idea of the size is stale.
            self._gate("write", path)
            return os.pwrite(fi.fh, data, offset)

        def truncate(self, path, length, fi=None):
            self._gate("truncate", path)
            fh = getattr(fi, "fh", None) if fi else None
            if fh is not None:
                os.ftruncate(fh, length)
            else:
                os.truncate(self._path(path), length)

        def flush(self, path, fi):
            self._gate("flush", path)
            return 0

        def fsync(self, path, datasync, fi):
            if datasync:
                self._gate("fdatasync", path)
                os.fdatasync(fi.fh)
            else:
                self._gate("fsync", path)
                os.fsync(fi.fh)

        def release(self, path, fi):
            self._gate("release", path)
            with self._locks_mutex:
                for key in list(self._owner_fds):
                    entry = self._owner_fds[key]
                    entry[1].discard(fi.fh)
                    if not entry[1]:
                        os.close(entry[0])
                        del self._owner_fds[key]
            os.close(fi.fh)

        # -- record locks -------------------------------------------------------------------

        def lock(self, path, fi, cmd, lock_address):
            fl = _Flock.from_address(lock_address)
            st = os.fstat(fi.fh)
            key = (st.st_dev, st.st_ino, fi.lock_owner)
            with self._locks_mutex:
                known = key in self._owner_fds
            # libfuse unlocks on every close (flush); an owner that never locked here has
            # nothing to undo, and that is no call of the program's own.
            if not known and fl.l_type == fcntl.F_UNLCK:
                return 0
            self._gate("lock", path)
            with self._locks_mutex:
                entry = self._owner_fds.get(key)
                if entry is None:
                    if fl.l_type == fcntl.F_UNLCK:
                        return 0
                    entry = [os.open("/proc/self/fd/%d" % fi.fh, os.O_RDWR), set()]
                    self._owner_fds[key] = entry
                entry[1].add(fi.fh)
                fd = entry[0]
            ofd_cmd = {fcntl.F_GETLK: F_OFD_GETLK, fcntl.F_SETLK: F_OFD_SETLK,
                       fcntl.F_SETLKW: F_OFD_SETLKW}.get(cmd)
            if ofd_cmd is None:
                raise FuseOSError(errno.EINVAL)
            request = struct.pack(FLOCK_FORMAT, fl.l_type, fl.l_whence, fl.l_start, fl.l_len, 0)
            reply = fcntl.fcntl(fd, ofd_cmd, request)
            if cmd == fcntl.F_GETLK:
                l_type, l_whence, l_start, l_len, l_pid = struct.unpack(FLOCK_FORMAT, reply)
                fl.l_type, fl.l_whence, fl.l_start, fl.l_len = l_type, l_whence, l_start, l_len
                fl.l_pid = l_pid if l_pid > 0 else 0
            return 0

        def destroy(self, path):
            with self._locks_mutex:
                for fd, _handles in self._owner_fds.values():
                    os.close(fd)
                self._owner_fds.clear()

    return ShareFS


def make_fuse_class(fusepy):
    """fusepy's FUSE with utimens handing over the raw timespecs (UTIME_NOW/OMIT survive)."""

    class Fuse(fusepy.FUSE):
        def utimens(self, path, buf):
            times = None
            if buf:
                times = ((buf.contents.actime.tv_sec, buf.contents.actime.tv_nsec),
                         (buf.contents.modtime.tv_sec, buf.contents.modtime.tv_nsec))
            return self.operations("utimens", path.decode(self.encoding), times)

    return Fuse


def lazy_unmount(mountpoint):
    """Detaches the mount at once, even while calls on it are stuck; True when done."""
    if os.geteuid() == 0:
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.umount2(os.fsencode(mountpoint), 2) == 0:  # MNT_DETACH
            return True
    for cmd in (["fusermount3", "-u", "-z", mountpoint], ["fusermount", "-u", "-z", mountpoint],
                ["umount", "-l", mountpoint]):
        if shutil.which(cmd[0]):
            try:
                done = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, timeout=10, check=False)
            except subprocess.TimeoutExpired:
                continue
            if done.returncode == 0:
                return True
    return False


class ControlServer:
    """The control socket: one request a line, one reply line each."""

    def __init__(self, path, faults, on_quit):
        self.path = path
        self.faults = faults
        self.on_quit = on_quit
        with contextlib.suppress(FileNotFoundError):
            os.unlink(path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        old_umask = os.umask(0o077)
        try:
            self.sock.bind(path)
        finally:
            os.umask(old_umask)
        self.sock.listen(16)
        threading.Thread(target=self._accept, name="control", daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        with conn, conn.makefile("rw", encoding="utf-8", newline="\n") as stream:
            for line in stream:
                line = line.strip()
                if not line:
                    continue
                if line.split()[0].lower() == "quit":
                    stream.write("ok\n")
                    stream.flush()
                    self.on_quit()
                    return
                try:
                    reply = self.faults.command(line)
                except (ValueError, IndexError) as err:
                    reply = "error: %s" % err
                stream.write(reply + "\n")
                stream.flush()

    def close(self):
        with contextlib.suppress(OSError):
            self.sock.close()
        with contextlib.suppress(OSError):
            os.unlink(self.path)


def serve(backing, mountpoint, control, cache=False, local_locks=False, allow_other=True,
          exit_with_parent=False, debug=False):
    """Mounts the file system and serves it until it is unmounted (blocks)."""
    fusepy = import_fusepy()
    if fusepy is None:
        raise ShareUnavailable("fusepy is not installed for %s (Debian: python3-fusepy)"
                               % sys.executable)
    os.umask(0)  # the kernel has applied the caller's umask already
    faults = Faults()
    mountpoint = os.path.abspath(mountpoint)
    quitting = threading.Event()

    def quit_now():
        if quitting.is_set():
            return
        quitting.set()
        faults.shut_down()
        lazy_unmount(mountpoint)

    server = ControlServer(control, faults, quit_now)

    # SIGTERM and SIGHUP: Python's handler only notes the signal, and the main thread is inside
    # libfuse, so a thread reading the wake-up pipe does the work. libfuse leaves a signal that
    # already has a handler alone (it would end the loop with blocked calls still inside).
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    signal.set_wakeup_fd(write_end)
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, lambda *_: None)

    def watch_signals():
        os.read(read_end, 1)
        quit_now()

    threading.Thread(target=watch_signals, name="signals", daemon=True).start()

    if exit_with_parent:
        parent = os.getppid()

        def watch_parent():
            while os.getppid() == parent:
                time.sleep(0.5)
            quit_now()

        threading.Thread(target=watch_parent, name="parent", daemon=True).start()

    options = {"fsname": "labshare", "subtype": "labshare", "default_permissions": True,
               "use_ino": True}
    if allow_other:
        options["allow_other"] = True
    if not cache:
        options.update(direct_io=True, attr_timeout=0, entry_timeout=0, negative_timeout=0)
    if local_locks:
        options["no_remote_lock"] = True
    filesystem = make_filesystem_class(fusepy)(backing, faults)
    if local_locks:
        filesystem.lock = None  # the kernel keeps the locks
    try:
        make_fuse_class(fusepy)(filesystem, mountpoint, raw_fi=True, foreground=True,
                                nothreads=False, debug=debug, **options)
    finally:
        faults.shut_down()
        server.close()


# ---------------------------------------------------------------------------------------------
# The driver: used by tests, needs neither fusepy nor FUSE in its own process.
# ---------------------------------------------------------------------------------------------


def send(control, request, timeout=10.0):
    """Sends one request to a running file system; returns its reply (raises on "error: ")."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
        sock.settimeout(timeout)
        sock.connect(control)
        sock.sendall(request.encode() + b"\n")
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = sock.recv(65536)
            if not chunk:
                break
            reply += chunk
    text = reply.decode().strip()
    if text.startswith("error: ") or not text:
        raise RuntimeError("sharefs %r: %s" % (request, text or "no reply"))
    return text


def _has_fusepy(python):
    if not python or not os.path.exists(python):
        return False
    check = ("import importlib.util as u, sys; "
             "sys.exit(0 if u.find_spec('fusepy') or u.find_spec('fuse') else 1)")
    try:
        return subprocess.run([python, "-c", check], stdin=subprocess.DEVNULL, timeout=30,
                              check=False).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


@functools.lru_cache(maxsize=None)
def fuse_python():
    """A Python that can run the file system: this one, else the system's."""
    for python in (sys.executable, "/usr/bin/python3", shutil.which("python3")):
        if _has_fusepy(python):
            return python
    return None


def unavailable_reason():
    """Why the file system cannot be mounted here, found without trying; None if it may be."""
    if not sys.platform.startswith("linux"):
        return "FUSE test shares need Linux"
    if not os.path.exists("/dev/fuse"):
        return "/dev/fuse is missing (no FUSE in this kernel or container)"
    if fuse_python() is None:
        return "no Python with fusepy (Debian package python3-fusepy)"
    if os.geteuid() != 0 and not shutil.which("fusermount3") and not shutil.which("fusermount"):
        return "fusermount3 is missing (Debian package fuse3)"
    return None


def _unescape_mountinfo(field):
    """mountinfo writes space, tab, newline and backslash as octal escapes (\\040 ...)."""
    return os.fsdecode(re.sub(rb"\\([0-7]{3})", lambda m: bytes([int(m.group(1), 8)]),
                              os.fsencode(field)))


def _mount_entry(mountpoint):
    """The (major:minor, fstype) of the mount at mountpoint, or None."""
    target = os.path.abspath(mountpoint)
    found = None
    with open("/proc/self/mountinfo", encoding="utf-8", errors="surrogateescape") as info:
        for line in info:
            fields = line.split()
            if _unescape_mountinfo(fields[4]) == target:
                found = (fields[2], fields[fields.index("-") + 1])  # the last one mounted wins
    return found


def _user_allow_other():
    try:
        with open("/etc/fuse.conf", encoding="utf-8") as conf:
            return any(line.strip() == "user_allow_other" for line in conf)
    except OSError:
        return False


class LabShare:
    """A test's lab share: backing_dir served at mountpoint until the ``with`` block ends.

    ``hang(ops, name)``, ``release()``, ``slow(ms, ops)``, ``fail(ops, err, name)``,
    ``normal()`` and ``status()`` change and read the file system's behaviour (name: on that
    file only); ``wait_blocked(n)`` waits until n calls are stuck. Leaving the block (or
    ``stop()``) always unmounts, even while calls hang. Raises ShareUnavailable when FUSE
    cannot be used here.

    allow_other: other accounts may use the mount too (with default_permissions, so the
    backing files' owners and modes rule). None: when possible, i.e. as root, or with
    user_allow_other in /etc/fuse.conf; True: required.
    """

    def __init__(self, backing_dir, mountpoint, control=None, allow_other=None, cache=False,
                 local_locks=False, log_path=None, mount_timeout=15.0):
        self.backing_dir = os.path.abspath(backing_dir)
        self.mountpoint = os.path.abspath(mountpoint)
        self.control = control or os.path.join(
            os.path.dirname(self.mountpoint), ".%s.sharefs.sock" % os.path.basename(self.mountpoint))
        self.allow_other = allow_other
        self.cache = cache
        self.local_locks = local_locks
        self.log_path = log_path or self.control + ".log"
        self.mount_timeout = mount_timeout
        self.process = None
        self.connection = None  # major:minor of the mount, for aborting it

    # -- starting and stopping -----------------------------------------------------------------

    def start(self):
        reason = unavailable_reason()
        if reason:
            raise ShareUnavailable(reason)
        may_allow_other = os.geteuid() == 0 or _user_allow_other()
        allow_other = may_allow_other if self.allow_other is None else self.allow_other
        if allow_other and not may_allow_other:
            raise ShareUnavailable("allow_other needs user_allow_other in /etc/fuse.conf "
                                   "when not run as root")
        os.makedirs(self.backing_dir, exist_ok=True)
        os.makedirs(self.mountpoint, exist_ok=True)
        if _mount_entry(self.mountpoint):
            raise ShareUnavailable("something is mounted at %s already" % self.mountpoint)
        package_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        env = dict(os.environ)
        env["PYTHONPATH"] = package_root + os.pathsep + env.get("PYTHONPATH", "")
        cmd = [fuse_python(), "-m", "tikharness.sharefs", self.backing_dir, self.mountpoint,
               "--control", self.control, "--exit-with-parent"]
        if not allow_other:
            cmd.append("--no-allow-other")
        if self.cache:
            cmd.append("--cache")
        if self.local_locks:
            cmd.append("--local-locks")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT, env=env,
                                            start_new_session=True)
        deadline = time.monotonic() + self.mount_timeout
        while True:
            entry = _mount_entry(self.mountpoint)
            if entry and entry[1].startswith("fuse") and os.path.exists(self.control):
                try:
                    send(self.control, "status", timeout=2)
                    self.connection = entry[0]
                    return self
                except (OSError, RuntimeError):
                    pass
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise ShareUnavailable("the FUSE file system did not mount at %s: %s"
                                       % (self.mountpoint, self.log_tail()))
            time.sleep(0.05)

    def log_tail(self, lines=15):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                text = log.read().strip().splitlines()[-lines:]
        except OSError:
            return "(no log)"
        return " | ".join(text) or "(empty log)"

    def _abort_connection(self):
        """Ends the kernel's connection: calls still stuck fail with ENOTCONN at once."""
        if not self.connection:
            return
        minor = self.connection.split(":")[1]
        with contextlib.suppress(OSError):
            with open("/sys/fs/fuse/connections/%s/abort" % minor, "w", encoding="ascii") as f:
                f.write("1")

    def stop(self, timeout=5.0):
        """Releases every stuck call, unmounts and ends the file system. Never raises."""
        process, self.process = self.process, None
        if process is not None and process.poll() is None:
            with contextlib.suppress(OSError, RuntimeError):
                send(self.control, "quit", timeout=3)
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self._abort_connection()
                with contextlib.suppress(OSError):
                    process.terminate()
                try:
                    process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    with contextlib.suppress(OSError):
                        process.kill()
                    with contextlib.suppress(subprocess.TimeoutExpired):
                        process.wait(timeout=5)
        if _mount_entry(self.mountpoint):
            lazy_unmount(self.mountpoint)
        with contextlib.suppress(OSError):
            os.unlink(self.control)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    # -- behaviour -----------------------------------------------------------------------------

    def send(self, request):
        """Sends one control request as it is (e.g. "slow 1000 read"); returns the reply."""
        return send(self.control, request)


    def hang(self, ops=None, name=None):
        """Every call (or every call of ops, e.g. "write,fsync"; on the file name only, when
        given) blocks until release()."""
        self.send("hang" + (" " + _ops_text(ops) if ops else "") + (" " + name if name else ""))

    def release(self):
        self.send("release")

    def slow(self, ms, ops=None):
        self.send("slow %d" % ms + (" " + _ops_text(ops) if ops else ""))

    def fail(self, ops="all", err=None, name=None):
        """Calls of ops fail with EIO (or err); on the file name only, when given."""
        err = "EIO" if err is None and name is not None else err
        self.send("fail %s" % _ops_text(ops) + (" %s" % err if err is not None else "")
                  + (" %s" % name if name is not None else ""))

    def normal(self):
        self.send("normal")

    def status(self):
        return json.loads(self.send("status"))

    def wait_blocked(self, count=1, timeout=5.0):
        """Waits until at least count calls are blocked by hang(); raises if time runs out."""
        send(self.control, "wait-blocked %d %g" % (count, timeout), timeout=timeout + 5)


def _ops_text(ops):
    return ops if isinstance(ops, str) else ",".join(ops)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m tikharness.sharefs",
        description="Serve BACKING at MOUNTPOINT through FUSE, with hangs, delays and failures "
                    "on request (see --send).")
    parser.add_argument("backing", nargs="?", help="the folder whose files are served")
    parser.add_argument("mountpoint", nargs="?", help="where to mount it")
    parser.add_argument("--control", required=True, help="the control socket's path")
    parser.add_argument("--send", metavar="REQUEST",
                        help="send REQUEST (e.g. 'hang write,fsync', 'slow 200', 'fail write', "
                             "'fail write EIO fare.bmp', 'normal', 'status', 'quit') to a "
                             "running file system and exit")
    parser.add_argument("--cache", action="store_true", help="keep the kernel's caches on")
    parser.add_argument("--local-locks", action="store_true",
                        help="let the kernel keep record locks instead of the backing folder")
    parser.add_argument("--no-allow-other", action="store_true",
                        help="only the mounting user may use the mount")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="unmount and exit when the starting process goes away")
    parser.add_argument("--debug", action="store_true", help="libfuse's debug output")
    args = parser.parse_args(argv)
    if args.send:
        try:
            print(send(args.control, args.send))
        except (OSError, RuntimeError) as err:
            print("sharefs: %s" % err, file=sys.stderr)
            return 1
        return 0
    if not args.backing or not args.mountpoint:
        parser.error("BACKING and MOUNTPOINT are needed to serve")
    try:
        serve(args.backing, args.mountpoint, args.control, cache=args.cache,
              local_locks=args.local_locks, allow_other=not args.no_allow_other,
              exit_with_parent=args.exit_with_parent, debug=args.debug)
    except ShareUnavailable as err:
        print("sharefs: %s" % err, file=sys.stderr)
        return 2
    except RuntimeError as err:
        print("sharefs: libfuse could not mount or serve %s (fuse_main: %s)"
              % (args.mountpoint, err), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
