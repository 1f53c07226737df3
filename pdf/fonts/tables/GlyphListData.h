// The source pairs of the glyph lists, generated into GlyphListData.cpp by
// pdf/fonts/gen/make-tables.py: the Adobe Glyph List 2.0 in its own (name) order with the
// five ligature names mapped to their letter sequences, the ITC Zapf Dingbats names, and
// the Macintosh glyph order.
// Texts are NUL-terminated UTF-16 code units. Constant data, no initialisation order.
#pragma once

#include <cstddef>

namespace PDFExport::FontTables
{
struct GlyphListPair
{
    const char* name;
    const char16_t* text;
};

extern const GlyphListPair kAdobeGlyphList[];
extern const size_t kAdobeGlyphListSize;
extern const GlyphListPair kZapfDingbatsGlyphList[];
extern const size_t kZapfDingbatsGlyphListSize;

// The standard Macintosh glyph order ('post' format 1), with "CR", "nbspace", "Idot" and
// "dmacron" at 2, 172, 250 and 257.
extern const char* const kMacintoshGlyphOrder[258];
} // namespace PDFExport::FontTables
