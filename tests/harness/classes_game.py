#!/usr/bin/env python3
"""Whole games of the real program on a real X server, with the teacher's classes on and off.

    python3 tests/harness/classes_game.py PROGRAM LAYOUT_TOOL WORK [--scenario NAME ...]

Under Xvfb and openbox at 800 x 600, xdotool plays PROGRAM (a copy in a program folder of its
own, HOME and the XDG folders temporary), the game played the one way (tikharness.playthrough,
through tikharness.xgame.Game); every place, colour and task comes from LAYOUT_TOOL
(tikmaraton-layout).
The classes are turned on in a setting file of the scenario's own, given to the program through
TIKMARATON_SETTING_FILE (tikharness.labsetting). Scenarios, each in WORK/NAME (program folder,
log, screenshots, the setting file):

    class6b   Classes=yes: "6B" chosen from the list with real clicks, a game played with known
              mistakes (a click and a double-click out of order, two digit presses too many, a
              chip on a frame of another colour); fare.bmp holds the name and the Score,
              fare1.bmp the same and "6B", and the history's line the class, the Score split
              into the four task times and the mistakes counted.
    noclass   Classes=yes: "Tamam" with no name shows the empty name's box, with a name but no
              class another box (of another size: its text, "Lütfen sınıfını seç.", is checked
              by the screen tests), both titled "Bilgi girmeyi unuttunuz"; no game starts, and
              "Çıkış" leaves no file behind.
    off       no setting file: the list stays hidden and a game is recorded as ever, with an
              empty class line in fare1.bmp and an empty class in the history.

Exit status: 0 when every scenario passed, 77 when skipped (X tools missing), 1 otherwise.
"""

import os
import re
import shutil
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness import classes  # noqa: E402
from tikharness.labsetting import Setting  # noqa: E402
from tikharness.playthrough import off_symbol  # noqa: E402
from tikharness.xgame import (  # noqa: E402
    Desktop, Failure, Game, Layout, Skip, read_bytes, require_whole_games, scenario_main)

DESIGN_CLASSES = ["5A", "5B", "5C", "6A", "6B", "6C", "7A", "7B", "7C", "7D", "8A", "8B", "8C",
                  "8D"]
# The best list opens four seconds after the result screen, with a margin for a busy machine.
BEST_LIST_BOUND_S = 4 + 10
HISTORY = "oyunlar.csv"


# Names in ASCII: xdotool types a letter the keyboard map lacks (ş, ı) by remapping a key for it,
# which the program does not always see in time; the score files' code page is tested offscreen.


def log(text):
    print("classes_game: %s" % text, flush=True)


class Scenario:
    """One scenario's setting, program folder and checks."""

    def __init__(self, name, program, desktop, layout, work):
        self.name = name
        self.program = program
        self.desktop = desktop
        self.layout = layout
        self.folder = os.path.join(work, name)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.game = None
        self.setting_file = Setting(self.folder)

    def setting(self, lines):
        """The setting file with these lines, or none at all when lines is None."""
        if lines is None:
            self.setting_file.remove()
        else:
            self.setting_file.write(lines)
        log("%s: setting file %s" % (self.name, "absent" if lines is None else "; ".join(lines)))

    def new_game(self):
        self.game = Game(self.desktop, self.layout, self.program, self.folder, log=log,
                         env=self.setting_file.environment())
        return self.game.start()

    def file(self, name):
        return os.path.join(self.folder, "program", name)

    def finish_game(self, seen):
        """The best list in front in time, then "Çıkış": exit status 0."""
        self.game.wait(BEST_LIST_BOUND_S, "the best list (eniyiler)", self.game.best_list_shown)
        log("%s: the best list is in front %.1fs after the result screen"
            % (self.name, time.monotonic() - seen))
        self.game.screenshot("eniyiler")
        status, _ = self.game.leave()
        if status != 0:
            raise Failure("the program exited with status %d" % status)

    def expect_records(self, name, class_text, mistakes, colour_help="hayır"):
        """fare.bmp, fare1.bmp and the history's line of the one game played; returns them."""
        score_file = read_bytes(self.file("fare.bmp"))
        log_file = read_bytes(self.file("fare1.bmp"))
        history = read_bytes(self.file(HISTORY))
        match = re.fullmatch(re.escape(name.encode("cp1254")) + rb"\r\n (\d+) \r\n",
                             score_file or b"")
        if not match:
            raise Failure("fare.bmp is not the one game's record: %r" % score_file)
        score = int(match.group(1))
        expected_log = score_file + class_text.encode("cp1254") + b"\r\n"
        if log_file != expected_log:
            raise Failure("fare1.bmp is %r, not %r" % (log_file, expected_log))
        log("%s: fare.bmp %r" % (self.name, score_file))
        log("%s: fare1.bmp %r" % (self.name, log_file))
        if history is None:
            raise Failure("no history %s beside fare.bmp" % HISTORY)
        header, rows = classes.history_rows(history)
        if len(rows) != 1:
            raise Failure("the history holds %d lines of games, not one: %r" % (len(rows), history))
        line = history.split(b"\r\n")[1]
        log("%s: %s line %r" % (self.name, HISTORY, line))
        row = rows[0]
        if len(row) != 17 or row[15] != "fare":
            raise Failure("the history's line has %d fields, not 17 with Giriş fare: %r"
                          % (len(row), row))
        if header[-1] != "Renk yardımı" or row[-1] != colour_help:
            raise Failure("the history's last column %r says %r, not Renk yardımı %r"
                          % (header[-1], row[-1], colour_help))
        if row[1] != name or row[2] != class_text:
            raise Failure("the history's line names %r of %r, not %r of %r"
                          % (row[1], row[2], name, class_text))
        total = classes.hundredths(row[5])
        tasks = [classes.hundredths(f) for f in row[6:10]]
        wrong = tuple(int(f) for f in row[10:14])
        if total != score:
            raise Failure("the history's total %s is not the Score %d" % (row[5], score))
        if sum(tasks) != total:
            raise Failure("the four task times %s add up to %d, not the total %d"
                          % (row[6:10], sum(tasks), total))
        if min(tasks) <= 0:
            raise Failure("a task took no time: %s" % row[6:10])
        if wrong != mistakes:
            raise Failure("the history counts the mistakes %r, not %r (%s)"
                          % (wrong, mistakes, "; ".join(header[10:14])))
        log("%s: the history's total %s = %s; mistakes %r" % (self.name, row[5],
                                                              " + ".join(row[6:10]), wrong))
        return score_file, log_file, line


