#!/usr/bin/env python3
"""Several processes append finished games to one folder at once.

    python3 tests/harness/history_concurrency.py WRITER PROGRAM WORKDIR

WRITER is tik-history-writer (tests/tools): each of PROCESSES copies records GAMES games through
the score files of the shared folder, as the result screen does; two of them have the folder's
jobs done by PROGRAM's own worker processes (`tikmaraton --score-worker`), the others on
threads. All start together. Then every game must be in the history exactly once and whole:
in the shared folder's "oyunlar.csv" when its copy says it was saved there (or in that copy's
own account folder when it fell back), the file well formed (tikharness.history), its header
once, the score file holding the same games; and the program reads the same games back
(`WRITER FOLDER --read`, and `PROGRAM --history --csv` run from the folder gives the file's
own bytes). Exit status 0 when all of that holds, 1 otherwise.
"""

import collections
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness import history  # noqa: E402

PROCESSES = 6
GAMES = 12
WITH_WORKER = 2
SAVED, SAVED_IN_USER_FOLDER = "0", "2"


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    writer, program, workdir = argv[1:]
    shutil.rmtree(workdir, ignore_errors=True)
    folder = os.path.join(workdir, "lab")
    os.makedirs(folder)
    env = dict(os.environ, HOME=workdir, XDG_DATA_HOME=os.path.join(workdir, "data"))

    commands = []
    for p in range(PROCESSES):
        command = [writer, folder, "--games", str(GAMES), "--prefix", "pc%d" % p]
        if p < WITH_WORKER:
            command += ["--worker", program]
        commands.append(command)
    children = [subprocess.Popen(c, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
                for c in commands]
    outcomes = {}
    failed = False
    for p, child in enumerate(children):
        out, err = child.communicate(timeout=400)
        lines = out.decode().split()
        if len(lines) != GAMES or any(o not in (SAVED, SAVED_IN_USER_FOLDER) for o in lines):
            print("FAIL: process %d: status %d, outcomes %r\n%s" %
                  (p, child.returncode, lines, err.decode(errors="replace")))
            failed = True
        for k, outcome in enumerate(lines):
            outcomes["pc%d-%d" % (p, k)] = outcome
    if failed:
        return 1

    games = history.read_history(os.path.join(folder, "oyunlar.csv"))
    user = os.path.join(folder, "kullanici", "oyunlar.csv")
    fallen = history.read_history(user) if os.path.exists(user) else []
    seen = collections.Counter(g["Ad"] for g in games)
    seen_elsewhere = collections.Counter(g["Ad"] for g in fallen)
    for name, outcome in sorted(outcomes.items()):
        here, there = seen[name], seen_elsewhere[name]
        want = (1, 0) if outcome == SAVED else (0, 1)
        if (here, there) != want:
            print("FAIL: %s (outcome %s) is %d times in the folder's history, %d in the "
                  "account's" % (name, outcome, here, there))
            failed = True
    unknown = (set(seen) | set(seen_elsewhere)) - set(outcomes)
    if unknown:
        print("FAIL: games nobody played: %r" % sorted(unknown))
        failed = True
    for g in games:
        number = int(g["Ad"].split("-")[1])
        if history.seconds(g["Toplam"]) != 5000 + number * 37 or g["Sınıf"] != "5A":
            print("FAIL: a game not as it was played: %r" % g)
            failed = True

    # The score file holds the same games, each once.
    with open(os.path.join(folder, "fare.bmp"), "rb") as f:
        score_names = [line for line in f.read().split(b"\r\n") if line.startswith(b"pc")]
    if sorted(n.decode() for n in score_names) != sorted(seen.elements()):
        print("FAIL: the score file and the history differ")
        failed = True

    # The program reads them back: all of them, whole.
    read = subprocess.run([writer, folder, "--read"], capture_output=True, env=env, check=True)
    rows = [line.split("\t") for line in read.stdout.decode().splitlines()]
    if sorted(r[0] for r in rows) != sorted(seen.elements()) or any(r[1] != r[2] for r in rows):
        print("FAIL: the program read back %d games: %r" % (len(rows), rows[:5]))
        failed = True
    copy = history.program_in(folder, program)
    csv_out = history.history_csv(copy, env)
    with open(os.path.join(folder, "oyunlar.csv"), "rb") as f:
        if csv_out is not None and csv_out != f.read():
            print("FAIL: --history --csv is not the file's own bytes")
            failed = True

    print("%d processes x %d games: %d in the folder's history, %d fell back to the account's "
          "folder; each once and whole" % (PROCESSES, GAMES, len(games), len(fallen)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
