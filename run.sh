#!/usr/bin/env bash
# run.sh: installs what Tıkmaraton needs (Debian 12), builds it in build/ (Release) and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

PACKAGES=(build-essential g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-liberation2)

section() { printf '\n==== %s ====\n' "$*"; }

installed() {
    local status
    status=$(dpkg -s "$1" 2>/dev/null) || return 1
    [[ $status == *"Status: install ok installed"* ]]
}

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "run.sh: installing packages needs root; run as root or install sudo" >&2
        exit 1
    fi
}

install_missing() {
    local missing=() package
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    if ((${#missing[@]} == 0)); then
        echo "All packages are installed."
        return 0
    fi
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# A build folder configured with another generator cannot be re-configured with Ninja.
forget_other_generator() {
    local cache=$1/CMakeCache.txt
    if [[ -f $cache ]] && ! [[ $(<"$cache") == *"CMAKE_GENERATOR:INTERNAL=Ninja"* ]]; then
        rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
    fi
}

section "Packages"
install_missing "${PACKAGES[@]}"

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
