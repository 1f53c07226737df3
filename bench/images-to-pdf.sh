#!/usr/bin/env bash
# The toolbar's images-to-PDF driver beside img2pdf on 20 captures of 3840 x 2160, both on
# the same two processors (bench/images_to_pdf_driver.cpp), RUNS times with the load
# average before each run. Builds the release driver first; installs img2pdf (Debian)
# when missing.
#   bench/images-to-pdf.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
if ! command -v img2pdf >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y --no-install-recommends img2pdf
fi
cmake --preset release >/dev/null
cmake --build build/release --target images_to_pdf_driver >/dev/null
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)
for _ in $(seq "$runs"); do
  uptime
  "${pin[@]}" build/release/bench/images_to_pdf_driver 20
done
