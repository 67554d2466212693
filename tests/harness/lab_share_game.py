#!/usr/bin/env python3
"""Whole games of the real program on a real X server, with the lab folder on a share that fails.

    python3 tests/harness/lab_share_game.py PROGRAM LAYOUT_TOOL WORK [--scenario NAME ...]

Under Xvfb and openbox at 800 x 600, xdotool plays whole games of PROGRAM (a copy in a program
folder of its own, HOME and the XDG folders temporary); every place comes from LAYOUT_TOOL
(tikmaraton-layout). The lab folder is a FUSE share (tikharness.sharefs) over a backing folder,
named in a setting file of the scenario's own, given to the program through
TIKMARATON_SETTING_FILE (tikharness.labsetting).
Scenarios, each in WORK/NAME (program folder, log, screenshots, the lab's files at the end):

    hang      the share hangs from the result screen on: the best list still opens in time,
              with the notice that the game was kept on this PC, and the game is in the
              program folder's score file and journal; "Çıkış" ends the program at once while
              the share still hangs. Released, the worker left behind asks its game, which is
              gone, and writes nothing: the lab's file does not hold the game, and --list shows
              it once.
    comeback  two games while the share hangs, then it answers again, then a third game: the
              workers left behind write nothing, the third game carries the two kept games, and
              the lab's file, its history, its ledger and --list hold each game once.
    stopped   the worker that would take the lab's job is stopped (SIGSTOP) before the game's
              end: it is passed over and ended, a fresh worker writes the game to the lab
              (no notice, not kept on this PC), and --list shows it once.
    outage    the share fails every call: a game is kept on this PC, with the notice. The share
              back, a second game carries the first one to the lab: the lab's file holds both
              games once each, the journal marks the first one carried ("T"), --list shows
              each once.
    fsync     appends on the share fail at their sync, and cutting the file back fails too:
              the game is whole in the lab's file, so it counts as there (no notice, not kept
              on this PC); it is in the lab's file once, and --list shows it once.
    onefile   the lab's files fail one at a time, a game each: first the ledger's write hangs
              past the lab's time (the game is kept on this PC, with the notice) and is
              released, and the worker left behind completes or undoes the whole write; then
              writes to fare.bmp, fare1.bmp, oyunlar.csv, fare-kimlik.txt and
              fare-yaziliyor.txt fail (EIO) in turn, one game each, every one kept on this PC
              with the notice. After each game every game the lab took is once in each of
              fare.bmp, fare1.bmp, oyunlar.csv and the ledger, and every kept one in none of
              them. Then the share answers again and a last game carries the kept games: each
              game is once in each of the four files, the journal marks each kept game carried
              once, the note of the write is empty, and --list shows each game once.

Exit status: 0 when every scenario passed, 77 when skipped (no FUSE, X tools missing), 1
otherwise.
"""

import base64
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness import history  # noqa: E402
from tikharness.labsetting import Setting  # noqa: E402
from tikharness.processes import (  # noqa: E402
    become_subreaper, children_pids, has_ended, reap, workers_of)
from tikharness.sharefs import LabShare, ShareUnavailable, unavailable_reason  # noqa: E402
from tikharness.xgame import (  # noqa: E402
    Desktop, Failure, Game, Layout, Skip, read_bytes, require_whole_games, scenario_main)

# The best list must open within this long after the result screen appears: the record waits
# for the result screen's fourth second, then at most 3 s for the score files (the lab folder
# 1.5 s of them); the rest is a margin for a busy machine.
BEST_LIST_BOUND_S = 4 + 10
# "Çıkış" ends the program within this long, whatever the share does.
EXIT_BOUND_S = 5
# How long a worker left behind may take to finish once the share answers again.
WORKER_FINISH_S = 30

LAB_RECORDS = [("LabBirinci", 5000), ("LabIkinci", 60000)]
# The lab's files a game goes into, its ledger of game ids and the note of a write in progress.
LAB_FILES = ("fare.bmp", "fare1.bmp", "oyunlar.csv")
LEDGER = "fare-kimlik.txt"
NOTE = "fare-yaziliyor.txt"
NOTICE = "Ortak listeye yazılamadı: bu oyun bu bilgisayarda saklandı."
LIST_GAVE_UP = "saniyede yanıt vermedi"


def log(text):
    print("lab_share_game: %s" % text, flush=True)


def score_file(records):
    return b"".join(("%s\r\n %d \r\n" % r).encode("cp1254") for r in records)


