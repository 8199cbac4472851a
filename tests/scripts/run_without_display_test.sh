#!/usr/bin/env bash
# scripts/run on a machine without a display: it builds every program, then says what is missing
# and how to run the window or the command-line designer, and exits 1, before the window toolkit
# would abort. Run on a copy of the script in a folder of its own, with cmake and install-deps
# standing in, so that nothing is installed or built.
set -euo pipefail
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts" "$work/root/build/release/apps" "$work/bin"
cp "$source_root/scripts/run" "$work/root/scripts/run"
printf '#!/bin/sh\nexit 0\n' > "$work/root/scripts/install-deps"
printf '20\n30\n' > "$work/root/build/release/editions.txt"
# The window program itself: reaching it would be the failure this test looks for.
printf '#!/bin/sh\necho started >> "%s/started"\n' "$work" > "$work/root/build/release/apps/Velmarq20"
cat > "$work/bin/cmake" << STUB
#!/bin/sh
echo "cmake \$*" >> "$work/cmake.log"
STUB
chmod +x "$work/root/scripts/"* "$work/bin/cmake" "$work/root/build/release/apps/Velmarq20"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

status=0
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/bin:$PATH" \
    "$work/root/scripts/run") > "$work/out" 2> "$work/err" || status=$?
[[ $status -eq 1 ]] || fail "exit status $status, wanted 1; stderr: $(cat "$work/err")"
[[ ! -e "$work/started" ]] || fail "the window program was started without a display"
grep -q -- "--build --preset release --target velmarq-design Velmarq20 Velmarq30" "$work/cmake.log" ||
    fail "not every program was built: $(cat "$work/cmake.log")"
for wanted in "no display" "DISPLAY" "xvfb-run scripts/run 20" \
    "$work/root/build/release/apps/velmarq-design/velmarq-design --edition 20"; do
    grep -qF -- "$wanted" "$work/err" || fail "the message lacks \"$wanted\": $(cat "$work/err")"
done

# An edition that is not in the list is refused before anything is built.
rm -f "$work/cmake.log"
status=0
(cd "$work" && env -u DISPLAY PATH="$work/bin:$PATH" "$work/root/scripts/run" 40) \
    > /dev/null 2> "$work/err" || status=$?
[[ $status -eq 2 ]] || fail "an unknown edition gave status $status, wanted 2"
! grep -q -- "--build" "$work/cmake.log" || fail "an unknown edition was built"

# With a display the window is started.
status=0
(cd "$work" && DISPLAY=:99 PATH="$work/bin:$PATH" "$work/root/scripts/run") > /dev/null 2>&1 ||
    status=$?
[[ $status -eq 0 && -e "$work/started" ]] || fail "with a display the window was not started"
echo "scripts/run without a display: ok"
