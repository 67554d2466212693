#!/usr/bin/env python3
"""The game at the classroom board: touch delivered as the board's gesture service delivers it.

    python3 tests/harness/board_game.py PROGRAM LAYOUT_TOOL WORK [--scenario NAME ...]

Xorg (dummy video driver, 1920 x 1080) with a touch screen of Xorg's inputtest driver and
openbox; tikharness.gesture.GestureService passes each finger's touches on to it as the service
does (held-back downs, the 500 ms right click as a real button-3 click, dropped lifts after a
rested drag unless the game opted out), with an opt-out folder of the scenario's own that the
game is given through TIKMARATON_RIGHT_CLICK_FOLDER. Scenarios, each in WORK/NAME:

    delivery   no game: what the X server delivers (xinput test-xi2 on the root window) for a
               hold of 499 and of 500 ms, a move of the threshold less one and the threshold and
               one, a slow tap (0.6 s) of an opted-out program, and a drag rested 0.7 s with and
               without the opt-out (without: no lift, and the next touch carried on the old
               one).
    game       a whole game by finger: the name typed and "Tamam" tapped, tek by slow taps
               (0.6 s), cift by double taps, sagsol by fingers held 499 ms (taps at the lift,
               raising a digit) and 500 ms (the service's right click, lowering it once: the
               digits end sorted), surukle by drags
               rested 0.7 s first; the game's file in the folder on every screen but sagsol, and
               gone when it ends; the history's line says "dokunmatik".
    no-opt-out a game whose file the service does not see (it looks in another folder): a chip
               rested on 0.7 s and dragged to its frame stays undropped (its lift never came).

Exit status: 0 when every scenario passed, 77 when skipped (tools missing), 1 otherwise.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness import classes, gesture  # noqa: E402
from tikharness.gesture import BoardGame, GestureService, TouchProbe  # noqa: E402
from tikharness.xgame import Failure, read_bytes, scenario_main  # noqa: E402
from tikharness.x import stays_for  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
P = (700, 500)


def log(text):
    print("board_game: %s" % text, flush=True)


def expect(what, probe, wanted, view=None):
    """The events the probe takes next are wanted (each as view gives it: its type and place by
    default); returns them."""
    view = view or (lambda e: (e[0], int(e[2]), int(e[3])))
    events = probe.take(len(wanted))
    got = [view(e) for e in events]
    if got != wanted:
        raise Failure("%s: %r, not %r" % (what, got, wanted))
    log("  %s: %s" % (what, " ".join(e[0] for e in events) or "nothing"))
    return events


# ---- delivery --------------------------------------------------------------------------------


def delivery(desktop, _layout, folder, _program):
    optout = os.path.join(folder, "disable")
    os.makedirs(optout)
    pid = 424242
    probe = TouchProbe(desktop)
    screen = desktop.touch_screen()
    try:
        service = GestureService(desktop, screen, optout, pid_of=lambda: pid)
        right = (P[0] + 11, P[1])
        near = (P[0] + 9, P[1])

        service.down(P)
        service.rest(499)
        expect("hold 499 ms, before the lift", probe, [])
        service.up()
        expect("hold 499 ms, at the lift", probe,
               [("TouchBegin",) + P, ("TouchEnd",) + P])

        service.down(P, after_ms=300)
        service.rest(500)
        expect("hold 500 ms, at the mark", probe,
               [("ButtonPress",) + P, ("ButtonRelease",) + P])
        service.up(after_ms=200)
        expect("hold 500 ms, at the lift", probe, [])

        service.down(P, after_ms=300)
        service.move(near, after_ms=40)
        expect("a move of the threshold less one", probe, [])
        service.up(after_ms=40)
        expect("its lift", probe,
               [("TouchBegin",) + P, ("TouchUpdate",) + near, ("TouchEnd",) + near])

        service.down(P, after_ms=300)
        service.move(right, after_ms=40)
        expect("a move of the threshold and one, at once", probe,
               [("TouchBegin",) + P, ("TouchUpdate",) + right])
        service.up(after_ms=40)
        expect("its lift", probe, [("TouchEnd",) + right])

        far, farther = (P[0] + 60, P[1]), (P[0] + 120, P[1])
        service.down(P, after_ms=300)
        service.rest(700)
        expect("a drag rested 0.7 s, not opted out: the mark", probe,
               ["ButtonPress", "ButtonRelease"], view=lambda e: e[0])
        service.move(far, after_ms=30)
        service.move(farther, after_ms=30)
        first = expect("its moves", probe,
                       [("TouchBegin",) + P, ("TouchUpdate",) + far, ("TouchUpdate",) + farther])
        service.up(after_ms=30)
        expect("its lift, dropped", probe, [])
        old = first[0][1]
        service.down((900, 700), after_ms=300)
        service.move((960, 700), after_ms=30)
        service.up(after_ms=30)
        after = expect("the next touch: no down, its move and lift on the old touch", probe,
                       [("TouchUpdate", 960, 700), ("TouchEnd", 960, 700)])
        if {e[1] for e in after} != {old}:
            raise Failure("the next touch's events carry the ids %s, not the old touch's %d"
                          % (sorted({e[1] for e in after}), old))

        open(os.path.join(optout, str(pid)), "w").close()
        service.down(P, after_ms=300)
        service.rest(700)
        expect("a drag rested 0.7 s, opted out: the mark", probe, [])
        service.move(far, after_ms=30)
        service.up(after_ms=30)
        expect("its moves and lift", probe,
               [("TouchBegin",) + P, ("TouchUpdate",) + far, ("TouchEnd",) + far])

        service.down(P, after_ms=300)
        service.rest(600)
        expect("a slow tap (0.6 s), opted out, before the lift", probe, [])
        service.up()
        expect("at the lift", probe, [("TouchBegin",) + P, ("TouchEnd",) + P])
    finally:
        probe.stop()


# ---- games -----------------------------------------------------------------------------------


def new_game(desktop, layout, folder, program, service_folder=None):
    game_folder = os.path.join(folder, "disable")
    os.makedirs(game_folder, exist_ok=True)
    screen = desktop.touch_screen()
    service = GestureService(desktop, screen, service_folder or game_folder, log=log)
    game = BoardGame(desktop, layout, program, folder, service, game_folder, log=log)
    game.start()
    return game


def expect_opt_out(game, screen, wanted):
    game.wait(10, "the game's file %s on %s" % ("there" if wanted else "gone", screen),
              lambda: game.opted_out() == wanted)
    log("  %s: the game's file %s" % (screen, "there" if wanted else "gone"))


def whole_game(desktop, layout, folder, program):
    game = new_game(desktop, layout, folder, program)
    try:
        game.wait(game.START_WAIT_S, "the game's window", game.window_shown)
        game.expect_background("giris", game.START_WAIT_S)
        expect_opt_out(game, "giris", True)
        right_clicks = {}

        def by_finger(run, task):
            """Each task's way of touching, set as its screen comes up; the game's file there
            on every task but the digits'."""
            kind = task["kind"]
            if "digit-sort" in right_clicks:
                # The digit task before it: at the mark's edge a finger held 499 ms raised its
                # digit (a tap at the lift), one held 500 ms lowered it (the service's right
                # click); the digits ended sorted only if each did exactly that, once.
                before, holds = right_clicks.pop("digit-sort")
                if game.service.right_clicks - before != holds:
                    raise Failure("digit task: %d right clicks for %d holds"
                                  % (game.service.right_clicks - before, holds))
            expect_opt_out(game, task["screen"], kind != "digit-sort")
            game.tap_ms, game.hold_ms, game.drag_rest_ms = 60, 600, 0
            if kind == "click-order":
                game.tap_ms = 600  # slow taps: held back past the mark, the game opted out
            elif kind == "digit-sort":
                game.tap_ms, game.hold_ms = 499, 500
                holds = sum(max(0, d["start"] - d["goal"]) for d in task["digits"])
                right_clicks["digit-sort"] = (game.service.right_clicks, holds)
            elif kind == "colour-drag":
                game.drag_rest_ms = 700

        game.playthrough(before_task=by_finger).play("Parmak")
        if right_clicks:
            raise Failure("the digit task was the last task: its right clicks were not counted")
        game.wait(game.SCREEN_WAIT_S, "the result screen", lambda: game.bare_is("bitis"))
        expect_opt_out(game, "bitis", True)
        game.wait(14, "the best list", game.best_list_shown)
        expect_opt_out(game, "eniyiler", True)
        game.screenshot("eniyiler")
        status, _ = game.leave()
        if status != 0:
            raise Failure("the program exited with status %d" % status)
        if os.listdir(game.game_folder):
            raise Failure("the game left %s in its folder" % os.listdir(game.game_folder))
        log("  the game's file gone with the game")
        history = read_bytes(os.path.join(folder, "program", "oyunlar.csv"))
        _, rows = classes.history_rows(history or b"")
        if len(rows) != 1 or rows[0][1] != "Parmak" or rows[0][15] != "dokunmatik":
            raise Failure("the history's lines are %r, not Parmak's game by touch" % rows)
        log("  the history's line: %s, %s" % (rows[0][1], rows[0][15]))
    finally:
        game.stop()


