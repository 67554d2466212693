# e2e_lib.sh: shell helpers for driving Tıkmaraton on a real X server with xdotool.
# shellcheck shell=bash
# shellcheck disable=SC2034 # the play steps leave times and colours for the scripts that source this file
#
# Sourced by run_e2e.sh, run_wayland.sh and tests/package/lab_install.sh. The game is one
# full-screen window (the stage), so a place on the stage is a place on the screen. Every place
# comes from the program's own tables through tikmaraton-layout (load_layout), never typed here.
#
# Every wait is a bounded poll of a condition (wait_for). The only fixed pauses are between
# two presses on the same spot, which keeps them from being taken as a double-click, and the
# few milliseconds between the steps of a drag.

POLL_S=0.1
# Two presses on one spot closer together than the double-click interval (Qt's default is
# 400 ms) would make a double-click; presses on different spots never do.
SAME_SPOT_GAP_MS=600
# The title of the game's one window.
GAME_TITLE="Tıkmaraton"

SCREEN_W=0
SCREEN_H=0
XVFB_PID=""
WM_PID=""
BUS_PID=""
PANEL_PIDS=()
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

# require_tools TOOL...: exits 77 (skipped) when a tool the run needs is missing.
require_tools() {
    local missing=() tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if ((${#missing[@]} > 0)); then
        log "skipped: missing ${missing[*]} (packages xvfb openbox xdotool x11-utils" \
            "imagemagick wmctrl xfwm4 xfce4-panel tint2 dbus)"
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

# ---- the desktop ------------------------------------------------------------------------

# start_desktop DESKTOP WIDTH HEIGHT: Xvfb of that size on the first free display from :99 up
# (exports DISPLAY), then the desktop: "openbox" (a bare window manager), "xfce" (xfwm4 with
# xfce4-panel's top panel and bottom dock, on a D-Bus session of its own) or "tint2" (openbox
# with tint2's taskbar at the bottom).
start_desktop() {
    local desktop=$1 n
    SCREEN_W=$2
    SCREEN_H=$3
    for ((n = 99; n < 160; n++)); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        Xvfb ":$n" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -dpi 96 -nolisten tcp \
            >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        local deadline=$((SECONDS + 20))
        while process_alive "$XVFB_PID" && ((SECONDS < deadline)); do
            if owns_display "$n" && xwininfo -root >/dev/null 2>&1; then
                log "Xvfb ${SCREEN_W}x$SCREEN_H on $DISPLAY"
                "start_$desktop"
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

wm_ready() { [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id"* ]]; }

# desktop_env COMMAND...: runs a program of the desktop in a process group of its own (so that
# whatever it starts, e.g. a bus-activated settings daemon, ends with it), its settings kept in
# WORK/desktop, never in the real home, and without the accessibility bus.
desktop_env() {
    mkdir -p "$WORK/desktop/config" "$WORK/desktop/runtime"
    chmod 700 "$WORK/desktop/runtime"
    exec setsid env HOME="$WORK/desktop" XDG_CONFIG_HOME="$WORK/desktop/config" \
        XDG_RUNTIME_DIR="$WORK/desktop/runtime" XDG_CONFIG_DIRS=/etc/xdg NO_AT_BRIDGE=1 "$@"
}

# stop_group PID: ends a desktop program started by desktop_env and its process group.
stop_group() {
    local pid=$1 i
    [[ -n "$pid" ]] || return 0
    kill -TERM -- "-$pid" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        kill -0 -- "-$pid" 2>/dev/null || break
        sleep "$POLL_S"
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

start_openbox() {
    desktop_env openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    wait_for 30 "openbox to manage the screen" wm_ready
    DOCKS_EXPECTED=0
}

# openbox with tint2's stock configuration: one taskbar at the bottom.
start_tint2() {
    start_openbox
    desktop_env tint2 -c /etc/xdg/tint2/tint2rc >"$WORK/tint2.log" 2>&1 &
    PANEL_PIDS+=($!)
    DOCKS_EXPECTED=1
    wait_for 60 "tint2's taskbar to take its place" docks_ready
    log "openbox + tint2: $(describe_docks)"
}

# xfwm4 (no compositor) and xfce4-panel: a panel along the top and a dock at the bottom centre,
# always shown, with a D-Bus session for their settings (xfconfd).
start_xfce() {
    local channel="$WORK/desktop/config/xfce4/xfconf/xfce-perchannel-xml"
    mkdir -p "$channel"
    xfce_panel_settings >"$channel/xfce4-panel.xml"
    rm -f "$WORK/bus.address"
    desktop_env dbus-daemon --session --nofork --print-address=1 >"$WORK/bus.address" \
        2>"$WORK/dbus.log" &
    BUS_PID=$!
    wait_for 20 "the desktop's D-Bus session" test -s "$WORK/bus.address"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    desktop_env xfwm4 --compositor=off --sm-client-disable >"$WORK/xfwm4.log" 2>&1 &
    WM_PID=$!
    wait_for 30 "xfwm4 to manage the screen" wm_ready
    desktop_env xfce4-panel --sm-client-disable >"$WORK/xfce4-panel.log" 2>&1 &
    PANEL_PIDS+=($!)
    DOCKS_EXPECTED=2
    wait_for 60 "xfce4-panel's panel and dock to take their places" docks_ready
    log "xfwm4 + xfce4-panel: $(describe_docks)"
}

xfce_panel_settings() {
    cat <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <value type="int" value="2"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
        <value type="int" value="4"/>
      </property>
    </property>
    <property name="panel-2" type="empty">
      <property name="autohide-behavior" type="uint" value="0"/>
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="1"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="48"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="5"/>
        <value type="int" value="6"/>
        <value type="int" value="7"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="applicationsmenu"/>
    <property name="plugin-2" type="string" value="tasklist"/>
    <property name="plugin-3" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
    </property>
    <property name="plugin-4" type="string" value="clock"/>
    <property name="plugin-5" type="string" value="showdesktop"/>
    <property name="plugin-6" type="string" value="separator"/>
    <property name="plugin-7" type="string" value="directorymenu"/>
  </property>
</channel>
XML
}

# The managed windows, as decimal ids, bottom to top.
stacking_order() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        printf '%d\n' "$id"
    done
}
client_list() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        printf '%d\n' "$id"
    done
}

# The desktop's panels and docks: the managed windows of type DOCK.
dock_windows() {
    local id
    for id in $(client_list); do
        [[ "$(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null)" == *_NET_WM_WINDOW_TYPE_DOCK* ]] &&
            printf '%d\n' "$id"
    done
    return 0
}
DOCKS_EXPECTED=0
# Every panel of the desktop is mapped and has reserved its edge of the screen.
docks_ready() {
    local docks
    docks=$(dock_windows)
    [[ -n "$docks" ]] && (($(wc -l <<<"$docks") >= DOCKS_EXPECTED)) || return 1
    local area
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' ')
    [[ -n "$area" && "$area" != "0,0,$SCREEN_W,$SCREEN_H"* ]]
}
describe_docks() {
    local id out=""
    for id in $(dock_windows); do
        out+="dock $(window_geometry "$id" | tr ' ' ','); "
    done
    echo "${out}work area $(xprop -root _NET_WORKAREA | grep -o '[0-9, ]*$' | cut -d, -f1-4)"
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
# starts it on the screen. HOME and the XDG folders point into the scenario folder, so nothing
# reaches the real home folder. The program chooses its platform itself; the session bus is
# the desktop's (none on a bare window manager).
start_program() {
    local program=$1
    PROGRAM_DIR="$SCN_DIR/program"
    mkdir -p "$PROGRAM_DIR" "$SCN_DIR/home" "$SCN_DIR/runtime"
    chmod 700 "$SCN_DIR/runtime"
    cp "$program" "$PROGRAM_DIR/tikmaraton"
    (
        unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI QT_QPA_PLATFORM
        unset XDG_SESSION_TYPE
        export XDG_RUNTIME_DIR="$SCN_DIR/runtime" HOME="$SCN_DIR/home"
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
    local pid
    stop_program
    for pid in "${PANEL_PIDS[@]}"; do stop_group "$pid"; done
    stop_group "$WM_PID"
    stop_group "$BUS_PID"
    stop_process "$XVFB_PID"
}

# ---- the game's window ------------------------------------------------------------------

# "X Y W H" of a window, in root coordinates.
window_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { if (w != "") print x, y, w, h }'
}

window_pid() { xprop -id "$1" _NET_WM_PID 2>/dev/null | grep -o '[0-9]*$'; }
window_title() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p'; }

# The game's windows among the desktop's clients (_NET_CLIENT_LIST).
game_clients() {
    local id
    for id in $(client_list); do
        [[ "$(window_pid "$id")" == "$APP_PID" ]] && echo "$id"
    done
    return 0
}

# The game's mapped windows, whether the window manager lists them or not.
game_mapped_windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null || true; }

GAME_WINDOW=""
# The game's one window is listed, mapped, full screen and drawn (its screen is set by the
# caller's probe).
stage_mapped() {
    local clients
    clients=$(game_clients)
    [[ -n "$clients" ]] || return 1
    GAME_WINDOW=$(head -n 1 <<<"$clients")
    [[ "$(window_geometry "$GAME_WINDOW")" == "0 0 $SCREEN_W $SCREEN_H" ]]
}

# expect_one_window WHAT: the desktop lists exactly one window of the game, titled GAME_TITLE,
# covering the screen at 0,0 in full-screen state, and no other window of the game is mapped.
expect_one_window() {
    local what=$1 clients mapped count
    clients=$(game_clients)
    count=$(grep -c . <<<"$clients" || true)
    ((count == 1)) || fail "$what: _NET_CLIENT_LIST holds $count windows of the game, not one"
    [[ "$clients" == "$GAME_WINDOW" ]] || fail "$what: the game's window changed"
    [[ "$(window_title "$GAME_WINDOW")" == "$GAME_TITLE" ]] ||
        fail "$what: the window is titled '$(window_title "$GAME_WINDOW")', not '$GAME_TITLE'"
    [[ "$(window_geometry "$GAME_WINDOW")" == "0 0 $SCREEN_W $SCREEN_H" ]] ||
        fail "$what: the window's geometry is '$(window_geometry "$GAME_WINDOW")'"
    [[ "$(xprop -id "$GAME_WINDOW" _NET_WM_STATE)" == *_NET_WM_STATE_FULLSCREEN* ]] ||
        fail "$what: the window is not in full-screen state"
    mapped=$(game_mapped_windows | grep -vx "$GAME_WINDOW" | tr '\n' ' ' || true)
    [[ -z "${mapped// /}" ]] || fail "$what: other windows of the game are mapped: $mapped"
}

describe_windows() {
    local id
    for id in $(stacking_order); do
        printf '  0x%x pid=%s "%s" %s\n' "$id" "$(window_pid "$id")" "$(window_title "$id")" \
            "$(window_geometry "$id")"
    done
    for id in $(dock_windows); do
        printf '  dock 0x%x %s\n' "$id" "$(window_geometry "$id")"
    done
}

has_focus() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; }

# ---- the layout, from the program's tables ----------------------------------------------

declare -A LAYOUT=()
# load_layout TOOL: every control's rectangle on a stage of the screen's size, by
# "screen/objectName", as "x y width height" in pixels. The dump is kept in WORK.
load_layout() {
    local file="$WORK/layout-${SCREEN_W}x$SCREEN_H.txt" screen name x y w h
    "$1" "${SCREEN_W}x$SCREEN_H" >"$file" 2>"$WORK/layout.log" ||
        fail "$1 ${SCREEN_W}x$SCREEN_H failed (see $WORK/layout.log)"
    LAYOUT=()
    while read -r screen name x y w h; do
        LAYOUT["$screen/$name"]="$x $y $w $h"
    done <"$file"
    LAYOUT_FILE=$file
    [[ -n "${LAYOUT[giris/tamam]:-}" ]] || fail "no giris/tamam in the layout dump $file"
}

# rect SCREEN NAME: "x y width height" of a control on the stage.
rect() {
    local r=${LAYOUT["$1/$2"]:-}
    [[ -n "$r" ]] || fail "the layout has no control $2 on $1"
    echo "$r"
}

# centre SCREEN NAME: "x y" of the control's centre.
centre() {
    local x y w h
    read -r x y w h <<<"$(rect "$1" "$2")"
    echo "$((x + w / 2)) $((y + h / 2))"
}

# bare_point SCREEN INSIDE [WITH...]: a point of SCREEN that no control covers (nor the
# controls of the other layers WITH, e.g. the stopwatch above it), as far as possible from
# every control. With INSIDE (a control name, or "" for none), the point lies within that
# control, away from the controls drawn on it: its own background. Outline shapes only cover
# their edges.
bare_point() {
    local screen=$1 inside=$2 region
    shift 2
    region=$(rect "$screen" "${inside:-$screen}")
    awk -v screen="$screen" -v inside="$inside" -v region="$region" -v others="$*" '
        BEGIN {
            split(region, r, " ")
            n = split(others, o, " ")
            for (i = 1; i <= n; i++) with[o[i]] = 1
        }
        ($1 == screen && $2 != screen && $2 != inside) || ($1 in with) {
            k++
            x[k] = $3; y[k] = $4; w[k] = $5; h[k] = $6; shape[k] = ($2 ~ /^Shape/)
        }
        function dist(px, py, i,   dx, dy, in_x, in_y, ring) {
            dx = (px < x[i]) ? x[i] - px : (px >= x[i] + w[i] ? px - x[i] - w[i] + 1 : 0)
            dy = (py < y[i]) ? y[i] - py : (py >= y[i] + h[i] ? py - y[i] - h[i] + 1 : 0)
            if (shape[i] && dx == 0 && dy == 0) {
                # inside an outline: the distance to its nearest edge
                ring = px - x[i]
                if (x[i] + w[i] - 1 - px < ring) ring = x[i] + w[i] - 1 - px
                if (py - y[i] < ring) ring = py - y[i]
                if (y[i] + h[i] - 1 - py < ring) ring = y[i] + h[i] - 1 - py
                return ring
            }
            return dx > dy ? dx : dy
        }
        END {
            best = -1
            step = int((r[3] > r[4] ? r[3] : r[4]) / 160)
            if (step < 2) step = 2
            for (py = r[2] + 1; py < r[2] + r[4] - 1; py += step) {
                for (px = r[1] + 1; px < r[1] + r[3] - 1; px += step) {
                    m = px - r[1]
                    if (r[1] + r[3] - 1 - px < m) m = r[1] + r[3] - 1 - px
                    if (py - r[2] < m) m = py - r[2]
                    if (r[2] + r[4] - 1 - py < m) m = r[2] + r[4] - 1 - py
                    for (i = 1; i <= k && m > best; i++) {
                        d = dist(px, py, i)
                        if (d < m) m = d
                    }
                    if (m > best) { best = m; bx = px; by = py }
                }
            }
            if (best < 3) exit 1
            print bx, by
        }' "$LAYOUT_FILE" || fail "no bare point on $screen ${inside:+inside $inside}"
}

# ---- pixels, pointer, keyboard ----------------------------------------------------------

# The colour of one screen pixel, as #RRGGBB.
pixel_at() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr 'a-f' 'A-F'
}

pixel_is() { [[ "$(pixel_at "$1" "$2")" == "$3" ]]; }

# area_has_colour X Y W H COLOUR: some pixel of the screen area has COLOUR exactly, e.g. the
# red of a message that shows there.
area_has_colour() {
    local colours
    colours=$(import -window root -crop "${3}x${4}+$1+$2" -depth 8 -format '%c' \
        histogram:info:- 2>/dev/null) || return 1
    [[ ${colours^^} == *"${5^^}"* ]]
}

# control_has_colour SCREEN NAME COLOUR: some pixel of the control's rectangle has COLOUR.
control_has_colour() {
    local r
    r=$(rect "$1" "$2")
    # shellcheck disable=SC2086 # the rectangle is four words
    area_has_colour $r "$3"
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

# click_control SCREEN NAME [BUTTON]: a click at the centre of a control.
click_control() {
    local at
    read -r -a at <<<"$(centre "$1" "$2")"
    click_px "${at[@]}" "${3:-1}"
}

# double_click_px X Y: two quick clicks of the left button, well within Qt's 400 ms.
double_click_px() {
    spot_gap "$1" "$2"
    xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
    LAST_PRESS_NS["$1,$2"]=$(now_ns)
}

# drag_px FROM_X FROM_Y TO_X TO_Y: presses the left button at FROM, moves in four steps to TO
# and releases it there. Returns as soon as the release has gone to the X server.
drag_px() {
    local fx=$1 fy=$2 tx=$3 ty=$4 k moves=()
    for k in 1 2 3 4; do
        moves+=(mousemove $((fx + (tx - fx) * k / 4)) $((fy + (ty - fy) * k / 4)) sleep 0.02)
    done
    xdotool mousemove "$fx" "$fy" sleep 0.02 mousedown 1 sleep 0.02 "${moves[@]}" mouseup 1
}

# type_text TEXT: types into the window that has the keyboard focus.
type_text() { xdotool type --delay 40 -- "$1"; }

# screenshot NAME: saves the whole screen as SCN_DIR/NN-NAME.png and names it in LAST_SHOT.
LAST_SHOT=""
screenshot() {
    SHOT_NO=$((SHOT_NO + 1))
    LAST_SHOT=$(printf '%s/%02d-%s.png' "$SCN_DIR" "$SHOT_NO" "$1")
    import -window root "$LAST_SHOT" || fail "could not take the screenshot $LAST_SHOT"
    log "screenshot $LAST_SHOT"
}

# shot_pixel_is SHOT X Y COLOUR: a pixel of a screenshot has COLOUR.
shot_pixel_is() {
    local colour
    colour=$(convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr 'a-f' 'A-F')
    [[ "$colour" == "$4" ]]
}

# shot_control_has_colour SHOT SCREEN NAME COLOUR: some pixel of the control's rectangle in a
# screenshot has COLOUR.
shot_control_has_colour() {
    local x y w h colours
    read -r x y w h <<<"$(rect "$2" "$3")"
    colours=$(convert "$1" -crop "${w}x$h+$x+$y" +repage -depth 8 -format '%c' \
        histogram:info:- 2>/dev/null) || return 1
    [[ ${colours^^} == *"${4^^}"* ]]
}

# ---- the screen is the game's, edge to edge ---------------------------------------------

# edge_colours SHOT SCREEN [WITH...]: the colours of the outermost rows and columns of a screen
# capture, where no control of SCREEN (or of the layers WITH) touches them: one
# "#RRGGBB" a line. A panel, a dock or a band of desktop shows on an edge.
edge_colours() {
    local shot=$1 screen=$2
    shift 2
    local segments
    segments=$(awk -v screen="$screen" -v others="$*" -v W="$SCREEN_W" -v H="$SCREEN_H" '
        BEGIN { n = split(others, o, " "); for (i = 1; i <= n; i++) with[o[i]] = 1 }
        ($1 == screen && $2 != screen) || ($1 in with) {
            k++; x[k] = $3; y[k] = $4; w[k] = $5; h[k] = $6
        }
        # emit HORIZONTAL FIXED SIZE: the stretches of an edge that no control touches,
        # as "w h x y".
        function emit(horizontal, fixed, size,   p, start, covered, i) {
            start = -1
            for (p = 0; p <= size; p++) {
                covered = (p == size)
                for (i = 1; i <= k && !covered; i++) {
                    if (horizontal)
                        covered = p >= x[i] && p < x[i] + w[i] && \
                                  fixed >= y[i] && fixed < y[i] + h[i]
                    else
                        covered = p >= y[i] && p < y[i] + h[i] && \
                                  fixed >= x[i] && fixed < x[i] + w[i]
                }
                if (!covered && start < 0) start = p
                if (covered && start >= 0) {
                    if (horizontal) print p - start, 1, start, fixed
                    else print 1, p - start, fixed, start
                    start = -1
                }
            }
        }
        END { emit(1, 0, W); emit(1, H - 1, W); emit(0, 0, H); emit(0, W - 1, H) }
    ' "$LAYOUT_FILE")
    local w h x y
    while read -r w h x y; do
        convert "$shot" -crop "${w}x${h}+$x+$y" +repage -depth 8 -format '%c' histogram:info:- |
            grep -o '#[0-9A-Fa-f]\{6\}' | tr 'a-f' 'A-F'
    done <<<"$segments" | sort -u
}

# expect_game_covers_screen SHOT SCREEN COLOUR [WITH...]: a capture of the whole screen shows
# the game edge to edge: every outermost row and column is the screen's COLOUR wherever no
# control touches it, so no panel, dock or strip of desktop is left on any side.
expect_game_covers_screen() {
    local shot=$1 screen=$2 colour=$3 colours
    shift 3
    colours=$(edge_colours "$shot" "$screen" "$@" | tr '\n' ' ')
    [[ "$colours" == "$colour " ]] ||
        fail "$screen: the screen's edges show $(cut -d ' ' -f 1-12 <<<"$colours")…," \
            "not only $colour (see $shot)"
}

# The desktop shows on the screen's edges before the game starts: a panel or the root
# window's pattern, so the coverage check above can see them.
desktop_shows_on_edges() {
    local shot="$WORK/desktop.png" colours
    import -window root "$shot" || return 1
    colours=$(edge_colours "$shot" none | wc -l)
    ((colours > 1))
}

# ---- a game, played screen by screen ----------------------------------------------------
#
# Shared by run_e2e.sh and tests/package/lab_install.sh. The caller sets START_WAIT_S (the program's
# start-up) and SCREEN_WAIT_S (a change of screen), starts the program (APP_PID) and loads the
# layout.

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

# ---- screens --------------------------------------------------------------------------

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
# A function the scenario wants run on every screen once it is in front (with its name), or "".
ON_SCREEN=""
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
    [[ -z "$ON_SCREEN" ]] || "$ON_SCREEN" "$name"
}

# expect_stopwatch COLOUR: the stopwatch is drawn in its place, above the task screen.
expect_stopwatch() {
    wait_for 10 "the stopwatch drawn above $FRONT" stopwatch_drawn "$1"
}

# message_shows SCREEN NAME: the red of a task's message shows in its label's area.
message_shows() { control_has_colour "$1" "$2" "$MESSAGE_RED"; }

# ---- keys and the window manager's close -----------------------------------------------------

# How long a screen must stay as it is after a key press: far longer than the program takes to
# handle a key, even under the sanitizers.
KEY_HOLD_S=1

# screen_unchanged NAME: the screen is still the one in front, as it was when it came up: its
# background at its bare point and, on the twin tasks, the first tile still shown. The result
# screen may give way to the best list by itself.
screen_unchanged() {
    case $1 in
    tek | cift) bare_is "$1" "$TASK_BG" && tile_shown "$1" "sayim(0)" ;;
    sagsol) bare_is sagsol "$SAGSOL_BG" ;;
    surukle) bare_is surukle "$SURUKLE_BG" ;;
    bitis) bare_is bitis "$BITIS_BG" || bare_is eniyiler "$ENIYILER_BG" ;;
    eniyiler) bare_is eniyiler "$ENIYILER_BG" ;;
    *) fail "screen_unchanged: no probe for $1" ;;
    esac
}

