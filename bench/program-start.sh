#!/usr/bin/env bash
# Start-to-ready time of the program (exec until its hidden window "SnapcrestShellIconWND"
# answers a message sent from another process) and the second start's hand-over time (exec of
# "snapcrest -i a.png" until it has exited), each beside the bare exec of /bin/true in the
# same run, printed as medians with min-max and ratios (bench/ProgramStartBench.cpp).
# Runs on $DISPLAY, or on a private Xvfb with openbox when there is none, with private
# folders, so that no instance or collection of the user's is touched.
# Usage: bench/program-start.sh [RUNS] [build/release/app/snapcrest]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/app/snapcrest}
. bench/release-build.sh
bench_build bench_program_start snapcrest
bench=$build/bench/bench_program_start
. bench/session.sh
bench_session
convert -size 64x64 xc:red "$bench_root/a.png"
"$bench" "$program" "$bench_root/a.png" "$runs"
