#!/usr/bin/env bash
# Counts the heap allocations a sweep's row costs in the steady state: each sweep is run under
# heaptrack at two lengths, and the difference of the two counts, divided by the rows between
# them, is what a row costs once the run has warmed up (its buffers, the output's, the threads').
#   bench/core/sweep_allocations.sh [BUILD_DIR [OLD_PROGRAM]]
# With OLD_PROGRAM (a velmarq-design of an earlier build) the same sweeps are counted for it too.
# The sweeps: the good one of docs/performance.md without a series and with one, with a given R3,
# one whose every row faults and one whose every row has a warning.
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
# Allocations a row between the sweep of 1000 high volts (HIGH) at 100 and at 200 elevations
# from FROM feet on.
per_row() { # FROM HIGH PROGRAM ARGS...
    local from="$1" high="$2" short long
    shift 2
    short=$(calls "$@" --elevation "$from:$((from + 990)):10" --hi-volt "$high")
    long=$(calls "$@" --elevation "$from:$((from + 1990)):10" --hi-volt "$high")
    awk -v a="$short" -v b="$long" 'BEGIN {printf "%.2f", (b - a) / 100000}'
}
row() { # LABEL FROM HIGH ARGS...
    local label="$1" from="$2" high="$3"
    shift 3
    printf '| %s | %s |' "$label" "$(per_row "$from" "$high" "$program" --edition 20 "$@")"
    if [[ -n "$old" ]]; then printf ' %s |' "$(per_row "$from" "$high" "$old" --edition 20 "$@")"; fi
    echo
}

good=5:9.995:0.005
echo "| Sweep (one thread, CSV), allocations a row | velmarq-design |${old:+ the build before |}"
echo "|---|---|${old:+---|}"
row "without \`--series\`" 0 "$good"
row "\`--series E24\`" 0 "$good" --series E24
row "\`--series E96 --r3 3k3+150\` (a third of the rows warned of the given R3)" 0 "$good" \
    --series E96 --r3 3k3+150
# Past the logarithm's limit at 145492 ft every row faults.
row "every row faulted (from 145500 ft)" 145500 "$good"
# A high volt above the 10 V that stage 2 can reach warns of it on every row.
row "every row warned (\`--hi-volt 10.005:15:0.005\`)" 0 10.005:15:0.005
