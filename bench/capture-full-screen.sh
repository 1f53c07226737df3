#!/usr/bin/env bash
# Full-screen capture of a 3840x2160 screen beside one bare XShm grab and beside scrot
# (bench/CaptureFullScreenBench.cpp), release build. Runs on $DISPLAY, or on a private Xvfb
# when there is none.
# Usage: bench/capture-full-screen.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build capture_full_screen
root=$(mktemp -d)
state=$root/x11
# The fixture names its state after the run that owns the server: this script.
export SNAP_X11_RUN=$$
cleanup() {
  [ -f "$state.run$$" ] && cmake/x11-fixture stop "$state"
  rm -rf "$root"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  SNAP_TEST_SCREEN_SIZE=3840x2160 cmake/x11-fixture start "$state" >/dev/null
  . "$state.run$$"
  export DISPLAY
fi
mkdir -p "$root/cache" "$root/tmp"
XDG_CACHE_HOME=$root/cache TMPDIR=$root/tmp "$build/bench/capture_full_screen" resources/options.xml "${1:-5}"
