"""The Windows build of Tıkmaraton played under Wine on a real X server.

tests/windows/run_wine.sh runs this module:

python3 -m tikharness.wine <program folder> <tikmaraton-layout> <work folder> [scenario...]
  <program folder>     the portable folder: Tikmaraton.exe with its DLLs and plugins
  <tikmaraton-layout>  the host build's layout tool (every control's place for a screen size)
  <work folder>        where WORK/wine/ is made: the Wine prefix, every scenario's copy of the
                       program folder, its log and screenshots
  [scenario...]        the scenarios to run (below), all of them by default
Exit 0 when every scenario passes, 77 when a tool is missing (skipped), 1 otherwise.

One fresh 64-bit Wine prefix, one Xvfb of 800 × 600 under openbox with a Turkish keyboard
layout (so that xdotool types Turkish letters as plain key presses), the game started as
`wine64 Tikmaraton.exe` from a copy of the program folder. The game is played the one way
(tikharness.playthrough, with the checks and the xdotool input of the Linux play-through) from
the layout tool's places and tasks. Scenarios:
  game             a whole game in a new program folder: the exact bytes of fare.bmp and
                   fare1.bmp (Windows-1254, CR LF) beside Tikmaraton.exe, the Score against the
                   wall clock, no notice on the best list, nothing in the user's folder
  game-paused      the process stopped for 300 ms during the digit sort, in a folder that
                   already holds a faster game: the record is appended, ranked second
  exit-x           "X" on the stopwatch during the click task: no score file appears
  exit-background  a double-click on the colour screen's background: score files unchanged
  read-only        the program folder mounted read-only: the game goes to the per-user
                   application data folder inside the prefix, the best list shows the notice
                   `kayitUyari` and lists the folder's game with the own one
  two-at-once      two Tikmaraton.exe of one program folder, each in a Wine prefix and on a
                   screen of its own (two PCs sharing a folder), finish their games at the
                   same moment: both records are in both files, whole
  installed        the installer (TIK_WINDOWS_SETUP; run only when it is set) in a fresh
                   prefix of its own: `setup.exe /S /SCOREFOLDER=\\server\share\tikmaraton`;
                   the program in Program Files with its version in its resources, the two
                   Start-menu entries for all users, the entry in Add/Remove Programs, the
                   setting file in %ProgramData%\Tikmaraton naming the share; `--check` says
                   what it read; a whole game with the installed exe started from another
                   folder lands in %ProgramData%\Tikmaraton (exact bytes, Score against the
                   wall clock), nothing beside the exe nor in the user's folder; `--report FILE`
                   from the installed exe; a newer installer (TIK_WINDOWS_SETUP_NEWER) over it
                   keeps the scores and the setting; a silent uninstall removes the program, its
                   entries and its Add/Remove Programs entry and keeps the scores
Figures (the prefix's set-up time, the Score against the wall clock) go to WORK/wine/figures.txt.
"""

import getpass
import os
import re
import shutil
import subprocess
import sys
import threading
import time

from . import layout as layouts
from .play import Player, Runner, read_bytes
from .playthrough import pause_after
from .x import Desktop, Failure, log, require_tools

ALL_SCENARIOS = ("game", "game-paused", "exit-x", "exit-background", "read-only", "two-at-once")
# The installer the installed scenario installs, and a newer version of it to install over it.
SETUP_VARIABLE = "TIK_WINDOWS_SETUP"
NEWER_SETUP_VARIABLE = "TIK_WINDOWS_SETUP_NEWER"
LAB_SHARE = "\\\\server\\share\\tikmaraton"
INSTALLED_EXE = "C:\\Program Files\\Tikmaraton\\Tikmaraton.exe"
# Windows' own commands (an installer, --check) run in seconds; an uninstaller's copy of itself
# is waited for with the prefix's wineserver.
COMMAND_WAIT_S = 300
# Wine starts a Qt program in seconds, a fresh prefix's first program more slowly.
START_WAIT_S = 120
SCREEN_WAIT_S = 30
WINEBOOT_WAIT_S = 600
# The score files' encoding.
ENCODING = "cp1254"


