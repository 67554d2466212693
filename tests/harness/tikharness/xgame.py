"""Tıkmaraton on a real X server: Xvfb and openbox, the game's window, pixels, and a whole game.

``Desktop`` starts Xvfb (on a display it picks itself) with openbox on it and ends both.
``Layout`` reads every control's rectangle from the program's own tables (``tikmaraton-layout
WxH``) and finds bare points of a screen, where only its background shows. ``Game`` starts the
program from a copy in a program folder of its own, with HOME and the XDG folders in a temporary
folder, and plays it with xdotool: the name, the two number tasks, the digit sort and the colour
drag, up to the result screen and the best list. Every wait is a bounded poll of what the screen
shows; the only fixed pauses keep two presses on one spot from making a double-click.

The same steps, in shell, drive the play-throughs of tests/e2e (e2e_lib.sh); the colours and
the order of presses below are theirs.
"""

import os
import shutil
import signal
import subprocess
import time

# Background colours of the screens, and what shows on them.
GIRIS_BG = "#C0C0FF"
TASK_BG = "#FFFF80"
SAGSOL_BG = "#C0FFC0"
SURUKLE_BG = "#FFE0C0"
BITIS_BG = "#C0C0FF"
ENIYILER_BG = "#FFC0FF"
MESSAGE_RED = "#FF0000"
NOTICE_RED = "#C00000"  # the best list's notice (kayitUyari)
TILE_BLUE = "#0000FF"
ROW_BG = "#C0FFC0"
ROW_BLINK = "#FFFF00"

# Digit sort: presses that turn 6 9 1 8 3 4 2 5 7 into 1 ... 9, per digit place (topsay(i)).
SAGSOL_PRESSES = (5, 7, 2, 4, 2, 2, 5, 3, 2)
SAGSOL_BUTTONS = (3, 3, 1, 3, 1, 1, 1, 1, 1)  # 1 = left (raises), 3 = right (lowers)

# Colour drag: the chips k_<colour> go onto the frames h_<colour>.
COLOURS = ("sari", "kırmızı", "yeşil", "mavi", "pembe", "gri", "beyaz", "siyah")

# Two presses on one spot closer together than the double-click interval (Qt's 400 ms) would
# make a double-click.
SAME_SPOT_GAP_S = 0.6
POLL_S = 0.1


class Failure(AssertionError):
    """A step of the game did not happen as it should."""


def wait_for(seconds, what, probe, alive=None):
    """Polls probe() until it is true; raises Failure when seconds pass or alive() turns false."""
    deadline = time.monotonic() + seconds
    while True:
        if probe():
            return
        if alive is not None and not alive():
            raise Failure("the program exited while waiting for %s" % what)
        if time.monotonic() > deadline:
            raise Failure("timed out after %gs waiting for %s" % (seconds, what))
        time.sleep(POLL_S)


def process_alive(pid):
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def missing_tools():
    """The X tools this module needs that are not installed."""
    return [tool for tool in ("Xvfb", "openbox", "xdotool", "xprop", "import")
            if shutil.which(tool) is None]


# ---- the desktop --------------------------------------------------------------------------


