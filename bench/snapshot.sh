#!/usr/bin/env bash
# The capture window's snapshot of a 3840x2160 screen beside one bare XShmGetImage of it
# (bench/SnapshotBench.cpp), on a private Xvfb of that size, release build.
# Usage: bench/snapshot.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
if [ ! -x "$build/bench/snapshot_bench" ]; then
  cmake --preset release >/dev/null
  cmake --build "$build" --target snapshot_bench >/dev/null
fi
root=$(mktemp -d)
state=$root/x11
cleanup() {
  [ -f "$state" ] && cmake/x11-fixture stop "$state"
  rm -rf "$root"
}
trap cleanup EXIT
SNAP_TEST_SCREEN_SIZE=3840x2160 cmake/x11-fixture start "$state" >/dev/null
. "$state"
export DISPLAY
# Something on the screen beside the root window's background.
xsetroot -solid '#336699' 2>/dev/null || true
"$build/bench/snapshot_bench" "${1:-15}"
