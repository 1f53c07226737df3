#!/usr/bin/env bash
# The cost of text in the 20-page screenshot PDF: pdf_images on the same 20 screenshots
# (3840 x 2160) with and without a header, a footer and a caption per page in Latin, CJK and
# Arabic (the CJK and Arabic drawn with the fonts the chosen ones link to), runs
# alternating, and the ratio of the median times; the extra bytes of the file; and the
# embedded font program of a header and footer in one font against fontTools' pyftsubset
# of the same characters of the same font (ratio ours / pyftsubset). Goals: at most 5%
# more time, the font at most 1.1 times pyftsubset's bytes.
# Release build; medians with the fastest and slowest run.
#   bench/compare-header-footer.sh [runs, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
header='Snapcrest screenshots, page [PAGE_NUMBER] of 20 — Привет, café'
footer='Printed [PAGE_NUMBER]/20'
scripts_header="$header — 屏幕截图 — لقطة الشاشة"
scripts_footer="$footer 打印 طباعة"
caption='Screenshot 截图 لقطة شاشة'

. bench/release-build.sh
bench_build pdf_images bench_pdf_images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_pdf_images" --write-screenshots "$work" >/dev/null
shots=("$work"/screenshot-*.png)

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)
now() { date +%s.%N; }
since() { awk -v b="$(now)" -v c="$1" 'BEGIN { print b - c }'; }
for _ in $(seq "$runs"); do
  start=$(now)
  "${pin[@]}" "$build/bench/pdf_images" "$work/plain.pdf" "${shots[@]}"
  since "$start" >>"$work/plain.times"
  start=$(now)
  "${pin[@]}" "$build/bench/pdf_images" --header "$scripts_header" --footer "$scripts_footer" \
    --caption "$caption" --font "DejaVu Sans" "$work/text.pdf" "${shots[@]}"
  since "$start" >>"$work/text.times"
done
read -r plain plain_min plain_max < <(bench_spread <"$work/plain.times")
read -r texted texted_min texted_max < <(bench_spread <"$work/text.times")
plain_bytes=$(stat -c %s "$work/plain.pdf")
text_bytes=$(stat -c %s "$work/text.pdf")

"$build/bench/pdf_images" --header "$header" --footer "$footer" --font "DejaVu Sans" "$work/font.pdf" \
  "${shots[@]}"
(cd "$work" && mutool extract font.pdf >/dev/null 2>&1)
ours=$(stat -c %s "$(ls "$work"/font-*.ttf | head -n1)")
# The same characters: both texts with every page number put in.
chars=$(for p in $(seq 20); do printf '%s%s' "${header//\[PAGE_NUMBER\]/$p}" "${footer//\[PAGE_NUMBER\]/$p}"; done)
pyftsubset "$font" --text="$chars" --layout-features='' --notdef-outline --output-file="$work/theirs.ttf" 2>/dev/null
theirs=$(stat -c %s "$work/theirs.ttf")

awk -v p="$plain" -v pl="$plain_min" -v ph="$plain_max" -v t="$texted" -v tl="$texted_min" -v th="$texted_max" \
  -v n="$runs" 'BEGIN {
  printf "time without text %.3f s (%.3f-%.3f), with text %.3f s (%.3f-%.3f), medians of %d\n", p, pl, ph, t, tl, th, n
  printf "ratio %.3f (goal <= 1.05)\n", t / p }'
printf 'file %d bytes without text, %d with text: %d extra\n' "$plain_bytes" "$text_bytes" $((text_bytes - plain_bytes))
awk -v o="$ours" -v t="$theirs" 'BEGIN {
  printf "font program %d bytes, pyftsubset %d bytes, ratio %.3f (goal <= 1.1)\n", o, t, o / t }'
