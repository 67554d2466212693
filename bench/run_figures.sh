#!/usr/bin/env bash
# run_figures.sh: measures Tıkmaraton's performance figures under Xvfb + openbox and prints a Markdown table.
#
# Usage: bench/run_figures.sh
# Environment: BUILD (default build-perf beside this folder), RUNS (start-up runs per program,
# default 11), CPU_RUNS (default 5), CPU_SECONDS (default 10), BEFORE (optional: the source tree
# of an earlier version, e.g. a second git worktree; its game is built in BEFORE/build-perf and
# measured in the same run, and the table shows both side by side).
# Needs: Xvfb openbox xdotool xwininfo /usr/bin/time python3 dbus-daemon (packages xvfb openbox
# xdotool x11-utils time python3 dbus; dbus-x11 for the no-bus case to mean what it says).
# Builds the Release tree with the benchmarks if needed. Every place on the screen comes from
# the program's own tables (tikmaraton-layout).
#
# Figures:
#  1. CPU of tikmaraton (and of Xvfb, which does the drawing) over CPU_SECONDS of wall time while
#     the first task screen runs with the stopwatch counting: utime + stime from /proc/<pid>/stat,
#     from the moment the stopwatch window is mapped; median of CPU_RUNS runs. The same for a
#     bare Qt label redrawn every 10 ms (bench_bare_window --counter) as the floor to compare with.
#     Wake-ups: the voluntary context switches of the main thread (/proc/<pid>/task/<pid>/status)
#     over the same seconds, per second; and the same on the entry screen, before "Tamam".
#  2. Start-up: from process start until the screen pixel at 5,5 turns the entry screen's
#     #C0C0FF (window mapped and drawn), polled every 5 ms with XGetImage; the same for a bare Qt
#     window of that colour (bench_bare_window). Median of RUNS runs each, taken alternately,
#     with a session bus running (one the script starts for the measurement).
#  2b. Start-up without a session bus (a bare window manager or a kiosk, with dbus-x11
#     installed): the same measurement with no bus address and no per-user bus; a bus launched
#     for a run is ended before the next, which would otherwise find it.
#  3. Peak memory: /usr/bin/time -v over a whole run (name, Tamam, 2 s of stopwatch, its X);
#     the bare window for comparison (mapped, 2 s, then ended).
#  4. The best list: bench_best_list's read + parse + rank times for 2,000 and 100,000 records
#     (it also measures 2,000,000 records and the peak memory of each size; see PERFORMANCE.md).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=${BUILD:-$ROOT/build-perf}
RUNS=${RUNS:-11}
CPU_SECONDS=${CPU_SECONDS:-10}
CPU_RUNS=${CPU_RUNS:-5}

SCREEN_W=800
SCREEN_H=600
ENTRY_COLOUR=C0C0FF
PROBE_X=5
PROBE_Y=5
PLAYER=Deniz
STOPWATCH_DIGITS="#0000FF"
MIN_CLICK_GAP_S=0.6

log() { printf 'run_figures: %s\n' "$*" >&2; }
die() {
    printf 'run_figures: FAIL: %s\n' "$*" >&2
    exit 1
}

for tool in Xvfb openbox xdotool xwininfo xprop import python3 cmake ninja dbus-daemon; do
    command -v "$tool" >/dev/null 2>&1 ||
        die "missing $tool (apt-get install -y xvfb openbox xdotool x11-utils time python3)"
done
[[ -x /usr/bin/time ]] || die "missing /usr/bin/time (apt-get install -y time)"

# ---- build ----------------------------------------------------------------------------------
log "building $BUILD (Release, benchmarks on)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIK_BENCH=ON -DTIK_TESTS=OFF \
    >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target tikmaraton tikmaraton-layout bench_bare_window \
    bench_best_list >/dev/null
GAME=$BUILD/tikmaraton
GAME_BEFORE=""
if [[ -n "${BEFORE:-}" ]]; then
    log "building $BEFORE/build-perf (the earlier version, Release)"
    cmake -S "$BEFORE" -B "$BEFORE/build-perf" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIK_BENCH=ON \
        -DTIK_TESTS=OFF >/dev/null
    cmake --build "$BEFORE/build-perf" -j"$(nproc)" --target tikmaraton >/dev/null
    GAME_BEFORE=$BEFORE/build-perf/tikmaraton
fi
BARE=$BUILD/bench/bench_bare_window
BEST=$BUILD/bench/bench_best_list

