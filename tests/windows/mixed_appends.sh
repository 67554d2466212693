#!/usr/bin/env bash
# mixed_appends.sh LINUX_TEST_FILE_LAYER WINDOWS_TEST_FILE_LAYER_EXE WORK_DIR
#
# Linux and Windows processes appending to one score folder at the same time, as the PCs of a
# mixed lab do on a shared folder: the Windows processes (under Wine, whose locks are also POSIX
# locks on the file) take LockFileEx on the bytes the Linux processes lock with fcntl. Every
# record of every process must be in both files, whole and once.
#
# The two test binaries double as appending workers (TIK_APPEND_WORKER="folder|worker|"): each
# appends 50 games named w<worker>-<k> with the score worker * 1000 + k. The Linux workers wait
# at a gate (a file they flock shared) that is opened once the Windows workers are appending.
set -euo pipefail
LINUX_TEST=$1
WINDOWS_TEST=$2
WORK=$3
LINUX_WORKERS=${LINUX_WORKERS:-3}
WINDOWS_WORKERS=${WINDOWS_WORKERS:-3}
RECORDS=50 # kRecordsPerWorker of the test
WAIT_S=300
# Debian installs the 64-bit loader outside PATH.
WINE=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}

log() { printf 'mixed: %s\n' "$*"; }
fail() {
    printf 'mixed: FAIL: %s\n' "$*" >&2
    exit 1
}

FOLDER=$WORK/mixed
rm -rf "$FOLDER"
mkdir -p "$FOLDER"
: >"$FOLDER/gate"
exec 9<"$FOLDER/gate"
flock -x 9 # the workers get no copy of it: closing it here opens the gate

pids=()
for ((w = 0; w < WINDOWS_WORKERS; ++w)); do
    TIK_APPEND_WORKER="Z:$FOLDER|$((100 + w))|" "$WINE" "$WINDOWS_TEST" >"$FOLDER/windows-$w.log" 2>&1 9<&- &
    pids+=($!)
done
for ((w = 0; w < LINUX_WORKERS; ++w)); do
    TIK_APPEND_WORKER="$FOLDER|$w|" "$LINUX_TEST" >"$FOLDER/linux-$w.log" 2>&1 9<&- &
    pids+=($!)
done

# Open the gate once a Windows worker has written its first record and every Linux worker is
# ready, so that both kinds append at the same time.
deadline=$((SECONDS + WAIT_S))
until [[ -s $FOLDER/fare.bmp ]] && (($(cat "$FOLDER"/linux-*.log | grep -c ready) == LINUX_WORKERS)); do
    ((SECONDS < deadline)) || fail "the workers did not start within $WAIT_S s"
    sleep 0.05
done
exec 9<&-
log "gate opened with $(grep -c $'\r' "$FOLDER/fare.bmp") lines written by Windows workers"

status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
((status == 0)) || fail "a worker failed: $(tail -n 3 "$FOLDER"/*.log)"

# Both files: CR LF lines only, each game whole (name line, score line; the log adds an empty
# class line), every game of every worker exactly once.
expected() {
    local w k
    for ((w = 0; w < LINUX_WORKERS; ++w)); do
        for ((k = 0; k < RECORDS; ++k)); do printf 'w%d-%d=%d\n' "$w" "$k" $((w * 1000 + k)); done
    done
    for ((w = 100; w < 100 + WINDOWS_WORKERS; ++w)); do
        for ((k = 0; k < RECORDS; ++k)); do printf 'w%d-%d=%d\n' "$w" "$k" $((w * 1000 + k)); done
    done
}
records() { # FILE LINES_PER_GAME
    awk -v per="$2" 'BEGIN { RS = "\r\n" }
        /[\r\n]/ { bad = 1 }
        { line[NR % per] = $0 }
        NR % per == 0 {
            if (line[2 % per] !~ /^ [0-9]+ $/ || (per == 3 && line[0] != "")) bad = 1
            score = line[2 % per]; gsub(/ /, "", score)
            print line[1] "=" score
        }
        END { if (bad || NR % per) print "DAMAGED" }' "$1" | sort
}
expected | sort >"$FOLDER/expected.txt"
[[ $(tail -c 2 "$FOLDER/fare.bmp" | od -An -c | tr -d ' ') == '\r\n' ]] ||
    fail "fare.bmp does not end with CR LF"
records "$FOLDER/fare.bmp" 2 >"$FOLDER/fare.txt"
records "$FOLDER/fare1.bmp" 3 >"$FOLDER/fare1.txt"
diff -q "$FOLDER/expected.txt" "$FOLDER/fare.txt" >/dev/null ||
    fail "fare.bmp does not hold every game once: $(diff "$FOLDER/expected.txt" "$FOLDER/fare.txt" | head -5)"
diff -q "$FOLDER/expected.txt" "$FOLDER/fare1.txt" >/dev/null ||
    fail "fare1.bmp does not hold every game once: $(diff "$FOLDER/expected.txt" "$FOLDER/fare1.txt" | head -5)"
log "PASS: $(wc -l <"$FOLDER/expected.txt") games from $LINUX_WORKERS Linux and $WINDOWS_WORKERS Windows processes, whole, each once in both files"
