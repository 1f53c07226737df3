#!/usr/bin/env bash
# The program's exit with 200 captures (made by make_collection, 1920 x 1080 each) and
# nothing changed since they were saved: each run starts the program beside the tray host of
# the tests, waits for its icon to be docked, ends it with SIGTERM (the session's end, then
# the exit) and times the signal to the process's end. Prints the median and the spread.
# Usage: bench/exit.sh [RUNS] [build/release/app/snapcrest]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/app/snapcrest}
tray_host=${BENCH_TRAY_HOST:-build/release/tests/fixtures/tray-host/snap-tray-host}
. bench/release-build.sh
bench_build snapcrest snap-tray-host make_collection
. bench/session.sh
bench_session
cp -r resources "$bench_root/many"
sed -i 's|<ImagesInFilmStrip Value="[0-9]*" />|<ImagesInFilmStrip Value="200" />|' "$bench_root/many/options.xml"
SNAPCREST_PROGRAM_DIR=$bench_root/many "$build/bench/make_collection" 200

bench_tray_host "$tray_host"
: >"$bench_root/exit.txt"
for _ in $(seq "$runs"); do
  before=$(docked)
  SNAPCREST_PROGRAM_DIR=$bench_root/many "$program" 2>/dev/null &
  pid=$!
  start=$(date +%s%N)
  while [ "$(docked)" -le "$before" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ $(($(date +%s%N) - start)) -gt 30000000000 ]; then
      echo "the program's icon was not docked" >&2
      exit 1
    fi
    sleep 0.001
  done
  # The collection is loaded and shown: let the start's idle work end.
  sleep 2
  start=$(date +%s%N)
  kill -TERM "$pid"
  wait "$pid" || true
  echo $((($(date +%s%N) - start) / 1000)) >>"$bench_root/exit.txt"
done
read -r median fastest slowest < <(bench_spread <"$bench_root/exit.txt")
printf 'exit with 200 captures, nothing changed: %d us (%d-%d), %d runs (at most 300000 us wanted)\n' \
  "$median" "$fastest" "$slowest" "$runs"
