#!/usr/bin/env bash
# How far --share-values proves the fewest R3 values: for lists of 6 to 30 sites at random
# elevations from 0 to 3500 m (950 to 1050 hPa as 0.5 to 4.5 V, edition 30), E96 parts joined in
# pairs, 0.5 hPa at a test pressure of 1013 hPa, LISTS lists of each length (a fixed linear
# congruential sequence of elevations, the same on every machine), each run whole with
# --format json.
#   bench/designer/share_values_exact.sh [BUILD_DIR [LISTS]]
# Prints, per length, how many lists the exact search proved, how many values the worst gap
# left where it did not (greedy set less the bound proven), and the mean and longest run in
# seconds. The figures go into docs/performance.md.
set -euo pipefail
build="${1:-build/release}"
lists="${2:-20}"
program="$build/apps/velmarq-design/velmarq-design"
[[ -x "$program" ]] || { echo "no $program: build the release preset first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
state=1
next() { state=$(((state * 1103515245 + 12345) % 2147483648)); }
echo "| sites | proven | widest gap | mean s | longest s |"
echo "|---|---|---|---|---|"
for sites in 6 8 10 12 14 18 24 30; do
    proven=0 gap=0 total=0 longest=0
    for ((list = 0; list < lists; ++list)); do
        {
            echo "site,elevation_m,lo_baro_hpa,hi_baro_hpa,lo_volt,hi_volt"
            for ((s = 0; s < sites; ++s)); do
                next
                echo "S$s,$(((state >> 8) % 3501)),950,1050,0.5,4.5"
            done
        } > "$work/sites.csv"
        start=$(date +%s.%N)
        "$program" --edition 30 --sites "$work/sites.csv" --units metric --series E96 \
            --r3-parts 2 --share-values --limit 0.5hPa --test-pressure 1013hPa --format json \
            > "$work/out.json"
        seconds=$(echo "$(date +%s.%N) - $start" | bc)
        total=$(echo "$total + $seconds" | bc)
        if (($(echo "$seconds > $longest" | bc))); then longest=$seconds; fi
        shared=$(tr -d ' \n' < "$work/out.json" | grep -o '"SharedValues":{"Values":\[[^]]*\]')
        count=$(echo "$shared" | grep -o ',' | wc -l)
        count=$((count + 1))
        bound=$(tr -d ' \n' < "$work/out.json" | grep -o '"LowerBound":[0-9]*' | cut -d: -f2)
        if tr -d ' \n' < "$work/out.json" | grep -q '"Exact":true'; then
            proven=$((proven + 1))
        elif ((count - bound > gap)); then
            gap=$((count - bound))
        fi
    done
    printf '| %d | %d of %d | %d | %.2f | %.2f |\n' "$sites" "$proven" "$lists" "$gap" \
        "$(echo "$total / $lists" | bc -l)" "$longest"
done
