#!/usr/bin/env bash
# Counts the heap allocations a sweep's row costs in the steady state: each sweep is run under
# heaptrack at two lengths, and the difference of the two counts, divided by the rows between
# them, is what a row costs once the run has warmed up (its buffers, the output's, the threads').
#   bench/core/sweep_allocations.sh [BUILD_DIR [OLD_PROGRAM]]
# With OLD_PROGRAM (a velmarq-design of an earlier build) the same sweeps are counted for it too.
# One thread, CSV to /dev/null; the figures go into docs/performance.md.
set -euo pipefail
build="${1:-build/release}"
old="${2:-}"
program="$build/apps/velmarq-design/velmarq-design"
for tool in "$program" ${old:+"$old"}; do
    [[ -x "$tool" ]] || { echo "no $tool: build the release preset first" >&2; exit 1; }
done
command -v heaptrack > /dev/null || { echo "heaptrack is needed (apt-get install heaptrack)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The allocation calls of one run.
calls() { # PROGRAM ARGS...
    rm -f "$work"/run.*
    heaptrack -o "$work/run" "$@" --threads 1 --format csv > /dev/null 2>&1 || (($? == 1))
    heaptrack_print "$work"/run.* 2> /dev/null | awk '/^calls to allocation functions:/ {print $5}'
}
# Allocations a row between the sweep of 1000 high volts at 100 and at 200 elevations.
per_row() { # PROGRAM ARGS...
    local short long
    short=$(calls "$@" --elevation 0:990:10 --hi-volt 5:9.995:0.005)
    long=$(calls "$@" --elevation 0:1990:10 --hi-volt 5:9.995:0.005)
    awk -v a="$short" -v b="$long" 'BEGIN {printf "%.2f", (b - a) / 100000}'
}

echo "| Sweep (one thread, CSV), allocations a row | velmarq-design |${old:+ the build before |}"
echo "|---|---|${old:+---|}"
for series in "" E24; do
    label="without \`--series\`"
    args=(--edition 20)
    if [[ -n "$series" ]]; then
        label="\`--series $series\`"
        args+=(--series "$series")
    fi
    printf '| %s | %s |' "$label" "$(per_row "$program" "${args[@]}")"
    if [[ -n "$old" ]]; then printf ' %s |' "$(per_row "$old" "${args[@]}")"; fi
    echo
done
