// The resource table of this test program comes from tests/fixtures/resources/resources.txt.
#include "platform/win32/headless/Resource.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/DialogTemplate.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Copies a resource's data out of the running program's own table (null module). A name or type
// that is not found gives an empty vector, so a missing fixture entry shows up as a failed
// comparison instead of a null pointer being read.
std::vector<uint8_t> Bytes(LPCWSTR name, LPCWSTR type)
{
    const HRSRC found = FindResourceW(nullptr, name, type);
    if (!found)
        return {};
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    return std::vector<uint8_t>(p, p + SizeofResource(nullptr, found));
}

// Little-endian building blocks of the expected bytes.
struct Expect
{
    std::vector<uint8_t> b;
    // Keeps only the low 16 bits of v and puts the low byte first: u16(0x0102) appends 02 01. Each
    // builder returns *this, so one chain of calls reads in the order of the bytes.
    Expect& u16(uint32_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    // Low half first, so that the four bytes are little-endian too: u32(0x80C800C0) appends C0 00
    // C8 80.
    Expect& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Expect& raw(std::initializer_list<uint8_t> bytes)
    {
        b.insert(b.end(), bytes);
        return *this;
    }
    // An empty string still appends its two zero bytes, which is how the templates below spell a
    // missing text.
    Expect& text(const std::wstring& s) // UTF-16LE and its zero
    {
        const auto t = snap::Utf16LeBytesFromWide(s);
        b.insert(b.end(), t.begin(), t.end());
        return u16(0);
    }
    // The 40 bytes of a BITMAPINFOHEADER: its own size, width, height, one plane, bits per pixel,
    // no compression, the image's byte count, then resolution and palette counts left at zero.
    Expect& info(uint32_t w, uint32_t h, uint32_t bits, uint32_t imageSize)
    {
        u32(40).u32(w).u32(h).u16(1).u16(bits).u32(0).u32(imageSize);
        return u32(0).u32(0).u32(0).u32(0);
    }
};

// A range that runs past the end gives an empty vector, so a short resource fails its comparison
// and nothing is read outside v.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n)
{
    return at + n <= v.size() ? std::vector<uint8_t>(v.begin() + at, v.begin() + at + n)
                              : std::vector<uint8_t>();
}
} // namespace

