#!/usr/bin/env bash
# Times our TrueType subsetter against fontTools' (pyftsubset's library) on the same 200
# glyphs (indices 0 to 199) of DejaVu Sans, both as the median (with the fastest and slowest)
# of repeated subsets inside one process (so neither pays its start-up), and prints both
# times and the ratio of the medians (ours / fontTools; below 1 means ours is faster). Both
# run on the same two processors (taskset). Release build, built first.
# fontTools also rewrites cmap, the layout tables and glyph names; ours keeps the twelve
# tables that a PDF font program needs, so the ratio compares what each does for a PDF.
#   bench/compare-pyftsubset.sh [runs, default 50]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# shellcheck source=bench/release-build.sh
. bench/release-build.sh
bench_build bench_font_subset

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)

read -r ours ours_min ours_max ours_bytes < <("${pin[@]}" "$build/bench/bench_font_subset" "$font" "$runs")
read -r theirs theirs_min theirs_max theirs_bytes < <("${pin[@]}" /usr/bin/python3 - "$font" "$runs" <<'PY'
import io, logging, sys, time
sys.path.insert(0, '/usr/lib/python3/dist-packages')
from fontTools import subset
from fontTools.ttLib import TTFont
logging.getLogger('fontTools').setLevel(logging.ERROR)
path, runs = sys.argv[1], int(sys.argv[2])
data = open(path, 'rb').read()
options = subset.Options()
options.notdef_outline = True
options.layout_features = []
size = 0
times = []
for _ in range(runs):
    start = time.perf_counter()
    font = TTFont(io.BytesIO(data))
    subsetter = subset.Subsetter(options)
    subsetter.populate(gids=list(range(200)))
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    size = len(out.getvalue())
    times.append((time.perf_counter() - start) * 1000)
times.sort()
print('%.3f %.3f %.3f %d' % (times[len(times) // 2], times[0], times[-1], size))
PY
)

printf 'glyphs:     200 of DejaVu Sans, median (min-max) of %d subsets\n' "$runs"
printf 'ours:       %8.3f ms (%.3f-%.3f)  %s bytes\n' "$ours" "$ours_min" "$ours_max" "$ours_bytes"
printf 'fontTools:  %8.3f ms (%.3f-%.3f)  %s bytes\n' "$theirs" "$theirs_min" "$theirs_max" "$theirs_bytes"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours / fontTools): %.3f\n", a / b }'
