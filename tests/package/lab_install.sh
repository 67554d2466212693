#!/usr/bin/env bash
# lab_install.sh: the package as a school lab uses it. Installs the built .deb with apt, checks
# the modes of the program, of the shared score folder and of its two score files (created
# empty by the package, root:games 0660 in a root:games 0770 folder), creates two throwaway
# pupil accounts, plays one short game as each with /usr/games/tikmaraton on a real X server
# (openbox, 800 × 600), checks that both games are in the PC's one score file
# /var/games/tikmaraton/fare.bmp and that the second pupil's best list shows the first pupil's
# game (on the screen, and in `tikmaraton --list` run as that pupil), then purges the package
# and removes the accounts, whatever happened.
# The first pupil plays with a hostile environment: a Qt generic plugin in QT_PLUGIN_PATH named
# by QT_QPA_GENERIC_PLUGINS and, with XDG_CURRENT_DESKTOP=XFCE, a GTK module named in the
# pupil's own GTK settings; then starts the game on a platform plugin of its own
# (QT_QPA_PLATFORM_PLUGIN_PATH, QT_QPA_PLATFORM naming it). The plugins are
# tests/package/probe_plugin.cpp, built here with g++ and moc. The installed game must load
# none of them (a plain copy of it, run the same way, loads each), so no forged record reaches
# fare.bmp; the descriptors it holds on the score files are close-on-exec; a pupil can neither
# open the score files (to read, to hold a read lock, or to append) nor list the folder, and
# `tikmaraton --list` still prints the list; `dpkg-reconfigure` brings files of an earlier
# install back to 0660.
#
# Usage: lab_install.sh PACKAGE_DIR TIKMARATON_LAYOUT WORK
#   PACKAGE_DIR holds tikmaraton_<version>_amd64.deb (tests/package/check_deb.sh builds it);
#   TIKMARATON_LAYOUT is the build's layout tool: the package has none, and lays its screens
#   out from the same tables; it also gives the time a Score is listed with.
# Exit 0 on success, 77 (skipped) when not root, when X tools are missing or when tikmaraton is
# already installed on this machine, 1 otherwise.

# shellcheck disable=SC2317 # functions called through wait_for and the trap
set -euo pipefail

