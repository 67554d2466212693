#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a temporary root and checks it.
set -euo pipefail

build_dir=${1:?usage: check_deb.sh BUILD_DIR}
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb missing"; exit 77; }
command -v dpkg-shlibdeps >/dev/null || { echo "SKIP: dpkg-shlibdeps missing (dpkg-dev)"; exit 77; }

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build_dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$build_dir/cpack.log"; fail "cpack failed"; }
deb=$(ls -t "$build_dir"/tikmaraton_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was produced"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

for f in usr/bin/tikmaraton \
         usr/share/applications/tikmaraton.desktop \
         usr/share/icons/hicolor/scalable/apps/tikmaraton.svg \
         usr/share/metainfo/io.github.tikmaraton.metainfo.xml; do
    [ -s "$root/$f" ] || fail "$f is missing from the package"
done
[ -x "$root/usr/bin/tikmaraton" ] || fail "the program is not executable"

desktop="$root/usr/share/applications/tikmaraton.desktop"
grep -q '^Categories=.*Education;' "$desktop" || fail "desktop entry lacks the Education category"
grep -q '^Categories=.*Game;' "$desktop" || fail "desktop entry lacks the Game category"
grep -q '^Name\[tr\]=Tıkmaraton$' "$desktop" || fail "desktop entry lacks the Turkish name"
grep -q '^Comment\[tr\]=' "$desktop" || fail "desktop entry lacks the Turkish comment"
grep -q '^Icon=tikmaraton$' "$desktop" || fail "desktop entry names another icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
fi

head -c 600 "$root/usr/share/icons/hicolor/scalable/apps/tikmaraton.svg" | grep -q '<svg' \
    || fail "the icon is not an SVG document"
grep -q '<launchable type="desktop-id">tikmaraton.desktop</launchable>' \
    "$root/usr/share/metainfo/io.github.tikmaraton.metainfo.xml" || fail "metainfo lacks its launchable"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in *fonts-liberation2*) ;; *) fail "fonts-liberation2 is not a dependency" ;; esac
case "$depends" in *libqt6widgets6*) ;; *) fail "the Qt libraries are not dependencies" ;; esac

echo "package ok: $(basename "$deb")"