# ---- places, from the program's tables -------------------------------------------------------
declare -A LAYOUT=()
while read -r screen name x y w h; do
    LAYOUT["$screen/$name"]="$x $y $w $h"
done < <("$BUILD/tikmaraton-layout" "${SCREEN_W}x$SCREEN_H" 2>/dev/null)
[[ -n "${LAYOUT[giris/tamam]:-}" ]] || die "no layout from $BUILD/tikmaraton-layout"
centre() {
    local x y w h
    read -r x y w h <<<"${LAYOUT[$1]}"
    echo "$((x + w / 2)) $((y + h / 2))"
}
read -r TAMAM_X TAMAM_Y <<<"$(centre giris/tamam)"
read -r CIK_X CIK_Y <<<"$(centre sure/cik)"
read -r STOPWATCH_X STOPWATCH_Y STOPWATCH_W STOPWATCH_H <<<"${LAYOUT[sure/sure]}"
read -r DIGIT_X DIGIT_Y DIGIT_W DIGIT_H <<<"${LAYOUT[sure/hn4]}"

# ---- processes and clean-up -----------------------------------------------------------------
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tik-figures.XXXXXX")
XVFB_PID=""
WM_PID=""
APP_PID=""   # the program under measurement
OUTER_PID="" # /usr/bin/time around it, when there is one

alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

