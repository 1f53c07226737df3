#!/usr/bin/env bash
# Makes the real desktops that the PNG encode benchmark compresses beside its synthetic
# picture, on a private 3840 x 2160 Xvfb with openbox, each saved once by ImageMagick's import.
# Run it again only to replace a fixture.
#   flat (the default): bench/fixtures/desktop-3840x2160.png, two xterms (coloured listing, a
#     manual page) and GTK 3's demo windows over a plain background;
#   dense: bench/fixtures/desktop-dense-3840x2160.png, a photo-like picture (ImageMagick's
#     seeded plasma fractal, blurred as a lens would) as the background, seen in the top right
#     quarter, and dense terminal text over the other three: xterms of small type (a listing,
#     the package list, a manual page).
# Usage: bench/make-desktop-fixture.sh [flat|dense]
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-flat}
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
# An xterm at geometry with options, showing what the command prints, then staying.
term() {
  local geometry=$1 command=$2
  shift 2
  xterm -geometry "$geometry" -fa 'DejaVu Sans Mono' "$@" -e sh -c "$command; exec sleep 1000" &
  pids+=("$!")
}
case $kind in
  flat)
    xsetroot -solid '#3b6e8f'
    gtk3-demo >/dev/null 2>&1 &
    pids+=("$!")
    for demo in iconview textview font_features list_store pixbufs colorsel; do
      gtk3-demo --run=$demo >/dev/null 2>&1 &
      pids+=("$!")
    done
    term 160x60+0+0 'ls -l --color=always /usr/bin | head -300' -fs 11
    term 120x50+1900+1100 'man -P cat gzip 2>/dev/null || cat /usr/share/common-licenses/GPL-3' \
      -bg white -fg black -fs 10
    out=bench/fixtures/desktop-3840x2160.png
    ;;
  dense)
    convert -seed 7 -size 3840x2160 plasma:fractal -blur 0x6 -modulate 100,130 "$work/photo.png"
    # ImageMagick 6's display sets the root and then ends with 1 all the same.
    display -window root "$work/photo.png" || true
    term 290x78+0+0 'ls -lR --color=always /usr/share/doc | head -3000' -fs 8
    term 290x78+0+1090 'man -P cat bash 2>/dev/null | head -3000 || cat /usr/share/common-licenses/GPL-3' \
      -fs 8 -bg white -fg black
    term 290x78+1930+1090 'dpkg -l | head -3000' -fs 8 -bg '#1e1e1e' -fg '#d0d0d0'
    out=bench/fixtures/desktop-dense-3840x2160.png
    ;;
  *)
    echo "usage: $0 [flat|dense]" >&2
    exit 2
    ;;
esac
sleep 8
import -window root "$out"
