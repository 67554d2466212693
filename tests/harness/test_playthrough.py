#!/usr/bin/env python3
"""The one way the harness plays a game (tikharness.playthrough), played dry against a model of
the game built from the layout tool's JSON: no X server, no program.

    python3 tests/harness/test_playthrough.py LAYOUT_TOOL

The model takes the moves as the game would (tiles in order, with the task's own hit; a digit
raised by the left button, lowered by the right one, within its range; a chip on the frame that
takes it) and counts every other move as wrong. Also: a game stopped part way goes on where it
stopped, a fifth task of a known kind is played as it stands, a task of another kind is
refused, and each place's play-through is made with its own hooks (the Wine scenarios' too).
"""

import copy
import importlib
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tikharness import classes, layout as layouts, playthrough  # noqa: E402
from tikharness.playthrough import LEFT, RIGHT, PlayThrough  # noqa: E402
from tikharness.x import Failure  # noqa: E402

TOOL = None
LAYOUT = None
LOWEST, HIGHEST = 1, 9


def layout():
    global LAYOUT
    if LAYOUT is None:
        LAYOUT = layouts.Layout(TOOL, 800, 600)
    return copy.deepcopy(LAYOUT)


class Picture:
    def __init__(self, game):
        self.game = game

    def pixel(self, x, y):
        return self.game.pixel_at((x, y))


class Checks(playthrough.Checks):
    """Notes what the play-through would check."""

    def __init__(self, player):
        super().__init__(player)
        self.seen = []

    def entry_screen(self):
        self.seen.append(("entry", self.player.layout.chain()[0]))

    def name_typed(self, name):
        self.seen.append(("typed", name))

    def task_screen(self, task, probe, what):
        if not probe():
            raise Failure("%s not in front (%s)" % (task["screen"], what))
        self.seen.append(("screen", task["screen"]))

    def task_done(self, task, what):
        if not self.player.message_shows(task["screen"], task["message"]):
            raise Failure("no message on %s" % task["screen"])
        self.seen.append(("done", task["screen"]))
        self.player.go_on()


class Model:
    """The game's tasks as the layout lists them, played by points on the screen; also the
    player (and its input) the play-through is given."""

    def __init__(self, layout):
        self.layout = layout
        self.tasks = layout.tasks()
        self.at = 0
        self.typed = None
        self.started = False
        self.hit = {t["screen"]: 0 for t in self.tasks if "hits" in t}
        self.values = {t["screen"]: {d["name"]: d["start"] for d in t["digits"]}
                       for t in self.tasks if "digits" in t}
        self.placed = {t["screen"]: set() for t in self.tasks if "drops" in t}
        self.wrong = [0] * len(self.tasks)
        self.warning = False  # a wrong move's warning, seen once
        self.moves = []
        self.t_tamam = self.t_tamam_sent = self.t_last_drop = 0

    # -- what is in front --

    def task(self):
        return self.tasks[self.at]

    def done(self, task):
        screen = task["screen"]
        if "hits" in task:
            return self.hit[screen] == len(task["hits"])
        if "digits" in task:
            return all(self.values[screen][d["name"]] == d["goal"] for d in task["digits"])
        return len(self.placed[screen]) == len(task["drops"])

    def front(self):
        return self.task()

    def go_on(self):
        """The next screen in front, once the task's message has shown."""
        if self.done(self.task()) and self.at < len(self.tasks) - 1:
            self.at += 1

    def control_at(self, point):
        """The control of the task in front that a move at point takes."""
        task = self.front()
        names = (task.get("hits", []) + [d["name"] for d in task.get("digits", [])]
                 + [name for drop in task.get("drops", []) for name in drop])
        for name in names:
            if point in self.points(task["screen"], name):
                return task, name
        raise Failure("no control of %s at %s" % (task["screen"], point))

    # -- the player's probes --

    def log(self, message):
        pass

    def wait(self, seconds, what, probe):
        if not probe():
            raise Failure("would time out waiting for %s" % what)

    def pause(self, seconds):
        self.moves.append(("pause", seconds))

    def tile_shown(self, screen, tile):
        task = next(t for t in self.tasks if t["screen"] == screen)
        return (self.started and self.front() is task
                and task["hits"].index(tile) >= self.hit[screen])

    def bare_is(self, screen):
        return self.started and self.front()["screen"] == screen

    def message_shows(self, screen, name):
        task = next(t for t in self.tasks if t["screen"] == screen)
        if name == task["message"] and self.warning:
            self.warning = False
            return True
        return name == task["message"] and self.done(task)

    def pixel_at(self, point):
        task = self.front()
        screen = task["screen"]
        for chip, frame in task.get("drops", []):
            colour = self.layout.control_background(screen, chip)
            if point in self.points(screen, chip):
                return self.layout.background(screen) if chip in self.placed[screen] else colour
            if point in self.points(screen, frame):
                return colour if chip in self.placed[screen] else "frame"
        return self.layout.background(screen)

    def points(self, screen, name):
        return (self.layout.centre(screen, name),
                playthrough.off_symbol(self.layout, screen, name))

    def grab(self):
        return Picture(self)

    # -- the input --

    def type_text(self, text):
        self.typed = text

    def click_px_noted(self, point):
        if point != self.layout.centre(self.layout.chain()[0], playthrough.ENTRY_BUTTON):
            raise Failure("Tamam is not at %s" % (point,))
        self.started = True
        return 1, 2

    def click_px(self, point, button=LEFT):
        self.press(point, "click", button)

    def double_click_px(self, point):
        self.press(point, "double-click", LEFT)

    def press(self, point, how, button):
        task, name = self.control_at(point)
        screen = task["screen"]
        self.moves.append((screen, how, name, button))
        if "hits" in task:
            wanted = "double-click" if task["kind"] == "double-click-order" else "click"
            if how == wanted and task["hits"].index(name) == self.hit[screen]:
                self.hit[screen] += 1
            else:
                self.wrong[self.at] += 1
                self.warning = True
        elif "digits" in task:
            digit = next(d for d in task["digits"] if d["name"] == name)
            value = self.values[screen][name]
            step = {LEFT: 1, RIGHT: -1}[button] if how == "click" else 0
            moved = min(HIGHEST, max(LOWEST, value + step))
            if abs(moved - digit["goal"]) > abs(value - digit["goal"]):
                self.wrong[self.at] += 1
            self.values[screen][name] = moved

    def drag_px(self, start, end):
        task, chip = self.control_at(start)
        _, frame = self.control_at(end)
        self.moves.append((task["screen"], "drag", chip, frame))
        if [chip, frame] in task["drops"]:
            self.placed[task["screen"]].add(chip)
        else:
            self.wrong[self.at] += 1
            self.warning = True


