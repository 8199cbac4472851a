#!/usr/bin/env bash
# Times velmarq-design's sweeps as whole processes, side by side in one run: elapsed seconds and
# peak resident memory (GNU time), the median of ROUNDS runs of each.
#   bench/core/sweep_process.sh [BUILD_DIR [ROUNDS [CORES [OLD_PROGRAM]]]]
# - the million-row sweep of docs/performance.md on one thread, to a file and to /dev/null, and on
#   eight threads and on every core; the outputs of one thread and of eight compared byte for byte;
# - the same sweep beyond the logarithm's limit, where every row faults, and --elevation
#   0:999999:1, where 85 % do, each on one thread;
# - a picture of a million elevations, on every core and on one thread, against a one-design
#   run with and without its picture, for the memory;
# - for a yardstick of the machine itself, the same sweep as eight one-thread processes of an
#   eighth of the rows each, side by side on eight cores.
# CORES is the cores to run on, as taskset takes them ("2-14", "3,5,7-12"), eight at least:
# one-thread runs are pinned to its first core and eight-thread runs and the yardstick to its
# first eight, so that they meet the same cores; runs on every core take all of them. Without it
# the runs take cores 0-7 and every core the machine's.
# With OLD_PROGRAM (a velmarq-design of an earlier build) each run is made with it too, by turns
# in every round, and its figures stand in a column beside this build's. The figures go into
# docs/performance.md.
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-5}"
cores="${3:-}"
old="${4:-}"
program="$build/apps/velmarq-design/velmarq-design"
for tool in "$program" ${old:+"$old"}; do
    [[ -x "$tool" ]] || { echo "no $tool: build the release preset first" >&2; exit 1; }
done

