#!/usr/bin/env bash
# Times velmarq-design's sweeps as whole processes, side by side in one run: elapsed seconds and
# peak resident memory (GNU time), the median of ROUNDS runs of each.
#   bench/core/sweep_process.sh [BUILD_DIR [ROUNDS]]
# - the million-row sweep of docs/performance.md on one thread, to a file and to /dev/null, and on
#   eight threads and on every core; the outputs of one thread and of eight compared byte for byte;
# - the same sweep beyond the logarithm's limit, where every row faults, and --elevation
#   0:999999:1, where 85 % do, each on one thread;
# - a picture of a million elevations, on every core and on one thread, against a one-design
#   run with and without its picture, for the memory;
# - for a yardstick of the machine itself, the same sweep as eight one-thread processes of an
#   eighth of the rows each, side by side on cores 0-7.
# One-thread runs are pinned to core 0 and eight-thread runs to cores 0-7 (taskset), so that they
# meet the same cores; the figures go into docs/performance.md.
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-5}"
program="$build/apps/velmarq-design/velmarq-design"
[[ -x "$program" ]] || { echo "no $program: build the release preset first" >&2; exit 1; }
(($(nproc) >= 8)) || { echo "eight cores are needed for the eight-thread runs" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
good=(--edition 20 --elevation 0:9990:10 --hi-volt 5:9.995:0.005 --format csv)
json=(--edition 20 --elevation 0:9990:10 --hi-volt 5:9.995:0.005 --format json)
faulted=(--edition 20 --elevation 145500:155490:10 --hi-volt 5:9.995:0.005 --format csv)
mostly=(--edition 20 --elevation 0:999999:1 --format csv)
picture=(--edition 20 --elevation 0:99999.9:0.1 --series E24 --format csv --plot "$work/sweep.png")

# GNU time's elapsed seconds and peak resident kilobytes of one run, onto the file named NAME.
measure() { # NAME CORES OUTPUT ARGS...
    local name="$1" cores="$2" output="$3"
    shift 3
    # A sweep with faulted rows ends with status 1, as it should.
    /usr/bin/time -f "%e %M" -o "$work/time" taskset -c "$cores" "$program" "$@" > "$output" \
        2> /dev/null || (($? == 1))
    tail -n 1 "$work/time" >> "$work/$name"  # after GNU time's line on a status of 1
}
# The yardstick: eight processes at once, each on its own core, the elapsed seconds of them all.
eighths() {
    local start end
    start=$(date +%s.%N)
    for ((core = 0; core < 8; ++core)); do
        taskset -c "$core" "$program" --edition 20 --elevation "$((core * 1250)):$((core * 1250 + 1240)):10" \
            --hi-volt 5:9.995:0.005 --format csv --threads 1 > /dev/null &
    done
    wait
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f 0\n", b - a}' >> "$work/eighths"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { cut -d' ' -f1 "$work/$1" | median; }
kib() { cut -d' ' -f2 "$work/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

every=0-$(($(nproc) - 1))
for ((round = 0; round < rounds; ++round)); do
    measure file 0 "$work/one.csv" "${good[@]}" --threads 1
    measure null 0 /dev/null "${good[@]}" --threads 1
    measure eight 0-7 "$work/eight.csv" "${good[@]}" --threads 8
    measure eightnull 0-7 /dev/null "${good[@]}" --threads 8
    measure json 0 /dev/null "${json[@]}" --threads 1
    measure every "$every" /dev/null "${good[@]}"
    eighths
    measure faulted 0 /dev/null "${faulted[@]}" --threads 1
    measure mostly 0 /dev/null "${mostly[@]}" --threads 1
    measure picture "$every" /dev/null "${picture[@]}"
    measure picture1 0 /dev/null "${picture[@]}" --threads 1
    measure one 0 /dev/null --edition 20 --format csv
    measure onepicture 0 /dev/null --edition 20 --format csv --plot "$work/one.png"
done
rows=$(($(wc -l < "$work/one.csv") - 1))
same=$(cmp -s "$work/one.csv" "$work/eight.csv" && echo "byte-identical" || echo "DIFFERENT")
echo "rows: $rows ($(du -m "$work/one.csv" | cut -f1) MB of CSV)"
echo "one thread, to a CSV file: $(seconds file) s, peak RSS $(kib file) KiB"
echo "one thread, to /dev/null:  $(seconds null) s, peak RSS $(kib null) KiB"
echo "eight threads, to a file:  $(seconds eight) s, peak RSS $(kib eight) KiB;" \
    "$(ratio "$(seconds file)" "$(seconds eight)") times faster than one thread; $same"
echo "eight threads, to /dev/null: $(seconds eightnull) s, peak RSS $(kib eightnull) KiB;" \
    "$(ratio "$(seconds null)" "$(seconds eightnull)") times faster than one thread"
echo "as JSON, one thread, to /dev/null: $(seconds json) s, peak RSS $(kib json) KiB"
echo "every core ($(nproc)), to /dev/null: $(seconds every) s, peak RSS $(kib every) KiB"
echo "yardstick, eight one-thread processes of an eighth each: $(seconds eighths) s;" \
    "$(ratio "$(seconds null)" "$(seconds eighths)") times faster than one thread"
echo "every row faulted, one thread: $(seconds faulted) s;" \
    "$(ratio "$(seconds faulted)" "$(seconds null)") times the good sweep"
echo "--elevation 0:999999:1 (85 % faulted), one thread: $(seconds mostly) s"
echo "a million elevations drawn, every core: $(seconds picture) s, peak RSS $(kib picture) KiB;" \
    "$(ratio "$(kib picture)" "$(kib one)") times one design," \
    "$(ratio "$(kib picture)" "$(kib onepicture)") times one design with its picture"
echo "a million elevations drawn, one thread: $(seconds picture1) s, peak RSS $(kib picture1) KiB;" \
    "$(ratio "$(kib picture1)" "$(kib one)") times one design"
echo "one design: peak RSS $(kib one) KiB; with its picture $(kib onepicture) KiB"
