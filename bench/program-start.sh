#!/usr/bin/env bash
# Start-to-ready time of the program (exec until its hidden window "SnapcrestShellIconWND"
# answers a message sent from another process) and the second start's hand-over time (exec of
# "snapcrest -i a.png" until it has exited), each beside the bare exec of /bin/true in the
# same run, printed as medians and ratios (bench/ProgramStartBench.cpp).
# Runs on $DISPLAY, or on a private Xvfb with openbox when there is none, with private
# folders, so that no instance or collection of the user's is touched.
# Usage: bench/program-start.sh [RUNS] [build/release/app/snapcrest]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/app/snapcrest}
bench=build/release/bench/bench_program_start
if [ ! -x "$bench" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release --target bench_program_start snapcrest >/dev/null
fi
. bench/session.sh
bench_session
convert -size 64x64 xc:red "$bench_root/a.png"
"$bench" "$program" "$bench_root/a.png" "$runs"
