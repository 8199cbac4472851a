#!/usr/bin/env bash
# velmarq-design against plain single-thread loops of the same formulas (plain_sweep,
# plain_monte_carlo), and a site list's picture against the same run without it, side by side in
# each round: elapsed seconds and peak resident memory (GNU time), the median of ROUNDS rounds.
#   bench/plain/yardsticks.sh [BUILD_DIR [ROUNDS [OLD_PROGRAM]]]
# With OLD_PROGRAM (a velmarq-design of an earlier build) each of the program's runs is made with
# it as well, in the same round, so that a change is measured against the build before it. The
# figures and ratios go into docs/performance.md; the plain loops' outputs are checked against
# the program's (the sweep's design columns byte for byte, the Monte Carlo's printed figures).
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-3}"
old="${3:-}"
program="$build/apps/velmarq-design/velmarq-design"
plain_sweep="$build/bench/plain/plain_sweep"
plain_mc="$build/bench/plain/plain_monte_carlo"
for tool in "$program" "$plain_sweep" "$plain_mc" ${old:+"$old"}; do
    [[ -x "$tool" ]] || { echo "no $tool: build the release preset first" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sweep=(--edition 20 --elevation 0:9990:10 --hi-volt 5:9.995:0.005 --format csv --threads 1)
board=(--edition 20 --series E96 --distribution normal --limit 0.5hPa --threads 1)
# Site lists of 10^5 and 10^6 sites: elevations 0 to 4999 m, two spans.
sites() { # COUNT FILE
    awk -v n="$1" 'BEGIN {
        print "site,elevation,lo_baro,hi_baro,lo_volt,hi_volt"
        for (i = 0; i < n; ++i) {
            span = i % 2 == 0 ? "950 hPa,1050 hPa" : "940 hPa,1060 hPa"
            printf "Site %d,%d m,%s,1.25,8.25\n", i, (i * 7919) % 5000, span
        }
    }' > "$2"
}
sites 100000 "$work/sites5.csv"
sites 1000000 "$work/sites6.csv"

# One run's elapsed seconds and peak KiB onto the file NAME; a status of 1 (faulted rows) is a
# run as good as 0.
measure() { # NAME OUTPUT COMMAND...
    local name="$1" output="$2"
    shift 2
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$output" 2> /dev/null || (($? == 1))
    tail -n 1 "$work/time" >> "$work/$name"
}
# The same run of the program, and of the old program when there is one.
both() { # NAME OUTPUT ARGS...
    local name="$1" output="$2"
    shift 2
    measure "$name" "$output" "$program" "$@"
    if [[ -n "$old" ]]; then measure "old-$name" /dev/null "$old" "$@"; fi
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { [[ -s "$work/$1" ]] && cut -d' ' -f1 "$work/$1" | median || echo "-"; }
mib() { [[ -s "$work/$1" ]] && cut -d' ' -f2 "$work/$1" | median | awk '{printf "%.0f", $1 / 1024}' || echo "-"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0 && a != "-") printf "%.2f", a / b; else print "-"}'; }

for ((round = 0; round < rounds; ++round)); do
    measure plain-sweep "$work/plain.csv" "$plain_sweep"
    both sweep-e24 "$work/program.csv" "${sweep[@]}" --series E24
    both sweep "$work/sweep.csv" "${sweep[@]}"
    for n in 1000000 1048577 10000000; do
        measure "plain-mc-$n" "$work/plain-mc-$n.txt" "$plain_mc" "$n"
        both "mc-$n" "$work/mc-$n.txt" "${board[@]}" --boards "$n"
    done
    both one /dev/null --edition 20 --series E96
    both sites5 /dev/null --edition 20 --sites "$work/sites5.csv" --series E24 --format csv
    both sites5-png /dev/null --edition 20 --sites "$work/sites5.csv" --series E24 --format csv \
        --plot "$work/sites5.png"
    # The build before took 119 s and 7.2 GB here: it is not run again in every round.
    measure sites6-svg /dev/null "$program" --edition 20 --sites "$work/sites6.csv" --series E24 --format csv \
        --plot "$work/sites6.svg"
