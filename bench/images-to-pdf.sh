#!/usr/bin/env bash
# The toolbar's images-to-PDF driver beside the bare work (each file decoded with libpng and
# encoded with libjpeg at the driver's quality) and beside img2pdf, on 20 distinct captures of
# 3840 x 2160 in interleaved pairs (bench/images_to_pdf_driver.cpp), all pinned to the same
# two processors, RUNS times (default 3) with the load average before each run; PAIRS pairs
# a run (default 5).
# Builds the release driver first; installs img2pdf (Debian) when missing.
#   bench/images-to-pdf.sh [RUNS [PAIRS]]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
pairs=${2:-5}
if ! command -v img2pdf >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y --no-install-recommends img2pdf
fi
# shellcheck source=bench/release-build.sh
. bench/release-build.sh
bench_build images_to_pdf_driver
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)
for _ in $(seq "$runs"); do
  uptime
  "${pin[@]}" "$build/bench/images_to_pdf_driver" 20 "$pairs"
done
