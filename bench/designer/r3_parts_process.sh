#!/usr/bin/env bash
# Times velmarq-design's search for R3 from parts as a whole process, beside one design run the
# same way, with hyperfine (scripts/install-deps ci installs it): for each edition one design,
# then --r3-parts 1, 2 and 3 of E96, and 3 of E192, all on the initial entries.
#   bench/designer/r3_parts_process.sh [BUILD_DIR [RUNS]]
# Prints hyperfine's table for each edition (mean, spread, and each command against the one
# design); RUNS (default 100) runs of each after 10 warm-ups. The figures go into
# docs/performance.md.
set -euo pipefail
build="${1:-build/release}"
runs="${2:-100}"
program="$build/apps/velmarq-design/velmarq-design"
[[ -x "$program" ]] || { echo "no $program: build the release preset first" >&2; exit 1; }
command -v hyperfine > /dev/null || { echo "no hyperfine: scripts/install-deps ci" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for edition in 20 30; do
    hyperfine -N --style none --warmup 10 --runs "$runs" --export-markdown "$work/$edition.md" \
        "$program --edition $edition" \
        "$program --edition $edition --series E96 --r3-parts 1" \
        "$program --edition $edition --series E96 --r3-parts 2" \
        "$program --edition $edition --series E96 --r3-parts 3" \
        "$program --edition $edition --series E192 --r3-parts 3" > /dev/null
    sed "s|$program|velmarq-design|" "$work/$edition.md"
    echo
done
