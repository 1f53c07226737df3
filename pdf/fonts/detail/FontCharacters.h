// The characters of the font objects' sources: surrogates, glyph names, and the face that
// knows code points outside the Basic Multilingual Plane.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace PDFExport
{
class CPdfFontInfo;
class CPdfFreeTypedFontInfo;

namespace detail
{
bool IsSurrogate(uint32_t ch);
// The glyph list's names of ch.
std::set<std::string> GlyphNamesOf(uint32_t ch);
// info as a FreeType-backed information object, or null.
CPdfFreeTypedFontInfo* FreeTyped(CPdfFontInfo* info);
} // namespace detail
} // namespace PDFExport
