/*
 * Checks the lookup data behind the fonts in three independent groups: the metrics of the fourteen
 * standard faces, the choice of a character set from the Unicode ranges a font covers, and the
 * text of ToUnicode character maps. Metrics are asked by glyph name or by character, and the two
 * ways have to agree. The charset tests depend on process-wide state, an injected code page source
 * and the LC_ALL variable, so each test puts back what it changed. The map tests collect entries
 * first and compare the written text afterwards.
 */
#include "pdf/fonts/PdfBuiltInFontInfo.h"
#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/UnicodeRanges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace PDFExport;

namespace
{
// Creates a new object on each call, and the caller owns it. Inside a longer expression it lives
// until the end of the full statement.
std::unique_ptr<CPdfBuiltInFontInfo> Face(int index)
{
    return std::unique_ptr<CPdfBuiltInFontInfo>(CreateStandardFontInfo(index));
}

// Starting from -1 shows that the width is written even when the name is unknown; the tests then
// expect 0.
double GlyphWidth(int index, const char* name, bool expectFound = true)
{
    double width = -1;
    EXPECT_EQ(Face(index)->GetGlyphWidth(name, width), expectFound) << index << " " << name;
    return width;
}

// Unlike the search by name, this has to succeed for any character the tests ask about: one
// without a glyph gives width 0, not failure.
double CharWidth(int index, char16_t ch)
{
    double width = -1;
    EXPECT_TRUE(Face(index)->GetCharWidth(ch, width)) << index << " " << static_cast<int>(ch);
    return width;
}
} // namespace

TEST(Standard14Metrics, FacesAnswerTheirIndexNameAndFields)
{
    for (int index = 0; index < 14; ++index)
    {
        auto face = Face(index);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->GetStandardIndex(), index);
        EXPECT_EQ(face->GetFontKind(), 15);
        // Indexes 8 to 11 are the Courier faces, the only ones with a fixed pitch.
        EXPECT_EQ(face->IsFixedPitch(), index >= 8 && index <= 11);
        // Not counted: a face handed to fonts stays until its owner deletes it.
        face->Release();
        face->Release();
        EXPECT_EQ(face->GetStandardIndex(), index);
    }
    // The index just past the end and a negative one both give null, not some default face.
    EXPECT_EQ(CreateStandardFontInfo(14), nullptr);
    EXPECT_EQ(CreateStandardFontInfo(-1), nullptr);
    EXPECT_STREQ(Face(12)->GetEncodingName(), "SymbolSetEncoding");
    EXPECT_STREQ(Face(13)->GetEncodingName(), "ZapfDingbatsSet");
    EXPECT_STREQ(Face(5)->GetEncodingName(), "StandardEncoding");
    EXPECT_EQ(Face(13)->GetPitchAndFamily(), 0x50);
    EXPECT_EQ(Face(4)->GetPitchAndFamily(), 0x20);
    int32_t l, t, r, b;
    // The order is left, top, right, bottom, so the larger vertical value comes second.
    ASSERT_TRUE(Face(6)->GetFontBBox(l, t, r, b));
    EXPECT_EQ(l, -178);
    EXPECT_EQ(t, 944);
    EXPECT_EQ(r, 1108);
    EXPECT_EQ(b, -220);
    // Exact fractions of 2048: 1825 / 2048 here and 615 / 2048 for the descent below. That is why
    // they can be compared without a tolerance.
    EXPECT_DOUBLE_EQ(Face(0)->GetAscent(), 0.89111328125);
    EXPECT_DOUBLE_EQ(Face(9)->GetDescent(), 0.30029296875);
    EXPECT_DOUBLE_EQ(Face(13)->GetLineSpacing(), 1.196);
}

TEST(Standard14Metrics, GlyphWidthsByName)
{
    // Widths are thousandths of the font size. The same name can differ from face to face, as "A"
    // does with 667 in face 4 and 722 in face 0.
    struct Case
    {
        int face;
        const char* name;
        double width;
    } cases[] = {{4, "A", 667},      {4, "at", 1015},    {4, "space", 278},  {0, "A", 722},
                 {0, "fi", 556},     {1, "W", 1000},     {12, "alpha", 631}, {12, "Delta", 612},
                 {12, "apple", 790}, {13, "a1", 974},    {13, "space", 278}, {6, "A", 667},
                 {7, "at", 975},     {9, "graybox", 600}};
    for (const Case& c : cases)
        EXPECT_EQ(GlyphWidth(c.face, c.name), c.width) << c.face << " " << c.name;
    for (int index = 8; index <= 11; ++index)
        EXPECT_EQ(GlyphWidth(index, "A"), 600);
    // None of the tables has a glyph named "Euro"; the search fails and the width becomes 0.
    for (int index = 0; index < 14; ++index)
        EXPECT_EQ(GlyphWidth(index, "Euro", false), 0.0) << index;
    // Courier's extra glyphs belong to Courier only.
    EXPECT_EQ(GlyphWidth(4, "graybox", false), 0.0);
}

