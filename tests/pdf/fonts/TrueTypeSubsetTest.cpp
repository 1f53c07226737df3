/*
 * Tests the TrueType subsetter from outside: a source font goes in with a list of glyph numbers,
 * and the bytes that come out are judged by raw big-endian reads, by fontTools and by FreeType.
 * Sources are fixture files, DejaVu Sans, or synthetic fonts built where a test needs exact glyph
 * sizes, advances or boxes. The glyph list is both input and output, as a successful call rewrites
 * it to the new numbers, so tests compare it afterwards. Tests that expect refusal call the
 * subsetter or the parser directly and check the returned length or status.
 */
#include "pdf/fonts/TrueTypeSubset.h"

#include "TestPaths.h"
#include "tests/pdf/fonts/SyntheticFont.h"
#include "tests/pdf/writer/ToolRunner.h"
#include "tests/support/FixtureFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstring>

using namespace PDFExport;
using SnapTestFonts::FixturePath;
using SnapTestFonts::ReadBytes;

namespace
{
// Reads through at(), so an offset past the end throws and fails the running test instead of
// reading outside the vector.
uint16_t Be16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b.at(at) << 8 | b.at(at + 1));
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(Be16(b, at)) << 16 | Be16(b, at + 2);
}

// One 16-byte record of the table directory, without the checksum that sits between tag and
// offset.
struct Entry
{
    std::string tag;
    uint32_t offset, length;
};
std::vector<Entry> Directory(const std::vector<uint8_t>& font)
{
    std::vector<Entry> entries;
    // The table count is at byte 4 and the records start at byte 12. Within a record the tag is at
    // 0, the offset at 8 and the length at 12.
    for (uint16_t i = 0; i < Be16(font, 4); ++i)
    {
        const size_t at = 12 + 16 * size_t(i);
        entries.push_back(
            {std::string(font.begin() + at, font.begin() + at + 4), Be32(font, at + 8), Be32(font, at + 12)});
    }
    return entries;
}
// Returns a copy, so callers may pass a temporary directory and bind the result to a const
// reference. A missing tag throws, which ends the test as a failure.
Entry Table(const std::vector<Entry>& entries, const std::string& tag)
{
    for (const Entry& e : entries)
        if (e.tag == tag)
            return e;
    throw std::runtime_error("no table " + tag);
}

// The entries of glyphs are replaced by their numbers in the new font. A refusal gives length 0
// and an empty vector, which passes the length check here, so callers test for an empty result
// themselves.
std::vector<uint8_t> Subset(const std::vector<uint8_t>& source, std::vector<uint16_t>& glyphs)
{
    std::vector<uint8_t> out;
    const size_t length = SubsetTrueTypeFont(source.data(), source.size(), glyphs.data(), glyphs.size(), out);
    EXPECT_EQ(length, out.size());
    return out;
}

// fontTools' view of a font written to folder.
std::string Check(const std::vector<uint8_t>& font, const PdfTestTools::TempFolder& folder)
{
    const std::string path = folder / "font.ttf";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), font.size());
    const auto result = PdfTestTools::RunTool(
        {"/usr/bin/python3", std::string(SNAP_TEST_SOURCE_DIR) + "/check-font.py", path}, folder.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

// Every glyph of the font loads in FreeType.
void ExpectLoads(const std::vector<uint8_t>& font)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    // FreeType reads from this buffer without copying it, so font has to outlive the face.
    ASSERT_EQ(FT_New_Memory_Face(library, font.data(), FT_Long(font.size()), 0, &face), 0);
    // FT_LOAD_NO_SCALE loads outlines in font units, so no character size has to be set first.
    for (FT_Long g = 0; g < face->num_glyphs; ++g)
        EXPECT_EQ(FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE), 0) << g;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(TrueTypeSubset, CompositeGlyphKeepsItsComponentsRenumbered)
{
    // fixture.ttf: 2 "A", 5 "ring", 6 "Aring" = A + ring.
    const std::vector<uint8_t> source = ReadBytes(FixturePath("fixture.ttf"));
    std::vector<uint16_t> glyphs{0, 6, 2};
    const std::vector<uint8_t> font = Subset(source, glyphs);
    ASSERT_FALSE(font.empty());
    // Old glyphs 0, 6, 2, 5, 2: the composite's components follow it, and the listed "A"
    // gets a record of its own.
    EXPECT_EQ(glyphs, (std::vector<uint16_t>{0, 1, 4}));
    PdfTestTools::TempFolder folder;
    const std::string report = Check(font, folder);
    // Three listed glyphs plus the two components that the composite brings in make five.
    EXPECT_NE(report.find("numGlyphs 5\n"), std::string::npos) << report;
    // New glyph 1 is the composite, and 2 and 3 are its renumbered components A and ring.
    EXPECT_NE(report.find("composite 1 2 3\n"), std::string::npos) << report;
    // The tag "cvt " is padded to four characters, hence the two spaces after it. The closing
    // newline makes sure that no table follows prep.
    EXPECT_NE(report.find("tables OS/2 cvt  fpgm glyf head hhea hmtx loca maxp name post prep\n"),
              std::string::npos)
        << report;
    ExpectLoads(font);
}

