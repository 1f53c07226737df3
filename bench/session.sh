# shellcheck shell=bash
# Sourced by the benchmark scripts (after they cd to the repository root): private folders
# and, when there is no $DISPLAY, a private Xvfb with openbox, and, when there is no session
# bus, a private one as every desktop session has (without it GTK's start forks a bus
# launcher that fails), all gone when the script exits, so that a run never touches the
# user's instance, collection or settings.
#   bench_session                 makes $bench_root with home, config, cache, data, runtime
#                                 (0700) and tmp; points HOME, the XDG folders and TMPDIR at
#                                 them; starts the display when there is none, of the size
#                                 in SNAP_TEST_SCREEN_SIZE (WIDTHxHEIGHT, else 1280x1024)
#   bench_pids+=("$!")            a process of the script's own that the exit stops first
#   bench_tray_host HOST          starts the tests' tray host, logging to $bench_root/tray.log,
#                                 and waits until it is ready; docked then counts its icons
bench_pids=()

bench_tray_host() {
  "$1" "$bench_root/tray.log" &
  bench_pids+=("$!")
  for _ in $(seq 1000); do
    grep -q '^ready' "$bench_root/tray.log" 2>/dev/null && break
    sleep 0.01
  done
}

docked() { grep -c '^docked' "$bench_root/tray.log" || true; }

bench_cleanup() {
  local pid
  for pid in "${bench_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  if [ -f "$bench_root/x11.run${SNAP_X11_RUN:-}" ]; then
    cmake/x11-fixture stop "$bench_root/x11"
  fi
  rm -rf "$bench_root"
}

bench_session() {
  bench_root=$(mktemp -d)
  trap bench_cleanup EXIT
  mkdir -p "$bench_root/home" "$bench_root/config" "$bench_root/cache" "$bench_root/data" "$bench_root/tmp"
  mkdir -m 700 "$bench_root/runtime"
  export HOME=$bench_root/home XDG_CONFIG_HOME=$bench_root/config XDG_CACHE_HOME=$bench_root/cache \
    XDG_DATA_HOME=$bench_root/data XDG_RUNTIME_DIR=$bench_root/runtime TMPDIR=$bench_root/tmp
  if [ -z "${DISPLAY:-}" ]; then
    # The fixture keeps its state per run: this script is the run.
    export SNAP_X11_RUN=$$
    cmake/x11-fixture start "$bench_root/x11" >/dev/null
    # shellcheck disable=SC1090
    . "$bench_root/x11.run$SNAP_X11_RUN"
    export DISPLAY
  fi
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-daemon >/dev/null; then
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    bench_pids+=("$(sed -n 2p <<<"$bus")")
    export DBUS_SESSION_BUS_ADDRESS
  fi
}
