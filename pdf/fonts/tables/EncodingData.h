// The source rows of the predefined simple-font encodings, generated into EncodingData.cpp
// by pdf/fonts/gen/make-tables.py. A code of 0 means the encoding lacks the glyph. Rows
// are in name order; where two rows share a code the later one wins (Symbol's "mugreek"
// after "mu"). Constant data, no initialisation order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PDFExport::FontTables
{
struct LatinEncodingRow
{
    const char* name;
    uint8_t standard;
    uint8_t macRoman;
    uint8_t winAnsi;
    uint8_t pdfDoc;
};

struct EncodingRow
{
    const char* name;
    uint8_t code;
};

extern const LatinEncodingRow kLatinEncodingRows[];
extern const size_t kLatinEncodingRowsSize;
extern const EncodingRow kMacExpertEncodingRows[];
extern const size_t kMacExpertEncodingRowsSize;
extern const EncodingRow kSymbolEncodingRows[];
extern const size_t kSymbolEncodingRowsSize;
extern const EncodingRow kZapfDingbatsEncodingRows[];
extern const size_t kZapfDingbatsEncodingRowsSize;
} // namespace PDFExport::FontTables
