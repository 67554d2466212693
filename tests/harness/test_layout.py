#!/usr/bin/env python3
"""The layout tool's JSON: the game table's order, the stopwatch above the timed screens, and
free points and free edge stretches that no control covers.

    python3 tests/harness/test_layout.py LAYOUT_TOOL
"""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tikharness import layout as layouts  # noqa: E402

TOOL = None
SIZES = ((800, 600), (1366, 768))


def inside(point, rect):
    x, y, w, h = rect
    return x <= point[0] < x + w and y <= point[1] < y + h


def touches(segment, rect):
    sx, sy, sw, sh = segment
    x, y, w, h = rect
    return sx < x + w and x < sx + sw and sy < y + h and y < sy + sh


class LayoutJson(unittest.TestCase):
    def test_screens_in_the_table_order_with_the_stopwatch_last(self):
        layout = layouts.Layout(TOOL, 800, 600)
        self.assertEqual(layout.chain(),
                         ["giris", "tek", "cift", "sagsol", "surukle", "bitis", "eniyiler"])
        self.assertEqual(layout.stopwatch(), "sure")
        self.assertEqual([s["watch"] for s in layout.doc["screens"]],
                         ["none", "above", "above", "above", "above-and-stops", "none", "none",
                          "none"])

    def test_places_and_colours_agree_with_the_plain_dump(self):
        for width, height in SIZES:
            layout = layouts.Layout(TOOL, width, height)
            for screen, name, rect in layouts.plain_rows(TOOL, width, height):
                self.assertEqual(layout.rect(screen, name), rect, (screen, name))
            colours = [s["background"] for s in layout.doc["screens"]]
            colours += list(layout.colours.values())
            colours += [c[k] for s in layout.doc["screens"] for c in s["controls"]
                        for k in ("colour", "background") if k in c]
            for colour in colours:
                self.assertRegex(colour, re.compile(r"^#[0-9A-F]{6}$"))

    def test_free_points_and_edges_are_clear_of_every_control(self):
        for width, height in SIZES:
            layout = layouts.Layout(TOOL, width, height)
            sure = layout.stopwatch()
            above = [layout.rect(sure, sure)] + [tuple(c["rect"])
                                                 for c in layout.screen(sure)["controls"]]
            for name in layout.chain():
                own = [tuple(c["rect"]) for c in layout.screen(name)["controls"]
                       if c["kind"] != "outline"]
                point = layout.free(name)
                self.assertTrue(inside(point, layout.rect(name, name)), name)
                for rect in own + above:
                    self.assertFalse(inside(point, rect), (name, point, rect))
                covering = own + (above if layout.timed(name) else [])
                for segment in layout.edges(name):
                    sx, sy, sw, sh = segment
                    self.assertTrue(sx == 0 or sy == 0 or sx + sw == width
                                    or sy + sh == height, segment)
                    for rect in covering:
                        self.assertFalse(touches(segment, rect), (name, segment, rect))
            self.assertEqual(layout.edges(), [(0, 0, width, 1), (0, height - 1, width, 1),
                                              (0, 0, 1, height), (width - 1, 0, 1, height)])

    def test_a_point_of_each_tiles_ellipse_left_of_its_digit(self):
        for width, height in SIZES:
            layout = layouts.Layout(TOOL, width, height)
            for screen in ("tek", "cift"):
                tiles = [n for n in layout.names(screen) if n.startswith("sayim(")]
                self.assertEqual(len(tiles), 9)
                for tile in tiles:
                    x, y, w, h = layout.rect(screen, tile)
                    px, py = layout.tile_point(screen, tile)
                    self.assertEqual(py, y + h // 2)
                    # between the ellipse's left edge (3 of 62) and the digit's (13 of 62)
                    self.assertTrue(x + w * 3 / 62 < px < x + w * 13 / 62, (tile, px, x, w))

    def test_the_tasks_are_the_timed_screens_in_order_with_what_is_done_on_them(self):
        for width, height in SIZES:
            layout = layouts.Layout(TOOL, width, height)
            tasks = layout.tasks()
            self.assertEqual([t["screen"] for t in tasks],
                             [s for s in layout.chain() if layout.timed(s)])
            self.assertEqual([t["kind"] for t in tasks],
                             ["click-order", "double-click-order", "digit-sort", "colour-drag"])
            for task in tasks:
                screen = task["screen"]
                names = layout.names(screen)
                self.assertIn(task["message"], names, screen)
                for tile in task.get("hits", []):
                    self.assertIsNotNone(layout.tile_point(screen, tile))
                if "hits" in task:
                    self.assertEqual(task["hits"], ["sayim(%d)" % i for i in range(9)])
                for chip, frame in task.get("drops", []):
                    self.assertEqual((chip[:2], frame[:2], chip[2:]), ("k_", "h_", frame[2:]))
                    self.assertIn(chip, names)
                    self.assertIn(frame, names)
            digits = tasks[2]["digits"]
            self.assertEqual([d["name"] for d in digits], ["topsay(%d)" % i for i in range(9)])
            self.assertEqual([d["goal"] for d in digits], list(range(1, 10)))
            self.assertEqual([d["start"] for d in digits], [6, 9, 1, 8, 3, 4, 2, 5, 7])
            self.assertEqual(len(tasks[3]["drops"]), 8)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
