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

# Each edition of the list (as CMake wrote it) installs its program, desktop entry and metainfo;
# all of them share the icons.
mapfile -t editions < "$build/editions.txt"
[[ ${#editions[@]} -gt 0 ]] || fail "no editions in $build/editions.txt"
expected=$({
    for edition in "${editions[@]}"; do
        echo "bin/Velmarq$edition"
        echo "share/applications/com.velmarq.Velmarq$edition.desktop"
        echo "share/metainfo/com.velmarq.Velmarq$edition.metainfo.xml"
    done
    echo "share/icons/hicolor/16x16/apps/com.velmarq.Velmarq.png"
    echo "share/icons/hicolor/32x32/apps/com.velmarq.Velmarq.png"
} | sort)

cmake --install "$build" --prefix "$work/stage" > /dev/null
installed=$(cd "$work/stage" && find . -type f | sed 's|^\./||' | sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"
echo "ok: staging install holds the $(echo "$expected" | wc -l) expected files"

for desktop in "$work"/stage/share/applications/*.desktop; do
    desktop-file-validate "$desktop" || fail "$desktop"
done
echo "ok: desktop-file-validate"
appstreamcli validate --no-net "$work"/stage/share/metainfo/*.xml > "$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
for metainfo in "$work"/stage/share/metainfo/*.xml; do
    grep -q '<release version="1.00"' "$metainfo" || fail "$(basename "$metainfo") lacks release 1.00"
done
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
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)
[[ "$packaged" == "$expected" ]] || fail "packaged files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$packaged"))"
echo "ok: $(basename "$deb") with $(dpkg-deb -f "$deb" Depends)"
echo "4 passed, 0 failed"
