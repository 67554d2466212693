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
# Builds the Release tree with the benchmarks if needed. The figures and how each is measured:
# tests/harness/tikharness/figures.py.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
export PYTHONPATH="$ROOT/tests/harness${PYTHONPATH:+:$PYTHONPATH}"
exec python3 -m tikharness.figures "$ROOT"
