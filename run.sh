#!/usr/bin/env bash
# run.sh: installs what Tıkmaraton needs (Debian 12), builds it in build/ (Release) and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# shellcheck source=tools/setup.sh
source tools/setup.sh

section "Packages"
install_missing "${BUILD_PACKAGES[@]}"

section "Configure (build/, Release)"
forget_other_generator build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIK_TESTS=OFF

section "Build"
cmake --build build -j"$(nproc)"

section "Start"
if [[ -z ${QT_QPA_PLATFORM:-} && -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set): the game is built as" \
        "build/tikmaraton; start it from a desktop session." >&2
    exit 1
fi
exec build/tikmaraton
