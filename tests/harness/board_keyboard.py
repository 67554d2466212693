#!/usr/bin/env python3
"""The board's on-screen keyboard finds the name box: a real AT-SPI client sees it take the focus.

    python3 tests/harness/board_keyboard.py PROGRAM LAYOUT_TOOL WORK [--scenario NAME ...]

On the board's X server (tikharness.gesture.BoardDesktop: Xorg with a touch screen, openbox,
1920 x 1080, a session bus of its own), a pyatspi client (tikharness.atspi.FocusWatcher) listens
for focus events as the board's keyboard does; the game runs with accessibility turned on as the
board's system turns it on for every program (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and the session
bus). Scenarios, each in WORK/NAME:

    built      PROGRAM: the name box ("kullanici") takes the focus as a field of role text or
               entry when the entry screen opens; Tab gives the focus to "Tamam"; a tap on the
               name box through the gesture service gives it back, seen again as a text field.
    setgid     the same with a copy of PROGRAM set-group-ID games, as the package installs it
               (as root: the kernel marks it AT_SECURE and the program cleans its environment
               at start, keeping accessibility on and the session bus); skipped when not root.
    setgid-status  the same with accessibility turned on by the accessibility bus's status
               (org.a11y.Status IsEnabled, as a desktop's accessibility setting turns it on)
               in place of the variable.
    installed  the same with the package's program (set-group-ID games, its environment
               cleaned at start): the package in the folder TIKMARATON_PACKAGE_DIR names,
               unpacked (as root), or else the installed /usr/games/tikmaraton; nothing to check
               when there is neither.

Exit status: 0 when every scenario passed, 77 when skipped (tools missing), 1 otherwise.
"""

import grp
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness import atspi, gesture, play  # noqa: E402
from tikharness.gesture import BoardGame, GestureService  # noqa: E402
from tikharness.xgame import Failure, Skip, scenario_main  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
INSTALLED = "/usr/games/tikmaraton"
# A folder holding the built package (tikmaraton_<version>_amd64.deb), whose program the
# "installed" scenario unpacks and checks in place of an installed one.
PACKAGE_VARIABLE = "TIKMARATON_PACKAGE_DIR"


def package_program(folder):
    """The program of the package in $TIKMARATON_PACKAGE_DIR, unpacked into folder (as root,
    dpkg-deb keeps its group and set-group-ID mode); None without the variable."""
    package_dir = os.environ.get(PACKAGE_VARIABLE)
    if not package_dir:
        return None
    debs = sorted(f for f in os.listdir(package_dir) if f.endswith("_amd64.deb"))
    if not debs:
        raise Failure("no package in %s" % package_dir)
    if os.geteuid() != 0:
        raise Skip("the package's program keeps its group only when unpacked as root")
    unpacked = os.path.join(folder, "package")
    subprocess.run(["dpkg-deb", "-x", os.path.join(package_dir, debs[-1]), unpacked],
                   check=True)
    log("  %s unpacked" % debs[-1])
    return os.path.join(unpacked, "usr", "games", "tikmaraton")


def log(text):
    print("board_keyboard: %s" % text, flush=True)


class InstalledGame(BoardGame):
    """The installed program, started where it is (never copied: it keeps its group)."""

    def start(self):
        env = self.program_env()
        env.update(self.extra_env)
        play.Player.start(self, [self.program], env)
        return self


