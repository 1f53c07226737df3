#include "platform/win32/GdiFont.h"

#include "tests/support/FixtureFonts.h"

#include <gtest/gtest.h>

#include <cstring>

using SnapTestFonts::FixturePath;
using SnapTestFonts::ReadBytes;

namespace
{
LOGFONTW Request(const wchar_t* face, LONG weight = FW_NORMAL, BYTE italic = 0)
{
    LOGFONTW request{};
    request.lfWeight = weight;
    request.lfItalic = italic;
    std::wcsncpy(request.lfFaceName, face, LF_FACESIZE - 1);
    return request;
}

std::vector<uint8_t> Data(HDC dc, DWORD table)
{
    const DWORD size = GetFontData(dc, table, 0, nullptr, 0);
    if (size == GDI_ERROR)
        return {};
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(GetFontData(dc, table, 0, bytes.data(), size), size);
    return bytes;
}

// A DC with the font of request selected; both freed at the end of the scope.
struct Selected
{
    explicit Selected(const LOGFONTW& request)
        : dc(CreateCompatibleDC(nullptr)), font(CreateFontIndirectW(&request))
    {
        previous = SelectObject(dc, font);
    }
    ~Selected()
    {
        SelectObject(dc, previous);
        DeleteObject(font);
        DeleteDC(dc);
    }
    HDC dc;
    HFONT font;
    HGDIOBJ previous;
};

TEST(GdiFont, FontDataOfAPlainFile)
{
    Selected s(Request(L"DejaVu Sans"));
    ASSERT_NE(s.previous, nullptr);
    const std::vector<uint8_t> file = ReadBytes(SnapTestFonts::kDejaVuSans);
    EXPECT_EQ(Data(s.dc, 0), file);
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("ttcf"), 0, nullptr, 0), GDI_ERROR);
    const std::vector<uint8_t> head = Data(s.dc, GdiTableTag("head"));
    ASSERT_EQ(head.size(), 54u);
    EXPECT_EQ(head[18] << 8 | head[19], 2048); // unitsPerEm
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("nope"), 0, nullptr, 0), GDI_ERROR);
    // Offsets count from the table's start; past the end is an error, at the end nothing.
    uint8_t two[2];
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("head"), 18, two, 2), 2u);
    EXPECT_EQ(two[0] << 8 | two[1], 2048);
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("head"), 53, two, 2), 1u);
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("head"), 54, nullptr, 0), 0u);
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("head"), 55, two, 2), GDI_ERROR);
}

TEST(GdiFont, FamilyStyleAndSubstitution)
{
    // Only the regular faces are pinned: bold and italic requests still get the family.
    for (const LOGFONTW& request : {Request(L"Liberation Sans"), Request(L"Liberation Sans", FW_BOLD, 1)})
    {
        Selected s(request);
        EXPECT_EQ(Data(s.dc, 0), ReadBytes(SnapTestFonts::kLiberationSans));
    }
    Selected missing(Request(L"No Such Family Anywhere"));
    EXPECT_NE(missing.font, nullptr);
    EXPECT_FALSE(Data(missing.dc, 0).empty());
}

TEST(GdiFont, CollectionFaceIsCutOut)
{
    const std::vector<uint8_t> file = ReadBytes(FixturePath("two-faces.ttc"));
    Selected s(Request(L"Snap Fixture Two"));
    EXPECT_EQ(Data(s.dc, GdiTableTag("ttcf")), file);
    const std::vector<uint8_t> face = Data(s.dc, 0);
    ASSERT_GE(face.size(), 12u);
    EXPECT_EQ(face[0] << 24 | face[1] << 16 | face[2] << 8 | face[3], 0x00010000);
    // Each table of the face's own file is that face's table of the collection.
    const uint16_t count = uint16_t(face[4] << 8 | face[5]);
    for (uint16_t i = 0; i < count; ++i)
    {
        const size_t entry = 12 + 16 * size_t(i);
        const char tag[5] = {char(face[entry]), char(face[entry + 1]), char(face[entry + 2]),
                             char(face[entry + 3]), 0};
        const size_t offset = size_t(face[entry + 8]) << 24 | size_t(face[entry + 9]) << 16 |
                              size_t(face[entry + 10]) << 8 | face[entry + 11];
        const size_t length = size_t(face[entry + 12]) << 24 | size_t(face[entry + 13]) << 16 |
                              size_t(face[entry + 14]) << 8 | face[entry + 15];
        EXPECT_EQ(offset % 4, 0u) << tag;
        const std::vector<uint8_t> table = Data(s.dc, GdiTableTag(tag));
        ASSERT_LE(offset + length, face.size()) << tag;
        EXPECT_EQ(std::vector<uint8_t>(face.begin() + offset, face.begin() + offset + length), table) << tag;
    }
    Selected one(Request(L"Snap Fixture One"));
    EXPECT_NE(Data(one.dc, GdiTableTag("glyf")), Data(s.dc, GdiTableTag("glyf")));
}

TEST(GdiFont, HandlesAreChecked)
{
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(&Request)), nullptr);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), GDI_ERROR); // the stock font has no data
    const LOGFONTW request = Request(L"DejaVu Sans");
    HFONT font = CreateFontIndirectW(&request);
    int bogus = 0;
    EXPECT_EQ(SelectObject(dc, &bogus), nullptr);
    HGDIOBJ stock = SelectObject(dc, font);
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(DeleteObject(font)); // still selected
    EXPECT_EQ(SelectObject(dc, stock), font);
    EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), GDI_ERROR);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), GDI_ERROR);
}
} // namespace