class Wine:
    """The loader, the wineserver and the run's prefix; every scenario's figures."""

    def __init__(self, work):
        # Debian installs the 64-bit loader outside PATH; `wine` would look for the 32-bit one
        # first.
        self.loader = os.environ.get("WINE") or shutil.which("wine64") or "/usr/lib/wine/wine64"
        self.server = os.environ.get("WINESERVER") or shutil.which("wineserver")
        self.work = work
        self.figures = os.path.join(work, "figures.txt")
        self.prefix = os.path.join(work, "prefix")
        self.user = getpass.getuser()

    def environment(self):
        """Everything Wine keeps goes into WORK: the prefix and the home folder it links to. No
        Mono or Gecko installer is offered, no menu entry is written, and only the loader's
        errors are logged (a DLL the program folder lacks)."""
        for name in ("WINEPATH", "QT_PLUGIN_PATH", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                     "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "WAYLAND_DISPLAY",
                     "XDG_SESSION_TYPE"):
            os.environ.pop(name, None)
        os.environ.update(HOME=os.path.join(self.work, "home"), WINEPREFIX=self.prefix,
                          WINEARCH="win64", WINELOADER=self.loader, WINEDEBUG="-all,err+module",
                          WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                          # Wine's own device services would have a session bus launched for
                          # the display (a Windows program has no use for one): the check that
                          # none is launched stays meaningful.
                          DBUS_SESSION_BUS_ADDRESS="disabled:")
        os.makedirs(os.environ["HOME"], exist_ok=True)

    def user_folder(self, prefix=None):
        """The per-user application data folder the program falls back to."""
        return os.path.join(prefix or self.prefix, "drive_c", "users", self.user, "AppData",
                            "Roaming", "tikmaraton")

    def make_prefix(self, prefix, log=log):
        """A fresh prefix, made before any display exists, and its wineserver ended: the game's
        first start brings up the prefix's desktop process on the game's screen."""
        env = dict(os.environ, WINEPREFIX=prefix)
        env.pop("DISPLAY", None)
        started = time.monotonic()
        with open(os.path.join(os.path.dirname(prefix), "wineboot.log"), "wb") as out:
            try:
                done = subprocess.run([self.loader, "wineboot", "-i"], stdin=subprocess.DEVNULL,
                                      stdout=out, stderr=subprocess.STDOUT, env=env,
                                      timeout=WINEBOOT_WAIT_S, check=False)
            except subprocess.TimeoutExpired:
                done = None
        if done is None or done.returncode != 0:
            raise Failure("wineboot -i failed (see %s/wineboot.log)" % os.path.dirname(prefix))
        boot_ms = int((time.monotonic() - started) * 1000)
        try:
            subprocess.run([self.server, "-w"], env=env, timeout=120, check=False)
        except subprocess.TimeoutExpired:
            raise Failure("the prefix's wineserver did not end after wineboot") from None
        users = os.path.join(prefix, "drive_c", "users", self.user)
        if not os.path.isdir(users):
            raise Failure("wineboot made no user folder %s" % users)
        log("wine prefix: wineboot -i %d ms, its wineserver ended %d ms after the start"
            % (boot_ms, int((time.monotonic() - started) * 1000)))
        with open(self.figures, "a", encoding="utf-8") as f:
            f.write("wineboot -i (fresh prefix): %d ms\n" % boot_ms)

    def stop(self, prefix=None):
        """Ends every process of the prefix and waits, bounded, for its wineserver to go."""
        env = dict(os.environ, WINEPREFIX=prefix or self.prefix)
        subprocess.run([self.server, "-k"], env=env, capture_output=True, check=False)
        try:
            subprocess.run([self.server, "-w"], env=env, capture_output=True, timeout=30,
                           check=False)
        except subprocess.TimeoutExpired:
            pass


