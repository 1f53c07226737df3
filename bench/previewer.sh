#!/usr/bin/env bash
# The previewer's start and memory figures beside their references (bench/PreviewerBench.cpp):
# exec until the first complete paint of a 3840 x 2160 PNG against a bare GTK window that
# decodes it with bare libpng and paints it (bench/bare_gtk_window.cpp), and against the bare
# decode alone; the peak resident size while a 10000 x 10000 image is shown and scrolled
# against the decoded image's size.
# Runs on $DISPLAY, or on a private Xvfb with openbox when there is none.
# Usage: bench/previewer.sh [RUNS] [build/release/previewer/peekwell]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/previewer/peekwell}
. bench/release-build.sh
bench_build bench_previewer peekwell bare_gtk_window
. bench/session.sh
bench_session
mkdir -p "$bench_root/images"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_previewer" "$program" "$build/bench/bare_gtk_window" "$bench_root/images" "$runs"
