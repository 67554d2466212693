#!/usr/bin/env bash
# packaging/windows/build.sh: the Windows build, made on Debian 12 (as root).
#
# 1. Qt for Windows, once: Debian's own source of the Qt the Linux build uses (apt-get source
#    qt6-base, the same version as qt6-base-dev), cross-built with mingw-w64 (posix threads) and
#    Debian's Qt as the host tools: Core, Gui, Widgets and Test, the Windows and offscreen
#    platform plugins, nothing else. It lands in a cache folder outside the repository
#    ($TIK_WINDOWS_CACHE, default /var/cache/tikmaraton-win) that later runs reuse.
# 2. The game: the host tools it needs (the icon writer; for ./test-windows.sh the layout tool and
#    the Linux score-file test) built natively in build-windows/host/, the game and its unit tests
#    cross-built in build-windows/cross/.
# 3. The portable folder build-windows/Tikmaraton/ (Tikmaraton.exe, the Qt DLLs, the Windows
#    platform plugin, the compiler's runtime DLLs, nothing else) and build-windows/Tikmaraton.zip.
# 4. The installer build-windows/Tikmaraton-<version>-setup.exe (NSIS, make_setup.sh): the
#    portable folder's files and TikmaratonSetup.exe, which gives %ProgramData%\Tikmaraton its
#    rights.
set -euo pipefail
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$REPO"

CACHE=${TIK_WINDOWS_CACHE:-/var/cache/tikmaraton-win}
OUT=$REPO/build-windows
MINGW=x86_64-w64-mingw32
TOOLCHAIN=$REPO/packaging/windows/mingw64.cmake
JOBS=${TIK_JOBS:-$(nproc)} # at most this many compile jobs at once

# shellcheck source=tools/setup.sh
source tools/setup.sh

die() {
    echo "build.sh: $*" >&2
    exit 1
}

section "Packages"
install_missing "${BUILD_PACKAGES[@]}" mingw-w64 g++-mingw-w64-x86-64-posix dpkg-dev zip nsis

QT_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev)
QT_UPSTREAM=${QT_VERSION%-*}
QT_SOURCE=$CACHE/qt6-base-$QT_UPSTREAM
QT_BUILD=$CACHE/qt-build
QT_PREFIX=$CACHE/qt6-mingw64

# What Qt is configured with; a change of these (or of the Qt version) builds Qt again.
QT_OPTIONS=(-release -shared -xplatform win32-g++ -qt-host-path /usr
    -nomake tests -nomake examples -no-pch
    -no-opengl -no-dbus -no-icu -no-zstd -no-openssl
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -qt-doubleconversion
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
    -no-feature-printsupport -no-feature-vulkan -no-feature-direct2d -no-feature-directwrite
    -no-feature-androiddeployqt -no-feature-windeployqt
    -no-feature-tabletevent) # Debian's source leaves out the Wintab headers tablets need
QT_STAMP="$QT_VERSION ${QT_OPTIONS[*]} $(sha256sum "$TOOLCHAIN" | cut -c1-16)"

# A deb-src entry beside each Debian archive entry already configured, so apt-get source works.
add_source_entries() {
    local list=/etc/apt/sources.list.d/tikmaraton-deb-src.sources
    [[ -e $list ]] && return 0
    local found=0 file
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -e $file ]] || continue
        grep -q 'deb.debian.org\|debian-security' "$file" || continue
        sed -e 's/^Types:.*/Types: deb-src/' "$file" >>"$list"
        printf '\n' >>"$list"
        found=1
    done
    if [[ -e /etc/apt/sources.list ]] && grep -q '^deb ' /etc/apt/sources.list; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            >/etc/apt/sources.list.d/tikmaraton-deb-src.list
        found=1
    fi
    ((found)) || die "no Debian archive entry in /etc/apt to add a source entry beside"
    apt-get update -qq
}

