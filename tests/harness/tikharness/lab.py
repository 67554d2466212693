"""The package as a school lab uses it (tests/package/lab_install.sh).

python3 -m tikharness.lab PACKAGE_DIR TIKMARATON_LAYOUT WORK
  PACKAGE_DIR holds tikmaraton_<version>_amd64.deb (tests/package/check_deb.sh builds it);
  TIKMARATON_LAYOUT is the build's layout tool: the package has none, and lays its screens out
  from the same tables; it also gives the time a Score is listed with.
Exit 0 on success, 77 (skipped) when not root, when X tools are missing or when tikmaraton is
already installed on this machine, 1 otherwise.

Installs the built .deb with apt, checks the modes of the program, of the shared score folder
and of its score files (created empty by the package, root:games 0660 in a root:games 0770
folder), creates two throwaway pupil accounts, plays one short game as each with
/usr/games/tikmaraton on a real X server (openbox, 800 × 600), checks that both games are in the
PC's one score file /var/games/tikmaraton/fare.bmp and that the second pupil's best list shows
the first pupil's game (on the screen, and in `tikmaraton --list` run as that pupil), then
purges the package and removes the accounts, whatever happened.

The first pupil plays with a hostile environment: a Qt generic plugin in QT_PLUGIN_PATH named by
QT_QPA_GENERIC_PLUGINS and, with XDG_CURRENT_DESKTOP=XFCE, a GTK module named in the pupil's own
GTK settings; then starts the game on a platform plugin of its own (QT_QPA_PLATFORM_PLUGIN_PATH,
QT_QPA_PLATFORM naming it). The plugins are tests/package/probe_plugin.cpp, built here with g++
and moc. The installed game must load none of them (a plain copy of it, run the same way, loads
each), so no forged record reaches fare.bmp; the descriptors it holds on the score files are
close-on-exec; a pupil can neither open the score files (to read, to hold a read lock, or to
append) nor list the folder, and `tikmaraton --list` still prints the list; the installed game
ignores TIKMARATON_SETTING_FILE, with which tests give a program built from source a setting
file of their own (the plain copy reads it); `dpkg-reconfigure` brings files of an earlier
install back to 0660.
"""

import glob
import grp
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

from . import history
from . import layout as layouts
from .labsetting import SETTING_VARIABLE, SYSTEM_SETTING_FILE
from .play import Player
from .x import Desktop, Failure, log, require_tools, stop_popen

PROGRAM = "/usr/games/tikmaraton"
SCORE_DIR = "/var/games/tikmaraton"
# The files the package creates and the game holds open there: the score file, its log, the
# journal of games kept while a lab folder could not take them, and the games' history.
HELD_FILES = ("fare.bmp", "fare1.bmp", "fare-bekleyen.txt", "oyunlar.csv")
MOC = "/usr/lib/qt6/libexec/moc"
NAMES = ("Elif", "Mert")
# The waits of the play steps: generous, the machine may be busy with sanitizer builds.
START_WAIT_S = 90
SCREEN_WAIT_S = 30
PROBE_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "package",
                            "probe_plugin.cpp")


def run(cmd, **kwargs):
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, check=False, **kwargs)


def apt_get(*args, out=None):
    return run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y"] + list(args),
               env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=out,
               stderr=subprocess.STDOUT).returncode == 0


def mode_of(path):
    st = os.stat(path)
    return "%o %s:%s" % (st.st_mode & 0o7777, pwd.getpwuid(st.st_uid).pw_name,
                         grp.getgrgid(st.st_gid).gr_name)


def expect_mode(path, mode):
    actual = mode_of(path)
    if actual != mode:
        raise Failure("%s is %s, not %s" % (path, actual, mode))
    log("%s: %s" % (path, actual))


def tail(path, n):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "\n".join(f.read().splitlines()[-n:])
    except OSError:
        return ""


def records():
    """The score file's records as "name score" lines."""
    with open(os.path.join(SCORE_DIR, "fare.bmp"), "rb") as f:
        lines = f.read().decode("utf-8", errors="replace").replace("\r", "").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    out = []
    for i in range(0, len(lines), 2):
        pair = " ".join(lines[i:i + 2])
        out.append(re.sub(r" +", " ", pair).rstrip(" "))
    return out


