#!/usr/bin/env bash
# run_wine.sh: plays the Windows build of Tıkmaraton under Wine on a real X server with xdotool.
#
# Usage: run_wine.sh <program folder> <tikmaraton-layout> <work folder> [scenario...]
#   <program folder>     the portable folder: Tikmaraton.exe with its DLLs and plugins
#   <tikmaraton-layout>  the host build's layout tool (every control's place for a screen size)
#   <work folder>        where WORK/wine/ is made: the Wine prefix, every scenario's copy of the
#                        program folder, its log and screenshots
#   [scenario...]        the scenarios to run (below), all of them by default
# Exit 0 when every scenario passes, 77 when a tool is missing (skipped), 1 otherwise.
#
# One fresh 64-bit Wine prefix, one Xvfb of 800 × 600 under openbox with a Turkish keyboard
# layout (so that xdotool types Turkish letters as plain key presses), the game started as
# `wine64 Tikmaraton.exe` from a copy of the program folder. The play steps and the places are
# those of the Linux play-through (tests/e2e/e2e_lib.sh and the layout tool). Scenarios:
#   game             a whole game in a new program folder: the exact bytes of fare.bmp and
#                    fare1.bmp (Windows-1254, CR LF) beside Tikmaraton.exe, the Score against the
#                    wall clock, no notice on the best list, nothing in the user's folder
#   game-paused      the process stopped for 300 ms during the digit sort, in a folder that
#                    already holds a faster game: the record is appended, ranked second
#   exit-x           "X" on the stopwatch during the click task: no score file appears
#   exit-background  a double-click on the colour screen's background: score files unchanged
#   read-only        the program folder mounted read-only: the game goes to the per-user
#                    application data folder inside the prefix, the best list shows the notice
#                    `kayitUyari` and lists the folder's game with the own one
#   two-at-once      two Tikmaraton.exe of one program folder, each in a Wine prefix and on a
#                    screen of its own (two PCs sharing a folder), finish their games at the
#                    same moment: both records are in both files, whole
# Figures (the prefix's set-up time, the Score against the wall clock) go to WORK/wine/figures.txt.

# shellcheck disable=SC2317 # the scenarios and the probes wait_for polls are called indirectly
# shellcheck disable=SC2030,SC2031 # the second player changes WORK in its own subshell only
set -euo pipefail

