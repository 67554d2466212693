"""A game of Tıkmaraton played on a real X server, and the runner of a place's scenarios.

``Player`` is one scenario's run of the program: its folder (program folder, log, screenshots),
the program's process, its input (xdotool) and the checks of what the screen shows, each a
bounded poll. The game itself is played the one way, by ``playthrough.PlayThrough`` (see
``Player.playthrough``), from the tasks the layout lists. Every place and colour comes from the
program's own tables (``layout.Layout``). The only fixed pauses keep two presses on one spot
from making a double-click, and space the steps of a drag.

On every screen that comes up (``expect_screen``) the player checks that the desktop lists
exactly one window of the game, titled "Tıkmaraton", full screen, and that the game's colours
reach every edge of the screen, where no control (nor the stopwatch above a timed task) touches
it: no panel, dock or strip of desktop shows.

``run_scenarios`` runs scenarios one after the other, each failure ending only its own scenario
(with a screenshot, the window list and the program's last output left for diagnosis).
"""

import os
import shutil
import signal
import subprocess
import time
import traceback

from .playthrough import PlayThrough, now_ns
from .x import Failure, log as x_log, stays_for, wait_for

# The title of the game's one window.
GAME_TITLE = "Tıkmaraton"
# Two presses on one spot closer together than the double-click interval (Qt's default is
# 400 ms) would make a double-click; presses on different spots never do.
SAME_SPOT_GAP_S = 0.6
# How long a screen must stay as it is after a key press: far longer than the program takes to
# handle a key, even under the sanitizers.
KEY_HOLD_S = 1
# How soon the program must be gone after the window manager's close.
CLOSE_EXIT_S = 10
# How far the Score may lie from the wall-clock time the player measures (X and xdotool
# latency), in ms.
TIMING_TOLERANCE_MS = 250
# A faster game already in the score file, for the scenarios that start from a used folder.
SEED_NAME = "Ece"
SEED_SCORE = 1234