# ---- the scenarios ------------------------------------------------------------------------


def scenario_class6b(s):
    name = "Ayse Kaya"
    s.setting(["Classes=yes"])
    game = s.new_game()
    classes.type_name(game, name)
    if not classes.class_list_shown(game):
        raise Failure("the class list is not shown with Classes=yes")
    classes.choose_class(game, "6B", DESIGN_CLASSES)
    game.screenshot("giris-6B")
    classes.press_tamam(game)
    seen = classes.play_with_mistakes(game)
    s.finish_game(seen)
    s.expect_records(name, "6B", classes.mistakes(s.layout))


def scenario_noclass(s):
    s.setting(["Classes=yes"])
    game = s.new_game()
    classes.type_name(game, "")
    classes.press_tamam(game)
    box, title, no_name_size = classes.read_box(game)
    if title != classes.BOX_TITLE:
        raise Failure("no name: the box's title is %r, not %r" % (title, classes.BOX_TITLE))
    classes.close_box(game, box)
    log("noclass: no name: the box \"%s\", %dx%d" % ((title,) + no_name_size))
    game.click("giris", "kullanici")
    game.type_text("Deniz")
    classes.press_tamam(game)
    box, title, size = classes.read_box(game)
    game.screenshot("giris-box")
    if title != classes.BOX_TITLE:
        raise Failure("a name, no class: the box's title is %r, not %r"
                      % (title, classes.BOX_TITLE))
    if size == no_name_size:
        raise Failure("a name, no class: the box is the empty name's (%dx%d)" % size)
    classes.close_box(game, box)
    log("noclass: a name, no class: the box \"%s\", %dx%d, not the empty name's"
        % ((title,) + size))
    game.expect_background("giris", 5)
    if game.tile_shown("tek", "sayim(0)"):
        raise Failure("the click task shows, though no class was chosen")
    game.click("giris", "cikis")
    status, _ = game.wait_exit(20, "Çıkış on giris")
    if status != 0:
        raise Failure("the program exited with status %d" % status)
    left = [f for f in ("fare.bmp", "fare1.bmp", HISTORY) if os.path.exists(s.file(f))]
    if left:
        raise Failure("no game was played, yet %s exist" % ", ".join(left))
    log("noclass: no game started; Çıkış left no file behind")


def scenario_off(s):
    name = "Deniz Sen"
    s.setting(None)
    game = s.new_game()
    classes.type_name(game, name)
    if classes.class_list_shown(game):
        raise Failure("the class list shows with classes off")
    classes.press_tamam(game)
    game.playthrough().go_on()
    s.finish_game(game.wait_result())
    s.expect_records(name, "", (0, 0, 0, 0))


def scenario_colourhelp(s):
    name = "Ali Renk"
    s.setting(["ColourHelp=yes"])
    game = s.new_game()
    classes.type_name(game, name)
    classes.press_tamam(game)

    def picture_of_drag(run, task):
        if task["kind"] == "colour-drag":
            game.screenshot(task["screen"] + "-renk-yardimi")

    # With the colour help on, a symbol is drawn in each chip's and frame's middle: the colours
    # are read, and the chips taken, near their top left corners.
    game.playthrough(before_task=picture_of_drag, drop_point=off_symbol).go_on()
    s.finish_game(game.wait_result())
    s.expect_records(name, "", (0, 0, 0, 0), colour_help="evet")


SCENARIOS = {"class6b": scenario_class6b, "noclass": scenario_noclass, "off": scenario_off,
             "colourhelp": scenario_colourhelp}


def check(program, layout_tool, work, names):
    require_whole_games(program, layout_tool)
    os.makedirs(work, exist_ok=True)
    desktop = Desktop(work)
    results = []
    try:
        desktop.start()
        log("Xvfb 800x600 on %s with openbox" % desktop.display)
        layout = Layout(layout_tool, 800, 600, keep_in=work)
        for name in names:
            started = time.monotonic()
            log("==== scenario %s" % name)
            s = Scenario(name, program, desktop, layout, work)
            passed = False
            try:
                SCENARIOS[name](s)
                passed = True
            except Failure as why:
                log("FAIL %s: %s" % (name, why))
                passed = False
            except Skip:
                raise
            except Exception:  # noqa: BLE001 - a broken step fails the scenario, not the run
                log("FAIL %s: %s" % (name, traceback.format_exc()))
                passed = False
            finally:
                if s.game is not None:
                    if not passed:
                        s.game.diagnose()
                    s.game.stop()
            results.append((name, passed, time.monotonic() - started))
            log("==== scenario %s: %s (%.0fs)" % (name, "PASS" if passed else "FAIL",
                                                   time.monotonic() - started))
    finally:
        desktop.stop()
    return results


def main():
    return scenario_main(__doc__, SCENARIOS, check, log)


if __name__ == "__main__":
    sys.exit(main())