def luma_ink(picture):
    """A picture as ink (True) and paper: the row's colour, green or blinking yellow, is
    paper, its text ink (grey level at or below half)."""
    data = picture.data
    return [0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2] <= 127.5
            for i in range(0, len(data), 3)]


class LabInstall:
    def __init__(self, package_dir, tool, work):
        self.package_dir = package_dir
        self.tool = tool
        self.work = work
        self.pupils = ("tiklab%da" % os.getpid(), "tiklab%db" % os.getpid())
        self.created = []
        self.installed = False
        self.desktop = None
        self.player = None
        self.runtime_root = None
        self.pupil_env = []

    # -- accounts --

    def home(self, pupil):
        return pwd.getpwnam(pupil).pw_dir

    def run_as_cmd(self, pupil, cmd, env=()):
        """COMMAND as the pupil, with a login's environment and nothing of ours but env
        ("NAME=value" entries). setpriv execs, so the program keeps the pid that was started."""
        entry = pwd.getpwnam(pupil)
        runtime = os.path.join(self.runtime_root, pupil)
        os.makedirs(runtime, exist_ok=True)
        os.chown(runtime, entry.pw_uid, entry.pw_gid)
        os.chmod(runtime, 0o700)
        return (["setpriv", "--reuid=" + pupil, "--regid=" + pupil, "--init-groups", "--",
                 "env", "-i", "HOME=" + entry.pw_dir, "USER=" + pupil, "LOGNAME=" + pupil,
                 "SHELL=/bin/bash", "PATH=/usr/local/bin:/usr/bin:/bin:/usr/games",
                 "LANG=C.UTF-8", "DISPLAY=" + self.desktop.display,
                 "XDG_RUNTIME_DIR=" + runtime] + list(env) + list(cmd), entry.pw_dir)

    def popen_as(self, pupil, cmd, env, log_path):
        argv, home = self.run_as_cmd(pupil, cmd, env)
        with open(log_path, "ab") as out:
            return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, cwd=home)

    def run_as(self, pupil, cmd, env=()):
        argv, home = self.run_as_cmd(pupil, cmd, env)
        return run(argv, cwd=home, capture_output=True)

    def scenario(self, name):
        folder = os.path.join(self.work, name)
        shutil.rmtree(folder, ignore_errors=True)
        self.player = Player(self.desktop, self.layout, folder, START_WAIT_S, SCREEN_WAIT_S)
        return self.player

    # -- the checks --

    def expect_no_private_scores(self, pupil):
        strays = glob.glob(os.path.join(self.home(pupil), "**", "fare*.bmp"), recursive=True)
        if strays:
            raise Failure("%s has score files of its own: %s" % (pupil, " ".join(strays)))

    def expect_history_of_both(self):
        """The games' history beside the score files: its header once, each game a line with
        its pupil's account, nothing else."""
        try:
            games = history.read_history(os.path.join(SCORE_DIR, "oyunlar.csv"))
        except (OSError, ValueError, history.BadHistory) as error:
            raise Failure("oyunlar.csv cannot be read as the games' history: %s" % error)
        found = [(game["Ad"], game["Sınıf"], game["Hesap"]) for game in games]
        expected = [(NAMES[i], "", self.pupils[i]) for i in range(2)]
        if found != expected:
            raise Failure("oyunlar.csv holds %r, not %r" % (found, expected))

    def expect_held_files_close_on_exec(self):
        """The game's own descriptors on the PC's score files: each held, each
        close-on-exec."""
        pid = self.player.proc.pid
        held = 0
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if not target.startswith(SCORE_DIR + "/"):
                continue
            with open("/proc/%d/fdinfo/%s" % (pid, fd), encoding="utf-8") as f:
                flags = next(l.split()[1] for l in f if l.startswith("flags:"))
            if not int(flags, 8) & 0o2000000:
                raise Failure("%s is held without close-on-exec (flags %s)" % (target, flags))
            held += 1
        if held != len(HELD_FILES):
            raise Failure("the game holds %d descriptors on %s, not %d"
                          % (held, SCORE_DIR, len(HELD_FILES)))
        self.player.log("the game holds both score files, close-on-exec")

    def expect_test_setting_ignored(self, listing, copy):
        """The first pupil's own setting file, named by the tests' variable, that names a lab
        folder of the pupil's: the installed game reads the system's setting all the same (its
        --check names it, its --list is the PC's list), while the plain copy reads the pupil's
        file and lists that folder."""
        pupil = self.pupils[0]
        home = self.home(pupil)
        folder = os.path.join(home, "own-lab")
        os.makedirs(folder)
        with open(os.path.join(folder, "fare.bmp"), "wb") as f:
            f.write(b"Sahte\r\n 1 \r\n")
        setting = os.path.join(home, "tikmaraton.conf")
        with open(setting, "w", encoding="utf-8") as f:
            f.write("ScoreFolder=%s\n" % folder)
        os.chmod(setting, 0o644)
        run(["chown", "-R", pupil + ":", folder, setting])
        variable = ["%s=%s" % (SETTING_VARIABLE, setting)]
        done = self.run_as(pupil, [PROGRAM, "--list"], variable)
        if done.returncode or done.stdout.decode(errors="replace") != listing:
            raise Failure("the installed game with %s set lists %r (status %d), not the PC's list"
                          % (SETTING_VARIABLE, done.stdout.decode(errors="replace"),
                             done.returncode))
        done = self.run_as(pupil, [PROGRAM, "--check"], variable)
        checked = done.stdout.decode(errors="replace")
        if ("Ayar dosyası %s:" % SYSTEM_SETTING_FILE) not in checked or setting in checked:
            raise Failure("the installed game's --check with %s set: %r"
                          % (SETTING_VARIABLE, checked))
        done = self.run_as(pupil, [copy, "--list"], variable)
        copied = done.stdout.decode(errors="replace")
        if done.returncode or "Sahte" not in copied or NAMES[0] in copied:
            raise Failure("the plain copy with %s set lists %r (status %d), not the pupil's "
                          "folder" % (SETTING_VARIABLE, copied, done.returncode))
        log("the installed game ignores %s; a plain copy reads it" % SETTING_VARIABLE)

    def own_rank(self):
        """The rank of the score file's last record: after every faster one, and after the
        earlier ones with the same Score."""
        if os.path.getsize(os.path.join(SCORE_DIR, "fare.bmp")) == 0:
            raise Failure("the best list is shown, but %s/fare.bmp is empty" % SCORE_DIR)
        scores = [int(r.rsplit(" ", 1)[1]) for r in records()]
        own = scores[-1]
        return 1 + sum(1 for s in scores[:-1] if s <= own)

    def play_as(self, pupil, name, env):
        """One whole game, up to the best list in front (its picture kept), its own row
        blinking, and "Çıkış"."""
        player = self.scenario(pupil)
        player.proc = self.popen_as(pupil, [PROGRAM], env, player.log_path)
        player.log("%s started as %s (pid %d)" % (PROGRAM, pupil, player.proc.pid))
        player.playthrough(on_entry=self.expect_held_files_close_on_exec).play(name)
        player.reach_best_list()
        best = player.last_picture
        # The own row is where the game just recorded (the last record of the shared score
        # file) ranks; with two records, the other row holds the other pupil's game.
        own = self.own_rank() - 1
        other = 1 if own == 0 else 0
        player.leave_best_list(own, other)
        return best, own, other

    def row_ink(self, picture, row):
        """What is drawn on row of the best list, from the name to the time (the rank number
        left out), as ink and paper."""
        name_x = self.layout.rect("eniyiler", "Label2(%d)" % row)[0]
        x, y, w, h = self.layout.rect("eniyiler", "hs(%d)" % row)
        return luma_ink(picture.crop((name_x, y, x + w - name_x, h)))

    def expect_row_shows_first_game(self, first_shot, best_shot, other_row):
        """The second pupil's best list draws, on the first pupil's row, the same name and
        time as the first pupil's own best list drew on hers, and that row differs from an
        empty one."""
        first = self.row_ink(first_shot, 0)
        second = self.row_ink(best_shot, other_row)
        empty = self.row_ink(best_shot, 2)
        ink = sum(first)
        same = sum(a != b for a, b in zip(first, second))
        differs = sum(a != b for a, b in zip(first, empty))
        log("best list rows: %s's row has %d ink pixels; on %s's list it differs in %d pixels, "
            "an empty row in %d" % (NAMES[0], ink, NAMES[1], same, differs))
        if not (same <= ink // 50 and differs >= ink // 10):
            raise Failure("%s's best list does not show %s's game on row %d"
                          % (NAMES[1], NAMES[0], other_row + 1))
        log("%s's best list shows %s's game on row %d" % (NAMES[1], NAMES[0], other_row + 1))

    def build_probe(self, kind, key, out, *defines):
        """The probe built as a pupil would build it."""
        folder = os.path.join(self.work, "probe-" + kind)
        os.makedirs(folder, exist_ok=True)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        shutil.copy(PROBE_SOURCE, folder)
        with open(os.path.join(folder, "probe.json"), "w", encoding="utf-8") as f:
            f.write('{ "Keys": [ "%s" ] }\n' % key)
        source = os.path.join(folder, "probe_plugin.cpp")
        qt = []
        if "-DPROBE_QT" in defines:
            if run([MOC] + list(defines) + [source, "-o",
                                            os.path.join(folder, "probe_plugin.moc")]).returncode:
                raise Failure("moc failed on the %s probe" % kind)
            qt = run(["pkg-config", "--cflags", "--libs", "Qt6Gui"], capture_output=True,
                     text=True).stdout.split()
        if run(["g++", "-shared", "-fPIC", "-o", out, '-DPROBE_LOG="%s"' % self.probe_log,
                '-DPROBE_KIND="%s"' % kind] + list(defines) + [source] + qt).returncode:
            raise Failure("the %s probe does not build" % kind)

    def expect_no_probe(self, what):
        if os.path.exists(self.probe_log) and os.path.getsize(self.probe_log) > 0:
            with open(self.probe_log, encoding="utf-8", errors="replace") as f:
                raise Failure("the pupil's plugin was loaded: %s" % f.read())
        log("the pupil's plugins were not loaded (%s)" % what)

    def try_open(self, pupil, mode, path):
        """What happens when the pupil opens path ("rb": with a read lock over the whole file,
        which would hold up the game's appends; "ab": to append)."""
        script = ("import fcntl, sys\n"
                  "try:\n"
                  "    f = open(sys.argv[2], sys.argv[1])\n"
                  "except PermissionError:\n"
                  "    print('denied')\n"
                  "    sys.exit(0)\n"
                  "if 'r' in sys.argv[1]:\n"
                  "    fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB)\n"
                  "    print('read-locked')\n"
                  "else:\n"
                  "    print('opened')\n")
        done = self.run_as(pupil, ["python3", "-c", script, mode, path])
        return (done.stdout + done.stderr).decode(errors="replace").strip()

    def wait_for_probe(self, kind, copy):
        """The copy noted that it loaded the probe of that kind."""
        deadline = time.monotonic() + 60
        line = "%s %s forged=0" % (kind, copy)
        while True:
            try:
                with open(self.probe_log, encoding="utf-8", errors="replace") as f:
                    if line in f.read().splitlines():
                        break
            except OSError:
                pass
            if time.monotonic() >= deadline:
                raise Failure("the plain copy did not load the %s probe" % kind)
            time.sleep(0.2)
        log("the plain copy loaded the pupil's %s plugin" % kind)

    # -- the run --

    def run(self):
        deb = sorted(glob.glob(os.path.join(self.package_dir, "tikmaraton_*_amd64.deb")))
        if not deb:
            raise Failure("no tikmaraton_*_amd64.deb in %s" % self.package_dir)
        deb = deb[-1]
        log("installing %s with apt" % os.path.basename(deb))
        self.installed = True
        with open(os.path.join(self.work, "install.log"), "wb") as out:
            ok = apt_get("install", deb, out=out)
        if not ok:
            log(tail(os.path.join(self.work, "install.log"), 30))
            raise Failure("apt-get install failed")
        expect_mode(PROGRAM, "2755 root:games")
        expect_mode(SCORE_DIR, "770 root:games")
        for file in HELD_FILES:
            path = os.path.join(SCORE_DIR, file)
            if not os.path.isfile(path) or os.path.getsize(path) != 0:
                raise Failure("%s is not an empty file after the install" % path)
            expect_mode(path, "660 root:games")
        log("the package created the empty score files")

        for pupil in self.pupils:
            if run(["useradd", "--create-home", "--shell", "/bin/bash", "--comment",
                    "Tıkmaraton lab pupil", pupil]).returncode:
                raise Failure("useradd %s failed" % pupil)
            self.created.append(pupil)
            log("account %s created" % pupil)

        self.desktop = Desktop(self.work, "openbox", 800, 600).start()
        self.layout = layouts.Layout(self.tool, 800, 600, keep_in=self.work)
        for pupil in self.pupils:
            self.desktop.run(["xhost", "+SI:localuser:" + pupil])

        # ---- the pupil's plugin ----
        first_home = self.home(self.pupils[0])
        self.probe_log = os.path.join(first_home, "probe.log")
        # The hostile environment: Qt's plugin paths and a plugin name, and the desktop whose
        # platform theme is GTK's, which loads the modules of the pupil's
        # ~/.config/gtk-3.0/settings.ini.
        hostile = ["QT_PLUGIN_PATH=%s/qtplugins" % first_home, "QT_QPA_GENERIC_PLUGINS=tikprobe",
                   "QT_QPA_PLATFORM_PLUGIN_PATH=%s/platforms" % first_home,
                   "XDG_CURRENT_DESKTOP=XFCE", "DESKTOP_SESSION=xfce"]
        # The pupil's own platform: found only in the pupil's folder, so no program that keeps
        # to the system's plugins can start on it.
        platform = ["QT_QPA_PLATFORM_PLUGIN_PATH=%s/platforms" % first_home,
                    "QT_QPA_PLATFORM=tikprobe"]
        self.build_probe("generic", "tikprobe",
                         os.path.join(first_home, "qtplugins/generic/libtikprobe.so"),
                         "-DPROBE_QT")
        self.build_probe("platform", "tikprobe",
                         os.path.join(first_home, "platforms/libtikprobe.so"), "-DPROBE_QT",
                         "-DPROBE_PLATFORM")
        self.build_probe("gtk-module", "gtk",
                         os.path.join(first_home, "gtkmodules/libtikprobe.so"))
        os.makedirs(os.path.join(first_home, ".config/gtk-3.0"), exist_ok=True)
        with open(os.path.join(first_home, ".config/gtk-3.0/settings.ini"), "w",
                  encoding="utf-8") as f:
            f.write("[Settings]\ngtk-modules=%s/gtkmodules/libtikprobe.so\n" % first_home)
        run(["chown", "-R", self.pupils[0] + ":", first_home])
        log("the pupil's plugins are built: a generic one, a platform, a GTK module")

        # ---- two pupils ----
        first_shot, _, _ = self.play_as(self.pupils[0], NAMES[0], hostile)
        self.expect_no_probe("the installed game, the first pupil's environment")
        if not os.path.isfile(os.path.join(SCORE_DIR, "fare.bmp")):
            raise Failure("no %s/fare.bmp after the first game" % SCORE_DIR)
        after_first = records()
        if len(after_first) != 1:
            raise Failure("fare.bmp holds %d records: %s" % (len(after_first), after_first))
        match = re.fullmatch(r"%s ([0-9]+)" % NAMES[0], after_first[0])
        if not match:
            raise Failure("fare.bmp holds '%s'" % after_first[0])
        score1 = int(match.group(1))
        self.expect_no_private_scores(self.pupils[0])
        log("first pupil recorded in %s/fare.bmp: %s" % (SCORE_DIR, after_first[0]))

        best_shot, _, other_row = self.play_as(self.pupils[1], NAMES[1], [])
        self.expect_row_shows_first_game(first_shot, best_shot, other_row)
        after_second = records()
        if len(after_second) != 2:
            raise Failure("fare.bmp holds %d records: %s" % (len(after_second), after_second))
        if after_second[0] != after_first[0]:
            raise Failure("the first record changed: %s" % after_second[0])
        match = re.fullmatch(r"%s ([0-9]+)" % NAMES[1], after_second[1])
        if not match:
            raise Failure("fare.bmp holds '%s'" % after_second[1])
        score2 = int(match.group(1))
        with open(os.path.join(SCORE_DIR, "fare1.bmp"), "rb") as f:
            logged_lines = f.read().decode("utf-8", errors="replace").replace("\r", "")
        logged = sum(1 for l in logged_lines.split("\n") if l in NAMES)
        if logged != 2:
            raise Failure("fare1.bmp logs %d of the two games: %r" % (logged, logged_lines))
        self.expect_history_of_both()
        self.expect_no_private_scores(self.pupils[1])
        for file in HELD_FILES:
            expect_mode(os.path.join(SCORE_DIR, file), "660 root:games")
        log("both pupils recorded in %s/fare.bmp:" % SCORE_DIR)
        for r in records():
            log("  " + r)

        # The teacher's list, read by the second pupil: the same shared list, in the best list's
        # order. A Score's time as the program shows it, from the build's layout tool.
        done = self.run_as(self.pupils[1], [PROGRAM, "--list"])
        listing = done.stdout.decode(errors="replace")
        with open(os.path.join(self.work, "list.txt"), "w", encoding="utf-8") as f:
            f.write(listing)
        if done.returncode:
            raise Failure("tikmaraton --list failed: %s" % done.stderr.decode(errors="replace"))
        log("tikmaraton --list run by %s:" % self.pupils[1])
        for line in listing.splitlines():
            log("  " + line)
        listed = [re.sub(r" +", " ", line).strip(" ") for line in listing.splitlines()]
        first = "%s %s" % (NAMES[0], layouts.score_time(self.tool, score1))
        second = "%s %s" % (NAMES[1], layouts.score_time(self.tool, score2))
        expected = (["Sıra Ad Süre", "1 " + second, "2 " + first] if score2 < score1
                    else ["Sıra Ad Süre", "1 " + first, "2 " + second])
        if listed != expected:
            raise Failure("the list reads '%s', not '%s'" % (" ".join(listed),
                                                            " ".join(expected)))
        log("two pupils, one best list")

        # The first pupil's list, with the plugins in the environment: the same, and nothing
        # loaded.
        done = self.run_as(self.pupils[0], [PROGRAM, "--list"], hostile)
        if done.returncode:
            raise Failure("tikmaraton --list failed for %s: %s"
                          % (self.pupils[0], done.stderr.decode(errors="replace")))
        if done.stdout.decode(errors="replace") != listing:
            raise Failure("%s's list differs: %s" % (self.pupils[0],
                                                     done.stdout.decode(errors="replace")))
        self.expect_no_probe("tikmaraton --list")

        # The installed game on the pupil's platform: it finds no such platform among the
        # system's plugins, and ends.
        player = self.scenario("installed-platform")
        argv, home = self.run_as_cmd(self.pupils[0], ["timeout", "60", PROGRAM], platform)
        with open(player.log_path, "ab") as out:
            status = run(argv, cwd=home, stdout=out, stderr=subprocess.STDOUT).returncode
        if status in (0, 124):
            raise Failure("the installed game on the pupil's platform: exit status %d, not a "
                          "failed start" % status)
        self.expect_no_probe("the installed game on the pupil's platform, which it could not "
                             "start on")

        # ---- a pupil's own hands on the PC's files ----
        for pupil in self.pupils:
            for file in HELD_FILES:
                for mode in ("rb", "ab"):
                    outcome = self.try_open(pupil, mode, os.path.join(SCORE_DIR, file))
                    if outcome != "denied":
                        raise Failure("%s opening %s/%s (%s): %s, not denied"
                                      % (pupil, SCORE_DIR, file, mode, outcome))
            if self.run_as(pupil, ["ls", SCORE_DIR]).returncode == 0:
                raise Failure("%s can list %s" % (pupil, SCORE_DIR))
        log("no pupil can open the score files (to read, lock or append) nor list their folder")

        # ---- the same plugins in a plain copy of the program ----
        # The probes work: a copy of the program without the setgid bit, run by the same pupil
        # in the same environments, loads each. The platform probe is no real platform, so that
        # run ends at once; the other two come in a second run.
        copy = os.path.join(first_home, "tikmaraton-copy")
        run(["install", "-o", self.pupils[0], "-g", self.pupils[0], "-m", "0755", PROGRAM, copy])
        expect_mode(copy, "755 %s:%s" % (self.pupils[0], self.pupils[0]))
        player = self.scenario("copy-platform")
        copy_proc = self.popen_as(self.pupils[0], [copy], platform, player.log_path)
        try:
            self.wait_for_probe("platform", copy)
        finally:
            stop_popen(copy_proc)
        player = self.scenario("copy-generic")
        player.proc = self.popen_as(self.pupils[0], [copy], hostile, player.log_path)
        self.wait_for_probe("generic", copy)
        self.wait_for_probe("gtk-module", copy)
        player.stop()
        if records() != after_second:
            raise Failure("fare.bmp changed: %s" % records())
        self.expect_test_setting_ignored(listing, copy)

        # ---- an earlier install's files ----
        os.chmod(os.path.join(SCORE_DIR, "fare.bmp"), 0o664)
        shutil.chown(os.path.join(SCORE_DIR, "fare1.bmp"), user=self.pupils[0])
        os.chmod(SCORE_DIR, 0o775)
        done = run(["dpkg-reconfigure", "tikmaraton"], capture_output=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if done.returncode:
            raise Failure("dpkg-reconfigure tikmaraton failed: %s"
                          % (done.stdout + done.stderr).decode(errors="replace"))
        expect_mode(SCORE_DIR, "770 root:games")
        for file in HELD_FILES:
            expect_mode(os.path.join(SCORE_DIR, file), "660 root:games")
        if records() != after_second:
            raise Failure("fare.bmp changed: %s" % records())
        log("PASS: two pupils, one best list; the pupil's plugins stay out; the files are the "
            "games group's")

    def cleanup(self, status):
        """Whatever happened: the program and X stop, the package goes with its score folder,
        the accounts go with their homes."""
        if self.player is not None:
            self.player.stop()
        if self.desktop is not None:
            self.desktop.stop()
        if self.installed:
            with open(os.path.join(self.work, "purge.log"), "wb") as out:
                ok = apt_get("purge", "tikmaraton", out=out)
            if not ok:
                log("purging the package failed:")
                log(tail(os.path.join(self.work, "purge.log"), 20))
                status = 1
            if os.path.exists(SCORE_DIR) or os.path.exists(PROGRAM):
                log("FAIL: %s or %s is still there after the purge" % (SCORE_DIR, PROGRAM))
                status = 1
            else:
                log("package purged: %s and %s are gone" % (PROGRAM, SCORE_DIR))
        for pupil in self.created:
            if run(["userdel", "-r", pupil], capture_output=True).returncode and \
                    run(["userdel", pupil]).returncode:
                status = 1
            log("account %s removed" % pupil)
        if self.runtime_root:
            shutil.rmtree(self.runtime_root, ignore_errors=True)
        return status


def main(argv):
    if len(argv) != 3:
        print("usage: lab_install.sh PACKAGE_DIR TIKMARATON_LAYOUT WORK", file=sys.stderr)
        return 2
    package_dir, tool, work = argv
    package_dir = os.path.abspath(package_dir)
    if os.getuid() != 0:
        log("skipped: the lab install needs root (apt, accounts)")
        return 77
    require_tools(["Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "apt-get",
                   "useradd", "userdel", "setpriv", "xhost", "g++", "pkg-config", "python3",
                   "dpkg-reconfigure"])
    if not os.access(MOC, os.X_OK) or run(["pkg-config", "--exists", "Qt6Gui"]).returncode:
        log("skipped: the pupil's plugin needs Qt's moc and Qt6Gui's headers (qt6-base-dev)")
        return 77
    if run(["dpkg", "-s", "tikmaraton"], capture_output=True).returncode == 0:
        log("skipped: tikmaraton is installed on this machine, and the test would purge it")
        return 77
    if not os.access(tool, os.X_OK):
        log("FAIL: no layout tool at %s" % tool)
        return 1
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    for entry in os.listdir(work):
        path = os.path.join(work, entry)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    # The layout tool may be a sanitizer build: its leak report would turn its exit status
    # into 23.
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    # A bare window manager has no session bus: neither have the pupils' games.
    os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)
    lab = LabInstall(package_dir, os.path.abspath(tool), work)
    # The pupils' runtime folders must lie where they can reach them.
    lab.runtime_root = tempfile.mkdtemp(prefix="tikmaraton-lab.", dir="/tmp")
    os.chmod(lab.runtime_root, 0o755)
    status = 0
    try:
        lab.run()
    except Failure as e:
        log("FAIL: %s" % e)
        if lab.player is not None:
            lab.player.diagnose()
        status = 1
    return lab.cleanup(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