# stays_for SECONDS DESCRIPTION COMMAND...: COMMAND holds at every poll for SECONDS; fails with
# DESCRIPTION at the first poll where it does not.
stays_for() {
    local seconds=$1 what=$2 deadline
    shift 2
    deadline=$(($(now_ns) + seconds * 1000000000))
    while (($(now_ns) < deadline)); do
        "$@" || fail "$what"
        sleep "$POLL_S"
    done
}

# press_keys_on NAME: on every screen after the entry screen, Space, Return, and Tab then Space
# go to the game's window; none changes the screen in front (the entry screen's "Tamam" beneath
# would bring the click task back). Meant for ON_SCREEN.
press_keys_on() {
    local name=$1 keys screen_shot=$LAST_SHOT
    [[ $name != giris ]] || return 0
    for keys in space Return "Tab space"; do
        # shellcheck disable=SC2086 # one or more key names
        xdotool key --delay 50 $keys
        stays_for "$KEY_HOLD_S" "$name: the screen in front changed after the key(s) $keys" \
            screen_unchanged "$name"
        expect_program_healthy
    done
    screenshot "$name-after-keys"
    LAST_SHOT=$screen_shot # the checks after expect_screen read the screen as it came up
    log "$name: Space, Return and Tab Space changed nothing"
}

