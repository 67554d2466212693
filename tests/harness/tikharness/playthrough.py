"""The one way the harness plays a game: the game table's tasks in order, as the layout lists them.

``PlayThrough`` plays a game on a ``play.Player``: it waits for the entry screen, types the name
and presses "Tamam", then plays the tasks that ``tikmaraton-layout --json`` lists under "tasks",
in the game's order. For each task it waits for the task's screen, makes the task's moves as its
kind says, and waits for the task's message that it is done:

- "click-order", "double-click-order": the tiles ("hits") clicked, or double-clicked, in order;
  each must show before its hit and vanish after it;
- "digit-sort": each digit pressed from the value it starts at to the one its place wants
  ("digits": "start", "goal"), the left button raising it and the right one lowering it, the
  presses on one digit spread apart (``spread``);
- "colour-drag": each chip dragged onto the frame that takes it ("drops"); the chip must show its
  colour before the drag, and after it be gone, its frame painted in that colour.

A task of any other kind fails the game. Nothing here names a task's screen, a control of a task
or a digit's value: a new task of a known kind is played as it stands in the layout.

What differs between the places that play a game are hooks:

- the input, ``backend``: by default the player itself, which moves X's pointer and types with
  xdotool (on Wine's display as on any other); any object with the player's click_px,
  double_click_px, drag_px, type_text and click_px_noted will do;
- what is checked as the game goes, ``checks``: ``Checks`` looks closely at every screen, as the
  play-throughs on the desktops, under Wine and of the package's lab install do (one window,
  full screen, the game's colours on every edge, the stopwatch above each task, a screenshot as
  each task is done); ``xgame.QuickChecks`` waits only for what the game must show;
- the scenario's own steps and timings: ``on_entry()`` runs once the entry screen is up (a check
  of the window or of the process), ``before_task(run, task)`` as a task's screen is in front
  (a class game's mistakes, a screenshot), ``after_move(task, n)`` after the task's nth move
  (``pause_after``: the process stopped for a while); ``drop_point`` is where a chip or frame is
  taken and its colour read (``off_symbol`` with the colour help's symbols on);
- how far to play: ``play(name, until=SCREEN, moves=N)`` stops once that task's screen is in
  front and N of its moves are made; ``go_on()`` plays on from there.
"""

import time

from .x import Failure

# The entry screen's button that starts the game.
ENTRY_BUTTON = "tamam"
# The mouse buttons as X numbers them: on the digit sort the left one raises, the right one
# lowers.
LEFT, RIGHT = 1, 3
# The longest a move's effect may take to show on the screen.
MOVE_WAIT_S = 10
# The last presses on other digits a press on one digit keeps apart from.
SPREAD = 3


def now_ns():
    return time.time_ns()


def spread(counts):
    """The order of presses that gives digit i its counts[i] presses: each time the digit with
    the most presses left that was none of the last SPREAD pressed, so that presses on one digit
    lie far apart (two on one spot too close together would make a double-click)."""
    left = list(counts)
    recent = []
    order = []
    while sum(left):
        best = -1
        for i, n in enumerate(left):
            if n and i not in recent and (best < 0 or n > left[best]):
                best = i
        if best < 0:
            best = next(i for i, n in enumerate(left) if n)
        order.append(best)
        left[best] -= 1
        recent = [best] + recent[:SPREAD - 1]
    return order


def towards(digit):
    """The button that moves the digit towards the value its place wants."""
    if digit["start"] == digit["goal"]:
        raise Failure("%s already shows %d" % (digit["name"], digit["goal"]))
    return LEFT if digit["start"] < digit["goal"] else RIGHT


def centre(layout, screen, name):
    return layout.centre(screen, name)


def off_symbol(layout, screen, name):
    """A point near the control's top left corner, clear of the colour help's symbol drawn in
    its middle."""
    x, y, _, _ = layout.rect(screen, name)
    return (x + 4, y + 4)


def pause_after(player, kind, moves, seconds=0.3):
    """An after_move hook: the program's process stopped for a while (as a busy machine would)
    after that many moves of the task of that kind."""
    def hook(task, n):
        if task["kind"] == kind and n == moves:
            player.pause(seconds)
            player.log("%s: the program stopped for %d ms after %d moves"
                       % (task["screen"], seconds * 1000, n))
    return hook


