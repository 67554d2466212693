"""A whole game of Tıkmaraton on Xvfb and openbox, for the lab-share games (lab_share_game.py).

``Desktop`` is the bare window manager of ``tikharness.x`` (Xvfb of the given size, openbox).
``Layout`` is ``tikharness.layout.Layout``: every place and colour from the program's own tables
(``tikmaraton-layout --json``), with ``bare_point`` for a screen's free point. ``Game`` is a
``tikharness.play.Player`` that starts the program from a copy in a program folder of its own,
with HOME and the XDG folders in the scenario's folder and whatever else the scenario adds to
its environment (its own setting file, ``tikharness.labsetting``), and plays it the one way
(``tikharness.playthrough``, with xdotool) up to the result screen and the best list. Its checks
(``QuickChecks``) wait only for what the game must show while its lab folder misbehaves; the
play-throughs of tikharness.e2e check every screen more closely.
"""

import argparse
import os
import shutil
import signal
import subprocess
import time

from . import layout as layouts
from . import play, x
from .playthrough import Checks, PlayThrough
from .x import Failure, Picture, process_alive, wait_for

__all__ = ["Desktop", "Failure", "Game", "Layout", "Picture", "QuickChecks", "SKIP", "Skip",
           "missing_tools", "process_alive", "read_bytes", "require_whole_games", "scenario_main",
           "wait_for"]

SAME_SPOT_GAP_S = play.SAME_SPOT_GAP_S
POLL_S = x.POLL_S
read_bytes = play.read_bytes

# The exit status that tells CTest a test was skipped.
SKIP = 77


class Skip(Exception):
    """The test cannot run on this machine: it ends with SKIP, saying why."""


def require_whole_games(program, layout_tool):
    """Raises Skip unless whole games can be played here: both programs and the X tools."""
    for tool in (program, layout_tool):
        if not os.access(tool, os.X_OK):
            raise Skip("no program at %s" % tool)
    missing = missing_tools()
    if missing:
        raise Skip("missing %s (packages xvfb openbox xdotool x11-utils imagemagick)"
                   % " ".join(missing))


def scenario_main(doc, scenarios, check, log, prepare=None):
    """The command line of a script of whole-game scenarios: the program, the layout tool, the
    work folder and --scenario NAME (repeatable; all by default). Runs
    check(program, layout_tool, work, names), which returns (name, passed, seconds) per scenario,
    and ends with the closing line "N passed, N failed"; a signal ends it through the scripts'
    own clean-up. Returns the exit status."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("program", help="the tikmaraton executable")
    parser.add_argument("layout_tool", help="the tikmaraton-layout executable")
    parser.add_argument("work", help="the folder for the scenarios' files and screenshots")
    parser.add_argument("--scenario", action="append", choices=list(scenarios),
                        help="run only this scenario (repeatable); all by default")
    args = parser.parse_args()

    def stop(signum, _frame):
        raise SystemExit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    if prepare is not None:
        prepare()
    try:
        results = check(os.path.abspath(args.program), os.path.abspath(args.layout_tool),
                        os.path.abspath(args.work), args.scenario or list(scenarios))
    except Skip as why:
        log("skipped: %s" % why)
        return SKIP
    for name, passed, took in results:
        log("  %s  %s (%.0fs)" % ("PASS" if passed else "FAIL", name, took))
    passed = sum(1 for _, ok, _ in results if ok)
    print("%d passed, %d failed" % (passed, len(results) - passed))
    return 0 if passed == len(results) else 1


def missing_tools():
    """The X tools this module needs that are not installed."""
    return x.missing(("Xvfb", "openbox", "xdotool", "xprop", "import"))


class Desktop(x.Desktop):
    """Xvfb of the given size on a free display, and openbox on it, until stop()."""

    def __init__(self, work, width=800, height=600):
        super().__init__(work, "openbox", width, height, log=lambda message: None)


class Layout(layouts.Layout):
    """Every control's place and colour on a stage of the screen's size."""

    def bare_point(self, screen, inside=""):
        """A point of the screen (or inside the control) where only its background shows."""
        return self.free_in(screen, inside) if inside else self.free(screen)


class QuickChecks(Checks):
    """What a game must show as it goes, and no more: the game's window, each screen in front
    (its background, or its first tile), each task's message; no screenshot, no check of the
    window's state, its edges or the stopwatch."""

    def entry_screen(self):
        game = self.player
        game.wait(game.START_WAIT_S, "the game's window", game.window_shown)
        game.expect_background(game.layout.chain()[0], game.START_WAIT_S)
        game.wait(10, "the game's window to have the keyboard focus", game.has_focus)

    def name_typed(self, name):
        pass

    def task_screen(self, task, probe, what):
        game = self.player
        game.wait(game.SCREEN_WAIT_S, "the %s screen in front (%s)" % (task["screen"], what),
                  probe)

    def task_done(self, task, what):
        game = self.player
        screen = task["screen"]
        game.wait(10, "the message %s on %s" % (task["message"], screen),
                  lambda: game.message_shows(screen, task["message"]))
        game.log("%s: %s" % (screen, what))


