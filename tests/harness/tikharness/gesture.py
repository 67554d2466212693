"""Touch delivered the way the classroom board's gesture service delivers it, on a real X server.

On the board's system a gesture service holds the touch screen and passes each touch on to the
programs in its own way (version 3.x, default settings):

- every touch-down is held back; a touch that lifts within the threshold (20 units on a
  3840 x 2160 scale: 10 px on a 1920 x 1080 screen) reaches the program at the lift, down and
  up together;
- a touch that moves past the threshold is let through at that moment (its down and the moves
  so far), then live;
- a touch held 500 ms within the threshold becomes a right click (a real button-3 press and
  release, 30 ms, at the touch's place) and the touch itself is dropped: neither its down nor
  its lift reaches the program;
- a touch held 500 ms and then moved past the threshold has its down and moves let through but
  its lift dropped; the X server then ignores the next touch-down on that touch's slot and
  carries the next touch's moves and lift on the old touch;
- a program opts out of the right click while a file named after its process id is in the
  service's folder (/run/etap/right-click/disable/), looked at the 500 ms mark: the touch then
  stays held back as before and lifts as a tap or goes on as a drag, its lift delivered.

Pieces:

``ServiceRules``   those decisions, plain logic over one finger's touches and their instants (ms),
                   returning what reaches the X server: ("begin"|"update"|"end", x, y) on the
                   touch's slot, or ("right-click", x, y).
``TouchScreen``    the X server's touch screen: Xorg's ``inputtest`` input driver as a direct
                   touch device, fed over its socket (protocol 1.1 of
                   xf86-input-inputtest-protocol.h).
``BoardDesktop``   Xorg with the dummy video driver at the board's size, that touch screen (one
                   connection for the server's life), and a desktop of ``tikharness.x`` on it
                   (openbox, xfce, tint2, cinnamon).
``GestureService`` the rules played onto the touch screen and XTest (xdotool) on the script's
                   own clock: each step of a finger at its instant, the decisions taken from the
                   script's instants (a hold of 499 ms is one, whatever the machine's load), the
                   events sent when the wall clock reaches them.
``TouchProbe``     ``xinput test-xi2 --root``: what the X server delivered, for the checks of the
                   delivery itself when no program takes the touches.

The opt-out folder is the service's by default; a test names its own (``opt_out_folder``), and
gives the same one to the game through TIKMARATON_RIGHT_CLICK_FOLDER, which a program started
with its user's rights only honours.
"""

import ctypes
import math
import os
import shutil
import socket
import subprocess
import threading
import time
import traceback

from . import x, xgame
from .x import Failure, stop_popen

SERVICE_FOLDER = "/run/etap/right-click/disable"
# The variable that names a test's folder to the game in place of the service's.
GAME_FOLDER_VARIABLE = "TIKMARATON_RIGHT_CLICK_FOLDER"

HOLD_MS = 500
THRESHOLD_UNITS = 20
UNITS_SCALE = (3840, 2160)
RIGHT_CLICK_S = 0.03

# XI2 touch event types, as the inputtest protocol takes them.
XI_TOUCH_BEGIN, XI_TOUCH_UPDATE, XI_TOUCH_END = 18, 19, 20
TOUCH_TYPES = {"begin": XI_TOUCH_BEGIN, "update": XI_TOUCH_UPDATE, "end": XI_TOUCH_END}


def threshold_px(width, height):
    """The threshold in pixels of a screen of that size, on each axis."""
    return (THRESHOLD_UNITS * width / UNITS_SCALE[0], THRESHOLD_UNITS * height / UNITS_SCALE[1])


# ---- the service's decisions ----------------------------------------------------------------