class Checks:
    """What is checked as the game goes, closely: every screen of the chain as it comes up
    (``Player.expect_screen``: one window of the game, full screen, the game's colours on every
    edge), the stopwatch drawn above each timed task, a screenshot as each task is done."""

    def __init__(self, player):
        self.player = player

    def entry_screen(self):
        """The entry screen in front, the game's window with the keyboard focus."""
        self.player.open_entry_screen()

    def name_typed(self, name):
        self.player.screenshot(self.player.layout.chain()[0] + "-name")

    def task_screen(self, task, probe, what):
        """The task's screen in front, as probe() tells (what says how)."""
        screen = task["screen"]
        self.player.expect_screen(screen, probe, what)
        if self.player.layout.timed(screen):
            self.player.expect_stopwatch(self.player.layout.background(screen))

    def task_done(self, task, what):
        screen = task["screen"]
        self.player.wait(MOVE_WAIT_S, "the message %s on %s" % (task["message"], screen),
                         lambda: self.player.message_shows(screen, task["message"]))
        self.player.screenshot(screen + "-done")
        self.player.log("%s: %s" % (screen, what))


class PlayThrough:
    """A game played on the player from the layout's tasks, with this place's hooks (see the
    module's description)."""

    def __init__(self, player, backend=None, checks=None, on_entry=None, before_task=None,
                 after_move=None, drop_point=centre):
        self.player = player
        self.layout = player.layout
        self.input = backend or player
        self.checks = checks or Checks(player)
        self.on_entry = on_entry
        self.before_task = before_task
        self.after_move = after_move
        self.drop_point = drop_point
        self.tasks = self.layout.tasks()
        for task in self.tasks:
            if task.get("kind") not in KINDS:
                raise Failure("no way to play the task %s of kind %s"
                              % (task["screen"], task.get("kind")))
        self.at = 0  # the task being played
        self.made = 0  # its moves made
        self.arrived = False  # its screen seen in front

    # ---- the tasks ------------------------------------------------------------------------------

    def task_screens(self):
        return [task["screen"] for task in self.tasks]

    def task_of_kind(self, kind):
        for task in self.tasks:
            if task["kind"] == kind:
                return task
        raise Failure("the layout lists no task of kind %s" % kind)

    def moves(self, task):
        """The task's moves, in order: each a function that makes the move and waits for its
        effect."""
        return KINDS[task["kind"]].moves(self, task)

    # ---- the game -------------------------------------------------------------------------------

    def play(self, name, until=None, moves=0):
        """The entry screen, the name and "Tamam", then the tasks (see go_on)."""
        self.open_entry()
        self.enter(name)
        self.go_on(until, moves)

    def open_entry(self):
        self.checks.entry_screen()
        if self.on_entry is not None:
            self.on_entry()

    def enter(self, name):
        """Types the name and presses "Tamam"; the player notes the moments right before and
        after the press (t_tamam, t_tamam_sent)."""
        self.input.type_text(name)
        self.checks.name_typed(name)
        entry = self.layout.chain()[0]
        self.player.t_tamam, self.player.t_tamam_sent = self.input.click_px_noted(
            self.layout.centre(entry, ENTRY_BUTTON))
        self.player.log('typed "%s" and pressed %s' % (name, ENTRY_BUTTON))

    def go_on(self, until=None, moves=0):
        """Plays on from where the game stands, task after task: its screen checked as it
        comes up, its moves, its message. With until (a task's screen), stops once that screen
        is in front and `moves` of its moves are made (all of them: after its message too)."""
        while self.at < len(self.tasks):
            task = self.tasks[self.at]
            kind = KINDS[task["kind"]]
            if not self.arrived:
                probe, what = kind.shown(self, task)
                self.checks.task_screen(task, probe, what)
                self.arrived = True
                if self.before_task is not None:
                    self.before_task(self, task)
            steps = self.moves(task)
            stop = task["screen"] == until
            end = min(moves, len(steps)) if stop else len(steps)
            while self.made < end:
                steps[self.made]()
                self.made += 1
                if self.after_move is not None:
                    self.after_move(task, self.made)
            if self.made < len(steps):
                return
            self.checks.task_done(task, kind.done(task))
            self.at += 1
            self.made = 0
            self.arrived = False
            if stop:
                return

    # ---- moves, made through the input ----------------------------------------------------------

    def hit(self, task, name):
        """A hit of the tile on the task's screen: a click, or a double-click."""
        point = self.layout.centre(task["screen"], name)
        if task["kind"] == "double-click-order":
            self.input.double_click_px(point)
        else:
            self.input.click_px(point)

    def press(self, screen, name, button=LEFT):
        self.input.click_px(self.layout.centre(screen, name), button)

    def drag(self, screen, start, end):
        """Drags control start onto control end; notes the moment the release has gone out
        (the player's t_last_drop)."""
        self.input.drag_px(self.drop_point(self.layout, screen, start),
                           self.drop_point(self.layout, screen, end))
        self.player.t_last_drop = now_ns()