def records_of(data):
    """(name, score) of a score file's records: a line, then a line of digits between spaces;
    none where there is no file (None)."""
    lines = re.split(rb"\r\n|\r|\n", data or b"")
    found = []
    for name, score in zip(lines, lines[1:]):
        match = re.fullmatch(rb" (\d+) ", score)
        if match and name.strip() and not re.fullmatch(rb" (\d+) ", name):
            found.append((name.decode("cp1254"), int(match.group(1))))
    return found


def count_of(name, data):
    return sum(1 for n, _ in records_of(data) if n == name)


def ledger_ids(data):
    """The ids of a ledger: one a line, each line ending in CR LF (a last line without its end
    is one a write left cut short, a Failure)."""
    text = (data or b"").decode("ascii", "replace")
    if text and not text.endswith("\r\n"):
        raise Failure("the ledger's last line has no line end: %r" % text[-80:])
    return [line.strip() for line in text.split("\r\n") if line.strip()]


def journal_lines(path):
    """The journal of kept games: its lines as lists of fields."""
    return [line.split("\t") for line in read_bytes(path).decode("utf-8", "replace").splitlines()
            if line.strip()]


class Scenario:
    """One scenario's lab share, program folder and checks."""

    def __init__(self, name, program, desktop, layout, work, scratch):
        self.name = name
        self.program = program
        self.desktop = desktop
        self.layout = layout
        self.folder = os.path.join(work, name)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.backing = os.path.join(scratch, name, "server")
        self.mount = os.path.join(scratch, name, "lab")
        os.makedirs(self.backing)
        os.chmod(self.backing, 0o1777)
        with open(os.path.join(self.backing, "fare.bmp"), "wb") as f:
            f.write(score_file(LAB_RECORDS))
        self.setting = Setting(os.path.join(scratch, name))
        self.share = None
        self.game = None
        self.notes = []

    # -- set-up --

    def __enter__(self):
        try:
            self.share = LabShare(self.backing, self.mount,
                                  log_path=os.path.join(self.folder, "sharefs.log")).start()
        except ShareUnavailable as err:
            raise Skip("FUSE cannot be mounted here: %s" % err) from None
        self.setting.write_folder(self.mount)
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None and self.game is not None:
            self.diagnose()
        if self.game is not None:
            self.game.stop()
        if self.share is not None:
            if self.share.process is not None:
                self.share.normal()  # whatever still hangs goes on, and can end
            try:
                self.finish_workers()
            except Failure as why:
                log("%s: %s" % (self.name, why))
            self.share.stop()
        for name in LAB_FILES + (LEDGER, NOTE):
            source = os.path.join(self.backing, name)
            if os.path.exists(source):
                shutil.copy(source, os.path.join(self.folder, "lab-" + name))
        return False

    def diagnose(self):
        try:
            self.game.screenshot("failure")
        except Exception:  # noqa: BLE001 - the failure itself is what matters
            pass
        try:
            with open(self.game.log_path, encoding="utf-8", errors="replace") as f:
                tail = f.read().splitlines()[-20:]
            for line in tail:
                log("  program| %s" % line)
        except OSError:
            pass

    # -- the program --

    def new_game(self):
        shots = self.game.shots if self.game is not None else 0
        self.game = Game(self.desktop, self.layout, self.program, self.folder, log=log,
                         env=self.setting.environment())
        self.game.shots = shots  # the screenshots of the scenario's games are numbered on
        return self.game.start()

    def run_list(self):
        """`tikmaraton --list` from the program folder: (stdout, stderr)."""
        home = os.path.join(self.folder, "home")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), QT_QPA_PLATFORM="offscreen",
                   LC_ALL="C.UTF-8")
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env.update(self.setting.environment())
        done = subprocess.run([os.path.join(self.folder, "program", "tikmaraton"), "--list"],
                              stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=60,
                              check=False)
        if done.returncode != 0:
            raise Failure("--list exited with status %d" % done.returncode)
        out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
        with open(os.path.join(self.folder, "list.txt"), "a", encoding="utf-8") as f:
            f.write(out + err)
        return out, err

    def list_count(self, out, name):
        return sum(1 for line in out.splitlines() if name in line.split())

    def expect_listed_once(self, names):
        out, err = self.run_list()
        for name in names:
            n = self.list_count(out, name)
            if n != 1:
                raise Failure("--list shows %s %d times, not once:\n%s" % (name, n, out))
        if LIST_GAVE_UP in err:
            raise Failure("--list gave up on the lab folder: %s" % err.strip())
        log("%s: --list shows %s once each" % (self.name, ", ".join(names)))

    # -- files --

    def program_file(self, name):
        return os.path.join(self.folder, "program", name)

    def lab_file(self, name):
        return os.path.join(self.backing, name)

    def kept_lines(self, name):
        """The journal's lines of a kept game of that name: K, id, score, name, class and the
        game's line of the history (Base64), which the lab's history gets when it is carried."""
        return [f for f in journal_lines(self.program_file("fare-bekleyen.txt"))
                if f[0] == "K" and len(f) == 6 and f[3] == name
                and (";%s;" % name).encode() in base64.b64decode(f[5])]

    def expect_kept_on_pc(self, name):
        n = count_of(name, read_bytes(self.program_file("fare.bmp")))
        if n != 1:
            raise Failure("the program folder's fare.bmp holds %s %d times, not once" % (name, n))
        kept = self.kept_lines(name)
        if len(kept) != 1:
            raise Failure("the program folder's journal has %d K lines of %s, not one: %r"
                          % (len(kept), name,
                             journal_lines(self.program_file("fare-bekleyen.txt"))))
        log("%s: %s is in the program folder's fare.bmp and journal (id %s)"
            % (self.name, name, kept[0][1]))
        return kept[0][1]

    # -- the screen --

    def expect_best_list(self, bound, since):
        self.game.wait(bound, "the best list (eniyiler)", self.game.best_list_shown)
        took = time.monotonic() - since
        log("%s: the best list is in front %.1fs after the result screen" % (self.name, took))
        return took

    def expect_notice(self, shown):
        if shown:
            self.game.wait(5, "the notice on the best list", self.game.notice_shown)
            self.game.screenshot("eniyiler-notice")
            log("%s: the best list shows the notice \"%s\"" % (self.name, NOTICE))
        else:
            if not self.game.best_list_shown():
                raise Failure("the best list is not in front")
            self.game.screenshot("eniyiler")
            if self.game.notice_shown():
                raise Failure("the best list shows a notice, though the lab took the game")
            log("%s: the best list shows no notice" % self.name)

    def leave(self, bound):
        status, took = self.game.leave(seconds=max(20, bound * 4))
        if status != 0:
            raise Failure("the program exited with status %d" % status)
        if took > bound:
            raise Failure("the program took %.1fs to end after Çıkış, more than %gs"
                          % (took, bound))
        log("%s: Çıkış ended the program in %.2fs with status 0" % (self.name, took))

    def finish_workers(self):
        """Waits for the workers the program left behind (our children: we are a subreaper)."""
        ours = set(self.desktop.pids())
        if self.share is not None and self.share.process is not None:
            ours.add(self.share.process.pid)
        pids = [pid for pid, _ in children_pids() if pid not in ours]
        if not pids:
            return 0
        stuck = reap(pids, WORKER_FINISH_S)
        if stuck:
            raise Failure("workers %s still run %ds after the share answered again"
                          % (stuck, WORKER_FINISH_S))
        return len(pids)


