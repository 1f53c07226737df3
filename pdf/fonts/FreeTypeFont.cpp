// FreeType errors become false/0/null here, the one boundary of the PDF fonts with
// FreeType. Faces are opened from memory (the owner keeps the bytes), face index 0.
#include "pdf/fonts/FreeTypeFont.h"

#include "pdf/fonts/PdfFontEncoding.h"
#include "pdf/fonts/PdfGlyphList.h"
#include "pdf/fonts/detail/CmapFormat4.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/CaughtException.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

namespace PDFExport
{
namespace
{
// Shared by all font objects: the pointer GetGlyphName returns points here, so the next call on
// any font overwrites the name. Copy it before calling again, and do not call from two threads at
// once.
char g_glyphName[100];

// Divides without a check; each caller has already turned away a height of 0.
double Ratio(double value, double height)
{
    return value / height;
}
} // namespace

bool IsNearlyEqual(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

CFreeTypeFont* CreateFreeTypeFont()
{
    return new CFreeTypeFontCtr;
}

void DestroyFreeTypeFont(CFreeTypeFont* font)
{
    delete font;
}

// The face goes first: FT_Done_FreeType also frees the faces of its library, and m_face would then
// dangle.
CFreeTypeFontCtr::~CFreeTypeFontCtr()
{
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

bool CFreeTypeFontCtr::Open(std::string_view bytes)
{
    try
    {
        // An object opens once. The library stays set even when the face could not be opened, so a
        // second Open on the same object answers false.
        if (m_library || FT_Init_FreeType(&m_library) != 0)
            return false;
        if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                               static_cast<FT_Long>(bytes.size()), 0, &m_face) != 0)
        {
            // The other methods take a null m_face as "no font", and the destructor skips it.
            m_face = nullptr;
            return false;
        }
        // One pixel per font unit: FreeType's 26.6 advances are then font units times 64.
        if (FT_Set_Pixel_Sizes(m_face, m_face->units_per_EM, m_face->units_per_EM) != 0)
            return false;
        // The result is ignored on purpose of the return value: a font without a usable charmap
        // still opens, and its glyphs can be reached by name.
        ChooseCharmap(nullptr);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// The charmap choice of Open; unicode (when given) tells whether Unicode was chosen.
bool CFreeTypeFontCtr::ChooseCharmap(bool* unicode)
{
    if (unicode)
        *unicode = false;
    if (m_face->num_charmaps == 0)
        return false;
    // A sole charmap is tried whatever its encoding is. With several, Unicode comes first, then
    // symbol, then Mac Roman, then the first one listed.
    if (m_face->num_charmaps == 1)
    {
        const uint32_t only = m_face->charmaps[0]->encoding;
        if (!SelectCharmap(only))
            return false;
        if (unicode)
            *unicode = only == FT_ENCODING_UNICODE;
        return true;
    }
    if (SelectCharmap(FT_ENCODING_UNICODE))
    {
        if (unicode)
            *unicode = true;
        return true;
    }
    return SelectCharmap(FT_ENCODING_MS_SYMBOL) || SelectCharmap(FT_ENCODING_APPLE_ROMAN) ||
           SelectCharmap(m_face->charmaps[0]->encoding);
}

// Gives the advance in thousandths of an em and relies on the pixel size set by Open. With 2048
// units per em, an advance of 1024 units arrives as 65536, and 65536 * 1000 / (2048 * 64) = 500. A
// glyph with no advance counts as a failure, and width is then left alone.
bool CFreeTypeFontCtr::MeasureByEm(uint32_t glyph, double& width)
{
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_BITMAP) != 0)
        return false;
    const double advance = static_cast<double>(m_face->glyph->metrics.horiAdvance);
    const double unitsPerEm = m_face->units_per_EM;
    if (std::fabs(advance) < 0.01 || unitsPerEm < 0.01)
        return false;
    width = advance * 1000.0 / (unitsPerEm * 64.0);
    return true;
}

bool CFreeTypeFontCtr::GetGlyphWidthByName(const char* name, double& width)
{
    width = 0.0;
    if (!m_face || !name)
        return false;
    // A name leads to the same glyph under every charmap, so this cache survives SelectCharmap,
    // unlike m_codeWidths. Failures are not cached and are looked up again.
    if (auto it = m_nameWidths.find(name); it != m_nameWidths.end())
    {
        width = it->second;
        return true;
    }
    const FT_UInt glyph = FT_Get_Name_Index(m_face, name);
    if (glyph == 0 || !MeasureByEm(glyph, width))
    {
        width = 0.0;
        return false;
    }
    m_nameWidths[name] = width;
    return true;
}

bool CFreeTypeFontCtr::GetCodeWidth(uint16_t code, double& width)
{
    width = 0.0;
    if (!m_face)
        return false;
    if (auto it = m_codeWidths.find(code); it != m_codeWidths.end())
    {
        width = it->second;
        return true;
    }
    // The code is read through the active charmap. Index 0 means the code is not mapped, so the
    // missing-glyph shape's width is never reported as the code's.
    const FT_UInt glyph = FT_Get_Char_Index(m_face, code);
    if (glyph == 0 || !MeasureByEm(glyph, width))
    {
        width = 0.0;
        return false;
    }
    m_codeWidths[code] = width;
    return true;
}

bool CFreeTypeFontCtr::GetCodeWidthUncached(uint16_t code, double& width)
{
    // Printer drivers and other libraries may leave the FPU in another mode; FreeType's
    // fixed-point code does not care, but the divisions below do.
    std::fesetenv(FE_DFL_ENV);
    width = 0.0;
    if (!m_face)
        return false;
    const FT_UInt glyph = FT_Get_Char_Index(m_face, code);
    if (glyph == 0 || FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_BITMAP) != 0)
        return false;
    const double advance = static_cast<double>(m_face->glyph->metrics.horiAdvance);
    const FT_Size_Metrics& size = m_face->size->metrics;
    if (std::fabs(static_cast<double>(size.height)) < 0.01 || std::fabs(advance) < 0.01 || size.x_ppem == 0)
        return false;
    // 0.015625 is 1/64, which undoes the 26.6 format. Open makes x_ppem equal to the units per em,
    // so the result agrees with MeasureByEm: 65536 / 64 / 2048 * 1000 = 500.
    width = advance * 0.015625 / size.x_ppem * 1000.0;
    return true;
}

