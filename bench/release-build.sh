# shellcheck shell=bash
# Sourced by the benchmark scripts (after they cd to the repository root): every figure is
# of the release build, brought up to date before anything is timed.
#   bench_build TARGET...     configures build/release when needed, builds the targets and
#                             sets $build to build/release
build=build/release

bench_build() {
  scripts/configure release
  cmake --build "$build" --target "$@" >/dev/null
}

# The median and the spread of the numbers on stdin, one a line: "MEDIAN MIN MAX".
bench_spread() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int(NR / 2) + 1], v[1], v[NR] }'
}
