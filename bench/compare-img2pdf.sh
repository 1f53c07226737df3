#!/usr/bin/env bash
# Times pdf_images against img2pdf on the same 20 screenshots of 3840 x 2160 pixels saved
# as PNG, one A4 page each, and prints both times and their ratio (ours / img2pdf; below
# 1 means ours is faster). Measured in one run, after one untimed warm-up of each program
# (so both read the files from the page cache). Both run on the same two processors
# (taskset), the budget of the build machine. Installs img2pdf (Debian) when missing.
#   bench/compare-img2pdf.sh [build folder, default build/release]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}

if ! command -v img2pdf >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y --no-install-recommends img2pdf ||
    { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends img2pdf; }
fi

cmake --build "$build" --target pdf_images bench_pdf_images >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_pdf_images" --write-screenshots "$work"
shots=("$work"/screenshot-*.png)

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)

seconds() {
  local start end
  start=$(date +%s.%N)
  "${pin[@]}" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

"$build/bench/pdf_images" "$work/warm.pdf" "${shots[@]}"
img2pdf --pagesize A4^T -o "$work/warm-ref.pdf" "${shots[@]}"

ours=$(seconds "$build/bench/pdf_images" "$work/ours.pdf" "${shots[@]}")
theirs=$(seconds img2pdf --pagesize A4^T -o "$work/img2pdf.pdf" "${shots[@]}")

printf 'pages:    %d PNG screenshots of 3840 x 2160\n' "${#shots[@]}"
printf 'pdf_images: %6.3f s  %s bytes\n' "$ours" "$(stat -c %s "$work/ours.pdf")"
printf 'img2pdf:    %6.3f s  %s bytes\n' "$theirs" "$(stat -c %s "$work/img2pdf.pdf")"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (pdf_images / img2pdf): %.2f\n", a / b }'
