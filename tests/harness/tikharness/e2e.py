"""Tıkmaraton played on a real X server with xdotool, under one desktop (tests/e2e/run_e2e.sh).

python3 -m tikharness.e2e <tikmaraton> <tikmaraton-layout> <work folder> <desktop>

Desktops:
  openbox-800x600    a bare window manager at the size the game was drawn for: every control
                     stands at its twips / 15, and every scenario runs (below)
  xfce-1024x768      xfwm4 with xfce4-panel's panel along the top and a dock at the bottom
  tint2-1366x768     openbox with tint2's taskbar along the bottom
  openbox-1920x1080  a bare window manager on a large screen: a picture of every screen
  cinnamon-1920x1080 Cinnamon (X11), the classroom boards' desktop, with its panel along the
                     bottom
Exit 0 when every scenario passes, 77 when the X tools are missing (skipped), 1 otherwise.

Scenarios, each with its own program folder and screenshots in WORK/<desktop>/<scenario>/:
  game         a whole game in a new program folder: score files, exit status, timing
  game-paused  a whole game with the process stopped for 300 ms during the digit sort, in a
               folder that already holds a faster game: the record is appended, ranked second;
               the best list is left by the window manager's close (wmctrl -c), which leaves
               the record as it is (the close on the best list)
  exit-x       "X" on the stopwatch during the click task: no score file appears
  exit-background  a double-click on the colour screen's background: score files unchanged
  keys         a whole game with Space, Return and Tab Space pressed on every screen after the
               entry screen: the screen in front never changes, the game is recorded once
  box          (cinnamon) "Tamam" with no name: the message box is one window of its own,
               titled exactly "Bilgi girmeyi unuttunuz"; Return closes it
  close-SCREEN the window manager's close (wmctrl -c, or Alt+F4) on that screen of the chain
               (every screen of the chain but the best list, which game-paused closes): the
               program ends at once with status 0 and the score files are as before (the result
               screen: closed during its wait, the game is not recorded)
On every screen of the chain: the desktop lists exactly one window of the game, titled
"Tıkmaraton", full screen; the game's colours reach every edge of the screen (no panel, dock
or strip of desktop shows); the stopwatch is drawn at its place above each task screen and
is covered by the result screen. Every place and colour comes from tikmaraton-layout.
"""

import os
import re
import shutil
import sys

from . import history
from .desktop_box import scenario_box
from . import layout as layouts
from .play import Player, Runner, read_bytes
from .playthrough import pause_after
from .x import DESKTOP_TOOLS, Desktop, Failure, log, require_tools, wait_for

X_TOOLS = ["Xvfb", "xdotool", "xwininfo", "xprop", "import"]
DESKTOPS = ("openbox-800x600", "xfce-1024x768", "tint2-1366x768", "openbox-1920x1080",
            "cinnamon-1920x1080")
# Program start-up and screen changes are slow under the sanitizers: waits are generous.
START_WAIT_S = 90
SCREEN_WAIT_S = 30


# ---- the layout -------------------------------------------------------------------------------


def expect_layout_at_twips_over_15(tool, work, width, height):
    """At 800 × 600 the design is drawn at exactly 15 twips a pixel from 0,0: every control of
    every screen stands at its design rectangle / 15. The design rectangles are the program's
    tables laid out at one pixel a twip (12000 × 9000)."""
    on_screen = layouts.plain_rows(tool, width, height,
                                   os.path.join(work, "layout-%dx%d.txt" % (width, height)))
    design = layouts.plain_rows(tool, 12000, 9000, os.path.join(work, "layout-12000x9000.txt"))
    wrong = []
    for (screen, name, rect), (dscreen, dname, drect) in zip(on_screen, design):
        if (screen, name) != (dscreen, dname):
            wrong.append("order differs: %s/%s %s/%s" % (screen, name, dscreen, dname))
        elif rect != tuple(int(t / 15 + 0.5) for t in drect):
            wrong.append("%s/%s %s, design %s" % (screen, name, rect, drect))
    if len(on_screen) != len(design):
        wrong.append("%d controls, %d in the design" % (len(on_screen), len(design)))
    if wrong:
        raise Failure("controls not at twips / 15 at 800x600: %s" % "; ".join(wrong))
    log("layout: all %d controls stand at their twips / 15" % len(on_screen))