class ServiceRules:
    """The gesture service's decisions for the fingers of one touch screen of width x height.

    opted_out(): whether the program under the touch has its file in the folder now (asked at
    the 500 ms mark only). Each call takes the instant (ms) of what the finger did and returns
    the list of what reaches the X server, in order."""

    HELD, LIVE, CLICKED, CLICKED_LIVE = "held", "live", "clicked", "clicked-live"

    def __init__(self, width, height, opted_out):
        self.scale = (UNITS_SCALE[0] / width, UNITS_SCALE[1] / height)
        self.opted_out = opted_out
        self.fingers = {}

    def _units(self, a, b):
        return math.hypot((a[0] - b[0]) * self.scale[0], (a[1] - b[1]) * self.scale[1])

    def due(self, slot):
        """The instant of the finger's 500 ms mark, or None when it is passed or moot."""
        f = self.fingers.get(slot)
        if f is None or f["state"] != self.HELD or f["hold_seen"]:
            return None
        return f["at"] + HOLD_MS

    def tick(self, slot, ms):
        """The finger rests at ms: the 500 ms mark, when it has come."""
        f = self.fingers.get(slot)
        mark = self.due(slot)
        if mark is None or ms < mark:
            return []
        f["hold_seen"] = True
        if self.opted_out():
            return []
        f["state"] = self.CLICKED
        return [("right-click",) + f["last"]]

    def down(self, slot, point, ms):
        self.fingers[slot] = {"state": self.HELD, "at": ms, "origin": point, "last": point,
                              "pending": [("begin",) + point], "hold_seen": False}
        return []

    def move(self, slot, point, ms):
        out = self.tick(slot, ms)
        f = self.fingers[slot]
        f["last"] = point
        if f["state"] in (self.LIVE, self.CLICKED_LIVE):
            return out + [("update",) + point]
        f["pending"].append(("update",) + point)
        if self._units(point, f["origin"]) <= THRESHOLD_UNITS:
            return out
        f["state"] = self.LIVE if f["state"] == self.HELD else self.CLICKED_LIVE
        pending, f["pending"] = f["pending"], []
        return out + pending

    def up(self, slot, point, ms):
        out = self.tick(slot, ms)
        f = self.fingers.pop(slot)
        if f["state"] == self.HELD:
            return out + f["pending"] + [("end",) + point]
        if f["state"] == self.LIVE:
            return out + [("end",) + point]
        return out  # a right click took it, or its lift is dropped after the click


# ---- the X server's touch screen --------------------------------------------------------------

MAX_VALUATORS = 64
AXIS_MAX = 65535.0


class _Header(ctypes.Structure):
    _fields_ = [("length", ctypes.c_uint32), ("type", ctypes.c_int32)]


