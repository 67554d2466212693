#!/usr/bin/env python3
"""`PROGRAM --list` against a lab folder that works, fails, is slow, or hangs.

    python3 tests/harness/lab_share_check.py PROGRAM [--case NAME ...] [--bound SECONDS]

The lab folder is a FUSE share (tikharness.sharefs) over a temporary backing folder, named in a
setting file of this check's own that the program is given through TIKMARATON_SETTING_FILE
(tikharness.labsetting). It skips (77) when FUSE cannot be mounted here.

PROGRAM is copied into a temporary program folder that holds the PC's own list; HOME and the
XDG folders are temporary too. The lab's list and the PC's list have different names, so the
output shows which one was read. Cases, each with the share in one state:

    normal   the lab's list, promptly.
    fail     every call on the share fails with EIO: the PC's list, promptly.
    hang     every call on the share blocks (a stuck NFS server): --list gives up on the share
             after 3 s and prints the PC's list, and on stderr the one line
             "tikmaraton: ortak klasör LAB 3 saniyede yanıt vermedi; bu bilgisayarın listesi
             yazılıyor."
    slow     every call on the share waits 1000 ms: within BOUND seconds, either the lab's list,
             or the PC's list and that line.

A case whose program has not returned within BOUND seconds fails; the share is then released
so that the program (and any helper process it left behind) can finish, and what it printed
then is shown. Exit status: 0 when every case passed, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness.labsetting import Setting  # noqa: E402
from tikharness.processes import become_subreaper, children_pids, reap  # noqa: E402
from tikharness.sharefs import LabShare, ShareUnavailable  # noqa: E402

SKIP = 77

# Records in "fare.bmp" form: Windows-1254 text, CR LF, the name, then the score between two
# spaces (hundredths of a second).
LAB_RECORDS = [("LabBirinci", 5000), ("LabIkinci", 6000)]
PC_RECORDS = [("PcBirinci", 7000)]

CASES = {
    # name: (share request, what passes)
    "normal": ("normal", "lab"),
    "fail": ("fail all", "pc"),
    "hang": ("hang", "pc+notice"),
    "slow": ("slow 1000", "lab|pc+notice"),
}


def score_file(records):
    return b"".join(("%s\r\n %d \r\n" % (name, score)).encode("cp1254") for name, score in records)


class Skip(Exception):
    pass


# -- one case -------------------------------------------------------------------------------------


class Outcome:
    def __init__(self, name):
        self.name = name
        self.passed = False
        self.problems = []
        self.notes = []
        self.seconds = None


def run_case(name, share, program, env, work, bound):
    request, wanted = CASES[name]
    outcome = Outcome(name)
    share.normal()
    calls_before = share.status()["calls"]
    share.send(request)
    out_path = os.path.join(work, name + ".out")
    err_path = os.path.join(work, name + ".err")
    # Files, not pipes: a helper left behind must not hold our reading end open.
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        started = time.monotonic()
        proc = subprocess.Popen([program, "--list"], stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err, env=env, cwd=work)
        try:
            code = proc.wait(timeout=bound)
            outcome.seconds = time.monotonic() - started
        except subprocess.TimeoutExpired:
            code = None
    # Our children now, besides the file system: the program, if it has not returned, and the
    # helper processes it left behind (we are their subreaper).
    states = {pid: state for pid, state in children_pids() if pid != share.process.pid}
    share.normal()  # lets whatever still hangs go on
    if code is None:
        outcome.problems.append("did not return within %gs (state %s); released the share"
                                % (bound, states.get(proc.pid, "?")))
        try:
            code = proc.wait(timeout=30)
            outcome.notes.append("returned %.1fs after the release" %
                                 (time.monotonic() - started - bound))
        except subprocess.TimeoutExpired:
            proc.kill()
            code = proc.wait(timeout=30)
            outcome.notes.append("killed: still running 30s after the release")
    helpers = [pid for pid in states if pid != proc.pid]
    if helpers:
        outcome.notes.append("left %d helper process(es) behind (states %s); released"
                             % (len(helpers), ",".join(states[p] for p in helpers)))
        stuck = reap(helpers, timeout=30)
        if stuck:
            outcome.problems.append("helper(s) %s still running 30s after the release" % stuck)
    with open(out_path, encoding="utf-8", errors="replace") as f:
        stdout = f.read()
    with open(err_path, encoding="utf-8", errors="replace") as f:
        stderr = f.read()
    judge(outcome, wanted, code, stdout, stderr)
    calls = share.status()["calls"]
    made = {op: n - calls_before.get(op, 0) for op, n in sorted(calls.items())}
    outcome.notes.append("calls on the share: %s"
                         % ", ".join("%s %d" % (op, n) for op, n in made.items() if n))
    outcome.output = stdout, stderr
    return outcome


def judge(outcome, wanted, code, stdout, stderr):
    lab_names = [n for n, _ in LAB_RECORDS]
    pc_names = [n for n, _ in PC_RECORDS]
    lines = [line for line in stdout.splitlines() if line.strip()]

    def shows(names):
        return all(any(n in line for line in lines) for n in names)

    def has_any(names):
        return any(any(n in line for line in lines) for n in names)

    def is_heading(line):
        return line.split() == HEADING

    def is_record(line):
        return any(n in line for n in lab_names + pc_names)

    # Everything that is neither the heading nor a record: the notice, if any.
    extra = [line for line in lines if not is_heading(line) and not is_record(line)]
    extra += [line for line in stderr.splitlines() if line.strip()]
    if not any(is_heading(line) for line in lines):
        outcome.problems.append("no heading line (%s)" % " ".join(HEADING))
    if code != 0:
        outcome.problems.append("exit status %s" % code)
    read_lab = shows(lab_names) and not has_any(pc_names)
    read_pc = shows(pc_names) and not has_any(lab_names)
    choices = wanted.split("|")
    ok = False
    for choice in choices:
        if choice == "lab" and read_lab and not extra:
            ok = True
        elif choice == "pc" and read_pc:
            ok = True
            if extra:
                outcome.notes.append("with a notice: %s" % " / ".join(extra))
        elif choice == "pc+notice" and read_pc and len(extra) == 1 and gave_up(stderr):
            ok = True
            outcome.notes.append("notice: %s" % extra[0])
    if not ok:
        seen = "the lab's list" if read_lab else "the PC's list" if read_pc else "neither list"
        outcome.problems.append("wanted %s; printed %s with %d other line(s)%s"
                                % (" or ".join(DESCRIBE[c] for c in choices), seen, len(extra),
                                   (": " + " / ".join(extra[:3])) if extra else ""))
    outcome.passed = not outcome.problems


HEADING = ["Sıra", "Ad", "Süre"]

# What --list says on stderr when it gave up on the lab folder, the folder and seconds between.
GAVE_UP = re.compile(r"tikmaraton: ortak klasör (.+) (\d+) saniyede yanıt vermedi; "
                     r"bu bilgisayarın listesi yazılıyor\.")


def gave_up(stderr):
    lines = [line for line in stderr.splitlines() if line.strip()]
    return len(lines) == 1 and GAVE_UP.fullmatch(lines[0]) is not None

DESCRIBE = {
    "lab": "the lab's list alone",
    "pc": "the PC's list",
    "pc+notice": "the PC's list and, on stderr, the one line saying the share was given up",
}


# -- the whole check ------------------------------------------------------------------------------


def check(program, cases, bound):
    if not os.access(program, os.X_OK):
        raise Skip("no program at %s" % program)
    work = tempfile.mkdtemp(prefix="lab-share-check-")
    os.chmod(work, 0o755)
    share = None
    try:
        program_dir = os.path.join(work, "program")
        home = os.path.join(work, "home")
        for folder in (program_dir, home):
            os.makedirs(folder)
        copy = os.path.join(program_dir, "tikmaraton")
        shutil.copy2(program, copy)
        with open(os.path.join(program_dir, "fare.bmp"), "wb") as f:
            f.write(score_file(PC_RECORDS))
        backing = os.path.join(work, "server")
        os.makedirs(backing)
        os.chmod(backing, 0o1777)
        with open(os.path.join(backing, "fare.bmp"), "wb") as f:
            f.write(score_file(LAB_RECORDS))
        with open(os.path.join(backing, "fare1.bmp"), "wb") as f:
            f.write(b"".join(("%s\r\n %d \r\n\r\n" % r).encode("cp1254") for r in LAB_RECORDS))
        lab = os.path.join(work, "lab")
        env = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_RUNTIME_DIR=os.path.join(work, "runtime"), QT_QPA_PLATFORM="offscreen",
                   LC_ALL="C.UTF-8")
        setting = Setting(work)
        setting.write_folder(lab)
        env.update(setting.environment())
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        try:
            share = LabShare(backing, lab, log_path=os.path.join(work, "sharefs.log")).start()
        except ShareUnavailable as err:
            raise Skip("FUSE cannot be mounted here: %s" % err) from None
        outcomes = []
        for name in cases:
            outcome = run_case(name, share, copy, env, work, bound)
            outcomes.append(outcome)
            report_one(outcome)
        return outcomes
    finally:
        if share is not None:
            share.stop()
        shutil.rmtree(work, ignore_errors=True)


def report_one(outcome):
    mark = "PASS" if outcome.passed else "FAIL"
    took = "%.2fs" % outcome.seconds if outcome.seconds is not None else "no return"
    print("lab_share_check: %s %-6s (%s)" % (mark, outcome.name, took))
    for problem in outcome.problems:
        print("    problem: %s" % problem)
    for note in outcome.notes:
        print("    note: %s" % note)
    if not outcome.passed:
        stdout, stderr = outcome.output
        for label, text in (("stdout", stdout), ("stderr", stderr)):
            for line in text.splitlines()[:12]:
                print("    %s| %s" % (label, line))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program", help="the tikmaraton executable")
    parser.add_argument("--case", action="append", choices=list(CASES),
                        help="run only this case (repeatable); all by default")
    parser.add_argument("--bound", type=float, default=10.0,
                        help="seconds --list may take in every case (default 10)")
    args = parser.parse_args()

    def stop(signum, _frame):
        raise SystemExit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    become_subreaper()
    try:
        outcomes = check(os.path.abspath(args.program), args.case or list(CASES), args.bound)
    except Skip as why:
        print("lab_share_check: skipped: %s" % why)
        return SKIP
    passed = sum(o.passed for o in outcomes)
    failed = len(outcomes) - passed
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
