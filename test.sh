#!/usr/bin/env bash
# test.sh: installs what the build and the tests need (Debian 12), builds in build-test/ with
# AddressSanitizer and UBSan, and runs every test, the real-X play-through included, as many at
# once as the machine has cores (TIK_TEST_JOBS=N to choose); CTest runs alone the few that need
# the machine to themselves.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

BUILD=build-test

# shellcheck source=tools/setup.sh
source tools/setup.sh

# Beyond the build: the real-X play-through under its desktops (dbus-x11 makes the no-bus start
# real), the Wayland smoke test, the fuzzer, the Debian package and its lab install, and the
# FUSE lab share of tests/harness (python3-fusepy, fuse3), LibreOffice Calc opening the games'
# history, and headless Chromium opening the teacher's report (poppler-utils turns its print into
# pictures to look at).
PACKAGES=("${BUILD_PACKAGES[@]}" xvfb openbox xdotool x11-utils imagemagick clang
    libclang-rt-14-dev dpkg-dev file xfwm4 xfce4-panel tint2 dbus dbus-x11 weston qt6-wayland
    debhelper lintian appstream desktop-file-utils x11-xserver-utils python3-fusepy fuse3 wmctrl
    libreoffice-calc chromium poppler-utils xserver-xorg-core xserver-xorg-video-dummy xinput
    python3-pyatspi at-spi2-core cinnamon)

section "Packages"
install_missing "${PACKAGES[@]}"

section "Configure ($BUILD/, Debug, AddressSanitizer + UBSan)"
forget_other_generator "$BUILD"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIK_SANITIZE=ON -DTIK_TESTS=ON

section "Build"
cmake --build "$BUILD" -j"$(nproc)"

section "Tests"
cd "$BUILD"
ctest --output-on-failure -j"${TIK_TEST_JOBS:-$(nproc)}"

section "All tests passed"
