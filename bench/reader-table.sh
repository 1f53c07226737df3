#!/usr/bin/env bash
# The reader table of bench/reader-table.py over the release build's pdf_images: every
# script, both alignments, one and sixteen cells a page, in the clear and encrypted, read by
# qpdf, pdftotext, mutool, Ghostscript, pypdf, pikepdf and (when installed) pdf.js.
#   bench/reader-table.sh [PDFJS_FOLDER]
# PDFJS_FOLDER (default /tmp/pdfjs) holds node_modules/pdfjs-dist: `npm install pdfjs-dist`
# there, outside the tree; without it pdf.js is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/release-build.sh
. bench/release-build.sh
bench_build pdf_images
pdfjs=${1:-/tmp/pdfjs}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
args=("$build/bench/pdf_images" "$tmp")
if [ -d "$pdfjs/node_modules/pdfjs-dist" ]; then
  args+=("$pdfjs")
fi
/usr/bin/python3 bench/reader-table.py "${args[@]}"