def played(model, **hooks):
    checks = Checks(model)
    run = PlayThrough(model, checks=checks, **hooks)
    return run, checks


class PlayThroughFromTheLayout(unittest.TestCase):
    def test_a_whole_game_is_every_task_done_with_no_wrong_move(self):
        model = Model(layout())
        run, checks = played(model)
        run.play("Deniz")
        self.assertEqual(model.typed, "Deniz")
        screens = [t["screen"] for t in model.tasks]
        self.assertEqual(checks.seen, [("entry", "giris"), ("typed", "Deniz")]
                         + [(what, s) for s in screens for what in ("screen", "done")])
        self.assertTrue(all(model.done(t) for t in model.tasks))
        self.assertEqual(model.wrong, [0] * len(model.tasks))
        digits = next(t for t in model.tasks if t["kind"] == "digit-sort")["digits"]
        fewest = sum(abs(d["goal"] - d["start"]) for d in digits)
        hits = sum(len(t.get("hits", [])) + len(t.get("drops", [])) for t in model.tasks)
        self.assertEqual(len(model.moves), hits + fewest)
        self.assertNotEqual(model.t_last_drop, 0)

    def test_the_tasks_are_hit_as_their_kinds_say(self):
        model = Model(layout())
        played(model)[0].play("Deniz")
        for task in model.tasks:
            hows = {how for screen, how, *_ in model.moves if screen == task["screen"]}
            expected = {"click-order": {"click"}, "double-click-order": {"double-click"},
                        "digit-sort": {"click"}, "colour-drag": {"drag"}}[task["kind"]]
            self.assertEqual(hows, expected, task["screen"])

    def test_presses_on_one_digit_lie_apart(self):
        order = playthrough.spread([5, 7, 2, 4, 2, 2, 5, 3, 2])
        self.assertEqual(sorted(order), sorted(i for i, n in enumerate([5, 7, 2, 4, 2, 2, 5, 3,
                                                                         2]) for _ in range(n)))
        self.assertFalse(any(a == b for a, b in zip(order, order[1:])))

    def test_a_game_stopped_part_way_goes_on_where_it_stopped(self):
        model = Model(layout())
        last = model.tasks[-1]
        run, checks = played(model)
        run.play("Deniz", until=last["screen"], moves=len(last["drops"]) - 1)
        self.assertEqual(len(model.placed[last["screen"]]), len(last["drops"]) - 1)
        self.assertEqual(checks.seen[-1], ("screen", last["screen"]))
        run.go_on()
        self.assertEqual(checks.seen[-1], ("done", last["screen"]))
        self.assertEqual(model.wrong, [0] * len(model.tasks))

        model = Model(layout())
        run, checks = played(model)
        first = model.tasks[0]["screen"]
        run.play("Deniz", until=first)
        self.assertEqual((checks.seen[-1], model.moves), (("screen", first), []))

    def test_hooks_run_before_each_task_and_after_each_move(self):
        model = Model(layout())
        before = []
        run, _ = played(model, before_task=lambda run, task: before.append(task["screen"]),
                        after_move=playthrough.pause_after(model, "digit-sort", 16))
        run.play("Deniz")
        self.assertEqual(before, [t["screen"] for t in model.tasks])
        pause = model.moves.index(("pause", 0.3))
        sort = next(t for t in model.tasks if t["kind"] == "digit-sort")["screen"]
        self.assertEqual([m[0] for m in model.moves[:pause]].count(sort), 16)

    def test_the_chips_are_taken_off_their_symbols_on_request(self):
        model = Model(layout())
        played(model, drop_point=playthrough.off_symbol)[0].play("Deniz")
        self.assertEqual(model.wrong, [0] * len(model.tasks))

    def test_a_fifth_task_of_a_known_kind_is_played_as_it_stands(self):
        lay = layout()
        first = lay.tasks()[0]
        fifth = dict(first, screen="tek2")
        lay.doc["tasks"].append(fifth)
        lay.screens["tek2"] = lay.screens[first["screen"]]
        for name in lay.names(first["screen"]):
            lay.controls[("tek2", name)] = lay.control(first["screen"], name)
        model = Model(lay)
        run, checks = played(model)
        run.play("Deniz")
        self.assertEqual(checks.seen[-2:], [("screen", "tek2"), ("done", "tek2")])
        self.assertEqual(model.hit["tek2"], len(first["hits"]))
        self.assertEqual(model.wrong, [0] * 5)

    def test_a_task_of_an_unknown_kind_is_refused(self):
        lay = layout()
        lay.doc["tasks"].append({"screen": "yeni", "kind": "maze", "message": "uyari"})
        with self.assertRaises(Failure):
            PlayThrough(Model(lay))

    def test_the_class_games_mistakes_are_counted_as_the_history_counts_them(self):
        model = Model(layout())
        played(model, before_task=classes.make_mistake)[0].play("Deniz")
        self.assertTrue(all(model.done(t) for t in model.tasks))
        self.assertEqual(tuple(model.wrong), (1, 1, 1, 1))  # the digits: one away, one back
        self.assertEqual(classes.mistakes(model.layout), (1, 1, 2, 1))


