"""Games with the teacher's classes on, on a real X server: the class chosen from the entry
screen's list with real clicks, the message box found by its title, a game played with known mistakes, and the history's lines.

The list's entries open in a pop-up window of their own, which ``tikmaraton-layout`` cannot
place: its rows are found on the screen, by the highlight that follows the pointer.
"""

import csv
import io
import re
import subprocess
import time

from .xgame import MESSAGE_RED, SAGSOL_BUTTONS, SURUKLE_BG, sagsol_order

BOX_TITLE = "Bilgi girmeyi unuttunuz"
# The mistakes of a game played by play_with_mistakes(), as the history counts them: out-of-order
# clicks, out-of-order double-clicks, presses beyond the fewest that sort the digits, drops on a
# frame of another colour.
MISTAKES = (1, 1, 2, 1)
# The wrong moves: the fifth tile first, one digit raised away from its place and back, the
# yellow chip onto the blue frame.
WRONG_TILE = "sayim(4)"
WRONG_DIGIT = 0  # topsay(0) shows 6 and wants 1: raising it is wrong, lowering it back is not
WRONG_CHIP, WRONG_FRAME = "k_sari", "h_mavi"


def visible_windows(game):
    """The program's visible top-level windows (the stage, a pop-up, a box)."""
    out = game.desktop.run(["xdotool", "search", "--onlyvisible", "--pid", str(game.proc.pid)],
                           check=False)
    return out.split()


def window_geometry(game, window):
    out = game.desktop.run(["xdotool", "getwindowgeometry", "--shell", window])
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def window_title(game, window):
    """The window's title as the program set it (_NET_WM_NAME, UTF-8)."""
    done = subprocess.run(["xprop", "-id", window, "-notype", "_NET_WM_NAME"],
                          capture_output=True, timeout=30, check=False,
                          env=dict(game.desktop.env(), LC_ALL="C.UTF-8"))
    match = re.search(r'= "(.*)"\s*$', done.stdout.decode("utf-8", "replace"))
    return match.group(1) if match else None


def other_window(game):
    """A visible window of the program other than the stage, or None."""
    others = [w for w in visible_windows(game) if w != game.window]
    return others[0] if others else None


# ---- the entry screen ---------------------------------------------------------------------


def type_name(game, name):
    """Waits for the entry screen with the keyboard focus, types the name (nothing pressed)."""
    game.wait(game.START_WAIT_S, "the game's window", game._window_shown)
    game.expect_screen("giris", "#C0C0FF", game.START_WAIT_S)
    game.wait(10, "the game's window to have the keyboard focus", game._focused)
    game.xdotool("type", "--delay", 40, "--", name)
    game.log("typed \"%s\"" % name)


def class_list_shown(game):
    """The class list's caption "Sınıfı" (Label8) shows: its blue text is there."""
    return game.control_has_colour("giris", "Label8", "#0000C0")


POPUP_BG = "#EFEFEF"  # the list's pop-up, as the style draws it


def _highlight(picture, rect):
    """The highlighted row of the pop-up: (top, bottom) of the run of rows, down its left
    edge (left of the entries' text), that is neither the pop-up's background nor its frame;
    None when no row is highlighted."""
    x, y, w, h = rect
    column = x + 4
    rows = [r for r in range(y + 2, y + h - 2) if picture.pixel(column, r) != POPUP_BG]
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
    rect = window_geometry(game, popup)
    x, y, w, h = rect
    game.log("the class list's pop-up at %d,%d %dx%d" % rect)
    px = x + w // 3
    game.xdotool("mousemove", px, y + 6)
    rows = []

    def highlighted_below(after):
        band = _highlight(game.desktop.grab(), rect)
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
    game.wait(10, "the message box to take the keyboard",
              lambda: game.desktop.run(["xdotool", "getwindowfocus"], check=False).strip()
              == box)
    _, _, w, h = window_geometry(game, box)
    return box, window_title(game, box), (w, h)


def close_box(game, box):
    """Presses Enter, the box's one button; waits for it to go."""
    game.xdotool("key", "Return")
    game.wait(10, "the message box to close", lambda: box not in visible_windows(game))


# ---- a game with known mistakes -----------------------------------------------------------


def _wait_warning_gone(game, screen, name):
    game.wait(10, "the warning %s on %s" % (name, screen),
              lambda: game.control_has_colour(screen, name, MESSAGE_RED))
    game.wait(10, "the warning %s on %s to go" % (name, screen),
              lambda: not game.control_has_colour(screen, name, MESSAGE_RED))


def play_with_mistakes(game):
    """The four tasks with MISTAKES made in them, up to the result screen in front."""
    # The click task: the fifth tile first.
    game.wait(game.SCREEN_WAIT_S, "the tek screen's first tile",
              lambda: game.tile_shown("tek", "sayim(0)"))
    game.click("tek", WRONG_TILE)
    _wait_warning_gone(game, "tek", "uyari")
    game.log("tek: %s clicked out of order" % WRONG_TILE)
    _number_task(game, "tek", double=False)
    # The double-click task: the fifth tile first.
    game.wait(game.SCREEN_WAIT_S, "the cift screen's first tile",
              lambda: game.tile_shown("cift", "sayim(0)"))
    game.double_click("cift", WRONG_TILE)
    _wait_warning_gone(game, "cift", "uyari")
    game.log("cift: %s double-clicked out of order" % WRONG_TILE)
    _number_task(game, "cift", double=True)
    # The digits: one raised away from its place and lowered back, then the fewest presses.
    game.expect_screen("sagsol", "#C0FFC0")
    game.click("sagsol", "topsay(%d)" % WRONG_DIGIT, 1)
    game.click("sagsol", "topsay(%d)" % WRONG_DIGIT, 3)
    game.log("sagsol: topsay(%d) raised and lowered back: two presses too many" % WRONG_DIGIT)
    for digit in sagsol_order():
        game.click("sagsol", "topsay(%d)" % digit, SAGSOL_BUTTONS[digit])
    game.wait(10, "\"Bravo doğru sıralama bu işte\" on sagsol",
              lambda: game.control_has_colour("sagsol", "uyari", MESSAGE_RED))
    # The colours: the yellow chip onto the blue frame first.
    game.expect_screen("surukle", SURUKLE_BG)
    game.drag(game.layout.centre("surukle", WRONG_CHIP), game.layout.centre("surukle",
                                                                             WRONG_FRAME))
    _wait_warning_gone(game, "surukle", "mesaj")
    game.log("surukle: %s dropped on %s" % (WRONG_CHIP, WRONG_FRAME))
    game.play_surukle()
    game.wait(game.SCREEN_WAIT_S, "the result screen (bitis) in front",
              lambda: game.bare_is("bitis", "#C0C0FF"))
    game.log("bitis: the result screen is in front")
    return time.monotonic()


def _number_task(game, screen, double):
    for i in range(9):
        tile = "sayim(%d)" % i
        game.wait(10, "tile %d of %s to show" % (i + 1, screen),
                  lambda: game.tile_shown(screen, tile))
        if double:
            game.double_click(screen, tile)
        else:
            game.click(screen, tile)
        game.wait(10, "tile %d of %s to vanish after its hit" % (i + 1, screen),
                  lambda: not game.tile_shown(screen, tile))
    game.log("%s: the nine tiles hit in order" % screen)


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