stop_process() {
    local pid=$1 i
    [[ -n "$pid" ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        alive "$pid" || break
        sleep 0.1
    done
    alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

BUS_PID=""
cleanup() {
    [[ $(type -t end_launched_buses) != function ]] || end_launched_buses
    stop_process "$BUS_PID"
    stop_process "$APP_PID"
    stop_process "$OUTER_PID"
    stop_process "$WM_PID"
    stop_process "$XVFB_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# wait_for SECONDS WHAT COMMAND...: polls COMMAND every 50 ms.
wait_for() {
    local seconds=$1 what=$2 deadline
    shift 2
    deadline=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < deadline)) || die "timed out after ${seconds}s waiting for $what"
        sleep 0.05
    done
}

# ---- X server -------------------------------------------------------------------------------
owns_display() {
    local lock
    lock=$(cat "/tmp/.X$1-lock" 2>/dev/null) || return 1
    [[ ${lock//[[:space:]]/} == "$XVFB_PID" ]]
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_x() {
    local n deadline
    for ((n = 170; n < 230; n++)); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        Xvfb ":$n" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -dpi 96 -nolisten tcp \
            >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        deadline=$((SECONDS + 20))
        while alive "$XVFB_PID" && ((SECONDS < deadline)); do
            if owns_display "$n" && xwininfo -root >/dev/null 2>&1; then
                openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
                WM_PID=$!
                wait_for 60 "openbox" wm_ready
                log "Xvfb ${SCREEN_W}x${SCREEN_H}x24 + openbox on $DISPLAY"
                return 0
            fi
            sleep 0.05
        done
        stop_process "$XVFB_PID"
        XVFB_PID=""
    done
    die "no free display from :170 to :229"
}

# Every program runs from its own fresh folder (its score files would land beside it) with
# the same plain Qt environment.
PROGRAM_DIR=$WORK/program
# prepare_program_folder [GAME_BINARY]
prepare_program_folder() {
    rm -rf "$PROGRAM_DIR"
    mkdir -p "$PROGRAM_DIR"
    cp "${1:-$GAME}" "$PROGRAM_DIR/tikmaraton"
}
mkdir -p "$WORK/runtime"
chmod 700 "$WORK/runtime"
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$WORK/runtime

# ---- windows, pointer, keyboard -------------------------------------------------------------
visible_windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null || true; }

window_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { if (w != "") print x, y, w, h }'
}

# A mapped window of the program with geometry "X Y W H".
window_with_geometry() {
    local id
    for id in $(visible_windows); do
        [[ "$(window_geometry "$id")" == "$1" ]] && return 0
    done
    return 1
}

entry_screen_shown() { window_with_geometry "0 0 $SCREEN_W $SCREEN_H"; }
# The stopwatch is a layer of the game's one window: its blue digits show at their place.
stopwatch_digits_shown() {
    local colours
    colours=$(import -window root -crop "${DIGIT_W}x$DIGIT_H+$DIGIT_X+$DIGIT_Y" -depth 8 \
        -format '%c' histogram:info:- 2>/dev/null) || return 1
    [[ ${colours^^} == *"$STOPWATCH_DIGITS"* ]]
}
stopwatch_shown() { entry_screen_shown && stopwatch_digits_shown; }
# The small counter window of bench_bare_window is mapped beside its full-screen window.
counter_shown() {
    local id
    for id in $(visible_windows); do
        [[ "$(window_geometry "$id")" != "0 0 $SCREEN_W $SCREEN_H" ]] && return 0
    done
    return 1
}
entry_screen_focused() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    visible_windows | grep -qx "$focus"
}

# The child that /usr/bin/time started.
child_of() {
    local children
    children=$(cat "/proc/$1/task/$1/children" 2>/dev/null) || return 1
    [[ -n "${children// /}" ]] || return 1
    echo "${children%% *}"
}

# Entry screen up and focused: type the name, click Tamam, wait for the stopwatch.
play_to_stopwatch() {
    wait_for 60 "the entry screen" entry_screen_shown
    wait_for 10 "the entry screen to take the keyboard focus" entry_screen_focused
    xdotool type --delay 40 -- "$PLAYER"
    xdotool mousemove "$TAMAM_X" "$TAMAM_Y" click 1
    wait_for 30 "the stopwatch (${STOPWATCH_W}x$STOPWATCH_H at $STOPWATCH_X,$STOPWATCH_Y)" \
        stopwatch_shown
}

# utime + stime of a process, in clock ticks.
cpu_ticks() {
    local stat fields
    stat=$(cat "/proc/$1/stat") || die "process $1 has gone"
    read -r -a fields <<<"${stat##*) }"
    echo $((fields[11] + fields[12]))
}

# Voluntary context switches of a process's main thread: each is a wake-up from a sleep.
wakeups() {
    awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/task/$1/status" ||
        die "process $1 has gone"
}

# ---- 1. CPU with the stopwatch counting ------------------------------------------------------
# "GAME XVFB WAKEUPS": percent of one core used by APP_PID and by the X server over CPU_SECONDS,
# and the wake-ups of APP_PID's main thread a second.
cpu_sample() {
    local hz t0 t1 g0 g1 x0 x1 w0 w1
    hz=$(getconf CLK_TCK)
    t0=$(date +%s%N)
    g0=$(cpu_ticks "$APP_PID")
    x0=$(cpu_ticks "$XVFB_PID")
    w0=$(wakeups "$APP_PID")
    sleep "$CPU_SECONDS"
    g1=$(cpu_ticks "$APP_PID")
    x1=$(cpu_ticks "$XVFB_PID")
    w1=$(wakeups "$APP_PID")
    t1=$(date +%s%N)
    awk -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v w=$((w1 - w0)) -v hz="$hz" -v ns=$((t1 - t0)) \
        'BEGIN { s = ns / 1e9; printf "%.1f %.1f %.1f\n", 100 * g / hz / s, 100 * x / hz / s, w / s }'
}

# median_of VALUES...
median_of() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range_of() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "–" hi }'; }
# summary NAME VALUES...: "NAME median min max".
summary() { printf '%s %s %s\n' "$1" "$(median_of "${@:2}")" "$(range_of "${@:2}" | tr '–' ' ')"; }

# measure_cpu GAME_BINARY PREFIX: the game with the stopwatch counting (name typed, Tamam
# clicked, measured from the moment the stopwatch window is mapped) and the game on its entry
# screen. Sets PREFIX_CPU, PREFIX_CPU_RANGE, PREFIX_XVFB, PREFIX_WAKE (wake-ups a second with the
# stopwatch on screen), PREFIX_WAKE_RANGE, PREFIX_IDLE (on the entry screen), PREFIX_IDLE_RANGE.
measure_cpu() {
    local binary=$1 prefix=$2 run sample game=() xvfb=() wake=() idle=()
    for ((run = 1; run <= CPU_RUNS; run++)); do
        prepare_program_folder "$binary"
        (cd "$WORK" && exec "$PROGRAM_DIR/tikmaraton") >"$WORK/cpu.log" 2>&1 &
        APP_PID=$!
        wait_for 60 "the entry screen" entry_screen_shown
        wait_for 10 "the entry screen to take the keyboard focus" entry_screen_focused
        read -r -a sample <<<"$(cpu_sample)"
        idle+=("${sample[2]}")
        log "run $run ($prefix): entry screen ${sample[0]} %, ${sample[2]} wake-ups/s"
        play_to_stopwatch
        read -r -a sample <<<"$(cpu_sample)"
        stopwatch_shown || die "the stopwatch went away during the CPU measurement"
        stop_process "$APP_PID"
        APP_PID=""
        game+=("${sample[0]}")
        xvfb+=("${sample[1]}")
        wake+=("${sample[2]}")
        log "run $run ($prefix): tikmaraton ${sample[0]} %, Xvfb ${sample[1]} %, ${sample[2]} wake-ups/s"
    done
    printf -v "${prefix}_CPU" '%s' "$(median_of "${game[@]}")"
    printf -v "${prefix}_CPU_RANGE" '%s' "$(range_of "${game[@]}")"
    printf -v "${prefix}_XVFB" '%s' "$(median_of "${xvfb[@]}")"
    printf -v "${prefix}_WAKE" '%s' "$(median_of "${wake[@]}")"
    printf -v "${prefix}_WAKE_RANGE" '%s' "$(range_of "${wake[@]}")"
    printf -v "${prefix}_IDLE" '%s' "$(median_of "${idle[@]}")"
    printf -v "${prefix}_IDLE_RANGE" '%s' "$(range_of "${idle[@]}")"
}

# The reference: bench_bare_window --counter, a bare Qt label redrawn every 10 ms.
measure_reference() {
    local run sample ref=() refx=() refw=()
    for ((run = 1; run <= CPU_RUNS; run++)); do
        (cd "$WORK" && exec "$BARE" --counter) >"$WORK/counter.log" 2>&1 &
        APP_PID=$!
        wait_for 30 "the counter window of bench_bare_window" counter_shown
        read -r -a sample <<<"$(cpu_sample)"
        stop_process "$APP_PID"
        APP_PID=""
        ref+=("${sample[0]}")
        refx+=("${sample[1]}")
        refw+=("${sample[2]}")
        log "run $run: bare 100 Hz label ${sample[0]} %, Xvfb ${sample[1]} %, ${sample[2]} wake-ups/s"
    done
    CPU_REF=$(median_of "${ref[@]}")
    CPU_REF_RANGE=$(range_of "${ref[@]}")
    CPU_REF_XVFB=$(median_of "${refx[@]}")
    CPU_REF_WAKE=$(median_of "${refw[@]}")
}

# ---- 2. start-up ----------------------------------------------------------------------------
# Starts each program RUNS times, alternately, and prints "name median min max" (ms) per
# program. Polls the screen pixel with XGetImage (libX11 through ctypes) every 5 ms.
measure_startup() {
    local programs=("bare=$BARE" "game=$PROGRAM_DIR/tikmaraton")
    prepare_program_folder
    if [[ -n "$GAME_BEFORE" ]]; then
        cp "$GAME_BEFORE" "$PROGRAM_DIR/tikmaraton-before"
        programs+=("before=$PROGRAM_DIR/tikmaraton-before")
    fi
    startup_runs "$RUNS" "${programs[@]}"
}

# startup_runs RUNS NAME=PATH...: the measurement itself, on the display and with the
# environment as they are.
startup_runs() {
    local runs=$1
    shift
    (cd "$WORK" && python3 - "$runs" "$PROBE_X" "$PROBE_Y" "$ENTRY_COLOUR" "$@") <<'PY'
import ctypes, os, signal, statistics, subprocess, sys, time

runs, px, py, colour = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4], 16)
programs = [arg.split("=", 1) for arg in sys.argv[5:]]

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
root = x11.XDefaultRootWindow(display)

def pixel():
    image = x11.XGetImage(display, root, px, py, 1, 1, ALL_PLANES, Z_PIXMAP)
    value = x11.XGetPixel(image, 0, 0) & 0xFFFFFF
    x11.XDestroyImage(image)
    return value

def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.005)
    return True

