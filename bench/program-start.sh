#!/usr/bin/env bash
# Start-to-ready time of the program (exec until its hidden window "SnapcrestShellIconWND" is
# on the X server) and the second start's hand-over time (exec of "snapcrest -i a.png" until
# it has exited), each beside the bare exec of /bin/true in the same run, printed as ratios.
# Runs on $DISPLAY, or on a private Xvfb with openbox when there is none.
# Usage: bench/program-start.sh [build/release/app/snapcrest]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/app/snapcrest}
root=$(mktemp -d)
state=$root/x11
cleanup() {
  [ -n "${first:-}" ] && kill "$first" 2>/dev/null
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
  XDG_RUNTIME_DIR=$root/runtime
convert -size 64x64 xc:red "$root/a.png"

now() { date +%s%N; }
t0=$(now); /bin/true; t1=$(now)
reference=$(( (t1 - t0) / 1000 ))

t0=$(now)
"$program" >/dev/null 2>&1 &
first=$!
until xdotool search --name '^SnapcrestShellIconWND$' >/dev/null 2>&1; do sleep 0.005; done
t1=$(now)
ready=$(( (t1 - t0) / 1000 ))

t0=$(now); "$program" -i "$root/a.png" >/dev/null 2>&1; t1=$(now)
handover=$(( (t1 - t0) / 1000 ))

printf 'reference exec of /bin/true: %8d us\n' "$reference"
printf 'start to ready:              %8d us  (%d x reference)\n' "$ready" $(( ready / (reference > 0 ? reference : 1) ))
printf 'second-start hand-over:      %8d us  (%d x reference)\n' "$handover" $(( handover / (reference > 0 ? reference : 1) ))
