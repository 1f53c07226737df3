#!/usr/bin/env bash
# The cost of header and footer text in the 20-page screenshot PDF: pdf_images on the same
# 20 screenshots (3840 x 2160) with and without --header/--footer, runs alternating, and
# the ratio of the mean times; the extra bytes of the file; and the embedded font program
# against fontTools' pyftsubset of the same characters of the same font (ratio ours /
# pyftsubset). Goals: at most 5% more time, the font at most 1.1 times pyftsubset's bytes.
#   bench/compare-header-footer.sh [build folder, default build/ci] [runs, default 5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/ci}
runs=${2:-5}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
header='Snapcrest screenshots, page [PAGE_NUMBER] of 20 — Привет, café'
footer='Printed [PAGE_NUMBER]/20'

cmake --build "$build" --target pdf_images bench_pdf_images >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_pdf_images" --write-screenshots "$work" >/dev/null
shots=("$work"/screenshot-*.png)

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)
now() { date +%s.%N; }
plain=0 texted=0
for _ in $(seq "$runs"); do
  start=$(now)
  "${pin[@]}" "$build/bench/pdf_images" "$work/plain.pdf" "${shots[@]}"
  plain=$(awk -v a="$plain" -v b="$(now)" -v c="$start" 'BEGIN { print a + b - c }')
  start=$(now)
  "${pin[@]}" "$build/bench/pdf_images" --header "$header" --footer "$footer" --font "DejaVu Sans" \
    "$work/text.pdf" "${shots[@]}"
  texted=$(awk -v a="$texted" -v b="$(now)" -v c="$start" 'BEGIN { print a + b - c }')
done
plain_bytes=$(stat -c %s "$work/plain.pdf")
text_bytes=$(stat -c %s "$work/text.pdf")

(cd "$work" && mutool extract text.pdf >/dev/null 2>&1)
ours=$(stat -c %s "$(ls "$work"/font-*.ttf | head -n1)")
# The same characters: both texts with every page number put in.
chars=$(for p in $(seq 20); do printf '%s%s' "${header//\[PAGE_NUMBER\]/$p}" "${footer//\[PAGE_NUMBER\]/$p}"; done)
pyftsubset "$font" --text="$chars" --layout-features='' --notdef-outline --output-file="$work/theirs.ttf" 2>/dev/null
theirs=$(stat -c %s "$work/theirs.ttf")

awk -v p="$plain" -v t="$texted" -v n="$runs" 'BEGIN {
  printf "time without text %.3f s, with text %.3f s (mean of %d), ratio %.3f (goal <= 1.05)\n", p / n, t / n, n, t / p }'
printf 'file %d bytes without text, %d with text: %d extra\n' "$plain_bytes" "$text_bytes" $((text_bytes - plain_bytes))
awk -v o="$ours" -v t="$theirs" 'BEGIN {
  printf "font program %d bytes, pyftsubset %d bytes, ratio %.3f (goal <= 1.1)\n", o, t, o / t }'