TEST(Standard14Metrics, CharacterWidthsThroughTheGlyphList)
{
    // A character is first turned into a glyph name, so the result depends on which name the list
    // picks. U+2206 leads to "Delta" in face 12, with the 612 seen above, while U+0394 finds
    // nothing and gives 0.
    struct Case
    {
        int face;
        char16_t ch;
        double width;
    } cases[] = {
        {0, 0x00B7, 250}, // "middot" is not in the table, "periodcentered" is
        {0, 0xFB01, 556},  {4, 0xF0B7, 350},  {0, 0xF0B7, 350}, {0, 0x00A0, 0},
        {4, 0x4E00, 0},    {13, 0x0020, 278}, {13, 0x2701, 0},  {8, 0x2190, 600},
        {12, 0x2190, 987}, {4, 0x2190, 0},    {12, 0x0394, 0},  {12, 0x2206, 612},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharWidth(c.face, c.ch), c.width) << c.face << " " << static_cast<int>(c.ch);
    double width = -1;
    // Widths by code are refused, and the output is still set to 0.
    EXPECT_FALSE(Face(4)->GetCodeWidth(65, width));
    EXPECT_EQ(width, 0.0);
}

namespace
{
// Kept outside the function because the source is a plain function pointer and can carry no data.
uint32_t g_codePage = 1252;
uint32_t InjectedCodePage()
{
    return g_codePage;
}

// Injects a code page for the length of a block. The destructor removes the source again;
// otherwise the locale test below would see the injected page instead of the user's.
struct CodePageScope
{
    explicit CodePageScope(uint32_t page)
    {
        g_codePage = page;
        SetAnsiCodePageSource(&InjectedCodePage);
    }
    ~CodePageScope() { SetAnsiCodePageSource(nullptr); }
};

// Both ends of a range are included, so a single character is written as a pair of equal values.
uint8_t Choose(std::initializer_list<std::pair<uint16_t, uint16_t>> ranges)
{
    UnicodeRangeCollector collector;
    for (const auto& [first, last] : ranges)
        collector.AddRange(first, last);
    return collector.ChooseCharset();
}
} // namespace

// When several character sets fit equally, the current code page decides. Kana with a Han
// character gives 134 under page 936 but 128 under 932 and 1252; A with é gives 162 under 1254 and
// 0 under 932. With nothing to tell sets apart the answer is 1.
TEST(CharsetChoice, TiesGoToTheAnsiCodePage)
{
    struct Case
    {
        uint32_t codePage;
        std::initializer_list<std::pair<uint16_t, uint16_t>> ranges;
        uint8_t charset;
    } cases[] = {
        {1252, {{0x41, 0x5A}}, 1},
        {1252, {}, 1},
        {1252, {{0x41, 0x41}, {0x416, 0x416}}, 204},
        {1252, {{0x416, 0x416}}, 204},
        {1252, {{0x41, 0x41}, {0xE9, 0xE9}}, 0},
        {1254, {{0x41, 0x41}, {0xE9, 0xE9}}, 162},
        {932, {{0x41, 0x41}, {0xE9, 0xE9}}, 0},
        {936, {{0x3042, 0x3042}, {0x4E00, 0x4E00}}, 134},
        {1252, {{0x3042, 0x3042}, {0x4E00, 0x4E00}}, 128},
        {932, {{0x3042, 0x3042}, {0x4E00, 0x4E00}}, 128},
        {1252, {{0x7F, 0x9F}}, 1},
        {1252, {{0x20, 0xFFFF}}, 1}, // every block
    };
    for (const Case& c : cases)
    {
        // Lives for one pass, so each row starts without the page of the row before.
        CodePageScope scope(c.codePage);
        EXPECT_EQ(Choose(c.ranges), c.charset) << c.codePage << " case " << (&c - cases);
    }
}