SANITIZER_MARKS = ("runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                   "ERROR: UndefinedBehaviorSanitizer")


class Player:
    """One scenario: the program on the desktop, played with xdotool.

    start_wait: the program's start-up; screen_wait: a change of screen (both in seconds,
    generous: a sanitizer build is slow). bus: the session bus the program is given (None: the
    program must launch none)."""

    def __init__(self, desktop, layout, folder, start_wait=90, screen_wait=30, bus=None,
                 tag="e2e", figures=None):
        self.desktop = desktop
        self.layout = layout
        self.folder = folder
        self.program_dir = os.path.join(folder, "program")
        self.start_wait = start_wait
        self.screen_wait = screen_wait
        self.bus = bus
        self.tag = tag
        self.figures = figures
        self.proc = None
        self.window = None
        self.front = None
        self.on_screen = None
        self.shots = 0
        self.last_shot = None
        self.last_picture = None
        self.last_press = {}
        self.t_tamam = self.t_tamam_sent = self.t_last_drop = 0
        self.score = None
        os.makedirs(folder, exist_ok=True)

    def log(self, message):
        x_log(message, self.tag)

    # ---- the process -----------------------------------------------------------------------

    @property
    def log_path(self):
        return os.path.join(self.folder, "tikmaraton.log")

    def start(self, cmd, env, cwd=None, what="tikmaraton"):
        """Starts the program (cmd) with its output in the scenario's log."""
        with open(self.log_path, "ab") as out:
            self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.STDOUT, env=env,
                                         cwd=cwd or self.folder)
        self.window = None
        self.log("%s started (pid %d)" % (what, self.proc.pid))
        return self.proc

    def program_env(self):
        """The program's environment: HOME and the XDG folders in the scenario's folder, so
        nothing reaches the real home folder; the platform chosen by the program itself; the
        session bus the desktop's (none on a bare window manager)."""
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in os.environ.items() if k not in (
            "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
            "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(DISPLAY=self.desktop.display, XDG_RUNTIME_DIR=runtime, HOME=home,
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def start_copy(self, program):
        """Copies the program into the scenario's program folder, where its score files land,
        and starts it from there."""
        os.makedirs(self.program_dir, exist_ok=True)
        copy = os.path.join(self.program_dir, "tikmaraton")
        shutil.copy2(program, copy)
        proc = self.start([copy], self.program_env())
        self.log("tikmaraton runs from %s" % self.program_dir)
        return proc

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def sanitizer_report(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return False
        return any(mark in text for mark in SANITIZER_MARKS)

    def expect_healthy(self):
        """The program still runs and has reported no sanitizer error so far."""
        if not self.running():
            raise Failure("the program is no longer running")
        if self.sanitizer_report():
            raise Failure("the program reported a sanitizer error")

    def expect_exit(self, seconds, what):
        """The program ends by itself within seconds, with exit status 0 and no sanitizer
        report."""
        try:
            status = self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure("%s: the program still runs %ss later" % (what, seconds)) from None
        self.proc = None
        if status != 0:
            raise Failure("%s: the program exited with status %d" % (what, status))
        if self.sanitizer_report():
            raise Failure("%s: the program reported a sanitizer error" % what)
        self.log("%s: the program exited by itself with status 0" % what)

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            try:
                self.proc.send_signal(signal.SIGCONT)
                self.proc.terminate()
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=30)
        self.proc = None

    def wait(self, seconds, what, probe):
        wait_for(seconds, what, probe, alive=self.running if self.proc else None)

    def pause(self, seconds):
        """Stops the program's process for a while (as a busy machine would)."""
        os.kill(self.proc.pid, signal.SIGSTOP)
        time.sleep(seconds)
        os.kill(self.proc.pid, signal.SIGCONT)

    # ---- diagnosis ---------------------------------------------------------------------------

    def diagnose(self):
        """Leaves a screenshot, the window list and the program's last output behind."""
        lines = []
        if self.desktop is not None and self.desktop.display:
            try:
                path = self.desktop.screenshot(os.path.join(self.folder, "failure.png"))
                lines.append("screenshot of the failure: %s" % path)
                lines.append("windows on display:\n" + self.desktop.describe_windows())
            except Exception as e:  # noqa: BLE001 - the diagnosis must not hide the failure
                lines.append("no screenshot: %s" % e)
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                tail = f.read().splitlines()[-30:]
            if tail:
                lines.append("last lines of the program output:\n" + "\n".join(tail))
        except OSError:
            pass
        for line in lines:
            self.log(line)

    # ---- the screen --------------------------------------------------------------------------

    def grab(self):
        return self.desktop.grab()

    def screenshot(self, name, picture=None):
        """Saves the screen (or the picture) as NN-NAME.png in the scenario's folder."""
        self.shots += 1
        path = os.path.join(self.folder, "%02d-%s.png" % (self.shots, name))
        picture = picture or self.grab()
        picture.save_png(path)
        self.last_shot, self.last_picture = path, picture
        self.log("screenshot %s" % path)
        return path

    def pixel_at(self, point):
        return self.grab().pixel(*point)

    def bare_is(self, screen, colour=None, picture=None):
        """The screen's free point shows its background (or colour)."""
        picture = picture or self.grab()
        return picture.pixel(*self.layout.free(screen)) == (colour or
                                                            self.layout.background(screen))

    def control_has_colour(self, screen, name, colour, picture=None):
        return (picture or self.grab()).has_colour(self.layout.rect(screen, name), colour)

    def tile_shown(self, screen, name, picture=None):
        """A tile is a blue ellipse around its digit: its point of the ellipse, left of the
        digit, is blue while the tile shows, the screen's background once hidden."""
        picture = picture or self.grab()
        return (picture.pixel(*self.layout.tile_point(screen, name))
                == self.layout.colours["tileEllipse"])

    def stopwatch_drawn(self, colour):
        """The stopwatch's digits show at their place, on its background of colour."""
        sure = self.layout.stopwatch()
        picture = self.grab()
        return (picture.has_colour(self.layout.rect(sure, "hn4"), self.layout.colour(sure, "hn4"))
                and picture.pixel(*self.layout.free(sure)) == colour)

    def stopwatch_hidden(self, picture=None):
        sure = self.layout.stopwatch()
        return not (picture or self.grab()).has_colour(self.layout.rect(sure, "hn4"),
                                                       self.layout.colour(sure, "hn4"))

    def message_shows(self, screen, name):
        """The message label's colour shows in its area."""
        return self.control_has_colour(screen, name, self.layout.colour(screen, name))

    def edge_colours(self, picture, screen=None):
        """The colours of the outermost rows and columns of the picture where no control of the
        screen (nor the stopwatch above it) touches them; with no screen, of the whole edges."""
        found = set()
        for segment in self.layout.edges(screen):
            found |= picture.colours(segment)
        return sorted(found)

    def expect_game_covers_screen(self, picture, screen, colour):
        """Every outermost row and column is the screen's colour wherever no control touches
        it, so no panel, dock or strip of desktop is left on any side."""
        colours = self.edge_colours(picture, screen)
        if colours != [colour]:
            raise Failure("%s: the screen's edges show %s…, not only %s (see %s)"
                          % (screen, " ".join(colours[:12]), colour, self.last_shot))

    # ---- the game's window -------------------------------------------------------------------

    def game_clients(self):
        """The game's windows among the desktop's clients (_NET_CLIENT_LIST)."""
        return [w for w in self.desktop.client_list()
                if self.desktop.window_pid(w) == self.proc.pid]

    def stage_mapped(self):
        """The game's one window is listed, mapped and full screen."""
        clients = self.game_clients()
        if not clients:
            return False
        self.window = clients[0]
        return self.desktop.window_geometry(self.window) == (0, 0, self.desktop.width,
                                                             self.desktop.height)

    def expect_one_window(self, what):
        """The desktop lists exactly one window of the game, titled GAME_TITLE, covering the
        screen at 0,0 in full-screen state, and no other window of the game is mapped."""
        clients = self.game_clients()
        if len(clients) != 1:
            raise Failure("%s: _NET_CLIENT_LIST holds %d windows of the game, not one"
                          % (what, len(clients)))
        if clients[0] != self.window:
            raise Failure("%s: the game's window changed" % what)
        title = self.desktop.window_title(self.window)
        if title != GAME_TITLE:
            raise Failure("%s: the window is titled '%s', not '%s'" % (what, title, GAME_TITLE))
        geometry = self.desktop.window_geometry(self.window)
        if geometry != (0, 0, self.desktop.width, self.desktop.height):
            raise Failure("%s: the window's geometry is '%s'" % (what, geometry))
        if "_NET_WM_STATE_FULLSCREEN" not in self.desktop.prop(self.window, "_NET_WM_STATE"):
            raise Failure("%s: the window is not in full-screen state" % what)
        others = [w for w in self.desktop.mapped_windows_of(self.proc.pid) if w != self.window]
        if others:
            raise Failure("%s: other windows of the game are mapped: %s"
                          % (what, " ".join(str(w) for w in others)))

    def has_focus(self):
        return self.desktop.focus() == self.window

    # ---- pointer and keyboard ----------------------------------------------------------------

    def xdotool(self, *args):
        self.desktop.xdotool(*args)

    def _spot_gap(self, point):
        """Waits until the last press on the spot lies SAME_SPOT_GAP_S back, then notes the new
        one."""
        gap = SAME_SPOT_GAP_S - (time.monotonic() - self.last_press.get(point, -1e9))
        if gap > 0:
            time.sleep(gap)
        self.last_press[point] = time.monotonic()

    def click_px(self, point, button=1):
        self._spot_gap(point)
        self.xdotool("mousemove", point[0], point[1], "mousedown", button, "mouseup", button)

    def click_control(self, screen, name, button=1):
        self.click_px(self.layout.centre(screen, name), button)

    def click_px_noted(self, point):
        """A click of the left button with the moments (ns) right before and right after it,
        the pointer moved there first."""
        self._spot_gap(point)
        self.xdotool("mousemove", point[0], point[1])
        before = now_ns()
        self.xdotool("mousedown", 1, "mouseup", 1)
        return before, now_ns()

    def double_click_px(self, point):
        """Two quick clicks of the left button, well within Qt's 400 ms."""
        self._spot_gap(point)
        self.xdotool("mousemove", point[0], point[1], "click", "--repeat", 2, "--delay", 80, 1)
        self.last_press[point] = time.monotonic()

    def double_click_control(self, screen, name):
        self.double_click_px(self.layout.centre(screen, name))

    def drag_px(self, start, end):
        """Presses the left button at start, moves in four steps to end and releases it there;
        returns as soon as the release has gone to the X server."""
        (fx, fy), (tx, ty) = start, end
        moves = []
        for k in (1, 2, 3, 4):
            moves += ["mousemove", fx + (tx - fx) * k // 4, fy + (ty - fy) * k // 4,
                      "sleep", "0.02"]
        self.xdotool("mousemove", fx, fy, "sleep", "0.02", "mousedown", 1, "sleep", "0.02",
                     *moves, "mouseup", 1)

    def type_text(self, text):
        """Types into the window that has the keyboard focus."""
        self.xdotool("type", "--delay", 40, "--", text)

    def close_window(self, how):
        """The window manager's close of the game's window: "wmctrl" (wmctrl -c with the title)
        or "alt+F4" pressed on the screen."""
        if how == "wmctrl":
            self.desktop.run(["wmctrl", "-c", GAME_TITLE])
        elif how == "alt+F4":
            self.xdotool("key", "alt+F4")
        else:
            raise Failure("close_window: unknown way %s" % how)
        self.log("closed the window with %s" % how)

    # ---- screens -----------------------------------------------------------------------------

    def screenshot_shows(self, name, point, colour):
        """Takes a picture of the screen; when its pixel at point has colour, keeps it as the
        screenshot NAME."""
        picture = self.grab()
        if picture.pixel(*point) != colour:
            return False
        self.screenshot(name, picture)
        return True

    def expect_screen(self, name, probe, what):
        """Waits for the screen NAME to be drawn in front, as probe() tells (what describes it),
        and takes pictures until one shows its background at its free point: the checks of the
        screen's edges (and the caller's) read that picture, so a screen that gives way to the
        next by itself is checked as it was. Then the one window of the game."""
        colour = self.layout.background(name)
        if self.front is None:
            self.wait(self.start_wait, "the game's window, full screen", self.stage_mapped)
        self.wait(self.screen_wait, "the %s screen in front (%s)" % (name, what), probe)
        at = self.layout.free(name)
        self.wait(self.screen_wait, "a screenshot with the %s screen's background at its bare "
                  "point %d %d" % (name, at[0], at[1]),
                  lambda: self.screenshot_shows(name, at, colour))
        self.front = name
        self.expect_game_covers_screen(self.last_picture, name, colour)
        self.expect_one_window(name)
        self.expect_healthy()
        self.log('%s: in front; one window "%s", full screen; the game\'s colours on every edge'
                 % (name, GAME_TITLE))
        if self.on_screen is not None:
            self.on_screen(name)

    def expect_bare_screen(self, name):
        self.expect_screen(name, lambda: self.bare_is(name), "its background at its bare point")

    def expect_stopwatch(self, colour):
        """The stopwatch is drawn in its place, above the task screen (of colour)."""
        self.wait(10, "the stopwatch drawn above %s" % self.front,
                  lambda: self.stopwatch_drawn(colour))

    def screen_unchanged(self, name):
        """The screen is still the one in front, as it was when it came up: its background at
        its bare point and, on the tile tasks, the first tile still shown. The result screen may
        give way to the best list by itself."""
        picture = self.grab()
        tiles = self.tiles(name)
        if tiles:
            return self.bare_is(name, picture=picture) and self.tile_shown(name, tiles[0],
                                                                          picture)
        if name == self.result_screen():
            return (self.bare_is(name, picture=picture)
                    or self.bare_is(self.best_list_screen(), picture=picture))
        return self.bare_is(name, picture=picture)

    def press_keys_on(self, name):
        """On every screen after the entry screen, Space, Return, and Tab then Space go to the
        game's window; none changes the screen in front (the entry screen's "Tamam" beneath would
        bring the click task back). Meant for on_screen."""
        if name == self.layout.chain()[0]:
            return
        shot, picture = self.last_shot, self.last_picture
        for keys in ("space", "Return", "Tab space"):
            self.xdotool("key", "--delay", 50, *keys.split())
            stays_for(KEY_HOLD_S, "%s: the screen in front changed after the key(s) %s"
                      % (name, keys), lambda: self.screen_unchanged(name))
            self.expect_healthy()
        self.screenshot(name + "-after-keys")
        # the checks after expect_screen read the screen as it came up
        self.last_shot, self.last_picture = shot, picture
        self.log("%s: Space, Return and Tab Space changed nothing" % name)

    # ---- the game's screens, by their places in the chain ------------------------------------

    def tiles(self, screen):
        """The tiles of a task's screen in the order they are hit; none on other screens."""
        return next((task.get("hits", []) for task in self.layout.tasks()
                     if task["screen"] == screen), [])

    def result_screen(self):
        return "bitis"

    def best_list_screen(self):
        return "eniyiler"

    # ---- the game ------------------------------------------------------------------------------

    def playthrough(self, **hooks):
        """The one way to play the game (playthrough.PlayThrough), with this place's hooks:
        every screen checked closely."""
        return PlayThrough(self, **hooks)

    def open_entry_screen(self):
        self.front = None
        self.expect_bare_screen("giris")
        self.wait(10, "the game's window to have the keyboard focus", self.has_focus)
        if not self.bus:
            self.expect_no_bus_launched()

    def expect_no_bus_launched(self):
        """Without a session bus the game starts none (dbus-launch --autolaunch would make it
        wait)."""
        out = subprocess.run(["pgrep", "-x", "dbus-launch"], capture_output=True, text=True,
                             check=False).stdout
        for pid in out.split():
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if ("DISPLAY=%s" % self.desktop.display).encode() in environ:
                raise Failure("a session bus was launched for the game (dbus-launch, pid %s)"
                              % pid)
        self.log("no session bus launched")

    def row_pixel_is(self, row, colour, picture):
        return picture.pixel(*self.layout.free_in("eniyiler", "hs(%d)" % row)) == colour

    def own_row_blinks(self, own, other):
        """The row frame hs(own) is yellow while hs(other) keeps its green."""
        picture = self.grab()
        return (self.row_pixel_is(own, self.layout.colours["rowBlink"], picture)
                and self.row_pixel_is(other, self.layout.control_background(
                    "eniyiler", "hs(%d)" % other), picture))

    def reach_best_list(self):
        """After the last task (its message seen by the play-through): the result screen
        covering the stopwatch, then the best list in front without the stopwatch."""
        self.expect_screen("bitis", lambda: True, "true")
        sure = self.layout.stopwatch()
        if (not self.stopwatch_hidden(self.last_picture)
                or self.last_picture.pixel(*self.layout.free(sure))
                != self.layout.background("bitis")):
            raise Failure("bitis: the stopwatch shows above the result screen (see %s)"
                          % self.last_shot)
        self.log("bitis: the result screen covers the stopwatch")
        self.expect_bare_screen("eniyiler")
        if not self.stopwatch_hidden():
            raise Failure("eniyiler: the stopwatch shows above the best list")

    def leave_best_list(self, own, other, how=None):
        """The own row of the best list blinks while the other keeps its colour; "Çıkış" (or
        the window manager's close how, see close_window) ends the program by itself."""
        self.wait(10, "the own row %d of the best list to blink" % (own + 1),
                  lambda: self.own_row_blinks(own, other))
        self.screenshot("eniyiler-blinking")
        self.log("eniyiler: row %d blinks" % (own + 1))
        if how:
            self.close_window(how)
            self.expect_exit(CLOSE_EXIT_S, "the window manager's close (%s) on eniyiler" % how)
            return
        self.click_control("eniyiler", "cikis")
        self.expect_exit(20, "Çıkış on eniyiler")

    def finish_game(self, own, other, how=None):
        self.reach_best_list()
        self.leave_best_list(own, other, how)

    # ---- shared by the play-throughs ---------------------------------------------------------

    def seed_score_files(self):
        """A faster game already in the program folder's score files."""
        os.makedirs(self.program_dir, exist_ok=True)
        for name, data in (("fare.bmp", "%s\r\n %s \r\n" % (SEED_NAME, SEED_SCORE)),
                           ("fare1.bmp", "%s\r\n %s \r\n\r\n" % (SEED_NAME, SEED_SCORE))):
            for path in (os.path.join(self.program_dir, name),
                         os.path.join(self.folder, name + ".before")):
                with open(path, "wb") as f:
                    f.write(data.encode())

    def expect_program_folder_untouched(self):
        """The program folder's score files and history are as they were before the game:
        absent, or byte for byte the seed."""
        for name in ("fare.bmp", "fare1.bmp", "oyunlar.csv"):
            before = os.path.join(self.folder, name + ".before")
            path = os.path.join(self.program_dir, name)
            if os.path.isfile(before):
                if read_bytes(before) != read_bytes(path):
                    raise Failure("%s was changed" % name)
            elif os.path.exists(path):
                raise Failure("%s was written" % name)

    def expect_score_matches_wall_clock(self):
        """The Score (hundredths) against the time from the "Tamam" click to the last drop."""
        wall_ms = (self.t_last_drop - self.t_tamam) // 1000000
        sent_ms = (self.t_last_drop - self.t_tamam_sent) // 1000000
        score_ms = self.score * 10
        diff = score_ms - wall_ms
        self.log("timing: Tamam click to the last drop %d ms by the wall clock (%d ms from the "
                 "click's return), Score %d = %d ms, difference %d ms (tolerance %d ms)"
                 % (wall_ms, sent_ms, self.score, score_ms, diff, TIMING_TOLERANCE_MS))
        if self.figures:
            with open(self.figures, "a", encoding="utf-8") as f:
                f.write("Score vs wall clock (%s): Score %d ms, wall clock %d ms, difference "
                        "%d ms\n" % (os.path.basename(self.folder), score_ms, wall_ms, diff))
        if abs(diff) > TIMING_TOLERANCE_MS:
            raise Failure("the Score is %d ms off the wall-clock time" % diff)

    def exit_by_x_during_first_task(self, name, moves=3):
        """From the start to the program's exit by the stopwatch's "X", a few moves into the
        first task."""
        run = self.playthrough()
        first = run.tasks[0]["screen"]
        run.play(name, until=first, moves=moves)
        self.screenshot(first + "-before-x")
        self.click_control(self.layout.stopwatch(), "cik")
        self.expect_exit(20, '"X" on the stopwatch during %s' % first)

    def exit_by_background_double_click(self, name, moves=3):
        """From the start to the program's exit by a double-click on the colour task's
        background, a few chips dropped."""
        run = self.playthrough()
        screen = run.task_of_kind("colour-drag")["screen"]
        run.play(name, until=screen, moves=moves)
        self.screenshot(screen + "-before-double-click")
        self.double_click_px(self.layout.free(screen))
        self.expect_exit(20, "a double-click on the background of %s" % screen)


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


# ---- the scenario runner ----------------------------------------------------------------------


class Runner:
    """Runs scenarios, each in a folder of its own under work; a failure ends only its own
    scenario. Results are named GROUP/NAME."""

    def __init__(self, group, work, prefix="e2e"):
        self.group = group
        self.work = work
        self.prefix = prefix
        self.results = []
        self.failed = False

    def folder(self, name):
        path = os.path.join(self.work, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def run(self, name, scenario, make_player, *args):
        """scenario(player, *args) with a fresh player (make_player(folder)); its program is
        stopped whatever happens."""
        x_log("==== scenario %s/%s" % (self.group, name), self.prefix)
        started = time.monotonic()
        player = make_player(self.folder(name))
        passed = False
        try:
            scenario(player, *args)
            passed = True
        except Failure as e:
            x_log("FAIL: %s" % e, self.prefix)
            player.diagnose()
        except Exception:  # noqa: BLE001 - a broken step fails its scenario, not the run
            x_log("FAIL: %s" % traceback.format_exc(), self.prefix)
            player.diagnose()
        finally:
            player.stop()
        seconds = int(time.monotonic() - started)
        if passed:
            self.results.append("PASS  %s/%s (%d s)" % (self.group, name, seconds))
        else:
            self.results.append("FAIL  %s/%s (%d s), see %s"
                                % (self.group, name, seconds, player.folder))
            self.failed = True
        x_log("==== scenario %s/%s: %s" % (self.group, name, "PASS" if passed else "FAIL"),
              self.prefix)
        return passed

    def report(self):
        x_log("results:", self.prefix)
        for line in self.results:
            x_log("  " + line, self.prefix)
        return 1 if self.failed else 0