# close_window HOW: the window manager's close of the game's window, by "wmctrl" (wmctrl -c with
# the title) or by "alt+F4" pressed on the screen.
close_window() {
    case $1 in
    wmctrl) wmctrl -c "$GAME_TITLE" || fail "wmctrl -c $GAME_TITLE failed" ;;
    alt+F4) xdotool key alt+F4 ;;
    *) fail "close_window: unknown way $1" ;;
    esac
    log "closed the window with $1"
}

# How soon the program must be gone after the window manager's close.
CLOSE_EXIT_S=10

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

# finish_game OWN_ROW OTHER_ROW [HOW]: the result screen covering the stopwatch, the best list
# with the own row blinking, and "Çıkış" (or the window manager's close HOW), which must end the
# program by itself.
finish_game() {
    reach_best_list
    leave_best_list "$@"
}

# reach_best_list: the colour task's last message, the result screen covering the stopwatch,
# then the best list in front without the stopwatch.
reach_best_list() {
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
}

# leave_best_list OWN_ROW OTHER_ROW [HOW]: the own row of the best list blinks while the other
# keeps its colour; "Çıkış" (or the window manager's close HOW, see close_window) ends the
# program by itself.
leave_best_list() {
    wait_for 10 "the own row $(($1 + 1)) of the best list to blink" own_row_blinks "$1" "$2"
    screenshot eniyiler-blinking
    log "eniyiler: row $(($1 + 1)) blinks"
    if [[ -n "${3:-}" ]]; then
        close_window "$3"
        expect_program_exit "$CLOSE_EXIT_S" "the window manager's close ($3) on eniyiler"
        return 0
    fi
    click_control eniyiler cikis
    expect_program_exit 20 "Çıkış on eniyiler"
}

