#!/usr/bin/env bash
# The program's tray icon at start: with the tray host of the tests running, the time from the
# exec of the program until its icon is docked in the tray, with an empty collection and with
# 200 captures.
# Usage: bench/tray-icon.sh [RUNS] [build/release/app/snapcrest]; BENCH_TRAY_HOST names another
# tray host.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/app/snapcrest}
tray_host=${BENCH_TRAY_HOST:-build/release/tests/fixtures/tray-host/snap-tray-host}
. bench/release-build.sh
bench_build snapcrest snap-tray-host make_collection
. bench/session.sh
bench_session
cp -r resources "$bench_root/full"

# The icon: each run starts the program beside the tray host and waits for one more "docked"
# line in the host's log (polled every millisecond or so), then ends the program with SIGTERM.
bench_tray_host "$tray_host"
icon_times() { # program folder, output file
  : >"$2"
  for _ in $(seq "$runs"); do
    before=$(docked)
    start=$(date +%s%N)
    SNAPCREST_PROGRAM_DIR=$1 "$program" 2>/dev/null &
    pid=$!
    while [ "$(docked)" -le "$before" ]; do
      if ! kill -0 "$pid" 2>/dev/null || [ $(($(date +%s%N) - start)) -gt 30000000000 ]; then
        echo "the program's icon was not docked" >&2
        exit 1
      fi
      sleep 0.001
    done
    echo $((($(date +%s%N) - start) / 1000)) >>"$2"
    kill -TERM "$pid"
    wait "$pid" || true
  done
}
icon_times "$bench_root/full" "$bench_root/icon.txt"
read -r icon icon_min icon_max < <(bench_spread <"$bench_root/icon.txt")
printf 'the icon in the tray after:          %9d us (%d-%d)  (at most 300000 us wanted)\n' "$icon" "$icon_min" "$icon_max"

# The same with 200 captures in the collection (made by make_collection, 1920 x 1080 each).
cp -r resources "$bench_root/many"
sed -i 's|<ImagesInFilmStrip Value="[0-9]*" />|<ImagesInFilmStrip Value="200" />|' "$bench_root/many/options.xml"
# Settings of their own: the working copy of the runs above keeps its limit of 30.
mkdir -m 700 "$bench_root/config-many"
export XDG_CONFIG_HOME=$bench_root/config-many
SNAPCREST_PROGRAM_DIR=$bench_root/many "$build/bench/make_collection" 200
icon_times "$bench_root/many" "$bench_root/icon-200.txt"
read -r icon icon_min icon_max < <(bench_spread <"$bench_root/icon-200.txt")
printf 'with 200 captures, the icon after:   %9d us (%d-%d)  (at most 300000 us wanted)\n' "$icon" "$icon_min" "$icon_max"