class Game(play.Player):
    """One run of the program on the desktop, played with xdotool."""

    START_WAIT_S = 90  # the program's start-up (a sanitizer build is slow)
    SCREEN_WAIT_S = 30  # a change of screen

    def __init__(self, desktop, layout, program, folder, log=print, env=None):
        super().__init__(desktop, layout, folder, self.START_WAIT_S, self.SCREEN_WAIT_S)
        self.program = program
        self._log = log
        self.extra_env = dict(env or {})

    def log(self, message):
        self._log(message)

    # -- the process --

    def start(self):
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(self.program_dir, exist_ok=True)
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        copy = os.path.join(self.program_dir, "tikmaraton")
        if not os.path.exists(copy):
            shutil.copy2(self.program, copy)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and k not in (
                   "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                   "QT_FONT_DPI", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(DISPLAY=self.desktop.display, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env.update(self.extra_env)
        with open(self.log_path, "ab") as out:
            self.proc = subprocess.Popen([copy], stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.STDOUT, env=env, cwd=self.folder)
        self.window = None
        self.last_press = {}
        self.log("tikmaraton started (pid %d) from %s" % (self.proc.pid, self.program_dir))
        return self

    def wait_exit(self, seconds, what):
        """The program ends by itself within seconds; returns (status, seconds taken)."""
        started = time.monotonic()
        try:
            status = self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure("%s: the program still runs %gs later" % (what, seconds)) from None
        return status, time.monotonic() - started

    def stop(self):
        if self.running():
            self.proc.kill()
            self.proc.wait(timeout=30)

    # -- the screen and the input --

    def pixel_is(self, point, colour):
        return self.pixel_at(point) == colour

    def click(self, screen, name, button=1):
        self.click_control(screen, name, button)

    def window_shown(self):
        """A window of the game is mapped (the one it has)."""
        shown = self.desktop.mapped_windows_of(self.proc.pid)
        if not shown:
            return False
        self.window = shown[0]
        return True

    # -- the play --

    def expect_background(self, screen, seconds=None):
        self.wait(seconds or self.SCREEN_WAIT_S, "the %s screen in front" % screen,
                  lambda: self.bare_is(screen))

    def playthrough(self, **hooks):
        """The one way to play the game, with QuickChecks unless the hooks say otherwise."""
        hooks.setdefault("checks", QuickChecks(self))
        return PlayThrough(self, **hooks)

    def play_to_result(self, name, **hooks):
        """A whole game from the entry screen to the result screen in front; returns the
        moment the result screen was seen (time.monotonic())."""
        self.playthrough(**hooks).play(name)
        return self.wait_result()

    def wait_result(self):
        """The result screen in front; returns the moment it was seen (time.monotonic())."""
        screen = self.result_screen()
        self.wait(self.SCREEN_WAIT_S, "the result screen (%s) in front" % screen,
                  lambda: self.bare_is(screen))
        seen = time.monotonic()
        self.log("%s: the result screen is in front" % screen)
        return seen

    def best_list_shown(self):
        return self.bare_is("eniyiler")

    def notice_shown(self):
        return self.message_shows("eniyiler", "kayitUyari")

    def leave(self, seconds=20):
        """Presses "Çıkış" on the best list; returns (exit status, seconds to the exit)."""
        self.click("eniyiler", "cikis")
        return self.wait_exit(seconds, "Çıkış on eniyiler")
