"""Games with the teacher's classes on, on a real X server: the class chosen from the entry
screen's list with real clicks, the message box found by its title, a game played with known
mistakes, and the history's lines.

The game is played the one way (``tikharness.playthrough``, through ``xgame.Game``), with the
mistakes made as each task's screen comes up, and every place and colour comes from the layout
tool, except for the list's entries: they open in a pop-up window of their own, which
``tikmaraton-layout`` cannot place. Its rows are found on the screen, by the highlight that
follows the pointer over the pop-up's own background.
"""

import collections
import csv
import io

from .playthrough import LEFT, RIGHT, towards
from .x import Failure

BOX_TITLE = "Bilgi girmeyi unuttunuz"
# The mistakes of a game played by play_with_mistakes(), per task kind, as the history counts
# them: out-of-order clicks, out-of-order double-clicks, presses beyond the fewest that sort the
# digits, drops on a frame of another colour.
MISTAKES = {"click-order": 1, "double-click-order": 1, "digit-sort": 2, "colour-drag": 1}
# The wrong moves: the fifth tile first; the first digit (6, which wants 1) moved away from its
# place and back; the first chip (yellow) onto the fourth chip's frame (blue).
WRONG_HIT = 4
WRONG_DIGIT = 0
WRONG_CHIP, WRONG_FRAME = 0, 3
# The mouse buttons of the digit sort: each turns a digit the other way.
OTHER_BUTTON = {LEFT: RIGHT, RIGHT: LEFT}


def other_window(game):
    """A visible window of the program other than the stage, or None."""
    others = [w for w in game.desktop.mapped_windows_of(game.proc.pid) if w != game.window]
    return others[0] if others else None


# ---- the entry screen ---------------------------------------------------------------------


def type_name(game, name):
    """Waits for the entry screen with the keyboard focus, types the name (nothing pressed)."""
    game.open_entry_screen()
    game.type_text(name)
    game.log("typed \"%s\"" % name)


def class_list_shown(game):
    """The class list's caption "Sınıfı" (Label8) shows: its text's colour is there."""
    return game.control_has_colour("giris", "Label8", game.layout.colour("giris", "Label8"))


def _left_column(picture, rect):
    """The pop-up's rows (y) and their colours down its left edge, left of the entries' text."""
    x, y, _, h = rect
    return [(r, picture.pixel(x + 4, r)) for r in range(y + 2, y + h - 2)]


def _popup_background(picture, rect):
    """The colour most of the pop-up's left edge shows (a highlight covers one row of the
    fourteen), or None while it is not yet drawn that way."""
    column = _left_column(picture, rect)
    colour, count = collections.Counter(c for _, c in column).most_common(1)[0]
    return colour if count * 2 > len(column) else None


def _highlight(picture, rect, background):
    """The highlighted row of the pop-up: (top, bottom) of the run of rows, down its left
    edge, that is neither the pop-up's background nor its frame; None when no row is
    highlighted."""
    rows = [r for r, colour in _left_column(picture, rect) if colour != background]
    if not rows:
        return None
    top = rows[0]
    bottom = top
    for r in rows[1:]:
        if r != bottom + 1:
            break
        bottom = r
    return top, bottom


def choose_class(game, entry, entries):
    """Opens the class list with a click and clicks the entry in its pop-up. The pointer goes
    onto the pop-up's first row, then down one row at a time (each row as the highlight that
    follows the pointer shows it), to the entry's row, and clicks there."""
    index = entries.index(entry)
    game.click("giris", "sinifim")
    game.wait(10, "the class list's pop-up", lambda: other_window(game) is not None)
    popup = other_window(game)
    rect = game.desktop.window_geometry(popup)
    if rect is None:
        raise Failure("the class list's pop-up has no geometry")
    x, y, w, h = rect
    game.log("the class list's pop-up at %d,%d %dx%d" % rect)
    seen = []

    def drawn():
        seen.append(_popup_background(game.grab(), rect))
        return seen[-1] is not None and seen[-2:] == [seen[-1]] * 2

    game.wait(5, "the class list's pop-up drawn", drawn)
    background = seen[-1]
    game.log("the pop-up's background %s" % background)
    px = x + w // 3
    game.xdotool("mousemove", px, y + 6)
    rows = []

    def highlighted_below(after):
        band = _highlight(game.grab(), rect, background)
        if band is not None and band[0] > after:
            rows.append(band)
            return True
        return False

    game.wait(5, "the highlight of the pop-up's first row", lambda: highlighted_below(-1))
    for k in range(index):
        top, bottom = rows[-1]
        game.xdotool("mousemove", px, bottom + 4)
        game.wait(5, "the highlight of row %d" % (k + 2), lambda: highlighted_below(top))
    top, bottom = rows[-1]
    game.xdotool("mousemove", px, (top + bottom) // 2, "sleep", "0.2", "mousedown", 1,
                 "mouseup", 1)
    game.wait(10, "the pop-up to close", lambda: other_window(game) is None)
    game.log("chose %s from the class list: row %d, %d..%d" % (entry, index + 1, top, bottom))


