#!/usr/bin/env bash
# run_wayland.sh: starts Tıkmaraton under a headless Wayland compositor (weston) and checks that
# it runs natively on Wayland: one top-level surface, full screen, drawn, running until ended.
#
# Usage: run_wayland.sh <path of the built tikmaraton> <work folder>
# Exit 0 when it passes, 77 when weston is missing or cannot start here (skipped), 1 otherwise.
# What it reads and checks: tests/harness/tikharness/wayland.py.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export PYTHONPATH="$HERE/../harness${PYTHONPATH:+:$PYTHONPATH}"
exec python3 -m tikharness.wayland "$@"