def play_kept(s, name, hang):
    """A game whose lab folder does not answer (the share hangs from its result screen on, when
    `hang`): kept on this PC, with the notice; returns its id."""
    game = s.new_game()
    seen = game.play_to_result(name)
    if hang:
        s.share.hang()
    s.expect_best_list(BEST_LIST_BOUND_S - (time.monotonic() - seen), seen)
    s.expect_notice(True)
    s.leave(EXIT_BOUND_S)
    return s.expect_kept_on_pc(name)


def play_taken(s, name):
    """A game the lab takes: no notice; the program and its workers have ended after it."""
    game = s.new_game()
    seen = game.play_to_result(name)
    s.expect_best_list(BEST_LIST_BOUND_S, seen)
    s.expect_notice(False)
    s.leave(EXIT_BOUND_S)
    s.finish_workers()


def lab_games(s):
    """What the lab holds of the games played: the names in each of its files (the records of
    fare.bmp and fare1.bmp, those of LAB_RECORDS left out; the games of oyunlar.csv, read by
    tikharness.history, so a torn line fails) and the ledger's ids."""
    held = {}
    for name in ("fare.bmp", "fare1.bmp"):
        held[name] = [n for n, _ in records_of(read_bytes(s.lab_file(name)))
                      if n not in dict(LAB_RECORDS)]
    csv = s.lab_file("oyunlar.csv")
    held["oyunlar.csv"] = ([game["Ad"] for game in history.read_history(csv)]
                           if read_bytes(csv) else [])
    return held, ledger_ids(read_bytes(s.lab_file(LEDGER)))


