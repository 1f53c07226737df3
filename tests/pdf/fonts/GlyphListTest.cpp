/*
 * Pins down the tables that link glyph names, Unicode texts and character codes. Two glyph lists
 * are searched in both directions, by name for the preferred text or all texts and by text for all
 * names. The predefined encodings map a code to a name and text by table index, and
 * CPdfFontEncoding builds on them with fallbacks and with entries added code by code. The tests
 * therefore move from the raw lists through the raw tables to the encoding object, and several
 * codes that are empty in a table get a glyph only in the last stage.
 */
#include "pdf/fonts/PdfFontEncoding.h"
#include "pdf/fonts/PdfGlyphList.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace PDFExport;

namespace
{
using Texts = std::set<std::u16string>;
using Names = std::set<std::string>;

TEST(GlyphList, SizesAndDuplicateNames)
{
    EXPECT_EQ(GetGlyphList().GetEntryCount(), 4287u);
    EXPECT_EQ(GetDingbatsGlyphList().GetEntryCount(), 4482u);
    // The common entry comes first, so the letter sequence and U+2022 win.
    EXPECT_EQ(std::u16string(GetGlyphList().GetUnicode("ff")), u"ff");
    // GetUnicode returns only the first text listed for a name, so the order of duplicate entries
    // decides here. "fi" is two letters, and the ligature U+FB01 appears only in the full set
    // below.
    EXPECT_EQ(std::u16string(GetGlyphList().GetUnicode("fi")), u"fi");
    EXPECT_EQ(std::u16string(GetGlyphList().GetUnicode("bullet")), u"\x2022");
    EXPECT_EQ(GetGlyphList().GetUnicodes("fi"), (Texts{u"fi", u"\xFB01"}));
    EXPECT_EQ(GetGlyphList().GetUnicodes("bullet"), (Texts{u"\x2022", u"\xF0B7"}));
    // The Dingbats list lacks the second entry, so the ligature has no name there, as the first
    // case of the next test shows.
    EXPECT_EQ(GetDingbatsGlyphList().GetUnicodes("fi"), (Texts{u"fi"}));
}

TEST(GlyphList, NamesOfTexts)
{
    // Searches from text to names, which need not mirror the opposite direction. The whole text is
    // the key: the two letters "fi" and the single ligature are separate lookups, even where both
    // lead to the same name.
    const struct
    {
        const char16_t* text;
        Names general;
        Names dingbats;
    } cases[] = {
        {u"\xFB01", {"fi"}, {}},
        {u"fi", {"fi"}, {"fi"}},
        {u"\x00A0", {"nbspace", "nonbreakingspace"}, {"nbspace", "nonbreakingspace"}},
        {u" ", {"space", "spacehackarabic"}, {"space", "spacehackarabic"}},
        {u"\x00B7", {"middot", "periodcentered"}, {"middot", "periodcentered"}},
        {u"\x2206", {"Delta", "increment"}, {"Delta", "increment"}},
        {u"\x0394", {"Deltagreek"}, {"Deltagreek"}},
        {u"\x2701", {}, {"a1"}},
        {u"\x05DC\x05B9\x05BC",
         {"lamedholamdagesh", "lamedholamdageshhebrew"},
         {"lamedholamdagesh", "lamedholamdageshhebrew"}},
        // A prefix of a longer text is its own key.
        {u"\x05DC", {"afii57676", "lamed", "lamedhebrew"}, {"afii57676", "lamed", "lamedhebrew"}},
    };
    for (const auto& c : cases)
    {
        // The Dingbats-only case has no general name, and dereferencing begin() of an empty set is
        // undefined, hence the "?" label.
        SCOPED_TRACE(std::string(c.general.empty() ? "?" : *c.general.begin()));
        EXPECT_EQ(GetGlyphList().GetGlyphNames(c.text), c.general);
        EXPECT_EQ(GetDingbatsGlyphList().GetGlyphNames(c.text), c.dingbats);
    }
}

TEST(GlyphList, PublishedChoicesAndDingbats)
{
    // Several names do not get the character one might expect. "Delta" is the increment sign and
    // "Omega" U+2126, while the Greek letter delta is called "Deltagreek". Texts may also have
    // several characters, whose order counts.
    const struct
    {
        const char* name;
        const char16_t* text;
    } cases[] = {
        {"Delta", u"\x2206"},
        {"Deltagreek", u"\x0394"},
        {"Omega", u"\x2126"},
        {"mu", u"\x00B5"},
        {"mugreek", u"\x03BC"},
        {"Tcommaaccent", u"\x0162"},
        {"dotlessj", u"\xF6BE"},
        {"zerowidthjoiner", u"\xFEFF"},
        {"dalethatafpatah", u"\x05D3\x05B2"},
        {"lamedholamdagesh", u"\x05DC\x05B9\x05BC"},
    };
    for (const auto& c : cases)
    {
        // Has to stop the test on null, because building a string from a null pointer on the next
        // line would be undefined.
        ASSERT_NE(GetGlyphList().GetUnicode(c.name), nullptr) << c.name;
        EXPECT_EQ(std::u16string(GetGlyphList().GetUnicode(c.name)), c.text) << c.name;
    }
    // Names such as "a1" exist only in the Dingbats list, so the choice of list decides whether
    // they resolve.
    EXPECT_EQ(GetGlyphList().GetUnicode("a1"), nullptr);
    for (const auto& [name, text] :
         {std::pair{"a1", u"\x2701"}, std::pair{"a10", u"\x2721"}, std::pair{"a71", u"\x25CF"},
          std::pair{"a100", u"\x275E"}, std::pair{"a191", u"\x27BE"}})
    {
        ASSERT_NE(GetDingbatsGlyphList().GetUnicode(name), nullptr) << name;
        EXPECT_EQ(std::u16string(GetDingbatsGlyphList().GetUnicode(name)), text) << name;
    }
}

TEST(GlyphList, NullAndUnknownGiveNothing)
{
    // Lookups by name signal a miss with a null pointer, while the set-valued ones return an empty
    // set. Null input is treated like an unknown key in both.
    EXPECT_EQ(GetGlyphList().GetUnicode(nullptr), nullptr);
    EXPECT_EQ(GetGlyphList().GetUnicode("no-such-glyph"), nullptr);
    EXPECT_TRUE(GetGlyphList().GetUnicodes(nullptr).empty());
    EXPECT_TRUE(GetGlyphList().GetGlyphNames(nullptr).empty());
    EXPECT_TRUE(GetGlyphList().GetGlyphNames(u"\xE000\xE001").empty());
}

TEST(PredefinedEncodings, GlyphNamesByCode)
{
    // The same code differs between tables: 39 is "quoteright" in table 0 but "quotesingle" in
    // table 2. Null rows cover undefined codes, the empty table 7, and the codes 256 and -1 just
    // outside the range.
    const struct
    {
        int index;
        int code;
        const char* name; // null: no glyph
    } cases[] = {
        {0, 65, "A"},        {0, 39, "quoteright"}, {2, 39, "quotesingle"}, {2, 128, "Euro"},
        {3, 24, "breve"},    {1, 219, "currency"},  {4, 72, "onehalf"},     {5, 126, "similar"},
        {5, 109, "mugreek"}, {6, 33, "a1"},         {2, 160, nullptr},      {2, 173, nullptr},
        {1, 202, nullptr},   {5, 240, nullptr},     {6, 128, nullptr},      {7, 65, nullptr},
        {0, 256, nullptr},   {0, -1, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.code));
        const char* name = GetPredefinedGlyphName(c.index, c.code);
        if (c.name)
        {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
        else
            EXPECT_EQ(name, nullptr);
    }
    // A bad code gives null but a bad table index throws, so callers must validate the index and
    // not the code.
    EXPECT_THROW(GetPredefinedGlyphName(9, 65), std::out_of_range);
    EXPECT_THROW(GetPredefinedGlyphName(-1, 65), std::out_of_range);
}

TEST(PredefinedEncodings, TableSizesAndTexts)
{
    ASSERT_EQ(PredefinedEncodings().size(), 9u);
    // The tables with index 0 to 6 have glyphs, so the two empty ones are 7 and 8. They have no
    // elements at all and must not be indexed by code.
    EXPECT_TRUE(PredefinedEncodings()[IdentityH].empty());
    EXPECT_TRUE(PredefinedEncodings()[IdentityV].empty());
    auto defined = [](const CPdfEncodingTable& table)
    {
        // Undefined codes stay in a table as entries with an empty name, so its size says nothing
        // about how many glyphs it defines.
        return std::count_if(table.begin(), table.end(),
                             [](const GlyphEntry& e) { return !e.m_glyphName.empty(); });
    };
    EXPECT_EQ(defined(PredefinedEncodings()[SymbolSetEncoding]), 189);
    EXPECT_EQ(defined(PredefinedEncodings()[ZapfDingbatsSet]), 188);
    EXPECT_EQ(defined(PredefinedEncodings()[MacExpertEncoding]), 165);
    const struct
    {
        int index;
        int code;
        const char16_t* text;
    } texts[] = {
        {StandardEncoding, 174, u"fi"},      {WinAnsiEncoding, 149, u"\x2022"},
        {ZapfDingbatsSet, 33, u"\x2701"},    {SymbolSetEncoding, 109, u"\x03BC"},
        {SymbolSetEncoding, 126, u"\x223C"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(PredefinedEncodings()[t.index][t.code].m_unicode, t.text) << t.index << "/" << t.code;
}

TEST(PredefinedEncodings, IndexOfNames)
{
    EXPECT_EQ(GetPredefinedEncodingIndex("WinAnsiEncoding"), 2);
    EXPECT_EQ(GetPredefinedEncodingIndex("PDFDocEncoding"), 3);
    EXPECT_EQ(GetPredefinedEncodingIndex("Identity-V"), 8);
    // Matching is case-sensitive. "LatinSetWIN" is among the predefined names checked below but
    // has no table, so it gives -1 as well.
    EXPECT_EQ(GetPredefinedEncodingIndex("winansiencoding"), -1);
    EXPECT_EQ(GetPredefinedEncodingIndex("LatinSetWIN"), -1);

    ASSERT_EQ(PredefinedEncodingNames.size(), 68u);
    EXPECT_EQ(PredefinedEncodingNames.back(), PredefinedEncodingsEndTag);
    // The lookup of the PDF font objects: stop at the end tag.
    auto isPredefined = [](const std::string& name)
    {
        for (const std::string& entry : PredefinedEncodingNames)
        {
            // The tag test comes before the name test, so the end tag itself is never reported as
            // predefined. Swapping them would make the last expectation fail.
            if (entry == PredefinedEncodingsEndTag)
                return false;
            if (entry == name)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(isPredefined("LatinSetWIN"));
    EXPECT_TRUE(isPredefined("UniKS-UTF16-V"));
    // The two lookups answer different questions: "Identity-V" has a table index, yet "Identity-H"
    // is not in this list of names.
    EXPECT_FALSE(isPredefined("Identity-H"));
    EXPECT_FALSE(isPredefined("PredefinedEncodingsEndTag"));
}

TEST(FontEncoding, WinAnsiFallbacks)
{
    // Codes undefined in WinAnsi become "bullet", even 300, which lies beyond the table, and 160
    // becomes "nbspace". Line feed and carriage return are excepted and give null. A substituted
    // glyph still counts as found.
    const CPdfFontEncoding encoding(WinAnsiEncoding);
    const struct
    {
        int code;
        const char* name;
    } cases[] = {{65, "A"},        {127, "bullet"}, {129, "bullet"}, {173, "bullet"}, {300, "bullet"},
                 {160, "nbspace"}, {32, "space"},   {13, nullptr},   {10, nullptr}};
    for (const auto& c : cases)
    {
        bool found = false;
        const char* name = encoding.GetGlyphName(c.code, &found);
        if (c.name)
        {
            ASSERT_NE(name, nullptr) << c.code;
            EXPECT_STREQ(name, c.name) << c.code;
            EXPECT_TRUE(found) << c.code;
        }
        else
        {
            EXPECT_EQ(name, nullptr) << c.code;
            EXPECT_FALSE(found) << c.code;
        }
    }
    // The raw WinAnsi table has no glyph at 160, so both name and text of this entry come from the
    // fallback.
    EXPECT_EQ(encoding.GetEntry(160)->m_unicode, u"\x00A0");
}

TEST(FontEncoding, StandardMacRomanAndNoBase)
{
    // An index without a table is accepted at construction. For -1 the lookup still offers a name
    // but clears the flag, whereas 9 throws on the first use of the entry.
    const CPdfFontEncoding standard(StandardEncoding), mac(MacRomanEncoding), none(-1), bad(9);
    EXPECT_STREQ(standard.GetGlyphName(13), "space");
    EXPECT_EQ(standard.GetGlyphName(160), nullptr);
    EXPECT_STREQ(mac.GetGlyphName(202), "nbspace");
    EXPECT_STREQ(mac.GetGlyphName(13), "space");
    // Starts as true so that the false below can only come from the call.
    bool found = true;
    EXPECT_STREQ(none.GetGlyphName(65, &found), "A");
    EXPECT_FALSE(found);
    EXPECT_THROW(bad.GetEntry(65), std::out_of_range);

    // The table's own text for code 174 is just the two letters. GetUnicodes goes further and
    // collects each text known for the glyph name, and code 0, without a glyph, gives an empty
    // set.
    EXPECT_EQ(standard.GetUnicodes(174), (std::set<std::u16string>{u"fi", u"\xFB01"}));
    EXPECT_TRUE(standard.GetUnicodes(0).empty());
}

TEST(FontEncoding, AddGlyphDefinesTheNextCode)
{
    CPdfFontEncoding encoding(WinAnsiEncoding);
    // AddGlyph writes at m_nextCode and then advances it by one, so a run of names needs its start
    // code set only once. Here code 200 is replaced and the counter moves to 201.
    encoding.m_nextCode = 200;
    encoding.AddGlyph("Euro");
    EXPECT_EQ(encoding.m_nextCode, 201);
    bool found = false;
    const GlyphEntry* entry = encoding.GetEntry(200, &found);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(entry->m_glyphName, "Euro");
    EXPECT_EQ(entry->m_unicode, u"\x20AC");
    encoding.m_nextCode = 300;
    encoding.AddGlyph("a1");
    // Writing at 300 extends the entries to 301, just enough to hold that index. The text of "a1"
    // is found although the general glyph list does not know the name.
    EXPECT_EQ(encoding.m_entries.size(), 301u);
    EXPECT_EQ(encoding.GetEntry(300)->m_unicode, u"\x2701");

    // A null text keeps the text that was there.
    SetEntry(encoding.m_entries, 200, "Euro2", nullptr);
    EXPECT_EQ(encoding.m_entries[200].m_glyphName, "Euro2");
    EXPECT_EQ(encoding.m_entries[200].m_unicode, u"\x20AC");
}
} // namespace
