#!/usr/bin/env bash
# Checks what the project installs: a staging install holds exactly the expected files, the
# desktop entries and AppStream metainfo validate, the icons are 16-colour 16x16 and 32x32
# images, and the Debian package carries the same files with version 1.00.
#   tests/packaging/check_package.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# In the C locale's order, as the listings below are sorted.
expected="bin/Velmarq20
bin/Velmarq30
bin/velmarq-design
share/applications/com.velmarq.Velmarq20.desktop
share/applications/com.velmarq.Velmarq30.desktop
share/icons/hicolor/16x16/apps/com.velmarq.Velmarq.png
share/icons/hicolor/32x32/apps/com.velmarq.Velmarq.png
share/man/man1/velmarq-design.1
share/metainfo/com.velmarq.Velmarq20.metainfo.xml
share/metainfo/com.velmarq.Velmarq30.metainfo.xml"

cmake --install "$build" --prefix "$work/stage" > /dev/null
installed=$(cd "$work/stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"
echo "ok: staging install holds the $(echo "$expected" | wc -l) expected files"

[[ "$("$work/stage/bin/velmarq-design" --version)" == "velmarq-design 1.00" ]] ||
    fail "the installed velmarq-design does not run"
groff -man -ww -z "$work/stage/share/man/man1/velmarq-design.1" 2> "$work/groff.log" &&
    [[ ! -s "$work/groff.log" ]] || fail "man page: $(cat "$work/groff.log")"
echo "ok: the installed velmarq-design runs and its man page formats without warnings"

for desktop in "$work"/stage/share/applications/*.desktop; do
    desktop-file-validate "$desktop" || fail "$desktop"
done
echo "ok: desktop-file-validate"
appstreamcli validate --no-net "$work"/stage/share/metainfo/*.xml > "$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
grep -q '<release version="1.00"' "$work"/stage/share/metainfo/com.velmarq.Velmarq20.metainfo.xml ||
    fail "metainfo lacks release 1.00"
echo "ok: appstreamcli validate"

for size in 16 32; do
    description=$(file -b "$work/stage/share/icons/hicolor/${size}x$size/apps/com.velmarq.Velmarq.png")
    [[ "$description" == "PNG image data, $size x $size, 4-bit colormap"* ]] ||
        fail "icon $size: $description"
done
echo "ok: icons of 16 colours, 16x16 and 32x32"

(cd "$build" && cpack -B "$work/package" > "$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
[[ "$(dpkg-deb -f "$deb" Version)" == "1.00" ]] || fail "package version $(dpkg-deb -f "$deb" Version)"
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
[[ "$packaged" == "$expected" ]] || fail "packaged files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$packaged"))"
echo "ok: $(basename "$deb") with $(dpkg-deb -f "$deb" Depends)"
echo "5 passed, 0 failed"
