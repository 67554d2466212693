#!/usr/bin/env bash
# check_option.sh: `tikmaraton --check` as a process, for the account running the test and, as
# root, for a pupil's account: the exit status, the setting line, the classes' and the colour
# help's lines, each place in order and the place of the next game; and that nothing was written
# or created on the way. Then, with a setting file of the test's own, a misspelt key named on
# standard error and in the output.
#
# Usage: check_option.sh TIKMARATON WORK
# The setting file is the system's own (/etc/tikmaraton.conf, absent on a build machine): when it
# exists, only the shape of the output is checked.
# Exit 0 on success, 1 otherwise.
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 TIKMARATON WORK" >&2
    exit 2
fi
PROGRAM=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
PROGRAM_DIR=$(dirname "$PROGRAM")
WORK=$2
SETTING=/etc/tikmaraton.conf
FAILED=0

fail() {
    echo "check_option: $*" >&2
    FAILED=1
}

mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
rm -rf "${WORK:?}"/*
chmod 755 "$WORK"

# check_as HOME EXPECTED_NEXT [COMMAND PREFIX...]: runs --check with that home folder, the
# user data folder below it; EXPECTED_NEXT is "program" or "user".
check_as() {
    local home=$1 next=$2
    shift 2
    local out="$home.out" err="$home.err" status=0
    local user_folder="$home/.local/share/tikmaraton"
    local had_score_file=0
    [[ -e $PROGRAM_DIR/fare.bmp ]] && had_score_file=1
    env -u XDG_DATA_HOME HOME="$home" "$@" "$PROGRAM" --check >"$out" 2>"$err" || status=$?
    ((status == 0)) || fail "$home: exit status $status"
    mapfile -t lines <"$out"
    ((${#lines[@]} >= 6)) || fail "$home: too few lines: $(cat "$out")"
    [[ ${lines[0]} == "Ayar dosyası $SETTING: "* ]] || fail "$home: setting line: ${lines[0]}"
    [[ ${lines[1]} == "Sınıflar: "* ]] || fail "$home: classes line: ${lines[1]}"
    local at=2
    [[ ${lines[at]} == "Sınıflardan yok sayılanlar: "* ]] && at=$((at + 1))
    [[ ${lines[at]} == "Renk yardımı: açık" || ${lines[at]} == "Renk yardımı: kapalı" ]] ||
        fail "$home: colour help line: ${lines[at]}"
    at=$((at + 1))
    [[ ${lines[at]} == "Renk yardımından yok sayılan: "* ]] && at=$((at + 1))
    [[ ${lines[at]} == "Ayar dosyasından yok sayılan anahtarlar: "* ]] && at=$((at + 1))
    [[ ${lines[at]} == "Oyunların yerleri, sırasıyla:" ]] || fail "$home: ${lines[at]}"
    [[ ${lines[-1]} == "Sonraki oyunun yeri: "* || ${lines[-1]} == "Sonraki oyun hiçbir yere"* ]] ||
        fail "$home: last line: ${lines[-1]}"
    if [[ ! -e $SETTING ]]; then
        [[ ${lines[0]} == "Ayar dosyası $SETTING: yok; ortak klasör kullanılmıyor" ]] ||
            fail "$home: ${lines[0]}"
        [[ ${lines[1]} == "Sınıflar: kapalı" ]] || fail "$home: ${lines[1]}"
        [[ ${lines[2]} == "Renk yardımı: kapalı" ]] || fail "$home: ${lines[2]}"
        [[ ${lines[4]} == "  1. programın klasörü: $PROGRAM_DIR — "* ]] ||
            fail "$home: first place: ${lines[4]}"
        [[ ${lines[5]} == "  2. bu hesabın klasörü: $user_folder — yazılabilir (skor dosyası ilk oyunda oluşturulur)" ]] ||
            fail "$home: second place: ${lines[5]}"
        if [[ $next == program ]]; then
            [[ ${lines[-1]} == "Sonraki oyunun yeri: programın klasörü: $PROGRAM_DIR" ]] ||
                fail "$home: next game: ${lines[-1]}"
        else
            [[ ${lines[4]} == *" — yazılamıyor" ]] || fail "$home: first place: ${lines[4]}"
            [[ ${lines[-1]} == "Sonraki oyunun yeri: bu hesabın klasörü: $user_folder" ]] ||
                fail "$home: next game: ${lines[-1]}"
        fi
        [[ ! -s $err ]] || fail "$home: standard error: $(cat "$err")"
    fi
    [[ ! -e $user_folder ]] || fail "$home: --check created $user_folder"
    if ((!had_score_file)) && [[ -e $PROGRAM_DIR/fare.bmp ]]; then
        fail "--check created $PROGRAM_DIR/fare.bmp"
    fi
}

mkdir -p "$WORK/own"
if [[ -w $PROGRAM_DIR ]]; then
    check_as "$WORK/own" program
fi
# A pupil, who cannot write the program's folder.
if (($(id -u) == 0)) && command -v setpriv >/dev/null; then
    mkdir -p "$WORK/pupil"
    chown nobody:nogroup "$WORK/pupil"
    if setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$PROGRAM"; then
        check_as "$WORK/pupil" user setpriv --reuid=nobody --regid=nogroup --clear-groups
    fi
fi

# A setting file of the test's own (a build from source reads it instead of the system's): a
# misspelt key is named once on standard error and in --check's lines; Turkish capitals and a
# comment after a value are understood.
SETTING_FILE=$WORK/tikmaraton.conf
printf 'ColorHelp=yes\nColourHelp=AÇIK # renk yardımı\nClasses=HAYIR\n' >"$SETTING_FILE"
chmod 644 "$SETTING_FILE"
mkdir -p "$WORK/typo"
status=0
env -u XDG_DATA_HOME HOME="$WORK/typo" TIKMARATON_SETTING_FILE="$SETTING_FILE" "$PROGRAM" --check \
    >"$WORK/typo.out" 2>"$WORK/typo.err" || status=$?
((status == 0)) || fail "own setting file: exit status $status"
UNKNOWN='"ColorHelp" (bilinenler: ScoreFolder, Classes, ColourHelp)'
for line in "Ayar dosyası $SETTING_FILE: ScoreFolder yok; ortak klasör kullanılmıyor" \
    "Sınıflar: kapalı" "Renk yardımı: açık" "Ayar dosyasından yok sayılan anahtarlar: $UNKNOWN"; do
    grep -Fqx -- "$line" "$WORK/typo.out" || fail "own setting file: no line \"$line\": $(cat "$WORK/typo.out")"
done
[[ $(cat "$WORK/typo.err") == "tikmaraton: $SETTING_FILE: bilinmeyen anahtar yok sayıldı: $UNKNOWN" ]] ||
    fail "own setting file: standard error: $(cat "$WORK/typo.err")"
exit "$FAILED"