class WinePlayer(Player):
    """A scenario of the Windows build: the program folder beside Tikmaraton.exe."""

    def __init__(self, wine, exe_folder, *args, prefix=None, **kwargs):
        super().__init__(*args, **kwargs)
        self.wine = wine
        self.exe_folder = exe_folder
        self.prefix = prefix or wine.prefix
        self.scores = {}

    def start_wine_program(self):
        """Starts program_dir/Tikmaraton.exe (the program folder copied there first when it is
        not there yet) under Wine. The process waited for is the program's own: the loader runs
        it in the process started here."""
        exe = os.path.join(self.program_dir, "Tikmaraton.exe")
        if not os.path.exists(exe):
            copy_folder(self.exe_folder, self.program_dir)
        env = dict(os.environ, DISPLAY=self.desktop.display, WINEPREFIX=self.prefix)
        self.start([self.wine.loader, exe], env, what="Tikmaraton.exe under Wine")
        self.log("Tikmaraton.exe runs from %s" % self.program_dir)

    def seed_program_folder(self):
        """The program folder holds the program and a faster game already."""
        self.seed_score_files()
        copy_folder(self.exe_folder, self.program_dir)

    # -- score files --

    def expect_records(self, folder, *names):
        """fare.bmp and fare1.bmp of folder hold what they held before (<file>.before in the
        scenario's folder, if any) and then exactly one record of each name, whole, in any
        order, with the same Score in both files. Sets scores[name], and score for the first."""
        self.scores = {}
        for file in ("fare.bmp", "fare1.bmp"):
            path = os.path.join(folder, file)
            if not os.path.isfile(path):
                raise Failure("no %s in %s" % (file, folder))
            before = read_bytes(os.path.join(self.folder, file + ".before")) or b""
            expected = before
            found = []
            for name, score in new_records(path, len(before)):
                found.append(name)
                if not re.fullmatch(r"0|[1-9][0-9]*", score):
                    raise Failure("%s: the record of '%s' has the score line '%s'"
                                  % (file, name, score))
                if file == "fare.bmp":
                    self.scores[name] = score
                elif self.scores.get(name) != score:
                    raise Failure("%s: '%s' has the Score %s, fare.bmp %s"
                                  % (file, name, score, self.scores.get(name, "none")))
                expected += record(file, name, score)
            with open(os.path.join(self.folder, file + ".expected"), "wb") as f:
                f.write(expected)
            if sorted(found) != sorted(names):
                raise Failure("%s: the new records are of '%s', not of '%s'"
                              % (file, " ".join(found), " ".join(names)))
            if read_bytes(path) != expected:
                raise Failure("%s differs from %s: %r" % (
                    file, os.path.join(self.folder, file + ".expected"), read_bytes(path)))
        self.score = int(self.scores[names[0]])
        self.log("fare.bmp and fare1.bmp in %s hold exactly the expected bytes (%s)"
                 % (folder, ", ".join("%s %s" % (n, self.scores[n]) for n in names)))

    def expect_user_folder_empty(self):
        """No score file went anywhere in the prefix's user folders."""
        strays = score_files_under(os.path.join(self.prefix, "drive_c", "users"))
        if strays:
            raise Failure("score files in the prefix's user folders: %s" % " ".join(strays))

    def expect_score_files_untouched(self):
        self.expect_program_folder_untouched()
        self.expect_user_folder_empty()
        self.log("fare.bmp and fare1.bmp untouched")

    # -- the window and the best list --

    def expect_window_icon(self):
        """The game's window carries an icon for the taskbar (_NET_WM_ICON, set by Wine from
        the window's icon)."""
        icon = self.desktop.prop(self.window, "_NET_WM_ICON")
        sizes = re.findall(r"Icon \(([0-9]* x [0-9]*)\)", icon)
        if not sizes:
            raise Failure("the game's window has no icon (_NET_WM_ICON: '%s')" % icon[:60])
        self.log("the window has an icon (%s); its class is %s" % (
            ",".join(sizes), self.desktop.prop(self.window, "WM_CLASS").split("=", 1)[-1]))

    def notice_shows(self):
        return self.message_shows("eniyiler", "kayitUyari")

    def expect_no_notice(self):
        if self.notice_shows():
            raise Failure("eniyiler: the notice kayitUyari shows (see %s)" % self.last_shot)
        self.log("eniyiler: no notice")


def copy_folder(source, target):
    shutil.copytree(source, target, symlinks=True, dirs_exist_ok=True)


def score_files_under(top):
    found = []
    for folder, _, files in os.walk(top):
        found += [os.path.join(folder, f) for f in files
                  if f.lower().startswith("fare") and f.lower().endswith(".bmp")]
    return found


