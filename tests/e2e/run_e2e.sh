#!/usr/bin/env bash
# run_e2e.sh: plays Tıkmaraton on a real X server with xdotool, under one desktop.
#
# Usage: run_e2e.sh <tikmaraton> <tikmaraton-layout> <work folder> <desktop>
# Desktops:
#   openbox-800x600    a bare window manager at the size the game was drawn for: every control
#                      stands at its twips / 15, and four scenarios run (below)
#   xfce-1024x768      xfwm4 with xfce4-panel's panel along the top and a dock at the bottom
#   tint2-1366x768     openbox with tint2's taskbar along the bottom
#   openbox-1920x1080  a bare window manager on a large screen: a picture of every screen
# Exit 0 when every scenario passes, 77 when the X tools are missing (skipped), 1 otherwise.
#
# Scenarios, each with its own program folder and screenshots in WORK/<desktop>/<scenario>/:
#   game         a whole game in a new program folder: score files, exit status, timing
#   game-paused  a whole game with the process stopped for 300 ms during the digit sort, in a
#                folder that already holds a faster game: the record is appended, ranked second
#   exit-x       "X" on the stopwatch during the click task: no score file appears
#   exit-background  a double-click on the colour screen's background: score files unchanged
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
openbox-800x600 | openbox-1920x1080) require_tools "${X_TOOLS[@]}" openbox ;;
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

# How far the Score may lie from the wall-clock time the script measures (X and xdotool
# latency), in ms.
TIMING_TOLERANCE_MS=250
# Program start-up and screen changes are slow under the sanitizers: waits are generous.
START_WAIT_S=90
SCREEN_WAIT_S=30

# Background colours of the screens, of the stopwatch and of what shows on them.
GIRIS_BG="#C0C0FF" TASK_BG="#FFFF80" SAGSOL_BG="#C0FFC0" SURUKLE_BG="#FFE0C0"
BITIS_BG="#C0C0FF" ENIYILER_BG="#FFC0FF"
MESSAGE_RED="#FF0000" ROW_BG="#C0FFC0" ROW_BLINK="#FFFF00"
STOPWATCH_DIGITS="#0000FF"
TILE_BLUE="#0000FF"

# Digit sort: presses that turn 6 9 1 8 3 4 2 5 7 into 1 … 9, per digit place (topsay(i)).
SAGSOL_PRESSES=(5 7 2 4 2 2 5 3 2)
SAGSOL_BUTTONS=(3 3 1 3 1 1 1 1 1) # 1 = left (raises), 3 = right (lowers)

# Colour drag: the chips k_<colour> go onto the frames h_<colour>.
COLOURS=(sari kırmızı yeşil mavi pembe gri beyaz siyah)
CHIP_COLOURS=("#FFFF00" "#FF0000" "#00FF00" "#0000FF" "#FF80FF" "" "#FFFFFF" "#000000")

# A faster game already in the score file, for the scenarios that start from a used folder.
SEED_NAME="Ece"
SEED_SCORE=1234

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

# ---- screens ------------------------------------------------------------------------------

declare -A BARE=()
# bare SCREEN: its bare point (cached): background, whatever controls it shows.
bare() {
    [[ -n "${BARE[$1]:-}" ]] || BARE[$1]=$(bare_point "$1" "" sure)
    echo "${BARE[$1]}"
}
bare_is() {
    local at
    read -r -a at <<<"$(bare "$1")"
    pixel_is "${at[@]}" "$2"
}

# A tile is a blue ellipse around its digit. 13 % in from the left, halfway down, lies in the
# ellipse and left of the digit: blue while the tile shows, the screen's background once hidden.
tile_shown() {
    local x y w h
    read -r x y w h <<<"$(rect "$1" "$2")"
    pixel_is $((x + w * 13 / 100)) $((y + h / 2)) "$TILE_BLUE"
}
tile_hidden() { ! tile_shown "$@"; }

# The stopwatch's own background, above its digits.
stopwatch_bare_is() {
    local at
    read -r -a at <<<"$(bare_point sure "" "")"
    pixel_is "${at[@]}" "$1"
}
stopwatch_drawn() { control_has_colour sure hn4 "$STOPWATCH_DIGITS" && stopwatch_bare_is "$1"; }
stopwatch_hidden() { ! control_has_colour sure hn4 "$STOPWATCH_DIGITS"; }

# screenshot_shows NAME X Y COLOUR: takes a screenshot; when its pixel X,Y has COLOUR, keeps it
# as the screenshot NAME (LAST_SHOT).
screenshot_shows() {
    local candidate="$SCN_DIR/candidate.png"
    import -window root "$candidate" || fail "could not take a screenshot"
    shot_pixel_is "$candidate" "$2" "$3" "$4" || return 1
    SHOT_NO=$((SHOT_NO + 1))
    LAST_SHOT=$(printf '%s/%02d-%s.png' "$SCN_DIR" "$SHOT_NO" "$1")
    mv "$candidate" "$LAST_SHOT"
    log "screenshot $LAST_SHOT"
}

