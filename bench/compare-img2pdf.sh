#!/usr/bin/env bash
# Times the pdf_images program against img2pdf on the same 20 screenshots of 3840 x 2160
# pixels saved as PNG, one A4 page each, both started the same way on the same files and
# pinned to the same two processors (taskset), the budget of the build machine. After one
# untimed warm-up of each (so both read the files from the page cache), PAIRS pairs
# (default 5), the side that goes first alternating; prints the medians with the fastest
# and slowest run of the wall and CPU times (user + system) and of the ratios of each pair
# (ours / img2pdf; below 1 means ours is faster), and both file sizes. pdf_images also
# copies every file into its collection first, which the toolbar's driver
# (images-to-pdf.sh) does not. Release build; installs img2pdf (Debian) when missing.
#   bench/compare-img2pdf.sh [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-5}

if ! command -v img2pdf >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y --no-install-recommends img2pdf ||
    { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends img2pdf; }
fi

# shellcheck source=bench/release-build.sh
. bench/release-build.sh
bench_build pdf_images bench_pdf_images

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_pdf_images" --write-screenshots "$work" >/dev/null
shots=("$work"/screenshot-*.png)

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)

# Appends "WALL CPU" of the command to the file $1.
timed() {
  local into=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/time" "${pin[@]}" "$@" >/dev/null
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/time" >>"$into"
}
ours() { timed "$work/ours.times" "$build/bench/pdf_images" "$work/ours.pdf" "${shots[@]}"; }
theirs() { timed "$work/img2pdf.times" img2pdf --pagesize A4^T -o "$work/img2pdf.pdf" "${shots[@]}"; }

"$build/bench/pdf_images" "$work/ours.pdf" "${shots[@]}"
img2pdf --pagesize A4^T -o "$work/img2pdf.pdf" "${shots[@]}"
: >"$work/ours.times"
: >"$work/img2pdf.times"
for pair in $(seq "$pairs"); do
  if [ $((pair % 2)) -eq 1 ]; then ours && theirs; else theirs && ours; fi
done

spread() { read -r m lo hi < <(bench_spread); printf '%.3f (%.3f-%.3f)' "$m" "$lo" "$hi"; }
column() { awk -v c="$1" '{ print $c }' "$2"; }
ratios() { paste "$work/ours.times" "$work/img2pdf.times" | awk -v c="$1" '{ printf "%.3f\n", $c / $(c + 2) }'; }
printf 'pages:      %d PNG screenshots of 3840 x 2160, %d pairs, medians (min-max)\n' "${#shots[@]}" "$pairs"
printf 'pdf_images: %s s wall, %s s CPU, %s bytes\n' "$(column 1 "$work/ours.times" | spread)" \
  "$(column 2 "$work/ours.times" | spread)" "$(stat -c %s "$work/ours.pdf")"
printf 'img2pdf:    %s s wall, %s s CPU, %s bytes\n' "$(column 1 "$work/img2pdf.times" | spread)" \
  "$(column 2 "$work/img2pdf.times" | spread)" "$(stat -c %s "$work/img2pdf.pdf")"
printf 'ratio (pdf_images / img2pdf): wall %s, CPU %s\n' "$(ratios 1 | spread)" "$(ratios 2 | spread)"
