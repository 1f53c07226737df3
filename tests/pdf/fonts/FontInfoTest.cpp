/*
 * Checks how font files are judged, cut down and packed for embedding in a PDF, and how
 * reference-counted font info objects are built from GDI requests or raw bytes. The helpers read
 * and patch big-endian font files on their own, so expected values do not come from the code under
 * test. Embedding tests lead from a permission value through PrepareEmbeddedFontData to a font
 * whose directory ExpectNineTables walks. The code-to-glyph map is input and output there, so some
 * tests refill it between calls. The FontInfo tests create an object, question it and give its
 * references back with Release.
 */
#include "pdf/fonts/FontEmbedding.h"
#include "pdf/fonts/PdfFreeTypedFontInfo.h"

#include "platform/win32/gdi/GdiFont.h"
#include "tests/support/FixtureFonts.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace PDFExport;
using SnapTestFonts::FixturePath;
using SnapTestFonts::ReadBytes;

namespace
{
LOGFONTW Request(const wchar_t* face)
{
    // The zero fill also terminates the name: the copy stops at LF_FACESIZE - 1 characters, so a
    // longer name is cut but its last element stays zero.
    LOGFONTW request{};
    request.lfWeight = FW_NORMAL;
    std::wcsncpy(request.lfFaceName, face, LF_FACESIZE - 1);
    return request;
}

// Reads through at(), which throws std::out_of_range past the end, so a wrong offset fails the
// test instead of reading foreign memory. The bytes 00 00 01 02 give 258.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 |
           b.at(at + 3);
}
uint16_t Be16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b.at(at) << 8 | b.at(at + 1));
}

// Offset and length of a table of a plain font file.
std::pair<size_t, size_t> TableOf(const std::vector<uint8_t>& font, const char* tag)
{
    // Directory records start at byte 12 and take 16 bytes each, with the tag first, the offset at
    // +8 and the length at +12. Record 2 therefore starts at 44 and its offset is read at 52. A
    // missing tag gives {0, 0}, which callers cannot use as a position.
    for (uint16_t i = 0; i < Be16(font, 4); ++i)
        if (std::memcmp(&font[12 + 16 * size_t(i)], tag, 4) == 0)
            return {Be32(font, 12 + 16 * size_t(i) + 8), Be32(font, 12 + 16 * size_t(i) + 12)};
    return {0, 0};
}

// Patches the fixture in place, high byte first, at offset 8 of OS/2: 0x0208 is stored as 02 08.
// Checksums keep their old values. The table has to exist, since offset 0 for a missing one would
// send the write into the file header.
std::vector<uint8_t> WithFsType(uint16_t fsType)
{
    std::vector<uint8_t> font = ReadBytes(FixturePath("fixture.ttf"));
    const size_t os2 = TableOf(font, "OS/2").first;
    font[os2 + 8] = uint8_t(fsType >> 8);
    font[os2 + 9] = uint8_t(fsType);
    return font;
}

// Ascending tag order, which is also the order of the directory records and of the table data.
// ExpectNineTables compares by index, so a reordering here breaks it; "prep" is record 8.
const char* const kNine[9] = {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};

void ExpectNineTables(const std::vector<uint8_t>& font)
{
    // 156 is the 12-byte header plus nine records of 16 bytes. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_GE(font.size(), 156u);
    EXPECT_EQ(Be16(font, 4), 9);
    // The search fields follow from nine tables: the largest power of two is 8, so 8 * 16 = 128,
    // log2(8) = 3, and 9 * 16 - 128 = 16.
    EXPECT_EQ(Be16(font, 6), 128);
    EXPECT_EQ(Be16(font, 8), 3);
    EXPECT_EQ(Be16(font, 10), 16);
    size_t expected = 156;
    for (int i = 0; i < 9; ++i)
    {
        const size_t entry = 12 + 16 * size_t(i);
        EXPECT_EQ(std::string(font.begin() + entry, font.begin() + entry + 4), kNine[i]);
        EXPECT_EQ(Be32(font, entry + 8), expected) << kNine[i];
        const uint32_t length = Be32(font, entry + 12);
        // Tables lie back to back, each padded with zeros to a multiple of four. A table of 5
        // bytes at 156 ends at 161, bytes 161 to 163 must be zero, and the next one starts at 164.
        // The directory holds the unpadded length.
        for (size_t pad = expected + length; pad < ((expected + length + 3) & ~size_t(3)); ++pad)
            EXPECT_EQ(font.at(pad), 0) << kNine[i];
        expected += (length + 3) & ~size_t(3);
    }
    // Nothing may follow the padding of the last table.
    EXPECT_EQ(expected, font.size());
}