def expect_lab_holds(s, names, kept_ids, away=(), away_ids=()):
    """The lab holds exactly the games `names`, each once in each of its files, and in its
    ledger one id a game, each of kept_ids (the ids of those of them that were kept on this PC
    first) once; of the games `away`, kept on this PC, none is anywhere in the lab, and none of
    away_ids is in its ledger."""
    held, ledger = lab_games(s)
    for name, found in held.items():
        if sorted(found) != sorted(names):
            raise Failure("the lab's %s holds %r, not %r once each" % (name, found, names))
    if (len(ledger) != len(names) or len(set(ledger)) != len(ledger)
            or any(ledger.count(i) != 1 for i in kept_ids)
            or any(i in ledger for i in away_ids)):
        raise Failure("the lab's ledger does not hold one id a game, each once: %r (games %r, "
                      "ids of kept games taken %r, ids of kept games away %r)"
                      % (ledger, names, kept_ids, away_ids))
    log("%s: the lab's %s and ledger hold %s once each%s"
        % (s.name, ", ".join(LAB_FILES), ", ".join(names) or "no game",
           "; %s in none of them" % ", ".join(away) if away else ""))


def expect_in_lab_once(s, names, ids):
    """Each game once in the lab's fare.bmp, fare1.bmp and oyunlar.csv, and nothing else; each
    id once in its ledger, one id a game."""
    expect_lab_holds(s, names, ids)


# ---- the scenarios ------------------------------------------------------------------------


def scenario_hang(s):
    name = "Asili"
    game = s.new_game()
    seen = game.play_to_result(name)
    s.share.hang()
    log("hang: the share hangs from now on")
    s.expect_best_list(BEST_LIST_BOUND_S - (time.monotonic() - seen), seen)
    s.expect_notice(True)
    status = s.share.status()
    if not status["blocked"]:
        raise Failure("no call is stuck on the share: the game never waited for it (%r)" % status)
    s.expect_kept_on_pc(name)
    if count_of(name, read_bytes(s.lab_file("fare.bmp"))):
        raise Failure("the lab's fare.bmp holds the game while the share hangs")
    s.leave(EXIT_BOUND_S)
    if not s.share.status()["blocked"]:
        raise Failure("the share no longer holds any call: the check of the exit proves nothing")
    s.share.normal()
    workers = s.finish_workers()
    log("hang: the share released; %d worker(s) left behind have finished" % workers)
    in_lab = count_of(name, read_bytes(s.lab_file("fare.bmp")))
    if in_lab > 1:
        raise Failure("the lab's fare.bmp holds %s %d times" % (name, in_lab))
    log("hang: the late write left the game in the lab's fare.bmp %d time(s)" % in_lab)
    s.expect_listed_once([name] + [n for n, _ in LAB_RECORDS])


def scenario_outage(s):
    first, second = "Kesinti", "Donus"
    s.share.fail("all")
    game = s.new_game()
    seen = game.play_to_result(first)
    s.expect_best_list(BEST_LIST_BOUND_S, seen)
    s.expect_notice(True)
    s.leave(EXIT_BOUND_S)
    first_id = s.expect_kept_on_pc(first)
    if count_of(first, read_bytes(s.lab_file("fare.bmp"))):
        raise Failure("the lab's fare.bmp holds %s, though the share failed" % first)
    s.share.normal()
    log("outage: the share is back")
    play_taken(s, second)
    expect_in_lab_once(s, [first, second], [first_id])
    if count_of(second, read_bytes(s.program_file("fare.bmp"))):
        raise Failure("the second game went to the program folder too")
    homes = [f for f in journal_lines(s.program_file("fare-bekleyen.txt"))
             if f == ["T", first_id]]
    if len(homes) != 1:
        raise Failure("the journal marks %s carried %d times, not once: %r"
                      % (first, len(homes), journal_lines(s.program_file("fare-bekleyen.txt"))))
    log("outage: the journal marks %s carried (T %s)" % (first, first_id))
    s.expect_listed_once([first, second] + [n for n, _ in LAB_RECORDS])