done

# The yardsticks compute what the program does: the sweep's design columns byte for byte, the
# Monte Carlo's figures as printed.
if cmp -s <(cut -d, -f1-19 "$work/plain.csv") <(cut -d, -f1-19 "$work/program.csv"); then
    sweep_same="the design columns byte for byte"
else
    sweep_same="DIFFERENT design columns"
fi
mc_same=yes
for n in 1000000 1048577 10000000; do
    awk '/^boards/ {print $4; print $6} /^(Lo|Hi)Baro mV/ {for (i = 3; i <= 9; ++i) print $i}' \
        "$work/plain-mc-$n.txt" > "$work/want"
    awk '/Untrimmable/ || /Yield/ {for (i = 1; i < NF; ++i) if ($i ~ /:$/) {print $(i + 1); break}}
         /^  (Lo|Hi)Baro / {e = 1; next}
         e == 1 && /^    mV/ {for (i = 2; i <= 8; ++i) print $i; e = 0}' "$work/mc-$n.txt" > "$work/got"
    # Numbers as printed, to three decimals: -0.000 and 0.000 are the same figure.
    paste "$work/want" "$work/got" | awk '$1 + 0 != $2 + 0 || NF != 2 {bad = 1} END {exit bad}' ||
        mc_same=NO
done

row() { # LABEL PLAIN NAME
    local label="$1" plain="$2" name="$3" base
    base=$(seconds "$plain")
    printf '| %s | %s s, %s MiB | %s s, %s MiB | %s |' "$label" "$(seconds "$name")" "$(mib "$name")" \
        "$base" "$(mib "$plain")" "$(ratio "$(seconds "$name")" "$base")"
    if [[ -n "$old" ]]; then
        printf ' %s s, %s MiB | %s |' "$(seconds "old-$name")" "$(mib "old-$name")" \
            "$(ratio "$(seconds "old-$name")" "$base")"
    fi
    echo
}
echo "rounds: $rounds; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ -n "$old" ]]; then
    echo "| Work (one thread) | velmarq-design | plain loop | ratio | the build before | its ratio |"
    echo "|---|---|---|---|---|---|"
else
    echo "| Work (one thread) | velmarq-design | plain loop | ratio |"
    echo "|---|---|---|---|"
fi
row "1,000,000-row sweep, \`--series E24\`, CSV" plain-sweep sweep-e24
row "the same sweep without \`--series\`" plain-sweep sweep
row "Monte Carlo, 1,000,000 boards" plain-mc-1000000 mc-1000000
row "Monte Carlo, 1,048,577 boards" plain-mc-1048577 mc-1048577
row "Monte Carlo, 10,000,000 boards" plain-mc-10000000 mc-10000000
per6=$(awk -v a="$(seconds mc-1000000)" 'BEGIN {printf "%.3f", a}')
per7=$(awk -v a="$(seconds mc-10000000)" 'BEGIN {printf "%.3f", a / 10}')
echo
echo "time a board at 10^7 against 10^6: $(ratio "$per7" "$per6");" \
    "peak memory at 10^7 against one design: $(ratio "$(mib mc-10000000)" "$(mib one)")"
echo "the plain sweep against the program: $sweep_same; the plain Monte Carlo's figures the same: $mc_same"
echo
echo "| Site list (every core) | velmarq-design | ratio to no picture |${old:+ the build before | its ratio |}"
echo "|---|---|---|${old:+---|---|}"
for name in sites5 sites5-png sites6-svg; do
    printf '| %s | %s s, %s MiB | %s time, %s memory |' "$name" "$(seconds "$name")" "$(mib "$name")" \
        "$(ratio "$(seconds "$name")" "$(seconds sites5)")" "$(ratio "$(mib "$name")" "$(mib sites5)")"
    if [[ -n "$old" ]]; then
        printf ' %s s, %s MiB | %s time |' "$(seconds "old-$name")" "$(mib "old-$name")" \
            "$(ratio "$(seconds "old-$name")" "$(seconds old-sites5)")"
    fi
    echo
done
echo "one design: $(mib one) MiB"