def record(file, name, score):
    """One record as the game writes it into file (fare.bmp or fare1.bmp): the name in
    Windows-1254, the Score between two spaces, CR LF line ends; the log's record ends with an
    empty line."""
    try:
        encoded = name.encode(ENCODING)
    except UnicodeEncodeError:
        raise Failure("the name '%s' has no Windows-1254 form" % name) from None
    data = encoded + b"\r\n " + str(score).encode() + b" \r\n"
    return data if file == "fare.bmp" else data + b"\r\n"


def new_records(path, before):
    """The records of a score file (or log) after its first before bytes, decoded, as
    (name, score line without its spaces)."""
    per_record = 2 if os.path.basename(path) == "fare.bmp" else 3
    text = read_bytes(path)[before:].decode(ENCODING, errors="replace").replace("\r", "")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    records = []
    for i in range(0, len(lines), per_record):
        if i + 1 >= len(lines):
            records.append((lines[i], ""))
            break
        score = lines[i + 1]
        score = score[1:] if score.startswith(" ") else score
        score = score[:-1] if score.endswith(" ") else score
        records.append((lines[i], score))
    return records


# ---- scenarios --------------------------------------------------------------------------------


def scenario_game(player):
    player.start_wine_program()
    player.playthrough(on_entry=player.expect_window_icon).play("Çağrı Işık")
    player.reach_best_list()
    player.expect_no_notice()
    player.leave_best_list(0, 1)
    player.expect_records(player.program_dir, "Çağrı Işık")
    player.expect_user_folder_empty()
    player.expect_score_matches_wall_clock()


def scenario_game_paused(player):
    player.seed_program_folder()
    player.start_wine_program()
    player.playthrough(after_move=pause_after(player, "digit-sort", 16)).play("Gülşen")
    player.finish_game(1, 0)  # the seeded faster game ranks first
    player.expect_records(player.program_dir, "Gülşen")
    player.expect_score_matches_wall_clock()


def scenario_exit_x(player):
    player.start_wine_program()
    player.exit_by_x_during_first_task("Deniz")
    player.expect_score_files_untouched()


def scenario_exit_background(player):
    player.seed_program_folder()
    player.start_wine_program()
    player.exit_by_background_double_click("Deniz")
    player.expect_score_files_untouched()


class ReadOnly:
    """A read-only program folder, even for root: the folder mounted read-only on itself.
    Without root, taking the write permission away is enough."""

    def __init__(self, player, folder):
        self.player = player
        self.folder = folder
        self.mounted = False

    def __enter__(self):
        folder = self.folder
        if os.geteuid() != 0:
            for top, dirs, files in os.walk(folder):
                for entry in dirs + files + ["."]:
                    path = os.path.join(top, entry)
                    if not os.path.islink(path):
                        os.chmod(path, os.stat(path).st_mode & ~0o222)
        else:
            mount_log = os.path.join(self.player.folder, "mount.log")
            with open(mount_log, "ab") as out:
                if subprocess.run(["mount", "--bind", folder, folder], stdout=out,
                                  stderr=out, check=False).returncode != 0:
                    raise Failure("cannot mount %s read-only (see %s)" % (folder, mount_log))
                self.mounted = True
                if subprocess.run(["mount", "-o", "remount,bind,ro", folder], stdout=out,
                                  stderr=out, check=False).returncode != 0:
                    raise Failure("cannot mount %s read-only (see %s)" % (folder, mount_log))
        try:
            with open(os.path.join(folder, ".probe"), "w", encoding="utf-8"):
                pass
            raise Failure("the program folder %s is still writable" % folder)
        except OSError:
            pass
        self.player.log("the program folder is read-only%s"
                        % (" (a read-only bind mount)" if self.mounted else ""))
        return self

    def __exit__(self, *exc):
        if self.mounted:
            self.player.stop()
            if subprocess.run(["umount", self.folder], capture_output=True,
                              check=False).returncode != 0:
                subprocess.run(["umount", "-l", self.folder], capture_output=True, check=False)
            self.mounted = False
        return False