def scenario_fsync(s):
    name = "Senkron"
    s.share.fail("fsync,truncate")
    before = s.share.status()["calls"]
    game = s.new_game()
    seen = game.play_to_result(name)
    s.expect_best_list(BEST_LIST_BOUND_S, seen)
    shown = game.notice_shown()
    s.game.screenshot("eniyiler-notice" if shown else "eniyiler")
    s.leave(EXIT_BOUND_S)
    s.finish_workers()
    calls = s.share.status()["calls"]
    failed = {op: calls.get(op, 0) - before.get(op, 0) for op in ("fdatasync", "fsync",
                                                                  "truncate")}
    if not failed["fdatasync"] + failed["fsync"] or not failed["truncate"]:
        raise Failure("the program never met a failing sync and cut on the share: %r" % failed)
    s.share.normal()
    in_lab = count_of(name, read_bytes(s.lab_file("fare.bmp")))
    on_pc = count_of(name, read_bytes(s.program_file("fare.bmp")))
    log("fsync: calls that failed: %s; the game is %d time(s) in the lab's fare.bmp, %d time(s) "
        "in the program folder's; notice %s"
        % (", ".join("%s %d" % kv for kv in failed.items() if kv[1]), in_lab, on_pc,
           "shown" if shown else "not shown"))
    if in_lab > 1:
        raise Failure("the lab's fare.bmp holds %s %d times" % (name, in_lab))
    if in_lab == 1 and (on_pc or shown):
        raise Failure("the game is whole in the lab, yet was kept on this PC too "
                      "(program folder %d, notice %s)" % (on_pc, shown))
    if in_lab == 0 and (on_pc != 1 or not shown or len(s.kept_lines(name)) != 1):
        raise Failure("the game is not in the lab, yet not kept on this PC with the notice")
    s.expect_listed_once([name] + [n for n, _ in LAB_RECORDS])


def scenario_comeback(s):
    kept = ["Birinci", "Ikinci"]
    ids = [play_kept(s, name, hang=True) for name in kept]
    s.share.normal()
    workers = s.finish_workers()
    log("comeback: the share answers again; %d worker(s) left behind have finished" % workers)
    lab = read_bytes(s.lab_file("fare.bmp"))
    for name in kept:
        if count_of(name, lab):
            raise Failure("a worker left behind wrote %s to the lab after its game was gone"
                          % name)
    last = "Ucuncu"
    play_taken(s, last)
    expect_in_lab_once(s, kept + [last], ids)
    s.expect_listed_once(kept + [last] + [n for n, _ in LAB_RECORDS])


def scenario_stopped(s):
    name = "Durdu"
    game = s.new_game()
    seen = game.play_to_result(name)
    # The result screen started the game's workers; the oldest would take the first place's job.
    workers = workers_of(game.proc.pid)
    if not workers:
        raise Failure("the result screen started no score worker")
    stopped = workers[0]
    os.kill(stopped, signal.SIGSTOP)
    log("stopped: worker %d of %r stopped before the game's end" % (stopped, workers))
    s.expect_best_list(BEST_LIST_BOUND_S - (time.monotonic() - seen), seen)
    # A stopped worker is never handed the job: a fresh one writes the game to the lab.
    s.expect_notice(False)
    try:
        os.kill(stopped, signal.SIGCONT)
    except ProcessLookupError:
        pass
    deadline = time.monotonic() + WORKER_FINISH_S
    while not has_ended(stopped):
        if time.monotonic() > deadline:
            raise Failure("the stopped worker %d still runs after %ds" % (stopped,
                                                                          WORKER_FINISH_S))
        time.sleep(0.1)
    log("stopped: worker %d was passed over and has ended" % stopped)
    if count_of(name, read_bytes(s.program_file("fare.bmp"))):
        raise Failure("the game was kept on the PC, though a fresh worker could write it")
    n = count_of(name, read_bytes(s.lab_file("fare.bmp")))
    if n != 1:
        raise Failure("the lab's fare.bmp holds %s %d times, not once" % (name, n))
    s.leave(EXIT_BOUND_S)
    s.finish_workers()
    s.expect_listed_once([name] + [n for n, _ in LAB_RECORDS])


def play_failing(s, name):
    """A game whose lab write fails as the share is set now: kept on this PC, with the notice;
    returns its id. Its workers have ended."""
    game = s.new_game()
    seen = game.play_to_result(name)
    s.expect_best_list(BEST_LIST_BOUND_S, seen)
    s.expect_notice(True)
    s.leave(EXIT_BOUND_S)
    s.finish_workers()
    return s.expect_kept_on_pc(name)


