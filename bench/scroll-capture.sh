#!/usr/bin/env bash
# The scrolling capture beside its bare scrolls and grabs: of the fixture's ten-screen
# document (bench/ScrollCaptureBench.cpp) and of a 2000-line xterm (bench/ScrollXtermBench.cpp),
# and the step detection's work per step at 1920x1080 (bench/ScrollStitchBench.cpp), on a
# private 1920x1080 Xvfb with openbox, release build.
# Usage: bench/scroll-capture.sh [lines]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build scroll_capture_bench scroll_xterm_bench scroll_stitch_bench snap-scroll-window
root=$(mktemp -d)
# The fixture names its state after the run that owns the server: this script.
export SNAP_X11_RUN=$$
cleanup() {
  cmake/x11-fixture stop "$root/x11"
  rm -rf "$root"
}
trap cleanup EXIT
SNAP_TEST_SCREEN_SIZE=1920x1080 cmake/x11-fixture start "$root/x11" >/dev/null
. "$root/x11.run$$"
export DISPLAY
"$build/bench/scroll_capture_bench" "$build/tests/fixtures/scroll-window/snap-scroll-window"
"$build/bench/scroll_xterm_bench" "${1:-2000}"
"$build/bench/scroll_stitch_bench"
