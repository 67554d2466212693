# e2e_lib.sh: shell helpers for driving Tıkmaraton under Xvfb + openbox with xdotool.
# shellcheck shell=bash
#
# Sourced by run_e2e.sh. The screen is 800 × 600, so the game's design is drawn at exactly
# 15 twips a pixel from 0,0: a place given in twips is the pixel twips / 15.
#
# Every wait is a bounded poll of a condition (wait_for). The only fixed pauses are between
# two presses on the same spot, which keeps them from being taken as a double-click, and the
# few milliseconds between the steps of a drag.

TWIPS_PER_PIXEL=15
SCREEN_W=800
SCREEN_H=600
POLL_S=0.1
# Two presses on one spot closer together than the double-click interval (Qt's default is
# 400 ms) would make a double-click; presses on different spots never do.
SAME_SPOT_GAP_MS=600

XVFB_PID=""
WM_PID=""
APP_PID=""
SHOT_NO=0
# The folder of the scenario running: its program folder, log and screenshots.
SCN_DIR=""
declare -A LAST_PRESS_NS=()

log() { printf 'e2e: %s\n' "$*"; }

now_ns() { date +%s%N; }

# Stops the scenario with a clear message and leaves a screenshot, the window list and the
# program's log behind for diagnosis.
fail() {
    printf 'e2e: FAIL: %s\n' "$*" >&2
    local dir=${SCN_DIR:-$WORK}
    if [[ -n "${DISPLAY:-}" ]] && xwininfo -root >/dev/null 2>&1; then
        import -window root "$dir/failure.png" 2>/dev/null &&
            printf 'e2e: screenshot of the failure: %s\n' "$dir/failure.png" >&2
        printf 'e2e: windows on display:\n' >&2
        describe_windows >&2 || true
    fi
    if [[ -s "$dir/tikmaraton.log" ]]; then
        printf 'e2e: last lines of the program output:\n' >&2
        tail -n 30 "$dir/tikmaraton.log" >&2
    fi
    exit 1
}

