/*
 * Turns compiled-in width tables into ready-to-query font objects. CreateStandardFontInfo picks a
 * face class by index, its macro-generated constructor passes one row of constants to Fill, and
 * Fill loads the shared fields and the name-to-width map. Width queries by name read that map
 * directly, while queries by character first go through the glyph list to obtain candidate names.
 * Nothing here writes the map after construction.
 */
#include "pdf/fonts/PdfBuiltInFontInfo.h"

#include "pdf/fonts/PdfGlyphList.h"
#include "pdf/fonts/tables/Standard14Data.h"

namespace PDFExport
{
using namespace FontTables;

// The position is the standard-14 index, so this order, the index in each SNAP_FACE row and the
// cases of CreateStandardFontInfo must change together.
const char* const kStandard14Names[14] = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

// Matches by text, not by pointer, because the map orders its keys with strcmp; glyphName must
// therefore not be null. An unknown name gives false and width 0.
bool CPdfBuiltInFontInfo::GetGlyphWidth(const char* glyphName, double& width)
{
    width = 0.0;
    auto it = m_widths.find(glyphName);
    if (it == m_widths.end())
        return false;
    width = it->second;
    return true;
}

// Refuses every code, since the map is keyed by glyph name and holds no codes.
bool CPdfBuiltInFontInfo::GetCodeWidth(uint16_t, double& width)
{
    width = 0.0;
    return false;
}

// True means the lookup ran, not that a glyph was found: a character whose names are all absent
// from this face returns true with width 0. Only an exception gives false.
bool CPdfBuiltInFontInfo::GetCharWidth(uint16_t ch, double& width)
{
    width = 0.0;
    try
    {
        const char16_t text[2] = {static_cast<char16_t>(ch), 0};
        // One character can have several glyph names; the first in list order that this face knows
        // decides the width.
        for (const std::string& name : GetGlyphList().GetGlyphNames(text))
        {
            auto it = m_widths.find(name.c_str());
            if (it != m_widths.end())
            {
                width = it->second;
                break;
            }
        }
        return true;
    }
    catch (...)
    {
        width = 0.0;
        return false;
    }
}

// The map stores the table's name pointers without copying the text, so the table must outlive the
// object.
void CPdfBuiltInFontInfo::Fill(const GlyphWidth* table, size_t size, const char* encoding, double ascent,
                               double descent, double lineSpacing, int32_t left, int32_t top, int32_t right,
                               int32_t bottom, int fixedPitch, uint8_t pitchAndFamily)
{
    SetEncodingName(encoding);
    m_ascent = ascent;
    m_descent = descent;
    m_lineSpacing = lineSpacing;
    m_bbox[0] = left;
    m_bbox[1] = top;
    m_bbox[2] = right;
    m_bbox[3] = bottom;
    m_fixedPitch = fixedPitch;
    m_pitchAndFamily = pitchAndFamily;
    // emplace keeps the first entry when a name occurs twice in the table.
    for (size_t i = 0; i < size; ++i)
        m_widths.emplace(table[i].name, table[i].width);
}

namespace
{
constexpr double kTimes[3] = {0.89111328125, 0.21630859375, 1.14990234375};
constexpr double kHelvetica[3] = {0.9052734375, 0.2119140625, 1.14990234375};
constexpr double kCourier[3] = {0.83251953125, 0.30029296875, 1.1328125};
constexpr double kSymbol[3] = {1.00537109375, 0.2197265625, 1.22509765625};
constexpr double kZapf[3] = {0.857, 0.143, 1.196};
} // namespace

// Token pasting derives the element count's name from the table's: kTimesRomanWidths needs a
// kTimesRomanWidthsSize beside it.
#define SNAP_FACE(Class, index, table, encoding, metrics, l, t, r, b, fixed, family)                         \
    Class::Class()                                                                                           \
    {                                                                                                        \
        Fill(table, table##Size, encoding, metrics[0], metrics[1], metrics[2], l, t, r, b, fixed, family);   \
    }                                                                                                        \
    int Class::GetStandardIndex() const                                                                      \
    {                                                                                                        \
        return index;                                                                                        \
    }

// The Helvetica obliques reuse the upright width tables and all four Courier faces share one, yet
// each row keeps its own bounding box: Helvetica's right edge is 1001, its oblique's 1108.
SNAP_FACE(CTimesRomanFont, 0, kTimesRomanWidths, "StandardEncoding", kTimes, -170, 896, 1024, -223, 0, 0x10)
SNAP_FACE(CTimesBoldFont, 1, kTimesBoldWidths, "StandardEncoding", kTimes, -172, 965, 1008, -256, 0, 0x10)
SNAP_FACE(CTimesItalicFont, 2, kTimesItalicWidths, "StandardEncoding", kTimes, -176, 930, 990, -252, 0, 0x10)
SNAP_FACE(CTimesBoldItalicFont, 3, kTimesBoldItalicWidths, "StandardEncoding", kTimes, -168, 894, 1014, -232,
          0, 0x10)
SNAP_FACE(CHelveticaFont, 4, kHelveticaWidths, "StandardEncoding", kHelvetica, -174, 944, 1001, -220, 0, 0x20)
SNAP_FACE(CHelveticaBoldFont, 5, kHelveticaBoldWidths, "StandardEncoding", kHelvetica, -173, 936, 1003, -221,
          0, 0x20)
SNAP_FACE(CHelveticaObliqueFont, 6, kHelveticaWidths, "StandardEncoding", kHelvetica, -178, 944, 1108, -220,
          0, 0x20)
SNAP_FACE(CHelveticaBoldObliqueFont, 7, kHelveticaBoldWidths, "StandardEncoding", kHelvetica, -177, 936, 1107,
          -221, 0, 0x20)
SNAP_FACE(CCourierFont, 8, kCourierWidths, "StandardEncoding", kCourier, -40, 795, 640, -290, 1, 0x30)
SNAP_FACE(CCourierBoldFont, 9, kCourierWidths, "StandardEncoding", kCourier, -100, 855, 700, -350, 1, 0x30)
SNAP_FACE(CCourierObliqueFont, 10, kCourierWidths, "StandardEncoding", kCourier, -85, 795, 759, -290, 1, 0x30)
SNAP_FACE(CCourierBoldObliqueFont, 11, kCourierWidths, "StandardEncoding", kCourier, -145, 855, 817, -350, 1,
          0x30)
SNAP_FACE(CSymbolFont, 12, kSymbolWidths, "SymbolSetEncoding", kSymbol, -180, 1010, 1090, -293, 0, 0x10)
SNAP_FACE(CZapfDingbatsFont, 13, kZapfDingbatsWidths, "ZapfDingbatsSet", kZapf, -1, 820, 981, -143, 0, 0x50)
#undef SNAP_FACE

CPdfBuiltInFontInfo* CreateStandardFontInfo(int index)
{
    // Each case must build the class whose GetStandardIndex returns the same number: 12 gives
    // CSymbolFont, which answers 12, the position of "Symbol" in kStandard14Names.
    switch (index)
    {
    case 0:
        return new CTimesRomanFont;
    case 1:
        return new CTimesBoldFont;
    case 2:
        return new CTimesItalicFont;
    case 3:
        return new CTimesBoldItalicFont;
    case 4:
        return new CHelveticaFont;
    case 5:
        return new CHelveticaBoldFont;
    case 6:
        return new CHelveticaObliqueFont;
    case 7:
        return new CHelveticaBoldObliqueFont;
    case 8:
        return new CCourierFont;
    case 9:
        return new CCourierBoldFont;
    case 10:
        return new CCourierObliqueFont;
    case 11:
        return new CCourierBoldObliqueFont;
    case 12:
        return new CSymbolFont;
    case 13:
        return new CZapfDingbatsFont;
    default:
        return nullptr;
    }
}
} // namespace PDFExport
