"""X servers and desktops, the windows on them, and pictures of the screen.

``Desktop`` starts Xvfb of a given size on a display of its own and one of the desktops the
play-throughs run under: "openbox" (a bare window manager), "xfce" (xfwm4 with xfce4-panel's
panel along the top and a dock at the bottom, on a D-Bus session of its own), "tint2"
(openbox with tint2's taskbar at the bottom) or "cinnamon" (Cinnamon's shell, a compositing
window manager with its panel along the bottom drawn by the shell itself, on a D-Bus session of
its own). Its programs keep their settings in the work
folder, never in the real home, and each runs in a process group of its own, ended with it.

Windows are read with xprop and xwininfo, the screen with ImageMagick's ``import`` as 8-bit RGB
(``Picture``), which also writes itself as a PNG file. Every wait is a bounded poll.
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

POLL_S = 0.1


class Failure(AssertionError):
    """Something on the screen or of a program did not happen as it should."""


def log(message, prefix="e2e"):
    print("%s: %s" % (prefix, message), flush=True)


def wait_for(seconds, what, probe, alive=None):
    """Polls probe() until it is true; raises Failure when seconds pass first, or at once when
    alive() turns false."""
    deadline = time.monotonic() + seconds
    while True:
        if probe():
            return
        if alive is not None and not alive():
            raise Failure("the program exited while waiting for %s" % what)
        if time.monotonic() >= deadline:
            raise Failure("timed out after %gs waiting for %s" % (seconds, what))
        time.sleep(POLL_S)


def stays_for(seconds, what, probe):
    """probe() holds at every poll for seconds; raises Failure at the first poll it does not."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not probe():
            raise Failure(what)
        time.sleep(POLL_S)


def process_alive(pid):
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def missing(tools):
    """The tools of the list that are not installed."""
    return [tool for tool in tools if shutil.which(tool) is None]


def require_tools(tools, prefix="e2e"):
    """Exits 77 (skipped) when a tool the run needs is missing."""
    lacking = missing(tools)
    if lacking:
        log("skipped: missing %s (packages xvfb openbox xdotool x11-utils imagemagick wmctrl "
            "xfwm4 xfce4-panel tint2 dbus)" % " ".join(lacking), prefix)
        sys.exit(77)


def stop_popen(proc, group=False, seconds=5):
    """Ends a process we started (with its process group when it leads one) and reaps it."""
    if proc is None or proc.poll() is not None:
        if proc is not None:
            proc.wait()
        return
    try:
        if group:
            os.killpg(proc.pid, signal.SIGCONT)
            os.killpg(proc.pid, signal.SIGTERM)
        else:
            proc.send_signal(signal.SIGCONT)
            proc.terminate()
    except OSError:
        pass
    try:
        proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        try:
            if group:
                os.killpg(proc.pid, signal.SIGKILL)
            else:
                proc.kill()
        except OSError:
            pass
        proc.wait(timeout=30)
    if group:  # what the group's leader started may outlive it
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            pass


# ---- pictures -----------------------------------------------------------------------------


class Picture:
    """A picture of the screen: 8-bit RGB, row by row."""

    def __init__(self, data, width, height):
        self.data = data
        self.width = width
        self.height = height

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return "#%02X%02X%02X" % tuple(self.data[at:at + 3])

    def colours(self, rect):
        """Every colour of the rectangle (x, y, w, h), as a set of "#RRGGBB"."""
        x, y, w, h = rect
        found = set()
        for row in range(max(y, 0), min(y + h, self.height)):
            start = (row * self.width + max(x, 0)) * 3
            end = (row * self.width + min(x + w, self.width)) * 3
            line = self.data[start:end]
            found.update(line[i:i + 3] for i in range(0, len(line), 3))
        return {"#%02X%02X%02X" % tuple(c) for c in found}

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

    def crop(self, rect):
        x, y, w, h = rect
        rows = [self.data[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3]
                for r in range(h)]
        return Picture(b"".join(rows), w, h)

    def save_png(self, path):
        """Writes the picture as an 8-bit RGB PNG file."""
        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        stride = self.width * 3
        raw = b"".join(b"\0" + self.data[r * stride:(r + 1) * stride]
                       for r in range(self.height))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0,
                                               0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))
        return path


