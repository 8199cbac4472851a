#!/usr/bin/env bash
# Smoke test on a real X display (Xvfb, Qt's xcb platform, real input events by xdotool):
# each installed program shows its main window with its caption, the window class of its desktop
# entry and a 373 x 260 client area at 96 dpi, answers a click on Calculate, writes Output.txt
# from a click on Generate_Report, and ends when its window is closed.
#   tests/display/smoke_test.sh PREFIX     every program installed in PREFIX/bin
set -euo pipefail
prefix="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
display_number=$((90 + RANDOM % 100))
export DISPLAY=":$display_number"

Xvfb "$DISPLAY" -screen 0 1024x768x24 -dpi 96 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
app=""
cleanup() {
    if [[ -n "$app" ]]; then kill "$app" 2> /dev/null || true; fi
    kill "$xvfb" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls `command` every 0.1 s for at most 10 s.
wait_for() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

check_program() {
    local program="$1" expected_r3="$2"
    local folder="$work/$program"
    mkdir -p "$folder"
    (cd "$folder" && exec env -u QT_QPA_PLATFORM "$prefix/bin/$program" > "$folder/log" 2>&1) &
    app=$!

    local window
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Velmarq ') ||
        fail "$program showed no main window"
    local title
    title=$(xdotool getwindowname "$window")
    [[ "$title" == Velmarq* && "$title" == *2026* ]] || fail "$program caption: $title"

    # A dock groups the window with its launcher by WM_CLASS: both halves, instance and class,
    # are the desktop entry's StartupWMClass.
    local desktop="$prefix/share/applications/com.velmarq.$program.desktop" wm_class startup_class
    startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
    wm_class=$(xprop -id "$window" WM_CLASS)
    [[ -n "$startup_class" && "$wm_class" == "WM_CLASS(STRING) = \"$startup_class\", \"$startup_class\"" ]] ||
        fail "$program window has $wm_class; $desktop has StartupWMClass=$startup_class"

    # The X window holds the menu bar over the 373 x 260 client area.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local menu=$((HEIGHT - 260))
    [[ "$WIDTH" -eq 373 && "$menu" -ge 12 && "$menu" -le 40 ]] ||
        fail "$program window is ${WIDTH}x$HEIGHT, not a 373x260 client area below a menu bar"

    # Calculate sits at 136,232 (65 x 17) in the client area; Generate_Report is the second
    # item of the menu bar.
    xdotool mousemove --window "$window" $((136 + 32)) $((menu + 232 + 8)) click 1
    sleep 0.3
    xdotool mousemove --window "$window" 140 $((menu / 2)) click 1
    wait_for test -s "$folder/Output.txt" || fail "$program wrote no Output.txt"
    grep -q "^Elev = 0"$'\r'"$" "$folder/Output.txt" || fail "$program report lacks the entries"
    grep -q "^R3 = $expected_r3 Ohms"$'\r'"$" "$folder/Output.txt" ||
        fail "$program report shows no results after Calculate: $(tr -d '\r' < "$folder/Output.txt")"

    /usr/bin/python3 "$here/close_window.py" "$window"  # Debian's, which has python3-xlib
    wait_for bash -c "! kill -0 $app 2> /dev/null" || fail "$program did not end when its window closed"
    wait "$app" || fail "$program exited with status $?"
    app=""
    echo "ok: $program (class $startup_class, ${WIDTH}x$HEIGHT, menu bar $menu px, report $(stat -c %s "$folder/Output.txt") bytes)"
}

# R3 after one Calculate on the initial entries, program by program. Every installed program
# must have its figure here, and every program here must be installed.
declare -A expected_r3=([Velmarq20]="3420." [Velmarq30]="1813.")
# The windowed programs are those with a desktop entry; velmarq-design, on the command line,
# has none and is tested apart.
programs=()
for entry in "$prefix"/share/applications/*.desktop; do
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [[ -x "$prefix/bin/$program" ]] || fail "$(basename "$entry") starts $program, not installed"
    programs+=("$program")
done
for program in "${!expected_r3[@]}"; do
    [[ -x "$prefix/bin/$program" ]] || fail "$program is not installed in $prefix/bin"
done
for program in "${programs[@]}"; do
    [[ -n "${expected_r3[$program]:-}" ]] ||
        fail "$program has no expected R3 in $0: add the figure of its initial entries"
    check_program "$program" "${expected_r3[$program]}"
done
echo "${#programs[@]} passed, 0 failed"
