#!/usr/bin/env bash
# The capture window's snapshot of a 1920x1080 screen beside one bare XShmGetImage of it
# (bench/SnapshotBench.cpp), on a private Xvfb of that size, release build.
# Usage: bench/snapshot.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build scroll_capture_bench scroll_stitch_bench snap-scroll-window
root=$(mktemp -d)
state=$root/x11
cleanup() {
  [ -f "$state" ] && cmake/x11-fixture stop "$state"
  rm -rf "$root"
}
trap cleanup EXIT
SNAP_TEST_SCREEN_SIZE=1920x1080 cmake/x11-fixture start "$state" >/dev/null
. "$state"
export DISPLAY
"$build/bench/scroll_capture_bench" "$build/tests/fixtures/scroll-window/snap-scroll-window"
"$build/bench/scroll_stitch_bench"