def press_tamam(game):
    game.click("giris", "tamam")
    game.log("pressed Tamam")


def read_box(game):
    """The message box in front: (its window, its title, its size). The box's text cannot be
    read back from the X server (its label is drawn, not a window); the screen tests compare
    it, and a test here tells two boxes apart by their size, which follows their text."""
    game.wait(10, "a message box", lambda: other_window(game) is not None)
    box = other_window(game)
    game.wait(10, "the message box to take the keyboard", lambda: game.desktop.focus() == box)
    geometry = game.desktop.window_geometry(box)
    if geometry is None:
        raise Failure("the message box has no geometry")
    return box, game.desktop.window_title(box), geometry[2:]


def close_box(game, box):
    """Presses Enter, the box's one button; waits for it to go."""
    game.xdotool("key", "Return")
    game.wait(10, "the message box to close",
              lambda: box not in game.desktop.mapped_windows_of(game.proc.pid))


# ---- a game with known mistakes -----------------------------------------------------------


def _wait_warning_gone(game, screen, name):
    game.wait(10, "the warning %s on %s" % (name, screen),
              lambda: game.message_shows(screen, name))
    game.wait(10, "the warning %s on %s to go" % (name, screen),
              lambda: not game.message_shows(screen, name))


def mistakes(layout):
    """The mistakes play_with_mistakes() makes, task by task in the game's order."""
    return tuple(MISTAKES[task["kind"]] for task in layout.tasks())


def make_mistake(run, task):
    """A before_task hook: the task's wrong move(s), as its screen comes up."""
    game = run.player
    screen = task["screen"]
    kind = task["kind"]
    if kind in ("click-order", "double-click-order"):
        tile = task["hits"][WRONG_HIT]
        run.hit(task, tile)
        _wait_warning_gone(game, screen, task["message"])
        game.log("%s: %s hit out of order" % (screen, tile))
    elif kind == "digit-sort":
        digit = task["digits"][WRONG_DIGIT]
        right = towards(digit)
        run.press(screen, digit["name"], OTHER_BUTTON[right])
        run.press(screen, digit["name"], right)
        game.log("%s: %s turned away and back: two presses too many" % (screen, digit["name"]))
    elif kind == "colour-drag":
        chip = task["drops"][WRONG_CHIP][0]
        frame = task["drops"][WRONG_FRAME][1]
        run.drag(screen, chip, frame)
        _wait_warning_gone(game, screen, task["message"])
        game.log("%s: %s dropped on %s" % (screen, chip, frame))
    else:
        raise Failure("no mistake to make on %s, a task of kind %s" % (screen, kind))


def play_with_mistakes(game):
    """The tasks with their mistakes (mistakes()) made in them, up to the result screen in
    front; returns the moment it was seen (time.monotonic())."""
    game.playthrough(before_task=make_mistake).go_on()
    return game.wait_result()


# ---- the records --------------------------------------------------------------------------


def history_rows(data):
    """The history's lines as lists of fields: (header, rows). UTF-8 with a byte-order mark,
    CR LF, fields between semicolons, quoted as RFC 4180 says."""
    text = data.decode("utf-8-sig")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";"))
    return (rows[0], rows[1:]) if rows else ([], [])


def hundredths(field):
    """A history time, seconds with a decimal comma ("12,34"), in hundredths."""
    whole, frac = field.split(",")
    return int(whole) * 100 + int(frac)
