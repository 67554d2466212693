"""The game's places and colours on a stage of the screen's size, from the program's own tables.

``tikmaraton-layout --json WxH`` prints every screen of the game table in its order (the chain,
then the stopwatch) with its background colour, a free point (where only its background shows),
the stretches of the stage's edges no control touches, and each control's rectangle, colours and
free point; the colours drawn outside the tables; and the timed tasks in the game's order, each
with its kind and what a player does on it (the tiles to hit in order, the digits' start values
and goals, the chips and their frames). Nothing here types a place, a colour or a digit.
"""

import json
import os
import subprocess

from .x import Failure


def run_tool(tool, args, keep=None):
    out = subprocess.run([tool] + list(args), stdin=subprocess.DEVNULL, capture_output=True,
                         timeout=120, check=False,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                                  ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS",
                                                              "detect_leaks=0")))
    if out.returncode != 0:
        raise Failure("%s %s failed: %s" % (tool, " ".join(args),
                                           out.stderr.decode(errors="replace").strip()))
    text = out.stdout.decode()
    if keep:
        with open(keep, "w", encoding="utf-8") as f:
            f.write(text)
    return text


def score_time(tool, hundredths):
    """A Score's time as the program lists it (the stopwatch's digits)."""
    return run_tool(tool, ["--time", str(hundredths)]).strip()


def plain_rows(tool, width, height, keep=None):
    """The plain dump: (screen, name, (x, y, w, h)) per layer and control."""
    rows = []
    for line in run_tool(tool, ["%dx%d" % (width, height)], keep).splitlines():
        screen, name, x, y, w, h = line.split()
        rows.append((screen, name, (int(x), int(y), int(w), int(h))))
    return rows


class Layout:
    """The places and colours of every screen on a stage of width × height."""

    def __init__(self, tool, width, height, keep_in=None):
        keep = os.path.join(keep_in, "layout-%dx%d.json" % (width, height)) if keep_in else None
        self.tool = tool
        self.width = width
        self.height = height
        self.doc = json.loads(run_tool(tool, ["--json", "%dx%d" % (width, height)], keep))
        self.colours = self.doc["colours"]
        self.screens = {s["name"]: s for s in self.doc["screens"]}
        self.controls = {}
        for s in self.doc["screens"]:
            for c in s["controls"]:
                self.controls[(s["name"], c["name"])] = c
        if ("giris", "tamam") not in self.controls:
            raise Failure("no giris/tamam in the layout of %s" % tool)

    # -- screens --

    def screen(self, name):
        try:
            return self.screens[name]
        except KeyError:
            raise Failure("the layout has no screen %s" % name) from None

    def chain(self):
        """The screens of the chain, in the game's order."""
        return [s["name"] for s in self.doc["screens"] if s["place"] == "chain"]

    def stopwatch(self):
        """The stopwatch's layer."""
        return next(s["name"] for s in self.doc["screens"] if s["place"] == "stopwatch")

    def timed(self, name):
        """The stopwatch shows above this screen."""
        return self.screen(name)["watch"] != "none"

    def background(self, name):
        return self.screen(name)["background"]

    def free(self, name):
        """A point of the screen where only its background shows (clear of the stopwatch's
        layer too, for a screen of the chain)."""
        point = self.screen(name)["free"]
        if point is None:
            raise Failure("no free point on %s" % name)
        return tuple(point)

    def edges(self, name=None):
        """The stretches of the screen's outermost rows and columns that no control (nor the
        stopwatch above it) touches; with no name, the stage's whole edges."""
        segments = self.doc["edges"] if name is None else self.screen(name)["edges"]
        return [tuple(s) for s in segments]

    def tasks(self):
        """The timed tasks in the game's order: each a dict with "screen", "kind", "message"
        (the label that says it is done) and what is done on it, by its kind: "hits" (the tiles
        in the order they are hit), "digits" ("name", "start", "goal" of each digit) or
        "drops" ([chip, frame] of each chip)."""
        tasks = self.doc.get("tasks")
        if tasks is None:
            raise Failure("the layout of %s lists no tasks" % self.tool)
        return tasks

    # -- controls --

    def control(self, screen, name):
        try:
            return self.controls[(screen, name)]
        except KeyError:
            raise Failure("the layout has no control %s on %s" % (name, screen)) from None

    def names(self, screen):
        return [c["name"] for c in self.screen(screen)["controls"]]

    def rect(self, screen, name):
        if name == screen:
            return tuple(self.screen(screen)["rect"])
        return tuple(self.control(screen, name)["rect"])

    def centre(self, screen, name):
        x, y, w, h = self.rect(screen, name)
        return x + w // 2, y + h // 2

    def free_in(self, screen, name):
        """A point of the control's own background, clear of the controls drawn on it."""
        point = self.control(screen, name)["free"]
        if point is None:
            raise Failure("no free point inside %s on %s" % (name, screen))
        return tuple(point)

    def tile_point(self, screen, name):
        """A point of a number tile's ellipse, left of its digit."""
        point = self.control(screen, name).get("ellipse")
        if point is None:
            raise Failure("%s on %s is no number tile" % (name, screen))
        return tuple(point)

    def colour(self, screen, name):
        colour = self.control(screen, name).get("colour")
        if colour is None:
            raise Failure("%s on %s has no colour of its own" % (name, screen))
        return colour

    def control_background(self, screen, name):
        colour = self.control(screen, name).get("background")
        if colour is None:
            raise Failure("%s on %s has no background of its own" % (name, screen))
        return colour
