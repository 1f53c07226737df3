#!/usr/bin/env bash
# The print command from the print dialog's OK to the submitted job for 20 captures of
# 3840x2160, one a page, beside a bare program that decodes the same files and paints them on
# a cairo PDF surface (bench/PrintJobBench.cpp), against a private CUPS scheduler
# (tests/support/private-cupsd), release build. Needs root for the scheduler's CUPS-PDF
# queue; without a display it runs on a private Xvfb. The jobs stay in the stopped queue.
# Usage: bench/print-job.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/release-build.sh
bench_build print_job_bench
work=$(mktemp -d)
xvfb=
cleanup() {
  tests/support/private-cupsd stop "$work"
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
eval "$(tests/support/private-cupsd start "$work")"
export CUPS_SERVER
# The queue takes the jobs and holds them: its filters, a core busy for half a minute on each
# job, would otherwise run beside the rounds timed after it.
cupsdisable SnapcrestPDF
if [ -z "${DISPLAY:-}" ]; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
fi
export SNAPCREST_PROGRAM_DIR="$PWD/resources"
"$build/bench/print_job_bench" SnapcrestPDF "${1:-3}"
