#!/usr/bin/env bash
# run_e2e.sh: plays Tıkmaraton on a real X server (Xvfb + openbox) with xdotool at 800 × 600.
#
# Usage: run_e2e.sh <path of the built tikmaraton> <work folder>
# Exit 0 on success, 77 when the X tools are missing (skipped), 1 with a message on failure.
# Screenshots of every screen go to the work folder as NN-<screen>.png.
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 <path of tikmaraton> <work folder>" >&2
    exit 2
fi
PROGRAM=$1
WORK=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$HERE/e2e_lib.sh"

require_tools
[[ -x "$PROGRAM" ]] || fail "no program at $PROGRAM"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
rm -f "$WORK"/*.png "$WORK"/*.log
trap cleanup EXIT

PLAYER="Deniz"

# Design places in twips.
ENTRY_FRAME_LEFT=900 # Frame1 of the entry screen; its controls are placed inside it
ENTRY_FRAME_TOP=1710
TAMAM_LEFT=4275 TAMAM_TOP=3285 TAMAM_W=1365 TAMAM_H=510
STOPWATCH_LEFT=9510
TILE_W=930 TILE_H=1575
# Tile places by index (digit = index + 1), "left,top".
TEK_TILES=("10305,6705" "1035,1845" "4545,6840" "10350,1755" "3510,4680" "3555,1755"
    "8325,4455" "6300,1620" "855,6075")
CIFT_TILES=("1440,6615" "5895,1890" "3555,4545" "7650,6615" "1260,2115" "4590,6615"
    "8415,4455" "10350,1350" "10485,6705")

TILE_BLUE="#0000FF"
# A tile is 62 × 105 px: a blue ellipse about 3 px in from its edges around a digit some 31 to
# 36 px wide. 8 px in from the left, halfway down, lies in the ellipse and left of the digit:
# blue while the tile shows, the screen's yellow background once it is hidden.
TILE_PROBE_DX=8
TILE_PROBE_DY=52
tile_probe() {
    local left=${1%,*} top=${1#*,}
    echo "$(($(twips_to_px "$left") + TILE_PROBE_DX)) $(($(twips_to_px "$top") + TILE_PROBE_DY))"
}
tile_shown() {
    local xy
    read -r -a xy <<<"$(tile_probe "$1")"
    pixel_is "${xy[0]}" "${xy[1]}" "$TILE_BLUE"
}
tile_hidden() { ! tile_shown "$1"; }

click_tile_centre() {
    local left=${1%,*} top=${1#*,}
    click_twips $((left + TILE_W / 2)) $((top + TILE_H / 2))
}

# Screens are frameless top-level windows that all carry the title "Form1", so a screen is
# told apart by how many of the program's windows are mapped: the chain never hides or closes
# a screen, so giris alone is 1, giris + sure + tek is 3, and cift makes 4. A pixel probe on
# a tile that only the expected screen has then confirms that screen is drawn in front.
expect_task_screen() {
    local name=$1 count=$2 probe_tile=$3 screen
    wait_for 30 "the $name screen ($count windows of the program mapped)" window_count_is "$count"
    screen=$(front_screen)
    [[ -n "$screen" ]] || fail "$name: no full-screen window found"
    expect_geometry "$screen" 0 0 "$SCREEN_W" "$SCREEN_H" "$name screen"
    wait_for 10 "the $name screen to be drawn (tile at ${probe_tile} shown)" tile_shown "$probe_tile"
    wait_for 10 "the stopwatch window above $name" stopwatch_shown
    local stopwatch
    stopwatch=$(stopwatch_window)
    expect_geometry "$stopwatch" "$((STOPWATCH_LEFT / TWIPS_PER_PIXEL))" 0 \
        "$STOPWATCH_W" "$STOPWATCH_H" "stopwatch window over $name"
    expect_above "$stopwatch" "$screen" "stopwatch window stacks above $name"
    expect_program_healthy
    CURRENT_SCREEN=$screen
}

# ---- entry screen ---------------------------------------------------------------------------
start_x
start_program "$PROGRAM"

wait_for 60 "the entry screen to be mapped" window_count_is 1
GIRIS=$(front_screen)
[[ -n "$GIRIS" ]] || fail "the entry screen is not full-screen: $(describe_windows)"
expect_geometry "$GIRIS" 0 0 "$SCREEN_W" "$SCREEN_H" "entry screen (maximised)"
wait_for 10 "the entry screen to have the keyboard focus" has_focus "$GIRIS"
screenshot giris

type_text "$PLAYER"
screenshot giris-name
click_twips $((ENTRY_FRAME_LEFT + TAMAM_LEFT + TAMAM_W / 2)) \
    $((ENTRY_FRAME_TOP + TAMAM_TOP + TAMAM_H / 2))
log "typed \"$PLAYER\" and clicked Tamam"

# ---- click task -----------------------------------------------------------------------------
expect_task_screen tek 3 "${TEK_TILES[0]}"
TEK=$CURRENT_SCREEN
expect_above "$TEK" "$GIRIS" "tek stacks above giris"
screenshot tek

for i in "${!TEK_TILES[@]}"; do
    wait_for 5 "tile $((i + 1)) of tek to show" tile_shown "${TEK_TILES[i]}"
    click_tile_centre "${TEK_TILES[i]}"
    wait_for 5 "tile $((i + 1)) of tek to vanish after its click" tile_hidden "${TEK_TILES[i]}"
done
log "clicked the nine tiles of tek in order"
screenshot tek-done

# ---- double-click task ----------------------------------------------------------------------
expect_task_screen cift 4 "${CIFT_TILES[0]}"
CIFT=$CURRENT_SCREEN
[[ "$CIFT" != "$TEK" ]] || fail "cift: the screen in front is still tek"
expect_above "$CIFT" "$TEK" "cift stacks above tek"
screenshot cift

expect_program_healthy
log "PASS"
