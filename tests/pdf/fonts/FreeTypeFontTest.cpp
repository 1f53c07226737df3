/*
 * Checks the FreeType wrapper against two system fonts with known metrics and against small
 * fixtures with unusual character maps. A font is opened from bytes in memory, then loaded with or
 * without a GDI request, which decides how the code-to-glyph map is filled; glyph lookups, reverse
 * lookups and counts then read that map. The format 4 cmap reader is also driven directly through
 * a callback over a byte vector, so damaged tables can be tried without a font. The remaining
 * tests cover charmap selection, the shared name buffer and the values left behind by failed
 * calls.
 */
#include "pdf/fonts/FreeTypeFont.h"
#include "pdf/fonts/detail/CmapFormat4.h"

#include "platform/win32/gdi/GdiFont.h"
#include "tests/support/FixtureFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace PDFExport;
using SnapTestFonts::FixturePath;
using SnapTestFonts::ReadBytes;

namespace
{
// Keeps the font together with the bytes it was opened from. Members are destroyed in reverse
// order, so the font goes before its buffer; swapping the two declarations would reverse that.
struct OpenFont
{
    std::string bytes;
    std::unique_ptr<CFreeTypeFontCtr> font = std::make_unique<CFreeTypeFontCtr>();
    explicit OpenFont(const std::string& path)
    {
        const std::vector<uint8_t> data = ReadBytes(path);
        bytes.assign(data.begin(), data.end());
        opened = font->Open(bytes);
    }
    // This initializer runs before the constructor body even though it is declared last, so the
    // result of Open stored there is kept.
    bool opened = false;
};

LOGFONTW Request(const wchar_t* face)
{
    // The unnamed namespace lets this helper share its name with one in another test file. The
    // zeroed structure supplies the terminator that wcsncpy leaves out for a name of full length.
    LOGFONTW request{};
    request.lfWeight = FW_NORMAL;
    std::wcsncpy(request.lfFaceName, face, LF_FACESIZE - 1);
    return request;
}

TEST(FreeTypeFont, SystemFontsOpenWithTheirMetrics)
{
    // Values from the fonts' hhea, head and post tables (FreeType moves the underline
    // position down by half the thickness).
    const struct
    {
        // Metrics are in font units as the font states them, with descender and underline negative
        // below the baseline. The box runs left, top, right, bottom, and the widths are already
        // converted to thousandths of the em.
        const char* path;
        const char* family;
        double height, ascender, descender, unitsPerEm, underline, thickness;
        int32_t box[4];
        double widthA, widthSpace;
    } cases[] = {
        {SnapTestFonts::kDejaVuSans,
         "DejaVu Sans",
         2384,
         1901,
         -483,
         2048,
         -85,
         90,
         {-1020, 1232, 1793, -462},
         1401 * 1000.0 / 2048,
         651 * 1000.0 / 2048},
        {SnapTestFonts::kLiberationSans,
         "Liberation Sans",
         2355,
         1854,
         -434,
         2048,
         -142,
         150,
         {-543, 979, 1301, -303},
         1366 * 1000.0 / 2048,
         569 * 1000.0 / 2048},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        OpenFont f(c.path);
        ASSERT_TRUE(f.opened);
        CFreeTypeFontCtr& font = *f.font;
        double value = 0;
        EXPECT_TRUE(font.GetLineSpacing(value));
        // Line spacing is the unit of the vertical metrics below, hence exactly 1. For DejaVu Sans
        // the ascent 1901 / 2384 and the descent 483 / 2384 add up to 1; for Liberation Sans they
        // reach only 2288 / 2355, because its height includes a gap.
        EXPECT_EQ(value, 1.0);
        EXPECT_TRUE(font.GetAscent(value));
        EXPECT_DOUBLE_EQ(value, c.ascender / c.height);
        EXPECT_TRUE(font.GetDescent(value));
        // The sign is turned round: the font's -483 becomes a positive share of about 0.203. The
        // underline position is treated the same way.
        EXPECT_DOUBLE_EQ(value, -c.descender / c.height);
        EXPECT_TRUE(font.GetHeightRatio(value));
        // The one ratio taken against the em: 2384 / 2048 is 1.1640625. Multiplying the other
        // shares by it converts them to em units.
        EXPECT_DOUBLE_EQ(value, c.height / c.unitsPerEm);
        EXPECT_TRUE(font.GetUnderlinePosition(value));
        EXPECT_DOUBLE_EQ(value, -c.underline / c.height);
        EXPECT_TRUE(font.GetUnderlineThickness(value));
        EXPECT_DOUBLE_EQ(value, c.thickness / c.height);
        int32_t box[4];
        EXPECT_TRUE(font.GetBBox(box[0], box[1], box[2], box[3]));
        EXPECT_EQ(std::vector<int32_t>(box, box + 4), std::vector<int32_t>(c.box, c.box + 4));
        EXPECT_STREQ(font.GetFamilyName(), c.family);
        EXPECT_EQ(font.GetFontFormat(), 1);
        EXPECT_EQ(font.IsFixedPitch(), 0);
        EXPECT_EQ(font.IsBold(), 0);
        EXPECT_EQ(font.IsItalic(), 0);
        EXPECT_EQ(font.GetCharmapEncoding(), uint32_t(FT_ENCODING_UNICODE));
        EXPECT_TRUE(font.GetCodeWidth('A', value));
        EXPECT_DOUBLE_EQ(value, c.widthA);
        // The cached and the uncached path have to agree on the same code.
        EXPECT_TRUE(font.GetCodeWidthUncached('A', value));
        EXPECT_DOUBLE_EQ(value, c.widthA);
        EXPECT_TRUE(font.GetGlyphWidthByName("space", value));
        EXPECT_DOUBLE_EQ(value, c.widthSpace);
        // A missing code reports failure and also resets the output to 0, so the width of the
        // previous glyph cannot be taken for its own.
        EXPECT_FALSE(font.GetCodeWidth(0xE000, value));
        EXPECT_EQ(value, 0.0);
        EXPECT_FALSE(font.GetGlyphWidthByName("no-such-glyph", value));
        EXPECT_EQ(font.GetGlyphIndex('A'), 36u);
        EXPECT_EQ(font.GetGlyphIndexByName("A"), 36u);
    }
}

TEST(FreeTypeFont, UnicodeCodeMaps)
{
    OpenFont f(FixturePath("fixture.ttf"));
    ASSERT_TRUE(f.opened);
    // A null request fills the map from the font's Unicode charmap. Unmapped codes are answered
    // with glyph 0.
    f.font->LoadFromLogFont(nullptr);
    EXPECT_EQ(f.font->GetFontMapGlyphIndex('A'), 2u);
    EXPECT_EQ(f.font->GetFontMapGlyphIndex(0), 0u);
    // Codes without a glyph are not recorded: 8 codes of the fixture's cmap.
    EXPECT_EQ(f.font->GetMappedCodeCount(), 7u + 1u);
    uint16_t code = 0;
    const uint32_t space = 1;
    EXPECT_TRUE(f.font->GetCodeOfGlyph(space, code)); // U+0020 and U+00A0: the smaller
    EXPECT_EQ(code, 0x20);
    const uint32_t none = 99;
    EXPECT_FALSE(f.font->GetCodeOfGlyph(none, code));

    // Turns the map round, from each glyph to the set of codes that reach it, and hands the result
    // to the caller. Glyph 6 is found under 0xC5, and at() would throw if a glyph were absent.
    const std::unique_ptr<GlyphUnicodeMap> map = f.font->BuildGlyphUnicodeMap();
    EXPECT_EQ(map->at(2), (std::set<uint16_t>{0x41}));
    EXPECT_EQ(map->at(6), (std::set<uint16_t>{0xC5}));
    EXPECT_EQ(f.font->GetCharmapEncoding(), uint32_t(FT_ENCODING_UNICODE));
}

TEST(FreeTypeFont, SymbolFontTakesTheGdiPath)
{
    OpenFont f(FixturePath("symbol-cmap.ttf"));
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(f.font->GetCharmapEncoding(), uint32_t(FT_ENCODING_MS_SYMBOL));
    const LOGFONTW request = Request(L"Snap Fixture Symbol");
    // With a request and a symbol charmap the codes come from the "cmap" table of the font that
    // GDI selects, so the fixture must be installed under this name.
    f.font->LoadFromLogFont(&request);
    // U+F020 by delta, U+F041..U+F044 through the glyph index array whose third entry is 0.
    const std::pair<uint16_t, uint32_t> expected[] = {
        {0xF020, 1}, {0xF041, 2}, {0xF042, 3}, {0xF043, 0}, {0xF044, 4}};
    for (const auto& [c, g] : expected)
        EXPECT_EQ(f.font->GetFontMapGlyphIndex(c), g) << std::hex << c;
    // Unlike the Unicode map, this one also records codes whose glyph is 0. 0xF043 therefore
    // counts as one of the five and can be found again from glyph 0 below.
    EXPECT_EQ(f.font->GetMappedCodeCount(), 5u); // 0xFFFF is never mapped
    uint16_t code = 0;
    const uint32_t zero = 0;
    EXPECT_TRUE(f.font->GetCodeOfGlyph(zero, code));
    EXPECT_EQ(code, 0xF043);
    EXPECT_EQ(f.font->GetGlyphIndex(0xF043), 0u); // the map wins over FreeType

    // Widths by code follow the charmap; widths by name stay.
    double width = 0;
    // Asking before the switch matters: a width remembered by code alone would make 0xF041 succeed
    // under the Roman charmap too. After the switch the same letter is reached as 'A'.
    EXPECT_TRUE(f.font->GetCodeWidth(0xF041, width));
    EXPECT_TRUE(f.font->GetGlyphWidthByName("A", width));
    EXPECT_TRUE(f.font->SelectCharmap(FT_ENCODING_APPLE_ROMAN));
    EXPECT_FALSE(f.font->GetCodeWidth(0xF041, width));
    EXPECT_TRUE(f.font->GetCodeWidth('A', width));
    EXPECT_DOUBLE_EQ(width, 600.0);
    // A charmap the font does not have is refused.
    EXPECT_FALSE(f.font->SelectCharmap(FT_ENCODING_SJIS));
}

// The bytes of one table of a font file.
std::vector<uint8_t> TableBytes(const std::vector<uint8_t>& data, const char* tag)
{
    // Widens to size_t before shifting, so a high first byte cannot overflow an int.
    auto be32 = [&data](size_t at)
    {
        return size_t(data.at(at)) << 24 | size_t(data.at(at + 1)) << 16 | size_t(data.at(at + 2)) << 8 |
               data.at(at + 3);
    };
    for (size_t i = 0; i < size_t(data[4] << 8 | data[5]); ++i)
        if (std::memcmp(&data[12 + 16 * i], tag, 4) == 0)
            return std::vector<uint8_t>(data.begin() + be32(12 + 16 * i + 8),
                                        data.begin() + be32(12 + 16 * i + 8) + be32(12 + 16 * i + 12));
    // An absent table gives an empty vector, which the caller has to check before using the bytes.
    return {};
}

// The reader follows a short-read contract: it returns the number of bytes copied, and 0 from the
// end onwards. From a table of 10 bytes, a request for 4 at offset 8 yields 2. The lambda keeps a
// reference, so the vector has to outlive the reader.
detail::CmapReader MemoryReader(const std::vector<uint8_t>& table)
{
    return [&table](uint32_t offset, void* buffer, uint32_t size) -> uint32_t
    {
        // Must come before the subtraction, which would wrap to a huge count for an offset beyond
        // the end.
        if (offset > table.size())
            return 0;
        const uint32_t count = std::min<uint32_t>(size, uint32_t(table.size() - offset));
        std::memcpy(buffer, table.data() + offset, count);
        return count;
    };
}

TEST(FreeTypeFont, GlyphArrayOffsetOutsideTheSubtableGivesGlyphZero)
{
    // FreeType refuses this subtable; the font's own 'cmap' reading must not read past it.
    const std::vector<uint8_t> cmap = TableBytes(ReadBytes(FixturePath("symbol-range-outside.ttf")), "cmap");
    ASSERT_FALSE(cmap.empty());
    std::map<uint16_t, uint32_t> codes;
    std::map<uint32_t, std::set<uint16_t>> glyphs;
    // A bad glyph array offset spoils only its own segment: reading still succeeds, 0xF020 keeps
    // glyph 1, and the four codes that depend on the array get glyph 0.
    ASSERT_TRUE(detail::ReadFormat4Cmap(MemoryReader(cmap), codes, glyphs));
    EXPECT_EQ(codes.at(0xF020), 1u);
    for (uint16_t c = 0xF041; c <= 0xF044; ++c)
        EXPECT_EQ(codes.at(c), 0u) << std::hex << c;

    // Every truncation of the table fails or maps without reading outside it.
    for (size_t length = 0; length < cmap.size(); ++length)
    {
        const std::vector<uint8_t> cut(cmap.begin(), cmap.begin() + length);
        detail::ReadFormat4Cmap(MemoryReader(cut), codes, glyphs);
    }
    const std::vector<uint8_t> none;
    EXPECT_FALSE(detail::ReadFormat4Cmap(MemoryReader(none), codes, glyphs));
    // The maps are reused from the truncation loop, so finding them empty shows that a failed read
    // leaves no earlier codes behind.
    EXPECT_TRUE(codes.empty());
}

TEST(FreeTypeFont, SingleCharmapIsKept)
{
    std::vector<uint8_t> data = ReadBytes(FixturePath("symbol-cmap.ttf"));
    // Only the first cmap record, (1,0), remains, and no glyph names (from which FreeType
    // would make a Unicode charmap of its own).
    for (size_t i = 0; i < size_t(data[4] << 8 | data[5]); ++i)
    {
        const size_t entry = 12 + 16 * i;
        const size_t at = size_t(data[entry + 8]) << 24 | size_t(data[entry + 9]) << 16 |
                          size_t(data[entry + 10]) << 8 | data[entry + 11];
        // The record count sits at bytes 2 and 3 of "cmap". Setting the low byte to 1 hides the
        // later records without moving any data.
        if (std::memcmp(&data[entry], "cmap", 4) == 0)
            data[at + 3] = 1;
        // Turns the "post" version into 3.0, the form that carries no glyph names.
        if (std::memcmp(&data[entry], "post", 4) == 0)
            data[at + 1] = 3;
    }
    // Declared before the font so that the bytes are destroyed after it.
    const std::string bytes(data.begin(), data.end());
    CFreeTypeFontCtr font;
    ASSERT_TRUE(font.Open(bytes));
    EXPECT_EQ(font.GetCharmapEncoding(), uint32_t(FT_ENCODING_APPLE_ROMAN));
    EXPECT_FALSE(font.HasGlyphNames());
}

TEST(FreeTypeFont, SharedNameBufferAndFailures)
{
    OpenFont f(FixturePath("fixture.ttf"));
    ASSERT_TRUE(f.opened);
    EXPECT_TRUE(f.font->HasGlyphNames());
    const char* first = f.font->GetGlyphName('A');
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "A");
    const char* second = f.font->GetGlyphName('B');
    // Both calls return the same buffer, so the second name overwrites the first. A caller that
    // needs a name for longer has to copy it before asking again.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "B");
    EXPECT_EQ(f.font->GetGlyphName(0xE000), nullptr);

    CFreeTypeFontCtr garbage;
    EXPECT_FALSE(garbage.Open("not a font at all"));
    double value = 5.0;
    // Failure outputs differ by method: the height ratio is set to 1, while the ascent leaves the
    // caller's value alone. The starting value 5 tells the two apart.
    EXPECT_FALSE(garbage.GetHeightRatio(value));
    EXPECT_EQ(value, 1.0);
    value = 5.0;
    EXPECT_FALSE(garbage.GetAscent(value));
    EXPECT_EQ(value, 5.0);
    EXPECT_EQ(garbage.GetFontFormat(), 0);
    DestroyFreeTypeFont(nullptr);

    EXPECT_TRUE(IsNearlyEqual(0.00005, 0.0, 0.0001));
    // The comparison is strict, so a difference equal to the tolerance is no longer near. NaN
    // compares false with everything and is therefore never near.
    EXPECT_FALSE(IsNearlyEqual(0.0001, 0.0, 0.0001));
    EXPECT_FALSE(IsNearlyEqual(std::nan(""), 0.0, 0.0001));
}
} // namespace