def no_opt_out(desktop, layout, folder, program):
    elsewhere = os.path.join(folder, "service-folder")
    os.makedirs(elsewhere)
    game = new_game(desktop, layout, folder, program, service_folder=elsewhere)
    try:
        game.wait(game.START_WAIT_S, "the game's window", game.window_shown)
        game.expect_background("giris", game.START_WAIT_S)
        run = game.playthrough()
        task = run.task_of_kind("colour-drag")
        run.play("Eski", until=task["screen"], moves=0)
        chip_name, frame_name = task["drops"][0]
        chip = layout.centre(task["screen"], chip_name)
        frame = layout.centre(task["screen"], frame_name)
        colour = game.pixel_at(chip)
        frame_before = game.pixel_at(frame)
        clicks = game.service.right_clicks
        game.service.drag(chip, frame, rest_ms=700)
        if game.service.right_clicks != clicks + 1:
            raise Failure("no right click at the rested chip's mark")
        stays_for(2, "the chip was dropped on its frame though its lift never came",
                  lambda: game.pixel_at(frame) == frame_before)
        game.screenshot("surukle-undropped")
        log("  %s (%s) rested 0.7 s and dragged: not dropped, %s stays %s"
            % (chip_name, colour, frame_name, frame_before))
    finally:
        game.stop()
        # The touch whose lift was dropped is still down on the X server: a lift ends it.
        desktop.touch_screen().touch("end", 0, 0, 0)
        desktop.touch_screen().sync()


SCENARIOS = {"delivery": delivery, "game": whole_game, "no-opt-out": no_opt_out}


def check(program, layout_tool, work, chosen):
    return gesture.run_on_board(program, layout_tool, work, chosen, SCENARIOS, gesture.missing_tools(),
                                "xserver-xorg-core xserver-xorg-video-dummy xinput xdotool x11-utils imagemagick", log, WIDTH, HEIGHT)


if __name__ == "__main__":
    sys.exit(scenario_main(__doc__, SCENARIOS, check, log))