TEST(Resource, IconIsAnIcoFileWithOneImagePerSize)
{
    const std::vector<uint8_t> ico = Bytes(MAKEINTRESOURCEW(5), RT_GROUP_ICON);
    // Directory: two entries, 2x2 (64 bytes at 38) and 4x4 (120 bytes at 102).
    Expect dir;
    dir.u16(0).u16(1).u16(2);
    // Offsets count from the file's start: 6 bytes of header and two entries of 16 make 38, and 38
    // + 64 = 102 is where the second image begins. An image is 40 bytes of header, its pixels and
    // its mask: 40 + 16 + 8 = 64 here, 40 + 64 + 16 = 120 for the next, 222 in all.
    dir.raw({2, 2, 0, 0}).u16(1).u16(32).u32(64).u32(38);
    dir.raw({4, 4, 0, 0}).u16(1).u16(32).u32(120).u32(102);
    ASSERT_EQ(ico.size(), 222u);
    EXPECT_EQ(Slice(ico, 0, 38), dir.b);
    // The 2x2 image: red, and blue over half of the right pixel at half alpha; BGRA bottom-up.
    Expect small;
    // An icon's header gives twice the picture's height, since the colour rows and the mask rows
    // are counted together: 4 for two rows. The 24 bytes are 2 * 2 * 4 of colour and 8 of mask.
    small.info(2, 4, 32, 24);
    small.raw({0, 0, 255, 255, 255, 0, 0, 64}).raw({0, 0, 255, 255, 255, 0, 0, 64});
    // Mask rows hold one bit per pixel and are padded to 4 bytes, so even two pixels take a whole
    // u32 per row.
    small.u32(0).u32(0); // the mask: nothing fully clear
    EXPECT_EQ(Slice(ico, 38, 64), small.b);
    // The 4x4 image's mask: the clear right column.
    EXPECT_EQ(Slice(ico, 102 + 40 + 64, 16),
              (std::vector<uint8_t>{0x10, 0, 0, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 0}));

    snap::ResourcePicture p;
    ASSERT_TRUE(
        snap::LoadResourcePicture(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(5), RT_GROUP_ICON, 4, p));
    ASSERT_EQ(p.width, 4);
    ASSERT_EQ(p.height, 4);
    // One row as RGBA, no longer the file's BGRA: two red pixels, a blue one at alpha 128 and a
    // clear one. Every row of the picture is the same.
    const std::vector<uint8_t> row = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 0, 0};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(Slice(p.rgba, size_t(y) * 16, 16), row) << "row " << y;

    // Size choice: the exact one, the next larger one, else the largest.
    struct Case
    {
        int wanted, width;
    };
    // With sizes 2 and 4 in the file, 1 goes up to 2 and 3 goes up to 4; 16 is beyond both and
    // falls back to 4. A wanted size of 0 asks for the largest.
    for (const Case c : {Case{2, 2}, Case{1, 2}, Case{3, 4}, Case{16, 4}, Case{0, 4}})
    {
        ASSERT_TRUE(snap::LoadResourcePicture(nullptr, MAKEINTRESOURCEW(5), RT_GROUP_ICON, c.wanted, p));
        EXPECT_EQ(p.width, c.width) << "wanted " << c.wanted;
    }

    // The image kit reads the file as an icon with the same pixels.
    CxImage image;
    ASSERT_TRUE(image.Decode(ico.data(), DWORD(ico.size()), CXIMAGE_FORMAT_ICO));
    ASSERT_EQ(image.GetWidth(), 2u);
    // The last argument asks for the alpha as well, which comes back in rgbReserved. Both rows
    // hold the same pixels, so it makes no difference here that CxImage counts y from the bottom.
    const RGBQUAD left = image.GetPixelColor(0, 0, true), right = image.GetPixelColor(1, 0, true);
    EXPECT_EQ((std::vector<int>{left.rgbRed, left.rgbGreen, left.rgbBlue, left.rgbReserved}),
              (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<int>{right.rgbRed, right.rgbGreen, right.rgbBlue, right.rgbReserved}),
              (std::vector<int>{0, 0, 255, 64}));
}

