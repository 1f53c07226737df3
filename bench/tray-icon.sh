#!/usr/bin/env bash
# The program's tray icon at start as the user sees it, in Debian's trayer beside flameshot's
# tray daemon: from the exec until the icon is embedded in trayer and viewable
# (bench/tray_icon_viewable.cpp), with an empty collection and with 200 captures, and
# flameshot from its exec until its icon is the same; RUNS interleaved rounds of the three,
# the one going first taking turns, so that a change of load falls on all. Prints the medians
# with the fastest and slowest run and each side's ratio to flameshot (goal with 200 captures:
# at most 1.0). Installs trayer and flameshot (Debian) when missing.
# Usage: bench/tray-icon.sh [RUNS] [build/release/app/snapcrest]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/app/snapcrest}
for peer in trayer flameshot; do
  if ! command -v $peer >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $peer
  fi
done
. bench/release-build.sh
bench_build snapcrest make_collection tray_icon_viewable
. bench/session.sh
bench_session

trayer --edge top --align right --widthtype request --height 24 >"$bench_root/trayer.log" 2>&1 &
bench_pids+=("$!")
for _ in $(seq 500); do
  xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 0x && break
  sleep 0.01
done

# Each side has settings and a collection of its own: the empty one keeps its limit of 30.
side_home() { # name -> makes its folders
  mkdir -m 700 -p "$bench_root/$1/config" "$bench_root/$1/data"
}
side_home empty
side_home many
side_home flameshot
cp -r resources "$bench_root/empty/program"
cp -r resources "$bench_root/many/program"
sed -i 's|<ImagesInFilmStrip Value="[0-9]*" />|<ImagesInFilmStrip Value="200" />|' "$bench_root/many/program/options.xml"
XDG_CONFIG_HOME=$bench_root/many/config XDG_DATA_HOME=$bench_root/many/data \
  SNAPCREST_PROGRAM_DIR=$bench_root/many/program "$build/bench/make_collection" 200

one() { # side -> appends the microseconds to $bench_root/SIDE.txt
  local side=$1
  local command=("$program")
  if [ "$side" = flameshot ]; then command=(flameshot); fi
  XDG_CONFIG_HOME=$bench_root/$side/config XDG_DATA_HOME=$bench_root/$side/data \
    SNAPCREST_PROGRAM_DIR=$bench_root/$side/program \
    "$build/bench/tray_icon_viewable" trayer "${command[@]}" 2>/dev/null >>"$bench_root/$side.txt"
}
# One untimed start of each, so that all read their files from the page cache.
for side in empty many flameshot; do
  one $side
  : >"$bench_root/$side.txt"
done
sides=(empty many flameshot)
for round in $(seq "$runs"); do
  for i in 0 1 2; do
    one "${sides[$(((round + i) % 3))]}"
  done
done

ms() { # side -> "MEDIAN FASTEST SLOWEST" in milliseconds
  bench_spread <"$bench_root/$1.txt" | awk '{ printf "%.1f %.1f %.1f\n", $1 / 1000, $2 / 1000, $3 / 1000 }'
}
read -r fm flo fhi < <(ms flameshot)
echo "rounds: $runs, exec until the icon is viewable in trayer, medians (fastest-slowest)"
printf '%-28s %7.1f ms (%.1f-%.1f)\n' "flameshot's tray daemon:" "$fm" "$flo" "$fhi"
read -r m lo hi < <(ms empty)
printf '%-28s %7.1f ms (%.1f-%.1f), ratio %s\n' "ours, empty collection:" "$m" "$lo" "$hi" \
  "$(awk -v a="$m" -v b="$fm" 'BEGIN { printf "%.2f", a / b }')"
read -r m lo hi < <(ms many)
printf '%-28s %7.1f ms (%.1f-%.1f), ratio %s (goal <= 1.0)\n' "ours, 200 captures:" "$m" "$lo" "$hi" \
  "$(awk -v a="$m" -v b="$fm" 'BEGIN { printf "%.2f", a / b }')"
