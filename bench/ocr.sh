#!/usr/bin/env bash
# Text recognition of a 1800x990 region through our OCR module beside the tesseract program
# on the same file (bench/OcrBench.cpp), release build; no display needed.
# Usage: bench/ocr.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build ocr_bench snapcrest-ocr
"$build/bench/ocr_bench" "${1:-5}"
