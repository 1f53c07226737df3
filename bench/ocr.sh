#!/usr/bin/env bash
# Text recognition of a 1800x990 region through our OCR module beside the tesseract program
# on the same file (bench/OcrBench.cpp), release build; no display needed.
# Usage: bench/ocr.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
cmake --preset release >/dev/null
cmake --build "$build" --target ocr_bench snapcrest-ocr >/dev/null
"$build/bench/ocr_bench" "${1:-5}"
