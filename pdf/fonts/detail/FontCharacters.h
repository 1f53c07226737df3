// The characters of the font objects' sources: surrogates and glyph names.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace PDFExport
{
namespace detail
{
bool IsSurrogate(uint32_t ch);
// The glyph list's names of ch.
std::set<std::string> GlyphNamesOf(uint32_t ch);
} // namespace detail
} // namespace PDFExport
