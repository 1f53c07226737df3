#!/usr/bin/env bash
# The size of each font program the PDF writer embeds beside fontTools' subset (pyftsubset's
# library) of the same glyphs with the same tables: one page with a line each of Latin,
# Cyrillic, Greek, CJK, Arabic, Hebrew and emoji in "Arial", over the tests' pinned font set
# (Liberation Sans for Arial, DejaVu Sans, WenQuanYi Zen Hei, Symbola: tests/support/
# LinkingFonts.h, which the benchmark program pins itself). fontTools keeps glyph 0's outline
# and the hinting, and its result is cut to the nine tables a PDF font program holds here
# ("cvt ", fpgm, glyf, head, hhea, hmtx, loca, maxp, prep). Prints bytes and the ratio ours /
# fontTools for each font (goal: at most 1.1), three runs, each with the load average.
#   bench/compare-font-sizes.sh [build folder, default build/release]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}

cmake --build "$build" --target bench_embedded_fonts >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for run in 1 2 3; do
  echo "run $run, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  "$build/bench/bench_embedded_fonts" "$tmp" > "$tmp/fonts.txt"
  /usr/bin/python3 - "$tmp/fonts.txt" <<'PY'
import io, logging, sys
sys.path.insert(0, '/usr/lib/python3/dist-packages')
from fontTools import subset
from fontTools.ttLib import TTFont
logging.getLogger('fontTools').setLevel(logging.ERROR)
NINE = {'cvt ', 'fpgm', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp', 'prep'}
print('%-32s %6s %9s %9s %6s' % ('font', 'glyphs', 'ours', 'fontTools', 'ratio'))
for line in open(sys.argv[1]):
    name, ours, source, gids = line.rstrip('\n').split('\t')
    gids = [int(g) for g in gids.split(',')]
    font = TTFont(source)
    options = subset.Options()
    options.notdef_outline = True
    options.layout_features = []
    options.glyph_names = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(gids=gids)
    subsetter.subset(font)
    for tag in list(font.keys()):
        if tag != 'GlyphOrder' and tag not in NINE:
            del font[tag]
    out = io.BytesIO()
    font.save(out)
    theirs = len(out.getvalue())
    print('%-32s %6d %9d %9d %6.3f' % (name, len(gids), int(ours), theirs, int(ours) / theirs))
PY
done
