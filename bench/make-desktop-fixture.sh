#!/usr/bin/env bash
# Makes bench/fixtures/desktop-3840x2160.png, the real desktop that the PNG encode benchmark
# compresses beside its synthetic picture: a private 3840 x 2160 Xvfb with openbox, two xterms
# (coloured listing, a manual page) and GTK 3's demo windows over a plain background, saved
# once by ImageMagick's import. Run it again only to replace the fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  SNAP_X11_RUN=$$ cmake/x11-fixture stop "$work/x11"
  rm -rf "$work"
}
trap cleanup EXIT
SNAP_X11_RUN=$$ SNAP_TEST_SCREEN_SIZE=3840x2160 cmake/x11-fixture start "$work/x11" >/dev/null
# shellcheck disable=SC1091
. "$work/x11.run$$"
export DISPLAY HOME=$work
xsetroot -solid '#3b6e8f'
gtk3-demo >/dev/null 2>&1 &
pids+=("$!")
for demo in iconview textview font_features list_store pixbufs colorsel; do
  gtk3-demo --run=$demo >/dev/null 2>&1 &
  pids+=("$!")
done
xterm -geometry 160x60+0+0 -fa 'DejaVu Sans Mono' -fs 11 \
  -e sh -c 'ls -l --color=always /usr/bin | head -300; exec sleep 1000' &
pids+=("$!")
xterm -geometry 120x50+1900+1100 -bg white -fg black -fa 'DejaVu Sans Mono' -fs 10 \
  -e sh -c 'man -P cat gzip 2>/dev/null || cat /usr/share/common-licenses/GPL-3; exec sleep 1000' &
pids+=("$!")
sleep 8
import -window root bench/fixtures/desktop-3840x2160.png