def scenario_onefile(s):
    taken, kept = [], {}  # the games the lab took; those kept on this PC, with their ids

    def expect_lab():
        expect_lab_holds(s, taken, [kept[n] for n in taken if n in kept],
                         [n for n in kept if n not in taken],
                         [i for n, i in kept.items() if n not in taken])

    # The ledger's write, the write's last step, hangs past the lab's time: the game is kept.
    name = "Asili"
    s.share.hang("write", LEDGER)
    game = s.new_game()
    seen = game.play_to_result(name)
    s.expect_best_list(BEST_LIST_BOUND_S - (time.monotonic() - seen), seen)
    s.expect_notice(True)
    try:
        s.share.wait_blocked(1, timeout=10)
    except RuntimeError:
        raise Failure("the game's write never reached the ledger: %r"
                      % s.share.status()) from None
    status = s.share.status()
    if status["blocked_ops"] != {"write": 1}:
        raise Failure("the ledger's write is not what is stuck on the share: %r" % status)
    s.leave(EXIT_BOUND_S)
    kept[name] = s.expect_kept_on_pc(name)
    if not s.share.status()["blocked"]:
        raise Failure("the ledger's write no longer hangs: the worker left behind is not tried")
    s.share.release()
    workers = s.finish_workers()
    held, _ = lab_games(s)
    if held["fare.bmp"]:
        taken.append(name)
    log("onefile: the ledger's write released; %d worker(s) left behind have finished, the "
        "write %s" % (workers, "completed" if taken else "undone"))
    expect_lab()

    # Writes to one file of the lab fail, a game each; the share fails nothing else.
    for file_name, name in (("fare.bmp", "Skor"), ("fare1.bmp", "Kayit"),
                            ("oyunlar.csv", "Gecmis"), (LEDGER, "Kimlik"), (NOTE, "Not")):
        s.share.fail("write", "EIO", file_name)
        log("onefile: writes to %s fail (EIO)" % file_name)
        before = s.share.status()["failed"].get("write", 0)
        kept[name] = play_failing(s, name)
        if s.share.status()["failed"].get("write", 0) == before:
            raise Failure("the game's write never reached %s" % file_name)
        expect_lab()

    s.share.normal()
    log("onefile: the share answers again")
    last = "Son"
    play_taken(s, last)
    taken = list(kept) + [last]
    expect_lab()
    journal = journal_lines(s.program_file("fare-bekleyen.txt"))
    for name, game_id in kept.items():
        carried = [f for f in journal if f == ["T", game_id]]
        if len(carried) != 1:
            raise Failure("the journal marks %s carried %d times, not once: %r"
                          % (name, len(carried), journal))
    log("onefile: the journal marks each kept game carried once")
    note = read_bytes(s.lab_file(NOTE))
    if note:
        raise Failure("the lab's %s is not empty after the last write: %r" % (NOTE, note))
    s.expect_listed_once(taken + [n for n, _ in LAB_RECORDS])


SCENARIOS = {"hang": scenario_hang, "outage": scenario_outage, "fsync": scenario_fsync,
             "comeback": scenario_comeback, "stopped": scenario_stopped,
             "onefile": scenario_onefile}


def check(program, layout_tool, work, names):
    require_whole_games(program, layout_tool)
    reason = unavailable_reason()
    if reason:
        raise Skip("FUSE cannot be mounted here: %s" % reason)
    os.makedirs(work, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="lab-share-game-")
    os.chmod(scratch, 0o755)
    desktop = Desktop(work)
    results = []
    try:
        desktop.start()
        log("Xvfb 800x600 on %s with openbox" % desktop.display)
        layout = Layout(layout_tool, 800, 600, keep_in=work)
        for name in names:
            started = time.monotonic()
            log("==== scenario %s" % name)
            try:
                with Scenario(name, program, desktop, layout, work, scratch) as s:
                    SCENARIOS[name](s)
                passed = True
            except Failure as why:
                log("FAIL %s: %s" % (name, why))
                passed = False
            except Skip:
                raise
            except Exception:  # noqa: BLE001 - a broken step fails the scenario, not the run
                log("FAIL %s: %s" % (name, traceback.format_exc()))
                passed = False
            results.append((name, passed, time.monotonic() - started))
            log("==== scenario %s: %s (%.0fs)" % (name, "PASS" if passed else "FAIL",
                                                   time.monotonic() - started))
    finally:
        desktop.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    return results


def main():
    return scenario_main(__doc__, SCENARIOS, check, log, prepare=become_subreaper)


if __name__ == "__main__":
    sys.exit(main())
