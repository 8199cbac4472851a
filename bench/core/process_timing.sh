# shellcheck shell=bash
# What the bench/core/*_process.sh scripts share, sourced with their arguments
# ([BUILD_DIR [ROUNDS]]): `program`, velmarq-design of BUILD_DIR (default build/release);
# `rounds` (default 5); a scratch folder `work`, removed at exit; and
#   measure OUTPUT ARGS...   one run's elapsed seconds and peak resident kilobytes (GNU time)
#   median                   the median of the numbers on standard input, one a line
build="${1:-build/release}"
# shellcheck disable=SC2034 # read by the scripts that source this one
rounds="${2:-5}"
program="$build/apps/velmarq-design/velmarq-design"
[[ -x "$program" ]] || { echo "no $program: build the release preset first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

measure() { # OUTPUT ARGS...
    local output="$1"
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$program" "$@" > "$output"
    cat "$work/time"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
