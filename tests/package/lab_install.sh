#!/usr/bin/env bash
# lab_install.sh: the package as a school lab uses it. Installs the built .deb with apt, plays a
# game as each of two throwaway pupil accounts with /usr/games/tikmaraton on a real X server,
# checks the shared score file, the modes of the program and of the score folder, that a pupil's
# own Qt and GTK plugins stay out of the installed game, then purges the package and removes the
# accounts, whatever happened.
#
# Usage: lab_install.sh PACKAGE_DIR TIKMARATON_LAYOUT WORK
#   PACKAGE_DIR holds tikmaraton_<version>_amd64.deb (tests/package/check_deb.sh builds it);
#   TIKMARATON_LAYOUT is the build's layout tool.
# Exit 0 on success, 77 (skipped) when not root, when X tools are missing or when tikmaraton is
# already installed on this machine, 1 otherwise.
# Every step and check: tests/harness/tikharness/lab.py.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export PYTHONPATH="$HERE/../harness${PYTHONPATH:+:$PYTHONPATH}"
exec python3 -m tikharness.lab "$@"