TEST(Resource, CursorCarriesItsHotSpot)
{
    const std::vector<uint8_t> cur = Bytes(MAKEINTRESOURCEW(6), RT_GROUP_CURSOR);
    Expect dir;
    // Type 2 marks a cursor, and the two 16-bit fields after the size are then the hot spot's x
    // and y, where an icon has planes and bits. With one entry the image starts at 6 + 16 = 22 and
    // ends at 142.
    dir.u16(0).u16(2).u16(1).raw({4, 4, 0, 0}).u16(1).u16(1).u32(120).u32(22);
    ASSERT_EQ(cur.size(), 142u);
    EXPECT_EQ(Slice(cur, 0, 22), dir.b);

    snap::ResourcePicture p;
    ASSERT_TRUE(snap::LoadResourcePicture(nullptr, MAKEINTRESOURCEW(6), RT_GROUP_CURSOR, 0, p));
    EXPECT_EQ(p.hotX, 1);
    EXPECT_EQ(p.hotY, 1);
    // The picture is 4 pixels wide with 4 bytes each, alpha last: (1, 2) is byte (2 * 4 + 1) * 4 +
    // 3 = 39.
    auto alpha = [&](int x, int y) { return p.rgba[size_t(y * 4 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(1, 1), 255);
    // This pixel and (2, 2) below tell the row order: a picture flipped top to bottom would swap
    // the two, while (1, 1) and (1, 2) are opaque either way.
    EXPECT_EQ(alpha(2, 1), 255);
    EXPECT_EQ(alpha(1, 2), 255);
    EXPECT_EQ(alpha(2, 2), 0);
    EXPECT_EQ(alpha(0, 0), 0);
}

TEST(Resource, BitmapIsAPackedDib)
{
    Expect dib;
    // A row of 3 pixels takes 9 bytes and is padded to 12, so two rows make 24. The resource
    // starts at this header, with no bitmap file header before it.
    dib.info(3, 2, 24, 24);
    dib.raw({255, 255, 255, 255, 255, 255, 0x60, 0x50, 0x40, 0, 0, 0}); // bottom row first
    dib.raw({0x30, 0x20, 0x10, 255, 255, 255, 255, 255, 255, 0, 0, 0}); // then the top row
    EXPECT_EQ(Bytes(L"page", RT_BITMAP), dib.b) << "names compare without case";

    snap::ResourcePicture p;
    ASSERT_TRUE(snap::LoadResourcePicture(nullptr, L"PAGE", RT_BITMAP, 0, p));
    // The first pixel returned is the top left one, stored in the last row as the bytes 30 20 10.
    // It comes out as red, green, blue, and opaque because 24 bits carry no alpha.
    EXPECT_EQ(Slice(p.rgba, 0, 4), (std::vector<uint8_t>{0x10, 0x20, 0x30, 255}));
}

TEST(Resource, MenuTemplateAndItsDescription)
{
    Expect t;
    t.u16(0).u16(0);
    // A popup has flags and text but no id, and its items follow directly; a plain item has flags,
    // id and text. MF_END marks the last entry of a level, which is all that tells a reader to go
    // back up.
    t.u16(MF_POPUP).text(L"File");
    t.u16(0).u16(1).text(L"Open");
    t.u16(MF_POPUP).text(L"Recent");
    t.u16(MF_END).u16(2).text(L"\u00DC.png");
    // A separator is an entry with flags, id and text all zero or empty.
    t.u16(0).u16(0).text(L"");
    t.u16(MF_END).u16(3).text(L"Exit");
    t.u16(MF_POPUP | MF_END).text(L"Help");
    t.u16(MF_END).u16(4).text(L"About \"Snapcrest\"");
    const std::vector<uint8_t> bytes = Bytes(MAKEINTRESOURCEW(7), RT_MENU);
    EXPECT_EQ(bytes, t.b);

    std::vector<snap::MenuItemDescription> menu;
    ASSERT_TRUE(snap::LoadMenuDescription(nullptr, MAKEINTRESOURCEW(7), menu));
    ASSERT_EQ(menu.size(), 2u);
    ASSERT_TRUE(menu[0].IsPopup());
    EXPECT_EQ(menu[0].text, L"File");
    ASSERT_EQ(menu[0].items.size(), 4u);
    EXPECT_EQ(menu[0].items[0].id, 1u);
    EXPECT_EQ(menu[0].items[0].text, L"Open");
    ASSERT_EQ(menu[0].items[1].items.size(), 1u);
    EXPECT_EQ(menu[0].items[1].items[0].text, L"\u00DC.png");
    EXPECT_TRUE(menu[0].items[2].IsSeparator());
    EXPECT_EQ(menu[0].items[3].id, 3u);
    EXPECT_EQ(menu[1].items[0].text, L"About \"Snapcrest\"");
    EXPECT_EQ(menu[1].flags, MF_POPUP) << "MF_END is the template's, not the item's";

    // Templates that are cut or run on are refused whole.
    std::vector<snap::MenuItemDescription> out;
    // Tries each shorter length, 0 included, so a cut falls inside flags, ids, texts and between
    // entries alike.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(snap::ParseMenuTemplate(bytes.data(), n, out)) << n << " bytes";
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(snap::ParseMenuTemplate(longer.data(), longer.size(), out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // Popups nested without end are refused at depth 17.
    Expect deep;
    deep.u16(0).u16(0);
    for (int i = 0; i < 40; ++i)
        deep.u16(MF_POPUP).text(L"x");
    deep.u16(MF_END).u16(1).text(L"y");
    EXPECT_FALSE(snap::ParseMenuTemplate(deep.b.data(), deep.b.size(), out));
}

TEST(Resource, DialogIsAnExtendedTemplate)
{
    Expect t;
    // Header: version, signature, help id, extended style, the default style with DS_SETFONT,
    // three entries, x, y, cx, cy, no menu, no class, caption, font; then padding to 4.
    t.u16(1).u16(0xFFFF).u32(0).u32(0).u32(0x80C800C0).u16(3);
    t.u16(0).u16(0).u16(120).u16(40).u16(0).u16(0).text(L"Find");
    // Point size, weight, one byte each for italic and character set, then the face name. These
    // fields are there because the style has DS_SETFONT.
    t.u16(8).u16(400).raw({0, 0}).text(L"DejaVu Sans");
    ASSERT_EQ(t.b.size(), 70u);
    t.raw({0, 0});
    // Each entry: help id, extended style, style (WS_CHILD | WS_VISIBLE added), x, y, cx, cy,
    // id, class, text, no creation data; the next one at a multiple of 4.
    t.u32(0).u32(0).u32(0x50000000).u16(4).u16(4).u16(30).u16(8).u32(0xFFFF);
    // 0xFFFF in the class field says that a number follows in place of a name; the last zero is
    // the length of the creation data.
    t.u16(0xFFFF).u16(0x82).text(L"&What:").u16(0);
    ASSERT_EQ(t.b.size() % 4, 0u);
    t.u32(0).u32(0).u32(0x50810080).u16(36).u16(3).u16(80).u16(12).u32(10);
    t.u16(0xFFFF).u16(0x81).text(L"").u16(0);
    t.u32(0).u32(0).u32(0x50030000).u16(4).u16(20).u16(50).u16(14).u32(11);
    // This class has no number, so its name stands in the same field as text.
    t.text(L"msctls_hotkey32").text(L"say \"hi\"").u16(0);
    const std::vector<uint8_t> bytes = Bytes(L"find", RT_DIALOG);
    EXPECT_EQ(bytes, t.b);

    snap::DialogTemplateDescription d;
    ASSERT_TRUE(snap::ParseDialogTemplate(bytes.data(), bytes.size(), d));
    EXPECT_EQ(d.title, L"Find");
    EXPECT_EQ(d.faceName, L"DejaVu Sans");
    EXPECT_EQ(d.pointSize, 8);
    ASSERT_EQ(d.items.size(), 3u);
    EXPECT_EQ(d.items[0].classAtom, kDialogClassStatic);
    // The parsed style keeps the WS_CHILD | WS_VISIBLE bits that are in the template.
    EXPECT_EQ(d.items[1].style, 0x50810080u);
    EXPECT_EQ(d.items[2].className, L"msctls_hotkey32");
    EXPECT_EQ(d.items[2].title, L"say \"hi\"");
}

TEST(Resource, StringTablesByBlockAndLanguage)
{
    // Block 2 holds ids 16-31: only 17 is set.
    Expect block;
    // A block is 16 strings, each a 16-bit length and that many characters without a closing zero.
    // Block n starts at id (n - 1) * 16, so id 16 is the empty first string here and the second
    // length, 16, belongs to id 17.
    block.u16(0).u16(16);
    for (wchar_t c : std::wstring(L"First of block 2"))
        block.u16(c);
    for (int i = 2; i < 16; ++i)
        block.u16(0);
    EXPECT_EQ(Bytes(MAKEINTRESOURCEW(2), RT_STRING), block.b);

    wchar_t buffer[64];
    // Id 122 is in block 122 / 16 + 1 = 8, at position 122 % 16 = 10.
    EXPECT_EQ(LoadStringW(nullptr, 122, buffer, 64), 17);
    EXPECT_STREQ(buffer, L"Save to Snapcrest");
    EXPECT_EQ(LoadStringW(nullptr, 17, buffer, 64), 16);
    // The closing zero counts towards the buffer's size: room for 5 gives 4 characters, and room
    // for 1 gives an empty string and 0.
    EXPECT_EQ(LoadStringW(nullptr, 122, buffer, 5), 4);
    EXPECT_STREQ(buffer, L"Save");
    EXPECT_EQ(LoadStringW(nullptr, 122, buffer, 1), 0);
    EXPECT_STREQ(buffer, L"");

    // An empty string in a block that exists (18), a block that does not exist (500 would be in
    // block 32) and an id beyond 16 bits all end in the same error.
    for (UINT missing : {18u, 500u, 0x10000u})
    {
        EXPECT_EQ(LoadStringW(nullptr, missing, buffer, 64), 0) << missing;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << missing;
    }
    // Windows answers a size of 0 with a pointer to the string itself; here the call is refused
    // with an error of its own.
    EXPECT_EQ(LoadStringW(nullptr, 122, buffer, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

    // The Russian block by its language; a language without a block is not there.
    const HRSRC russian = FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(8), 1049);
    ASSERT_NE(russian, nullptr);
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, russian)));
    const size_t at = 10 * 2; // ten empty strings before id 122
    ASSERT_GT(SizeofResource(nullptr, russian), at + 2);
    // The length counts UTF-16 units, low byte first, hence the doubling when it is used as a byte
    // count.
    const size_t length = p[at] | (p[at + 1] << 8);
    EXPECT_EQ(snap::WideFromUtf16LeBytes(p + at + 2, length * 2), L"Сохранить в Snapcrest");
    // Block 8 exists in another language, so the error speaks of the language and not of the name.
    EXPECT_EQ(FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(8), 1031), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
}

TEST(Resource, WaveIsAPcmRiffFile)
{
    const std::vector<uint8_t> wav = Bytes(L"CLICK_WAV", L"WAVE");
    Expect header;
    // The RIFF size leaves out its own first 8 bytes: 36 of remaining header and 16 of samples
    // make 52 of the file's 60.
    header.raw({'R', 'I', 'F', 'F'}).u32(36 + 16).raw({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    header.u32(16).u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8).raw({'d', 'a', 't', 'a'}).u32(16);
    ASSERT_EQ(wav.size(), 60u);
    EXPECT_EQ(Slice(wav, 0, 44), header.b);
    EXPECT_EQ(wav[44], 0) << "the first sample of seed 7 at full amplitude";
    // 8-bit samples are unsigned with 128 as the middle. The burst is samples 0 to 7 at bytes 44
    // to 51, so its last one must lie within 112 to 144.
    EXPECT_NEAR(int(wav[51]), 128, 16) << "the burst fades out";
    EXPECT_EQ(Slice(wav, 52, 8), std::vector<uint8_t>(8, 0x80)) << "8-bit silence";
}

TEST(Resource, LookupErrors)
{
    struct Case
    {
        const char* what;
        HMODULE module;
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    };
    const Case cases[] = {
        {"another module", reinterpret_cast<HMODULE>(uintptr_t(0x1234)), MAKEINTRESOURCEW(5), RT_GROUP_ICON,
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"a type with no entries", nullptr, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(10),
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a name with no entry", nullptr, MAKEINTRESOURCEW(9), RT_GROUP_ICON, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a named type by number", nullptr, L"CLICK_WAV", RT_GROUP_ICON, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        // The error is read right after the lookup it belongs to, before another call can replace
        // it.
        EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // "#5" is the number 5.
    EXPECT_NE(FindResourceW(nullptr, L"#5", RT_GROUP_ICON), nullptr);
    // The value 8 did not come from a lookup. Both calls have to notice that by themselves and
    // answer null or 0 without reading through it.
    EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(uintptr_t(8))), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(uintptr_t(8))), 0u);
}
