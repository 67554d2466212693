"""An accessibility (AT-SPI) client as the board's on-screen keyboard has one: it waits for a
focused field of role text or entry.

``FocusWatcher`` runs a small pyatspi client (Debian's python3-pyatspi, with at-spi2-core's bus
launcher activated on the desktop's session bus) under the system's Python, which is where
Debian installs pyatspi, and reads what it prints: one JSON line per focus event, with the
focused object's role, states and its application's process id.
"""

import json
import os
import subprocess
import threading
import time

from .x import Failure, stop_popen

SYSTEM_PYTHON = "/usr/bin/python3"

CLIENT = r"""
import json, sys
import pyatspi

def seen(event):
    if event.type.startswith("object:state-changed:focused") and not event.detail1:
        return
    source = event.source
    try:
        app = source.get_application()
        states = [pyatspi.stateToString(s) for s in source.getState().getStates()]
        print(json.dumps({"type": event.type, "role": source.getRoleName(),
                          "name": source.name or "", "pid": app.get_process_id(),
                          "app": app.name or "", "states": states}), flush=True)
    except Exception as error:  # an object gone meanwhile
        print(json.dumps({"type": event.type, "error": str(error)}), flush=True)

pyatspi.Registry.registerEventListener(seen, "object:state-changed:focused", "focus:")
print(json.dumps({"ready": True}), flush=True)
pyatspi.Registry.start()
"""

TEXT_ROLES = ("text", "entry")


def missing():
    """What the client needs that is not installed (packages python3-pyatspi, at-spi2-core)."""
    lacking = []
    if not os.access(SYSTEM_PYTHON, os.X_OK) or subprocess.run(
            [SYSTEM_PYTHON, "-c", "import pyatspi"], capture_output=True,
            check=False).returncode != 0:
        lacking.append("pyatspi")
    if not os.path.exists("/usr/share/dbus-1/services/org.a11y.Bus.service"):
        lacking.append("at-spi2-core")
    return lacking


def set_enabled(bus_address, on):
    """Turns the accessibility bus's status (org.a11y.Status IsEnabled) on or off, as a
    desktop's accessibility setting does; the bus launcher is started for it when need be."""
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus_address)
    done = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
         "variant:boolean:%s" % ("true" if on else "false")],
        capture_output=True, env=env, timeout=30, check=False)
    if done.returncode != 0:
        raise Failure("the accessibility bus's status could not be set: %s"
                      % done.stderr.decode(errors="replace").strip())


class FocusWatcher:
    """The client on the session bus bus_address, until stop(); events() are the focus events
    seen so far."""

    def __init__(self, bus_address, work, env=None):
        environment = dict(env or os.environ)
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus_address
        environment.pop("NO_AT_BRIDGE", None)
        self.lines = []
        self.lock = threading.Lock()
        self.ready = threading.Event()
        self.err = open(os.path.join(work, "atspi-client.log"), "wb")
        self.proc = subprocess.Popen([SYSTEM_PYTHON, "-c", CLIENT], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=self.err, env=environment,
                                     text=True, start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()
        if not self.ready.wait(30):
            self.stop()
            raise Failure("the AT-SPI client did not start (see %s/atspi-client.log)" % work)

    def _read(self):
        for line in self.proc.stdout:
            try:
                event = json.loads(line)
            except ValueError:
                continue
            if event.get("ready"):
                self.ready.set()
                continue
            with self.lock:
                self.lines.append(event)

    def events(self):
        with self.lock:
            return list(self.lines)

    def text_focus(self, pid, since=0):
        """The first focus event from index since on of a text field of that process, or None."""
        for event in self.events()[since:]:
            if (event.get("pid") == pid and event.get("role") in TEXT_ROLES
                    and "focused" in event.get("states", [])):
                return event
        return None

    def wait_text_focus(self, pid, seconds, since=0, alive=None):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            event = self.text_focus(pid, since)
            if event is not None:
                return event
            if alive is not None and not alive():
                break
            time.sleep(0.1)
        raise Failure("no focused text field of process %d seen by the AT-SPI client; it saw %s"
                      % (pid, json.dumps(self.events()[since:], ensure_ascii=False)))

    def stop(self):
        stop_popen(self.proc, group=True)
        self.err.close()
