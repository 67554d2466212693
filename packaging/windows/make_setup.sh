#!/usr/bin/env bash
# make_setup.sh: the Windows installer from the portable folder, with NSIS (tikmaraton.nsi).
#
# Usage: make_setup.sh <portable folder> <TikmaratonSetup.exe> <icon .ico> <version> <out .exe>
# packaging/windows/build.sh runs it; ./test-windows.sh also makes a newer version with it, to
# install over the first.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
(($# == 5)) || {
    echo "usage: $0 <portable folder> <TikmaratonSetup.exe> <icon> <version> <out .exe>" >&2
    exit 2
}
FOLDER=$(cd "$1" && pwd)
VERSION=$4
OUT=$(realpath -m "$5")
[[ $VERSION =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || {
    echo "make_setup.sh: the version must be three numbers, not '$VERSION'" >&2
    exit 2
}

# The program's own files, each by name: the uninstaller removes these and nothing else.
files=$(mktemp --suffix=.nsh)
trap 'rm -f "$files"' EXIT
{
    echo '!macro TIK_DELETE_FILES'
    (cd "$FOLDER" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | while read -r path; do
        # shellcheck disable=SC2016 # $INSTDIR is NSIS's, not the shell's
        printf '    Delete "$INSTDIR\\%s"\n' "${path//\//\\}"
    done
    echo '!macroend'
} >"$files"

rm -f "$OUT"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DFOLDER="$FOLDER" \
    -DSETUP_EXE="$(realpath "$2")" -DICON="$(realpath "$3")" -DFILES="$files" \
    -DOUTFILE="$OUT" "$HERE/tikmaraton.nsi"
echo "$(basename "$OUT"): version $VERSION, $(stat -c %s "$OUT") bytes"
