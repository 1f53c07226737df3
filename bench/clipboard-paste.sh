#!/usr/bin/env bash
# Copy-to-paste time of a 3840x2160 capture through the clipboard (bench/clipboard_paste.cpp)
# beside xclip serving the same PNG, release build: the real desktop of bench/fixtures, then
# the synthetic screenshot-like picture. Runs on $DISPLAY, or on a private Xvfb
# when there is none.
# Usage: bench/clipboard-paste.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build clipboard_paste
. bench/session.sh
SNAP_TEST_SCREEN_SIZE=3840x2160 bench_session
"$build/bench/clipboard_paste" "${1:-5}"