TEST(FontEmbedding, PermissionOfFsType)
{
    // Result 1 permits a subset, 0 only the whole font and 2 nothing. Bits interact: 0x0002 alone
    // forbids embedding, but together with 0x0004 it gives 1, while 0x0200 gives 2 even beside
    // 0x0008.
    const struct
    {
        uint16_t fsType;
        int permission;
    } cases[] = {{0x0000, 1}, {0x0008, 1}, {0x0002, 2}, {0x0100, 0}, {0x0208, 2}, {0x0006, 1}, {0x0302, 2}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> font = WithFsType(c.fsType);
        EXPECT_EQ(GetEmbeddingPermission(font.data(), font.size()), c.permission) << std::hex << c.fsType;
    }
    // Changing the first letter of the tag hides the table from a lookup by name while all offsets
    // stay valid. A font that states no permission is treated like a forbidden one.
    std::vector<uint8_t> noOs2 = ReadBytes(FixturePath("fixture.ttf"));
    for (uint16_t i = 0; i < Be16(noOs2, 4); ++i)
        if (std::memcmp(&noOs2[12 + 16 * size_t(i)], "OS/2", 4) == 0)
            noOs2[12 + 16 * size_t(i)] = 'X';
    EXPECT_EQ(GetEmbeddingPermission(noOs2.data(), noOs2.size()), 2);
}

TEST(FontEmbedding, SubsetOfTwentyCodesIsANineTableFont)
{
    const std::vector<uint8_t> source = ReadBytes(SnapTestFonts::kDejaVuSans);
    UsedCodes used;
    CodeToGlyph map;
    CPdfFreeTypedFontInfo info(source.data(), source.size());
    ASSERT_TRUE(info.HasFace());
    info.LoadFont(nullptr);
    for (uint32_t code = 'A'; code < 'A' + 20; ++code)
    {
        used.insert(code);
        map[code] = info.GetFontMapGlyphIndex(uint16_t(code));
    }
    map['z'] = info.GetFontMapGlyphIndex('z'); // not used: maps to 0 afterwards
    std::vector<uint8_t> out;
    ASSERT_EQ(PrepareEmbeddedFontData(source.data(), source.size(), 1, used, map, out), 1);
    ExpectNineTables(out);
    EXPECT_LT(out.size(), source.size() / 10);
    // The call rewrites the map to the glyph numbers of the new font. The codes 'A' to 'T' become
    // 1 to 20 in ascending order and glyph 0 stays in front, which makes the 21 glyphs that "maxp"
    // reports at offset 4.
    EXPECT_EQ(map['A'], 1u);
    EXPECT_EQ(map['A' + 19], 20u);
    EXPECT_EQ(map['z'], 0u);
    EXPECT_EQ(Be16(out, TableOf(out, "maxp").first + 4), 21);

    // The whole font is tried first for 65535 codes: the nine tables of the source.
    UsedCodes all;
    for (uint32_t code = 0; code < 65535; ++code)
        all.insert(code);
    ASSERT_EQ(PrepareEmbeddedFontData(source.data(), source.size(), 1, all, map, out), 1);
    // An unchanged "glyf" length shows that no glyph was dropped, although the caller permitted a
    // subset.
    EXPECT_EQ(TableOf(out, "glyf").second, TableOf(source, "glyf").second);
}