class TileOrder:
    """The tiles hit in order, each seen before its hit and gone after it."""

    @staticmethod
    def shown(run, task):
        first = task["hits"][0]
        return (lambda: run.player.tile_shown(task["screen"], first),
                "its first tile shown")

    @staticmethod
    def moves(run, task):
        screen = task["screen"]
        steps = []
        for i, tile in enumerate(task["hits"]):
            def hit(i=i, tile=tile):
                run.player.wait(MOVE_WAIT_S, "tile %d of %s to show" % (i + 1, screen),
                                lambda: run.player.tile_shown(screen, tile))
                run.hit(task, tile)
                run.player.wait(MOVE_WAIT_S, "tile %d of %s to vanish after its hit"
                                % (i + 1, screen),
                                lambda: not run.player.tile_shown(screen, tile))
            steps.append(hit)
        return steps

    @staticmethod
    def done(task):
        return "the %d tiles hit in order" % len(task["hits"])


class DigitSort:
    """Each digit pressed from its start value to its goal."""

    @staticmethod
    def shown(run, task):
        return (lambda: run.player.bare_is(task["screen"]),
                "its background at its bare point")

    @staticmethod
    def moves(run, task):
        digits = task["digits"]
        counts = [abs(d["goal"] - d["start"]) for d in digits]
        steps = []
        for i in spread(counts):
            digit = digits[i]
            steps.append(lambda digit=digit: run.press(task["screen"], digit["name"],
                                                       towards(digit)))
        return steps

    @staticmethod
    def done(task):
        presses = sum(abs(d["goal"] - d["start"]) for d in task["digits"])
        return "the digits sorted with %d presses" % presses


class ColourDrag:
    """Each chip dragged onto the frame that takes it."""

    @staticmethod
    def shown(run, task):
        return DigitSort.shown(run, task)

    @staticmethod
    def moves(run, task):
        screen = task["screen"]
        layout = run.layout
        background = layout.background(screen)

        def drop(chip, frame):
            at = run.drop_point(layout, screen, chip)
            to = run.drop_point(layout, screen, frame)
            colour = run.player.pixel_at(at)
            expected = layout.control_background(screen, chip)
            if expected != layout.colours["buttonFace"] and colour != expected:
                raise Failure("%s: the chip %s shows %s, not %s" % (screen, chip, colour,
                                                                    expected))
            if colour == background:
                raise Failure("%s: no chip %s to drag" % (screen, chip))
            run.drag(screen, chip, frame)

            def dropped():
                picture = run.player.grab()
                return picture.pixel(*at) == background and picture.pixel(*to) == colour

            run.player.wait(MOVE_WAIT_S, "%s dropped on %s (frame %s)" % (chip, frame, colour),
                            dropped)

        return [lambda chip=chip, frame=frame: drop(chip, frame) for chip, frame in task["drops"]]

    @staticmethod
    def done(task):
        return "%d chips dropped on their frames" % len(task["drops"])


# The kinds of task the harness can play, by the layout's "kind".
KINDS = {
    "click-order": TileOrder,
    "double-click-order": TileOrder,
    "digit-sort": DigitSort,
    "colour-drag": ColourDrag,
}
