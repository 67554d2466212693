#!/usr/bin/env bash
# run_e2e.sh: plays Tıkmaraton on a real X server with xdotool, under one desktop.
#
# Usage: run_e2e.sh <tikmaraton> <tikmaraton-layout> <work folder> <desktop>
# Desktops:
#   openbox-800x600    a bare window manager at the size the game was drawn for: every control
#                      stands at its twips / 15, and every scenario runs (below)
#   xfce-1024x768      xfwm4 with xfce4-panel's panel along the top and a dock at the bottom
#   tint2-1366x768     openbox with tint2's taskbar along the bottom
#   openbox-1920x1080  a bare window manager on a large screen: a picture of every screen
# Exit 0 when every scenario passes, 77 when the X tools are missing (skipped), 1 otherwise.
#
# Scenarios, each with its own program folder and screenshots in WORK/<desktop>/<scenario>/:
#   game         a whole game in a new program folder: score files, exit status, timing
#   game-paused  a whole game with the process stopped for 300 ms during the digit sort, in a
#                folder that already holds a faster game: the record is appended, ranked second;
#                the best list is left by the window manager's close (wmctrl -c), which leaves
#                the record as it is (the close on the best list)
#   exit-x       "X" on the stopwatch during the click task: no score file appears
#   exit-background  a double-click on the colour screen's background: score files unchanged
#   keys         a whole game with Space, Return and Tab Space pressed on every screen after the
#                entry screen: the screen in front never changes, the game is recorded once
#   close-SCREEN the window manager's close (wmctrl -c, or Alt+F4) on that screen of the chain
#                (giris tek cift sagsol surukle bitis; eniyiler in game-paused): the program
#                ends at once with status 0 and the score files are as before (bitis: closed
#                during its wait, the game is not recorded)
# On every screen of the chain: the desktop lists exactly one window of the game, titled
# "Tıkmaraton", full screen; the game's colours reach every edge of the screen (no panel, dock
# or strip of desktop shows); the stopwatch is drawn at its place above each task screen and
# is covered by the result screen. Every place comes from tikmaraton-layout.

# shellcheck disable=SC2317 # the scenarios and the probes wait_for polls are called indirectly
set -euo pipefail

if (($# != 4)); then
    echo "usage: $0 <tikmaraton> <tikmaraton-layout> <work folder> <desktop>" >&2
    exit 2
fi
PROGRAM=$1
LAYOUT_TOOL=$2
DESKTOP=$4
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$HERE/e2e_lib.sh"

X_TOOLS=(Xvfb xdotool xwininfo xprop import convert cmp)
case $DESKTOP in
openbox-800x600) require_tools "${X_TOOLS[@]}" openbox wmctrl ;;
openbox-1920x1080) require_tools "${X_TOOLS[@]}" openbox ;;
xfce-1024x768) require_tools "${X_TOOLS[@]}" xfwm4 xfce4-panel dbus-daemon ;;
tint2-1366x768) require_tools "${X_TOOLS[@]}" openbox tint2 ;;
*)
    echo "$0: unknown desktop $DESKTOP" >&2
    exit 2
    ;;
esac
for tool in "$PROGRAM" "$LAYOUT_TOOL"; do
    [[ -x "$tool" ]] || fail "no program at $tool"
