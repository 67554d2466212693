#!/usr/bin/env bash
# run_figures.sh: measures Tıkmaraton's performance figures under Xvfb + openbox and prints a Markdown table,
# then the lab write over a growing ledger (bench_lab_ledger, no display needed).
#
# Usage: bench/run_figures.sh [ledger]   (ledger: the lab write's figures only)
# Environment: BUILD (default build-perf beside this folder), RUNS (start-up runs per program,
# default 11), CPU_RUNS (default 5), CPU_SECONDS (default 10), BEFORE (optional: the source tree
# of an earlier version, e.g. a second git worktree; its game is built in BEFORE/build-perf and
# measured in the same run, and the table shows both side by side), LEDGER_IDS (the ledger sizes
# for bench_lab_ledger, default "0 1000000 5000000").
# Needs: Xvfb openbox xdotool xwininfo /usr/bin/time python3 dbus-daemon (packages xvfb openbox
# xdotool x11-utils time python3 dbus; dbus-x11 for the no-bus case to mean what it says).
# Builds the Release tree with the benchmarks if needed. The figures and how each is measured:
# tests/harness/tikharness/figures.py and the head of bench/bench_lab_ledger.cpp.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=${BUILD:-$ROOT/build-perf}
if [ "${1:-}" != ledger ]; then
    export PYTHONPATH="$ROOT/tests/harness${PYTHONPATH:+:$PYTHONPATH}"
    python3 -m tikharness.figures "$ROOT"
fi
echo "run_figures: the lab write over a growing ledger" >&2
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIK_BENCH=ON -DTIK_TESTS=OFF \
    >/dev/null
cmake --build "$BUILD" --target bench_lab_ledger >/dev/null
echo
echo '```'
# shellcheck disable=SC2086 # the sizes are words
"$BUILD/bench/bench_lab_ledger" ${LEDGER_IDS:-0 1000000 5000000}
echo '```'
