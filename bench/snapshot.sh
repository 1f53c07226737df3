#!/usr/bin/env bash
# The capture window's snapshot of a 3840x2160 screen beside one bare XShmGetImage of it
# (bench/SnapshotBench.cpp), release build: on a private Xvfb of that size (one monitor),
# then on Xorg with the dummy driver holding two 1920x2160 monitors side by side, where
# Xorg can run here (tests/support/xorg-dummy: root).
# Usage: bench/snapshot.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build snapshot_bench
root=$(mktemp -d)
state=$root/x11
# The fixture names its state after the run that owns the server: this script.
export SNAP_X11_RUN=$$
cleanup() {
  [ -f "$state.run$$" ] && cmake/x11-fixture stop "$state"
  rm -rf "$root"
}
trap cleanup EXIT
run() { # x11-fixture server, title
  SNAP_TEST_SCREEN_SIZE=3840x2160 cmake/x11-fixture start "$state" "$1" >/dev/null
  # shellcheck disable=SC1090
  . "$state.run$$"
  if [ -n "${SNAP_TEST_SKIP:-}" ]; then
    echo "$2: skipped ($SNAP_TEST_SKIP)"
    cmake/x11-fixture stop "$state"
    return
  fi
  export DISPLAY
  # Something on the screen beside the root window's background.
  xsetroot -solid '#336699' 2>/dev/null || true
  echo "$2:"
  "$build/bench/snapshot_bench" "$rounds"
  cmake/x11-fixture stop "$state"
}
rounds=${1:-15}
run xvfb "one monitor (Xvfb)"
run "xorg-dummy:LEFT:1920x2160+0+0 *RIGHT:1920x2160+1920+0" "two monitors (Xorg dummy)"
