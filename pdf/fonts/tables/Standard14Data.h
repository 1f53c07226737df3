// The advance widths of the standard-14 fonts, generated into Standard14Data.cpp by
// pdf/fonts/gen/make-standard14.py. Each table holds exactly its face's glyph set, in name
// order (byte by byte), widths in 1/1000 em. The oblique Helvetica faces use the upright
// tables; the four Courier faces share one. Constant data, no initialisation order.
#pragma once

#include <cstddef>

namespace PDFExport::FontTables
{
struct GlyphWidth
{
    const char* name;
    int width;
};

extern const GlyphWidth kTimesRomanWidths[];
extern const size_t kTimesRomanWidthsSize;
extern const GlyphWidth kTimesBoldWidths[];
extern const size_t kTimesBoldWidthsSize;
extern const GlyphWidth kTimesItalicWidths[];
extern const size_t kTimesItalicWidthsSize;
extern const GlyphWidth kTimesBoldItalicWidths[];
extern const size_t kTimesBoldItalicWidthsSize;
extern const GlyphWidth kHelveticaWidths[];
extern const size_t kHelveticaWidthsSize;
extern const GlyphWidth kHelveticaBoldWidths[];
extern const size_t kHelveticaBoldWidthsSize;
extern const GlyphWidth kCourierWidths[];
extern const size_t kCourierWidthsSize;
extern const GlyphWidth kSymbolWidths[];
extern const size_t kSymbolWidthsSize;
extern const GlyphWidth kZapfDingbatsWidths[];
extern const size_t kZapfDingbatsWidthsSize;
} // namespace PDFExport::FontTables
