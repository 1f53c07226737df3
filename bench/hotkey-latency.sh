#!/usr/bin/env bash
# Time from a hot-key press (XTest) to the start of the program's command, beside the same
# press reaching a bare key grab, printed as a ratio (bench/HotKeyLatency.cpp).
# Runs on $DISPLAY, or on a private Xvfb with openbox when there is none.
# Usage: bench/hotkey-latency.sh [presses]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/ci
cmake --build "$build" --target snapcrest hotkey_latency >/dev/null
root=$(mktemp -d)
state=$root/x11
cleanup() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null
  [ -f "$state" ] && cmake/x11-fixture stop "$state"
  rm -rf "$root"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  cmake/x11-fixture start "$state" >/dev/null
  . "$state"
  export DISPLAY
fi
mkdir -p "$root/home" "$root/config" "$root/cache" "$root/data" && mkdir -m 700 "$root/runtime"
export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache XDG_DATA_HOME=$root/data \
  XDG_RUNTIME_DIR=$root/runtime SNAPCREST_MESSAGE_BOX_LOG=$root/boxes.log
"$build/app/snapcrest" >/dev/null 2>&1 &
program=$!
until xdotool search --name '^SnapcrestShellIconWND$' >/dev/null 2>&1; do sleep 0.05; done
sleep 0.5
"$build/bench/hotkey_latency" "$root/boxes.log" "${1:-30}"
