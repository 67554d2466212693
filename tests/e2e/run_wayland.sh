#!/usr/bin/env bash
# run_wayland.sh: starts Tıkmaraton under a headless Wayland compositor (weston) and checks that
# it runs natively on Wayland: one top-level surface, full screen, drawn, running until ended.
#
# Usage: run_wayland.sh <path of the built tikmaraton> <work folder>
# Exit 0 when it passes, 77 when weston is missing or cannot start here (skipped), 1 otherwise.
#
# What the program does on Wayland is read from its own protocol log (WAYLAND_DEBUG=client):
# the requests it sends and the events it receives, one a line. The program chooses the
# platform itself: QT_QPA_PLATFORM is unset, and DISPLAY names an X server that does not exist,
# as in a Wayland session whose XWayland has gone, so the game can only show itself natively.
# shellcheck disable=SC2031 # the environments of weston and the program are their own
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

OUTPUT_W=1024
OUTPUT_H=768
TITLE="Tıkmaraton"
# Under the sanitizers start-up is slow: waits are generous, and every one is a poll.
START_WAIT_S=90
# How long the program must keep running on its own once its surface is up.
KEEP_RUNNING_S=3

command -v weston >/dev/null 2>&1 || {
    log "skipped: weston is missing (package weston)"
    exit 77
}
[[ -x "$PROGRAM" ]] || fail "no program at $PROGRAM"
PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
SCN_DIR="$WORK/wayland"
rm -rf "$SCN_DIR"
mkdir -p "$SCN_DIR/runtime" "$SCN_DIR/home" "$SCN_DIR/program"
chmod 700 "$SCN_DIR/runtime"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

WESTON_PID=""
SOCKET="tik-wayland-$$"
PROTOCOL_LOG="$SCN_DIR/tikmaraton.log"
unset DISPLAY # no screenshots of an X server from fail()

finish() {
    stop_program
    stop_process "$WESTON_PID"
}
trap finish EXIT

weston_ready() { [[ -S "$SCN_DIR/runtime/$SOCKET" ]]; }

# The compositor: headless back end, one output of OUTPUT_W × OUTPUT_H, with its desktop shell
# (a panel at the top) so that full screen is told apart from maximised.
XDG_RUNTIME_DIR="$SCN_DIR/runtime" weston --backend=headless-backend.so --socket="$SOCKET" \
    --width="$OUTPUT_W" --height="$OUTPUT_H" --idle-time=0 >"$SCN_DIR/weston.log" 2>&1 &
WESTON_PID=$!
deadline=$((SECONDS + 30))
until weston_ready; do
    if ! process_alive "$WESTON_PID" || ((SECONDS >= deadline)); then
        log "skipped: the headless weston compositor could not start here:"
        tail -n 5 "$SCN_DIR/weston.log" | sed 's/^/e2e:   /'
        exit 77
    fi
    sleep "$POLL_S"
done
log "weston (headless, ${OUTPUT_W}x$OUTPUT_H) on $SOCKET"

cp "$PROGRAM" "$SCN_DIR/program/tikmaraton"
(
    unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
    export DISPLAY=":$((4000 + $$ % 1000))" WAYLAND_DISPLAY="$SOCKET" WAYLAND_DEBUG=client
    export XDG_RUNTIME_DIR="$SCN_DIR/runtime" HOME="$SCN_DIR/home"
    cd "$SCN_DIR" || exit 1
    exec "$SCN_DIR/program/tikmaraton"
) >"$PROTOCOL_LOG" 2>&1 &
APP_PID=$!
log "tikmaraton started (pid $APP_PID) with WAYLAND_DISPLAY=$SOCKET and no X server"

# Protocol lines. Requests read " -> object@id.request(args)", events "object@id.event(args)".
requests() { grep -F -- " -> " "$PROTOCOL_LOG" | grep -E -- "$1" || true; }
events() { grep -vF -- " -> " "$PROTOCOL_LOG" | grep -E -- "$1" || true; }

# The toplevel was configured to the whole output and a buffer of that size went to the screen.
# The toplevel's latest configure gives it the whole output, and the latest buffer the program
# made for it has that size and went to the screen.
full_screen_drawn() {
    [[ "$(events "xdg_toplevel@[0-9]+\\.configure\\(" | tail -n 1)" == \
        *".configure($OUTPUT_W, $OUTPUT_H,"* ]] &&
        [[ "$(requests "\\.create_buffer\\(" | tail -n 1)" == *", $OUTPUT_W, $OUTPUT_H, "* ]] &&
        [[ -n "$(requests "wl_surface@[0-9]+\\.attach\\(wl_buffer")" ]]
}
wait_for "$START_WAIT_S" "a ${OUTPUT_W}x$OUTPUT_H buffer on a full-screen toplevel" \
    full_screen_drawn
log "a ${OUTPUT_W}x$OUTPUT_H buffer was attached to the configured toplevel"

# Running on and on: no second toplevel appears meanwhile, and nothing ends the program.
deadline=$((SECONDS + KEEP_RUNNING_S))
while ((SECONDS < deadline)); do
    program_running || fail "the program ended by itself on Wayland"
    sleep "$POLL_S"
done
expect_program_healthy

toplevels=$(requests "\\.get_toplevel\\(" | wc -l)
((toplevels == 1)) || fail "the program made $toplevels top-level surfaces, not one"
[[ -n "$(requests "xdg_toplevel@[0-9]+\\.set_fullscreen\\(")" ]] ||
    fail "the toplevel never asked for full screen (set_fullscreen)"
titles=$(requests "xdg_toplevel@[0-9]+\\.set_title\\(" | sed 's/.*set_title("\(.*\)").*/\1/' |
    sort -u)
[[ "$titles" == "$TITLE" ]] || fail "toplevel titles: '$titles', expected '$TITLE'"
[[ -z "$(requests "wl_subcompositor@[0-9]+\\.get_subsurface\\(")" ]] ||
    fail "the program made subsurfaces: its screens should be layers of one surface"
log "one toplevel titled \"$TITLE\", full screen, natively on Wayland"

kill -TERM "$APP_PID"
deadline=$((SECONDS + 20))
while process_alive "$APP_PID"; do
    ((SECONDS < deadline)) || fail "the program still runs 20 s after SIGTERM"
    sleep "$POLL_S"
done
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
no_sanitizer_report || fail "the program reported a sanitizer error"
log "PASS: native Wayland, one full-screen surface, ran until ended"