def scenario_read_only(player):
    user_folder = player.wine.user_folder()
    shutil.rmtree(user_folder, ignore_errors=True)
    player.seed_program_folder()
    with ReadOnly(player, player.program_dir):
        player.start_wine_program()
        player.playthrough().play("İpek")
        player.reach_best_list()
        player.wait(10, "the notice kayitUyari on the best list", player.notice_shows)
        player.screenshot("eniyiler-notice")
        player.log("eniyiler: the notice kayitUyari shows")
        player.leave_best_list(1, 0)  # the folder's faster game is listed with the own one
        player.expect_program_folder_untouched()
        player.log("the read-only folder's fare.bmp and fare1.bmp are unchanged")
    for file in ("fare.bmp", "fare1.bmp"):
        os.rename(os.path.join(player.folder, file + ".before"),
                  os.path.join(player.folder, "program-" + file + ".before"))
    player.expect_records(user_folder, "İpek")
    strays = [p for p in score_files_under(os.path.join(player.prefix, "drive_c", "users"))
              if not p.startswith(user_folder + "/")]
    if strays:
        raise Failure("score files elsewhere in the prefix: %s" % " ".join(strays))
    shutil.rmtree(user_folder, ignore_errors=True)


class Machine:
    """The places of an installed Tıkmaraton in a prefix, and the Windows commands run there."""

    def __init__(self, player):
        self.player = player
        drive = os.path.join(player.prefix, "drive_c")
        self.program = os.path.join(drive, "Program Files", "Tikmaraton")
        self.start_menu = os.path.join(drive, "ProgramData", "Microsoft", "Windows",
                                       "Start Menu", "Programs")
        self.data = os.path.join(drive, "ProgramData", "Tikmaraton")
        self.entries = {"Tıkmaraton.lnk": [], "Tıkmaraton Sonuçları.lnk": ["--report"]}

    def run(self, args, what):
        """Runs a Windows command of the prefix on the scenario's screen, from the scenario's
        folder, and waits for it and for everything it started (an uninstaller's copy of
        itself); returns its exit status and output."""
        env = dict(os.environ, DISPLAY=self.player.desktop.display,
                   WINEPREFIX=self.player.prefix)
        try:
            done = subprocess.run([self.player.wine.loader] + args, cwd=self.player.folder,
                                  stdin=subprocess.DEVNULL, capture_output=True, env=env,
                                  timeout=COMMAND_WAIT_S, check=False)
            subprocess.run([self.player.wine.server, "-w"], env=env, timeout=COMMAND_WAIT_S,
                           check=False)
        except subprocess.TimeoutExpired:
            raise Failure("%s: still running after %d s" % (what, COMMAND_WAIT_S)) from None
        output = (done.stdout + done.stderr).decode("utf-8", errors="replace")
        with open(os.path.join(self.player.folder, "commands.log"), "a", encoding="utf-8") as f:
            f.write("$ %s\n%s(exit status %d)\n" % (" ".join(args), output, done.returncode))
        return done.returncode, output

    def install(self, setup, *args):
        status, _ = self.run([setup, "/S"] + list(args), "the installer")
        if status != 0:
            raise Failure("%s /S exited with status %d (see commands.log)"
                          % (os.path.basename(setup), status))
        self.player.log("installed silently: %s /S %s" % (os.path.basename(setup),
                                                          " ".join(args)))

    def registry_entry(self):
        """The program's Add/Remove Programs entry (the 64-bit view), its values as Wine keeps
        them in system.reg (non-ASCII letters as \\x escapes); None when there is none."""
        key = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Tikmaraton]"
        with open(os.path.join(self.player.prefix, "system.reg"), encoding="utf-8",
                  errors="replace") as f:
            text = f.read()
        at = text.find(key)
        if at < 0:
            return None
        values = {}
        for line in text[at:].split("\n")[1:]:
            if line.startswith("["):
                break
            found = re.match(r'"([^"]+)"=(?:"(.*)"|dword:([0-9a-f]+))$', line)
            if found:
                values[found.group(1)] = found.group(2) if found.group(2) is not None \
                    else int(found.group(3), 16)
        return values

    def expect_installed(self, version, program_version):
        """The installer's version in Add/Remove Programs, the program's in its resources (a
        newer installer made for the test holds the same program)."""
        exe = os.path.join(self.program, "Tikmaraton.exe")
        if not os.path.isfile(exe):
            raise Failure("no Tikmaraton.exe in %s" % self.program)
        data = read_bytes(exe)
        for text in ("Tıkmaraton", program_version):
            if text.encode("utf-16-le") not in data:
                raise Failure("Tikmaraton.exe's version resources lack '%s'" % text)
        for name, arguments in self.entries.items():
            path = os.path.join(self.start_menu, name)
            if not os.path.isfile(path):
                raise Failure("no Start-menu entry '%s' for all users in %s"
                              % (name, self.start_menu))
            link = read_bytes(path)
            for text in ["Tikmaraton.exe"] + arguments:
                if text.encode() not in link and text.encode("utf-16-le") not in link:
                    raise Failure("the entry '%s' does not hold '%s'" % (name, text))
        entry = self.registry_entry()
        if entry is None:
            raise Failure("no Add/Remove Programs entry")
        expected = {"DisplayName": "T\\x131kmaraton", "DisplayVersion": version,
                    "DisplayIcon": "C:\\\\Program Files\\\\Tikmaraton\\\\Tikmaraton.exe,0",
                    "QuietUninstallString":
                        '\\"C:\\\\Program Files\\\\Tikmaraton\\\\Uninstall.exe\\" /S'}
        for name, value in expected.items():
            if entry.get(name) != value:
                raise Failure("Add/Remove Programs: %s is %r, not %r"
                              % (name, entry.get(name), value))
        self.player.log("installed %s: Tikmaraton.exe in Program Files (its version resources "
                        "say so), the entries %s for all users, Add/Remove Programs: %s %s"
                        % (version, " and ".join("'%s'" % n for n in self.entries),
                           entry["DisplayName"], entry["DisplayVersion"]))

    def expect_removed(self):
        if os.path.exists(self.program):
            raise Failure("%s is still there: %s"
                          % (self.program, " ".join(os.listdir(self.program))))
        for name in self.entries:
            if os.path.exists(os.path.join(self.start_menu, name)):
                raise Failure("the Start-menu entry '%s' is still there" % name)
        if self.registry_entry() is not None:
            raise Failure("the Add/Remove Programs entry is still there")
        self.player.log("uninstalled: the program, its two entries and its Add/Remove Programs "
                        "entry are gone")

    def scores(self):
        return {name: read_bytes(os.path.join(self.data, name))
                for name in ("fare.bmp", "fare1.bmp", "oyunlar.csv", "tikmaraton.conf")}