// Returns the flag bit itself, not 1, as do IsFixedPitch, IsBold and IsItalic; a bold face answers
// 2. Compare with 0 only.
long CFreeTypeFontCtr::HasGlyphNames()
{
    return m_face ? (m_face->face_flags & FT_FACE_FLAG_GLYPH_NAMES) : 0;
}

const char* CFreeTypeFontCtr::GetGlyphName(uint16_t code)
{
    std::memset(g_glyphName, 0, sizeof(g_glyphName));
    if (!HasGlyphNames())
        return nullptr;
    // The code goes through the active charmap, so the same code may give another name after
    // SelectCharmap. Names longer than 99 characters are cut to fit the buffer.
    const FT_UInt glyph = FT_Get_Char_Index(m_face, code);
    if (glyph == 0 || FT_Get_Glyph_Name(m_face, glyph, g_glyphName, sizeof(g_glyphName)) != 0)
        return nullptr;
    return g_glyphName;
}

uint32_t CFreeTypeFontCtr::GetGlyphIndexByName(const char* name)
{
    return m_face && name ? FT_Get_Name_Index(m_face, name) : 0;
}

// Looks the code up in the Unicode charmap even when SelectCharmap has since made another one
// active. Callers check m_unicodeCharmap first, which also implies a face.
uint32_t CFreeTypeFontCtr::UnicodeMapGlyph(uint16_t code)
{
    if (code == 0)
        return 0;
    FT_CharMap current = m_face->charmap;
    auto* unicode = static_cast<FT_CharMap>(m_unicodeCharmap);
    if (current == unicode)
        return FT_Get_Char_Index(m_face, code);
    // FT_Set_Charmap is called directly rather than through SelectCharmap: the active charmap is
    // back before returning, so the cached code widths stay valid.
    FT_Set_Charmap(m_face, unicode);
    const uint32_t glyph = FT_Get_Char_Index(m_face, code);
    FT_Set_Charmap(m_face, current);
    return glyph;
}

