#!/usr/bin/env bash
# lab_install.sh: the package as a school lab uses it. Installs the built .deb with apt, creates
# two throwaway pupil accounts, plays one short game as each with /usr/games/tikmaraton on a
# real X server, checks that both games are in the PC's one score file
# /var/games/tikmaraton/fare.bmp and that the second pupil's best list shows the first pupil's
# game, then purges the package and removes the accounts, whatever happened.
#
# Usage: lab_install.sh PACKAGE_DIR WORK
#   PACKAGE_DIR holds tikmaraton_<version>_amd64.deb (tests/package/check_deb.sh builds it).
# Exit 0 on success, 77 (skipped) when not root, when X tools are missing or when tikmaraton is
# already installed on this machine, 1 otherwise.

# shellcheck disable=SC2317 # functions called through wait_for and the trap
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 PACKAGE_DIR WORK" >&2
    exit 2
fi
PACKAGE_DIR=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E=$HERE/../e2e
# shellcheck source=SCRIPTDIR/../e2e/e2e_lib.sh
source "$E2E/e2e_lib.sh"

# The play-through's screens and steps (play_tek … play_surukle, own_row_blinks), taken from run_e2e.sh without
# running its scenarios.
# shellcheck disable=SC1090
source <(sed -n '/^# ---- design places/,/^# ---- score files/p' "$E2E/run_e2e.sh")
for step in open_entry_screen enter_name play_tek play_cift play_sagsol play_surukle own_row_blinks; do
    declare -F "$step" >/dev/null || fail "run_e2e.sh no longer defines $step"
done

if (($(id -u) != 0)); then
    log "skipped: the lab install needs root (apt, accounts)"
    exit 77
fi
require_tools
for tool in apt-get useradd userdel setpriv xhost; do
    command -v "$tool" >/dev/null || {
        log "skipped: $tool missing"
        exit 77
    }
done
if dpkg -s tikmaraton >/dev/null 2>&1; then
    log "skipped: tikmaraton is installed on this machine, and the test would purge it"
    exit 77
fi
DEB=$(find "$PACKAGE_DIR" -maxdepth 1 -name 'tikmaraton_*_amd64.deb' | sort | tail -n 1)
[[ -n "$DEB" ]] || fail "no tikmaraton_*_amd64.deb in $PACKAGE_DIR"

mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
rm -rf "${WORK:?}"/*
PROGRAM=/usr/games/tikmaraton
SCORE_DIR=/var/games/tikmaraton
# The pupils' runtime folders must lie where they can reach them.
RUNTIME_ROOT=$(mktemp -d /tmp/tikmaraton-lab.XXXXXX)
chmod 755 "$RUNTIME_ROOT"
# shellcheck disable=SC2034 # the waits of the play-through's steps
START_WAIT_S=60 SCREEN_WAIT_S=30
PUPILS=("tiklab$$a" "tiklab$$b")
NAMES=("Elif" "Mert")
CREATED=()
INSTALLED=0

apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y "$@"
}

# Whatever happened: the program and X stop, the package goes with its score folder, the
# accounts go with their homes.
lab_cleanup() {
    local status=$?
    cleanup
    if ((INSTALLED)); then
        apt_get purge tikmaraton >"$WORK/purge.log" 2>&1 || {
            log "purging the package failed:"
            tail -n 20 "$WORK/purge.log" >&2
            status=1
        }
        if [[ -e $SCORE_DIR || -e $PROGRAM ]]; then
            log "FAIL: $SCORE_DIR or $PROGRAM is still there after the purge"
            status=1
        else
            log "package purged: $PROGRAM and $SCORE_DIR are gone"
        fi
    fi
    local pupil
    for pupil in "${CREATED[@]}"; do
        userdel -r "$pupil" 2>/dev/null || userdel "$pupil" || status=1
        log "account $pupil removed"
    done
    rm -rf "$RUNTIME_ROOT"
    exit "$status"
}
trap lab_cleanup EXIT

mode_of() { stat -c '%a %U:%G' "$1"; }
expect_mode() {
    local actual
    actual=$(mode_of "$1")
    [[ $actual == "$2" ]] || fail "$1 is $actual, not $2"
    log "$1: $actual"
}

# ---- install ---------------------------------------------------------------------------------

log "installing $(basename "$DEB") with apt"
INSTALLED=1
apt_get install "$DEB" >"$WORK/install.log" 2>&1 || {
    tail -n 30 "$WORK/install.log" >&2
    fail "apt-get install failed"
}
expect_mode "$PROGRAM" "2755 root:games"
expect_mode "$SCORE_DIR" "775 root:games"

for i in 0 1; do
    useradd --create-home --shell /bin/bash --comment "Tıkmaraton lab pupil" "${PUPILS[i]}"
    CREATED+=("${PUPILS[i]}")
    log "account ${PUPILS[i]} created"
done

start_x
for pupil in "${PUPILS[@]}"; do
    xhost "+SI:localuser:$pupil" >/dev/null
done

# run_as PUPIL COMMAND...: runs COMMAND as the pupil, with a login's environment and nothing of
# ours. setpriv execs, so the program keeps the pid that was started.
run_as() {
    local pupil=$1 home
    shift
    home=$(getent passwd "$pupil" | cut -d: -f6)
    local runtime=$RUNTIME_ROOT/$pupil
    mkdir -p "$runtime"
    chown "$pupil:" "$runtime"
    chmod 700 "$runtime"
    cd "$home"
    exec setpriv --reuid="$pupil" --regid="$pupil" --init-groups -- \
        env -i HOME="$home" USER="$pupil" LOGNAME="$pupil" SHELL=/bin/bash \
        PATH=/usr/local/bin:/usr/bin:/bin:/usr/games LANG=C.UTF-8 DISPLAY="$DISPLAY" \
        XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb "$@"
}

# play_as PUPIL NAME: one whole game up to the last chip.
play_as() {
    local pupil=$1 name=$2
    begin_scenario "$pupil"
    (run_as "$pupil" "$PROGRAM") >"$SCN_DIR/tikmaraton.log" 2>&1 &
    APP_PID=$!
    log "$PROGRAM started as $pupil (pid $APP_PID)"
    open_entry_screen
    enter_name "$name"
    play_tek
    play_cift
    play_sagsol
    play_surukle
}

# lab_finish: the best list with the own row blinking, and "Çıkış". The result screen shows for
# 4 s only and proves nothing here: the best list is waited for directly. The own row is where
# the game just recorded (the last record of the shared score file) ranks; with two records, the
# other row holds the other pupil's game and must not blink.
lab_finish() {
    wait_for 10 "\"Bravo! Tüm renkleri getirdin.\" on surukle" \
        message_shows "${SURUKLE_MESAJ[@]}"
    wait_for 30 "the best list (8 windows of the program mapped)" window_count_is 8
    # shellcheck disable=SC2034 # read by expect_screen
    FRONT=""
    expect_screen eniyiler 8 pixel_twips_is 600 600 "$ENIYILER_BG"
    local own other
    own=$(own_rank)
    other=$((own == 1 ? 2 : 1))
    wait_for 10 "the own row $own of the best list to blink" own_row_blinks $((own - 1)) \
        $((other - 1))
    screenshot eniyiler
    log "eniyiler: row $own blinks"
    click_twips "$ENIYILER_CIKIS_X" "$ENIYILER_CIKIS_Y"
    expect_program_exit 20 "Çıkış on eniyiler"
}

# The rank of the score file's last record: after every faster one, and after the earlier ones
# with the same Score.
own_rank() {
    [[ -f "$SCORE_DIR/fare.bmp" ]] || fail "the best list is shown, but there is no $SCORE_DIR/fare.bmp"
    local -a all
    mapfile -t all < <(records)
    local last=$((${#all[@]} - 1)) own_score rank=1 i score
    own_score=${all[last]##* }
    for ((i = 0; i < last; i++)); do
        score=${all[i]##* }
        ((score <= own_score)) && rank=$((rank + 1))
    done
    echo "$rank"
}

# The score file's records as "name score" lines.
records() { tr -d '\r' <"$SCORE_DIR/fare.bmp" | paste -d' ' - - | sed 's/  */ /g; s/ $//'; }

