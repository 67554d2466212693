#!/usr/bin/env bash
# test.sh: installs what the build and the tests need (Debian 12), builds in build-test/ with
# AddressSanitizer and UBSan, and runs every test, the real-X play-through included.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

PACKAGES=(build-essential g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-liberation2 xvfb openbox xdotool x11-utils imagemagick clang libclang-rt-14-dev
    dpkg-dev file)
BUILD=build-test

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
        echo "test.sh: installing packages needs root; run as root or install sudo" >&2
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

section "Configure ($BUILD/, Debug, AddressSanitizer + UBSan)"
forget_other_generator "$BUILD"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIK_SANITIZE=ON -DTIK_TESTS=ON

section "Build"
cmake --build "$BUILD" -j"$(nproc)"

section "Tests"
cd "$BUILD"
ctest --output-on-failure

section "All tests passed"