def setup_version(setup):
    found = re.search(r"Tikmaraton-([0-9]+\.[0-9]+\.[0-9]+)-setup\.exe$", setup)
    if not found:
        raise Failure("%s is not named Tikmaraton-<version>-setup.exe" % setup)
    return found.group(1)


def scenario_installed(player):
    setup = os.environ.get(SETUP_VARIABLE, "")
    newer = os.environ.get(NEWER_SETUP_VARIABLE, "")
    if not os.path.isfile(setup):
        raise Failure("no installer (%s=%s)" % (SETUP_VARIABLE, setup))
    player.wine.make_prefix(player.prefix, player.log)
    machine = Machine(player)
    machine.install(setup, "/SCOREFOLDER=" + LAB_SHARE)
    version = setup_version(setup)
    machine.expect_installed(version, version)
    setting = read_bytes(os.path.join(machine.data, "tikmaraton.conf"))
    expected = ('ScoreFolder="%s"\r\n' % LAB_SHARE).encode()
    if setting != expected:
        raise Failure("tikmaraton.conf holds %r, not %r" % (setting, expected))
    player.log("%%ProgramData%%\\Tikmaraton\\tikmaraton.conf names %s" % LAB_SHARE)

    # What the installed program read. Wine gives every file the account's own SID as its owner
    # and keeps no access list a program sets: the file is found and not trusted. A real
    # Windows trusts it (its owner Administrators, writable by them and SYSTEM alone).
    status, output = machine.run([INSTALLED_EXE, "--check"], "--check")
    lines = output.splitlines()
    first = next((line for line in lines if line.startswith("Ayar dosyası ")), "")
    if status != 0 or not first.startswith(
            "Ayar dosyası C:/ProgramData/Tikmaraton/tikmaraton.conf: "):
        raise Failure("--check (status %d) does not name the setting file: %s"
                      % (status, output))
    if "//server/share/tikmaraton" not in first and "kullanılamıyor" not in first:
        raise Failure("--check says neither the share nor why the file is not used: %s" % first)
    if "Sonraki oyunun yeri: bu bilgisayarın klasörü: C:/ProgramData/Tikmaraton" not in output \
            and "//server/share/tikmaraton" not in first:
        raise Failure("--check does not name %%ProgramData%%\\Tikmaraton as the next game's "
                      "place: %s" % output)
    player.log("--check: %s" % first)

    # A whole game, the installed program started from another folder.
    player.start([player.wine.loader, INSTALLED_EXE],
                 dict(os.environ, DISPLAY=player.desktop.display, WINEPREFIX=player.prefix),
                 cwd=player.folder, what="the installed Tikmaraton.exe under Wine")
    name = "Çağrı Işık"
    player.playthrough(on_entry=player.expect_window_icon).play(name)
    player.reach_best_list()
    player.leave_best_list(0, 1)
    player.expect_records(machine.data, name)
    player.expect_score_matches_wall_clock()
    strays = score_files_under(machine.program)
    if strays:
        raise Failure("score files beside the installed program: %s" % " ".join(strays))
    player.expect_user_folder_empty()

    report = os.path.join(player.prefix, "drive_c", "users", "Public", "rapor.html")
    status, output = machine.run([INSTALLED_EXE, "--report", "C:\\users\\Public\\rapor.html"],
                                 "--report")
    page = read_bytes(report) or b""
    if status != 0 or name.encode() not in page:
        raise Failure("--report (status %d) wrote no page with '%s' (%d bytes): %s"
                      % (status, name, len(page), output))
    player.log("--report from the installed program: %d bytes with the game" % len(page))

    kept = machine.scores()
    if newer:
        machine.install(newer)
        machine.expect_installed(setup_version(newer), version)
    else:
        machine.install(setup)
        machine.expect_installed(version, version)
    if machine.scores() != kept:
        raise Failure("the install over it changed the files of %s" % machine.data)
    player.log("installed over it: the scores and the setting are as they were")

    status, _ = machine.run(["C:\\Program Files\\Tikmaraton\\Uninstall.exe", "/S"],
                            "the uninstaller")
    if status != 0:
        raise Failure("Uninstall.exe /S exited with status %d" % status)
    machine.expect_removed()
    if machine.scores() != kept:
        raise Failure("the uninstaller changed the files of %s" % machine.data)
    player.log("uninstalled silently: %s keeps fare.bmp, fare1.bmp, oyunlar.csv and "
               "tikmaraton.conf" % machine.data)


