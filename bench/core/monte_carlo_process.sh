#!/usr/bin/env bash
# Times velmarq-design's Monte Carlo as a whole process, a million boards on one thread and on
# eight side by side in each round, and ten million on eight; with the peak resident memory, and
# a check that the two thread counts print the same bytes.
#   bench/core/monte_carlo_process.sh [BUILD_DIR [ROUNDS]]
# Prints the median of ROUNDS (default 5) of each; the figures go into docs/performance.md.
set -euo pipefail
# shellcheck source=bench/core/process_timing.sh
source "$(dirname "$0")/process_timing.sh" "$@"
board=(--edition 20 --series E96 --distribution normal --limit 0.5hPa --format json)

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