# ---- shared by the play-throughs (run_e2e.sh, tests/windows/run_wine.sh) -------------------

# How far the Score may lie from the wall-clock time the script measures (X and xdotool
# latency), in ms.
TIMING_TOLERANCE_MS=250
# A faster game already in the score file, for the scenarios that start from a used folder.
SEED_NAME="Ece"
SEED_SCORE=1234

seed_score_files() {
    mkdir -p "$PROGRAM_DIR"
    printf '%s\r\n %s \r\n' "$SEED_NAME" "$SEED_SCORE" >"$PROGRAM_DIR/fare.bmp"
    printf '%s\r\n %s \r\n\r\n' "$SEED_NAME" "$SEED_SCORE" >"$PROGRAM_DIR/fare1.bmp"
    cp "$PROGRAM_DIR/fare.bmp" "$SCN_DIR/fare.bmp.before"
    cp "$PROGRAM_DIR/fare1.bmp" "$SCN_DIR/fare1.bmp.before"
}

# The program folder's score files are as they were before the game: absent, or byte for byte
# the seed.
expect_program_folder_untouched() {
    local file
    for file in fare.bmp fare1.bmp; do
        if [[ -f "$SCN_DIR/$file.before" ]]; then
            cmp "$SCN_DIR/$file.before" "$PROGRAM_DIR/$file" >&2 || fail "$file was changed"
        else
            [[ ! -e "$PROGRAM_DIR/$file" ]] || fail "$file was written"
        fi
    done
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
    [[ -z ${FIGURES:-} ]] || echo "Score vs wall clock ($(basename "$SCN_DIR")): Score" \
        "${score_ms} ms, wall clock ${wall_ms} ms, difference ${diff} ms" >>"$FIGURES"
    ((diff <= TIMING_TOLERANCE_MS && -diff <= TIMING_TOLERANCE_MS)) ||
        fail "the Score is ${diff} ms off the wall-clock time"
}

