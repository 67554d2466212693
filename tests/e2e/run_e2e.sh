#!/usr/bin/env bash
# run_e2e.sh: plays Tıkmaraton on a real X server with xdotool, under one desktop.
#
# Usage: run_e2e.sh <tikmaraton> <tikmaraton-layout> <work folder> <desktop>
# Desktops: openbox-800x600 (every scenario), xfce-1024x768, tint2-1366x768, openbox-1920x1080,
# cinnamon-1920x1080.
# Exit 0 when every scenario passes, 77 when the X tools are missing (skipped), 1 otherwise.
# The desktops, the scenarios and what each checks: tests/harness/tikharness/e2e.py.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export PYTHONPATH="$HERE/../harness${PYTHONPATH:+:$PYTHONPATH}"
exec python3 -m tikharness.e2e "$@"