class EachPlacesPlayThrough(unittest.TestCase):
    """Each place makes its play-through with its own hooks (nothing is played)."""

    def test_the_places_make_theirs(self):
        for module in ("classes", "e2e", "lab", "wine", "xgame"):
            importlib.import_module("tikharness." + module)
        from tikharness import play, xgame
        lay = layout()
        with tempfile.TemporaryDirectory() as work:
            player = play.Player(None, lay, os.path.join(work, "e2e"))
            run = player.playthrough(after_move=playthrough.pause_after(player, "digit-sort",
                                                                        16))
            self.assertIsInstance(run.checks, playthrough.Checks)
            self.assertIs(run.input, player)
            game = xgame.Game(None, lay, "/bin/true", os.path.join(work, "xgame"))
            self.assertIsInstance(game.playthrough().checks, xgame.QuickChecks)

    def test_the_wine_scenarios_make_theirs(self):
        from tikharness import wine
        lay = layout()
        with tempfile.TemporaryDirectory() as work:
            runner = wine.Wine(work)
            player = wine.WinePlayer(runner, work, None, lay, os.path.join(work, "game"),
                                     wine.START_WAIT_S, wine.SCREEN_WAIT_S)
            run = player.playthrough(on_entry=player.expect_window_icon)
            self.assertEqual(run.on_entry, player.expect_window_icon)
            last = run.tasks[-1]
            self.assertEqual(last["kind"], "colour-drag")
            self.assertEqual(len(run.moves(last)), len(last["drops"]))
            player.playthrough(after_move=playthrough.pause_after(player, "digit-sort", 16))
            for name in wine.ALL_SCENARIOS:
                self.assertTrue(callable(wine.SCENARIOS[name]), name)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