def name_box_focus(desktop, layout, folder, program, installed=False, started=None,
                   variable=True):
    """The checks; variable: accessibility turned on by QT_LINUX_ACCESSIBILITY_ALWAYS_ON,
    otherwise by the accessibility bus's status (IsEnabled), as a desktop's setting does."""
    watcher = atspi.FocusWatcher(desktop.bus_address, folder)
    screen = desktop.touch_screen()
    game_folder = os.path.join(folder, "disable")
    os.makedirs(game_folder)
    service = GestureService(desktop, screen, game_folder)
    env = {"DBUS_SESSION_BUS_ADDRESS": desktop.bus_address}
    if variable:
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    atspi.set_enabled(desktop.bus_address, not variable)
    kind = InstalledGame if installed else BoardGame
    game = kind(desktop, layout, program, folder, service, game_folder, log=log, env=env)
    try:
        game.start()
        pid = game.proc.pid
        game.wait(game.START_WAIT_S, "the game's window", game.window_shown)
        game.expect_background("giris", game.START_WAIT_S)
        if installed:
            if at_secure(game.proc.pid) != 1:
                raise Failure("the package's program runs without AT_SECURE")
            log("  the package's program runs set-group-ID, AT_SECURE")
        if started is not None:
            started(game)
        event = watcher.wait_text_focus(pid, 60, alive=game.running)
        log("  the entry screen opened: focus on a %s (%s) of %s, pid %d"
            % (event["role"], ", ".join(s for s in event["states"] if s in (
                "focused", "editable", "focusable")), event["app"], pid))
        seen = len(watcher.events())
        game.wait(10, "the game's window to have the keyboard focus", game.has_focus)
        game.xdotool("key", "Tab")
        game.wait(10, "the focus on \"Tamam\"", lambda: any(
            e.get("pid") == pid and e.get("role") == "push button"
            for e in watcher.events()[seen:]))
        log("  Tab: the focus on a push button")
        seen = len(watcher.events())
        service.tap(layout.centre("giris", "kullanici"))
        event = watcher.wait_text_focus(pid, 20, since=seen, alive=game.running)
        log("  the name box tapped: focus on a %s again" % event["role"])
        game.screenshot("giris")
    finally:
        game.stop()
        watcher.stop()


def built(desktop, layout, folder, program):
    name_box_focus(desktop, layout, folder, program)


AT_SECURE = 23


def at_secure(pid):
    """The AT_SECURE entry of the process's auxiliary vector."""
    with open("/proc/%d/auxv" % pid, "rb") as f:
        data = f.read()
    for at in range(0, len(data) - 15, 16):
        kind = int.from_bytes(data[at:at + 8], "little")
        if kind == AT_SECURE:
            return int.from_bytes(data[at + 8:at + 16], "little")
    return None


def setgid(desktop, layout, folder, program, variable=True):
    if os.geteuid() != 0:
        log("  not root: no set-group-ID copy can be made")
        return
    copy_dir = os.path.join(folder, "program")
    os.makedirs(copy_dir)
    copy = os.path.join(copy_dir, "tikmaraton")
    shutil.copy2(program, copy)
    os.chown(copy, 0, grp.getgrnam("games").gr_gid)
    os.chmod(copy, 0o2755)

    def check_secure(game):
        if at_secure(game.proc.pid) != 1:
            raise Failure("the set-group-ID copy runs without AT_SECURE")
        log("  the copy runs set-group-ID games, AT_SECURE")

    name_box_focus(desktop, layout, folder, copy, started=check_secure, variable=variable)


def setgid_status(desktop, layout, folder, program):
    setgid(desktop, layout, folder, program, variable=False)


def installed(desktop, layout, folder, _program):
    program = package_program(folder) or INSTALLED
    if not os.path.exists(program):
        log("  no installed package (%s) and no %s: nothing to check"
            % (INSTALLED, PACKAGE_VARIABLE))
        return
    name_box_focus(desktop, layout, folder, program, installed=True)


SCENARIOS = {"built": built, "setgid": setgid, "setgid-status": setgid_status,
             "installed": installed}


def check(program, layout_tool, work, chosen):
    return gesture.run_on_board(program, layout_tool, work, chosen, SCENARIOS, gesture.missing_tools() + atspi.missing(),
                                "xserver-xorg-core xserver-xorg-video-dummy xinput python3-pyatspi at-spi2-core dbus", log, WIDTH, HEIGHT, bus=True)


if __name__ == "__main__":
    sys.exit(scenario_main(__doc__, SCENARIOS, check, log))
