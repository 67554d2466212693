#!/usr/bin/env python3
"""The test share itself: pass-through, hang, slow, fail (of one file too), locks, other users,
unmounting.

Exits 77 (skipped) with the reason when FUSE cannot be mounted on this machine.

    python3 tests/harness/test_sharefs.py [-v]
"""

import errno
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness.sharefs import (  # noqa: E402
    FLOCK_FORMAT, F_OFD_SETLK, Faults, LabShare, ShareUnavailable)

SKIP = 77
NOBODY = 65534


def ofd_lock(fd, kind=fcntl.F_WRLCK):
    """An open-file-description lock over the whole file, without waiting."""
    fcntl.fcntl(fd, F_OFD_SETLK, struct.pack(FLOCK_FORMAT, kind, os.SEEK_SET, 0, 0, 0))


class ShareTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="sharefs-test-")
        os.chmod(self.tmp, 0o755)
        self.backing = os.path.join(self.tmp, "backing")
        self.mount = os.path.join(self.tmp, "lab")
        self.share = LabShare(self.backing, self.mount).start()
        self.children = []

    def tearDown(self):
        self.share.stop()
        for child in self.children:
            if child.poll() is None:
                child.kill()
            child.wait(10)
            child.stdout.close()
            child.stderr.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name="fare.bmp"):
        return os.path.join(self.mount, name)

    def start(self, *cmd):
        child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        self.children.append(child)
        return child

    def append(self, data, name="fare.bmp"):
        with open(self.path(name), "ab") as f:
            f.write(data)

    def test_appends_and_reads_pass_through(self):
        self.append(b"Ali\r\n 9876 \r\n")
        self.append(b"Veli\r\n 12345 \r\n")
        with open(os.path.join(self.backing, "fare.bmp"), "ab") as f:
            f.write(b"Ay\xfee\r\n 500 \r\n")  # another PC writes on the server
        expected = b"Ali\r\n 9876 \r\nVeli\r\n 12345 \r\nAy\xfee\r\n 500 \r\n"
        with open(self.path(), "rb") as f:
            self.assertEqual(f.read(), expected)
        with open(os.path.join(self.backing, "fare.bmp"), "rb") as f:
            self.assertEqual(f.read(), expected)
        with open(self.path(), "r+b") as f:
            f.truncate(5)
            os.fsync(f.fileno())
            os.fdatasync(f.fileno())
        os.rename(self.path(), self.path("fare1.bmp"))
        os.chmod(self.path("fare1.bmp"), 0o666)
        self.assertEqual(os.listdir(self.mount), ["fare1.bmp"])
        self.assertEqual(os.stat(self.path("fare1.bmp")).st_mode & 0o777, 0o666)
        self.assertEqual(os.path.getsize(os.path.join(self.backing, "fare1.bmp")), 5)
        os.unlink(self.path("fare1.bmp"))
        self.assertEqual(os.listdir(self.backing), [])
        self.assertGreater(os.statvfs(self.mount).f_bsize, 0)

    def test_hang_blocks_a_reader_until_release(self):
        self.append(b"Ali\r\n 9876 \r\n")
        self.share.hang()
        cat = self.start("cat", self.path())
        self.share.wait_blocked(1)
        with self.assertRaises(subprocess.TimeoutExpired):
            cat.wait(timeout=1)
        self.share.release()
        out, _ = cat.communicate(timeout=10)
        self.assertEqual(cat.returncode, 0)
        self.assertEqual(out, b"Ali\r\n 9876 \r\n")

    def test_hang_of_some_operations_leaves_the_others(self):
        self.append(b"Ali\r\n 9876 \r\n")
        self.share.hang("write,fsync")
        with open(self.path(), "rb") as f:
            self.assertEqual(f.read(), b"Ali\r\n 9876 \r\n")
        writer = self.start("sh", "-c", "printf 'Veli\\r\\n 1 \\r\\n' >> \"$0\"", self.path())
        self.share.wait_blocked(1)
        self.assertEqual(self.share.status()["blocked_ops"], {"write": 1})
        self.assertIsNone(writer.poll())
        self.share.normal()
        self.assertEqual(writer.wait(timeout=10), 0)
        with open(os.path.join(self.backing, "fare.bmp"), "rb") as f:
            self.assertEqual(f.read(), b"Ali\r\n 9876 \r\nVeli\r\n 1 \r\n")

    def test_slow_delays_a_read(self):
        self.append(b"Ali\r\n 9876 \r\n")
        self.share.slow(200)
        started = time.monotonic()
        with open(self.path(), "rb") as f:
            f.read()
        self.assertGreaterEqual(time.monotonic() - started, 0.2)
        self.share.normal()

    def test_fail_write_makes_an_append_fail(self):
        self.append(b"Ali\r\n 9876 \r\n")
        for args, code in ((("write",), errno.EIO), (("write", "ENOSPC"), errno.ENOSPC),
                           (("fsync",), errno.EIO)):
            with self.subTest(fail=args):
                self.share.fail(*args)
                with self.assertRaises(OSError) as caught:
                    with open(self.path(), "ab", buffering=0) as f:
                        f.write(b"Veli\r\n 1 \r\n")
                        os.fsync(f.fileno())
                self.assertEqual(caught.exception.errno, code)
                self.share.normal()
        # A failed write left nothing; only the fsync case's write landed.
        with open(os.path.join(self.backing, "fare.bmp"), "rb") as f:
            self.assertEqual(f.read(), b"Ali\r\n 9876 \r\nVeli\r\n 1 \r\n")

    def test_fail_of_one_file_leaves_the_others(self):
        self.append(b"Ali\r\n 9876 \r\n")
        os.mkdir(self.path("dizin"))
        for args, code in ((("write", None, "fare.bmp"), errno.EIO),
                           (("write", "ENOSPC", "fare.bmp"), errno.ENOSPC),
                           (("write", None, "/fare.bmp"), errno.EIO)):
            with self.subTest(fail=args):
                self.share.fail(*args)
                with self.assertRaises(OSError) as caught:
                    self.append(b"Veli\r\n 1 \r\n")
                self.assertEqual(caught.exception.errno, code)
                self.append(b"x", "fare1.bmp")  # another file of the share
                self.append(b"y", "dizin/fare1.bmp")
                self.share.normal()
        # A name without a slash is that name in any folder, one with a slash that path only.
        self.share.fail("write", name="fare1.bmp")
        for name in ("fare1.bmp", "dizin/fare1.bmp"):
            with self.assertRaises(OSError):
                self.append(b"z", name)
        self.share.fail("write", name="dizin/fare1.bmp")
        self.append(b"x", "fare1.bmp")
        with self.assertRaises(OSError):
            self.append(b"z", "dizin/fare1.bmp")
        status = self.share.status()
        self.assertEqual((status["fail_name"], status["failed"]), ("dizin/fare1.bmp", {"write": 6}))
        self.share.normal()
        self.assertIsNone(self.share.status()["fail_name"])
        self.append(b"x", "dizin/fare1.bmp")
        with open(os.path.join(self.backing, "fare.bmp"), "rb") as f:
            self.assertEqual(f.read(), b"Ali\r\n 9876 \r\n")
        for name, data in (("fare1.bmp", b"xxxx"), ("dizin/fare1.bmp", b"yyyx")):
            with open(os.path.join(self.backing, name), "rb") as f:
                self.assertEqual(f.read(), data)

    def test_hang_of_one_file_leaves_the_others(self):
        self.append(b"")
        self.share.hang("write", "fare-kimlik.txt")
        writer = self.start("sh", "-c", "printf 'a\\r\\n' >> \"$0\"",
                            self.path("fare-kimlik.txt"))
        self.share.wait_blocked(1)
        self.append(b"Veli\r\n 1 \r\n")  # the other files answer
        with open(self.path(), "rb") as f:
            self.assertEqual(f.read(), b"Veli\r\n 1 \r\n")
        status = self.share.status()
        self.assertEqual((status["blocked_ops"], status["hang_name"]),
                         ({"write": 1}, "fare-kimlik.txt"))
        self.assertIsNone(writer.poll())
        self.share.release()
        self.assertEqual(writer.wait(timeout=10), 0)
        self.assertIsNone(self.share.status()["hang_name"])
        with open(os.path.join(self.backing, "fare-kimlik.txt"), "rb") as f:
            self.assertEqual(f.read(), b"a\r\n")

    def test_requests_keep_their_meaning_with_a_file_named(self):
        faults = Faults()
        for request, hang, name in (("hang", "all", None),
                                    ("hang write fsync", ["fdatasync", "fsync", "write"], None),
                                    ("hang write fare.bmp", ["write"], "fare.bmp"),
                                    ("hang fare.bmp", "all", "fare.bmp")):
            with self.subTest(request=request):
                faults.command(request)
                self.assertEqual((faults.status()["hang"], faults.status()["hang_name"]),
                                 (hang, name))
        for request, code, name in (("fail write", None, None), ("fail write 28", 28, None),
                                    ("fail write ENOSPC", errno.ENOSPC, None),
                                    ("fail write fare.bmp", None, "fare.bmp"),
                                    ("fail write EIO fare.bmp", errno.EIO, "fare.bmp"),
                                    ("fail write EIO EIO", errno.EIO, "EIO")):
            with self.subTest(request=request):
                faults.command(request)
                status = faults.status()
                self.assertEqual((status["fail"], status["fail_errno"], status["fail_name"]),
                                 (["write"], code, name))
        for request in ("fail write EIO fare.bmp extra", "fail fare.bmp", "fail write EIO /",
                        "fail write EBOGUS fare.bmp"):
            with self.subTest(request=request):
                with self.assertRaises(ValueError):
                    faults.command(request)
                self.assertEqual(faults.status()["fail_name"], "EIO")  # left as it was

    def test_locks_reach_the_backing_folder(self):
        self.append(b"")
        with open(self.path(), "r+b") as mine, \
                open(os.path.join(self.backing, "fare.bmp"), "r+b") as server, \
                open(self.path(), "r+b") as other:
            ofd_lock(mine.fileno())
            for holder in (server, other):
                with self.assertRaises(OSError) as caught:
                    ofd_lock(holder.fileno())
                self.assertIn(caught.exception.errno, (errno.EAGAIN, errno.EACCES))
            ofd_lock(mine.fileno(), fcntl.F_UNLCK)
            ofd_lock(other.fileno())

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root and setpriv")
    def test_other_accounts_use_the_share_with_their_own_rights(self):
        os.chmod(self.backing, 0o1777)
        pupil = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
        done = subprocess.run(pupil + ["sh", "-c", "umask 0; printf 'x' >> \"$0\"", self.path()],
                              check=False)
        self.assertEqual(done.returncode, 0)
        st = os.stat(os.path.join(self.backing, "fare.bmp"))
        self.assertEqual((st.st_uid, st.st_mode & 0o777), (NOBODY, 0o666))
        os.chmod(os.path.join(self.backing, "fare.bmp"), 0o644)
        done = subprocess.run(pupil[:1] + ["--reuid=1", "--regid=1", "--clear-groups", "sh",
                                           "-c", "printf 'y' >> \"$0\"", self.path()],
                              stderr=subprocess.DEVNULL, check=False)
        self.assertNotEqual(done.returncode, 0)

    def test_stopping_while_hung_unmounts_and_frees_the_reader(self):
        self.append(b"Ali\r\n 9876 \r\n")
        self.share.hang()
        cat = self.start("cat", self.path())
        self.share.wait_blocked(1)
        self.share.stop()
        cat.wait(timeout=10)
        with open("/proc/self/mountinfo", encoding="utf-8") as info:
            self.assertNotIn(" %s " % self.mount, info.read())


def main():
    probe = tempfile.mkdtemp(prefix="sharefs-probe-")
    try:
        with LabShare(os.path.join(probe, "backing"), os.path.join(probe, "lab")):
            pass
    except ShareUnavailable as err:
        print("test_sharefs: skipped: FUSE cannot be mounted here: %s" % err)
        return SKIP
    finally:
        shutil.rmtree(probe, ignore_errors=True)
    program = unittest.main(exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