TEST(FontEmbedding, WholeOnlyAndMissingPrep)
{
    UsedCodes used{'A'};
    CodeToGlyph map{{'A', 2}};
    std::vector<uint8_t> out;
    const std::vector<uint8_t> whole = WithFsType(0x0100);
    ASSERT_EQ(PrepareEmbeddedFontData(whole.data(), whole.size(), 1, used, map, out), 1);
    // Whole-only output is the source file byte for byte, including tables outside the nine such
    // as OS/2.
    EXPECT_EQ(out, whole);

    const std::vector<uint8_t> noPrep = ReadBytes(FixturePath("no-prep.ttf"));
    EXPECT_EQ(CanEmbedAsSubset(noPrep.data(), noPrep.size()), 1);
    ASSERT_EQ(PrepareEmbeddedFontData(noPrep.data(), noPrep.size(), 1, used, map, out), 1);
    ExpectNineTables(out);
    // Record 8 starts at 12 + 16 * 8 = 140 and its length field at 152. The absent table still
    // gets a directory record, so the count of nine holds.
    EXPECT_EQ(Be32(out, 12 + 16 * 8 + 12), 0u); // "prep" of length 0
    const std::vector<uint8_t> withFlag = out;
    // The subset above replaced glyph 2 by its new number, so the map must name the source glyph
    // again before the same font is prepared a second time. Passing 0 instead of 1 must not change
    // a single byte.
    map = {{'A', 2}};
    ASSERT_EQ(PrepareEmbeddedFontData(noPrep.data(), noPrep.size(), 0, used, map, out), 1);
    EXPECT_EQ(out, withFlag);

    // Whole-only needs all nine tables.
    std::vector<uint8_t> wholeNoPrep = noPrep;
    const size_t os2 = TableOf(wholeNoPrep, "OS/2").first;
    // Sets fsType to 0x0100. With a subset ruled out the missing "prep" cannot be filled in, so a
    // font that was embeddable a moment ago is now refused.
    wholeNoPrep[os2 + 8] = 0x01;
    wholeNoPrep[os2 + 9] = 0x00;
    EXPECT_EQ(CanEmbedAsSubset(wholeNoPrep.data(), wholeNoPrep.size()), 0);
    EXPECT_EQ(PrepareEmbeddedFontData(wholeNoPrep.data(), wholeNoPrep.size(), 1, used, map, out), 0);
    // The vector still held the font of the previous successful call, so this shows that a refusal
    // clears it.
    EXPECT_TRUE(out.empty());

    const std::vector<uint8_t> never = WithFsType(0x0002);
    EXPECT_EQ(PrepareEmbeddedFontData(never.data(), never.size(), 1, used, map, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(FontEmbedding, FailedSubsetFallsBackToTheNineTables)
{
    const std::vector<uint8_t> cycle = ReadBytes(FixturePath("component-cycle.ttf"));
    UsedCodes used{0xC5};
    CodeToGlyph map{{0xC5, 6}};
    std::vector<uint8_t> out;
    // Glyph 6 leads into composite glyphs that refer to each other in a circle. Building a subset
    // gives up on them, but copying the tables does not have to follow components, so the
    // embedding still succeeds with the full "glyf".
    EXPECT_EQ(BuildSubsetFontData(cycle.data(), cycle.size(), used, map, out), 0);
    ASSERT_EQ(PrepareEmbeddedFontData(cycle.data(), cycle.size(), 1, used, map, out), 1);
    ExpectNineTables(out);
    EXPECT_EQ(TableOf(out, "glyf").second, TableOf(cycle, "glyf").second);

    const std::vector<uint8_t> pastGlyf = ReadBytes(FixturePath("loca-past-glyf.ttf"));
    // Here the fallback does not help: the font is rejected as a whole, because its "loca" points
    // beyond "glyf".
    EXPECT_EQ(CanParseTrueType(pastGlyf.data(), pastGlyf.size()), 0);
    EXPECT_EQ(PrepareEmbeddedFontData(pastGlyf.data(), pastGlyf.size(), 1, used, map, out), 0);

    const std::vector<uint8_t> good = ReadBytes(FixturePath("fixture.ttf"));
    // Runs each proper prefix of a good font, the empty one included, through the three entry
    // points. The results are ignored, since the only demand is that the calls return. Each prefix
    // has a vector of its own, so a read past the cut is also a read past that vector's elements.
    for (size_t length = 0; length < good.size(); ++length)
    {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        map = {{0xC5, 6}};
        PrepareEmbeddedFontData(cut.data(), cut.size(), 1, used, map, out);
        GetEmbeddingPermission(cut.data(), cut.size());
        KeepEmbeddingTables(cut.data(), cut.size(), out);
    }
}

TEST(FontEmbedding, CollectionDirectoryFromTheOffsetTable)
{
    const std::vector<uint8_t> collection = ReadBytes(FixturePath("two-faces.ttc"));
    // In a collection the directory offset of the first face is stored at byte 12. TableOf cannot
    // be used on such a file, as it expects the directory at byte 0.
    EXPECT_EQ(GetFontDirectoryOffset(collection.data(), collection.size()), Be32(collection, 12));
    EXPECT_EQ(FindTrueTypeTableIndex(collection.data(), collection.size(), Be32(collection, 12), "nope"), -1);
    EXPECT_NE(FindTrueTypeTable(collection.data(), collection.size(), Be32(collection, 12), "glyf"), nullptr);
    // Whole-only: the first face's nine tables, never the collection.
    std::vector<uint8_t> whole = collection;
    size_t os2Length = 0;
    const uint8_t* os2 = FindTrueTypeTable(whole.data(), whole.size(), Be32(whole, 12), "OS/2", &os2Length);
    ASSERT_NE(os2, nullptr);
    // The returned pointer lies inside the buffer, so subtracting data() turns it into an index
    // for the write. Only the high byte of fsType changes.
    whole[size_t(os2 - whole.data()) + 8] = 0x01;
    UsedCodes used{'A'};
    CodeToGlyph map{{'A', 2}};
    std::vector<uint8_t> out;
    ASSERT_EQ(PrepareEmbeddedFontData(whole.data(), whole.size(), 1, used, map, out), 1);
    ExpectNineTables(out);
}

TEST(FontInfo, FromGdiMeasuresTheResolvedFont)
{
    const LOGFONTW request = Request(L"DejaVu Sans");
    double descent = -1;
    CPdfTrueTypeFontInfo* info = CreateTrueTypeFontInfo(&request, &descent);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetFamilyName(), "DejaVu Sans");
    // Descent is a share of the line height, not of the em: 483 / 2384 is about 0.203. Line height
    // scales by the em instead, so size 10 gives about 11.64.
    EXPECT_DOUBLE_EQ(descent, 483.0 / 2384.0);
    EXPECT_DOUBLE_EQ(info->GetLineHeight(10.0, 0), 10.0 * 2384.0 / 2048.0);
    EXPECT_EQ(info->GetFontKind(), 23);
    double width = 0;
    EXPECT_TRUE(info->GetGlyphWidth("A", width));
    // Widths are in thousandths of the em: 1401 units of 2048 are about 684.1.
    EXPECT_DOUBLE_EQ(width, 1401 * 1000.0 / 2048);
    int32_t box[4];
    EXPECT_TRUE(info->GetFontBBox(box[0], box[1], box[2], box[3]));
    EXPECT_EQ(box[0], -1020);
    std::string file;
    int format = 0;
    info->GetFontFile(file, format);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(file.size(), ReadBytes(SnapTestFonts::kDejaVuSans).size());
    EXPECT_EQ(info->GetFontDataSize(), file.size());
    EXPECT_EQ(std::memcmp(info->GetFontData(), file.data(), file.size()), 0);
    // AddRef returns the new count. The two releases below pair with it and with the reference
    // held since creation, so info must not be used after the second.
    EXPECT_EQ(info->AddRef(), 2);
    info->Release();
    info->Release();

    // A family that is not installed is substituted, as GDI does.
    const LOGFONTW missing = Request(L"No Such Family Anywhere");
    CPdfFreeTypedFontInfo* substitute = CreateFreeTypedFontInfo(&missing, nullptr);
    ASSERT_NE(substitute, nullptr);
    // Which font steps in depends on the machine, so only the presence of a name is checked.
    EXPECT_NE(substitute->GetFamilyName(), nullptr);
    EXPECT_EQ(substitute->GetFontKind(), 0);
    substitute->Release();
}

TEST(FontInfo, RestrictedLicenceCannotBeEmbedded)
{
    const LOGFONTW request = Request(L"Snap Fixture Restricted");
    double descent = -1;
    // Creation fails on the licence, yet the descent has already been stored, so a null result
    // does not mean an untouched output. The simple TrueType variant accepts the same font, and a
    // null descent pointer as well.
    EXPECT_EQ(CreateFreeTypedFontInfo(&request, &descent), nullptr);
    EXPECT_DOUBLE_EQ(descent, 200.0 / 1000.0); // written before the test
    CPdfTrueTypeFontInfo* simple = CreateTrueTypeFontInfo(&request, nullptr);
    ASSERT_NE(simple, nullptr);
    EXPECT_STREQ(simple->GetFamilyName(), "Snap Fixture Restricted");
    simple->Release();
}

TEST(FontInfo, CollectionFaceIsTheRequestedOneOnly)
{
    for (const auto& [face, height] :
         {std::pair{L"Snap Fixture One", 700}, std::pair{L"Snap Fixture Two", 350}})
    {
        const LOGFONTW request = Request(face);
        CPdfFreeTypedFontInfo* info = CreateFreeTypedFontInfo(&request, nullptr);
        ASSERT_NE(info, nullptr);
        const std::vector<uint8_t> bytes(info->GetFontData(), info->GetFontData() + info->GetFontDataSize());
        // The font data starts with the version of a single font rather than a collection tag. The
        // explicit length 4 is needed because the literal contains zero bytes.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("\0\1\0\0", 4));
        // Narrows the name character by character, which is right only for plain ASCII names like
        // these two.
        EXPECT_EQ(std::string(info->GetFamilyName()), std::string(face, face + std::wcslen(face)));
        UsedCodes used{'A'};
        CodeToGlyph map{{'A', 2}};
        std::vector<uint8_t> out;
        ASSERT_EQ(PrepareEmbeddedFontData(bytes.data(), bytes.size(), 1, used, map, out), 1);
        ExpectNineTables(out);
        // The embedded "A" is that face's: its yMax.
        const size_t glyf = TableOf(out, "glyf").first, loca = TableOf(out, "loca").first;
        // Short "loca" entries hold half the byte offset, hence the second doubling: an entry of
        // 10 means byte 20 of "glyf". The index uses map['A'] after the call, when it is the
        // number in the new font. Offset 8 of the glyph header is yMax, a signed value.
        const size_t a = glyf + 2 * size_t(Be16(out, loca + 2 * map['A']));
        EXPECT_EQ(int16_t(Be16(out, a + 8)), height);
        info->Release();
    }
}

TEST(FontInfo, ObjectsWithoutAFace)
{
    const char garbage[] = "definitely not a font";
    CPdfFreeTypedFontInfo* info =
        new CPdfTrueTypeFontInfo(reinterpret_cast<const uint8_t*>(garbage), sizeof(garbage));
    EXPECT_FALSE(info->HasFace());
    EXPECT_EQ(info->GetFontKind(), 0);
    // Starts from ones so that the zeros below prove that a failed call still writes the box.
    int32_t box[4] = {1, 1, 1, 1};
    EXPECT_FALSE(info->GetFontBBox(box[0], box[1], box[2], box[3]));
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), std::vector<int32_t>(4, 0));
    // Without a face the metrics fall back to neutral values: an ascent of 1 and a line height
    // equal to the font size.
    EXPECT_EQ(info->GetAscent(), 1.0);
    EXPECT_EQ(info->GetLineHeight(12.0, 0), 12.0);
    EXPECT_EQ(info->GetGlyphName('A'), nullptr);
    EXPECT_TRUE(info->GetGlyphUnicodeMap().empty());
    EXPECT_EQ(info->GetSourceFont(), nullptr);
    info->LoadFont(nullptr);
    info->Release();
}

TEST(FontInfo, MacintoshNamesForFacesWithoutNames)
{
    const std::vector<uint8_t> bytes = ReadBytes(FixturePath("no-names.ttf"));
    CPdfTrueTypeFontInfo* info = new CPdfTrueTypeFontInfo(bytes.data(), bytes.size());
    ASSERT_TRUE(info->HasFace());
    // The kind is 21 here, against 23 for the installed font above.
    EXPECT_EQ(info->GetFontKind(), 21);
    // With no names in the file, the glyph index selects the name from the standard Macintosh
    // order, whatever the code was. That is why 'A', being glyph 4 here, is called "exclam".
    EXPECT_STREQ(info->GetGlyphName(' '), "space");  // glyph 3
    EXPECT_STREQ(info->GetGlyphName('A'), "exclam"); // glyph 4
    EXPECT_EQ(info->GetGlyphName(0xE000), nullptr);
    info->Release();
}
} // namespace