TEST(TrueTypeSubset, OffsetTableDirectoryAndChecksums)
{
    const std::vector<uint8_t> source = ReadBytes(FixturePath("fixture.ttf"));
    std::vector<uint16_t> glyphs{0, 2, 3};
    const std::vector<uint8_t> font = Subset(source, glyphs);
    ASSERT_GE(font.size(), 12u);
    EXPECT_EQ(Be32(font, 0), 0x74727565u); // "true"
    EXPECT_EQ(Be16(font, 4), 12);
    // The three search fields follow from 12 tables: the largest power of two not above 12 is 8,
    // so the range is 8 * 16 = 128, the selector is log2(8) = 3 and the shift is 12 * 16 - 128 =
    // 64.
    EXPECT_EQ(Be16(font, 6), 128);
    EXPECT_EQ(Be16(font, 8), 3);
    EXPECT_EQ(Be16(font, 10), 64);
    const std::vector<Entry> entries = Directory(font);
    // Table data begins right after the directory, at 12 + 192 = 204.
    size_t expected = 12 + 16 * 12;
    for (const Entry& e : entries)
    {
        EXPECT_EQ(e.offset, expected) << e.tag;
        // Rounds up to a multiple of four, so a 5-byte table takes 8 bytes. Tables must lie in
        // directory order with nothing but this padding between them.
        expected += (e.length + 3) & ~3u;
    }
    EXPECT_EQ(expected, font.size());
    // The whole file sums to the magic value.
    uint32_t sum = 0;
    // Adds big-endian words modulo 2^32. The file size has to be a multiple of four, or the last
    // read throws.
    for (size_t i = 0; i < font.size(); i += 4)
        sum += Be32(font, i);
    // This total comes out only if the adjustment field in head was computed over the finished
    // file.
    EXPECT_EQ(sum, 0xB1B0AFBAu);

    // The name table, byte for byte.
    const Entry& name = Table(entries, "name");
    // Two records of 12 bytes follow the 6-byte header, so the strings start at 30. Both records
    // carry name ID 6: the Macintosh one has 14 single-byte characters at string offset 0, the
    // Windows one has 28 bytes of UTF-16BE at string offset 14.
    std::vector<uint8_t> expectedName = {0,  0, 0, 2, 0, 30, 0, 1,    0,    0, 0, 0, 0,  6, 0,
                                         14, 0, 0, 0, 3, 0,  1, 0x04, 0x09, 0, 6, 0, 28, 0, 14};
    for (char c : std::string("TrueTypeSubset"))
        expectedName.push_back(uint8_t(c));
    for (char c : std::string("TrueTypeSubset"))
        expectedName.insert(expectedName.end(), {0, uint8_t(c)});
    EXPECT_EQ(std::vector<uint8_t>(font.begin() + name.offset, font.begin() + name.offset + name.length),
              expectedName);
    // Version 3.0 of post is the 32-byte header alone, with no glyph names.
    const Entry& post = Table(entries, "post");
    EXPECT_EQ(post.length, 32u);
    EXPECT_EQ(Be32(font, post.offset), 0x00030000u);

    PdfTestTools::TempFolder folder;
    Check(font, folder); // fontTools verifies every table checksum
}

