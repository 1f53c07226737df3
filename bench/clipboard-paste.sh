#!/usr/bin/env bash
# Copy-to-paste time of a 3840x2160 capture through the clipboard (bench/clipboard_paste.cpp)
# beside xclip serving the same PNG. Runs on $DISPLAY, or on a private Xvfb when there is none.
# Usage: bench/clipboard-paste.sh [build/ci/bench/clipboard_paste] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/ci/bench/clipboard_paste}
root=$(mktemp -d)
state=$root/x11
cleanup() {
  [ -f "$state" ] && cmake/x11-fixture stop "$state"
  rm -rf "$root"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  SNAP_TEST_SCREEN_SIZE=3840x2160 cmake/x11-fixture start "$state" >/dev/null
  . "$state"
  export DISPLAY
fi
mkdir -p "$root/cache" "$root/tmp"
XDG_CACHE_HOME=$root/cache TMPDIR=$root/tmp "$program" "${2:-5}"
