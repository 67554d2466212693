#!/usr/bin/env bash
# test-windows.sh: builds the Windows program (packaging/windows/build.sh: Qt for Windows once,
# into a cache folder, then the game, its portable folder and its installer), runs its unit
# tests under Wine and plays it under Wine in Xvfb (tests/windows/run_wine.sh): from the
# portable folder, and installed silently into a fresh prefix, then installed over with a newer
# version and uninstalled silently (the scenario "installed"). Debian 12, as root.
#
# Usage: ./test-windows.sh [--no-build]
#   --no-build  test the portable folder already built in build-windows/ (or the one named by
#               TIK_WINDOWS_FOLDER, with TIK_LAYOUT_TOOL the host build's tikmaraton-layout)
# Not part of .ci/run nor of test.sh: the first build of Qt for Windows takes about an hour.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
REPO=$(pwd)

# shellcheck source=tools/setup.sh
source tools/setup.sh

BUILD=$REPO/build-windows
FOLDER=${TIK_WINDOWS_FOLDER:-$BUILD/Tikmaraton}
LAYOUT_TOOL=${TIK_LAYOUT_TOOL:-$BUILD/host/tikmaraton-layout}
WORK=$BUILD/wine-e2e
BUILD_IT=1
case ${1:-} in
--no-build) BUILD_IT=0 ;;
"") ;;
*)
    echo "usage: $0 [--no-build]" >&2
    exit 2
    ;;
esac

die() {
    echo "test-windows.sh: $*" >&2
    exit 1
}

# Wine (the 64-bit loader), and the play-through's X server, window manager and tools.
# NSIS for the newer installer the upgrade is tested with.
PACKAGES=(wine wine64 xvfb openbox xdotool x11-utils x11-xkb-utils imagemagick nsis)

section "Packages"
install_missing "${PACKAGES[@]}"

FIGURES=()
if ((BUILD_IT)); then
    section "Build (packaging/windows/build.sh)"
    [[ -x packaging/windows/build.sh ]] || die "no packaging/windows/build.sh"
    started=$SECONDS
    packaging/windows/build.sh
    FIGURES+=("build.sh: $((SECONDS - started)) s")
    [[ ! -f $BUILD/Tikmaraton.zip ]] ||
        FIGURES+=("Tikmaraton.zip: $(stat -c %s "$BUILD/Tikmaraton.zip") bytes")
fi
[[ -f $FOLDER/Tikmaraton.exe ]] || die "no Tikmaraton.exe in $FOLDER"
[[ -x $LAYOUT_TOOL ]] || die "no layout tool at $LAYOUT_TOOL"

# The cross-built unit tests, where build.sh registered them: run under Wine in a prefix of
# their own, offscreen.
tests_folder=""
for candidate in "$BUILD" "$BUILD/cross"; do
    [[ -f $candidate/CTestTestfile.cmake ]] && tests_folder=$candidate && break
done
if [[ -n $tests_folder ]]; then
    section "Unit tests under Wine ($tests_folder)"
    export WINEPREFIX=$BUILD/wine-ctest WINEARCH=win64
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        WINEDEBUG=-all timeout 600 env -u DISPLAY "$wine64" wineboot -i >/dev/null 2>&1 ||
            die "wineboot -i failed for $WINEPREFIX"
        # No X server: Wine's null display driver lets a test make windows all the same.
        WINEDEBUG=-all "$wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
            >/dev/null || die "could not choose Wine's null display driver"
        timeout 120 wineserver -w
    fi
    started=$SECONDS
    (cd "$tests_folder" && env -u DISPLAY ctest --output-on-failure)
    FIGURES+=("unit tests under Wine: $((SECONDS - started)) s")

    section "Linux and Windows processes appending to one folder (tests/windows/mixed_appends.sh)"
    runtime() { dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name="$1")"; }
    qt_bin=${TIK_WINDOWS_CACHE:-/var/cache/tikmaraton-win}/qt6-mingw64/bin
    WINE=$wine64 WINEDEBUG=-all DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=offscreen \
        WINEPATH="Z:$qt_bin;Z:$(runtime libstdc++-6.dll);Z:$(runtime libwinpthread-1.dll)" \
        env -u DISPLAY tests/windows/mixed_appends.sh "$BUILD/host/tests/test_file_layer" \
        "$tests_folder/tests/test_file_layer.exe" "$BUILD"
    wineserver -k 2>/dev/null || true
    unset WINEPREFIX WINEARCH WINEDLLOVERRIDES
fi

# The installer build.sh made, and a newer version of it (the next patch number) to install
# over it: the scenario "installed".
setups=("$BUILD"/Tikmaraton-*-setup.exe)
if [[ -z ${TIK_WINDOWS_FOLDER:-} && -f ${setups[0]} && -f $BUILD/TikmaratonSetup.exe ]]; then
    section "A newer installer, to install over the first"
    version=${setups[0]##*/Tikmaraton-}
    version=${version%-setup.exe}
    IFS=. read -r major minor patch <<<"$version"
    newer=$major.$minor.$((patch + 1))
    mkdir -p "$BUILD/upgrade"
    packaging/windows/make_setup.sh "$FOLDER" "$BUILD/TikmaratonSetup.exe" \
        "$BUILD/tikmaraton.ico" "$newer" "$BUILD/upgrade/Tikmaraton-$newer-setup.exe"
    export TIK_WINDOWS_SETUP=${setups[0]}
    export TIK_WINDOWS_SETUP_NEWER=$BUILD/upgrade/Tikmaraton-$newer-setup.exe
    FIGURES+=("$(basename "${setups[0]}"): $(stat -c %s "${setups[0]}") bytes")
else
    echo "No installer in $BUILD: the scenario \"installed\" is left out."
fi

section "Play-through under Wine (tests/windows/run_wine.sh)"
status=0
tests/windows/run_wine.sh "$FOLDER" "$LAYOUT_TOOL" "$WORK" || status=$?

section "Figures"
printf '%s\n' "${FIGURES[@]}"
[[ ! -f $WORK/wine/figures.txt ]] || cat "$WORK/wine/figures.txt"

case $status in
0) section "All Windows tests passed" ;;
77) die "the play-through was skipped: a tool is missing" ;;
*) die "the play-through under Wine failed (see $WORK/wine)" ;;
esac