TEST(TrueTypeSubset, EntriesOutsideTheFontBecomeZero)
{
    const std::vector<uint8_t> source = ReadBytes(FixturePath("fixture.ttf"));
    // The fixture has 8 glyphs, so 8 is the first number outside it and 60000 lies far beyond.
    std::vector<uint16_t> glyphs{0, 2, 8, 60000};
    const std::vector<uint8_t> font = Subset(source, glyphs);
    ASSERT_FALSE(font.empty());
    EXPECT_EQ(glyphs, (std::vector<uint16_t>{0, 1, 0, 0}));
    // Offset 4 of maxp is the glyph count. Entries outside the font map to glyph 0 and add no
    // record, which leaves two.
    EXPECT_EQ(Be16(font, Table(Directory(font), "maxp").offset + 4), 2);
}

TEST(TrueTypeSubset, MissingPrepIsAnEmptyLastTable)
{
    const std::vector<uint8_t> source = ReadBytes(FixturePath("no-prep.ttf"));
    std::vector<uint16_t> glyphs{0, 2};
    const std::vector<uint8_t> font = Subset(source, glyphs);
    // The directory still lists prep. With a length of 0 and the last place in the file, its
    // offset equals the file size.
    const Entry& prep = Table(Directory(font), "prep");
    EXPECT_EQ(prep.length, 0u);
    EXPECT_EQ(prep.offset, font.size());
}

TEST(TrueTypeSubset, LocaFormatFollowsTheGlyphDataSize)
{
    // Short loca entries store offsets divided by two in 16 bits, so they reach 65535 * 2 =
    // 131070. The glyph data is 65534 + 65520 + 16 = 131070 in the first case, which just fits,
    // and 131072 in the second, which needs the long format.
    for (const auto& [middle, longLoca] : {std::pair{size_t(65520), 0}, std::pair{size_t(65522), 1}})
    {
        const std::vector<uint8_t> source = SyntheticFont::Build({
            {SyntheticFont::SimpleGlyph(65534, 0, 0, 10, 10)},
            {SyntheticFont::SimpleGlyph(middle, 0, 0, 10, 10)},
            {SyntheticFont::SimpleGlyph(16, 0, 0, 10, 10)},
        });
        std::vector<uint16_t> glyphs{0, 1, 2};
        const std::vector<uint8_t> font = Subset(source, glyphs);
        ASSERT_FALSE(font.empty()) << middle;
        const std::vector<Entry> entries = Directory(font);
        EXPECT_EQ(Table(entries, "glyf").length, 65534 + middle + 16);
        // Offset 50 of head holds the loca format, 0 for short and 1 for long.
        EXPECT_EQ(Be16(font, Table(entries, "head").offset + 50), longLoca) << middle;
        // Three glyphs need four loca entries, the last marking the end of the data: 4 * 2 = 8
        // bytes or 4 * 4 = 16.
        EXPECT_EQ(Table(entries, "loca").length, longLoca ? 16u : 8u);
        ExpectLoads(font);
    }
}

