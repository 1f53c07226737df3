#!/usr/bin/env bash
# The options dialog's share of the program's start: start-to-ready of the program with its
# shipped program folder beside the same program whose folder lacks "OptionsDlg.xrc" (the
# dialog then makes no window and its pages are never built), alternating in one run on the
# same machine (bench/ProgramStartBench.cpp measures each). The difference is the dialog's
# construction with its five pages, the image-editor page's open-with lists among them; it
# is printed as a share of the full start.
# Usage: bench/options-dialog.sh [RUNS] [build/release/app/snapcrest]; BENCH_PROGRAM_START names
# another build's bench_program_start.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
program=${2:-build/release/app/snapcrest}
bench=${BENCH_PROGRAM_START:-build/release/bench/bench_program_start}
if [ ! -x "$bench" ] || [ ! -x "$program" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release -j4 --target bench_program_start snapcrest >/dev/null
fi
. bench/session.sh
bench_session
convert -size 64x64 xc:red "$bench_root/a.png"
cp -r resources "$bench_root/full"
cp -r resources "$bench_root/bare"
rm "$bench_root/bare/wxWidgets/OptionsDlg.xrc"

ready() { # program folder -> start-to-ready in microseconds, one run
  SNAPCREST_PROGRAM_DIR=$1 "$bench" "$program" "$bench_root/a.png" 1 |
    sed -n 's/^start to ready: *\([0-9]*\) us.*/\1/p'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$bench_root/full.txt"
: >"$bench_root/bare.txt"
for _ in $(seq "$runs"); do
  ready "$bench_root/full" >>"$bench_root/full.txt"
  ready "$bench_root/bare" >>"$bench_root/bare.txt"
done
full=$(median <"$bench_root/full.txt")
bare=$(median <"$bench_root/bare.txt")
echo "runs: $runs (medians)"
printf 'start to ready, with the dialog:    %9d us\n' "$full"
printf 'start to ready, without the dialog: %9d us\n' "$bare"
awk -v f="$full" -v b="$bare" 'BEGIN { printf "the dialog'"'"'s construction:        %9d us  (%.1f%% of the start)\n", f - b, 100 * (f - b) / f }'
