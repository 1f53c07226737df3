#!/usr/bin/env bash
# Time from a hot-key press (XTest) to the start of the program's command, beside the same
# press reaching a bare key grab, printed as a ratio (bench/HotKeyLatency.cpp), release build.
# Runs on $DISPLAY, or on a private Xvfb with openbox when there is none.
# Usage: bench/hotkey-latency.sh [presses]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build snapcrest hotkey_latency
. bench/session.sh
bench_session
export SNAPCREST_MESSAGE_BOX_LOG=$bench_root/boxes.log
"$build/app/snapcrest" >/dev/null 2>&1 &
bench_pids+=("$!")
until xdotool search --name '^SnapcrestShellIconWND$' >/dev/null 2>&1; do sleep 0.05; done
sleep 0.5
"$build/bench/hotkey_latency" "$bench_root/boxes.log" "${1:-30}"