class Desktop:
    """Xvfb of the given size on a free display, and openbox on it, until stop()."""

    def __init__(self, work, width=800, height=600):
        self.work = work
        self.width = width
        self.height = height
        self.display = None
        self.xvfb = None
        self.wm = None

    def start(self):
        read_end, write_end = os.pipe()
        with open(os.path.join(self.work, "xvfb.log"), "wb") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 "%dx%dx24" % (self.width, self.height), "-dpi", "96", "-nolisten", "tcp"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                pass_fds=(write_end,), start_new_session=True)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()  # Xvfb writes the number once it listens
        if not number:
            self.stop()
            raise Failure("Xvfb did not start (see %s/xvfb.log)" % self.work)
        self.display = ":" + number.decode()
        home = os.path.join(self.work, "desktop")
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ, DISPLAY=self.display, HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_DIRS="/etc/xdg", NO_AT_BRIDGE="1")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        with open(os.path.join(self.work, "openbox.log"), "wb") as log:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT, env=env,
                                       start_new_session=True)
        wait_for(30, "openbox to manage the screen", self._wm_ready)
        return self

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def env(self):
        return dict(os.environ, DISPLAY=self.display)

    def run(self, cmd, check=True, binary=False):
        """Runs an X tool on this display; its standard output."""
        done = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True,
                              env=self.env(), timeout=30, check=False)
        if check and done.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(cmd), done.stderr.decode(errors="replace")))
        return done.stdout if binary else done.stdout.decode(errors="replace")

    def grab(self):
        """The whole screen now."""
        data = self.run(["import", "-window", "root", "-depth", "8", "rgb:-"], binary=True)
        if len(data) != self.width * self.height * 3:
            raise Failure("a screen grab of %d bytes, not %d"
                          % (len(data), self.width * self.height * 3))
        return Picture(data, self.width, self.height)

    def screenshot(self, path):
        self.run(["import", "-window", "root", path])
        return path

    def pids(self):
        """The desktop's own processes."""
        return [proc.pid for proc in (self.xvfb, self.wm) if proc is not None]

    def stop(self):
        for proc in (self.wm, self.xvfb):
            if proc is None or proc.poll() is not None:
                continue
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except OSError:
                pass
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait(timeout=5)
        self.wm = self.xvfb = None


class Picture:
    """A grab of the screen: 8-bit RGB, row by row."""

    def __init__(self, data, width, height):
        self.data = data
        self.width = width
        self.height = height

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return "#%02X%02X%02X" % tuple(self.data[at:at + 3])

    def has_colour(self, rect, colour):
        """Some pixel of the rectangle (x, y, w, h) has the colour exactly."""
        x, y, w, h = rect
        want = bytes.fromhex(colour[1:])
        for row in range(max(y, 0), min(y + h, self.height)):
            start = (row * self.width + max(x, 0)) * 3
            end = (row * self.width + min(x + w, self.width)) * 3
            line = self.data[start:end]
            at = line.find(want)
            while at >= 0:
                if at % 3 == 0:
                    return True
                at = line.find(want, at + 1)
        return False


# ---- the layout ---------------------------------------------------------------------------


