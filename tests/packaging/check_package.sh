#!/usr/bin/env bash
# Checks what the project installs: a staging install holds exactly the expected files (one
# program, desktop entry and metainfo per edition, a manual page per man/*.1, the icons and the
# package documents), the desktop entries and AppStream metainfo validate and compose, the
# icons have their sizes, and the Debian package carries the same files with version 1.00 and
# passes lintian without an error or a warning.
#   tests/packaging/check_package.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ -s "$build/editions.txt" ]] || fail "$build/editions.txt is missing: configure the build first"
mapfile -t editions < "$build/editions.txt"
icon=share/icons/hicolor
expected=$(
    for edition in "${editions[@]}"; do
        echo "bin/Velmarq$edition"
        echo "share/applications/com.velmarq.Velmarq$edition.desktop"
        echo "share/metainfo/com.velmarq.Velmarq$edition.metainfo.xml"
    done
    echo "bin/velmarq-design"
    for page in "$source_dir"/man/*.1; do echo "share/man/man1/$(basename "$page").gz"; done
    for size in 16 32 64 128 256; do echo "$icon/${size}x$size/apps/com.velmarq.Velmarq.png"; done
    echo "$icon/scalable/apps/com.velmarq.Velmarq.svg"
    echo "share/doc/velmarq/changelog.gz"
    echo "share/doc/velmarq/copyright"
)
# In the C locale's order, as the listings below are sorted.
expected=$(LC_ALL=C sort <<< "$expected")
stage="$work/stage"

cmake --install "$build" --prefix "$stage" > /dev/null
installed=$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"
echo "ok: staging install holds the $(echo "$expected" | wc -l) expected files for editions ${editions[*]}"

[[ "$("$stage/bin/velmarq-design" --version)" == "velmarq-design 1.00" ]] ||
    fail "the installed velmarq-design does not run"
echo "ok: the installed velmarq-design runs"

for desktop in "$stage"/share/applications/*.desktop; do
    desktop-file-validate "$desktop" || fail "$desktop"
done
echo "ok: desktop-file-validate"

appstreamcli validate --pedantic --no-net "$stage"/share/metainfo/*.xml > "$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.log")"
for edition in "${editions[@]}"; do
    grep -q '<release version="1.00"' "$stage/share/metainfo/com.velmarq.Velmarq$edition.metainfo.xml" ||
        fail "metainfo of Velmarq$edition lacks release 1.00"
done
echo "ok: appstreamcli validate --pedantic"

# What a software centre's catalogue would take from the package: every component, with its
# icon, and no error or warning.
appstreamcli compose --no-net --no-color --print-report=full --prefix=/ --origin=velmarq \
    --result-root="$work/compose" "$stage" > "$work/compose.log" 2>&1 ||
    fail "appstreamcli compose: $(cat "$work/compose.log")"
! grep -E '^ *[EW]: ' "$work/compose.log" || fail "appstreamcli compose: $(cat "$work/compose.log")"
catalogue=$(zcat "$work"/compose/share/swcatalog/xml/velmarq.xml.gz)
for edition in "${editions[@]}"; do
    grep -q "<id>com.velmarq.Velmarq$edition</id>" <<< "$catalogue" ||
        fail "the composed catalogue lacks Velmarq$edition"
    ls "$work"/compose/share/swcatalog/icons/velmarq/128x128/com.velmarq.Velmarq"$edition".png > /dev/null ||
        fail "the composed catalogue has no 128x128 icon of Velmarq$edition"
done
echo "ok: appstreamcli compose"

for size in 16 32; do
    description=$(file -b "$stage/$icon/${size}x$size/apps/com.velmarq.Velmarq.png")
    [[ "$description" == "PNG image data, $size x $size, 4-bit colormap"* ]] ||
        fail "icon $size: $description"
done
for size in 64 128 256; do
    description=$(file -b "$stage/$icon/${size}x$size/apps/com.velmarq.Velmarq.png")
    [[ "$description" == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
        fail "icon $size: $description"
done
description=$(file -b "$stage/$icon/scalable/apps/com.velmarq.Velmarq.svg")
[[ "$description" == "SVG Scalable Vector Graphics image"* ]] || fail "scalable icon: $description"
echo "ok: icons of 16 colours at 16x16 and 32x32, RGBA at 64 to 256, and an SVG"

for page in "$stage"/share/man/man1/*.gz; do
    [[ "$(file -b "$page")" == "gzip compressed data, max compression, from Unix"* ]] ||
        fail "$page is not compressed with gzip -9n: $(file -b "$page")"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
    [[ -z "$warnings" ]] || fail "man $(basename "$page"): $warnings"
done
echo "ok: manual pages $(cd "$stage/share/man/man1" && echo *)"

(cd "$build" && cpack -B "$work/package" > "$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
[[ "$(dpkg-deb -f "$deb" Version)" == "1.00" ]] || fail "package version $(dpkg-deb -f "$deb" Version)"
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
[[ "$packaged" == "$expected" ]] || fail "packaged files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$packaged"))"
echo "ok: $(basename "$deb") with $(dpkg-deb -f "$deb" Depends)"

# Every tag is shown; an error or a warning fails.
status=0
lintian --info --display-info --pedantic --fail-on error,warning "$deb" > "$work/lintian.raw" 2>&1 ||
    status=$?
grep -v '^running with root privileges' "$work/lintian.raw" > "$work/lintian.log" || true
[[ "$status" -eq 0 ]] || fail "lintian:"$'\n'"$(cat "$work/lintian.log")"
if [[ -s "$work/lintian.log" ]]; then
    echo "ok: lintian reports no error or warning:"$'\n'"$(cat "$work/lintian.log")"
else
    echo "ok: lintian reports nothing"
fi
echo "8 passed, 0 failed"
