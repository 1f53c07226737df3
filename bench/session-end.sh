#!/usr/bin/env bash
# The session's end (SIGTERM) while the release program runs nested modal loops, timed from
# the signal to the process's end, each case RUNS times, beside the same end with no dialog:
#   idle         the reference: the started program with nothing open
#   start-boxes  the start's boxes about hot keys another client holds (Print, Alt+Print)
#   folder-box   a box over the capture's folder dialog (the capture's picture cannot be
#                written: every file is capped at 2 KiB once the program runs)
#   pdf-chooser  the file chooser of "Create PDF" inside the PDF dialog
# Prints the median, the spread and every run of each, with the load average before each run.
# Usage: bench/session-end.sh [RUNS] [build/release/app/snapcrest]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
program=${2:-build/release/app/snapcrest}
. bench/release-build.sh
bench_build snapcrest snapcrest-clipboard snap-tray-host snap-key-holder snap_ui_pictures
key_holder=$build/tests/fixtures/tray-host/snap-key-holder
tray_host=$build/tests/fixtures/tray-host/snap-tray-host
pdf_button=$build/resources/wxWidgets/output_pdf.bmp
. bench/session.sh
bench_session
cp -r resources "$bench_root/program"
export SNAPCREST_PROGRAM_DIR=$bench_root/program
convert -size 320x200 xc:'#c81e1e' "$bench_root/a.png"
bench_tray_host "$tray_host"

# The windows of pid that the window manager shows with that title (the tray icon, docked in
# the tray host, is not one), one a line; or nothing.
windows_of() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" --name "$2" 2>/dev/null); do
    if xprop -id "$window" _NET_WM_DESKTOP 2>/dev/null | grep -q '='; then
      echo "$window"
    fi
  done
}
window_of() {
  local windows
  windows=$(windows_of "$@")
  echo "${windows%%$'\n'*}"
}

# What "${@:2}" prints but the line $1.
other_than() { "${@:2}" | grep -vx "$1" || true; }

# Runs "$@" until it prints something, for at most 30 s; prints what it printed.
wait_for() {
  local out start
  start=$(date +%s)
  until out=$("$@") && [ -n "$out" ]; do
    if [ $(($(date +%s) - start)) -gt 30 ]; then
      echo "waited in vain for: $*" >&2
      exit 1
    fi
    sleep 0.05
  done
  echo "$out"
}

# Waits until the icon of the program started last is docked: its start has ended, its loop runs.
docked_since() { [ "$(docked)" -gt "$1" ] && echo docked; }
wait_docked() { wait_for docked_since "$1" >/dev/null; }

# Whether another client holds Print (the key holder is refused it).
print_held() { "$key_holder" Print 0 probe >/dev/null 2>&1 || echo held; }

# Ends the session of pid and writes the microseconds to its end to the case's file.
end_session() {
  local start
  start=$(date +%s%N)
  kill -TERM "$1"
  wait "$1" || true
  echo $((($(date +%s%N) - start) / 1000)) >>"$bench_root/$2.txt"
}

# Removes what a run left, so that every run starts alike.
fresh_start() { rm -rf "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" && mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"; }

idle() {
  local before
  before=$(docked)
  "$program" 2>/dev/null &
  local pid=$!
  wait_docked "$before"
  end_session "$pid" idle
}

start_boxes() {
  "$key_holder" Print 0 >"$bench_root/print.txt" &
  local print=$!
  "$key_holder" Print 8 >"$bench_root/alt-print.txt" &
  local alt_print=$!
  wait_for grep -l held "$bench_root/print.txt" "$bench_root/alt-print.txt" >/dev/null
  wait_for grep -l held "$bench_root/alt-print.txt" >/dev/null
  "$program" -i "$bench_root/a.png" 2>/dev/null &
  local pid=$!
  wait_for window_of "$pid" '^Snapcrest$' >/dev/null
  end_session "$pid" start-boxes
  kill "$print" "$alt_print"
  wait "$print" "$alt_print" || true
}

folder_box() {
  local before
  before=$(docked)
  /bin/sh -c "trap '' XFSZ; exec '$program'" 2>/dev/null &
  local pid=$!
  wait_docked "$before"
  wait_for print_held >/dev/null
  prlimit --pid "$pid" --fsize=2048
  xdotool key Print
  wait_for window_of "$pid" '^Select Folder$' >/dev/null
  wait_for window_of "$pid" '^Snapcrest$' >/dev/null
  end_session "$pid" folder-box
}

pdf_chooser() {
  local before
  before=$(docked)
  "$program" -i "$bench_root/a.png" 2>/dev/null &
  local pid=$!
  wait_docked "$before"
  wait_for print_held >/dev/null
  # Its hot key brings the toolbar forward.
  local toolbar
  toolbar=$(window_of "$pid" '^Snapcrest$')
  if [ -z "$toolbar" ]; then
    xdotool key ctrl+shift+t
    toolbar=$(wait_for window_of "$pid" '^Snapcrest$')
  fi
  xdotool windowactivate --sync "$toolbar" key ctrl+a
  # The button is found by its picture once, where the toolbar shows it.
  if [ -z "${pdf_at:-}" ]; then
    sleep 1
    import -window "$toolbar" "$bench_root/toolbar.png"
    pdf_at=$(compare -metric AE -fuzz 20% -subimage-search "$bench_root/toolbar.png" "$pdf_button" null: 2>&1 |
      sed -n 's/.* @ \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    read -r x y <<<"$pdf_at"
    read -r w h <<<"$(identify -format '%w %h' "$pdf_button")"
    pdf_at="$((x + w / 2)) $((y + h / 2))"
  fi
  read -r x y <<<"$pdf_at"
  xdotool mousemove --window "$toolbar" "$x" "$y" click 1
  local dialog
  dialog=$(wait_for window_of "$pid" '^Create PDF$')
  xdotool windowactivate --sync "$dialog" key Return
  # The chooser has the toolbar's title.
  wait_for other_than "$toolbar" windows_of "$pid" '^Snapcrest$' >/dev/null
  end_session "$pid" pdf-chooser
}

for case in idle start-boxes folder-box pdf-chooser; do
  : >"$bench_root/$case.txt"
  loads=
  for _ in $(seq "$runs"); do
    loads="$loads $(cut -d' ' -f1 /proc/loadavg)"
    fresh_start
    "${case//-/_}"
  done
  read -r median fastest slowest < <(bench_spread <"$bench_root/$case.txt")
  [ "$case" = idle ] && reference=$median
  printf '%s: %d us (%d-%d; %s), %.2f x idle, loads%s (at most 2000000 us wanted)\n' "$case" "$median" \
    "$fastest" "$slowest" "$(paste -sd' ' "$bench_root/$case.txt")" \
    "$(echo "$median / $reference" | bc -l)" "$loads"
done