// Visits the mapped codes from 1 to 0xFFFF in ascending order. Because of that order the loop can
// stop at the first larger code, and the cast to 16 bits loses nothing. visit must not throw or
// change the charmap, since the previous one is put back only after the loop.
template <typename Visit> void CFreeTypeFontCtr::ForEachUnicodeCode(Visit visit)
{
    FT_CharMap current = m_face->charmap;
    FT_Set_Charmap(m_face, static_cast<FT_CharMap>(m_unicodeCharmap));
    FT_UInt glyph = 0;
    for (FT_ULong code = FT_Get_First_Char(m_face, &glyph); glyph != 0 && code <= 0xFFFF;
         code = FT_Get_Next_Char(m_face, code, &glyph))
        if (code != 0)
            visit(static_cast<uint16_t>(code), static_cast<uint32_t>(glyph));
    FT_Set_Charmap(m_face, current);
}

size_t CFreeTypeFontCtr::GetMappedCodeCount()
{
    if (!m_unicodeCharmap)
        return m_codeGlyphs.size();
    // Called for its side effect: one walk fills both counters.
    GetMappedGlyphCount();
    return m_unicodeCodes;
}

size_t CFreeTypeFontCtr::GetMappedGlyphCount()
{
    if (!m_unicodeCharmap)
        return m_glyphCodes.size();
    // A flag rather than a test for 0, since a count of 0 is a valid result. LoadFromLogFont
    // resets it. If codes 0x20 and 0xA0 both lead to glyph 3, that adds two codes but one glyph.
    if (!m_unicodeCounted)
    {
        std::vector<bool> seen(static_cast<size_t>(m_face->num_glyphs) + 1);
        ForEachUnicodeCode(
            [&](uint16_t, uint32_t glyph)
            {
                ++m_unicodeCodes;
                if (glyph < seen.size() && !seen[glyph])
                {
                    seen[glyph] = true;
                    ++m_unicodeGlyphs;
                }
            });
        m_unicodeCounted = true;
    }
    return m_unicodeGlyphs;
}

uint32_t CFreeTypeFontCtr::GetGlyphIndex(uint16_t code)
{
    // The Unicode charmap answers first, then the table read through GDI, then the active charmap.
    // Code 0 skips the first step because UnicodeMapGlyph answers 0 for it. GetFontMapGlyphIndex
    // stops before the last step and so reports only what LoadFromLogFont found.
    if (m_unicodeCharmap && code != 0)
        return UnicodeMapGlyph(code);
    if (auto it = m_codeGlyphs.find(code); it != m_codeGlyphs.end())
        return it->second;
    return m_face ? FT_Get_Char_Index(m_face, code) : 0;
}

uint32_t CFreeTypeFontCtr::GetCodePointGlyph(uint32_t codePoint)
{
    // Unlike UnicodeMapGlyph this does not switch charmaps: it answers 0 unless the active one is
    // Unicode. It takes 32 bits, so characters above 0xFFFF can be found.
    if (!m_face || !m_face->charmap || m_face->charmap->encoding != FT_ENCODING_UNICODE)
        return 0;
    return FT_Get_Char_Index(m_face, codePoint);
}

bool CFreeTypeFontCtr::GetCodePointWidth(uint32_t codePoint, double& width)
{
    width = 0.0;
    const uint32_t glyph = GetCodePointGlyph(codePoint);
    if (glyph == 0 || !MeasureByEm(glyph, width))
    {
        width = 0.0;
        return false;
    }
    return true;
}

bool CFreeTypeFontCtr::SelectCharmap(uint32_t encoding)
{
    if (!m_face || FT_Select_Charmap(m_face, static_cast<FT_Encoding>(encoding)) != 0)
        return false;
    // The cached widths belong to codes of the previous charmap; the same code may now mean
    // another glyph.
    m_codeWidths.clear();
    return true;
}

uint32_t CFreeTypeFontCtr::GetCharmapEncoding()
{
    return m_face && m_face->charmap ? m_face->charmap->encoding : 0;
}