build_qt() {
    if [[ -f $QT_PREFIX/.built && "$(cat "$QT_PREFIX/.built")" == "$QT_STAMP" ]]; then
        echo "Qt for Windows $QT_UPSTREAM: reused from $QT_PREFIX"
        return 0
    fi
    local started=$SECONDS
    mkdir -p "$CACHE"
    if [[ ! -d $QT_SOURCE ]]; then
        if ! (cd "$CACHE" && apt-get source --print-uris "qt6-base=$QT_VERSION" >/dev/null 2>&1); then
            add_source_entries
        fi
        (cd "$CACHE" && apt-get source -qq "qt6-base=$QT_VERSION")
    fi
    # A build folder left by an earlier run is configured again: only what changed is rebuilt.
    rm -rf "$QT_PREFIX" "$QT_BUILD/CMakeCache.txt" "$QT_BUILD/CMakeFiles"
    mkdir -p "$QT_BUILD"
    (cd "$QT_BUILD" && "$QT_SOURCE/configure" -prefix "$QT_PREFIX" "${QT_OPTIONS[@]}" -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$CACHE/qt-configure.log" 2>&1 ||
        die "Qt's configure failed: see $CACHE/qt-configure.log"
    cmake --build "$QT_BUILD" --parallel "$JOBS"
    cmake --install "$QT_BUILD" >/dev/null
    printf '%s' "$QT_STAMP" >"$QT_PREFIX/.built"
    echo "Qt for Windows $QT_UPSTREAM built in $((SECONDS - started)) s"
}

section "Qt $QT_UPSTREAM for Windows ($CACHE)"
build_qt

section "Host tools (build-windows/host/)"
started=$SECONDS
cmake -S . -B "$OUT/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIK_TESTS=ON >/dev/null
cmake --build "$OUT/host" -j"$JOBS" --target write_icon tikmaraton-layout test_file_layer
"$OUT/host/write_icon" "$OUT/tikmaraton.ico"

section "The game for Windows (build-windows/cross/)"
cmake -S . -B "$OUT/cross" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIK_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_PREFIX_PATH="$QT_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DTIK_WINDOWS_ICON="$OUT/tikmaraton.ico" >/dev/null
cmake --build "$OUT/cross" -j"$JOBS"
echo "The game built in $((SECONDS - started)) s"

section "Portable folder (build-windows/Tikmaraton/)"
FOLDER=$OUT/Tikmaraton
rm -rf "$FOLDER" "$OUT/Tikmaraton.zip"
mkdir -p "$FOLDER/platforms"
runtime() { "$MINGW-g++-posix" -print-file-name="$1"; }
cp "$OUT/cross/Tikmaraton.exe" "$FOLDER/"
cp "$QT_PREFIX"/bin/Qt6{Core,Gui,Widgets}.dll "$FOLDER/"
cp "$QT_PREFIX/plugins/platforms/qwindows.dll" "$FOLDER/platforms/"
cp "$(runtime libgcc_s_seh-1.dll)" "$(runtime libstdc++-6.dll)" "$(runtime libwinpthread-1.dll)" \
    "$FOLDER/"
"$MINGW-strip" --strip-unneeded "$FOLDER"/*.exe "$FOLDER"/*.dll "$FOLDER"/platforms/*.dll

# Every DLL the folder's files import is in the folder or is part of Windows.
check_imports() {
    local file dll lacking=0
    for file in "$FOLDER"/*.exe "$FOLDER"/*.dll "$FOLDER"/platforms/*.dll "$@"; do
        while read -r dll; do
            [[ -e $FOLDER/$dll ]] && continue
            case ${dll,,} in
            api-ms-win-* | kernel32.dll | user32.dll | gdi32.dll | shell32.dll | ole32.dll | \
                oleaut32.dll | advapi32.dll | comdlg32.dll | winmm.dll | ws2_32.dll | \
                msvcrt.dll | uxtheme.dll | dwmapi.dll | imm32.dll | version.dll | \
                netapi32.dll | userenv.dll | mpr.dll | shlwapi.dll | setupapi.dll | \
                dwrite.dll | d3d9.dll | d3d11.dll | dxgi.dll | wtsapi32.dll | authz.dll | \
                comctl32.dll | secur32.dll | crypt32.dll | bcrypt.dll | ntdll.dll | \
                shcore.dll | winspool.drv | rpcrt4.dll | opengl32.dll) ;;
            *)
                echo "$(basename "$file") needs $dll, which the folder lacks" >&2
                lacking=1
                ;;
            esac
        done < <("$MINGW-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
    done
    ((lacking == 0)) || die "the portable folder is incomplete"
}
# The installer's helper runs from the program folder, with its DLLs.
SETUP_EXE=$OUT/TikmaratonSetup.exe
"$MINGW-strip" --strip-unneeded -o "$SETUP_EXE" "$OUT/cross/TikmaratonSetup.exe"
check_imports "$SETUP_EXE"
(cd "$OUT" && zip -qr -X Tikmaraton.zip Tikmaraton)
ls -l "$FOLDER" "$FOLDER/platforms"
echo "Tikmaraton.zip: $(stat -c %s "$OUT/Tikmaraton.zip") bytes"

VERSION=$(sed -n 's/^project(tikmaraton VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
section "Installer (build-windows/Tikmaraton-$VERSION-setup.exe)"
rm -f "$OUT"/Tikmaraton-*-setup.exe
packaging/windows/make_setup.sh "$FOLDER" "$SETUP_EXE" "$OUT/tikmaraton.ico" "$VERSION" \
    "$OUT/Tikmaraton-$VERSION-setup.exe"
