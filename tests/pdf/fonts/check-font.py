#!/usr/bin/python3
"""Prints what a test needs to know of a TrueType font, read by fontTools with its table
checksums verified (a bad checksum is an error): the tables, the glyph count, each
composite glyph's components and the head and hhea fields that the subsetter sets."""
import sys

sys.path.insert(0, '/usr/lib/python3/dist-packages')
from fontTools.ttLib import TTFont  # noqa: E402

font = TTFont(sys.argv[1], checkChecksums=2, lazy=False)
print('tables', ' '.join(t for t in font.reader.keys()))
print('numGlyphs', font['maxp'].numGlyphs)
glyf = font['glyf']
order = font.getGlyphOrder()
for index, name in enumerate(order):
    glyph = glyf[name]
    if glyph.isComposite():
        print('composite', index, ' '.join(str(font.getGlyphID(c.glyphName)) for c in glyph.components))
head = font['head']
print('bbox', head.xMin, head.yMin, head.xMax, head.yMax)
print('indexToLocFormat', head.indexToLocFormat)
print('numberOfHMetrics', font['hhea'].numberOfHMetrics)
print('isFixedPitch', font['post'].isFixedPitch)