expect_no_private_scores() {
    local home
    home=$(getent passwd "$1" | cut -d: -f6)
    [[ -z "$(find "$home" -name 'fare*.bmp' 2>/dev/null)" ]] ||
        fail "$1 has score files of its own: $(find "$home" -name 'fare*.bmp')"
}

# ---- two pupils --------------------------------------------------------------------------------

play_as "${PUPILS[0]}" "${NAMES[0]}"
lab_finish
[[ -f "$SCORE_DIR/fare.bmp" ]] || fail "no $SCORE_DIR/fare.bmp after the first game"
mapfile -t after_first < <(records)
((${#after_first[@]} == 1)) || fail "fare.bmp holds ${#after_first[@]} records: ${after_first[*]}"
[[ ${after_first[0]} =~ ^${NAMES[0]}\ ([0-9]+)$ ]] || fail "fare.bmp holds '${after_first[0]}'"
SCORE1=${BASH_REMATCH[1]}
expect_no_private_scores "${PUPILS[0]}"
log "first pupil recorded in $SCORE_DIR/fare.bmp: ${after_first[0]}"

play_as "${PUPILS[1]}" "${NAMES[1]}"
lab_finish
mapfile -t after_second < <(records)
((${#after_second[@]} == 2)) || fail "fare.bmp holds ${#after_second[@]} records: ${after_second[*]}"
[[ ${after_second[0]} == "${after_first[0]}" ]] || fail "the first record changed: ${after_second[0]}"
[[ ${after_second[1]} =~ ^${NAMES[1]}\ ([0-9]+)$ ]] || fail "fare.bmp holds '${after_second[1]}'"
SCORE2=${BASH_REMATCH[1]}
expect_no_private_scores "${PUPILS[1]}"
for file in fare.bmp fare1.bmp; do
    expect_mode "$SCORE_DIR/$file" "664 root:games"
done
log "both pupils recorded in $SCORE_DIR/fare.bmp:"
records | sed 's/^/e2e:   /'

# The teacher's list, read by the second pupil: the same shared list, in the best list's order.
time_of() { printf '%d:%02d:%02d' $(($1 / 6000)) $(($1 % 6000 / 100)) $(($1 % 100)); }
(run_as "${PUPILS[1]}" "$PROGRAM" --list) >"$WORK/list.txt" 2>"$WORK/list.err" ||
    fail "tikmaraton --list failed: $(cat "$WORK/list.err")"
log "tikmaraton --list run by ${PUPILS[1]}:"
sed 's/^/e2e:   /' "$WORK/list.txt"
mapfile -t listed < <(sed 's/  */ /g; s/^ //; s/ $//' "$WORK/list.txt")
first="${NAMES[0]} $(time_of "$SCORE1")" second="${NAMES[1]} $(time_of "$SCORE2")"
if ((SCORE2 < SCORE1)); then
    expected=("Sıra Ad Süre" "1 $second" "2 $first")
else
    expected=("Sıra Ad Süre" "1 $first" "2 $second")
fi
[[ "${listed[*]}" == "${expected[*]}" ]] ||
    fail "the list reads '${listed[*]}', not '${expected[*]}'"
log "PASS: two pupils, one best list"
