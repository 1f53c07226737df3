#!/usr/bin/env bash
# Times our TrueType subsetter against fontTools' (pyftsubset's library) on the same 200
# glyphs (indices 0 to 199) of DejaVu Sans, both as the mean of repeated subsets inside one
# process (so neither pays its start-up), and prints both times and their ratio (ours /
# fontTools; below 1 means ours is faster). Both run on the same two processors (taskset).
# fontTools also rewrites cmap, the layout tables and glyph names; ours keeps the twelve
# tables that a PDF font program needs, so the ratio compares what each does for a PDF.
#   bench/compare-pyftsubset.sh [build folder, default build/release] [runs, default 50]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-50}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

cmake --build "$build" --target bench_font_subset >/dev/null

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)

read -r ours ours_bytes < <("${pin[@]}" "$build/bench/bench_font_subset" "$font" "$runs")
read -r theirs theirs_bytes < <("${pin[@]}" /usr/bin/python3 - "$font" "$runs" <<'PY'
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
start = time.perf_counter()
for _ in range(runs):
    font = TTFont(io.BytesIO(data))
    subsetter = subset.Subsetter(options)
    subsetter.populate(gids=list(range(200)))
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    size = len(out.getvalue())
print('%.3f %d' % ((time.perf_counter() - start) * 1000 / runs, size))
PY
)

printf 'glyphs:     200 of DejaVu Sans, mean of %d subsets\n' "$runs"
printf 'ours:       %8.3f ms  %s bytes\n' "$ours" "$ours_bytes"
printf 'fontTools:  %8.3f ms  %s bytes\n' "$theirs" "$theirs_bytes"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours / fontTools): %.3f\n", a / b }'
