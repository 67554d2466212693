# tools/setup.sh: shell helpers shared by run.sh and test.sh (sourced, not run).
# shellcheck shell=bash

# The packages the game needs to build and run on Debian 12.
# shellcheck disable=SC2034 # used by the scripts that source this file
BUILD_PACKAGES=(build-essential g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev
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
        echo "$(basename "$0"): installing packages needs root; run as root or install sudo" >&2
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
