"""The entry screen's message box under a real desktop: a window of its own over the stage,
titled exactly as the game says, with nothing appended by the platform or the window manager.
Run by tikharness.e2e on the desktops whose own title handling it checks (Cinnamon)."""

from .x import Failure

EMPTY_NAME_TITLE = "Bilgi girmeyi unuttunuz"


def box_windows(player):
    """The game's listed windows other than the stage."""
    return [w for w in player.desktop.client_list()
            if player.desktop.window_pid(w) == player.proc.pid and w != player.window]


def scenario_box(player, program):
    """"Tamam" with no name: the box's one window, titled exactly; Return closes it, the entry
    screen takes the keyboard again, and "Çıkış" ends the program with status 0."""
    player.start_copy(program)
    player.open_entry_screen()
    player.click_control("giris", "tamam")
    player.wait(player.screen_wait, "the message box's window", lambda: box_windows(player))
    boxes = box_windows(player)
    if len(boxes) != 1:
        raise Failure("the game lists %d windows besides the stage, not one box" % len(boxes))
    title = player.desktop.window_title(boxes[0])
    if title != EMPTY_NAME_TITLE:
        raise Failure("the box is titled '%s', not '%s'" % (title, EMPTY_NAME_TITLE))
    player.screenshot("giris-box")
    player.log('the box: one window titled "%s"' % title)
    player.xdotool("windowactivate", "--sync", boxes[0])
    player.xdotool("key", "Return")
    player.wait(player.screen_wait, "the box to close", lambda: not box_windows(player))
    player.expect_one_window("giris after the box")
    player.click_control("giris", "cikis")
    player.expect_exit(10, "Çıkış on giris")