times = {name: [] for name, _ in programs}
for run in range(runs):
    for name, path in programs:
        if not wait_until(lambda: pixel() != colour, 10):
            sys.exit("the screen still shows the colour before starting " + name)
        start = time.monotonic_ns()
        process = subprocess.Popen([path], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        drawn = wait_until(lambda: pixel() == colour or process.poll() is not None, 30)
        elapsed_ms = (time.monotonic_ns() - start) / 1e6
        if not drawn or process.poll() is not None:
            process.kill()
            sys.exit(f"{name} did not show its window (run {run + 1})")
        times[name].append(elapsed_ms)
        process.send_signal(signal.SIGTERM)
        process.wait(10)
        time.sleep(0.3)

for name, values in times.items():
    print(f"{name} {statistics.median(values):.0f} {min(values):.0f} {max(values):.0f}")
PY
}

# ---- 2b. start-up without a session bus -----------------------------------------------------
# A bare window manager or a kiosk session has no session bus; with dbus-x11 installed, a Qt
# program that asks for one has it launched (dbus-launch --autolaunch) and waits for it. A
# launched bus would outlive the run and serve the next start, so it is ended after each run.
# Each run starts the game and the bare window without a bus, then the bare window with the
# script's bus (BUS_ADDRESS) as the reference. Prints "name median min max" (ms) for game,
# bare (no bus) and bare_bus.
NO_BUS_HOME=""