TEST(TrueTypeSubset, GlyphOf64KiBIsRefused)
{
    std::vector<uint8_t> big = SyntheticFont::SimpleGlyph(65534, 0, 0, 10, 10);
    big.insert(big.end() - 2, {0, 0}); // 65536 bytes
    // For a glyph with one contour, the 10-byte header and one 2-byte end point come first, so
    // byte 13 is the low byte of instructionLength. It grows by the two bytes just inserted.
    big[13] += 2;                      // instructionLength follows
    const std::vector<uint8_t> source =
        SyntheticFont::Build({{SyntheticFont::SimpleGlyph(16, 0, 0, 1, 1)}, {big}});
    std::vector<uint16_t> glyphs{0, 1};
    std::vector<uint8_t> out;
    EXPECT_EQ(SubsetTrueTypeFont(source.data(), source.size(), glyphs.data(), glyphs.size(), out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(glyphs, (std::vector<uint16_t>{0, 1})); // untouched on failure
}

TEST(TrueTypeSubset, TrailingEqualAdvancesShareOneMetric)
{
    const struct
    {
        std::vector<uint16_t> advances;
        // Expected count of full advance and bearing pairs. Glyphs after them store a bearing
        // alone and take the advance of the last pair.
        uint16_t longMetrics;
    } cases[] = {{{500, 600, 600, 600}, 2}, {{500, 600, 600, 700}, 4}, {{600, 600}, 2}, {{600, 600, 600}, 1}};
    // In 500, 600, 600, 600 the equal tail starts at the second glyph, so two pairs are enough. A
    // differing last advance, as in 500, 600, 600, 700, keeps all four. Three equal advances
    // shrink to one pair, but a font of just two keeps both.
    for (const auto& c : cases)
    {
        std::vector<SyntheticFont::Glyph> glyphs;
        for (uint16_t advance : c.advances)
            glyphs.push_back({SyntheticFont::SimpleGlyph(16, 0, 0, 1, 1), advance});
        const std::vector<uint8_t> source = SyntheticFont::Build(glyphs);
        std::vector<uint16_t> list;
        for (uint16_t i = 0; i < c.advances.size(); ++i)
            list.push_back(i);
        const std::vector<uint8_t> font = Subset(source, list);
        const std::vector<Entry> entries = Directory(font);
        EXPECT_EQ(Be16(font, Table(entries, "hhea").offset + 34), c.longMetrics) << c.advances.size();
        // A pair takes 4 bytes and a lone bearing 2, so the first case gives 4 * 2 + 2 * 2 = 12.
        EXPECT_EQ(Table(entries, "hmtx").length,
                  4u * c.longMetrics + 2u * (c.advances.size() - c.longMetrics));
    }
}

TEST(TrueTypeSubset, BoundingBoxContainsTheOrigin)
{
    // The union of the two glyph boxes is 10, 50, 400, 300. Both minimums are positive, so
    // widening the box to the origin shows in them as 0 and leaves the maximums alone.
    const std::vector<uint8_t> source =
        SyntheticFont::Build({{SyntheticFont::SimpleGlyph(16, 10, 100, 200, 300)},
                              {SyntheticFont::SimpleGlyph(16, 20, 50, 400, 250)}});
    std::vector<uint16_t> glyphs{0, 1};
    const std::vector<uint8_t> font = Subset(source, glyphs);
    const size_t head = Table(Directory(font), "head").offset;
    EXPECT_EQ(int16_t(Be16(font, head + 36)), 0);
    EXPECT_EQ(int16_t(Be16(font, head + 38)), 0);
    EXPECT_EQ(int16_t(Be16(font, head + 40)), 400);
    EXPECT_EQ(int16_t(Be16(font, head + 42)), 300);
}

TEST(TrueTypeSubset, FixedPitchIsKept)
{
    std::vector<uint8_t> source = ReadBytes(FixturePath("fixture.ttf"));
    const Entry post = Table(Directory(source), "post");
    // The fixed pitch flag is a 32-bit number at offset 12 of post, so byte 15 is its low byte and
    // this makes the value 1.
    source[post.offset + 15] = 1;
    std::vector<uint16_t> glyphs{0};
    const std::vector<uint8_t> font = Subset(source, glyphs);
    EXPECT_EQ(Be32(font, Table(Directory(font), "post").offset + 12), 1u);
}

TEST(TrueTypeSubset, CollectionsByHeaderVersionAndIndex)
{
    const std::vector<uint8_t> face = ReadBytes(FixturePath("fixture.ttf"));
    // Wraps the face in a one-font collection: a 16-byte header of tag, version, font count and
    // font offset, with the face directly behind it.
    auto collection = [&face](uint32_t version)
    {
        std::vector<uint8_t> out = {'t', 't', 'c', 'f'};
        SyntheticFont::U32(out, version);
        SyntheticFont::U32(out, 1);
        SyntheticFont::U32(out, 16);
        std::vector<uint8_t> shifted = face;
        // Table offsets count from the start of the collection.
        for (uint16_t i = 0; i < Be16(face, 4); ++i)
        {
            // Position of the offset field in record i. It grows by 16 because the face moved
            // behind the header.
            const size_t at = 12 + 16 * size_t(i) + 8;
            const uint32_t offset = Be32(face, at) + 16;
            shifted[at] = uint8_t(offset >> 24), shifted[at + 1] = uint8_t(offset >> 16);
            shifted[at + 2] = uint8_t(offset >> 8), shifted[at + 3] = uint8_t(offset);
        }
        out.insert(out.end(), shifted.begin(), shifted.end());
        return out;
    };
    TrueTypeFont* font = nullptr;
    const std::vector<uint8_t> v1 = collection(0x00010000), v2 = collection(0x00020000);
    ASSERT_EQ(ParseTrueTypeFont(v1.data(), v1.size(), 0, &font), TrueTypeOk);
    EXPECT_EQ(font->directoryOffset, 16u);
    EXPECT_EQ(font->glyphCount, 8u);
    FreeTrueTypeFont(font);
    // The collection holds one font, so index 1 is the first that does not exist.
    EXPECT_EQ(ParseTrueTypeFont(v1.data(), v1.size(), 1, &font), TrueTypeNoSuchFont);
    EXPECT_EQ(ParseTrueTypeFont(v2.data(), v2.size(), 0, &font), TrueTypeUnreadable);
    // The pointer still held the freed font after the successful parse, so null here shows that
    // failing calls clear it.
    EXPECT_EQ(font, nullptr);
}

TEST(TrueTypeSubset, DejaVuSansSubsetOfTwentyGlyphs)
{
    const std::vector<uint8_t> source = ReadBytes(SnapTestFonts::kDejaVuSans);
    // "Aacute" (126 and on) is composite in DejaVu Sans; glyphs 36 to 53 are letters.
    std::vector<uint16_t> glyphs{0, 3};
    // Adds 17 glyphs, 36 to 52. With 0 and 3 before them and 126 after, the list has 20 entries.
    for (uint16_t g = 36; g < 53; ++g)
        glyphs.push_back(g);
    glyphs.push_back(126);
    ASSERT_EQ(glyphs.size(), 20u);
    const std::vector<uint8_t> font = Subset(source, glyphs);
    ASSERT_FALSE(font.empty());
    ExpectLoads(font);
    PdfTestTools::TempFolder folder;
    const std::string report = Check(font, folder);
    EXPECT_NE(report.find("tables OS/2 cvt  fpgm glyf head hhea hmtx loca maxp name post prep\n"),
              std::string::npos)
        << report;
    // Glyph 126 is last in the list at index 19 and keeps that number, since its components are
    // placed after it. The trailing space stops a match on longer numbers such as 190.
    EXPECT_NE(report.find("composite 19 "), std::string::npos) << report;
    EXPECT_LT(font.size(), source.size() / 10);

    // ttx lists the twelve tables.
    const std::string path = folder / "subset.ttf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), font.size());
    const auto listing = PdfTestTools::RunTool({"ttx", "-l", path}, folder.Path());
    EXPECT_EQ(listing.status, 0) << listing.err;
    for (const char* tag :
         {"OS/2", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"})
        EXPECT_NE(listing.out.find(std::string("    ") + tag), std::string::npos) << tag << listing.out;
}

TEST(TrueTypeSubset, DamagedFontsFailCleanly)
{
    TrueTypeFont* font = nullptr;
    const std::vector<uint8_t> pastGlyf = ReadBytes(FixturePath("loca-past-glyf.ttf"));
    EXPECT_EQ(ParseTrueTypeFont(pastGlyf.data(), pastGlyf.size(), 0, &font), TrueTypeUnreadable);

    // A composite that names itself: the glyph cannot be taken, the others can.
    const std::vector<uint8_t> cycle = ReadBytes(FixturePath("component-cycle.ttf"));
    std::vector<uint16_t> withCycle{0, 6}, without{0, 2};
    std::vector<uint8_t> out;
    // Glyph 6 leads into the cycle, so the request as a whole yields nothing. The next call leaves
    // it out and succeeds on the same font, so the cycle matters only when a requested glyph
    // reaches it.
    EXPECT_EQ(SubsetTrueTypeFont(cycle.data(), cycle.size(), withCycle.data(), withCycle.size(), out), 0u);
    EXPECT_NE(SubsetTrueTypeFont(cycle.data(), cycle.size(), without.data(), without.size(), out), 0u);

    // Every truncation of a good font is refused or subset without reading outside it.
    const std::vector<uint8_t> good = ReadBytes(FixturePath("fixture.ttf"));
    for (size_t length = 0; length < good.size(); ++length)
    {
        // A vector of its own for the shortened font puts the end of the data at the end of the
        // vector, where a memory checker can notice a read beyond it.
        std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        // Built anew for each length, because a successful call overwrites the numbers.
        std::vector<uint16_t> glyphs{0, 2, 6};
        // The result is not checked, as either outcome is acceptable. The loop is about the reads
        // made on the way.
        SubsetTrueTypeFont(cut.data(), cut.size(), glyphs.data(), glyphs.size(), out);
    }
    EXPECT_EQ(ParseTrueTypeFont(nullptr, 0, 0, &font), TrueTypeUnreadable);
}
} // namespace
