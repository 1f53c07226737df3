#!/usr/bin/env bash
# PNG encoding of three 4K screenshots (two real desktops, flat and dense, and a synthetic
# one) beside bare libpng (bench/PngEncodeBench.cpp) on one processor and on all, RUNS times with the load
# average before each run; then, where valgrind is installed, one encode of each under
# callgrind on one processor, whose instruction counts the load does not change. Builds
# the release program first.
#   bench/png-encode.sh [RUNS] [MEASUREMENTS PER RUN]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
program=build/release/bench/bench_png_encode
# shellcheck source=bench/release-build.sh
. bench/release-build.sh
bench_build bench_png_encode
for _ in $(seq "$runs"); do
  uptime
  "$program" "${2:-5}"
done
command -v valgrind >/dev/null || exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" --collect-atstart=no \
    --toggle-collect="$2" "$program" --once "$1" "$3" 2>&1 |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
for picture in desktop dense synthetic; do
  ours=$(instructions ours '*EncodeWithTheKit*' $picture)
  libpng=$(instructions libpng '*EncodeWithLibpng*' $picture)
  awk -v p="$picture" -v a="$ours" -v b="$libpng" 'BEGIN {
    printf "%s, instructions on one processor: ours %.0f M, libpng %.0f M, ratio %.3f\n", p, a / 1e6, b / 1e6, a / b }'
done