class Layout:
    """Every control's rectangle on a stage of the screen's size, from the program's tables."""

    def __init__(self, layout_tool, width, height, keep_in=None):
        out = subprocess.run([layout_tool, "%dx%d" % (width, height)], stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=60, check=False,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if out.returncode != 0:
            raise Failure("%s %dx%d failed: %s" % (layout_tool, width, height,
                                                   out.stderr.decode(errors="replace")))
        text = out.stdout.decode()
        if keep_in:
            with open(os.path.join(keep_in, "layout-%dx%d.txt" % (width, height)), "w",
                      encoding="utf-8") as f:
                f.write(text)
        self.rows = []
        self.rects = {}
        for line in text.splitlines():
            screen, name, x, y, w, h = line.split()
            rect = (int(x), int(y), int(w), int(h))
            self.rows.append((screen, name, rect))
            self.rects[(screen, name)] = rect
        if ("giris", "tamam") not in self.rects:
            raise Failure("no giris/tamam in the layout of %s" % layout_tool)
        self._bare = {}

    def rect(self, screen, name):
        try:
            return self.rects[(screen, name)]
        except KeyError:
            raise Failure("the layout has no control %s on %s" % (name, screen)) from None

    def centre(self, screen, name):
        x, y, w, h = self.rect(screen, name)
        return x + w // 2, y + h // 2

    def bare_point(self, screen, inside="", with_layers=("sure",)):
        """A point of the screen (or of the control inside) that no control covers, nor the
        layers with_layers above it, as far as possible from every control."""
        key = (screen, inside, tuple(with_layers))
        if key in self._bare:
            return self._bare[key]
        region = self.rect(screen, inside or screen)
        others = [(rect, name.startswith("Shape")) for s, name, rect in self.rows
                  if (s == screen and name not in (screen, inside)) or s in with_layers]

        def dist(px, py, rect, shape):
            x, y, w, h = rect
            dx = x - px if px < x else (px - x - w + 1 if px >= x + w else 0)
            dy = y - py if py < y else (py - y - h + 1 if py >= y + h else 0)
            if shape and dx == 0 and dy == 0:  # inside an outline: to its nearest edge
                return min(px - x, x + w - 1 - px, py - y, y + h - 1 - py)
            return max(dx, dy)

        rx, ry, rw, rh = region
        step = max(2, max(rw, rh) // 160)
        best, point = -1, None
        for py in range(ry + 1, ry + rh - 1, step):
            for px in range(rx + 1, rx + rw - 1, step):
                m = min(px - rx, rx + rw - 1 - px, py - ry, ry + rh - 1 - py)
                for rect, shape in others:
                    if m <= best:
                        break
                    m = min(m, dist(px, py, rect, shape))
                if m > best:
                    best, point = m, (px, py)
        if best < 3:
            raise Failure("no bare point on %s %s" % (screen, inside))
        self._bare[key] = point
        return point


# ---- the game -----------------------------------------------------------------------------


def sagsol_order():
    """The digit sort's 32 presses: the digit with the most presses left that was not among
    the last three pressed, so that presses on one digit lie far apart."""
    left = list(SAGSOL_PRESSES)
    recent = []
    order = []
    while sum(left):
        best = -1
        for i, n in enumerate(left):
            if n and i not in recent and (best < 0 or n > left[best]):
                best = i
        if best < 0:
            best = next(i for i, n in enumerate(left) if n)
        order.append(best)
        left[best] -= 1
        recent = [best] + recent[:2]
    return order


class Game:
    """One run of the program on the desktop, played with xdotool."""

    START_WAIT_S = 90  # the program's start-up (a sanitizer build is slow)
    SCREEN_WAIT_S = 30  # a change of screen

    def __init__(self, desktop, layout, program, folder, log=print):
        self.desktop = desktop
        self.layout = layout
        self.folder = folder  # the scenario's folder: program folder, home, log, shots
        self.program_dir = os.path.join(folder, "program")
        self.program = program
        self.log = log
        self.proc = None
        self.window = None
        self.last_press = {}
        self.shots = 0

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
        self.log_path = os.path.join(self.folder, "tikmaraton.log")
        with open(self.log_path, "ab") as log:
            self.proc = subprocess.Popen([copy], stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT, env=env, cwd=self.folder)
        self.window = None
        self.last_press = {}
        self.log("tikmaraton started (pid %d) from %s" % (self.proc.pid, self.program_dir))
        return self

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait(self, seconds, what, probe):
        wait_for(seconds, what, probe, alive=self.running)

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

    # -- the screen --

    def screenshot(self, name):
        self.shots += 1
        path = os.path.join(self.folder, "%02d-%s.png" % (self.shots, name))
        self.desktop.screenshot(path)
        self.log("screenshot %s" % path)
        return path

    def pixel_is(self, point, colour):
        return self.desktop.grab().pixel(*point) == colour

    def bare_is(self, screen, colour):
        return self.pixel_is(self.layout.bare_point(screen), colour)

    def control_has_colour(self, screen, name, colour):
        return self.desktop.grab().has_colour(self.layout.rect(screen, name), colour)

    def tile_shown(self, screen, name):
        # A tile is a blue ellipse around its digit; 13 % in from the left, halfway down lies in
        # the ellipse and left of the digit.
        x, y, w, h = self.layout.rect(screen, name)
        return self.pixel_is((x + w * 13 // 100, y + h // 2), TILE_BLUE)

    def _window_shown(self):
        out = self.desktop.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(self.proc.pid)], check=False).split()
        if not out:
            return False
        self.window = out[0]
        return True

    def _focused(self):
        return self.desktop.run(["xdotool", "getwindowfocus"], check=False).strip() == self.window

    # -- input --

    def xdotool(self, *args):
        self.desktop.run(["xdotool"] + [str(a) for a in args])

    def _spot_gap(self, point):
        last = self.last_press.get(point, 0.0)
        gap = SAME_SPOT_GAP_S - (time.monotonic() - last)
        if gap > 0:
            time.sleep(gap)
        self.last_press[point] = time.monotonic()

    def click(self, screen, name, button=1):
        point = self.layout.centre(screen, name)
        self._spot_gap(point)
        self.xdotool("mousemove", point[0], point[1], "mousedown", button, "mouseup", button)

    def double_click(self, screen, name):
        point = self.layout.centre(screen, name)
        self._spot_gap(point)
        self.xdotool("mousemove", point[0], point[1], "click", "--repeat", 2, "--delay", 80, 1)
        self.last_press[point] = time.monotonic()

    def drag(self, start, end):
        (fx, fy), (tx, ty) = start, end
        moves = []
        for k in (1, 2, 3, 4):
            moves += ["mousemove", fx + (tx - fx) * k // 4, fy + (ty - fy) * k // 4,
                      "sleep", "0.02"]
        self.xdotool("mousemove", fx, fy, "sleep", "0.02", "mousedown", 1, "sleep", "0.02",
                     *moves, "mouseup", 1)

    # -- the play --

    def expect_screen(self, screen, colour, seconds=None):
        self.wait(seconds or self.SCREEN_WAIT_S, "the %s screen in front" % screen,
                  lambda: self.bare_is(screen, colour))

    def enter(self, name):
        """The entry screen: types the name, presses "Tamam"."""
        self.wait(self.START_WAIT_S, "the game's window", self._window_shown)
        self.expect_screen("giris", GIRIS_BG, self.START_WAIT_S)
        self.wait(10, "the game's window to have the keyboard focus", self._focused)
        self.xdotool("type", "--delay", 40, "--", name)
        self.click("giris", "tamam")
        self.log("typed \"%s\" and pressed Tamam" % name)

    def play_number_task(self, screen, double):
        self.wait(self.SCREEN_WAIT_S, "the %s screen's first tile" % screen,
                  lambda: self.tile_shown(screen, "sayim(0)"))
        for i in range(9):
            tile = "sayim(%d)" % i
            self.wait(10, "tile %d of %s to show" % (i + 1, screen),
                      lambda: self.tile_shown(screen, tile))
            if double:
                self.double_click(screen, tile)
            else:
                self.click(screen, tile)
            self.wait(10, "tile %d of %s to vanish after its hit" % (i + 1, screen),
                      lambda: not self.tile_shown(screen, tile))
        self.log("%s: the nine tiles hit in order" % screen)

    def play_sagsol(self):
        self.expect_screen("sagsol", SAGSOL_BG)
        order = sagsol_order()
        for digit in order:
            self.click("sagsol", "topsay(%d)" % digit, SAGSOL_BUTTONS[digit])
        self.wait(10, "\"Bravo doğru sıralama bu işte\" on sagsol",
                  lambda: self.control_has_colour("sagsol", "uyari", MESSAGE_RED))
        self.log("sagsol: the digits sorted with %d presses" % len(order))

    def play_surukle(self):
        self.expect_screen("surukle", SURUKLE_BG)
        for colour_name in COLOURS:
            chip = self.layout.centre("surukle", "k_" + colour_name)
            frame = self.layout.centre("surukle", "h_" + colour_name)
            colour = self.desktop.grab().pixel(*chip)
            if colour == SURUKLE_BG:
                raise Failure("surukle: no chip k_%s to drag" % colour_name)
            self.drag(chip, frame)

            def dropped():
                picture = self.desktop.grab()
                return picture.pixel(*chip) == SURUKLE_BG and picture.pixel(*frame) == colour

            self.wait(10, "k_%s dropped on h_%s" % (colour_name, colour_name), dropped)
        self.log("surukle: the eight chips dropped on their frames")

    def play_to_result(self, name):
        """A whole game from the entry screen to the result screen in front; returns the
        moment the result screen was seen (time.monotonic())."""
        self.enter(name)
        self.play_number_task("tek", double=False)
        self.play_number_task("cift", double=True)
        self.play_sagsol()
        self.play_surukle()
        self.wait(self.SCREEN_WAIT_S, "the result screen (bitis) in front",
                  lambda: self.bare_is("bitis", BITIS_BG))
        seen = time.monotonic()
        self.log("bitis: the result screen is in front")
        return seen

    def best_list_shown(self):
        return self.bare_is("eniyiler", ENIYILER_BG)

    def notice_shown(self):
        return self.control_has_colour("eniyiler", "kayitUyari", NOTICE_RED)

    def leave(self, seconds=20):
        """Presses "Çıkış" on the best list; returns (exit status, seconds to the exit)."""
        self.click("eniyiler", "cikis")
        return self.wait_exit(seconds, "Çıkış on eniyiler")