if (($# < 3)); then
    echo "usage: $0 <program folder> <tikmaraton-layout> <work folder> [scenario...]" >&2
    exit 2
fi
EXE_FOLDER=$1
LAYOUT_TOOL=$2
WORK_PARENT=$3
shift 3
ALL_SCENARIOS=(game game-paused exit-x exit-background read-only two-at-once)
SCENARIOS=("${ALL_SCENARIOS[@]}")
(($# == 0)) || SCENARIOS=("$@")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/../e2e/e2e_lib.sh
source "$HERE/../e2e/e2e_lib.sh"

require_tools Xvfb openbox xdotool xwininfo xprop import convert cmp setxkbmap iconv wineserver

# Debian installs the 64-bit loader outside PATH; `wine` would look for the 32-bit one first.
WINE=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
WINESERVER=${WINESERVER:-$(command -v wineserver)}
[[ -x "$WINE" ]] || {
    log "skipped: no wine64 loader (package wine64)"
    exit 77
}

mkdir -p "$WORK_PARENT/wine"
WORK=$(cd "$WORK_PARENT/wine" && pwd)
if mountpoint -q "$WORK/read-only/program" 2>/dev/null; then
    umount "$WORK/read-only/program"
fi
rm -rf "${WORK:?}"/*
[[ -f "$EXE_FOLDER/Tikmaraton.exe" ]] || fail "no Tikmaraton.exe in $EXE_FOLDER"
EXE_FOLDER=$(cd "$EXE_FOLDER" && pwd)
[[ -x "$LAYOUT_TOOL" ]] || fail "no layout tool at $LAYOUT_TOOL"
FIGURES="$WORK/figures.txt"
: >"$FIGURES"

# Wine starts a Qt program in seconds, a fresh prefix's first program more slowly.
START_WAIT_S=120
SCREEN_WAIT_S=30
WINEBOOT_WAIT_S=600
# The colour of the best list's notice.
NOTICE_RED="#C00000"

# ---- Wine -----------------------------------------------------------------------------------

# Everything Wine keeps goes into WORK: the prefix and the home folder it links to. No Mono or
# Gecko installer is offered, no menu entry is written, and only the loader's errors are logged
# (a DLL the program folder lacks).
export HOME="$WORK/home"
export WINEPREFIX="$WORK/prefix" WINEARCH=win64 WINELOADER=$WINE
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
unset QT_FONT_DPI WAYLAND_DISPLAY XDG_SESSION_TYPE
# Wine's own device services would have a session bus launched for the display (a Windows
# program has no use for one): the check that none is launched stays meaningful.
export DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -p "$HOME"

# The per-user application data folder the program falls back to, as the prefix names it.
WINE_USER=$(id -un)
USER_FOLDER="$WINEPREFIX/drive_c/users/$WINE_USER/AppData/Roaming/tikmaraton"

elapsed_ms() { echo $((($(now_ns) - $1) / 1000000)); }

# A fresh prefix, made before any display exists, and its wineserver ended: the game's first
# start brings up the prefix's desktop process on the game's screen.
make_prefix() {
    local started
    started=$(now_ns)
    timeout "$WINEBOOT_WAIT_S" env -u DISPLAY "$WINE" wineboot -i >"$WORK/wineboot.log" 2>&1 ||
        fail "wineboot -i failed (see $WORK/wineboot.log)"
    local boot_ms
    boot_ms=$(elapsed_ms "$started")
    timeout 120 "$WINESERVER" -w || fail "the prefix's wineserver did not end after wineboot"
    [[ -d "$WINEPREFIX/drive_c/users/$WINE_USER" ]] ||
        fail "wineboot made no user folder $WINEPREFIX/drive_c/users/$WINE_USER"
    log "wine prefix: wineboot -i ${boot_ms} ms, its wineserver ended $(elapsed_ms "$started") ms" \
        "after the start"
    echo "wineboot -i (fresh prefix): ${boot_ms} ms" >>"$FIGURES"
}

# Ends every process of the prefix and waits, bounded, for its wineserver to go.
stop_wine() {
    "$WINESERVER" -k 2>/dev/null || true
    timeout 30 "$WINESERVER" -w 2>/dev/null || true
}

# start_wine_program: starts PROGRAM_DIR/Tikmaraton.exe (the program folder copied there first
# when it is not there yet) under Wine, its output in SCN_DIR/tikmaraton.log. The process the
# script waits for is the program's own: the loader runs it in the process started here.
start_wine_program() {
    PROGRAM_DIR=${PROGRAM_DIR:-$SCN_DIR/program}
    if [[ ! -e "$PROGRAM_DIR/Tikmaraton.exe" ]]; then
        mkdir -p "$PROGRAM_DIR"
        cp -a "$EXE_FOLDER/." "$PROGRAM_DIR/"
    fi
    (
        cd "$SCN_DIR" || exit 1
        exec "$WINE" "$PROGRAM_DIR/Tikmaraton.exe"
    ) >"$SCN_DIR/tikmaraton.log" 2>&1 &
    APP_PID=$!
    log "Tikmaraton.exe started under Wine (pid $APP_PID) from $PROGRAM_DIR"
}

# ---- score files ----------------------------------------------------------------------------

# seed_program_folder: the program folder holds the program and a faster game already.
seed_program_folder() {
    seed_score_files
    cp -a "$EXE_FOLDER/." "$PROGRAM_DIR/"
}

# record FILE NAME SCORE: one record as the game writes it into FILE (fare.bmp or fare1.bmp):
# the name in Windows-1254, the Score between two spaces, CR LF line ends; the log's record ends
# with an empty line.
record() {
    local name
    name=$(printf '%s' "$2" | iconv -f UTF-8 -t WINDOWS-1254) ||
        fail "the name '$2' has no Windows-1254 form"
    printf '%s\r\n %s \r\n' "$name" "$3"
    [[ $1 == fare.bmp ]] || printf '\r\n'
}

# new_records FILE BEFORE_BYTES: the records of a score file (or log) after its first
# BEFORE_BYTES bytes, decoded, one "name<TAB>score" a line (the score line as written, without
# its spaces when it has them).
new_records() {
    local per_record=2
    [[ $(basename "$1") == fare.bmp ]] || per_record=3
    tail -c +"$(($2 + 1))" "$1" | iconv -f WINDOWS-1254 -t UTF-8 | tr -d '\r' |
        awk -v n="$per_record" '
            (NR - 1) % n == 0 { name = $0 }
            (NR - 1) % n == 1 { s = $0; sub(/^ /, "", s); sub(/ $/, "", s); print name "\t" s }'
}

declare -A SCORES=()
# expect_records FOLDER NAME...: fare.bmp and fare.bmp1 of FOLDER hold what they held before
# (SCN_DIR/<file>.before, if any) and then exactly one record of each NAME, whole, in any order,
# with the same Score in both files. Sets SCORES[NAME], and SCORE for the first NAME.
expect_records() {
    local folder=$1 file before name score line
    shift
    SCORES=()
    for file in fare.bmp fare1.bmp; do
        [[ -f "$folder/$file" ]] || fail "no $file in $folder"
        before=0
        [[ ! -f "$SCN_DIR/$file.before" ]] || before=$(wc -c <"$SCN_DIR/$file.before")
        local found=() expected="$SCN_DIR/$file.expected"
        cp "$SCN_DIR/$file.before" "$expected" 2>/dev/null || : >"$expected"
        while IFS=$'\t' read -r name score; do
            found+=("$name")
            [[ "$score" =~ ^(0|[1-9][0-9]*)$ ]] ||
                fail "$file: the record of '$name' has the score line '$score'"
            if [[ $file == fare.bmp ]]; then
                SCORES[$name]=$score
            elif [[ "${SCORES[$name]:-}" != "$score" ]]; then
                fail "$file: '$name' has the Score $score, fare.bmp ${SCORES[$name]:-none}"
            fi
            record "$file" "$name" "$score" >>"$expected"
        done < <(new_records "$folder/$file" "$before")
        [[ "$(printf '%s\n' "${found[@]}" | sort)" == "$(printf '%s\n' "$@" | sort)" ]] ||
            fail "$file: the new records are of '${found[*]}', not of '$*'"
        cmp "$expected" "$folder/$file" >&2 ||
            fail "$file differs from $expected: $(od -c "$folder/$file")"
    done
    SCORE=${SCORES[$1]}
    for name in "$@"; do line+="$name ${SCORES[$name]}, "; done
    log "fare.bmp and fare1.bmp in $folder hold exactly the expected bytes (${line%, })"
}

# The score files are as they were before the game, and none went to the prefix's user folders.
expect_score_files_untouched() {
    expect_program_folder_untouched
    expect_user_folder_empty
    log "fare.bmp and fare1.bmp untouched"
}

# No score file went anywhere in the prefix's user folders.
expect_user_folder_empty() {
    local strays
    strays=$(find "$WINEPREFIX/drive_c/users" -iname 'fare*.bmp' 2>/dev/null)
    [[ -z "$strays" ]] || fail "score files in the prefix's user folders: $strays"
}

# ---- the window and the best list ------------------------------------------------------------

# The game's window carries an icon for the taskbar (_NET_WM_ICON, set by Wine from the window's
# icon).
expect_window_icon() {
    local icon sizes
    icon=$(xprop -id "$GAME_WINDOW" _NET_WM_ICON 2>/dev/null || true)
    sizes=$(grep -o 'Icon ([0-9]* x [0-9]*)' <<<"$icon" | cut -d'(' -f2 | tr -d ')' |
        tr '\n' ',' || true)
    [[ -n "$sizes" ]] || fail "the game's window has no icon (_NET_WM_ICON: '${icon:0:60}')"
    log "the window has an icon (${sizes%,}); its class is" \
        "$(xprop -id "$GAME_WINDOW" WM_CLASS | cut -d= -f2)"
}

notice_shows() { control_has_colour eniyiler kayitUyari "$NOTICE_RED"; }

expect_no_notice() {
    ! notice_shows || fail "eniyiler: the notice kayitUyari shows (see $LAST_SHOT)"
    log "eniyiler: no notice"
}

# ---- scenarios ------------------------------------------------------------------------------

scenario_game() {
    start_wine_program
    open_entry_screen
    expect_window_icon
    enter_name "Çağrı Işık"
    play_tek
    play_cift
    play_sagsol
    play_surukle
    reach_best_list
    expect_no_notice
    leave_best_list 0 1
    expect_records "$PROGRAM_DIR" "Çağrı Işık"
    expect_user_folder_empty
    expect_score_matches_wall_clock
}

scenario_game_paused() {
    PROGRAM_DIR="$SCN_DIR/program"
    seed_program_folder
    start_wine_program
    open_entry_screen
    enter_name "Gülşen"
    play_tek
    play_cift
    play_sagsol 16
    play_surukle
    finish_game 1 0 # the seeded faster game ranks first
    expect_records "$PROGRAM_DIR" "Gülşen"
    expect_score_matches_wall_clock
}

scenario_exit_x() {
    start_wine_program
    exit_by_x_during_tek
    expect_score_files_untouched
}

scenario_exit_background() {
    PROGRAM_DIR="$SCN_DIR/program"
    seed_program_folder
    start_wine_program
    exit_by_background_double_click
    expect_score_files_untouched
}

# A read-only program folder, even for root: the folder mounted read-only on itself. Without
# root, taking the write permission away is enough.
READ_ONLY_MOUNT=""
make_read_only() {
    local folder=$1
    if ((EUID != 0)); then
        chmod -R a-w "$folder"
    elif mount --bind "$folder" "$folder" 2>"$SCN_DIR/mount.log" &&
        READ_ONLY_MOUNT=$folder &&
        mount -o remount,bind,ro "$folder" 2>>"$SCN_DIR/mount.log"; then
        :
    else
        fail "cannot mount $folder read-only (see $SCN_DIR/mount.log)"
    fi
    if touch "$folder/.probe" 2>/dev/null; then
        fail "the program folder $folder is still writable"
    fi
    log "the program folder is read-only${READ_ONLY_MOUNT:+ (a read-only bind mount)}"
}

release_read_only() {
    [[ -n "$READ_ONLY_MOUNT" ]] || return 0
    umount "$READ_ONLY_MOUNT" 2>/dev/null || umount -l "$READ_ONLY_MOUNT" 2>/dev/null || true
    READ_ONLY_MOUNT=""
}

scenario_read_only() {
    trap 'stop_program; release_read_only' EXIT
    rm -rf "$USER_FOLDER"
    PROGRAM_DIR="$SCN_DIR/program"
    seed_program_folder
    make_read_only "$PROGRAM_DIR"
    start_wine_program
    open_entry_screen
    enter_name "İpek"
    play_tek
    play_cift
    play_sagsol
    play_surukle
    reach_best_list
    wait_for 10 "the notice kayitUyari on the best list" notice_shows
    screenshot eniyiler-notice
    log "eniyiler: the notice kayitUyari shows"
    leave_best_list 1 0 # the folder's faster game is listed with the own one
    expect_program_folder_untouched
    log "the read-only folder's fare.bmp and fare1.bmp are unchanged"
    mv "$SCN_DIR/fare.bmp.before" "$SCN_DIR/program-fare.bmp.before"
    mv "$SCN_DIR/fare1.bmp.before" "$SCN_DIR/program-fare1.bmp.before"
    expect_records "$USER_FOLDER" "İpek"
    local strays
    strays=$(find "$WINEPREFIX/drive_c/users" -iname 'fare*.bmp' | grep -v "^$USER_FOLDER/" || true)
    [[ -z "$strays" ]] || fail "score files elsewhere in the prefix: $strays"
    rm -rf "$USER_FOLDER"
}

# play_until_last_chip NAME: a whole game up to the colour task's last chip.
play_until_last_chip() {
    start_wine_program
    open_entry_screen
    enter_name "$1"
    play_tek
    play_cift
    play_sagsol
    play_surukle 7
}

# drop_last_chip: the eighth chip onto its frame.
drop_last_chip() {
    local chip colour
    read -r -a chip <<<"$(centre surukle "k_${COLOURS[7]}")"
    colour=$(pixel_at "${chip[@]}")
    [[ "$colour" == "${CHIP_COLOURS[7]}" ]] ||
        fail "surukle: the chip k_${COLOURS[7]} shows $colour, not ${CHIP_COLOURS[7]}"
    drop_chip 7
    wait_for 10 "k_${COLOURS[7]} dropped on h_${COLOURS[7]}" chip_dropped 7 "$colour"
}

# player ME OTHER NAME: plays a game as NAME on the current screen up to the last chip, waits
# for player OTHER to be there too, then drops it at once and leaves the best list.
player() {
    local me=$1 other=$2 name=$3 base=$SCN_DIR
    SCN_DIR="$base/$me"
    mkdir -p "$SCN_DIR"
    SHOT_NO=0
    LAST_PRESS_NS=()
    log() { printf 'e2e[%s]: %s\n' "$me" "$*"; }
    play_until_last_chip "$name"
    touch "$base/$me.ready"
    wait_for 300 "player $other to reach the last chip too" test -e "$base/$other.ready"
    drop_last_chip
    log "dropped the last chip at $(date +%T.%N | cut -c1-12)"
    reach_best_list
    click_control eniyiler cikis
    expect_program_exit 20 "Çıkış on eniyiler"
}

scenario_two_at_once() {
    PROGRAM_DIR="$SCN_DIR/program"
    mkdir -p "$PROGRAM_DIR"
    cp -a "$EXE_FOLDER/." "$PROGRAM_DIR/"
    local a b status_a=0 status_b=0
    (
        trap stop_program EXIT
        player A B "Ayşe"
    ) &
    a=$!
    (
        # A screen and a Wine prefix of its own (one wineserver shows every window of its
        # prefix on one display), the program folder shared: two PCs appending to one folder,
        # their locks meeting as the file's POSIX locks.
        XVFB_PID="" WM_PID="" BUS_PID="" PANEL_PIDS=() APP_PID=""
        WORK="$SCN_DIR/B-desktop"
        mkdir -p "$WORK"
        export WINEPREFIX="$SCN_DIR/B-prefix"
        make_prefix
        trap cleanup EXIT
        start_desktop openbox "$SCREEN_W" "$SCREEN_H"
        setxkbmap tr
        player B A "Oğuz"
    ) &
    b=$!
    wait "$a" || status_a=$?
    wait "$b" || status_b=$?
    ((status_a == 0)) || fail "player A failed (see $SCN_DIR/A)"
    ((status_b == 0)) || fail "player B failed (see $SCN_DIR/B)"
    expect_records "$PROGRAM_DIR" "Ayşe" "Oğuz"
    expect_user_folder_empty
}

finish() {
    stop_program
    stop_wine
    cleanup
}

SCENARIO_GROUP=wine
trap finish EXIT
make_prefix
start_desktop openbox 800 600
# Wine reads the keyboard layout once, when its first program starts.
setxkbmap tr || fail "setxkbmap tr failed"
load_layout "$LAYOUT_TOOL"
for scenario in "${SCENARIOS[@]}"; do
    [[ " ${ALL_SCENARIOS[*]} " == *" $scenario "* ]] || fail "no scenario $scenario"
    run_scenario "$scenario" "scenario_${scenario//-/_}"
done

log "results:"
printf 'e2e:   %s\n' "${RESULTS[@]}"
log "figures:"
sed 's/^/e2e:   /' "$FIGURES"
exit "$FAILED"
