#!/usr/bin/env bash
# The previewer's start and memory figures beside their references (bench/PreviewerBench.cpp):
# exec until the first complete paint of a 3840 x 2160 PNG against decoding it alone, and the
# peak resident size while a 10000 x 10000 image is shown and scrolled against the decoded
# image's size, and a bare GTK window's start to the same picture as the floor GTK sets.
# Runs on $DISPLAY, or on a private Xvfb with openbox when there is none.
# Usage: bench/previewer.sh [RUNS] [build/release/previewer/peekwell]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/previewer/peekwell}
bench=build/release/bench/bench_previewer
bare=build/release/bench/bare_gtk_window
if [ ! -x "$bench" ] || [ ! -x "$program" ] || [ ! -x "$bare" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release --target bench_previewer peekwell bare_gtk_window >/dev/null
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
mkdir -p "$root/home" "$root/images" && export HOME=$root/home
"$bench" "$program" "$root/images" "$runs" "$bare"