def two_player(player, me, other, name, base):
    """Plays a game as name up to the last move (the last chip), waits for player other to be
    there too, then makes it at once and leaves the best list."""
    player.start_wine_program()
    run = player.playthrough()
    last = run.tasks[-1]
    run.play(name, until=last["screen"], moves=len(run.moves(last)) - 1)
    open(os.path.join(base, me + ".ready"), "w", encoding="utf-8").close()
    player.wait(300, "player %s to reach the last move too" % other,
                lambda: os.path.exists(os.path.join(base, other + ".ready")))
    run.go_on()
    now = player.t_last_drop / 1e9
    player.log("made the last move at %s.%03d" % (time.strftime("%H:%M:%S",
                                                                time.localtime(now)),
                                                  int(now * 1000) % 1000))
    player.reach_best_list()
    player.click_control("eniyiler", "cikis")
    player.expect_exit(20, "Çıkış on eniyiler")


def scenario_two_at_once(player):
    base = player.folder
    copy_folder(player.exe_folder, player.program_dir)
    outcome = {}

    def play(me, other, name, make):
        desktop = None
        one = None
        try:
            one, desktop = make()
            two_player(one, me, other, name, base)
            outcome[me] = True
        except Exception as e:  # noqa: BLE001 - reported below
            log("FAIL: %s" % e, "e2e[%s]" % me)
            if one is not None:
                one.diagnose()
            outcome[me] = False
        finally:
            if one is not None:
                one.stop()
            if desktop is not None:
                desktop.stop()
                player.wine.stop(one.prefix if one else None)

    def make(me, desktop, prefix):
        one = WinePlayer(player.wine, player.exe_folder, desktop, player.layout,
                         os.path.join(base, me), START_WAIT_S, SCREEN_WAIT_S, bus=player.bus,
                         prefix=prefix, tag="e2e[%s]" % me, figures=player.figures)
        one.program_dir = player.program_dir
        return one

    def make_a():
        return make("A", player.desktop, player.prefix), None

    def make_b():
        # A screen and a Wine prefix of its own (one wineserver shows every window of its
        # prefix on one display), the program folder shared: two PCs appending to one folder,
        # their locks meeting as the file's POSIX locks.
        prefix = os.path.join(base, "B-prefix")
        player.wine.make_prefix(prefix, lambda m: log(m, "e2e[B]"))
        desktop = Desktop(os.path.join(base, "B-desktop"), "openbox", player.desktop.width,
                          player.desktop.height, log=lambda m: log(m, "e2e[B]")).start()
        desktop.run(["setxkbmap", "tr"])
        return make("B", desktop, prefix), desktop

    threads = [threading.Thread(target=play, args=("A", "B", "Ayşe", make_a)),
               threading.Thread(target=play, args=("B", "A", "Oğuz", make_b))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for me in ("A", "B"):
        if not outcome.get(me):
            raise Failure("player %s failed (see %s)" % (me, os.path.join(base, me)))
    player.expect_records(player.program_dir, "Ayşe", "Oğuz")
    player.expect_user_folder_empty()


SCENARIOS = {
    "game": scenario_game,
    "game-paused": scenario_game_paused,
    "exit-x": scenario_exit_x,
    "exit-background": scenario_exit_background,
    "read-only": scenario_read_only,
    "two-at-once": scenario_two_at_once,
    "installed": scenario_installed,
}


def main(argv):
    if len(argv) < 3:
        print("usage: run_wine.sh <program folder> <tikmaraton-layout> <work folder> "
              "[scenario...]", file=sys.stderr)
        return 2
    exe_folder, tool, parent = argv[:3]
    scenarios = argv[3:] or list(ALL_SCENARIOS) + (
        ["installed"] if os.environ.get(SETUP_VARIABLE) else [])
    require_tools(["Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "setxkbmap",
                   "wineserver"])
    work = os.path.abspath(os.path.join(parent, "wine"))
    wine = Wine(work)
    if not os.access(wine.loader, os.X_OK):
        log("skipped: no wine64 loader (package wine64)")
        return 77
    os.makedirs(work, exist_ok=True)
    stale = os.path.join(work, "read-only", "program")
    if os.path.ismount(stale):
        subprocess.run(["umount", stale], check=False)
    for entry in os.listdir(work):
        path = os.path.join(work, entry)
        shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) \
            else os.remove(path)
    if not os.path.isfile(os.path.join(exe_folder, "Tikmaraton.exe")):
        log("FAIL: no Tikmaraton.exe in %s" % exe_folder)
        return 1
    exe_folder = os.path.abspath(exe_folder)
    if not os.access(tool, os.X_OK):
        log("FAIL: no layout tool at %s" % tool)
        return 1
    open(wine.figures, "w", encoding="utf-8").close()
    wine.environment()

    desktop = Desktop(work, "openbox", 800, 600)
    runner = Runner("wine", work)
    try:
        wine.make_prefix(wine.prefix)
        desktop.start()
        # Wine reads the keyboard layout once, when its first program starts.
        desktop.run(["setxkbmap", "tr"])
        layout = layouts.Layout(tool, 800, 600, keep_in=work)

        def player(folder, prefix=None):
            return WinePlayer(wine, exe_folder, desktop, layout, folder, START_WAIT_S,
                              SCREEN_WAIT_S, bus=os.environ["DBUS_SESSION_BUS_ADDRESS"],
                              figures=wine.figures, prefix=prefix)

        def fresh_machine(folder):
            # A PC of its own: a prefix where nothing was installed nor played before.
            return player(folder, os.path.join(folder, "prefix"))

        for name in scenarios:
            if name not in SCENARIOS:
                raise Failure("no scenario %s" % name)
            runner.run(name, SCENARIOS[name], fresh_machine if name == "installed" else player)
        status = runner.report()
        log("figures:")
        with open(wine.figures, encoding="utf-8") as f:
            for line in f.read().splitlines():
                log("  " + line)
        return status
    except Failure as e:
        log("FAIL: %s" % e)
        return 1
    finally:
        wine.stop()
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