// The line height is the unit of the vertical measures, so this is 1.0 for a face that has one.
// Ascent, descent and the underline values are fractions of it: ascender 1900 with height 2400
// gives about 0.79. On failure value is left alone.
bool CFreeTypeFontCtr::GetLineSpacing(double& value)
{
    if (!m_face || m_face->height == 0)
        return false;
    value = Ratio(m_face->height, m_face->height);
    return true;
}

bool CFreeTypeFontCtr::GetAscent(double& value)
{
    if (!m_face || m_face->height == 0 || m_face->ascender == 0)
        return false;
    value = Ratio(m_face->ascender, m_face->height);
    return true;
}

bool CFreeTypeFontCtr::GetDescent(double& value)
{
    if (!m_face || m_face->height == 0 || m_face->descender == 0)
        return false;
    // FreeType counts downwards as negative, so the sign is turned: -500 with height 2400 gives
    // about 0.21. GetUnderlinePosition does the same.
    value = -Ratio(m_face->descender, m_face->height);
    return true;
}

bool CFreeTypeFontCtr::GetUnderlinePosition(double& value)
{
    if (!m_face || m_face->height == 0 || m_face->underline_position == 0)
        return false;
    value = -Ratio(m_face->underline_position, m_face->height);
    return true;
}

bool CFreeTypeFontCtr::GetUnderlineThickness(double& value)
{
    if (!m_face || m_face->height == 0 || m_face->underline_thickness == 0)
        return false;
    value = Ratio(m_face->underline_thickness, m_face->height);
    return true;
}

// Multiplying a fraction of the line height by this ratio gives a fraction of the em: 1900/2400 *
// 2400/2000 = 0.95. Failure leaves the neutral factor 1.0.
bool CFreeTypeFontCtr::GetHeightRatio(double& value)
{
    value = 1.0;
    if (!m_face || m_face->height == 0 || m_face->units_per_EM == 0)
        return false;
    value = static_cast<double>(m_face->height) / static_cast<double>(m_face->units_per_EM);
    return true;
}

// The text belongs to the face and is valid only as long as this object; it may be null for a face
// without a family name.
const char* CFreeTypeFontCtr::GetFamilyName()
{
    return m_face ? m_face->family_name : nullptr;
}

long CFreeTypeFontCtr::IsFixedPitch()
{
    return m_face ? (m_face->face_flags & FT_FACE_FLAG_FIXED_WIDTH) : 0;
}

long CFreeTypeFontCtr::IsBold()
{
    return m_face ? (m_face->style_flags & FT_STYLE_FLAG_BOLD) : 0;
}

long CFreeTypeFontCtr::IsItalic()
{
    return m_face ? (m_face->style_flags & FT_STYLE_FLAG_ITALIC) : 0;
}

int CFreeTypeFontCtr::GetFontFormat()
{
    if (!m_face || !m_face->driver)
        return 0;
    // FreeType names the format of the driver that opened the face; each format has its
    // own driver ("truetype", "cff", "type1", "bdf", "t1cid", "pcf", "pfr", "type42",
    // "winfonts" in turn).
    const char* name = FT_Get_Font_Format(m_face);
    if (!name)
        return 0;
    static const struct
    {
        const char* name;
        int format;
    } kFormats[] = {{"TrueType", 1}, {"CFF", 3}, {"Type 1", 2},  {"BDF", 4},        {"CID Type 1", 5},
                    {"PCF", 6},      {"PFR", 7}, {"Type 42", 8}, {"Windows FNT", 9}};
    for (const auto& format : kFormats)
        if (std::strcmp(name, format.name) == 0)
            return format.format;
    return 0;
}

bool CFreeTypeFontCtr::GetBBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
    if (!m_face)
        return false;
    const FT_BBox& box = m_face->bbox;
    // Converts font units to thousandths of an em. With 2048 units the scale is 2.048, so 2048
    // becomes 1000 and -431 becomes -210, cut towards zero. A face with 0 units per em keeps its
    // raw values, which avoids a division by zero.
    const double scale = m_face->units_per_EM / 1000.0;
    if (IsNearlyEqual(scale, 0.0, 0.0001))
    {
        left = static_cast<int32_t>(box.xMin);
        top = static_cast<int32_t>(box.yMax);
        right = static_cast<int32_t>(box.xMax);
        bottom = static_cast<int32_t>(box.yMin);
        return true;
    }
    left = static_cast<int32_t>(std::trunc(box.xMin / scale));
    top = static_cast<int32_t>(std::trunc(box.yMax / scale));
    right = static_cast<int32_t>(std::trunc(box.xMax / scale));
    bottom = static_cast<int32_t>(std::trunc(box.yMin / scale));
    return true;
}

