/*
 * Tests how the format of a picture is found, from its name and from its bytes, and how a file is
 * loaded by what it holds. The helpers build the input in memory: Encoded writes one small picture
 * in a chosen format and SmallMetafile puts a metafile together by hand. Those bytes are then
 * probed in memory or through a file in the temporary folder. A probe answers with a format number
 * or -1, and rewinds the file it was given. The last test runs its probe in a child process to
 * measure time and memory.
 */
#include "capture/CxImageEx.h"
#include "TestPaths.h"
#include "platform/win32/headless/Path.h"
#include "tests/support/ResourceUse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
std::wstring TempPath(const wchar_t* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return snap::JoinPath(snap::PathFromNative(tmp ? tmp : "/tmp"), name);
}

void WriteBytes(const std::wstring& path, const std::vector<BYTE>& bytes)
{
    // Truncates, because tests use one path again and a longer old file would leave its tail
    // behind the new bytes.
    std::ofstream out(snap::NativePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every pixel differs from the others, so a shifted or flipped row would show. RGBQUAD starts with
// blue: blue goes up to 5 * 40 = 200 and green to 3 * 60 = 180, both within a byte.
CxImage SmallPicture()
{
    CxImage img;
    img.Create(6, 4, 24);
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 6; ++x)
            img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 40), BYTE(y * 60), 90, 0});
    return img;
}

std::vector<BYTE> Encoded(DWORD type)
{
    CxImage img = SmallPicture();
    // WBMP holds one bit per pixel, so the 24-bit picture is reduced before it is encoded.
    if (type == CXIMAGE_FORMAT_WBMP)
        img.DecreaseBpp(1, true);
    std::vector<BYTE> bytes;
    // EXPECT rather than ASSERT, which would need a function that returns void.
    EXPECT_TRUE(img.Encode(bytes, type)) << type << ": " << img.GetLastError();
    return bytes;
}

// A placeable metafile that draws one rectangle.
std::vector<BYTE> SmallMetafile()
{
    std::vector<BYTE> v;
    // Both writers put the low byte first whatever the machine: u32(0x0300) appends 00 03 00 00.
    auto u16 = [&](unsigned x)
    {
        v.push_back(static_cast<BYTE>(x));
        v.push_back(static_cast<BYTE>(x >> 8));
    };
    auto u32 = [&](DWORD x)
    {
        u16(x & 0xFFFF);
        u16(x >> 16);
    };
    u32(0x9AC6CDD7);
    for (unsigned x : {0u, 0u, 0u, 40u, 20u, 96u})
        u16(x);
    u32(0);
    u16(0);
    // The leading part takes 4 + 6 * 2 + 4 + 2 = 22 bytes; the length worked out at the end leaves
    // it out.
    const size_t header = v.size();
    u16(1);
    u16(9);
    u16(0x0300);
    // Holds the place of the total length, which is known only once the records are written.
    u32(0);
    u16(0);
    u32(7);
    u16(0);
    // A record starts with its own length in 16-bit words, these two included: 4 + 2 + 8 bytes
    // make 7. The closing record below is 4 + 2 bytes, so 3.
    u32(7);
    u16(0x041B);
    for (unsigned x : {20u, 40u, 0u, 0u})
        u16(x);
    u32(3);
    u16(0);
    // The part after the first 22 bytes is 18 + 14 + 6 = 38 bytes, so 19 words. The loop stores
    // that at offset 6, over the zero written after the first three 16-bit values.
    DWORD words = static_cast<DWORD>((v.size() - header) / 2);
    for (int i = 0; i < 4; ++i)
        v[header + 6 + i] = static_cast<BYTE>(words >> (8 * i));
    return v;
}
} // namespace