class _Valuators(ctypes.Structure):
    _fields_ = [("has_unaccelerated", ctypes.c_uint32),
                ("mask", ctypes.c_uint8 * ((MAX_VALUATORS + 7) // 8)),
                ("valuators", ctypes.c_double * MAX_VALUATORS),
                ("unaccelerated", ctypes.c_double * MAX_VALUATORS)]


class _ClientVersion(ctypes.Structure):
    _fields_ = [("header", _Header), ("major", ctypes.c_uint16), ("minor", ctypes.c_uint16)]


class _WaitForSync(ctypes.Structure):
    _fields_ = [("header", _Header)]


class _Touch(ctypes.Structure):
    _fields_ = [("header", _Header), ("touchid", ctypes.c_uint32),
                ("touch_type", ctypes.c_uint32), ("valuators", _Valuators)]


EVENT_CLIENT_VERSION, EVENT_WAIT_FOR_SYNC, EVENT_TOUCH = 0, 1, 6
RESPONSE_SERVER_VERSION, RESPONSE_SYNC_FINISHED = 0, 1


class TouchScreen:
    """The inputtest driver's socket: touches at screen pixels, and a sync with the server."""

    def __init__(self, path, width, height):
        self.width = width
        self.height = height
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(path)
        hello = _ClientVersion(_Header(ctypes.sizeof(_ClientVersion), EVENT_CLIENT_VERSION), 1, 1)
        self.sock.sendall(bytes(hello))
        kind, body = self._response()
        if kind != RESPONSE_SERVER_VERSION:
            raise Failure("the touch screen answered %d, not its version" % kind)
        self.version = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"))

    def _response(self):
        head = self._read(8)
        length = int.from_bytes(head[0:4], "little")
        kind = int.from_bytes(head[4:8], "little")
        return kind, self._read(length - 8)

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise Failure("the touch screen's socket closed")
            data += chunk
        return data

    def touch(self, kind, slot, px, py):
        """A touch begins, moves or ends on the slot, at the pixel (px, py)."""
        event = _Touch(_Header(ctypes.sizeof(_Touch), EVENT_TOUCH), slot, TOUCH_TYPES[kind])
        event.valuators.mask[0] = 0b11
        # The server spreads the axis over the screen's width: the pixel's centre.
        event.valuators.valuators[0] = (px + 0.5) * AXIS_MAX / self.width
        event.valuators.valuators[1] = (py + 0.5) * AXIS_MAX / self.height
        self.sock.sendall(bytes(event))

    def sync(self):
        """Returns once the server has handled every event sent so far."""
        self.sock.sendall(bytes(_WaitForSync(_Header(ctypes.sizeof(_WaitForSync),
                                                     EVENT_WAIT_FOR_SYNC))))
        kind, _ = self._response()
        if kind != RESPONSE_SYNC_FINISHED:
            raise Failure("the touch screen answered %d, not the sync" % kind)

    def close(self):
        self.sock.close()


XORG = "/usr/lib/xorg/Xorg"

XORG_CONF = """Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
    Option "AllowMouseOpenFail" "true"
EndSection
Section "Files"
    ModulePath "/usr/lib/xorg/modules"
EndSection
Section "Device"
    Identifier "board video"
    Driver "dummy"
    VideoRam 64000
EndSection
Section "Monitor"
    Identifier "board monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "{w}x{h}" {clock:.2f} {w} {hs} {he} {ht} {h} {vs} {ve} {vt} +hsync +vsync
EndSection
Section "Screen"
    Identifier "board screen"
    Device "board video"
    Monitor "board monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "{w}x{h}"
        Virtual {w} {h}
    EndSubSection
EndSection
Section "InputDevice"
    Identifier "board touch screen"
    Driver "inputtest"
    Option "SocketPath" "{touch}"
    Option "DeviceType" "Touch"
    Option "TouchCount" "10"
EndSection
Section "InputDevice"
    Identifier "board pointer"
    Driver "inputtest"
    Option "SocketPath" "{pointer}"
    Option "DeviceType" "PointerAbsolute"
EndSection
Section "InputDevice"
    Identifier "board keyboard"
    Driver "inputtest"
    Option "SocketPath" "{keyboard}"
    Option "DeviceType" "Keyboard"
EndSection
Section "ServerLayout"
    Identifier "board"
    Screen "board screen"
    InputDevice "board touch screen"
    InputDevice "board pointer" "CorePointer"
    InputDevice "board keyboard" "CoreKeyboard"
EndSection
"""


def missing_tools():
    """What the board's X server needs that is not installed (packages xserver-xorg-core,
    xserver-xorg-video-dummy, xinput, xdotool)."""
    lacking = [] if os.access(XORG, os.X_OK) else [XORG]
    for module in ("/usr/lib/xorg/modules/input/inputtest_drv.so",
                   "/usr/lib/xorg/modules/drivers/dummy_drv.so"):
        if not os.path.exists(module):
            lacking.append(module)
    return lacking + x.missing(("xdotool", "xinput", "xprop", "import"))


class BoardDesktop(x.Desktop):
    """Xorg of width x height with a touch screen, on a display of its own, and a desktop of
    ``tikharness.x.Desktop`` on it, until stop(). touch_screen() connects to the touch screen."""

    def start(self):
        os.makedirs(self.work, exist_ok=True)
        self.touch_path = os.path.join(self.work, "touch.socket")
        w, h = self.width, self.height
        conf = os.path.join(self.work, "xorg.conf")
        with open(conf, "w", encoding="utf-8") as f:
            # CVT-like blanking; the dummy driver only wants a mode of that size.
            f.write(XORG_CONF.format(
                w=w, h=h, hs=w + 88, he=w + 132, ht=w + 280, vs=h + 4, ve=h + 9, vt=h + 45,
                clock=(w + 280) * (h + 45) * 60 / 1e6, touch=self.touch_path,
                pointer=os.path.join(self.work, "pointer.socket"),
                keyboard=os.path.join(self.work, "keyboard.socket")))
        for number in range(160, 220):
            if (os.path.exists("/tmp/.X%d-lock" % number)
                    or os.path.exists("/tmp/.X11-unix/X%d" % number)):
                continue
            with open(os.path.join(self.work, "xorg.out"), "wb") as out:
                self.xvfb = subprocess.Popen(
                    [XORG, ":%d" % number, "-config", conf, "-configdir", self.work,
                     "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts", "-dpi", "96",
                     "-logfile", os.path.join(self.work, "xorg.log")],
                    stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                    start_new_session=True)
            self.display = ":%d" % number
            deadline = time.monotonic() + 30
            while self.xvfb.poll() is None and time.monotonic() < deadline:
                if (self._owns_display(number) and os.path.exists(self.touch_path)
                        and self.run(["xwininfo", "-root"], check=False, status=True) == 0):
                    break
                time.sleep(x.POLL_S)
            else:
                stop_popen(self.xvfb, group=True)
                self.xvfb = self.display = None
                continue
            break
        if self.display is None:
            raise Failure("could not start Xorg with a touch screen (see %s/xorg.log)"
                          % self.work)
        self.log("Xorg %dx%d with a touch screen on %s" % (w, h, self.display))
        if self.want_bus:
            self._start_bus()
        getattr(self, "_start_" + self.kind)()
        return self

    def touch_screen(self):
        """The one connection to the touch screen (the driver serves one client, once): made
        at the first call, closed by stop()."""
        if getattr(self, "_touch", None) is None:
            self._touch = TouchScreen(self.touch_path, self.width, self.height)
        return self._touch

    def stop(self):
        if getattr(self, "_touch", None) is not None:
            self._touch.close()
            self._touch = None
        super().stop()


# ---- the service, played ----------------------------------------------------------------------


class GestureService:
    """The service between the board's touch screen and the programs, on the script's clock.

    A finger's steps (down, move, rest, up) each advance the script's clock; the service's
    decisions are taken on those instants, and what they send goes to the X server when the wall
    clock reaches the instant. opt_out_folder: where the service looks for the program's file;
    pid_of(): the process id of the program in front (by default the active window's)."""

    def __init__(self, desktop, screen, opt_out_folder=SERVICE_FOLDER, pid_of=None,
                 log=None):
        self.desktop = desktop
        self.screen = screen
        self.folder = opt_out_folder
        self.pid_of = pid_of or self._active_pid
        self.log = log or (lambda message: None)
        self.rules = ServiceRules(desktop.width, desktop.height, self._opted_out)
        self.start_wall = time.monotonic()
        self.now_ms = 0
        self.sent = []  # (ms, what) of everything sent, for a scenario's log
        self.right_clicks = 0

    def _active_pid(self):
        ids = self.desktop.root_ids("_NET_ACTIVE_WINDOW")
        return self.desktop.window_pid(ids[0]) if ids and ids[0] else None

    def _opted_out(self):
        pid = self.pid_of()
        return pid is not None and os.path.isfile(os.path.join(self.folder, str(pid)))

    def _wait_until(self, ms):
        """The wall clock at the script's instant ms."""
        self.now_ms = max(self.now_ms, ms)
        delay = self.start_wall + self.now_ms / 1000.0 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        else:  # late: the script's clock starts again from now
            self.start_wall -= delay

    def _send(self, slot, outputs):
        for what in outputs:
            self.sent.append((self.now_ms, what))
            if what[0] == "right-click":
                self.right_clicks += 1
                self.desktop.xdotool("mousemove", what[1], what[2], "mousedown", 3, "sleep",
                                     RIGHT_CLICK_S, "mouseup", 3)
            else:
                self.screen.touch(what[0], slot, what[1], what[2])
        if outputs:
            self.screen.sync()

    # -- a finger's steps; each returns what reached the X server --

    def down(self, point, slot=0, after_ms=0):
        self._wait_until(self.now_ms + after_ms)
        out = self.rules.down(slot, tuple(point), self.now_ms)
        self._send(slot, out)
        return out

    def rest(self, ms, slot=0):
        """The finger stays still for ms: the 500 ms mark falls within it when it comes."""
        end = self.now_ms + ms
        out = []
        mark = self.rules.due(slot)
        if mark is not None and mark <= end:
            self._wait_until(mark)
            step = self.rules.tick(slot, mark)
            self._send(slot, step)
            out += step
        self._wait_until(end)
        return out

    def move(self, point, slot=0, after_ms=0):
        out = self.rest(after_ms, slot)
        step = self.rules.move(slot, tuple(point), self.now_ms)
        self._send(slot, step)
        return out + step

    def up(self, point=None, slot=0, after_ms=0):
        out = self.rest(after_ms, slot)
        f = self.rules.fingers.get(slot)
        where = tuple(point) if point is not None else f["last"]
        step = self.rules.up(slot, where, self.now_ms)
        self._send(slot, step)
        return out + step

    # -- gestures --

    def tap(self, point, hold_ms=60, gap_ms=0):
        self.down(point, after_ms=gap_ms)
        return self.up(point, after_ms=hold_ms)

    def double_tap(self, point, gap_ms=120):
        """Two quick taps, the second gap_ms after the first's lift."""
        self.tap(point)
        return self.tap(point, gap_ms=gap_ms)

    def drag(self, start, end, rest_ms=0, steps=6, step_ms=25):
        """Touches start, rests rest_ms, slides to end in steps and lifts there."""
        self.down(start)
        if rest_ms:
            self.rest(rest_ms)
        (fx, fy), (tx, ty) = start, end
        for k in range(1, steps + 1):
            self.move((fx + (tx - fx) * k // steps, fy + (ty - fy) * k // steps),
                      after_ms=step_ms)
        return self.up(end, after_ms=step_ms)


# ---- what the X server delivered ------------------------------------------------------------


class TouchProbe:
    """``xinput test-xi2 --root``: the touch and button events delivered to the root window
    (every touch reaches it while no program selects touches), as (type name, detail, root x,
    root y) in order of arrival; detail is the touch's id, or the button."""

    NAMES = ("TouchBegin", "TouchUpdate", "TouchEnd", "ButtonPress", "ButtonRelease")

    def __init__(self, desktop):
        self.desktop = desktop
        self.events = []
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(["xinput", "test-xi2", "--root"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     env=desktop.env(), text=True, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        time.sleep(0.5)  # its selection on the root window is made at its start

    def _read(self):
        current = None
        for line in self.proc.stdout:
            line = line.strip()
            if line.startswith("EVENT type"):
                name = line.rsplit("(", 1)[-1].rstrip(")")
                current = [name, None, None, None] if name in self.NAMES else None
            elif current is not None and line.startswith("device:"):
                # Each event comes from the device and again from its master: the master's.
                device, source = line.split()[1], line.split()[2].strip("()")
                if device != source:
                    with self.lock:
                        self.events.append(current)
                else:
                    current = None
            elif current is not None and line.startswith("detail:"):
                current[1] = int(line.split()[1])
            elif current is not None and line.startswith("root:"):
                rx, ry = line.split()[1].split("/")
                current[2], current[3] = float(rx), float(ry)

    def take(self, count=0, seconds=10, settle_s=0.4):
        """The events that arrived since the last take: once count of them have come (or
        seconds passed) and then settle_s passed without another."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            with self.lock:
                if len(self.events) >= count:
                    break
            time.sleep(0.05)
        last = -1
        while True:
            with self.lock:
                count = len(self.events)
            if count == last:
                break
            last = count
            time.sleep(settle_s)
        with self.lock:
            taken, self.events = self.events, []
        return [tuple(e) for e in taken]

    def stop(self):
        stop_popen(self.proc, group=True)


# ---- a whole game through the service ---------------------------------------------------------


class BoardGame(xgame.Game):
    """``tikharness.xgame.Game`` played by finger through the service: a click is a tap, a
    double-click a double tap, the right button a finger held hold_ms (the service's right
    click), a drag a finger drag rested drag_rest_ms first. The game is given the test's opt-out
    folder (game_folder) through its variable."""

    def __init__(self, desktop, layout, program, folder, service, game_folder, log=print,
                 env=None):
        env = dict(env or {})
        env[GAME_FOLDER_VARIABLE] = game_folder
        super().__init__(desktop, layout, program, folder, log=log, env=env)
        self.service = service
        self.game_folder = game_folder
        self.tap_ms = 60
        self.hold_ms = 600
        self.drag_rest_ms = 0

    def opted_out(self):
        """Whether the game's file is in its folder now."""
        return os.path.isfile(os.path.join(self.game_folder, str(self.proc.pid)))

    def click_px(self, point, button=1):
        self._spot_gap(point)
        self.service.tap(point, hold_ms=self.hold_ms if button == 3 else self.tap_ms)

    def double_click_px(self, point):
        self._spot_gap(point)
        self.service.double_tap(point)
        self.last_press[point] = time.monotonic()

    def drag_px(self, start, end):
        self.service.drag(start, end, rest_ms=self.drag_rest_ms)


def run_on_board(program, layout_tool, work, chosen, scenarios, lacking, packages, log,
                 width=1920, height=1080, bus=False):
    """Each chosen scenario, scenarios[name](desktop, layout, folder, program), on one board
    desktop (Xorg with the touch screen, openbox; a session bus too with bus): a folder of its
    own under work, its failure its own. Skips (xgame.Skip) when tools are lacking, a program
    is missing, or Xorg cannot start for an account other than root's. Returns (name, passed,
    seconds) for each."""
    if lacking:
        raise xgame.Skip("missing %s (packages %s)" % (" ".join(lacking), packages))
    for tool in (program, layout_tool):
        if not os.access(tool, os.X_OK):
            raise xgame.Skip("no program at %s" % tool)
    os.makedirs(work, exist_ok=True)
    layout = xgame.Layout(layout_tool, width, height)
    desktop = BoardDesktop(os.path.join(work, "desktop"), "openbox", width, height, log=log,
                           bus=bus)
    results = []
    try:
        try:
            desktop.start()
        except Failure as why:
            if os.geteuid() == 0:
                raise
            raise xgame.Skip("Xorg with a touch screen cannot start for this account: %s"
                             % why) from None
        for name in chosen:
            folder = os.path.join(work, name)
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            log("%s:" % name)
            started = time.monotonic()
            try:
                scenarios[name](desktop, layout, folder, program)
                results.append((name, True, time.monotonic() - started))
            except Exception:  # noqa: BLE001 - each scenario reports its own failure
                traceback.print_exc()
                results.append((name, False, time.monotonic() - started))
    finally:
        desktop.stop()
    return results