# Exits 77 (skipped) when a tool the run needs is missing.
require_tools() {
    local missing=() tool
    for tool in Xvfb openbox xdotool xwininfo xprop import cmp; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if ((${#missing[@]} > 0)); then
        log "skipped: missing ${missing[*]} (packages xvfb openbox xdotool x11-utils imagemagick)"
        exit 77
    fi
}

# wait_for SECONDS DESCRIPTION COMMAND...: polls COMMAND until it succeeds; fails with
# DESCRIPTION when SECONDS pass first, or at once when the program has gone away.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    while true; do
        if "$@"; then
            return 0
        fi
        if [[ -n "$APP_PID" ]] && ! program_running; then
            fail "the program exited while waiting for $what"
        fi
        if ((SECONDS >= deadline)); then
            fail "timed out after ${seconds}s waiting for $what"
        fi
        sleep "$POLL_S"
    done
}

process_alive() {
    local pid=$1 stat
    [[ -r /proc/$pid/stat ]] || return 1
    stat=$(</proc/"$pid"/stat) || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

program_running() { [[ -n "$APP_PID" ]] && process_alive "$APP_PID"; }

no_sanitizer_report() {
    ! grep -qE 'runtime error:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer' \
        "$SCN_DIR/tikmaraton.log"
}

# The program still runs and has reported no sanitizer error so far.
expect_program_healthy() {
    program_running || fail "the program is no longer running"
    no_sanitizer_report || fail "the program reported a sanitizer error"
}

# Starts Xvfb on the first free display from :99 up, then openbox; exports DISPLAY.
start_x() {
    local n
    for ((n = 99; n < 160; n++)); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        Xvfb ":$n" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -dpi 96 -nolisten tcp \
            >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        local deadline=$((SECONDS + 20))
        while process_alive "$XVFB_PID" && ((SECONDS < deadline)); do
            if owns_display "$n" && xwininfo -root >/dev/null 2>&1; then
                log "Xvfb on $DISPLAY"
                start_wm
                return 0
            fi
            sleep "$POLL_S"
        done
        stop_process "$XVFB_PID"
        XVFB_PID=""
    done
    unset DISPLAY
    fail "could not start Xvfb on any display from :99 to :159 (see $WORK/xvfb.log)"
}

# Xvfb writes its pid into the display's lock file: the display is ours, not a neighbour's
# that took the same number a moment earlier.
owns_display() {
    local lock
    lock=$(cat "/tmp/.X$1-lock" 2>/dev/null) || return 1
    [[ ${lock//[[:space:]]/} == "$XVFB_PID" ]]
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_wm() {
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    wait_for 20 "openbox to manage the screen" wm_ready
}

# begin_scenario NAME: a fresh folder WORK/NAME for the scenario's program, log and shots.
begin_scenario() {
    SCN_DIR="$WORK/$1"
    rm -rf "$SCN_DIR"
    mkdir -p "$SCN_DIR"
    SHOT_NO=0
    LAST_PRESS_NS=()
    APP_PID=""
}

# Copies the program into the scenario's program folder, where its score files land, and
# starts it on the virtual screen. HOME and the XDG folders point into the scenario folder,
# so nothing reaches the real home folder.
start_program() {
    local program=$1
    PROGRAM_DIR="$SCN_DIR/program"
    mkdir -p "$PROGRAM_DIR" "$SCN_DIR/home" "$SCN_DIR/runtime"
    chmod 700 "$SCN_DIR/runtime"
    cp "$program" "$PROGRAM_DIR/tikmaraton"
    (
        unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
        export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$SCN_DIR/runtime" HOME="$SCN_DIR/home"
        export XDG_DATA_HOME="$SCN_DIR/home/data" XDG_CONFIG_HOME="$SCN_DIR/home/config"
        cd "$SCN_DIR" || exit 1
        exec "$PROGRAM_DIR/tikmaraton"
    ) >"$SCN_DIR/tikmaraton.log" 2>&1 &
    APP_PID=$!
    log "tikmaraton started (pid $APP_PID) from $PROGRAM_DIR"
}

# expect_program_exit SECONDS WHAT: the program ends by itself within SECONDS, with exit
# status 0 and no sanitizer report.
expect_program_exit() {
    local seconds=$1 what=$2 deadline=$((SECONDS + $1)) status=0
    while process_alive "$APP_PID"; do
        ((SECONDS < deadline)) || fail "$what: the program still runs ${seconds}s later"
        sleep "$POLL_S"
    done
    wait "$APP_PID" || status=$?
    APP_PID=""
    ((status == 0)) || fail "$what: the program exited with status $status"
    no_sanitizer_report || fail "$what: the program reported a sanitizer error"
    log "$what: the program exited by itself with status 0"
}

stop_process() {
    local pid=$1 i
    [[ -n "$pid" ]] || return 0
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        process_alive "$pid" || break
        sleep "$POLL_S"
    done
    process_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

stop_program() {
    stop_process "$APP_PID"
    APP_PID=""
}

cleanup() {
    stop_program
    stop_process "$WM_PID"
    stop_process "$XVFB_PID"
}

# ---- windows --------------------------------------------------------------------------

# The program's mapped top-level windows (decimal ids), whatever their stacking.
visible_windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null || true; }

visible_count() {
    local ids
    ids=$(visible_windows)
    if [[ -z "$ids" ]]; then
        echo 0
    else
        wc -l <<<"$ids"
    fi
}

window_count_is() { [[ $(visible_count) -eq $1 ]]; }

# "X Y W H" of a window, in root coordinates.
window_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { if (w != "") print x, y, w, h }'
}

# The client windows openbox manages, bottom to top, as decimal ids.
stacking_order() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        printf '%d\n' "$id"
    done
}

# The program's mapped windows of a given size, bottom to top.
windows_sized() {
    local w=$1 h=$2 id visible
    visible=" $(visible_windows | tr '\n' ' ') "
    for id in $(stacking_order); do
        [[ $visible == *" $id "* ]] || continue
        read -r _ _ gw gh <<<"$(window_geometry "$id")"
        [[ "$gw" == "$w" && "$gh" == "$h" ]] && echo "$id"
    done
    return 0
}

full_screens() { windows_sized "$SCREEN_W" "$SCREEN_H"; }

# The screen in front: the topmost full-screen window of the program.
front_screen() { full_screens | tail -n 1; }

# The stopwatch window: 2430 × 810 twips at 9510,0.
# shellcheck disable=SC2034 # used by the scenarios
STOPWATCH_LEFT=9510
STOPWATCH_W=$((2430 / TWIPS_PER_PIXEL))
STOPWATCH_H=$((810 / TWIPS_PER_PIXEL))
stopwatch_window() { windows_sized "$STOPWATCH_W" "$STOPWATCH_H" | tail -n 1; }
stopwatch_shown() { [[ -n "$(stopwatch_window)" ]]; }

describe_windows() {
    local id
    for id in $(stacking_order); do
        printf '  0x%x pid=%s "%s" %s\n' "$id" \
            "$(xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -o '[0-9]*$')" \
            "$(xdotool getwindowname "$id" 2>/dev/null)" "$(window_geometry "$id")"
    done
}

# expect_geometry ID X Y W H WHAT
expect_geometry() {
    local id=$1 want="$2 $3 $4 $5" what=$6 got
    got=$(window_geometry "$id")
    [[ "$got" == "$want" ]] || fail "$what: geometry is '$got', expected '$want' (x y w h)"
}

# expect_above UPPER LOWER WHAT: UPPER stacks above LOWER in openbox's stacking list.
expect_above() {
    local upper=$1 lower=$2 what=$3 id seen_lower=0
    for id in $(stacking_order); do
        [[ $id == "$lower" ]] && seen_lower=1
        if [[ $id == "$upper" ]]; then
            ((seen_lower)) && return 0
            fail "$what: it stacks beneath (stacking: $(stacking_order | tr '\n' ' '))"
        fi
    done
    fail "$what: window $upper is not in the stacking list"
}

has_focus() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; }

# ---- pixels, pointer, keyboard ------------------------------------------------------------

twips_to_px() { echo $((($1 * 2 + TWIPS_PER_PIXEL) / (2 * TWIPS_PER_PIXEL))); }

# The colour of one screen pixel, as #RRGGBB.
pixel_at() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr 'a-f' 'A-F'
}

pixel_is() { [[ "$(pixel_at "$1" "$2")" == "$3" ]]; }
pixel_twips_is() { pixel_is "$(twips_to_px "$1")" "$(twips_to_px "$2")" "$3"; }

# area_has_colour X Y W H COLOUR: some pixel of the screen area (pixels) has COLOUR exactly,
# e.g. the red of a message that shows there.
area_has_colour() {
    local colours
    colours=$(import -window root -crop "${3}x${4}+$1+$2" -depth 8 -format '%c' \
        histogram:info:- 2>/dev/null) || return 1
    [[ ${colours^^} == *"${5^^}"* ]]
}

# area_twips_has_colour LEFT TOP WIDTH HEIGHT COLOUR, in twips.
area_twips_has_colour() {
    area_has_colour "$(twips_to_px "$1")" "$(twips_to_px "$2")" "$(twips_to_px "$3")" \
        "$(twips_to_px "$4")" "$5"
}

# Waits until the last press on the spot X,Y lies SAME_SPOT_GAP_MS back, then notes the new one.
spot_gap() {
    local spot="$1,$2" now last elapsed_ms
    last=${LAST_PRESS_NS[$spot]:-0}
    now=$(now_ns)
    elapsed_ms=$(((now - last) / 1000000))
    if ((elapsed_ms < SAME_SPOT_GAP_MS)); then
        sleep "$(printf '0.%03d' $((SAME_SPOT_GAP_MS - elapsed_ms)))"
    fi
    LAST_PRESS_NS[$spot]=$(now_ns)
}

# click_px X Y [BUTTON]
click_px() {
    spot_gap "$1" "$2"
    xdotool mousemove "$1" "$2" mousedown "${3:-1}" mouseup "${3:-1}"
}

# click_twips X Y [BUTTON]: a click at a place given in design twips.
click_twips() { click_px "$(twips_to_px "$1")" "$(twips_to_px "$2")" "${3:-1}"; }

# double_click_twips X Y: two quick clicks of the left button, well within Qt's 400 ms.
double_click_twips() {
    local x y
    x=$(twips_to_px "$1") y=$(twips_to_px "$2")
    spot_gap "$x" "$y"
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
    LAST_PRESS_NS["$x,$y"]=$(now_ns)
}

# drag_twips FROM_X FROM_Y TO_X TO_Y: presses the left button at FROM, moves in four steps
# to TO and releases it there. Returns as soon as the release has gone to the X server.
drag_twips() {
    local fx fy tx ty k moves=()
    fx=$(twips_to_px "$1") fy=$(twips_to_px "$2") tx=$(twips_to_px "$3") ty=$(twips_to_px "$4")
    for k in 1 2 3 4; do
        moves+=(mousemove $((fx + (tx - fx) * k / 4)) $((fy + (ty - fy) * k / 4)) sleep 0.02)
    done
    xdotool mousemove "$fx" "$fy" sleep 0.02 mousedown 1 sleep 0.02 "${moves[@]}" mouseup 1
}

# type_text TEXT: types into the window that has the keyboard focus.
type_text() { xdotool type --delay 40 -- "$1"; }

# screenshot NAME: saves the whole screen as SCN_DIR/NN-NAME.png.
screenshot() {
    SHOT_NO=$((SHOT_NO + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$SCN_DIR" "$SHOT_NO" "$1")
    import -window root "$file" || fail "could not take the screenshot $file"
    log "screenshot $file"
}