if (($# != 3)); then
    echo "usage: $0 PACKAGE_DIR TIKMARATON_LAYOUT WORK" >&2
    exit 2
fi
PACKAGE_DIR=$(cd "$1" && pwd)
LAYOUT_TOOL=$2
WORK=$3
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/../e2e/e2e_lib.sh
source "$HERE/../e2e/e2e_lib.sh"

if (($(id -u) != 0)); then
    log "skipped: the lab install needs root (apt, accounts)"
    exit 77
fi
require_tools Xvfb openbox xdotool xwininfo xprop import convert compare apt-get useradd \
    userdel setpriv xhost g++ pkg-config python3 dpkg-reconfigure
MOC=/usr/lib/qt6/libexec/moc
if [[ ! -x $MOC ]] || ! pkg-config --exists Qt6Gui; then
    log "skipped: the pupil's plugin needs Qt's moc and Qt6Gui's headers (qt6-base-dev)"
    exit 77
fi
if dpkg -s tikmaraton >/dev/null 2>&1; then
    log "skipped: tikmaraton is installed on this machine, and the test would purge it"
    exit 77
fi
[[ -x "$LAYOUT_TOOL" ]] || fail "no layout tool at $LAYOUT_TOOL"
DEB=$(find "$PACKAGE_DIR" -maxdepth 1 -name 'tikmaraton_*_amd64.deb' | sort | tail -n 1)
[[ -n "$DEB" ]] || fail "no tikmaraton_*_amd64.deb in $PACKAGE_DIR"

mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
rm -rf "${WORK:?}"/*
# The layout tool may be a sanitizer build: its leak report would turn its exit status into 23.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# A bare window manager has no session bus: neither have the pupils' games.
unset DBUS_SESSION_BUS_ADDRESS
PROGRAM=/usr/games/tikmaraton
SCORE_DIR=/var/games/tikmaraton
# The files the package creates and the game holds open there: the score file, its log, the
# journal of games kept while a lab folder could not take them, and the games' history.
HELD_FILES=(fare.bmp fare1.bmp fare-bekleyen.txt oyunlar.csv)
# The pupils' runtime folders must lie where they can reach them.
RUNTIME_ROOT=$(mktemp -d /tmp/tikmaraton-lab.XXXXXX)
chmod 755 "$RUNTIME_ROOT"
# The waits of the play steps: generous, the machine may be busy with sanitizer builds.
# shellcheck disable=SC2034 # read by the play steps of e2e_lib.sh
START_WAIT_S=90 SCREEN_WAIT_S=30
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
expect_mode "$SCORE_DIR" "770 root:games"
for file in "${HELD_FILES[@]}"; do
    [[ -f "$SCORE_DIR/$file" && ! -s "$SCORE_DIR/$file" ]] ||
        fail "$SCORE_DIR/$file is not an empty file after the install"
    expect_mode "$SCORE_DIR/$file" "660 root:games"
done
log "the package created the empty score files"

for i in 0 1; do
    useradd --create-home --shell /bin/bash --comment "Tıkmaraton lab pupil" "${PUPILS[i]}"
    CREATED+=("${PUPILS[i]}")
    log "account ${PUPILS[i]} created"
done

start_desktop openbox 800 600
load_layout "$LAYOUT_TOOL"
for pupil in "${PUPILS[@]}"; do
    xhost "+SI:localuser:$pupil" >/dev/null
done

# run_as PUPIL COMMAND...: runs COMMAND as the pupil, with a login's environment and nothing of
# ours but PUPIL_ENV ("NAME=value" entries). setpriv execs, so the program keeps the pid that was
# started.
PUPIL_ENV=()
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
        XDG_RUNTIME_DIR="$runtime" "${PUPIL_ENV[@]}" "$@"
}

# play_as PUPIL NAME: one whole game, up to the best list in front (BEST_SHOT shows it), its
# own row blinking, and "Çıkış".
BEST_SHOT=""
play_as() {
    local pupil=$1 name=$2
    begin_scenario "$pupil"
    (run_as "$pupil" "$PROGRAM") >"$SCN_DIR/tikmaraton.log" 2>&1 &
    APP_PID=$!
    log "$PROGRAM started as $pupil (pid $APP_PID)"
    open_entry_screen
    expect_held_files_close_on_exec
    enter_name "$name"
    play_tek
    play_cift
    play_sagsol
    play_surukle
    reach_best_list
    BEST_SHOT=$LAST_SHOT
    # The own row is where the game just recorded (the last record of the shared score file)
    # ranks; with two records, the other row holds the other pupil's game.
    OWN_ROW=$(($(own_rank) - 1))
    OTHER_ROW=$((OWN_ROW == 0 ? 1 : 0))
    leave_best_list "$OWN_ROW" "$OTHER_ROW"
}

# The rank of the score file's last record: after every faster one, and after the earlier ones
# with the same Score.
own_rank() {
    [[ -s "$SCORE_DIR/fare.bmp" ]] ||
        fail "the best list is shown, but $SCORE_DIR/fare.bmp is empty"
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

# row_ink SHOT ROW OUT: what is drawn on row ROW of the best list in SHOT, from the name to the
# time (the rank number left out), as a black-and-white picture OUT: the row's colour, green or
# blinking yellow, turns white, its text black.
row_ink() {
    local x y w h name_x
    read -r name_x _ _ _ <<<"$(rect eniyiler "Label2($2)")"
    read -r x y w h <<<"$(rect eniyiler "hs($2)")"
    convert "$1" -crop "$((x + w - name_x))x$h+$name_x+$y" +repage -colorspace Gray \
        -threshold 50% "$3" || fail "could not crop row $2 of $1"
}
ink_pixels() { convert "$1" -format '%[fx:round(w*h*(1-mean))]' info:; }
# The number of pixels in which two pictures of one size differ.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# expect_row_shows_first_game: the second pupil's best list draws, on the first pupil's row, the
# same name and time as the first pupil's own best list drew on hers, and that row differs
# from an empty one.
expect_row_shows_first_game() {
    row_ink "$FIRST_SHOT" 0 "$WORK/first-own-row.png"
    row_ink "$BEST_SHOT" "$OTHER_ROW" "$WORK/second-other-row.png"
    row_ink "$BEST_SHOT" 2 "$WORK/second-empty-row.png"
    local ink same empty
    ink=$(ink_pixels "$WORK/first-own-row.png")
    same=$(pixels_differing "$WORK/first-own-row.png" "$WORK/second-other-row.png")
    empty=$(pixels_differing "$WORK/first-own-row.png" "$WORK/second-empty-row.png")
    log "best list rows: ${NAMES[0]}'s row has $ink ink pixels; on ${NAMES[1]}'s list it" \
        "differs in $same pixels, an empty row in $empty"
    ((same <= ink / 50 && empty >= ink / 10)) ||
        fail "${NAMES[1]}'s best list does not show ${NAMES[0]}'s game on row $((OTHER_ROW + 1))" \
            "(see $BEST_SHOT and $FIRST_SHOT)"
    log "${NAMES[1]}'s best list shows ${NAMES[0]}'s game on row $((OTHER_ROW + 1))"
}

# ---- the pupil's plugin ----------------------------------------------------------------------

FIRST_HOME=$(getent passwd "${PUPILS[0]}" | cut -d: -f6)
PROBE_LOG=$FIRST_HOME/probe.log
# The hostile environment: Qt's plugin paths and a plugin name, and the desktop whose platform
# theme is GTK's, which loads the modules of the pupil's ~/.config/gtk-3.0/settings.ini.
HOSTILE_ENV=("QT_PLUGIN_PATH=$FIRST_HOME/qtplugins" "QT_QPA_GENERIC_PLUGINS=tikprobe"
    "QT_QPA_PLATFORM_PLUGIN_PATH=$FIRST_HOME/platforms"
    "XDG_CURRENT_DESKTOP=XFCE" "DESKTOP_SESSION=xfce")
# The pupil's own platform: found only in the pupil's folder, so no program that keeps to the
# system's plugins can start on it.
PLATFORM_ENV=("QT_QPA_PLATFORM_PLUGIN_PATH=$FIRST_HOME/platforms" "QT_QPA_PLATFORM=tikprobe")

# build_probe KIND KEY OUT [DEFINE...]: the probe built as a pupil would build it.
build_probe() {
    local kind=$1 key=$2 out=$3 dir=$WORK/probe-$1
    shift 3
    mkdir -p "$dir" "$(dirname "$out")"
    cp "$HERE/probe_plugin.cpp" "$dir/"
    printf '{ "Keys": [ "%s" ] }\n' "$key" >"$dir/probe.json"
    local defines=(-DPROBE_LOG="\"$PROBE_LOG\"" -DPROBE_KIND="\"$kind\"" "$@")
    local qt=()
    if [[ " $* " == *" -DPROBE_QT "* ]]; then
        "$MOC" "$@" "$dir/probe_plugin.cpp" -o "$dir/probe_plugin.moc" ||
            fail "moc failed on the $kind probe"
        read -r -a qt <<<"$(pkg-config --cflags --libs Qt6Gui)"
    fi
    g++ -shared -fPIC -o "$out" "${defines[@]}" "$dir/probe_plugin.cpp" "${qt[@]}" ||
        fail "the $kind probe does not build"
}
build_probe generic tikprobe "$FIRST_HOME/qtplugins/generic/libtikprobe.so" -DPROBE_QT
build_probe platform tikprobe "$FIRST_HOME/platforms/libtikprobe.so" -DPROBE_QT -DPROBE_PLATFORM
build_probe gtk-module gtk "$FIRST_HOME/gtkmodules/libtikprobe.so"
mkdir -p "$FIRST_HOME/.config/gtk-3.0"
printf '[Settings]\ngtk-modules=%s\n' "$FIRST_HOME/gtkmodules/libtikprobe.so" \
    >"$FIRST_HOME/.config/gtk-3.0/settings.ini"
chown -R "${PUPILS[0]}:" "$FIRST_HOME"
log "the pupil's plugins are built: a generic one, a platform, a GTK module"

# The game's own descriptors on the PC's score files: each held, each close-on-exec.
expect_held_files_close_on_exec() {
    local fd target flags held=0
    for fd in /proc/"$APP_PID"/fd/*; do
        target=$(readlink "$fd") || continue
        [[ $target == "$SCORE_DIR"/* ]] || continue
        flags=$(awk '/^flags:/ { print $2 }' "/proc/$APP_PID/fdinfo/${fd##*/}")
        ((8#$flags & 8#2000000)) || fail "$target is held without close-on-exec (flags $flags)"
        held=$((held + 1))
    done
    ((held == ${#HELD_FILES[@]})) ||
        fail "the game holds $held descriptors on $SCORE_DIR, not ${#HELD_FILES[@]}"
    log "the game holds both score files, close-on-exec"
}

expect_no_probe() {
    [[ ! -s $PROBE_LOG ]] || fail "the pupil's plugin was loaded: $(cat "$PROBE_LOG")"
    log "the pupil's plugins were not loaded ($1)"
}

# ---- two pupils --------------------------------------------------------------------------------

PUPIL_ENV=("${HOSTILE_ENV[@]}")
play_as "${PUPILS[0]}" "${NAMES[0]}"
PUPIL_ENV=()
expect_no_probe "the installed game, the first pupil's environment"
FIRST_SHOT=$BEST_SHOT
[[ -f "$SCORE_DIR/fare.bmp" ]] || fail "no $SCORE_DIR/fare.bmp after the first game"
mapfile -t after_first < <(records)
((${#after_first[@]} == 1)) || fail "fare.bmp holds ${#after_first[@]} records: ${after_first[*]}"
[[ ${after_first[0]} =~ ^${NAMES[0]}\ ([0-9]+)$ ]] || fail "fare.bmp holds '${after_first[0]}'"
SCORE1=${BASH_REMATCH[1]}
expect_no_private_scores "${PUPILS[0]}"
log "first pupil recorded in $SCORE_DIR/fare.bmp: ${after_first[0]}"

play_as "${PUPILS[1]}" "${NAMES[1]}"
expect_row_shows_first_game
mapfile -t after_second < <(records)
((${#after_second[@]} == 2)) ||
    fail "fare.bmp holds ${#after_second[@]} records: ${after_second[*]}"
[[ ${after_second[0]} == "${after_first[0]}" ]] ||
    fail "the first record changed: ${after_second[0]}"
[[ ${after_second[1]} =~ ^${NAMES[1]}\ ([0-9]+)$ ]] || fail "fare.bmp holds '${after_second[1]}'"
SCORE2=${BASH_REMATCH[1]}
logged=$(tr -d '\r' <"$SCORE_DIR/fare1.bmp" | grep -cx -e "${NAMES[0]}" -e "${NAMES[1]}" || true)
((logged == 2)) || fail "fare1.bmp logs $logged of the two games: $(od -c "$SCORE_DIR/fare1.bmp")"
# The games' history beside them: its header once, each game a line with its pupil's account.
[[ $(head -c 3 "$SCORE_DIR/oyunlar.csv" | od -An -tx1 | tr -d ' ') == efbbbf ]] ||
    fail "oyunlar.csv does not start with a byte-order mark"
for i in 0 1; do
    grep -q ";${NAMES[i]};;${PUPILS[i]};" "$SCORE_DIR/oyunlar.csv" ||
        fail "oyunlar.csv lacks ${NAMES[i]} by ${PUPILS[i]}: $(cat -A "$SCORE_DIR/oyunlar.csv")"
done
((${#NAMES[@]} + 1 == $(grep -c $'\r$' "$SCORE_DIR/oyunlar.csv"))) ||
    fail "oyunlar.csv holds other lines: $(cat -A "$SCORE_DIR/oyunlar.csv")"
expect_no_private_scores "${PUPILS[1]}"
for file in "${HELD_FILES[@]}"; do
    expect_mode "$SCORE_DIR/$file" "660 root:games"
done
log "both pupils recorded in $SCORE_DIR/fare.bmp:"
records | sed 's/^/e2e:   /'

# The teacher's list, read by the second pupil: the same shared list, in the best list's order.
# A Score's time as the program shows it, from the build's layout tool.
time_of() { "$LAYOUT_TOOL" --time "$1"; }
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
log "two pupils, one best list"

# The first pupil's list, with the plugins in the environment: the same, and nothing loaded.
PUPIL_ENV=("${HOSTILE_ENV[@]}")
(run_as "${PUPILS[0]}" "$PROGRAM" --list) >"$WORK/list-first.txt" 2>"$WORK/list-first.err" ||
    fail "tikmaraton --list failed for ${PUPILS[0]}: $(cat "$WORK/list-first.err")"
PUPIL_ENV=()
cmp -s "$WORK/list.txt" "$WORK/list-first.txt" ||
    fail "${PUPILS[0]}'s list differs: $(cat "$WORK/list-first.txt")"
expect_no_probe "tikmaraton --list"

# The installed game on the pupil's platform: it finds no such platform among the system's
# plugins, and ends.
begin_scenario installed-platform
PUPIL_ENV=("${PLATFORM_ENV[@]}")
status=0
(run_as "${PUPILS[0]}" timeout 60 "$PROGRAM") >"$SCN_DIR/tikmaraton.log" 2>&1 || status=$?
PUPIL_ENV=()
((status != 0 && status != 124)) ||
    fail "the installed game on the pupil's platform: exit status $status, not a failed start"
expect_no_probe "the installed game on the pupil's platform, which it could not start on"

# ---- a pupil's own hands on the PC's files ------------------------------------------------------

# try_open PUPIL MODE FILE: what happens when the pupil opens FILE ("rb": with a read lock over
# the whole file, as a game's read takes; "ab": to append).
try_open() {
    (run_as "$1" python3 -c '
import fcntl, sys
try:
    f = open(sys.argv[2], sys.argv[1])
except PermissionError:
    print("denied")
    sys.exit(0)
if "r" in sys.argv[1]:
    fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB)
    print("read-locked")
else:
    print("opened")
' "$2" "$3") 2>&1
}
for pupil in "${PUPILS[@]}"; do
    for file in "${HELD_FILES[@]}"; do
        for mode in rb ab; do
            outcome=$(try_open "$pupil" "$mode" "$SCORE_DIR/$file") || true
            [[ $outcome == denied ]] ||
                fail "$pupil opening $SCORE_DIR/$file ($mode): $outcome, not denied"
        done
    done
    (run_as "$pupil" ls "$SCORE_DIR") >/dev/null 2>&1 && fail "$pupil can list $SCORE_DIR"
done
log "no pupil can open the score files (to read, lock or append) nor list their folder"

# ---- the same plugins in a plain copy of the program --------------------------------------------

# The probes work: a copy of the program without the setgid bit, run by the same pupil in the
# same environments, loads each. The platform probe is no real platform, so that run ends at
# once; the other two come in a second run.
COPY=$FIRST_HOME/tikmaraton-copy
install -o "${PUPILS[0]}" -g "${PUPILS[0]}" -m 0755 "$PROGRAM" "$COPY"
expect_mode "$COPY" "755 ${PUPILS[0]}:${PUPILS[0]}"
# wait_for_probe KIND: the copy noted that it loaded the probe of that kind.
probe_loaded() { grep -q "^$1 $COPY forged=0\$" "$PROBE_LOG" 2>/dev/null; }
wait_for_probe() {
    local deadline=$((SECONDS + 60))
    until probe_loaded "$1"; do
        ((SECONDS < deadline)) || fail "the plain copy did not load the $1 probe"
        sleep 0.2
    done
    log "the plain copy loaded the pupil's $1 plugin"
}
begin_scenario copy-platform
PUPIL_ENV=("${PLATFORM_ENV[@]}")
(run_as "${PUPILS[0]}" "$COPY") >"$SCN_DIR/tikmaraton.log" 2>&1 &
copy_pid=$!
wait_for_probe platform
stop_process "$copy_pid"
begin_scenario copy-generic
PUPIL_ENV=("${HOSTILE_ENV[@]}")
(run_as "${PUPILS[0]}" "$COPY") >"$SCN_DIR/tikmaraton.log" 2>&1 &
APP_PID=$!
wait_for_probe generic
wait_for_probe gtk-module
stop_program
PUPIL_ENV=()
mapfile -t after_copy < <(records)
[[ "${after_copy[*]}" == "${after_second[*]}" ]] ||
    fail "fare.bmp changed: ${after_copy[*]}"

# ---- an earlier install's files -----------------------------------------------------------------

chmod 0664 "$SCORE_DIR/fare.bmp"
chown "${PUPILS[0]}" "$SCORE_DIR/fare1.bmp"
chmod 0775 "$SCORE_DIR"
DEBIAN_FRONTEND=noninteractive dpkg-reconfigure tikmaraton >"$WORK/reconfigure.log" 2>&1 ||
    fail "dpkg-reconfigure tikmaraton failed: $(cat "$WORK/reconfigure.log")"
expect_mode "$SCORE_DIR" "770 root:games"
for file in "${HELD_FILES[@]}"; do
    expect_mode "$SCORE_DIR/$file" "660 root:games"
done
mapfile -t after_reconfigure < <(records)
[[ "${after_reconfigure[*]}" == "${after_second[*]}" ]] ||
    fail "fare.bmp changed: ${after_reconfigure[*]}"
log "PASS: two pupils, one best list; the pupil's plugins stay out; the files are the games group's"