TEST(CharsetChoice, RangesMarkEveryBlockTheyOverlap)
{
    UnicodeRangeCollector collector;
    collector.AddRange(0x3000, 0x30FF);
    EXPECT_EQ(collector.GetBlocks(), (std::set<uint32_t>{60, 61, 62}));
    UnicodeRangeCollector between;
    // These characters fall in the gap between two blocks and mark nothing, which is not an error.
    between.AddRange(0x7F, 0x9F);
    EXPECT_TRUE(between.GetBlocks().empty());
    UnicodeRangeCollector late; // block 64 lies after block 66 in code order
    late.AddRange(0x3190, 0x31A5);
    EXPECT_EQ(late.GetBlocks(), (std::set<uint32_t>{64, 66}));
}

// Charset 1 has no page of its own and follows the user's locale; a charset the table does not
// know gives 0.
TEST(CharsetChoice, CodePagesOfCharsetsAndOfTheUserLocale)
{
    EXPECT_EQ(CharsetToCodePage(204), 1251u);
    EXPECT_EQ(CharsetToCodePage(77), 2u);
    EXPECT_EQ(CharsetToCodePage(255), 1u);
    EXPECT_EQ(CharsetToCodePage(99), 0u);
    struct Case
    {
        const char* locale;
        uint32_t codePage;
    } cases[] = {{"ru_RU.UTF-8", 1251}, {"ja_JP.UTF-8", 932},  {"zh_CN.UTF-8", 936},  {"zh_TW.UTF-8", 950},
                 {"ko_KR.UTF-8", 949},  {"tr_TR.UTF-8", 1254}, {"de_DE.UTF-8", 1252}, {"C", 1252}};
    const char* saved = std::getenv("LC_ALL");
    // A copy, because setenv may overwrite the memory that getenv pointed to.
    const std::string keep = saved ? saved : "";
    // The checks in this loop do not end the test when they fail, so the lines that restore the
    // variable still run.
    for (const Case& c : cases)
    {
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(GetAnsiCodePage(), c.codePage) << c.locale;
        EXPECT_EQ(CharsetToCodePage(1), c.codePage) << c.locale;
    }
    // A variable that was not set is removed again, since an empty value is not the same as none.
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(ToUnicodeCMap, TextIsExactForASmallMap)
{
    CPdfToUnicodeCMap cmap;
    // One pair of bounds makes codes one byte long, hence two hex digits in the text.
    ASSERT_TRUE(cmap.AddCodespaceRange({{0x00, 0xFF}}));
    // Added out of order on purpose; the text lists them as 20, 41, 80.
    cmap.AddMapping(0x41, 0x41, u"A", false);
    cmap.AddMapping(0x20, 0x20, u" ", false);
    cmap.AddMapping(0x80, 0x80, u"\u00E9", false);
    std::string text;
    ASSERT_EQ(cmap.WriteCMapText(text), 1);
    // Compared to the last character, including the blank after the final "end".
    EXPECT_EQ(text, "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n/Ordering (UCS) def\n"
                    "/Supplement 0 def\nend def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                    "3 beginbfchar\n<20> <0020>\n<41> <0041>\n<80> <00E9>\nendbfchar\n"
                    "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend ");
    EXPECT_EQ(cmap.GetUsedCharset(), 0);
}

TEST(ToUnicodeCMap, TwoByteCodesAndTextsOutsideTheBmp)
{
    CPdfToUnicodeCMap cmap;
    cmap.AddCodespaceRange({{0x00, 0xFF}, {0x00, 0xFF}});
    // The code D800 is only a number here. The text U+10300 is written in UTF-16: 0x10300 -
    // 0x10000 = 0x300, which gives the pair D800 and DC00 + 0x300 = DF00.
    cmap.AddMapping(0xD800, 0xD800, u"\U00010300", false);
    cmap.AddMapping(0x0416, 0x0416, u"\u0416", false);
    std::string text;
    ASSERT_EQ(cmap.WriteCMapText(text), 1);
    EXPECT_NE(text.find("<0000> <FFFF>\n"), std::string::npos);
    EXPECT_NE(text.find("2 beginbfchar\n<0416> <0416>\n<D800> <D800DF00>\nendbfchar\n"), std::string::npos);
}

TEST(ToUnicodeCMap, CodesThatCountUpWithTheirTextsStayOneLineEach)
{
    // Ghostscript reads a bfrange of Cyrillic or CJK texts wrong: consecutive codes are not
    // merged into one.
    CPdfToUnicodeCMap cmap;
    cmap.AddCodespaceRange({{0x00, 0xFF}, {0x00, 0xFF}});
    for (uint32_t code : {0x0441, 0x0442, 0x0443})
        cmap.AddMapping(code, code, std::u16string(1, static_cast<char16_t>(code)), false);
    // Three codes with one and the same text do share a range. It comes after the single entries
    // although its codes are lower.
    cmap.AddMapping(0x0100, 0x0102, u"\u4E00", false);
    std::string text;
    ASSERT_EQ(cmap.WriteCMapText(text), 1);
    // Cuts out what lies between the codespace and the end of the map, so only the mappings are
    // compared.
    const size_t from = text.find("endcodespacerange\n") + std::strlen("endcodespacerange\n");
    EXPECT_EQ(text.substr(from, text.find("endcmap\n") - from),
              "3 beginbfchar\n<0441> <0441>\n<0442> <0442>\n<0443> <0443>\nendbfchar\n"
              "1 beginbfrange\n<0100> <0102> <4E00>\nendbfrange\n");
}

// 250 entries split into blocks of 100, 100 and 50. The second starts at code 100, hex 64, with
// text 0x400 + 200 = 0x4C8, and the third at 200, hex C8, with 0x400 + 400 = 0x590.
TEST(ToUnicodeCMap, BlocksHoldAtMostOneHundredEntries)
{
    CPdfToUnicodeCMap cmap;
    cmap.AddCodespaceRange({{0x00, 0xFF}});
    for (uint32_t code = 0; code < 250; ++code)
        cmap.AddMapping(code, code, std::u16string(1, static_cast<char16_t>(0x400 + 2 * code)), false);
    std::string text;
    ASSERT_EQ(cmap.WriteCMapText(text), 1);
    EXPECT_NE(text.find("100 beginbfchar\n<00> <0400>\n"), std::string::npos);
    EXPECT_NE(text.find("endbfchar\n100 beginbfchar\n<64> <04C8>\n"), std::string::npos);
    EXPECT_NE(text.find("endbfchar\n50 beginbfchar\n<C8> <0590>\n"), std::string::npos);
    EXPECT_EQ(text.find("250 beginbfchar"), std::string::npos);
    EXPECT_EQ(text.find("bfrange"), std::string::npos);
}

TEST(ToUnicodeCMap, NothingIsWrittenWithoutEntriesOrOutsideTheCodespace)
{
    CPdfToUnicodeCMap empty;
    empty.AddCodespaceRange({{0x00, 0xFF}});
    // Filled beforehand to show that a refused map leaves the caller's string alone.
    std::string text = "kept";
    EXPECT_EQ(empty.WriteCMapText(text), 0);
    EXPECT_EQ(text, "kept");

    CPdfToUnicodeCMap outside;
    outside.AddCodespaceRange({{0x20, 0x7F}});
    outside.AddMapping(0x41, 0x41, u"A", false);
    // 0x10 lies below the codespace 20 to 7F. This one entry makes the whole map fail, although
    // 0x41 is valid.
    outside.AddMapping(0x10, 0x10, u"x", false);
    EXPECT_EQ(outside.WriteCMapText(text), 0);
    EXPECT_EQ(text, "kept");
}

TEST(ToUnicodeCMap, ReplaceKeepsOneEntryPerCode)
{
    CPdfToUnicodeCMap cmap;
    cmap.AddMapping(0x41, 0x41, u"A", false);
    cmap.AddMapping(0x41, 0x41, u"B", false);
    EXPECT_EQ(cmap.GetEntries().size(), 2u);
    // Replacing removes both earlier entries for the code, not just the latest, and leaves the new
    // one alone.
    cmap.AddMapping(0x41, 0x41, u"C", true);
    ASSERT_EQ(cmap.GetEntries().size(), 1u);
    EXPECT_EQ(cmap.GetEntries()[0].text, u"C");
    // Clone returns the base type; the cast below relies on the copy having the same class as its
    // source.
    std::unique_ptr<CPdfCMap> copy(cmap.Clone());
    EXPECT_EQ(static_cast<CPdfToUnicodeCMap*>(copy.get())->GetEntries().size(), 1u);
}
