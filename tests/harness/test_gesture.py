#!/usr/bin/env python3
"""Tests of tikharness.gesture.ServiceRules: the board's gesture service's decisions, as tables of
a finger's steps (with their instants) and what reaches the X server. No X server needed.

    python3 tests/harness/test_gesture.py
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness.gesture import HOLD_MS, ServiceRules, threshold_px  # noqa: E402

W, H = 1920, 1080
P = (500, 400)


def run(steps, opted_out=False):
    """Plays steps on slot 0: ("down"|"move"|"up"|"tick", x, y, ms); returns every output with
    the index of the step that sent it."""
    rules = ServiceRules(W, H, lambda: opted_out)
    out = []
    for i, (kind, px, py, ms) in enumerate(steps):
        if kind == "tick":
            sent = rules.tick(0, ms)
        else:
            sent = getattr(rules, kind)(0, (px, py), ms)
        out += [(i,) + s for s in sent]
    return out


class ServiceRulesTest(unittest.TestCase):
    def test_threshold_is_ten_pixels_on_the_board(self):
        self.assertEqual(threshold_px(W, H), (10.0, 10.0))

    def test_held_back_touches(self):
        rows = [
            # name, steps, opted out, expected (step index, what, x, y)
            ("a quick tap: down and up at the lift",
             [("down", *P, 0), ("up", *P, 80)], False,
             [(1, "begin", *P), (1, "end", *P)]),
            ("a hold of 499 ms is a tap at its lift",
             [("down", *P, 0), ("up", *P, HOLD_MS - 1)], False,
             [(1, "begin", *P), (1, "end", *P)]),
            ("a hold of 500 ms is the right click, the touch dropped",
             [("down", *P, 0), ("up", *P, HOLD_MS)], False,
             [(1, "right-click", *P)]),
            ("the mark comes while the finger rests",
             [("down", *P, 0), ("tick", 0, 0, HOLD_MS - 1), ("tick", 0, 0, HOLD_MS),
              ("up", *P, 900)], False,
             [(2, "right-click", *P)]),
            ("opted out: a slow tap (0.6 s) is a tap at its lift",
             [("down", *P, 0), ("up", *P, 600)], True,
             [(1, "begin", *P), (1, "end", *P)]),
            ("a move of the threshold less one stays held back",
             [("down", *P, 0), ("move", P[0] + 9, P[1], 40), ("up", P[0] + 9, P[1], 80)], False,
             [(2, "begin", *P), (2, "update", P[0] + 9, P[1]), (2, "end", P[0] + 9, P[1])]),
            ("a move of the threshold itself stays held back",
             [("down", *P, 0), ("move", P[0], P[1] + 10, 40), ("up", P[0], P[1] + 10, 80)],
             False,
             [(2, "begin", *P), (2, "update", P[0], P[1] + 10), (2, "end", P[0], P[1] + 10)]),
            ("a move of the threshold and one goes through at once, then live",
             [("down", *P, 0), ("move", P[0] + 5, P[1], 20), ("move", P[0] + 11, P[1], 40),
              ("move", P[0] + 30, P[1], 60), ("up", P[0] + 30, P[1], 80)], False,
             [(2, "begin", *P), (2, "update", P[0] + 5, P[1]), (2, "update", P[0] + 11, P[1]),
              (3, "update", P[0] + 30, P[1]), (4, "end", P[0] + 30, P[1])]),
            ("a drag past the threshold before the mark keeps its lift",
             [("down", *P, 0), ("move", P[0] + 40, P[1], 100), ("up", P[0] + 40, P[1], 900)],
             False,
             [(1, "begin", *P), (1, "update", P[0] + 40, P[1]), (2, "end", P[0] + 40, P[1])]),
            ("a drag rested 0.7 s: the click, the down and moves, no lift",
             [("down", *P, 0), ("tick", 0, 0, 700), ("move", P[0] + 40, P[1], 720),
              ("move", P[0] + 80, P[1], 740), ("up", P[0] + 80, P[1], 760)], False,
             [(1, "right-click", *P), (2, "begin", *P), (2, "update", P[0] + 40, P[1]),
              (3, "update", P[0] + 80, P[1])]),
            ("a drag rested 0.7 s, opted out: the whole drag and its lift",
             [("down", *P, 0), ("tick", 0, 0, 700), ("move", P[0] + 40, P[1], 720),
              ("move", P[0] + 80, P[1], 740), ("up", P[0] + 80, P[1], 760)], True,
             [(2, "begin", *P), (2, "update", P[0] + 40, P[1]),
              (3, "update", P[0] + 80, P[1]), (4, "end", P[0] + 80, P[1])]),
        ]
        for name, steps, opted_out, expected in rows:
            with self.subTest(name):
                self.assertEqual(run(steps, opted_out), expected)

    def test_the_opt_out_is_looked_at_the_mark_only(self):
        asked = []

        def opted_out():
            asked.append(True)
            return True

        rules = ServiceRules(W, H, opted_out)
        rules.down(0, P, 0)
        self.assertEqual(rules.tick(0, HOLD_MS - 1), [])
        self.assertEqual(asked, [])
        self.assertEqual(rules.tick(0, HOLD_MS), [])
        self.assertEqual(rules.tick(0, HOLD_MS + 300), [])
        self.assertEqual(len(asked), 1)
        self.assertEqual(rules.up(0, P, 900), [("begin",) + P, ("end",) + P])

    def test_the_units_follow_the_screen(self):
        # On an 800 x 600 screen the threshold is a little over 4 px across, 5.5 px down.
        rules = ServiceRules(800, 600, lambda: False)
        rules.down(0, (100, 100), 0)
        self.assertEqual(rules.move(0, (104, 100), 10), [])
        self.assertEqual(rules.move(0, (105, 100), 20),
                         [("begin", 100, 100), ("update", 104, 100), ("update", 105, 100)])


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed else 0)