# The cores of a list such as 2-5,9: one a line.
expand() { # LIST
    local part
    for part in ${1//,/ }; do
        [[ "$part" =~ ^[0-9]+(-[0-9]+)?$ ]] || { echo "not a list of cores: $1" >&2; exit 1; }
        if [[ "$part" == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}
mapfile -t listed < <(expand "${cores:-0-7}")
((${#listed[@]} >= 8)) || { echo "eight cores are needed for the eight-thread runs" >&2; exit 1; }
one="${listed[0]}"
eight="$(IFS=,; echo "${listed[*]:0:8}")"
every="${cores:-0-$(($(nproc) - 1))}"
everyCount=$(expand "$every" | wc -l)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
good=(--edition 20 --elevation 0:9990:10 --hi-volt 5:9.995:0.005 --format csv)
json=(--edition 20 --elevation 0:9990:10 --hi-volt 5:9.995:0.005 --format json)
faulted=(--edition 20 --elevation 145500:155490:10 --hi-volt 5:9.995:0.005 --format csv)
mostly=(--edition 20 --elevation 0:999999:1 --format csv)
picture=(--edition 20 --elevation 0:99999.9:0.1 --series E24 --format csv --plot "$work/sweep.png")

# GNU time's elapsed seconds and peak resident kilobytes of one run of $tool, onto the file
# named NAME of the build ($tag).
measure() { # NAME CORES OUTPUT ARGS...
    local name="$1" on="$2" output="$3"
    shift 3
    # A sweep with faulted rows ends with status 1, as it should.
    /usr/bin/time -f "%e %M" -o "$work/time" taskset -c "$on" "$tool" "$@" > "$output" \
        2> /dev/null || (($? == 1))
    tail -n 1 "$work/time" >> "$work/$tag.$name"  # after GNU time's line on a status of 1
}
# The yardstick: eight processes at once, each on its own core, the elapsed seconds of them all.
eighths() {
    local start end i
    start=$(date +%s.%N)
    for ((i = 0; i < 8; ++i)); do
        taskset -c "${listed[i]}" "$tool" --edition 20 --elevation "$((i * 1250)):$((i * 1250 + 1240)):10" \
            --hi-volt 5:9.995:0.005 --format csv --threads 1 > /dev/null &
    done
    wait
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f 0\n", b - a}' >> "$work/$tag.eighths"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { cut -d' ' -f1 "$work/$tag.$1" | median; }
kib() { cut -d' ' -f2 "$work/$tag.$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

for ((round = 0; round < rounds; ++round)); do
    for tag in new ${old:+old}; do
        tool="$program"
        [[ "$tag" == new ]] || tool="$old"
        measure file "$one" "$work/$tag.one.csv" "${good[@]}" --threads 1
        measure null "$one" /dev/null "${good[@]}" --threads 1
        measure eight "$eight" "$work/$tag.eight.csv" "${good[@]}" --threads 8
        measure eightnull "$eight" /dev/null "${good[@]}" --threads 8
        measure json "$one" /dev/null "${json[@]}" --threads 1
        measure every "$every" /dev/null "${good[@]}"
        eighths
        measure faulted "$one" /dev/null "${faulted[@]}" --threads 1
        measure mostly "$one" /dev/null "${mostly[@]}" --threads 1
        measure picture "$every" /dev/null "${picture[@]}"
        measure picture1 "$one" /dev/null "${picture[@]}" --threads 1
        measure one "$one" /dev/null --edition 20 --format csv
        measure onepicture "$one" /dev/null --edition 20 --format csv --plot "$work/one.png"
    done
done

# One row of the table: this build's figures, and the build before's beside them.
row() { # LABEL FIGURES-FUNCTION
    local label="$1" figures="$2"
    tag=new
    printf '| %s | %s |' "$label" "$($figures)"
    if [[ -n "$old" ]]; then
        tag=old
        printf ' %s |' "$($figures)"
    fi
    echo
}
timed() { echo "$(seconds "$1") s, $(kib "$1") KiB"; }
of_file() { timed file; }
of_null() { timed null; }
of_eightfile() { echo "$(timed eight); $(ratio "$(seconds file)" "$(seconds eight)") times one thread's speed"; }
of_eightnull() { echo "$(timed eightnull); $(ratio "$(seconds null)" "$(seconds eightnull)") times"; }
of_json() { timed json; }
of_everyfile() { timed every; }
of_yardstick() { echo "$(seconds eighths) s; $(ratio "$(seconds null)" "$(seconds eighths)") times"; }
of_faultedrow() { echo "$(seconds faulted) s; $(ratio "$(seconds faulted)" "$(seconds null)") times the good sweep"; }
of_mostlyrow() { echo "$(seconds mostly) s"; }
of_picturerow() { echo "$(timed picture); $(ratio "$(kib picture)" "$(kib one)") times one design's memory"; }
of_picture1row() { echo "$(timed picture1); $(ratio "$(kib picture1)" "$(kib one)") times"; }
of_onerow() { timed one; }
of_onepicturerow() { timed onepicture; }

tag=new
rows=$(($(wc -l < "$work/new.one.csv") - 1))
same() { cmp -s "$work/$1.one.csv" "$work/$1.eight.csv" && echo "byte-identical" || echo "DIFFERENT"; }
echo "rows: $rows ($(du -m "$work/new.one.csv" | cut -f1) MB of CSV); one thread on core $one," \
    "eight on $eight, every core: $every ($everyCount); median of $rounds"
echo "one thread's and eight threads' CSV: $(same new)${old:+ (the build before: $(same old))}"
if [[ -n "$old" ]]; then
    cmp -s "$work/new.one.csv" "$work/old.one.csv" && echo "the builds' CSV: byte-identical" ||
        echo "the builds' CSV: DIFFERENT"
fi
echo
echo "| Whole process | this build |${old:+ the build before |}"
echo "|---|---|${old:+---|}"
row "the good sweep on one thread, to a CSV file" of_file
row "the good sweep on one thread, to \`/dev/null\`" of_null
row "the good sweep on eight threads, to a CSV file" of_eightfile
row "the good sweep on eight threads, to \`/dev/null\`" of_eightnull
row "the good sweep as JSON, one thread, to \`/dev/null\`" of_json
row "the good sweep on every core ($everyCount), to \`/dev/null\`" of_everyfile
row "yardstick: eight one-thread processes of an eighth of the rows each" of_yardstick
row "the faulted sweep on one thread, every row faulted" of_faultedrow
row "\`--elevation 0:999999:1\`, 85 % of the rows faulted, on one thread" of_mostlyrow
row "a million elevations drawn with E24, every core" of_picturerow
row "the same on one thread" of_picture1row
row "one design (\`--edition 20 --format csv\`), for the memory" of_onerow
row "one design with its picture (\`--plot one.png\`)" of_onepicturerow