# The buses launched for the programs started without one: dbus-launch and its dbus-daemon
# carry the HOME those programs were given.
end_launched_buses() {
    local pid
    [[ -n "$NO_BUS_HOME" ]] || return 0
    for pid in $(pgrep -x dbus-launch) $(pgrep -x dbus-daemon); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "HOME=$NO_BUS_HOME" &&
            kill "$pid" 2>/dev/null
    done
    return 0
}

measure_startup_no_bus() {
    local run name ms game=() bare=() bare_bus=()
    prepare_program_folder
    NO_BUS_HOME=$WORK/no-bus-home
    mkdir -p "$NO_BUS_HOME" "$WORK/no-bus-runtime"
    chmod 700 "$WORK/no-bus-runtime"
    for ((run = 1; run <= RUNS; run++)); do
        while read -r name ms _; do
            case $name in
            game) game+=("$ms") ;;
            bare) bare+=("$ms") ;;
            bare_bus) bare_bus+=("$ms") ;;
            esac
        done < <(
            unset DBUS_SESSION_BUS_ADDRESS
            export HOME=$NO_BUS_HOME XDG_RUNTIME_DIR="$WORK/no-bus-runtime"
            startup_runs 1 "game=$PROGRAM_DIR/tikmaraton" "bare=$BARE"
            end_launched_buses
            export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
            startup_runs 1 "bare_bus=$BARE"
        )
    done
    ((${#game[@]} == RUNS && ${#bare[@]} == RUNS && ${#bare_bus[@]} == RUNS)) ||
        die "start-up without a bus: runs missing"
    summary game "${game[@]}"
    summary bare "${bare[@]}"
    summary bare_bus "${bare_bus[@]}"
}

# ---- 3. peak memory -------------------------------------------------------------------------
max_rss_mb() {
    local kb
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$1")
    [[ -n "$kb" ]] || die "no maximum resident set size in $1"
    awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }'
}

has_child() { child_of "$1" >/dev/null; }

wait_child() {
    wait_for 10 "the program under /usr/bin/time" has_child "$OUTER_PID"
    child_of "$OUTER_PID"
}

wait_outer_exit() {
    local i
    for ((i = 0; i < 200; i++)); do
        alive "$OUTER_PID" || break
        sleep 0.05
    done
    alive "$OUTER_PID" && die "$1 did not end"
    wait "$OUTER_PID" 2>/dev/null || true
    OUTER_PID=""
    APP_PID=""
}

# measure_memory GAME_BINARY PREFIX: sets PREFIX_RSS; the bare window's RSS_BARE once.
measure_memory() {
    local binary=$1 prefix=$2
    prepare_program_folder "$binary"
    (cd "$WORK" && exec /usr/bin/time -v -o "$WORK/time-game.txt" \
        "$PROGRAM_DIR/tikmaraton") >"$WORK/memory.log" 2>&1 &
    OUTER_PID=$!
    APP_PID=$(wait_child)
    play_to_stopwatch
    sleep 2
    sleep "$MIN_CLICK_GAP_S"
    xdotool mousemove "$CIK_X" "$CIK_Y" click 1
    wait_outer_exit "tikmaraton (after clicking the stopwatch's X)"
    grep -q 'Exit status: 0' "$WORK/time-game.txt" ||
        die "tikmaraton did not end normally: $(grep -E 'Exit status|signal' "$WORK/time-game.txt")"
    printf -v "${prefix}_RSS" '%s' "$(max_rss_mb "$WORK/time-game.txt")"
    log "max RSS ($prefix): tikmaraton $(max_rss_mb "$WORK/time-game.txt") MB"
    [[ -z "${RSS_BARE:-}" ]] || return 0

    (cd "$WORK" && exec /usr/bin/time -v -o "$WORK/time-bare.txt" "$BARE") \
        >"$WORK/bare.log" 2>&1 &
    OUTER_PID=$!
    APP_PID=$(wait_child)
    wait_for 30 "the bare window" entry_screen_shown
    sleep 2
    kill "$APP_PID"
    wait_outer_exit "bench_bare_window"
    RSS_BARE=$(max_rss_mb "$WORK/time-bare.txt")
    log "max RSS: bare window $RSS_BARE MB"
}

# ---- run ------------------------------------------------------------------------------------
load_1min() { cut -d' ' -f1 /proc/loadavg; }
LOAD_BEFORE=$(load_1min)

log "best list"
BEST_OUT=$("$BEST")
read -r _ BEST_2K_KB BEST_2K_READ BEST_2K_RANK BEST_2K_TOTAL _ <<<"$(awk '$1 == 2000' <<<"$BEST_OUT")"
read -r _ BEST_100K_KB BEST_100K_READ BEST_100K_RANK BEST_100K_TOTAL _ \
    <<<"$(awk '$1 == 100000' <<<"$BEST_OUT")"
[[ -n "${BEST_100K_TOTAL:-}" ]] || die "unexpected output of bench_best_list: $BEST_OUT"

start_x

if [[ -n "$GAME_BEFORE" ]]; then
    log "CPU and wake-ups of the earlier version: $CPU_RUNS × ${CPU_SECONDS}s each"
    measure_cpu "$GAME_BEFORE" BEFORE
fi
log "CPU and wake-ups: $CPU_RUNS × ${CPU_SECONDS}s each"
measure_cpu "$GAME" AFTER
measure_reference

log "start-up: $RUNS runs of each program, with a session bus"
dbus-daemon --session --nofork --print-address=1 >"$WORK/bus.address" 2>"$WORK/dbus.log" &
BUS_PID=$!
wait_for 20 "the session bus for the start-up figures" test -s "$WORK/bus.address"
BUS_ADDRESS=$(head -n 1 "$WORK/bus.address")
STARTUP=$(
    export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
    measure_startup
) ||
    die "start-up measurement failed"
read -r _ UP_BARE UP_BARE_MIN UP_BARE_MAX <<<"$(awk '$1 == "bare"' <<<"$STARTUP")"
read -r _ UP_GAME UP_GAME_MIN UP_GAME_MAX <<<"$(awk '$1 == "game"' <<<"$STARTUP")"
UP_RATIO=$(awk -v g="$UP_GAME" -v b="$UP_BARE" 'BEGIN { printf "%.2f", g / b }')
log "start-up medians: tikmaraton $UP_GAME ms, bare window $UP_BARE ms (× $UP_RATIO)"

log "peak memory"
[[ -z "$GAME_BEFORE" ]] || measure_memory "$GAME_BEFORE" BEFORE
measure_memory "$GAME" AFTER

log "start-up without a session bus: $RUNS runs of each program"
NO_BUS=$(measure_startup_no_bus) || die "start-up measurement without a session bus failed"
read -r _ NB_BARE NB_BARE_MIN NB_BARE_MAX <<<"$(awk '$1 == "bare"' <<<"$NO_BUS")"
read -r _ NB_GAME NB_GAME_MIN NB_GAME_MAX <<<"$(awk '$1 == "game"' <<<"$NO_BUS")"
read -r _ NB_REF NB_REF_MIN NB_REF_MAX <<<"$(awk '$1 == "bare_bus"' <<<"$NO_BUS")"
NB_RATIO=$(awk -v g="$NB_GAME" -v b="$NB_REF" 'BEGIN { printf "%.2f", g / b }')
log "start-up: tikmaraton without a bus $NB_GAME ms, bare window without a" \
    "bus $NB_BARE ms, with a bus $NB_REF ms (× $NB_RATIO)"
stop_process "$BUS_PID"
BUS_PID=""

LOAD_AFTER=$(load_1min)

met() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "yes" : "**no**" }'; }

