// Reads the code-to-glyph maps of a font's 'cmap' table from its format-4 subtable of the
// last (3,0) or (3,1) record. The table is read through read (offset, buffer, size) ->
// bytes read, so that it can come from GDI or from memory. Every offset is checked:
// a short read fails, and a glyph index array entry outside the subtable gives glyph 0.
// Codes 0 to 65534 are mapped, glyph 0 included; 65535 never is.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace PDFExport::detail
{
using CmapReader = std::function<uint32_t(uint32_t offset, void* buffer, uint32_t size)>;

// false (both maps empty) when the table cannot be read or has no such subtable.
bool ReadFormat4Cmap(const CmapReader& read, std::map<uint16_t, uint32_t>& codeGlyphs,
                     std::map<uint32_t, std::set<uint16_t>>& glyphCodes);
} // namespace PDFExport::detail
