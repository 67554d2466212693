"""Tıkmaraton under a headless Wayland compositor (weston): it runs natively on Wayland, with one
top-level surface, full screen, drawn, running until ended (tests/e2e/run_wayland.sh).

python3 -m tikharness.wayland <tikmaraton> <work folder>
Exit 0 when it passes, 77 when weston is missing or cannot start here (skipped), 1 otherwise.

What the program does on Wayland is read from its own protocol log (WAYLAND_DEBUG=client): the
requests it sends and the events it receives, one a line. The program chooses the platform
itself: QT_QPA_PLATFORM is unset, and DISPLAY names an X server that does not exist, as in a
Wayland session whose XWayland has gone, so the game can only show itself natively.
"""

import os
import re
import shutil
import subprocess
import sys
import time

from .play import SANITIZER_MARKS
from .x import Failure, log, stop_popen, wait_for, POLL_S

OUTPUT_W = 1024
OUTPUT_H = 768
TITLE = "Tıkmaraton"
# Under the sanitizers start-up is slow: waits are generous, and every one is a poll.
START_WAIT_S = 90
# How long the program must keep running on its own once its surface is up.
KEEP_RUNNING_S = 3


def lines_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def requests(path, pattern):
    """Protocol lines of requests (" -> object@id.request(args)") matching pattern."""
    return [l for l in lines_of(path) if " -> " in l and re.search(pattern, l)]


def events(path, pattern):
    """Protocol lines of events ("object@id.event(args)") matching pattern."""
    return [l for l in lines_of(path) if " -> " not in l and re.search(pattern, l)]


def main(argv):
    if len(argv) != 2:
        print("usage: run_wayland.sh <path of tikmaraton> <work folder>", file=sys.stderr)
        return 2
    if shutil.which("weston") is None:
        log("skipped: weston is missing (package weston)")
        return 77
    program, work = argv
    if not os.access(program, os.X_OK):
        log("FAIL: no program at %s" % program)
        return 1
    program = os.path.abspath(program)
    folder = os.path.join(os.path.abspath(work), "wayland")
    shutil.rmtree(folder, ignore_errors=True)
    runtime = os.path.join(folder, "runtime")
    for sub in ("runtime", "home", "program"):
        os.makedirs(os.path.join(folder, sub))
    os.chmod(runtime, 0o700)
    socket = "tik-wayland-%d" % os.getpid()
    protocol_log = os.path.join(folder, "tikmaraton.log")
    weston = app = None
    try:
        # The compositor: headless back end, one output of OUTPUT_W × OUTPUT_H, with its desktop
        # shell (a panel at the top) so that full screen is told apart from maximised.
        with open(os.path.join(folder, "weston.log"), "wb") as out:
            weston = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--socket=" + socket,
                 "--width=%d" % OUTPUT_W, "--height=%d" % OUTPUT_H, "--idle-time=0"],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        deadline = time.monotonic() + 30
        while not os.path.exists(os.path.join(runtime, socket)):
            if weston.poll() is not None or time.monotonic() >= deadline:
                log("skipped: the headless weston compositor could not start here:")
                for line in lines_of(os.path.join(folder, "weston.log"))[-5:]:
                    log("  " + line)
                return 77
            time.sleep(POLL_S)
        log("weston (headless, %dx%d) on %s" % (OUTPUT_W, OUTPUT_H, socket))

        copy = os.path.join(folder, "program", "tikmaraton")
        shutil.copy2(program, copy)
        env = {k: v for k, v in os.environ.items() if k not in (
            "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI")}
        env.update(DISPLAY=":%d" % (4000 + os.getpid() % 1000), WAYLAND_DISPLAY=socket,
                   WAYLAND_DEBUG="client", XDG_RUNTIME_DIR=runtime,
                   HOME=os.path.join(folder, "home"))
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        with open(protocol_log, "wb") as out:
            app = subprocess.Popen([copy], stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, env=env, cwd=folder)
        log("tikmaraton started (pid %d) with WAYLAND_DISPLAY=%s and no X server"
            % (app.pid, socket))

        def running():
            return app.poll() is None

        def healthy():
            if not running():
                raise Failure("the program is no longer running")
            text = "\n".join(lines_of(protocol_log))
            if any(mark in text for mark in SANITIZER_MARKS):
                raise Failure("the program reported a sanitizer error")

        def full_screen_drawn():
            """The toplevel's latest configure gives it the whole output, and the latest
            buffer the program made for it has that size and went to the screen."""
            configures = events(protocol_log, r"xdg_toplevel@[0-9]+\.configure\(")
            buffers = requests(protocol_log, r"\.create_buffer\(")
            return (bool(configures) and ".configure(%d, %d," % (OUTPUT_W, OUTPUT_H)
                    in configures[-1]
                    and bool(buffers) and ", %d, %d, " % (OUTPUT_W, OUTPUT_H) in buffers[-1]
                    and bool(requests(protocol_log, r"wl_surface@[0-9]+\.attach\(wl_buffer")))

        wait_for(START_WAIT_S, "a %dx%d buffer on a full-screen toplevel" % (OUTPUT_W, OUTPUT_H),
                 full_screen_drawn, alive=running)
        log("a %dx%d buffer was attached to the configured toplevel" % (OUTPUT_W, OUTPUT_H))

        # Running on and on: no second toplevel appears meanwhile, and nothing ends the program.
        deadline = time.monotonic() + KEEP_RUNNING_S
        while time.monotonic() < deadline:
            if not running():
                raise Failure("the program ended by itself on Wayland")
            time.sleep(POLL_S)
        healthy()

        toplevels = len(requests(protocol_log, r"\.get_toplevel\("))
        if toplevels != 1:
            raise Failure("the program made %d top-level surfaces, not one" % toplevels)
        if not requests(protocol_log, r"xdg_toplevel@[0-9]+\.set_fullscreen\("):
            raise Failure("the toplevel never asked for full screen (set_fullscreen)")
        titles = sorted({re.sub(r'.*set_title\("(.*)"\).*', r"\1", l) for l in
                         requests(protocol_log, r"xdg_toplevel@[0-9]+\.set_title\(")})
        if titles != [TITLE]:
            raise Failure("toplevel titles: '%s', expected '%s'" % ("\n".join(titles), TITLE))
        if requests(protocol_log, r"wl_subcompositor@[0-9]+\.get_subsurface\("):
            raise Failure("the program made subsurfaces: its screens should be layers of one "
                          "surface")
        log('one toplevel titled "%s", full screen, natively on Wayland' % TITLE)

        app.terminate()
        try:
            app.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 20 s after SIGTERM") from None
        text = "\n".join(lines_of(protocol_log))
        if any(mark in text for mark in SANITIZER_MARKS):
            raise Failure("the program reported a sanitizer error")
        log("PASS: native Wayland, one full-screen surface, ran until ended")
        return 0
    except Failure as e:
        log("FAIL: %s" % e)
        if os.path.exists(protocol_log):
            log("last lines of the program output:\n" + "\n".join(lines_of(protocol_log)[-30:]))
        return 1
    finally:
        stop_popen(app)
        stop_popen(weston)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
