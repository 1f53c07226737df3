#!/usr/bin/env bash
# DoModal to first expose of a described dialog of 20 controls beside the same dialog written
# in wx, printed as a ratio (bench/DialogOpenBench.cpp). Runs on $DISPLAY, or on a private
# Xvfb with openbox when there is none.
# Usage: bench/dialog-open.sh [openings]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build bench_dialog_open
state=$(mktemp -u)
# The fixture names its state after the run that owns the server: this script.
export SNAP_X11_RUN=$$
cleanup() { [ -f "$state.run$$" ] && cmake/x11-fixture stop "$state"; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  cmake/x11-fixture start "$state" >/dev/null
  . "$state.run$$"
  export DISPLAY
fi
"$build/bench/bench_dialog_open" "${1:-20}"