# Cells of the earlier version, or a dash.
if [[ -n "$GAME_BEFORE" ]]; then
    read -r _ UP_BEFORE UP_BEFORE_MIN UP_BEFORE_MAX <<<"$(awk '$1 == "before"' <<<"$STARTUP")"
    UP_BEFORE_RATIO=$(awk -v g="$UP_BEFORE" -v b="$UP_BARE" 'BEGIN { printf "%.2f", g / b }')
    B_CPU="${BEFORE_CPU} % (${BEFORE_CPU_RANGE}); Xvfb ${BEFORE_XVFB} %"
    B_WAKE="${BEFORE_WAKE} (${BEFORE_WAKE_RANGE})"
    B_IDLE="${BEFORE_IDLE} (${BEFORE_IDLE_RANGE})"
    B_UP="${UP_BEFORE} ms (${UP_BEFORE_MIN}–${UP_BEFORE_MAX}); × ${UP_BEFORE_RATIO}"
    B_RSS="${BEFORE_RSS} MB"
else
    B_CPU="—" B_WAKE="—" B_IDLE="—" B_UP="—" B_RSS="—"
fi

cat <<EOF
| Figure | Target | Before | After | Met | Rerun |
|---|---|---|---|---|---|
| CPU, task screen with the stopwatch counting (median of $CPU_RUNS × $CPU_SECONDS s) | ≤ 1.0 % of one core | ${B_CPU} | tikmaraton **${AFTER_CPU} %** (${AFTER_CPU_RANGE}); Xvfb (drawing) ${AFTER_XVFB} % | $(met "$AFTER_CPU" 1.0) | \`bench/run_figures.sh\` |
| Wake-ups of the main thread a second, stopwatch on screen (same runs) | ≤ 30 | ${B_WAKE} | **${AFTER_WAKE}** (${AFTER_WAKE_RANGE}) | $(met "$AFTER_WAKE" 30) | \`bench/run_figures.sh\` |
| Wake-ups of the main thread a second, entry screen ($CPU_RUNS × $CPU_SECONDS s) | ≤ 5 | ${B_IDLE} | **${AFTER_IDLE}** (${AFTER_IDLE_RANGE}) | $(met "$AFTER_IDLE" 5) | \`bench/run_figures.sh\` |
| CPU, reference: bare Qt label redrawn every 10 ms (same method) | — | — | bench_bare_window --counter ${CPU_REF} % (${CPU_REF_RANGE}); Xvfb ${CPU_REF_XVFB} %; ${CPU_REF_WAKE} wake-ups/s | — | \`bench/run_figures.sh\` |
| Start-up to the entry screen drawn (median of $RUNS) | ≤ 1.5 × bare window | ${B_UP} | tikmaraton **${UP_GAME} ms** (${UP_GAME_MIN}–${UP_GAME_MAX}); bare Qt window ${UP_BARE} ms (${UP_BARE_MIN}–${UP_BARE_MAX}); **× ${UP_RATIO}** | $(met "$UP_RATIO" 1.5) | \`RUNS=$RUNS bench/run_figures.sh\` |
| Start-up without a session bus (median of $RUNS) | ≤ 1.5 × bare window | — | tikmaraton without a bus **${NB_GAME} ms** (${NB_GAME_MIN}–${NB_GAME_MAX}); bare Qt window with a bus ${NB_REF} ms (${NB_REF_MIN}–${NB_REF_MAX}); **× ${NB_RATIO}**; bare Qt window without a bus ${NB_BARE} ms (${NB_BARE_MIN}–${NB_BARE_MAX}) | $(met "$NB_RATIO" 1.5) | \`RUNS=$RUNS bench/run_figures.sh\` |
| Peak memory (max RSS), whole run | — | ${B_RSS} | tikmaraton **${AFTER_RSS} MB**; bare Qt window ${RSS_BARE} MB | — | \`bench/run_figures.sh\` |
| Best list, 2,000 records (${BEST_2K_KB} KB) | — | — | read + parse ${BEST_2K_READ} ms, rank ${BEST_2K_RANK} ms, total **${BEST_2K_TOTAL} ms** | — | \`build-perf/bench/bench_best_list\` |
| Best list, 100,000 records (${BEST_100K_KB} KB) | — | — | read + parse ${BEST_100K_READ} ms, rank ${BEST_100K_RANK} ms, total **${BEST_100K_TOTAL} ms** | — | \`build-perf/bench/bench_best_list\` |

$(date '+%Y-%m-%d %H:%M') · $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo) · Release build · load average (1 min) $LOAD_BEFORE before, $LOAD_AFTER after
EOF