done
PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")
mkdir -p "$3/$DESKTOP"
WORK=$(cd "$3/$DESKTOP" && pwd)
rm -rf "${WORK:?}"/*
# As under ctest: the sanitizer build's leak report would turn every exit status into 23.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# A bare window manager has no session bus: neither has the game there.
unset DBUS_SESSION_BUS_ADDRESS

# Program start-up and screen changes are slow under the sanitizers: waits are generous.
START_WAIT_S=90
SCREEN_WAIT_S=30

# ---- the layout ---------------------------------------------------------------------------

# At 800 × 600 the design is drawn at exactly 15 twips a pixel from 0,0: every control of every
# screen stands at its design rectangle / 15. The design rectangles are the program's tables
# laid out at one pixel a twip (12000 × 9000).
expect_layout_at_twips_over_15() {
    local design="$WORK/layout-12000x9000.txt" wrong
    "$LAYOUT_TOOL" 12000x9000 >"$design" 2>>"$WORK/layout.log" || fail "no layout at 12000x9000"
    wrong=$(paste -d ' ' "$LAYOUT_FILE" "$design" | awk '
        function px(t) { return int(t / 15 + 0.5) }
        $1 != $7 || $2 != $8 { print "order differs: " $0; next }
        $3 != px($9) || $4 != px($10) || $5 != px($11) || $6 != px($12) { print }')
    [[ -z "$wrong" ]] || fail "controls not at twips / 15 at 800x600: $wrong"
    log "layout: all $(wc -l <"$LAYOUT_FILE") controls stand at their twips / 15"
}

# The stopwatch stands at the top of the design area, in its right half.
expect_stopwatch_place() {
    local x y w h
    read -r x y w h <<<"$(rect sure sure)"
    local design_top
    design_top=$(awk -v W="$SCREEN_W" -v H="$SCREEN_H" 'BEGIN {
        s = (W / 12000 < H / 9000) ? W / 12000 : H / 9000; print int((H - 9000 * s) / 2 + 0.5) }')
    ((y == design_top && x > SCREEN_W / 2)) ||
        fail "the stopwatch is at $x,$y, not at the top right of the design area"
}

# ---- score files ----------------------------------------------------------------------------

# expect_score_files NAME: the score file and the score log hold what they held before (if
# anything) and then exactly this game's record; sets SCORE to the recorded Score.
expect_score_files() {
    local name=$1 file before=0 line2
    for file in fare.bmp fare1.bmp; do
        [[ -f "$PROGRAM_DIR/$file" ]] || fail "no $file in the program folder"
    done
    [[ ! -f "$SCN_DIR/fare.bmp.before" ]] || before=$(wc -c <"$SCN_DIR/fare.bmp.before")
    line2=$(tail -c +"$((before + 1))" "$PROGRAM_DIR/fare.bmp" | sed -n 2p)
    [[ "$line2" =~ ^\ (0|[1-9][0-9]*)\ $'\r'$ ]] ||
        fail "fare.bmp: the new record's score line is '$line2', not ' <digits> '"
    SCORE=${BASH_REMATCH[1]}
    {
        cat "$SCN_DIR/fare.bmp.before" 2>/dev/null || true
        printf '%s\r\n %s \r\n' "$name" "$SCORE"
    } >"$SCN_DIR/fare.bmp.expected"
    {
        cat "$SCN_DIR/fare1.bmp.before" 2>/dev/null || true
        printf '%s\r\n %s \r\n\r\n' "$name" "$SCORE"
    } >"$SCN_DIR/fare1.bmp.expected"
    for file in fare.bmp fare1.bmp; do
        cmp "$SCN_DIR/$file.expected" "$PROGRAM_DIR/$file" >&2 ||
            fail "$file differs from $SCN_DIR/$file.expected: $(od -c "$PROGRAM_DIR/$file")"
    done
    log "fare.bmp and fare1.bmp hold exactly the expected bytes (Score $SCORE)"
    # The games' history beside them: this game's line, whole, its total the Score.
    local history
    history=$(PYTHONPATH="$HERE/../harness" python3 -c '
import sys
from tikharness import history
games = history.read_history(sys.argv[1])
last = games[-1]
assert last["Ad"] == sys.argv[2] and history.seconds(last["Toplam"]) == int(sys.argv[3]), last
print(";".join(last[c] for c in history.HEADER[5:14]))
' "$PROGRAM_DIR/oyunlar.csv" "$name" "$SCORE" 2>&1) ||
        fail "oyunlar.csv lacks the game: $history"
    log "oyunlar.csv: the game's times and wrong moves $history"
}

# The score files are as they were before the game, and no score file went to the fallback
# folder under HOME either.
expect_score_files_untouched() {
    expect_program_folder_untouched
    [[ -z "$(find "$SCN_DIR/home" -name 'fare*.bmp')" ]] || fail "a score file under HOME"
    log "fare.bmp and fare1.bmp untouched"
}

# ---- scenarios ------------------------------------------------------------------------------

scenario_game() {
    start_program "$PROGRAM"
    open_entry_screen
    enter_name "Deniz"
    play_tek
    play_cift
    play_sagsol
    play_surukle
    finish_game 0 1
    expect_score_files "Deniz"
    expect_score_matches_wall_clock
}

scenario_game_paused() {
    PROGRAM_DIR="$SCN_DIR/program"
    seed_score_files
    start_program "$PROGRAM"
    open_entry_screen
    enter_name "Deniz"
    play_tek
    play_cift
    play_sagsol 16
    play_surukle
    finish_game 1 0 wmctrl # the seeded faster game ranks first
    expect_score_files "Deniz" # recorded by the result screen, nothing since the close
    expect_score_matches_wall_clock
}

scenario_exit_x() {
    start_program "$PROGRAM"
    exit_by_x_during_tek
    expect_score_files_untouched
}

scenario_keys() {
    ON_SCREEN=press_keys_on
    start_program "$PROGRAM"
    open_entry_screen
    enter_name "Deniz"
    play_tek
    play_cift
    play_sagsol
    play_surukle
    finish_game 0 1
    expect_score_files "Deniz"
}

# close_on SCREEN HOW: plays up to SCREEN, closes the window there with HOW (close_window).
close_on() {
    local screen=$1 how=$2
    PROGRAM_DIR="$SCN_DIR/program"
    [[ $screen != bitis ]] || seed_score_files # a closed result screen appends nothing
    start_program "$PROGRAM"
    open_entry_screen
    if [[ $screen != giris ]]; then
        enter_name "Deniz"
    fi
    case $screen in
    giris) ;;
    tek) expect_screen tek "$TASK_BG" tile_shown tek "sayim(0)" ;;
    cift)
        play_tek
        expect_screen cift "$TASK_BG" tile_shown cift "sayim(0)"
        ;;
    sagsol)
        play_tek
        play_cift
        expect_screen sagsol "$SAGSOL_BG" bare_is sagsol "$SAGSOL_BG"
        ;;
    surukle)
        play_tek
        play_cift
        play_sagsol
        expect_screen surukle "$SURUKLE_BG" bare_is surukle "$SURUKLE_BG"
        ;;
    bitis)
        play_tek
        play_cift
        play_sagsol
        play_surukle
        # Closed at once, well before the delay's fourth tick (4 s) would record the game.
        wait_for "$SCREEN_WAIT_S" "the bitis screen in front" bare_is bitis "$BITIS_BG"
        ;;
    esac
    if [[ -n "${BG_OF[$screen]:-}" ]]; then
        expect_stopwatch "${BG_OF[$screen]}"
    fi
    program_running || fail "$screen: the program is gone before the close"
    close_window "$how"
    expect_program_exit "$CLOSE_EXIT_S" "the window manager's close ($how) on $screen"
    expect_score_files_untouched
}

declare -A BG_OF=([tek]=$TASK_BG [cift]=$TASK_BG [sagsol]=$SAGSOL_BG [surukle]=$SURUKLE_BG)
# The screens of the chain, each closed one way: both ways, alternately along the chain. The best
# list is closed at the end of game-paused.
CLOSE_SCREENS=(giris tek cift sagsol surukle bitis)
CLOSE_WAYS=(wmctrl alt+F4 wmctrl alt+F4 wmctrl alt+F4)

scenario_exit_background() {
    PROGRAM_DIR="$SCN_DIR/program"
    seed_score_files
    start_program "$PROGRAM"
    exit_by_background_double_click
    expect_score_files_untouched
}

SCENARIO_GROUP=$DESKTOP
trap cleanup EXIT
size=${DESKTOP#*-}
start_desktop "${DESKTOP%%-*}" "${size%x*}" "${size#*x}"
load_layout "$LAYOUT_TOOL"
if [[ ${DESKTOP%%-*} != openbox ]]; then
    wait_for 30 "the desktop's panels on the screen's edges" desktop_shows_on_edges
    log "the desktop shows on the screen's edges before the game starts"
fi
expect_stopwatch_place
if [[ $DESKTOP == openbox-800x600 ]]; then
    expect_layout_at_twips_over_15
    run_scenario game scenario_game
    run_scenario game-paused scenario_game_paused
    run_scenario exit-x scenario_exit_x
    run_scenario exit-background scenario_exit_background
    run_scenario keys scenario_keys
    for i in "${!CLOSE_SCREENS[@]}"; do
        run_scenario "close-${CLOSE_SCREENS[i]}" close_on "${CLOSE_SCREENS[i]}" "${CLOSE_WAYS[i]}"
    done
else
    run_scenario game scenario_game
fi

log "results:"
printf 'e2e:   %s\n' "${RESULTS[@]}"
exit "$FAILED"
