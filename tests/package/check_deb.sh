#!/usr/bin/env bash
# Builds the Debian package the Debian way (dpkg-buildpackage from debian/) in a copy of the
# source tree, then checks it: lintian with no error and no warning, the desktop entry and the
# AppStream metainfo valid, the program setgid games in /usr/games, the files in their places.
#
# Usage: check_deb.sh SOURCE_DIR OUT_DIR
# The .deb files land in OUT_DIR (dpkg-buildpackage writes next to the source it builds, here
# OUT_DIR/tikmaraton). Exit 77 (skipped) when the build tools are missing.
set -euo pipefail

source_dir=$(cd "${1:?usage: check_deb.sh SOURCE_DIR OUT_DIR}" && pwd)
out_dir=${2:?usage: check_deb.sh SOURCE_DIR OUT_DIR}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in dpkg-buildpackage dh lintian appstreamcli desktop-file-validate; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool missing (packages dpkg-dev debhelper lintian appstream" \
            "desktop-file-utils)"
        exit 77
    }
done

# The sources only: never a build folder of the developer's.
rm -rf "$out_dir"
mkdir -p "$out_dir/tikmaraton"
out_dir=$(cd "$out_dir" && pwd)
copy=$out_dir/tikmaraton
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && xargs -0 cp -P --parents -t "$copy" --) 2>/dev/null ||
        true # files listed in the index but deleted in the work tree are left out
else
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
fi
[[ -f "$copy/debian/control" ]] || fail "the copy of the source has no debian/control"

echo "Building the package in $copy"
(cd "$copy" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$out_dir/build.log" 2>&1 || {
    tail -n 40 "$out_dir/build.log" >&2
    fail "dpkg-buildpackage failed (see $out_dir/build.log)"
}
version=$(cd "$copy" && dpkg-parsechangelog -S Version)
deb=$out_dir/tikmaraton_${version}_amd64.deb
dbgsym=$out_dir/tikmaraton-dbgsym_${version}_amd64.deb
[[ -s "$deb" ]] || fail "no $(basename "$deb") was produced"
[[ -s "$dbgsym" ]] || fail "no $(basename "$dbgsym") was produced"
project_version=$(sed -n 's/^project(tikmaraton VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ "$version" == "$project_version"* ]] ||
    fail "debian/changelog says $version, CMakeLists.txt $project_version"

echo "lintian $(basename "$deb") $(basename "$dbgsym"):"
lintian --fail-on error,warning "$deb" "$dbgsym" 2>&1 | grep -v 'running with root privileges' |
    tee "$out_dir/lintian.log" || true
if grep -q '^[EW]: ' "$out_dir/lintian.log"; then
    fail "lintian reports errors or warnings"
fi
echo "lintian: no error, no warning"

root=$out_dir/root
dpkg-deb -x "$deb" "$root"
for f in usr/games/tikmaraton \
    usr/share/man/man6/tikmaraton.6.gz \
    usr/share/doc/tikmaraton/copyright \
    usr/share/doc/tikmaraton/changelog.gz \
    usr/share/applications/tikmaraton.desktop \
    usr/share/applications/tikmaraton-sonuclar.desktop \
    usr/share/icons/hicolor/scalable/apps/tikmaraton.svg \
    usr/share/metainfo/io.github.tikmaraton.metainfo.xml; do
    [[ -s "$root/$f" ]] || fail "$f is missing from the package"
done
[[ ! -e "$root/usr/bin" ]] || fail "the package installs into /usr/bin"
[[ -d "$root/var/games/tikmaraton" ]] || fail "the package lacks /var/games/tikmaraton"

listing=$(dpkg-deb -c "$deb")
grep -Eq '^-rwxr-sr-x root/games .* \./usr/games/tikmaraton$' <<<"$listing" ||
    fail "the program is not setgid games: $(grep usr/games/tikmaraton <<<"$listing")"
file "$root/usr/games/tikmaraton" | grep -q ', stripped' || fail "the program is not stripped"

desktop=$root/usr/share/applications/tikmaraton.desktop
grep -q '^Categories=.*Education;' "$desktop" || fail "desktop entry lacks the Education category"
grep -q '^Categories=.*Game;' "$desktop" || fail "desktop entry lacks the Game category"
grep -q '^Name\[tr\]=Tıkmaraton$' "$desktop" || fail "desktop entry lacks the Turkish name"
grep -q '^Comment\[tr\]=' "$desktop" || fail "desktop entry lacks the Turkish comment"
grep -q '^Icon=tikmaraton$' "$desktop" || fail "desktop entry names another icon"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
# The teacher's report of the games: the same icon, in the Education menu.
report_entry=$root/usr/share/applications/tikmaraton-sonuclar.desktop
grep -q '^Name\[tr\]=Tıkmaraton Sonuçları$' "$report_entry" ||
    fail "the report's desktop entry lacks its Turkish name"
grep -q '^Exec=tikmaraton --report$' "$report_entry" ||
    fail "the report's desktop entry does not run tikmaraton --report"
grep -q '^Categories=Education;$' "$report_entry" ||
    fail "the report's desktop entry is not in the Education menu"
grep -q '^Icon=tikmaraton$' "$report_entry" || fail "the report's desktop entry names another icon"
desktop-file-validate "$report_entry" || fail "the report's desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.tikmaraton.metainfo.xml" ||
    fail "the AppStream metainfo does not validate"
head -c 600 "$root/usr/share/icons/hicolor/scalable/apps/tikmaraton.svg" | grep -q '<svg' ||
    fail "the icon is not an SVG document"

depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
[[ $depends == *fonts-liberation2* ]] || fail "fonts-liberation2 is not a dependency"
[[ $depends == *libqt6widgets6* ]] || fail "the Qt libraries are not dependencies"
[[ "$depends $recommends" == *qt6-wayland* ]] || fail "qt6-wayland is neither depended on nor recommended"
[[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "the section is not games"

echo "package ok: $(basename "$deb")"