# ---- the desktop --------------------------------------------------------------------------

XFCE_PANEL_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <value type="int" value="2"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
        <value type="int" value="4"/>
      </property>
    </property>
    <property name="panel-2" type="empty">
      <property name="autohide-behavior" type="uint" value="0"/>
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="1"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="48"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="5"/>
        <value type="int" value="6"/>
        <value type="int" value="7"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="applicationsmenu"/>
    <property name="plugin-2" type="string" value="tasklist"/>
    <property name="plugin-3" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
    </property>
    <property name="plugin-4" type="string" value="clock"/>
    <property name="plugin-5" type="string" value="showdesktop"/>
    <property name="plugin-6" type="string" value="separator"/>
    <property name="plugin-7" type="string" value="directorymenu"/>
  </property>
</channel>
"""

# The tools each desktop needs besides Xvfb.
DESKTOP_TOOLS = {
    "openbox": ("openbox",),
    "xfce": ("xfwm4", "xfce4-panel", "dbus-daemon"),
    "tint2": ("openbox", "tint2"),
    "cinnamon": ("cinnamon", "dbus-daemon"),
}


class Desktop:
    """Xvfb of width × height on a display of its own and a desktop on it, until stop().

    kind: "openbox", "xfce", "tint2" or "cinnamon"; bus: for "openbox" and "tint2", a D-Bus
    session of the desktop's own as well (xfce and cinnamon always have one)."""

    def __init__(self, work, kind="openbox", width=800, height=600, log=log, bus=False):
        self.work = work
        self.kind = kind
        self.width = width
        self.height = height
        self.log = log
        self.display = None
        self.xvfb = None
        self.bus = None
        self.bus_address = None
        self.wm = None
        self.panels = []
        self.docks_expected = 0
        self.want_bus = bus or kind in ("xfce", "cinnamon")

    # -- start and stop --

    def start(self):
        """Xvfb on the first free display from :99 up, then the desktop."""
        os.makedirs(self.work, exist_ok=True)
        for number in range(99, 160):
            if (os.path.exists("/tmp/.X%d-lock" % number)
                    or os.path.exists("/tmp/.X11-unix/X%d" % number)):
                continue
            with open(os.path.join(self.work, "xvfb.log"), "wb") as out:
                self.xvfb = subprocess.Popen(
                    # -noreset: the server does not start over each time its last client
                    # leaves (the check below is one), which refused a desktop that
                    # connected at that moment.
                    ["Xvfb", ":%d" % number, "-screen", "0",
                     "%dx%dx24" % (self.width, self.height), "-dpi", "96", "-nolisten", "tcp",
                     "-noreset"],
                    stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                    start_new_session=True)
            self.display = ":%d" % number
            deadline = time.monotonic() + 20
            while self.xvfb.poll() is None and time.monotonic() < deadline:
                if (self._owns_display(number)
                        and self.run(["xwininfo", "-root"], check=False, status=True) == 0):
                    break
                time.sleep(POLL_S)
            else:
                stop_popen(self.xvfb, group=True)
                self.xvfb = self.display = None
                continue
            break
        if self.display is None:
            raise Failure("could not start Xvfb on any display from :99 to :159 (see "
                          "%s/xvfb.log)" % self.work)
        self.log("Xvfb %dx%d on %s" % (self.width, self.height, self.display))
        if self.want_bus:
            self._start_bus()
        getattr(self, "_start_" + self.kind)()
        return self

    def _owns_display(self, number):
        """Xvfb writes its pid into the display's lock file: the display is ours, not a
        neighbour's that took the same number a moment earlier."""
        try:
            with open("/tmp/.X%d-lock" % number, encoding="ascii", errors="replace") as f:
                return f.read().strip() == str(self.xvfb.pid)
        except OSError:
            return False

    def desktop_env(self):
        """The environment of the desktop's programs: settings in WORK/desktop, no
        accessibility bus."""
        home = os.path.join(self.work, "desktop")
        runtime = os.path.join(home, "runtime")
        os.makedirs(os.path.join(home, "config"), exist_ok=True)
        os.makedirs(runtime, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = dict(os.environ, DISPLAY=self.display, HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_DIRS="/etc/xdg", NO_AT_BRIDGE="1")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _spawn(self, cmd, name, stdout=None, extra=None):
        """A program of the desktop in a process group of its own (whatever it starts, e.g. a
        bus-activated settings daemon, ends with it); extra: more of its environment."""
        err = open(os.path.join(self.work, name + ".log"), "wb")
        with err:
            return subprocess.Popen(cmd, stdin=subprocess.DEVNULL,
                                    stdout=stdout if stdout is not None else err, stderr=err,
                                    env=dict(self.desktop_env(), **(extra or {})),
                                    start_new_session=True)

    def _start_bus(self):
        path = os.path.join(self.work, "bus.address")
        with open(path, "wb") as out:
            self.bus = self._spawn(["dbus-daemon", "--session", "--nofork",
                                    "--print-address=1"], "dbus", stdout=out)
        wait_for(20, "the desktop's D-Bus session",
                 lambda: os.path.getsize(path) > 0 and open(path, "rb").read().endswith(b"\n"))
        with open(path, encoding="utf-8") as f:
            self.bus_address = f.readline().strip()

    def _wm_ready(self):
        return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                       check=False)

    def _start_openbox(self):
        self.wm = self._spawn(["openbox", "--sm-disable"], "openbox")
        wait_for(30, "openbox to manage the screen", self._wm_ready)
        self.docks_expected = 0

    def _start_tint2(self):
        """openbox with tint2's stock configuration: one taskbar at the bottom."""
        self._start_openbox()
        self.panels.append(self._spawn(["tint2", "-c", "/etc/xdg/tint2/tint2rc"], "tint2"))
        self.docks_expected = 1
        wait_for(60, "tint2's taskbar to take its place", self.docks_ready)
        self.log("openbox + tint2: %s" % self.describe_docks())

    def _start_xfce(self):
        """xfwm4 (no compositor) and xfce4-panel: a panel along the top and a dock at the
        bottom centre, always shown."""
        channel = os.path.join(self.work, "desktop", "config", "xfce4", "xfconf",
                               "xfce-perchannel-xml")
        os.makedirs(channel, exist_ok=True)
        with open(os.path.join(channel, "xfce4-panel.xml"), "w", encoding="utf-8") as f:
            f.write(XFCE_PANEL_SETTINGS)
        self.wm = self._spawn(["xfwm4", "--compositor=off", "--sm-client-disable"], "xfwm4")
        wait_for(30, "xfwm4 to manage the screen", self._wm_ready)
        self.panels.append(self._spawn(["xfce4-panel", "--sm-client-disable"], "xfce4-panel"))
        self.docks_expected = 2
        wait_for(60, "xfce4-panel's panel and dock to take their places", self.docks_ready)
        self.log("xfwm4 + xfce4-panel: %s" % self.describe_docks())

    def _start_cinnamon(self):
        """Cinnamon's shell as the board's system runs it on X11: muffin compositing (software
        GL here) and the shell's own panel along the bottom, which is no window of its own:
        ready once the panel's strut has taken the bottom of the work area."""
        autostart = os.path.join(self.work, "desktop", "config", "autostart")
        os.makedirs(autostart, exist_ok=True)
        env_kind = {"XDG_CURRENT_DESKTOP": "X-Cinnamon", "XDG_SESSION_DESKTOP": "cinnamon",
                    "XDG_SESSION_TYPE": "x11"}
        self.wm = self._spawn(["cinnamon", "--replace"], "cinnamon", extra=env_kind)
        self.docks_expected = 0
        wait_for(60, "cinnamon to manage the screen", self._wm_ready)
        wait_for(60, "cinnamon's panel to take its place", lambda: bool(self.work_area())
                 and not self.work_area().startswith("0,0,%d,%d" % (self.width, self.height)))
        self.log("cinnamon: work area %s" % ",".join(self.work_area().split(",")[:4]))

    def stop(self):
        for proc in self.panels:
            stop_popen(proc, group=True)
        self.panels = []
        stop_popen(self.wm, group=True)
        stop_popen(self.bus, group=True)
        stop_popen(self.xvfb, group=True)
        self.wm = self.bus = self.xvfb = None

    def pids(self):
        """The desktop's own processes."""
        return [p.pid for p in [self.xvfb, self.wm, self.bus] + self.panels if p is not None]

    # -- X tools --

    def env(self):
        env = dict(os.environ, DISPLAY=self.display)
        return env

    def run(self, cmd, check=True, binary=False, status=False):
        """Runs an X tool on this display; its standard output (or exit status)."""
        done = subprocess.run([str(c) for c in cmd], stdin=subprocess.DEVNULL,
                              capture_output=True, env=self.env(), timeout=60, check=False)
        if status:
            return done.returncode
        if check and done.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(str(c) for c in cmd),
                                             done.stderr.decode(errors="replace").strip()))
        return done.stdout if binary else done.stdout.decode(errors="replace")

    def xdotool(self, *args):
        self.run(["xdotool"] + [str(a) for a in args])

    # -- the screen --

    def grab(self):
        """The whole screen now."""
        data = self.run(["import", "-window", "root", "-depth", "8", "rgb:-"], binary=True)
        if len(data) != self.width * self.height * 3:
            raise Failure("a screen grab of %d bytes, not %d"
                          % (len(data), self.width * self.height * 3))
        return Picture(data, self.width, self.height)

    def screenshot(self, path):
        return self.grab().save_png(path)

    # -- windows --

    def root_ids(self, atom):
        out = self.run(["xprop", "-root", atom], check=False)
        return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]

    def client_list(self):
        return self.root_ids("_NET_CLIENT_LIST")

    def stacking_order(self):
        """The managed windows, bottom to top."""
        return self.root_ids("_NET_CLIENT_LIST_STACKING")

    def prop(self, window, atom):
        return self.run(["xprop", "-id", window, atom], check=False)

    def window_geometry(self, window):
        """(x, y, w, h) of a window in root coordinates, or None."""
        out = self.run(["xwininfo", "-id", window], check=False)
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                values[key] = int(value.split()[0])
        if "Width" not in values:
            return None
        return (values.get("Absolute upper-left X"), values.get("Absolute upper-left Y"),
                values["Width"], values["Height"])

    def window_pid(self, window):
        out = self.prop(window, "_NET_WM_PID").strip()
        tail = out.rsplit(" ", 1)[-1]
        return int(tail) if tail.isdigit() else None

    def window_title(self, window):
        out = self.prop(window, "_NET_WM_NAME").strip()
        if '"' not in out:
            return ""
        return out.split('"', 1)[1].rsplit('"', 1)[0]

    def focus(self):
        out = self.run(["xdotool", "getwindowfocus"], check=False).strip()
        return int(out) if out.isdigit() else None

    def mapped_windows_of(self, pid):
        out = self.run(["xdotool", "search", "--onlyvisible", "--pid", pid], check=False)
        return [int(w) for w in out.split() if w.isdigit()]

    def dock_windows(self):
        """The desktop's panels and docks: the managed windows of type DOCK."""
        return [w for w in self.client_list()
                if "_NET_WM_WINDOW_TYPE_DOCK" in self.prop(w, "_NET_WM_WINDOW_TYPE")]

    def work_area(self):
        out = self.run(["xprop", "-root", "_NET_WORKAREA"], check=False)
        if "=" not in out:
            return ""
        return out.split("=", 1)[1].replace(" ", "").strip()

    def docks_ready(self):
        """Every panel of the desktop is mapped and has reserved its edge of the screen."""
        docks = self.dock_windows()
        if not docks or len(docks) < self.docks_expected:
            return False
        area = self.work_area()
        return bool(area) and not area.startswith("0,0,%d,%d" % (self.width, self.height))

    def describe_docks(self):
        out = ""
        for w in self.dock_windows():
            out += "dock %s; " % ",".join(str(v) for v in self.window_geometry(w) or ())
        return out + "work area " + ",".join(self.work_area().split(",")[:4])

    def describe_windows(self):
        lines = []
        for w in self.stacking_order():
            geometry = self.window_geometry(w) or ()
            lines.append('  0x%x pid=%s "%s" %s' % (w, self.window_pid(w), self.window_title(w),
                                                   " ".join(str(v) for v in geometry)))
        for w in self.dock_windows():
            geometry = self.window_geometry(w) or ()
            lines.append("  dock 0x%x %s" % (w, " ".join(str(v) for v in geometry)))
        return "\n".join(lines)