# exit_by_x_during_tek: from the start to the program's exit by the stopwatch's "X" during the
# click task.
exit_by_x_during_tek() {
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
}

# exit_by_background_double_click: from the start to the program's exit by a double-click on
# the colour task's background.
exit_by_background_double_click() {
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
}

# run_scenario NAME FUNCTION [ARG...]: runs a scenario (FUNCTION with the ARGs) in a subshell,
# so that its failure ends only it; its program is stopped whatever happens. Results are named
# SCENARIO_GROUP/NAME.
RESULTS=()
FAILED=0
run_scenario() {
    local name=$1 function=$2 started=$SECONDS status=0
    shift 2
    log "==== scenario $SCENARIO_GROUP/$name"
    set +e
    (
        set -euo pipefail
        trap stop_program EXIT
        begin_scenario "$name"
        "$function" "$@"
    )
    status=$?
    set -e
    if ((status == 0)); then
        RESULTS+=("PASS  $SCENARIO_GROUP/$name ($((SECONDS - started)) s)")
    else
        RESULTS+=("FAIL  $SCENARIO_GROUP/$name ($((SECONDS - started)) s), see $WORK/$name")
        FAILED=1
    fi
    log "==== scenario $SCENARIO_GROUP/$name: $([[ $status == 0 ]] && echo PASS || echo FAIL)"
}
