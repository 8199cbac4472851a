#!/usr/bin/env bash
# Times velmarq-design's Monte Carlo as a whole process, a million boards on one thread and on
# eight side by side in each round, and ten million on eight; with the peak resident memory, and
# a check that the two thread counts print the same bytes.
#   bench/core/monte_carlo_process.sh [BUILD_DIR [ROUNDS]]
# Prints the median of ROUNDS (default 5) of each; the figures go into docs/performance.md.
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-5}"
program="$build/apps/velmarq-design/velmarq-design"
[[ -x "$program" ]] || { echo "no $program: build the release preset first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
board=(--edition 20 --series E96 --distribution normal --limit 0.5hPa --format json)

# GNU time's elapsed seconds and peak resident kilobytes of one run.
measure() { # OUTPUT ARGS...
    local output="$1"
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$program" "$@" > "$output"
    cat "$work/time"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

for ((round = 0; round < rounds; ++round)); do
    measure "$work/one.json" "${board[@]}" --boards 1000000 --threads 1 >> "$work/one"
    measure "$work/eight.json" "${board[@]}" --boards 1000000 --threads 8 >> "$work/eight"
    measure /dev/null "${board[@]}" --boards 10000000 --threads 8 >> "$work/ten"
    measure /dev/null --edition 20 --series E96 >> "$work/design"
done
cmp -s "$work/one.json" "$work/eight.json" && same=yes || same=NO
report() { # LABEL FILE
    echo "$1 $(cut -d' ' -f1 "$2" | median) s, peak RSS $(cut -d' ' -f2 "$2" | median) KiB"
}
report "1,000,000 boards, 1 thread: " "$work/one"
report "1,000,000 boards, 8 threads:" "$work/eight"
report "10,000,000 boards, 8 threads:" "$work/ten"
report "one design, no Monte Carlo: " "$work/design"
echo "the same JSON on 1 and 8 threads: $same"