bool CFreeTypeFontCtr::GetCodeOfGlyph(const uint32_t& glyph, uint16_t& code)
{
    if (m_unicodeCharmap)
    {
        // The reverse table is built on the first call and dropped by LoadFromLogFont. It has at
        // least one element, so empty means not built yet. Codes arrive in ascending order and the
        // first is kept, so a glyph answers with its lowest code; 0 can mark "none" because code 0
        // is never visited.
        if (m_firstCodes.empty())
        {
            m_firstCodes.assign(static_cast<size_t>(m_face->num_glyphs) + 1, 0);
            ForEachUnicodeCode(
                [&](uint16_t each, uint32_t found)
                {
                    if (found < m_firstCodes.size() && m_firstCodes[found] == 0)
                        m_firstCodes[found] = each;
                });
        }
        if (glyph >= m_firstCodes.size() || m_firstCodes[glyph] == 0)
            return false;
        code = m_firstCodes[glyph];
        return true;
    }
    auto it = m_glyphCodes.find(glyph);
    if (it == m_glyphCodes.end() || it->second.empty())
        return false;
    code = *it->second.begin();
    return true;
}

uint32_t CFreeTypeFontCtr::GetFontMapGlyphIndex(uint16_t code)
{
    if (m_unicodeCharmap)
        return UnicodeMapGlyph(code);
    auto it = m_codeGlyphs.find(code);
    return it == m_codeGlyphs.end() ? 0 : it->second;
}

void CFreeTypeFontCtr::LoadFromLogFont(const LOGFONTW* request)
{
    HDC dc = nullptr;
    HFONT font = nullptr;
    try
    {
        // Everything derived from an earlier load is dropped before the face is checked, so no old
        // mapping outlives a failed call.
        m_glyphCodes.clear();
        m_codeGlyphs.clear();
        m_unicodeCharmap = nullptr;
        m_unicodeCodes = m_unicodeGlyphs = 0;
        m_unicodeCounted = false;
        m_firstCodes.clear();
        if (!m_face)
            return;
        bool unicode = false;
        ChooseCharmap(&unicode);
        // With a Unicode charmap the lookups go straight to FreeType and the two tables stay
        // empty. Only other fonts need the cmap read through GDI.
        if (unicode)
            m_unicodeCharmap = m_face->charmap;
        else if (request)
        {
            dc = CreateCompatibleDC(nullptr);
            font = CreateFontIndirectW(request);
            // GetFontData reads the font selected into the DC, so the selection comes first. A
            // cmap that could not be read may have filled part of the tables; they are emptied
            // again.
            if (dc && font && SelectObject(dc, font) && !ReadCmapThroughGdi(dc))
            {
                m_glyphCodes.clear();
                m_codeGlyphs.clear();
            }
        }
    }
    catch (const std::exception&)
    {
        // The tables read so far stay; the font maps fewer codes.
        snap::LogCaughtException(L"Font character map");
    }
    // Reached after an exception too, which is why both handles are declared outside the try. The
    // DC goes first, because a font must not be deleted while selected into one.
    if (dc)
        DeleteDC(dc);
    if (font)
        DeleteObject(font);
}

bool CFreeTypeFontCtr::ReadCmapThroughGdi(void* hdcPointer)
{
    HDC hdc = static_cast<HDC>(hdcPointer);
    const DWORD cmap = GdiTableTag("cmap");
    return detail::ReadFormat4Cmap(
        [hdc, cmap](uint32_t offset, void* buffer, uint32_t size)
        {
            const DWORD read = GetFontData(hdc, cmap, offset, buffer, size);
            // GDI_ERROR is the largest DWORD and would pass for a huge byte count; the reader gets
            // 0 bytes instead.
            return read == GDI_ERROR ? 0u : read;
        },
        m_codeGlyphs, m_glyphCodes);
}