FRONT=""
# expect_screen NAME COLOUR PROBE...: waits for the screen NAME (background COLOUR) to be
# drawn in front, as the probe tells, and takes screenshots until one shows it (LAST_SHOT): the
# checks of the screen's edges (and the caller's) read that picture, so a screen that gives
# way to the next by itself (bitis) is checked as it was. Then the one window of the game.
expect_screen() {
    local name=$1 colour=$2 at
    shift 2
    if [[ -z "$FRONT" ]]; then
        wait_for "$START_WAIT_S" "the game's window, full screen" stage_mapped
    fi
    wait_for "$SCREEN_WAIT_S" "the $name screen in front ($*)" "$@"
    read -r -a at <<<"$(bare "$name")"
    wait_for "$SCREEN_WAIT_S" \
        "a screenshot with the $name screen's background at its bare point ${at[*]}" \
        screenshot_shows "$name" "${at[@]}" "$colour"
    FRONT=$name
    local with=()
    [[ $name =~ ^(tek|cift|sagsol|surukle)$ ]] && with=(sure)
    expect_game_covers_screen "$LAST_SHOT" "$name" "$colour" "${with[@]}"
    expect_one_window "$name"
    expect_program_healthy
    log "$name: in front; one window \"$GAME_TITLE\", full screen; the game's colours on every edge"
}

# expect_stopwatch COLOUR: the stopwatch is drawn in its place, above the task screen.
expect_stopwatch() {
    wait_for 10 "the stopwatch drawn above $FRONT" stopwatch_drawn "$1"
}

# message_shows SCREEN NAME: the red of a task's message shows in its label's area.
message_shows() { control_has_colour "$1" "$2" "$MESSAGE_RED"; }

# ---- the game, screen by screen -------------------------------------------------------------

T_TAMAM_NS=0 T_TAMAM_SENT_NS=0 T_LAST_DROP_NS=0