def expect_stopwatch_place(layout, width, height):
    """The stopwatch stands at the top of the design area, in its right half."""
    x, y, _, _ = layout.rect(layout.stopwatch(), layout.stopwatch())
    scale = min(width / 12000, height / 9000)
    design_top = int((height - 9000 * scale) / 2 + 0.5)
    if not (y == design_top and x > width / 2):
        raise Failure("the stopwatch is at %d,%d, not at the top right of the design area"
                      % (x, y))


# ---- score files ------------------------------------------------------------------------------


def expect_score_files(player, name):
    """The score file and the score log hold what they held before (if anything) and then
    exactly this game's record; sets player.score to the recorded Score."""
    for file in ("fare.bmp", "fare1.bmp"):
        if not os.path.isfile(os.path.join(player.program_dir, file)):
            raise Failure("no %s in the program folder" % file)
    before = read_bytes(os.path.join(player.folder, "fare.bmp.before")) or b""
    data = read_bytes(os.path.join(player.program_dir, "fare.bmp"))
    lines = data[len(before):].split(b"\n")
    line2 = lines[1] if len(lines) > 1 else b""
    match = re.fullmatch(rb" (0|[1-9][0-9]*) \r", line2)
    if not match:
        raise Failure("fare.bmp: the new record's score line is %r, not ' <digits> '" % line2)
    player.score = int(match.group(1))
    record = "%s\r\n %d \r\n" % (name, player.score)
    for file, tail in (("fare.bmp", ""), ("fare1.bmp", "\r\n")):
        expected = (read_bytes(os.path.join(player.folder, file + ".before")) or b"") \
            + (record + tail).encode()
        with open(os.path.join(player.folder, file + ".expected"), "wb") as f:
            f.write(expected)
        actual = read_bytes(os.path.join(player.program_dir, file))
        if actual != expected:
            raise Failure("%s differs from %s: %r" % (file, os.path.join(
                player.folder, file + ".expected"), actual))
    log("fare.bmp and fare1.bmp hold exactly the expected bytes (Score %d)" % player.score)
    # The games' history beside them: this game's line, whole, its total the Score.
    try:
        last = history.read_history(os.path.join(player.program_dir, "oyunlar.csv"))[-1]
        if last["Ad"] != name or history.seconds(last["Toplam"]) != player.score:
            raise history.BadHistory("the last line is another game: %r" % last)
    except (OSError, IndexError, ValueError, history.BadHistory) as error:
        raise Failure("oyunlar.csv lacks the game: %s" % error)
    log("oyunlar.csv: the game's times and wrong moves "
        + ";".join(last[c] for c in history.HEADER[5:14]))


def expect_score_files_untouched(player):
    """The score files are as they were before the game, and no score file went to the
    fallback folder under HOME either."""
    player.expect_program_folder_untouched()
    for _, _, files in os.walk(os.path.join(player.folder, "home")):
        if any(f.startswith("fare") and f.endswith(".bmp") or f == "oyunlar.csv" for f in files):
            raise Failure("a score file under HOME")
    log("fare.bmp, fare1.bmp and oyunlar.csv untouched")


# ---- scenarios --------------------------------------------------------------------------------


def scenario_game(player, program):
    player.start_copy(program)
    player.playthrough().play("Deniz")
    player.finish_game(0, 1)
    expect_score_files(player, "Deniz")
    player.expect_score_matches_wall_clock()


def scenario_game_paused(player, program):
    player.seed_score_files()
    player.start_copy(program)
    player.playthrough(after_move=pause_after(player, "digit-sort", 16)).play("Deniz")
    player.finish_game(1, 0, "wmctrl")  # the seeded faster game ranks first
    expect_score_files(player, "Deniz")  # recorded by the result screen, nothing since the close
    player.expect_score_matches_wall_clock()


def scenario_exit_x(player, program):
    player.start_copy(program)
    player.exit_by_x_during_first_task("Deniz")
    expect_score_files_untouched(player)