TEST(CxImageEx, FormatFromTheName)
{
    // The ending counts with its dot, so .bmp alone is a bitmap while bmp and cbmp are nothing,
    // and x.wbmp is not taken for a .bmp. Only the last ending matters: a.png.bmp is a bitmap.
    struct Case
    {
        const wchar_t* path;
        int type;
    } cases[] = {
        {L"Shot.JPEG", CXIMAGE_FORMAT_JPG},
        {L"shot.jpeg.txt", -1},
        {L"a.emf", CXIMAGE_FORMAT_WMF},
        {L"x.wbmp", CXIMAGE_FORMAT_WBMP},
        {L"picture.jpg", CXIMAGE_FORMAT_JPG},
        {L"/a/b/c.BMP", CXIMAGE_FORMAT_BMP},
        {L"c.gif", CXIMAGE_FORMAT_GIF},
        {L"c.png", CXIMAGE_FORMAT_PNG},
        {L"c.ico", CXIMAGE_FORMAT_ICO},
        {L"c.tif", CXIMAGE_FORMAT_TIF},
        {L"c.TiFf", CXIMAGE_FORMAT_TIF},
        {L"c.tga", CXIMAGE_FORMAT_TGA},
        {L"c.pcx", CXIMAGE_FORMAT_PCX},
        {L"c.wmf", CXIMAGE_FORMAT_WMF},
        {L"c.jp2", CXIMAGE_FORMAT_JP2},
        {L"c.j2k", CXIMAGE_FORMAT_JP2},
        {L"c.jpc", CXIMAGE_FORMAT_JPC},
        {L"c.j2c", CXIMAGE_FORMAT_JPC},
        {L"c.pgx", CXIMAGE_FORMAT_PGX},
        {L"c.pnm", CXIMAGE_FORMAT_PNM},
        {L"c.pgm", CXIMAGE_FORMAT_PNM},
        {L"c.ppm", CXIMAGE_FORMAT_PNM},
        {L"c.ras", CXIMAGE_FORMAT_RAS},
        {L"cbmp", -1},
        {L"bmp", -1},
        {L".bmp", CXIMAGE_FORMAT_BMP},
        {L"", -1},
        {L"a.png.bmp", CXIMAGE_FORMAT_BMP},
        {L"a.pbm", -1},
        {L"a.jpe", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetImageTypeFromName(c.path), c.type) << c.path;
    EXPECT_EQ(GetImageTypeFromName(nullptr), -1);
}

TEST(CxImageEx, EndsWithNoCaseFoldsOnlyAToZ)
{
    EXPECT_TRUE(EndsWithNoCase(L"A.PNG", L".png"));
    EXPECT_TRUE(EndsWithNoCase(L".png", L".PNG"));
    // A text shorter than the ending is no match, even where all its characters agree.
    EXPECT_FALSE(EndsWithNoCase(L"png", L".png"));
    // Letters outside A to Z match only when they are identical, as the next line shows.
    EXPECT_FALSE(EndsWithNoCase(L"x.\u00C9", L".\u00E9"));
    EXPECT_TRUE(EndsWithNoCase(L"x.\u00E9", L".\u00E9"));
}

TEST(CxImageEx, FormatFromTheContentOfEachKind)
{
    struct Case
    {
        std::vector<BYTE> bytes;
        int type;
    } cases[] = {
        {Encoded(CXIMAGE_FORMAT_BMP), CXIMAGE_FORMAT_BMP},
        {Encoded(CXIMAGE_FORMAT_GIF), CXIMAGE_FORMAT_GIF},
        {Encoded(CXIMAGE_FORMAT_JPG), CXIMAGE_FORMAT_JPG},
        {Encoded(CXIMAGE_FORMAT_PNG), CXIMAGE_FORMAT_PNG},
        {Encoded(CXIMAGE_FORMAT_ICO), CXIMAGE_FORMAT_ICO},
        {Encoded(CXIMAGE_FORMAT_TIF), CXIMAGE_FORMAT_TIF},
        {Encoded(CXIMAGE_FORMAT_TGA), CXIMAGE_FORMAT_TGA},
        {Encoded(CXIMAGE_FORMAT_PCX), CXIMAGE_FORMAT_PCX},
        {Encoded(CXIMAGE_FORMAT_WBMP), CXIMAGE_FORMAT_WBMP},
        {SmallMetafile(), CXIMAGE_FORMAT_WMF},
        // One self-detecting decoder behind the JPEG 2000 family: the first of them answers.
        {Encoded(CXIMAGE_FORMAT_JP2), CXIMAGE_FORMAT_JP2},
        {Encoded(CXIMAGE_FORMAT_JPC), CXIMAGE_FORMAT_JP2},
        {Encoded(CXIMAGE_FORMAT_PGX), CXIMAGE_FORMAT_JP2},
        {Encoded(CXIMAGE_FORMAT_PNM), CXIMAGE_FORMAT_JP2},
        {Encoded(CXIMAGE_FORMAT_RAS), CXIMAGE_FORMAT_JP2},
    };
    // Its frame number is still 0, so the probes for formats with several images ask for the first
    // one.
    const CxImage caller;
    for (const Case& c : cases)
    {
        CxMemFile file(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(GetImageTypeFromContent(caller, &file), c.type) << c.type;
        // Loading with the answer reads the file.
        CxImage loaded;
        EXPECT_TRUE(
            loaded.Decode(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), static_cast<DWORD>(c.type)))
            << c.type << ": " << loaded.GetLastError();
    }
}

TEST(CxImageEx, APngNamedJpgIsAPngByContent)
{
    const std::wstring path = TempPath(L"picture.jpg");
    WriteBytes(path, Encoded(CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(GetImageTypeFromName(path.c_str()), CXIMAGE_FORMAT_JPG);
    CxImage image;
    // The name says JPEG and the bytes say PNG; both overloads go by the bytes.
    EXPECT_EQ(GetImageTypeOfFile(image, path.c_str()), CXIMAGE_FORMAT_PNG);
    EXPECT_EQ(GetImageTypeOfFile(path.c_str()), CXIMAGE_FORMAT_PNG);
}

// One decode gives what detection and then loading give: the same pixels, format and frame.
TEST(CxImageEx, LoadingByContentKeepsWhatTheProbeRead)
{
    for (const DWORD type : {CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_TIF})
    {
        const std::wstring path = TempPath(L"by-content.img");
        WriteBytes(path, Encoded(type));
        CxImage loaded;
        // The reference picture: loaded with the format already known, without a probe.
        ASSERT_TRUE(loaded.Load(path.c_str(), type)) << type;
        CxImage probed;
        EXPECT_EQ(LoadImageOfFile(probed, path.c_str()), int(type));
        ASSERT_TRUE(probed.IsValid()) << type;
        EXPECT_EQ(probed.GetType(), loaded.GetType()) << type;
        EXPECT_EQ(probed.GetFrame(), 0) << type;
        // Stops here on a difference, since the memcmp below reads loaded's size from both
        // pictures.
        ASSERT_EQ(probed.GetSize(), loaded.GetSize()) << type;
        EXPECT_EQ(0, std::memcmp(probed.GetDIB(), loaded.GetDIB(), loaded.GetSize())) << type;
    }
    const std::wstring junk = TempPath(L"junk.png");
    WriteBytes(junk, std::vector<BYTE>(64, 0x5A));
    // Starts with a valid picture, or the check that it is gone would prove nothing. The call
    // empties it, so it is filled again for the missing file.
    CxImage image = SmallPicture();
    EXPECT_EQ(LoadImageOfFile(image, junk.c_str()), -1);
    EXPECT_FALSE(image.IsValid()) << "an old picture does not stay behind";
    image = SmallPicture();
    EXPECT_EQ(LoadImageOfFile(image, TempPath(L"missing.png").c_str()), -1);
    EXPECT_FALSE(image.IsValid());
}

TEST(CxImageEx, AFalseBmSignatureIsNoBitmap)
{
    std::vector<BYTE> bytes = {'B', 'M'};
    // Only the added bytes get 0x11; the two letters at the start stay.
    bytes.resize(300, 0x11);
    const std::wstring path = TempPath(L"false.bmp");
    WriteBytes(path, bytes);
    CxImage image;
    EXPECT_EQ(GetImageTypeOfFile(image, path.c_str()), -1);
    // A headerless DIB decodes with the bitmap decoder, but the probe needs "BM" first.
    CxImage dib = SmallPicture();
    // The picture as it lies in memory, from the info header on, without the file header that
    // carries "BM".
    std::vector<BYTE> raw(static_cast<const BYTE*>(dib.GetDIB()),
                          static_cast<const BYTE*>(dib.GetDIB()) + dib.GetSize());
    CxMemFile file(raw.data(), raw.size());
    CxImageExBMP probe;
    EXPECT_FALSE(TryDecodeFrom(probe, &file));
}

TEST(CxImageEx, AnEmptyFileIsNothingAndTheFileIsRewound)
{
    const std::wstring path = TempPath(L"empty.png");
    WriteBytes(path, {});
    CxImage image;
    EXPECT_EQ(GetImageTypeOfFile(image, path.c_str()), -1);
    // Opened by hand this time, so that the position after the probe can be read.
    FILE* stream = std::fopen(snap::NativePath(path).c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    CxIOFile file(stream);
    EXPECT_EQ(GetImageTypeFromContent(image, &file), -1);
    EXPECT_EQ(file.Tell(), 0);
    std::fclose(stream);
    // Garbage is rewound too.
    std::vector<BYTE> junk(100, 0x5A);
    CxMemFile mem(junk.data(), junk.size());
    // Starts in the middle, so position 0 afterwards shows a rewind to the start and not a return
    // to where the file stood.
    mem.Seek(40, SEEK_SET);
    EXPECT_EQ(GetImageTypeFromContent(image, &mem), -1);
    EXPECT_EQ(mem.Tell(), 0);
    EXPECT_EQ(GetImageTypeOfFile(image, TempPath(L"missing.png").c_str()), -1);
}

TEST(CxImageEx, TheCallersFrameNumberReachesMultiImageProbes)
{
    const std::vector<BYTE> gif = Encoded(CXIMAGE_FORMAT_GIF);
    const std::vector<BYTE> jpg = Encoded(CXIMAGE_FORMAT_JPG);
    CxImage second;
    // Frames count from 0, so this asks for the second image.
    second.SetFrame(1);
    CxMemFile gifFile(gif.data(), gif.size());
    EXPECT_EQ(GetImageTypeFromContent(second, &gifFile), -1) << "the one-frame GIF has no frame 1";
    CxMemFile jpgFile(jpg.data(), jpg.size());
    EXPECT_EQ(GetImageTypeFromContent(second, &jpgFile), CXIMAGE_FORMAT_JPG) << "JPEG knows no frames";
}

TEST(CxImageEx, ACodeStreamOfMoreTilesThanItHoldsIsRefusedQuickly)
{
    // 96 bytes that declare 16000 x 4000 in 26880 tiles: every JPEG 2000 probe reads only
    // the size marker, so the whole probe is over long before OpenJPEG would have built
    // its tile tables.
    std::ifstream in(std::string(SNAP_TEST_FIXTURES) + "/cximage/many-tiles.j2k", std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration; the empty braces
    // are the end iterator.
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), {});
    // A fixture that cannot be read gives no bytes, and an empty file is answered with -1 too, so
    // the test would pass without trying anything.
    ASSERT_EQ(bytes.size(), 96u);
    // The child hands its verdict back as a number, 0 for the expected -1, and the checks are made
    // out here.
    const snaptest::ResourceUse use = snaptest::MeasureInChild(
        [&]
        {
            CxMemFile file(bytes.data(), bytes.size());
            return GetImageTypeFromContent(CxImage(), &file) == -1 ? 0 : 1;
        });
    // Checked first, because the result and the measurements count only for a child that ran to
    // its end.
    ASSERT_TRUE(use.finished);
    EXPECT_EQ(use.result, 0);
    EXPECT_LT(use.cpuSeconds, 1.0);
    EXPECT_LT(use.peakGrowthMb, 200);
}
