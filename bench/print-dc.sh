#!/usr/bin/env bash
# 20 captures of 3840x2160 printed through a printer DC beside a bare cairo PDF surface
# (bench/PrintDcBench.cpp), against a private CUPS scheduler (tests/support/private-cupsd),
# release build. Needs root for the scheduler's CUPS-PDF queue.
# Usage: bench/print-dc.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build print_dc_bench
work=$(mktemp -d)
trap 'tests/support/private-cupsd stop "$work"; rm -rf "$work"' EXIT
eval "$(tests/support/private-cupsd start "$work")"
export CUPS_SERVER
"$build/bench/print_dc_bench" SnapcrestPDF "${1:-3}"
