#!/usr/bin/env bash
# run_wine.sh: plays the Windows build of Tıkmaraton under Wine on a real X server with xdotool.
#
# Usage: run_wine.sh <program folder> <tikmaraton-layout> <work folder> [scenario...]
#   <program folder>     the portable folder: Tikmaraton.exe with its DLLs and plugins
#   <tikmaraton-layout>  the host build's layout tool (every control's place for a screen size)
#   <work folder>        where WORK/wine/ is made: the Wine prefix, every scenario's copy of the
#                        program folder, its log and screenshots
#   [scenario...]        game game-paused exit-x exit-background read-only two-at-once (all by
#                        default), installed (by default when TIK_WINDOWS_SETUP names the
#                        installer; TIK_WINDOWS_SETUP_NEWER a newer one to install over it)
# Exit 0 when every scenario passes, 77 when a tool is missing (skipped), 1 otherwise.
# The scenarios and what each checks: tests/harness/tikharness/wine.py.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export PYTHONPATH="$HERE/../harness${PYTHONPATH:+:$PYTHONPATH}"
exec python3 -m tikharness.wine "$@"
