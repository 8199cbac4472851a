#!/usr/bin/env bash
# Times a 1,000,000-design sweep of velmarq-design as a whole process: to a CSV file, to
# /dev/null, and as JSON to /dev/null; and the peak resident memory of that sweep against a
# one-design run.
#   bench/core/sweep_process.sh [BUILD_DIR [ROUNDS]]
# Prints the median of ROUNDS (default 5) of each; the figures go into docs/performance.md.
set -euo pipefail
# shellcheck source=bench/core/process_timing.sh
source "$(dirname "$0")/process_timing.sh" "$@"
sweep=(--edition 20 --elevation 0:9990:10 --hi-volt 5:9.995:0.005 --format csv)
json=(--edition 20 --elevation 0:9990:10 --hi-volt 5:9.995:0.005 --format json)


for ((round = 0; round < rounds; ++round)); do
    measure "$work/sweep.csv" "${sweep[@]}" >> "$work/file"
    measure /dev/null "${sweep[@]}" >> "$work/null"
    measure /dev/null "${json[@]}" >> "$work/json"
    measure /dev/null --edition 20 --format csv >> "$work/one"
done
rows=$(($(wc -l < "$work/sweep.csv") - 1))
echo "rows: $rows ($(du -m "$work/sweep.csv" | cut -f1) MB of CSV)"
echo "to a CSV file: $(cut -d' ' -f1 "$work/file" | median) s, peak RSS $(cut -d' ' -f2 "$work/file" | median) KiB"
echo "to /dev/null:  $(cut -d' ' -f1 "$work/null" | median) s, peak RSS $(cut -d' ' -f2 "$work/null" | median) KiB"
echo "as JSON, to /dev/null: $(cut -d' ' -f1 "$work/json" | median) s, peak RSS $(cut -d' ' -f2 "$work/json" | median) KiB"
echo "one design:    $(cut -d' ' -f1 "$work/one" | median) s, peak RSS $(cut -d' ' -f2 "$work/one" | median) KiB"