def scenario_exit_background(player, program):
    player.seed_score_files()
    player.start_copy(program)
    player.exit_by_background_double_click("Deniz")
    expect_score_files_untouched(player)


def scenario_keys(player, program):
    player.on_screen = player.press_keys_on
    player.start_copy(program)
    player.playthrough().play("Deniz")
    player.finish_game(0, 1)
    expect_score_files(player, "Deniz")


def close_on(player, program, screen, how):
    """Plays up to screen and closes the window there with how (Player.close_window)."""
    chain = player.layout.chain()
    if screen == player.result_screen():
        player.seed_score_files()  # a closed result screen appends nothing
    player.start_copy(program)
    run = player.playthrough()
    if screen == chain[0]:
        run.open_entry()
    elif screen in run.task_screens():
        run.play("Deniz", until=screen)  # its screen in front, the stopwatch above it
    elif screen == player.result_screen():
        run.play("Deniz")
        # Closed at once, well before the delay's fourth tick (4 s) would record the game.
        player.wait(player.screen_wait, "the %s screen in front" % screen,
                    lambda: player.bare_is(screen))
    else:
        raise Failure("close_on: %s is no screen this scenario reaches" % screen)
    if not player.running():
        raise Failure("%s: the program is gone before the close" % screen)
    player.close_window(how)
    player.expect_exit(10, "the window manager's close (%s) on %s" % (how, screen))
    expect_score_files_untouched(player)


def main(argv):
    if len(argv) != 4:
        print("usage: run_e2e.sh <tikmaraton> <tikmaraton-layout> <work folder> <desktop>",
              file=sys.stderr)
        return 2
    program, tool, parent, name = argv
    if name not in DESKTOPS:
        print("run_e2e.sh: unknown desktop %s" % name, file=sys.stderr)
        return 2
    kind, size = name.split("-")
    width, height = (int(v) for v in size.split("x"))
    extra = ["wmctrl"] if name == "openbox-800x600" else []
    require_tools(X_TOOLS + list(DESKTOP_TOOLS[kind]) + extra)
    for path in (program, tool):
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            log("FAIL: no program at %s" % path)
            return 1
    program = os.path.abspath(program)
    tool = os.path.abspath(tool)
    work = os.path.abspath(os.path.join(parent, name))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # As under ctest: the sanitizer build's leak report would turn every exit status into 23.
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    # A bare window manager has no session bus: neither has the game there.
    os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)

    desktop = Desktop(work, kind, width, height)
    try:
        desktop.start()
        layout = layouts.Layout(tool, width, height, keep_in=work)
        if kind != "openbox":
            player = Player(desktop, layout, work)

            def desktop_on_edges():
                picture = desktop.grab()
                picture.save_png(os.path.join(work, "desktop.png"))
                return len(player.edge_colours(picture)) > 1

            wait_for(30, "the desktop's panels on the screen's edges", desktop_on_edges)
            log("the desktop shows on the screen's edges before the game starts")
        expect_stopwatch_place(layout, width, height)
        runner = Runner(name, work)

        def player(folder):
            return Player(desktop, layout, folder, START_WAIT_S, SCREEN_WAIT_S,
                          bus=desktop.bus_address)

        if name == "openbox-800x600":
            expect_layout_at_twips_over_15(tool, work, width, height)
            runner.run("game", scenario_game, player, program)
            runner.run("game-paused", scenario_game_paused, player, program)
            runner.run("exit-x", scenario_exit_x, player, program)
            runner.run("exit-background", scenario_exit_background, player, program)
            runner.run("keys", scenario_keys, player, program)
            # Every screen of the chain but the best list (closed at the end of game-paused),
            # each closed one way: both ways, alternately along the chain.
            for i, screen in enumerate(layout.chain()[:-1]):
                runner.run("close-" + screen, close_on, player, program, screen,
                           ("wmctrl", "alt+F4")[i % 2])
        else:
            runner.run("game", scenario_game, player, program)
            if kind == "cinnamon":
                runner.run("box", scenario_box, player, program)
        return runner.report()
    except Failure as e:
        log("FAIL: %s" % e)
        return 1
    finally:
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
