#!/usr/bin/env bash
# run_e2e.sh: plays Tıkmaraton on a real X server (Xvfb + openbox) with xdotool at 800 × 600.
#
# Usage: run_e2e.sh <path of the built tikmaraton> <work folder>
# Exit 0 when every scenario passes, 77 when the X tools are missing (skipped), 1 otherwise.
#
# Scenarios, each with its own program folder and screenshots in WORK/<scenario>/:
#   game         a whole game in a new program folder: score files, exit status, timing
#   game-paused  a whole game with the process stopped for 300 ms during the digit sort, in a
#                folder that already holds a faster game: the record is appended, ranked second
#   exit-x       "X" on the stopwatch during the click task: no score file appears
#   exit-background  a double-click on the colour screen's background: score files unchanged

# shellcheck disable=SC2317 # the scenarios and the probes wait_for polls are called indirectly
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
PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
rm -rf "$WORK"/{game,game-paused,exit-x,exit-background,program,runtime} "$WORK"/*.png \
    "$WORK"/*.log
# As under ctest: the sanitizer build's leak report would turn every exit status into 23.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# How far the Score may lie from the wall-clock time the script measures (X and xdotool
# latency), in ms.
TIMING_TOLERANCE_MS=250
# Program start-up and screen changes are slow under the sanitizers: waits are generous.
START_WAIT_S=90
SCREEN_WAIT_S=30

# ---- design places, in twips ----------------------------------------------------------------

ENTRY_FRAME_LEFT=900 # Frame1 of the entry screen; its controls are placed inside it
ENTRY_FRAME_TOP=1710
TAMAM_LEFT=4275 TAMAM_TOP=3285 TAMAM_W=1365 TAMAM_H=510

STOPWATCH_CIK_X=$((STOPWATCH_LEFT + 2160 + 285 / 2)) # "X" on the stopwatch window
STOPWATCH_CIK_Y=$((285 / 2))
# A bare point of the stopwatch window, above its digits: it shows the window's colour.
STOPWATCH_BARE_X=$((STOPWATCH_LEFT + 75))
STOPWATCH_BARE_Y=75

TILE_W=930 TILE_H=1575
# Tile places by index (digit = index + 1), "left,top".
TEK_TILES=("10305,6705" "1035,1845" "4545,6840" "10350,1755" "3510,4680" "3555,1755"
    "8325,4455" "6300,1620" "855,6075")
CIFT_TILES=("1440,6615" "5895,1890" "3555,4545" "7650,6615" "1260,2115" "4590,6615"
    "8415,4455" "10350,1350" "10485,6705")
# The message label `uyari` of each task, "left top width height".
TEK_UYARI=(1260 3195 10275 3210)
CIFT_UYARI=(1305 2790 10275 3210)
SAGSOL_UYARI=(45 6390 11805 1410)

# Digit sort: the nine digits in one row; presses that turn 6 9 1 8 3 4 2 5 7 into 1 … 9.
SAGSOL_TOP=3630
SAGSOL_LEFTS=(270 1575 2910 4275 5625 6930 8235 9540 10845)
SAGSOL_PRESSES=(5 7 2 4 2 2 5 3 2)
SAGSOL_BUTTONS=(3 3 1 3 1 1 1 1 1) # 1 = left (raises), 3 = right (lowers)

# Colour drag: chips (735 × 780) and the frames of their colours (960 × 1050, top 6840).
CHIP_W=735 CHIP_H=780
FRAME_TOP=6840 FRAME_W=960 FRAME_H=1050
COLOURS=(sari kırmızı yeşil mavi pembe gri beyaz siyah)
CHIPS=("10845,2205" "8010,2340" "10845,4995" "2970,2070" "3600,4590" "180,3915" "5580,2520"
    "270,2205")
FRAME_LEFTS=(1125 2430 3735 5040 6345 7650 8955 10260)
CHIP_COLOURS=("#FFFF00" "#FF0000" "#00FF00" "#0000FF" "#FF80FF" "" "#FFFFFF" "#000000")
SURUKLE_MESAJ=(315 3555 11760 2400)
SURUKLE_BARE_X=6000 SURUKLE_BARE_Y=6000 # no chip, frame, caption, outline or text here

# Best list: row frames hs(i) at 2205, 1440 + 720 i; left of the rank label lies bare frame.
ROW_LEFT=2205 ROW_TOP=1440 ROW_STEP=720 ROW_BARE_DX=150 ROW_BARE_DY=345
ENIYILER_CIKIS_X=$((11025 + 825 / 2))
ENIYILER_CIKIS_Y=$((180 + 870 / 2))

# Background colours of the screens.
GIRIS_BG="#C0C0FF" TASK_BG="#FFFF80" SAGSOL_BG="#C0FFC0" SURUKLE_BG="#FFE0C0"
BITIS_BG="#C0C0FF" ENIYILER_BG="#FFC0FF"
MESSAGE_RED="#FF0000" ROW_BG="#C0FFC0" ROW_BLINK="#FFFF00"

# A faster game already in the score file, for the scenarios that start from a used folder.
SEED_NAME="Ece"
SEED_SCORE=1234

# ---- screens ------------------------------------------------------------------------------

TILE_BLUE="#0000FF"
# A tile is 62 × 105 px: a blue ellipse about 3 px in from its edges around a digit some 31 to
# 36 px wide. 8 px in from the left, halfway down, lies in the ellipse and left of the digit:
# blue while the tile shows, the screen's yellow background once it is hidden.
TILE_PROBE_DX=8
TILE_PROBE_DY=52
tile_shown() {
    local left=${1%,*} top=${1#*,}
    pixel_is $(($(twips_to_px "$left") + TILE_PROBE_DX)) \
        $(($(twips_to_px "$top") + TILE_PROBE_DY)) "$TILE_BLUE"
}
tile_hidden() { ! tile_shown "$1"; }
tile_centre() {
    local left=${1%,*} top=${1#*,}
    echo "$((left + TILE_W / 2)) $((top + TILE_H / 2))"
}

stopwatch_colour_is() { pixel_twips_is "$STOPWATCH_BARE_X" "$STOPWATCH_BARE_Y" "$1"; }

# Screens are frameless top-level windows that mostly carry the title "Form1", so a screen is
# told apart by how many of the program's windows are mapped: the chain never hides or closes
# a screen, so giris alone is 1, giris + sure + tek is 3, and each later screen adds one. A
# pixel probe that only the expected screen passes then confirms it is drawn in front.
#
# expect_screen NAME COUNT PROBE...: waits for the screen, checks that it is full-screen and
# stacks above the screen before it (FRONT), and makes it the new FRONT.
FRONT=""
expect_screen() {
    local name=$1 count=$2 screen
    shift 2
    wait_for "$SCREEN_WAIT_S" "the $name screen ($count windows of the program mapped)" \
        window_count_is "$count"
    wait_for 10 "the $name screen in front" new_front_screen
    screen=$(front_screen)
    expect_geometry "$screen" 0 0 "$SCREEN_W" "$SCREEN_H" "$name screen"
    [[ -z "$FRONT" ]] || expect_above "$screen" "$FRONT" "$name stacks above the screen before"
    wait_for 10 "the $name screen to be drawn ($*)" "$@"
    FRONT=$screen
    expect_program_healthy
    log "$name: in front, full-screen"
}
new_front_screen() {
    local screen
    screen=$(front_screen)
    [[ -n "$screen" && "$screen" != "$FRONT" ]]
}

# expect_stopwatch COLOUR: the stopwatch window stands in its place above the screen in
# front, painted in COLOUR.
expect_stopwatch() {
    wait_for 10 "the stopwatch window" stopwatch_shown
    local stopwatch
    stopwatch=$(stopwatch_window)
    expect_geometry "$stopwatch" "$((STOPWATCH_LEFT / TWIPS_PER_PIXEL))" 0 \
        "$STOPWATCH_W" "$STOPWATCH_H" "stopwatch window"
    wait_for 10 "the stopwatch window above the screen" stopwatch_above_front
    wait_for 10 "the stopwatch window painted $1" stopwatch_colour_is "$1"
}
stopwatch_above_front() {
    local stopwatch seen_front=0 id
    stopwatch=$(stopwatch_window)
    for id in $(stacking_order); do
        [[ $id == "$FRONT" ]] && seen_front=1
        [[ $id == "$stopwatch" ]] && return $((seen_front ? 0 : 1))
    done
    return 1
}

# message_shows AREA...: the red of a task's message shows in its label's area (twips).
message_shows() { area_twips_has_colour "$@" "$MESSAGE_RED"; }

# ---- the game, screen by screen -------------------------------------------------------------

T_TAMAM_NS=0 T_TAMAM_SENT_NS=0 T_LAST_DROP_NS=0

open_entry_screen() {
    FRONT=""
    wait_for "$START_WAIT_S" "the entry screen to be mapped" window_count_is 1
    expect_screen giris 1 pixel_twips_is 450 450 "$GIRIS_BG"
    wait_for 10 "the entry screen to have the keyboard focus" has_focus "$FRONT"
}

# enter_name NAME: types the name and presses "Tamam"; notes the time right before the click.
enter_name() {
    type_text "$1"
    screenshot giris
    local x y
    x=$(twips_to_px $((ENTRY_FRAME_LEFT + TAMAM_LEFT + TAMAM_W / 2)))
    y=$(twips_to_px $((ENTRY_FRAME_TOP + TAMAM_TOP + TAMAM_H / 2)))
    xdotool mousemove "$x" "$y"
    T_TAMAM_NS=$(now_ns)
    xdotool mousedown 1 mouseup 1
    T_TAMAM_SENT_NS=$(now_ns)
    log "typed \"$1\" and pressed Tamam"
}

# play_number_task NAME COUNT CLICK_COMMAND MESSAGE_AREA TILES...: one of the twin tasks.
play_number_task() {
    local name=$1 count=$2 hit=$3 i
    local -a area=("${@:4:4}") tiles=("${@:8}")
    expect_screen "$name" "$count" tile_shown "${tiles[0]}"
    expect_stopwatch "$TASK_BG"
    screenshot "$name"
    for i in "${!tiles[@]}"; do
        wait_for 10 "tile $((i + 1)) of $name to show" tile_shown "${tiles[i]}"
        # shellcheck disable=SC2046 # the centre is two words
        "$hit" $(tile_centre "${tiles[i]}")
        wait_for 10 "tile $((i + 1)) of $name to vanish after its hit" tile_hidden "${tiles[i]}"
    done
    wait_for 10 "\"Tebrikler...\" on $name" message_shows "${area[@]}"
    screenshot "$name-done"
    log "$name: the nine tiles hit in order"
}

play_tek() { play_number_task tek 3 click_twips "${TEK_UYARI[@]}" "${TEK_TILES[@]}"; }
play_cift() { play_number_task cift 4 double_click_twips "${CIFT_UYARI[@]}" "${CIFT_TILES[@]}"; }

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
    expect_screen sagsol 5 pixel_twips_is 6000 6000 "$SAGSOL_BG"
    expect_stopwatch "$SAGSOL_BG"
    screenshot sagsol
    for digit in $(sagsol_order); do
        click_twips $((SAGSOL_LEFTS[digit] + TILE_W / 2)) $((SAGSOL_TOP + TILE_H / 2)) \
            "${SAGSOL_BUTTONS[digit]}"
        presses=$((presses + 1))
        if ((presses == pause_after)); then
            kill -STOP "$APP_PID"
            sleep 0.3
            kill -CONT "$APP_PID"
            log "sagsol: the program stopped for 300 ms after $presses presses"
        fi
    done
    wait_for 10 "\"Bravo doğru sıralama bu işte\" on sagsol" message_shows "${SAGSOL_UYARI[@]}"
    screenshot sagsol-done
    log "sagsol: the digits sorted with $presses presses"
}

chip_centre() {
    local x=${CHIPS[$1]%,*} y=${CHIPS[$1]#*,}
    echo "$((x + CHIP_W / 2)) $((y + CHIP_H / 2))"
}
frame_centre() { echo "$((FRAME_LEFTS[$1] + FRAME_W / 2)) $((FRAME_TOP + FRAME_H / 2))"; }

# drop_chip I: drags chip I onto the frame of its colour. Notes the time of the release.
drop_chip() {
    local i=$1 chip frame
    read -r -a chip <<<"$(chip_centre "$i")"
    read -r -a frame <<<"$(frame_centre "$i")"
    drag_twips "${chip[@]}" "${frame[@]}"
    T_LAST_DROP_NS=$(now_ns)
}

# chip_dropped I COLOUR: chip I has vanished and its frame shows COLOUR.
chip_dropped() {
    local chip frame
    read -r -a chip <<<"$(chip_centre "$1")"
    read -r -a frame <<<"$(frame_centre "$1")"
    pixel_twips_is "${chip[@]}" "$SURUKLE_BG" && pixel_twips_is "${frame[@]}" "$2"
}

# play_surukle [CHIPS]: drags the first CHIPS chips (all eight by default) onto their frames.
play_surukle() {
    local last=${1:-8} i chip colour
    expect_screen surukle 6 pixel_twips_is "$SURUKLE_BARE_X" "$SURUKLE_BARE_Y" "$SURUKLE_BG"
    expect_stopwatch "$SURUKLE_BG"
    screenshot surukle
    for ((i = 0; i < last; i++)); do
        read -r -a chip <<<"$(chip_centre "$i")"
        colour=$(pixel_at "$(twips_to_px "${chip[0]}")" "$(twips_to_px "${chip[1]}")")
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
    pixel_twips_is $((ROW_LEFT + ROW_BARE_DX)) $((ROW_TOP + ROW_STEP * $1 + ROW_BARE_DY)) "$2"
}
# own_row_blinks ROW OTHER: the row frame hs(ROW) is yellow while hs(OTHER) keeps its green.
own_row_blinks() { row_pixel_is "$1" "$ROW_BLINK" && row_pixel_is "$2" "$ROW_BG"; }

# finish_game OWN_ROW OTHER_ROW: the result screen, the best list with the own row blinking,
# and "Çıkış", which must end the program by itself.
finish_game() {
    wait_for 10 "\"Bravo! Tüm renkleri getirdin.\" on surukle" \
        message_shows "${SURUKLE_MESAJ[@]}"
    screenshot surukle-done
    expect_screen bitis 7 pixel_twips_is 150 8400 "$BITIS_BG"
    screenshot bitis
    expect_screen eniyiler 8 pixel_twips_is 600 600 "$ENIYILER_BG"
    wait_for 10 "the own row $(($1 + 1)) of the best list to blink" own_row_blinks "$1" "$2"
    screenshot eniyiler
    log "eniyiler: row $(($1 + 1)) blinks"
    click_twips "$ENIYILER_CIKIS_X" "$ENIYILER_CIKIS_Y"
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
    expect_screen tek 3 tile_shown "${TEK_TILES[0]}"
    expect_stopwatch "$TASK_BG"
    local i
    for i in 0 1 2; do
        # shellcheck disable=SC2046 # the centre is two words
        click_twips $(tile_centre "${TEK_TILES[i]}")
        wait_for 10 "tile $((i + 1)) of tek to vanish" tile_hidden "${TEK_TILES[i]}"
    done
    screenshot tek-before-x
    click_twips "$STOPWATCH_CIK_X" "$STOPWATCH_CIK_Y"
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
    double_click_twips "$SURUKLE_BARE_X" "$SURUKLE_BARE_Y"
    expect_program_exit 20 "a double-click on the background of surukle"
    expect_score_files_untouched
}

# run_scenario NAME FUNCTION: runs a scenario in a subshell, so that its failure ends only
# it; its program is stopped whatever happens.
RESULTS=()
FAILED=0
run_scenario() {
    local name=$1 function=$2 started=$SECONDS status=0
    log "==== scenario $name"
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
        RESULTS+=("PASS  $name ($((SECONDS - started)) s)")
    else
        RESULTS+=("FAIL  $name ($((SECONDS - started)) s), see $WORK/$name")
        FAILED=1
    fi
    log "==== scenario $name: $([[ $status == 0 ]] && echo PASS || echo FAIL)"
}

trap cleanup EXIT
start_x
run_scenario game scenario_game
run_scenario game-paused scenario_game_paused
run_scenario exit-x scenario_exit_x
run_scenario exit-background scenario_exit_background

log "results:"
printf 'e2e:   %s\n' "${RESULTS[@]}"
exit "$FAILED"