open_entry_screen() {
    FRONT=""
    expect_screen giris "$GIRIS_BG" bare_is giris "$GIRIS_BG"
    wait_for 10 "the game's window to have the keyboard focus" has_focus "$GAME_WINDOW"
    [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || expect_no_bus_launched
}

# Without a session bus the game starts none (dbus-launch --autolaunch would make it wait).
expect_no_bus_launched() {
    local pid
    for pid in $(pgrep -x dbus-launch || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" &&
            fail "a session bus was launched for the game (dbus-launch, pid $pid)"
    done
    log "no session bus launched"
}

# enter_name NAME: types the name and presses "Tamam"; notes the time right before the click.
enter_name() {
    type_text "$1"
    screenshot giris-name
    local at
    read -r -a at <<<"$(centre giris tamam)"
    xdotool mousemove "${at[@]}"
    T_TAMAM_NS=$(now_ns)
    xdotool mousedown 1 mouseup 1
    T_TAMAM_SENT_NS=$(now_ns)
    log "typed \"$1\" and pressed Tamam"
}

# play_number_task NAME HIT: one of the twin tasks; HIT is click_control or double_click_control.
play_number_task() {
    local name=$1 hit=$2 i
    expect_screen "$name" "$TASK_BG" tile_shown "$name" "sayim(0)"
    expect_stopwatch "$TASK_BG"
    for i in 0 1 2 3 4 5 6 7 8; do
        wait_for 10 "tile $((i + 1)) of $name to show" tile_shown "$name" "sayim($i)"
        "$hit" "$name" "sayim($i)"
        wait_for 10 "tile $((i + 1)) of $name to vanish after its hit" \
            tile_hidden "$name" "sayim($i)"
    done
    wait_for 10 "\"Tebrikler...\" on $name" message_shows "$name" uyari
    screenshot "$name-done"
    log "$name: the nine tiles hit in order"
}

double_click_control() {
    local at
    read -r -a at <<<"$(centre "$1" "$2")"
    double_click_px "${at[@]}"
}

play_tek() { play_number_task tek click_control; }
play_cift() { play_number_task cift double_click_control; }

# The order of the 32 presses of the digit sort: the digit with the most presses left that
# was not among the last three pressed, so that presses on one digit lie far apart.
sagsol_order() {
    local -a left=("${SAGSOL_PRESSES[@]}") recent=()
    local total=0 i best
    for i in "${left[@]}"; do total=$((total + i)); done
    while ((total > 0)); do
        best=-1
        for i in "${!left[@]}"; do
            ((left[i] > 0)) || continue
            [[ " ${recent[*]} " == *" $i "* ]] && continue
            ((best < 0 || left[i] > left[best])) && best=$i
        done
        if ((best < 0)); then
            for i in "${!left[@]}"; do ((left[i] > 0)) && best=$i && break; done
        fi
        echo "$best"
        left[best]=$((left[best] - 1))
        total=$((total - 1))
        recent=("$best" "${recent[@]:0:2}")
    done
}

# play_sagsol [PAUSE_AFTER]: the digit sort; with PAUSE_AFTER, the program is stopped for
# 300 ms after that many presses.
play_sagsol() {
    local pause_after=${1:-0} presses=0 digit
    expect_screen sagsol "$SAGSOL_BG" bare_is sagsol "$SAGSOL_BG"
    expect_stopwatch "$SAGSOL_BG"
    for digit in $(sagsol_order); do
        click_control sagsol "topsay($digit)" "${SAGSOL_BUTTONS[digit]}"
        presses=$((presses + 1))
        if ((presses == pause_after)); then
            kill -STOP "$APP_PID"
            sleep 0.3
            kill -CONT "$APP_PID"
            log "sagsol: the program stopped for 300 ms after $presses presses"
        fi
    done
    wait_for 10 "\"Bravo doğru sıralama bu işte\" on sagsol" message_shows sagsol uyari
    screenshot sagsol-done
    log "sagsol: the digits sorted with $presses presses"
}

# drop_chip I: drags chip I onto the frame of its colour. Notes the time of the release.
drop_chip() {
    local chip frame
    read -r -a chip <<<"$(centre surukle "k_${COLOURS[$1]}")"
    read -r -a frame <<<"$(centre surukle "h_${COLOURS[$1]}")"
    drag_px "${chip[@]}" "${frame[@]}"
    T_LAST_DROP_NS=$(now_ns)
}

# chip_dropped I COLOUR: chip I has vanished and its frame shows COLOUR.
chip_dropped() {
    local chip frame
    read -r -a chip <<<"$(centre surukle "k_${COLOURS[$1]}")"
    read -r -a frame <<<"$(centre surukle "h_${COLOURS[$1]}")"
    pixel_is "${chip[@]}" "$SURUKLE_BG" && pixel_is "${frame[@]}" "$2"
}

# play_surukle [CHIPS]: drags the first CHIPS chips (all eight by default) onto their frames.
play_surukle() {
    local last=${1:-8} i chip colour
    expect_screen surukle "$SURUKLE_BG" bare_is surukle "$SURUKLE_BG"
    expect_stopwatch "$SURUKLE_BG"
    for ((i = 0; i < last; i++)); do
        read -r -a chip <<<"$(centre surukle "k_${COLOURS[i]}")"
        colour=$(pixel_at "${chip[@]}")
        if [[ -n "${CHIP_COLOURS[i]}" && "$colour" != "${CHIP_COLOURS[i]}" ]]; then
            fail "surukle: the chip k_${COLOURS[i]} shows $colour, not ${CHIP_COLOURS[i]}"
        fi
        [[ "$colour" != "$SURUKLE_BG" ]] || fail "surukle: no chip k_${COLOURS[i]} to drag"
        drop_chip "$i"
        wait_for 10 "k_${COLOURS[i]} dropped on h_${COLOURS[i]} (frame $colour)" \
            chip_dropped "$i" "$colour"
    done
    log "surukle: $last chips dropped on their frames"
}

row_pixel_is() {
    local at
    read -r -a at <<<"$(bare_point eniyiler "hs($1)")"
    pixel_is "${at[@]}" "$2"
}
# own_row_blinks ROW OTHER: the row frame hs(ROW) is yellow while hs(OTHER) keeps its green.
own_row_blinks() { row_pixel_is "$1" "$ROW_BLINK" && row_pixel_is "$2" "$ROW_BG"; }

# finish_game OWN_ROW OTHER_ROW: the result screen covering the stopwatch, the best list with
# the own row blinking, and "Çıkış", which must end the program by itself.
finish_game() {
    wait_for 10 "\"Bravo! Tüm renkleri getirdin.\" on surukle" message_shows surukle mesaj
    screenshot surukle-done
    expect_screen bitis "$BITIS_BG" true
    local at
    read -r -a at <<<"$(bare_point sure "" "")"
    if shot_control_has_colour "$LAST_SHOT" sure hn4 "$STOPWATCH_DIGITS" ||
        ! shot_pixel_is "$LAST_SHOT" "${at[@]}" "$BITIS_BG"; then
        fail "bitis: the stopwatch shows above the result screen (see $LAST_SHOT)"
    fi
    log "bitis: the result screen covers the stopwatch"
    expect_screen eniyiler "$ENIYILER_BG" bare_is eniyiler "$ENIYILER_BG"
    stopwatch_hidden || fail "eniyiler: the stopwatch shows above the best list"
    wait_for 10 "the own row $(($1 + 1)) of the best list to blink" own_row_blinks "$1" "$2"
    screenshot eniyiler-blinking
    log "eniyiler: row $(($1 + 1)) blinks"
    click_control eniyiler cikis
    expect_program_exit 20 "Çıkış on eniyiler"
}

# ---- score files ----------------------------------------------------------------------------

seed_score_files() {
    mkdir -p "$PROGRAM_DIR"
    printf '%s\r\n %s \r\n' "$SEED_NAME" "$SEED_SCORE" >"$PROGRAM_DIR/fare.bmp"
    printf '%s\r\n %s \r\n\r\n' "$SEED_NAME" "$SEED_SCORE" >"$PROGRAM_DIR/fare1.bmp"
    cp "$PROGRAM_DIR/fare.bmp" "$SCN_DIR/fare.bmp.before"
    cp "$PROGRAM_DIR/fare1.bmp" "$SCN_DIR/fare1.bmp.before"
}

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
}

# The score files are as they were before the game: absent, or byte for byte the seed. No
# score file went to the fallback folder under HOME either.
expect_score_files_untouched() {
    local file
    for file in fare.bmp fare1.bmp; do
        if [[ -f "$SCN_DIR/$file.before" ]]; then
            cmp "$SCN_DIR/$file.before" "$PROGRAM_DIR/$file" >&2 || fail "$file was changed"
        else
            [[ ! -e "$PROGRAM_DIR/$file" ]] || fail "$file was written"
        fi
    done
    [[ -z "$(find "$SCN_DIR/home" -name 'fare*.bmp')" ]] || fail "a score file under HOME"
    log "fare.bmp and fare1.bmp untouched"
}

# The Score (hundredths) against the time from the "Tamam" click to the eighth drop.
expect_score_matches_wall_clock() {
    local wall_ms=$(((T_LAST_DROP_NS - T_TAMAM_NS) / 1000000))
    local sent_ms=$(((T_LAST_DROP_NS - T_TAMAM_SENT_NS) / 1000000))
    local score_ms=$((SCORE * 10)) diff
    diff=$((score_ms - wall_ms))
    log "timing: Tamam click to eighth drop ${wall_ms} ms by the wall clock" \
        "(${sent_ms} ms from the click's return), Score $SCORE = ${score_ms} ms," \
        "difference ${diff} ms (tolerance ${TIMING_TOLERANCE_MS} ms)"
    ((diff <= TIMING_TOLERANCE_MS && -diff <= TIMING_TOLERANCE_MS)) ||
        fail "the Score is ${diff} ms off the wall-clock time"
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
    finish_game 1 0 # the seeded faster game ranks first
    expect_score_files "Deniz"
    expect_score_matches_wall_clock
}

scenario_exit_x() {
    start_program "$PROGRAM"
    open_entry_screen
    enter_name "Deniz"
    expect_screen tek "$TASK_BG" tile_shown tek "sayim(0)"
    expect_stopwatch "$TASK_BG"
    local i
    for i in 0 1 2; do
        click_control tek "sayim($i)"
        wait_for 10 "tile $((i + 1)) of tek to vanish" tile_hidden tek "sayim($i)"
    done
    screenshot tek-before-x
    click_control sure cik
    expect_program_exit 20 "\"X\" on the stopwatch during tek"
    expect_score_files_untouched
}

scenario_exit_background() {
    PROGRAM_DIR="$SCN_DIR/program"
    seed_score_files
    start_program "$PROGRAM"
    open_entry_screen
    enter_name "Deniz"
    play_tek
    play_cift
    play_sagsol
    play_surukle 3
    screenshot surukle-before-double-click
    local at
    read -r -a at <<<"$(bare surukle)"
    double_click_px "${at[@]}"
    expect_program_exit 20 "a double-click on the background of surukle"
    expect_score_files_untouched
}

# run_scenario NAME FUNCTION: runs a scenario in a subshell, so that its failure ends only
# it; its program is stopped whatever happens.
RESULTS=()
FAILED=0
run_scenario() {
    local name=$1 function=$2 started=$SECONDS status=0
    log "==== scenario $DESKTOP/$name"
    set +e
    (
        set -euo pipefail
        trap stop_program EXIT
        begin_scenario "$name"
        "$function"
    )
    status=$?
    set -e
    if ((status == 0)); then
        RESULTS+=("PASS  $DESKTOP/$name ($((SECONDS - started)) s)")
    else
        RESULTS+=("FAIL  $DESKTOP/$name ($((SECONDS - started)) s), see $WORK/$name")
        FAILED=1
    fi
    log "==== scenario $DESKTOP/$name: $([[ $status == 0 ]] && echo PASS || echo FAIL)"
}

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
else
    run_scenario game scenario_game
fi

log "results:"
printf 'e2e:   %s\n' "${RESULTS[@]}"
exit "$FAILED"
