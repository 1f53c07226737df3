#!/usr/bin/env bash
# Copy-to-paste time of a 3840x2160 capture through the clipboard (bench/clipboard_paste.cpp)
# beside xclip serving the same PNG. Runs on $DISPLAY, or on a private Xvfb when there is none.
# Usage: bench/clipboard-paste.sh [build/ci/bench/clipboard_paste] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/ci/bench/clipboard_paste}
. bench/session.sh
SNAP_TEST_SCREEN_SIZE=3840x2160 bench_session
"$program" "${2:-5}"
