/*
 * Tests codes for the surrogate range and looks up a character's names in the glyph list.
 */
#include "pdf/fonts/detail/FontCharacters.h"
#include "pdf/fonts/PdfGlyphList.h"

namespace PDFExport
{
namespace detail
{
bool IsSurrogate(uint32_t ch)
{
    return ch >= 0xD800 && ch <= 0xDFFF;
}

std::set<std::string> GlyphNamesOf(uint32_t ch)
{
    // One code unit and a terminator, so ch has to fit in 16 bits.
    const char16_t text[2] = {static_cast<char16_t>(ch), 0};
    return GetGlyphList().GetGlyphNames(text);
}
} // namespace detail
} // namespace PDFExport