// Collects characters per glyph in two passes, first through each charmap and then through the
// glyph names alone. Both need glyph names, so a face without them gets an empty map.
std::unique_ptr<GlyphUnicodeMap> CFreeTypeFontCtr::BuildGlyphUnicodeMap()
{
    auto result = std::make_unique<GlyphUnicodeMap>();
    if (!m_face)
        return result;
    const CPdfGlyphList& glyphList = GetGlyphList();
    const FT_Encoding current = m_face->charmap ? m_face->charmap->encoding : FT_ENCODING_NONE;
    const bool names = HasGlyphNames() != 0;
    for (FT_Int i = 0; i < m_face->num_charmaps; ++i)
    {
        const FT_Encoding encoding = m_face->charmaps[i]->encoding;
        if (FT_Select_Charmap(m_face, encoding) != 0)
            continue;
        const char* name = "";
        switch (encoding)
        {
        case FT_ENCODING_ADOBE_EXPERT:
            name = "MacExpertEncoding";
            break;
        case FT_ENCODING_ADOBE_STANDARD:
            name = "StandardEncoding";
            break;
        case FT_ENCODING_APPLE_ROMAN:
            name = "MacRomanEncoding";
            break;
        case FT_ENCODING_BIG5:
            name = "Adobe-CNS1";
            break;
        case FT_ENCODING_PRC:
            name = "Adobe-GB1";
            break;
        case FT_ENCODING_ADOBE_LATIN_1:
            name = "LatinSetWIN";
            break;
        case FT_ENCODING_SJIS:
            name = "Adobe-Japan1";
            break;
        case FT_ENCODING_MS_SYMBOL:
            name = "SymbolSetEncoding";
            break;
        case FT_ENCODING_UNICODE:
            name = "WinAnsiEncoding";
            break;
        case FT_ENCODING_WANSUNG:
            name = "Adobe-Korea1";
            break;
        default:
            break;
        }
        const int index = GetPredefinedEncodingIndex(name);
        if (!names || index == -1 || index == SymbolSetEncoding || index == ZapfDingbatsSet)
            continue;
        FT_UInt glyph = 0;
        for (FT_ULong code = FT_Get_First_Char(m_face, &glyph); glyph != 0;
             code = FT_Get_Next_Char(m_face, code, &glyph))
        {
            char buffer[100] = {};
            std::u16string text;
            // The glyph's own name decides. Only when it cannot be read does the code help: a
            // Unicode code is itself the text, while a code up to 255 of another charmap is turned
            // into a glyph name by the predefined encoding. A name missing from the list adds
            // nothing here.
            if (FT_Get_Glyph_Name(m_face, glyph, buffer, sizeof(buffer)) == 0)
            {
                if (const char16_t* found = glyphList.GetUnicode(buffer))
                    text = found;
            }
            else if (index == WinAnsiEncoding)
                text = std::u16string(1, static_cast<char16_t>(code));
            else if (code <= 255)
            {
                if (const char16_t* found =
                        glyphList.GetUnicode(GetPredefinedGlyphName(index, static_cast<int>(code))))
                    text = found;
            }
            // Only the first UTF-16 unit is kept, so a name that stands for several characters
            // contributes just the first.
            if (!text.empty())
                (*result)[glyph].insert(text[0]);
        }
    }
    // Reaches glyphs that no charmap leads to, such as alternates. The try is inside the loop so
    // that one failing glyph does not end the pass.
    if (names)
        for (FT_Long glyph = 0; glyph < m_face->num_glyphs; ++glyph)
        {
            try
            {
                char buffer[100] = {};
                if (FT_Get_Glyph_Name(m_face, static_cast<FT_UInt>(glyph), buffer, sizeof(buffer)) != 0)
                    continue;
                const char16_t* text = glyphList.GetUnicode(buffer);
                if (text && text[0])
                    (*result)[static_cast<uint32_t>(glyph)].insert(text[0]);
            }
            catch (const std::exception&)
            {
                // A glyph whose text cannot be kept is left out.
                snap::LogCaughtException(L"Font glyph names");
            }
        }
    // The loop above left another charmap active; lookups by code depend on the one chosen before.
    FT_Select_Charmap(m_face, current);
    return result;
}
} // namespace PDFExport
