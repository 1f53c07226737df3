#!/usr/bin/env bash
# Start-to-ready time of the program (exec until its hidden window "SnapcrestShellIconWND"
# answers a message sent from another process) and the second start's hand-over time (exec of
# "snapcrest -i a.png" until it has exited), each beside the bare exec of /bin/true in the
# same run, printed as medians and ratios (bench/ProgramStartBench.cpp).
# Runs on $DISPLAY, or on a private Xvfb with openbox when there is none, with private
# folders, so that no instance or collection of the user's is touched.
# Usage: bench/program-start.sh [RUNS] [build/release/app/snapcrest]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/app/snapcrest}
bench=build/release/bench/bench_program_start
if [ ! -x "$bench" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release --target bench_program_start snapcrest >/dev/null
fi
root=$(mktemp -d)
state=$root/x11
cleanup() {
  [ -f "$state" ] && cmake/x11-fixture stop "$state"
  rm -rf "$root"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  cmake/x11-fixture start "$state" >/dev/null
  # shellcheck disable=SC1090
  . "$state"
  export DISPLAY
fi
mkdir -p "$root/home" "$root/config" "$root/cache" "$root/data" && mkdir -m 700 "$root/runtime"
export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache XDG_DATA_HOME=$root/data \
  XDG_RUNTIME_DIR=$root/runtime
convert -size 64x64 xc:red "$root/a.png"
"$bench" "$program" "$root/a.png" "$runs"
