/*
 * Exercises CxImage's codecs from both ends: pictures from TestImages.h are encoded and decoded
 * again, fixture files are loaded and compared with known pixels, and hand-built byte streams with
 * cut data or huge claimed sizes are fed to Decode. Small writers append integers, PNG chunks and
 * metafile records to byte vectors, from which the builders of whole files are put together. The
 * tests that bound time and memory run Decode inside snaptest::MeasureInChild and hand their
 * verdict back as a small number. The size limits are shared by the whole process, so a test that
 * changes them has to put them back.
 */
#include "tests/platform/cximage/TestImages.h"
#include "tests/support/ResourceUse.h"

#include "platform/win32/headless/Path.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// The sources a round trip can start from. The order matters: Name() uses the enumerator's value
// as an index into its table, so a new entry needs a name at the same position and, unless the
// plain 24-bit picture will do, a case in Make().
enum class Source
{
    Mono,
    Colour4,
    Colour8,
    Grey8,
    Colour16,
    Colour24,
    Colour24Alpha,
    Colour32
};

const char* Name(Source s)
{
    // Static, so that the table outlives the call; one string for each Source, in the order of the
    // enum.
    static const char* names[] = {"mono",     "colour4",  "colour8",        "grey8",
                                  "colour16", "colour24", "colour24+alpha", "colour32"};
    return names[static_cast<int>(s)];
}

// Apart from mono and grey, which have pictures of their own, the sources derive from the one
// 24-bit colour picture, by reducing its depth, raising it or adding an alpha plane. Colour24 has
// no case of its own and is served by the default.
CxImage Make(Source s)
{
    CxImage img;
    switch (s)
    {
    case Source::Mono:
        return MakeMono();
    case Source::Grey8:
        return MakeGrey();
    case Source::Colour4:
        img = MakeColour24();
        // What the reduction does to the colours does not matter to the round trip: the decoded
        // file is compared with this reduced picture, not with the 24-bit one it came from.
        img.DecreaseBpp(4, false);
        return img;
    case Source::Colour8:
        img = MakeColour24();
        img.DecreaseBpp(8, false);
        return img;
    case Source::Colour16:
        img = MakeColour24();
        img.DecreaseBpp(16, false);
        return img;
    case Source::Colour24Alpha:
        img = MakeColour24();
        img.AlphaCreate();
        // Row 0 gets four different alphas, 0, 80, 160 and 240, so a plane that is lost, flipped
        // or shifted shows up. The factor keeps x = 3 within a byte; a fifth column would give 320
        // and wrap to 64.
        for (long x = 0; x < 4; ++x)
            img.AlphaSet(x, 0, static_cast<BYTE>(x * 80));
        return img;
    case Source::Colour32:
        img = MakeColour24();
        img.IncreaseBpp(32);
        return img;
    default:
        return MakeColour24();
    }
}

// Takes the bytes through istreambuf_iterator, which skips no white space. A file that cannot be
// opened gives an empty vector and no error, so a caller that loops over the contents has to check
// for that first.
std::vector<BYTE> ReadFile(const std::wstring& path)
{
    std::ifstream in(snap::NativePath(path), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// One row of the table below. decodedBpp is the depth after decoding, which may differ from the
// source's: GIF comes back with 8 bits even from mono, and a 32-bit source comes back from PNG
// with 24.
struct RoundTrip
{
    DWORD type;
    Source source;
    DWORD decodedBpp;
    // Upper bound on the sum of the red, green and blue differences of one pixel, not on one
    // channel. With 30, a pixel off by 10 in each channel still passes.
    int tolerance; // 0: exact
    bool alpha;    // alpha plane expected back
};

// Each codec at each depth it writes, and what comes back.
const RoundTrip kRoundTrips[] = {
    {CXIMAGE_FORMAT_BMP, Source::Mono, 1, 0, false},
    {CXIMAGE_FORMAT_BMP, Source::Colour4, 4, 0, false},
    {CXIMAGE_FORMAT_BMP, Source::Colour8, 8, 0, false},
    {CXIMAGE_FORMAT_BMP, Source::Colour16, 16, 0, false},
    {CXIMAGE_FORMAT_BMP, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_BMP, Source::Colour32, 32, 0, false},
    {CXIMAGE_FORMAT_PNG, Source::Mono, 1, 0, false},
    {CXIMAGE_FORMAT_PNG, Source::Colour4, 4, 0, false},
    {CXIMAGE_FORMAT_PNG, Source::Colour8, 8, 0, false},
    {CXIMAGE_FORMAT_PNG, Source::Grey8, 8, 0, false},
    {CXIMAGE_FORMAT_PNG, Source::Colour16, 24, 0, false},
    {CXIMAGE_FORMAT_PNG, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_PNG, Source::Colour24Alpha, 24, 0, true},
    {CXIMAGE_FORMAT_PNG, Source::Colour32, 24, 0, false},
    {CXIMAGE_FORMAT_GIF, Source::Mono, 8, 0, false},
    {CXIMAGE_FORMAT_GIF, Source::Colour4, 8, 0, false},
    {CXIMAGE_FORMAT_GIF, Source::Colour8, 8, 0, false},
    {CXIMAGE_FORMAT_GIF, Source::Grey8, 8, 0, false},
    {CXIMAGE_FORMAT_GIF, Source::Colour24, 8, 0, false},
    {CXIMAGE_FORMAT_JPG, Source::Grey8, 8, 6, false},
    {CXIMAGE_FORMAT_JPG, Source::Colour24, 24, 30, false},
    {CXIMAGE_FORMAT_TIF, Source::Mono, 1, 0, false},
    {CXIMAGE_FORMAT_TIF, Source::Colour4, 4, 0, false},
    {CXIMAGE_FORMAT_TIF, Source::Colour8, 8, 0, false},
    {CXIMAGE_FORMAT_TIF, Source::Grey8, 8, 0, false},
    {CXIMAGE_FORMAT_TIF, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_TIF, Source::Colour24Alpha, 24, 0, true},
    {CXIMAGE_FORMAT_TIF, Source::Colour32, 24, 0, false},
    {CXIMAGE_FORMAT_ICO, Source::Mono, 1, 0, false},
    {CXIMAGE_FORMAT_ICO, Source::Colour4, 4, 0, false},
    {CXIMAGE_FORMAT_ICO, Source::Colour8, 8, 0, false},
    {CXIMAGE_FORMAT_ICO, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_ICO, Source::Colour24Alpha, 24, 0, true},
    {CXIMAGE_FORMAT_TGA, Source::Colour8, 8, 0, false},
    {CXIMAGE_FORMAT_TGA, Source::Grey8, 8, 0, false},
    {CXIMAGE_FORMAT_TGA, Source::Colour16, 16, 0, false},
    {CXIMAGE_FORMAT_TGA, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_TGA, Source::Colour24Alpha, 24, 0, true},
    {CXIMAGE_FORMAT_TGA, Source::Colour32, 32, 0, false},
    {CXIMAGE_FORMAT_PCX, Source::Mono, 1, 0, false},
    {CXIMAGE_FORMAT_PCX, Source::Colour4, 4, 0, false},
    {CXIMAGE_FORMAT_PCX, Source::Colour8, 8, 0, false},
    {CXIMAGE_FORMAT_PCX, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_PCX, Source::Colour24Alpha, 24, 0, true},
    {CXIMAGE_FORMAT_WBMP, Source::Mono, 1, 0, false},
    {CXIMAGE_FORMAT_PNM, Source::Mono, 1, 0, false},
    {CXIMAGE_FORMAT_PNM, Source::Grey8, 8, 0, false},
    {CXIMAGE_FORMAT_PNM, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_RAS, Source::Mono, 1, 0, false},
    {CXIMAGE_FORMAT_RAS, Source::Colour8, 8, 0, false},
    {CXIMAGE_FORMAT_RAS, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_PGX, Source::Grey8, 8, 0, false},
    {CXIMAGE_FORMAT_JP2, Source::Grey8, 8, 0, false},
    {CXIMAGE_FORMAT_JP2, Source::Colour24, 24, 0, false},
    {CXIMAGE_FORMAT_JP2, Source::Colour24Alpha, 24, 0, true},
    {CXIMAGE_FORMAT_JPC, Source::Grey8, 8, 0, false},
    {CXIMAGE_FORMAT_JPC, Source::Colour24, 24, 0, false},
};
} // namespace

// The comparison is between the source picture and its decoded copy, pixel by pixel, so a new row
// in the table needs no expected file. An ASSERT that fails ends the whole loop, and rows after
// the failing one are then not tried.
TEST(CxImageCodec, EveryCodecRoundTripsEveryDepthItWrites)
{
    for (const RoundTrip& t : kRoundTrips)
    {
        SCOPED_TRACE(std::string("format ") + std::to_string(t.type) + " from " + Name(t.source));
        CxImage src = Make(t.source);
        // JPEG takes 95 so that its loss stays within the tolerances of 6 and 30 in the table; the
        // JPEG 2000 rows have tolerance 0 and need the full 100.
        src.SetJpegQuality(t.type == CXIMAGE_FORMAT_JPG ? 95 : 100); // JPEG 2000 lossless
        // Only the horizontal resolution is set, and only it is checked further down.
        src.SetXDPI(150);
        std::vector<BYTE> bytes;
        ASSERT_TRUE(src.Encode(bytes, t.type)) << src.GetLastError();
        CxImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), t.type))
            << back.GetLastError();
        EXPECT_EQ(back.GetWidth(), src.GetWidth());
        EXPECT_EQ(back.GetHeight(), src.GetHeight());
        EXPECT_EQ(back.GetBpp(), t.decodedBpp);
        EXPECT_EQ(back.AlphaIsValid(), t.alpha);
        for (long y = 0; y < long(src.GetHeight()); ++y)
            for (long x = 0; x < long(src.GetWidth()); ++x)
            {
                // The alpha travels in rgbReserved. It is left out of the colour distance and
                // compared exactly, and only for rows that expect an alpha plane back.
                RGBQUAD a = src.GetPixelColor(x, y), b = back.GetPixelColor(x, y);
                int d = std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) +
                        std::abs(a.rgbBlue - b.rgbBlue);
                ASSERT_LE(d, t.tolerance) << x << "," << y;
                if (t.alpha)
                {
                    ASSERT_EQ(a.rgbReserved, b.rgbReserved) << "alpha at " << x << "," << y;
                }
            }
        // Formats that carry a resolution bring it back.
        if (t.type == CXIMAGE_FORMAT_BMP || t.type == CXIMAGE_FORMAT_PNG || t.type == CXIMAGE_FORMAT_JPG ||
            t.type == CXIMAGE_FORMAT_TIF || t.type == CXIMAGE_FORMAT_PCX)
        {
            // Exact, although BMP and PNG store whole pixels per metre: 150 dpi is 5905.5 of them,
            // and cutting that to 5905 gives 149.99 on the way back, which would be 149 if it were
            // cut again. Rounding has to bring back 150.
            EXPECT_EQ(back.GetXDPI(), 150);
        }
        // Encoding never changes the image itself.
        EXPECT_EQ(src.GetBpp(), Make(t.source).GetBpp());
    }
}

// The caller's vector lends its memory to the next encode: what it held before must not
// reach the new file, whether it was longer or shorter, and a failure leaves it empty.
TEST(CxImageCodec, EncodingIntoAUsedVectorGivesTheSameFile)
{
    for (DWORD type : {CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_TIF,
                       CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_TGA})
    {
        CxImage src = MakeColour24();
        std::vector<BYTE> fresh;
        ASSERT_TRUE(src.Encode(fresh, type)) << type << ": " << src.GetLastError();
        // The lengths cover an empty vector, one much shorter than the file, one a single byte
        // short, and one more than four times as long, which must shrink to the size of the new
        // file.
        for (const size_t before : {size_t(0), size_t(7), fresh.size() - 1, 4 * fresh.size() + 100})
        {
            // The old contents are a fixed non-zero byte, so that any left over in the new file
            // make it differ from the fresh one.
            std::vector<BYTE> used(before, BYTE(0xA5));
            ASSERT_TRUE(src.Encode(used, type)) << type;
            EXPECT_EQ(fresh, used) << "type " << type << " over " << before << " bytes";
        }
    }
    // A picture that was never created has nothing to encode. The vector goes in with 100 bytes,
    // so the check for emptiness shows that the failing call cleared it.
    CxImage empty;
    std::vector<BYTE> used(100, BYTE(1));
    EXPECT_FALSE(empty.Encode(used, CXIMAGE_FORMAT_PNG));
    EXPECT_TRUE(used.empty());
}

// Encodes with a known type, decodes with CXIMAGE_FORMAT_UNKNOWN and checks that GetType reports
// the type written. Pixels are not compared in the loop, so a format that stores fewer colours
// than the source can take part.
TEST(CxImageCodec, FormatlessDecodingFindsTheFormat)
{
    for (DWORD type :
         {CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_ICO,
          CXIMAGE_FORMAT_TIF, CXIMAGE_FORMAT_TGA, CXIMAGE_FORMAT_PCX, CXIMAGE_FORMAT_WBMP, CXIMAGE_FORMAT_JP2,
          CXIMAGE_FORMAT_JPC, CXIMAGE_FORMAT_PGX, CXIMAGE_FORMAT_PNM, CXIMAGE_FORMAT_RAS})
    {
        CxImage src = type == CXIMAGE_FORMAT_WBMP ? MakeMono() : MakeColour24();
        std::vector<BYTE> bytes;
        ASSERT_TRUE(src.Encode(bytes, type)) << type << ": " << src.GetLastError();
        CxImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), CXIMAGE_FORMAT_UNKNOWN))
            << type;
        EXPECT_EQ(back.GetType(), type);
    }
    // The bitmap of GetDIB, without a file header, is found too (the PDF codecs hand it over).
    CxImage src = MakeColour24();
    CxImage back;
    // The bytes decoded here are src's own memory, starting at the bitmap header without the 14
    // bytes a BMP file puts before it. src therefore has to stay alive and unchanged until Decode
    // returns.
    ASSERT_TRUE(back.Decode(static_cast<const BYTE*>(src.GetDIB()), src.GetSize(), CXIMAGE_FORMAT_UNKNOWN));
    EXPECT_EQ(ColorAt(back, 1, 2), (Rgb{200, 100, 50}));
}

// Each file is decoded under the type JP2, whatever it was written as. GetType must then name the
// format found in the bytes, not the one the caller asked for.
TEST(CxImageCodec, TheJpeg2000FamilyDecodesWhateverTypeItIsGiven)
{
    // One self-detecting decoder stands behind 11 to 15.
    for (DWORD written : {CXIMAGE_FORMAT_JP2, CXIMAGE_FORMAT_PNM, CXIMAGE_FORMAT_RAS, CXIMAGE_FORMAT_PGX})
    {
        CxImage src = MakeGrey();
        src.SetJpegQuality(100);
        std::vector<BYTE> bytes;
        ASSERT_TRUE(src.Encode(bytes, written));
        CxImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), CXIMAGE_FORMAT_JP2))
            << written;
        EXPECT_EQ(back.GetType(), written);
        EXPECT_EQ(ColorAt(back, 1, 0).r, 64);
    }
}

TEST(CxImageCodec, FilesOfOtherProgramsDecode)
{
    // Which reference picture a fixture shows. It says nothing about the depth of the file:
    // mono-24bit.ras holds the mono picture in 24 bits, and the comparison goes by colour so that
    // both storages pass.
    enum Kind
    {
        Colour,
        Mono,
        MonoPadded, // the mono picture with white columns up to 16
        Grey
    };
    // A fixture, the type it is loaded as and the picture expected. The type is always given, so
    // detection plays no part in this test.
    struct Case
    {
        const char* file;
        DWORD type;
        Kind kind;
    } cases[] = {
        {"colour-24bit.bmp", CXIMAGE_FORMAT_BMP, Colour},
        {"colour-4bit-palette.bmp", CXIMAGE_FORMAT_BMP, Colour},
        {"colour-8bit-rle.bmp", CXIMAGE_FORMAT_BMP, Colour},
        {"colour-32bit-alpha-v5.bmp", CXIMAGE_FORMAT_BMP, Colour},
        {"mono-1bit.bmp", CXIMAGE_FORMAT_BMP, Mono},
        {"colour-24bit.ico", CXIMAGE_FORMAT_ICO, Colour},
        {"colour-24bit.tga", CXIMAGE_FORMAT_TGA, Colour},
        {"colour-24bit-rle.tga", CXIMAGE_FORMAT_TGA, Colour},
        {"colour-8bit-palette.tga", CXIMAGE_FORMAT_TGA, Colour},
        {"grey-8bit.tga", CXIMAGE_FORMAT_TGA, Grey},
        {"colour-24bit.pcx", CXIMAGE_FORMAT_PCX, Colour},
        {"colour-8bit-palette.pcx", CXIMAGE_FORMAT_PCX, Colour},
        {"colour-4plane-16colour.pcx", CXIMAGE_FORMAT_PCX, Colour},
        {"mono-1bit.pcx", CXIMAGE_FORMAT_PCX, Mono},
        {"mono.wbmp", CXIMAGE_FORMAT_WBMP, Mono},
        {"colour-raw.ppm", CXIMAGE_FORMAT_PNM, Colour},
        {"colour-plain.ppm", CXIMAGE_FORMAT_PNM, Colour},
        {"grey-raw.pgm", CXIMAGE_FORMAT_PNM, Grey},
        {"mono-raw.pbm", CXIMAGE_FORMAT_PNM, Mono},
        {"mono-plain.pbm", CXIMAGE_FORMAT_PNM, Mono},
        {"colour-24bit.ras", CXIMAGE_FORMAT_RAS, Colour},
        {"colour-8bit-map.ras", CXIMAGE_FORMAT_RAS, Colour},
        {"colour-8bit-map-rle.ras", CXIMAGE_FORMAT_RAS, Colour},
        {"grey-8bit.ras", CXIMAGE_FORMAT_RAS, Grey},
        {"mono-1bit-padded16.ras", CXIMAGE_FORMAT_RAS, MonoPadded},
        {"mono-24bit.ras", CXIMAGE_FORMAT_RAS, Mono},
        {"grey.pgx", CXIMAGE_FORMAT_PGX, Grey},
        {"colour-lossless.jp2", CXIMAGE_FORMAT_JP2, Colour},
        {"colour-lossless.j2k", CXIMAGE_FORMAT_JPC, Colour},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CxImage img;
        // ASSERT rather than EXPECT: the loops below read pixels, which makes sense only for a
        // picture that loaded with the expected size.
        ASSERT_TRUE(img.Load(FixturePath(c.file).c_str(), c.type)) << img.GetLastError();
        switch (c.kind)
        {
        case Colour:
            ASSERT_EQ(img.GetWidth(), 4u);
            ASSERT_EQ(img.GetHeight(), 3u);
            for (long y = 0; y < 3; ++y)
                for (long x = 0; x < 4; ++x)
                    EXPECT_EQ(ColorAt(img, x, y), kColour[y][x]) << x << "," << y;
            break;
        case Mono:
        case MonoPadded:
            // The mono picture is 9 pixels wide, so at one bit a pixel a row fills one byte and a
            // single bit of the next. A reader that mishandles the last partial byte gets column 8
            // wrong. The padded file reports all 16 columns.
            ASSERT_EQ(img.GetWidth(), c.kind == Mono ? 9u : 16u);
            ASSERT_EQ(img.GetHeight(), 3u);
            // Columns from 9 on exist only in the padded file and must be white. The test x < 9
            // comes first, so MonoIsBlack is asked only about columns of the real picture.
            for (long y = 0; y < 3; ++y)
                for (long x = 0; x < long(img.GetWidth()); ++x)
                    EXPECT_EQ(ColorAt(img, x, y),
                              x < 9 && MonoIsBlack(x, y) ? (Rgb{0, 0, 0}) : (Rgb{255, 255, 255}))
                        << x << "," << y;
            break;
        case Grey:
            ASSERT_EQ(img.GetWidth(), 5u);
            ASSERT_EQ(img.GetHeight(), 2u);
            for (long y = 0; y < 2; ++y)
                for (long x = 0; x < 5; ++x)
                    EXPECT_EQ(ColorAt(img, x, y).g, kGrey[y][x]) << x << "," << y;
            break;
        }
    }
    // The loop above compares colours only, so the one fixture with alpha is loaded a second time
    // for its plane. The stored value may come back one off from 128.
    CxImage alpha;
    ASSERT_TRUE(alpha.Load(FixturePath("colour-32bit-alpha-v5.bmp").c_str(), CXIMAGE_FORMAT_BMP));
    ASSERT_TRUE(alpha.AlphaIsValid());
    EXPECT_NEAR(alpha.AlphaGet(0, 0), 128, 1);
}

// Decodes prefixes of intact files. A cut file may still decode, for instance when only trailing
// bytes are gone; what is demanded is that a failure leaves a message and no picture behind. The
// exactness of the pictures that do decode is the subject of ACutFileFailsOrGivesTheWholePicture.
TEST(CxImageCodec, DamagedInputFailsWithAMessage)
{
    // Every cut of every fixture: no crash (the sanitiser build watches), and a failure
    // always says why. Cutting into the header always fails.
    const char* files[] = {"colour-24bit.bmp",     "colour-8bit-rle.bmp",     "colour-24bit.ico",
                           "colour-24bit-rle.tga", "colour-8bit-palette.pcx", "mono.wbmp",
                           "colour-plain.ppm",     "colour-8bit-map-rle.ras", "grey.pgx",
                           "colour-lossless.jp2",  "colour-lossless.j2k"};
    // Runs parallel to files[]: entry i is the type of file i. The loop takes its count from
    // files[], so a name added there needs its type added here at the same place.
    const DWORD types[] = {CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_BMP,  CXIMAGE_FORMAT_ICO, CXIMAGE_FORMAT_TGA,
                           CXIMAGE_FORMAT_PCX, CXIMAGE_FORMAT_WBMP, CXIMAGE_FORMAT_PNM, CXIMAGE_FORMAT_RAS,
                           CXIMAGE_FORMAT_PGX, CXIMAGE_FORMAT_JP2,  CXIMAGE_FORMAT_JPC};
    for (size_t i = 0; i < std::size(files); ++i)
    {
        std::vector<BYTE> data = ReadFile(FixturePath(files[i]));
        // Without this check a missing fixture would give an empty vector, the loop over the cuts
        // would not run once, and the file would pass untested.
        ASSERT_FALSE(data.empty()) << files[i];
        // Here cut is the number of bytes kept, from 0 to one less than the whole file.
        for (size_t cut = 0; cut < data.size(); ++cut)
        {
            CxImage img;
            if (!img.Decode(data.data(), static_cast<DWORD>(cut), types[i]))
            {
                EXPECT_STRNE(img.GetLastError(), "") << files[i] << " cut at " << cut;
                EXPECT_FALSE(img.IsValid());
            }
            // None of these formats can state a picture in under 6 bytes, so such a prefix must
            // not leave a valid image.
            if (cut < 6)
            {
                EXPECT_FALSE(img.IsValid()) << files[i] << " cut at " << cut;
            }
        }
    }
    // Encoded files of the library codecs, cut in half.
    for (DWORD type : {CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_TIF})
    {
        CxImage src;
        // Large and varied enough that half of the encoded file still lacks picture data. x * 4
        // and y * 4 reach 252 at most and stay within a byte.
        src.Create(64, 64, 24);
        for (long y = 0; y < 64; ++y)
            for (long x = 0; x < 64; ++x)
                src.SetPixelColor(x, y, RGBQUAD{BYTE(x * 4), BYTE(y * 4), BYTE(x ^ y), 0});
        std::vector<BYTE> bytes;
        ASSERT_TRUE(src.Encode(bytes, type));
        CxImage img;
        EXPECT_FALSE(img.Decode(bytes.data(), static_cast<DWORD>(bytes.size() / 2), type)) << type;
        EXPECT_STRNE(img.GetLastError(), "") << type;
    }
}

namespace
{
void PutBE32(std::vector<BYTE>& v, DWORD x)
{
    // Highest byte first, so 60000 (0xEA60) becomes 00 00 EA 60. The counter has to be signed,
    // since the loop ends by going below 0.
    for (int i = 3; i >= 0; --i)
        v.push_back(static_cast<BYTE>(x >> (8 * i)));
}
// Lowest byte first; anything above the low 16 bits of x is dropped, which PutLE32 relies on only
// after masking.
void PutLE16(std::vector<BYTE>& v, unsigned x)
{
    v.push_back(static_cast<BYTE>(x));
    v.push_back(static_cast<BYTE>(x >> 8));
}
void PutLE32(std::vector<BYTE>& v, DWORD x)
{
    PutLE16(v, x & 0xFFFF);
    PutLE16(v, x >> 16);
}
// Appends one complete PNG chunk: length, type, body, checksum. type must point at four characters
// or more. An empty body is fine and gives the 12 bytes of an IEND chunk.
void PngChunk(std::vector<BYTE>& v, const char* type, const std::vector<BYTE>& body)
{
    // The length counts the body alone, without the type and the checksum.
    PutBE32(v, static_cast<DWORD>(body.size()));
    // The checksum runs over the type and the body but not the length, so these two are joined
    // first and then both written and summed from the same buffer.
    std::vector<BYTE> crcData(type, type + 4);
    crcData.insert(crcData.end(), body.begin(), body.end());
    v.insert(v.end(), crcData.begin(), crcData.end());
    PutBE32(v, static_cast<DWORD>(crc32(0, crcData.data(), static_cast<uInt>(crcData.size()))));
}

// Headers that claim a picture far larger than the memory cap, with almost no data.
std::vector<std::pair<DWORD, std::vector<BYTE>>> OversizedHeaders()
{
    std::vector<std::pair<DWORD, std::vector<BYTE>>> out;
    // 60000 fits an unsigned 16-bit field, so formats with short size fields can state it too.
    // Squared it is 3.6 billion pixels, beyond the limit of 2^28 (about 268 million) that a later
    // test asserts.
    const DWORD big = 60000;
    {
        std::vector<BYTE> v = {'B', 'M'};
        PutLE32(v, 0);
        PutLE32(v, 0);
        // The offset of the pixels: 14 bytes of file header and 40 of bitmap header.
        PutLE32(v, 54);
        BITMAPINFOHEADER h{40, LONG(big), LONG(big), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        // The structure is copied as it lies in memory, which gives the file's layout because it
        // is 40 bytes without padding and the machine stores the low byte first.
        v.insert(v.end(), reinterpret_cast<BYTE*>(&h), reinterpret_cast<BYTE*>(&h) + 40);
        v.resize(v.size() + 64, 0);
        out.emplace_back(CXIMAGE_FORMAT_BMP, v);
    }
    {
        std::vector<BYTE> v = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        std::vector<BYTE> ihdr;
        // 30000 by 30000 is 900 million pixels, still more than three times the limit of 2^28.
        PutBE32(ihdr, 30000);
        PutBE32(ihdr, 30000);
        ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
        PngChunk(v, "IHDR", ihdr);
        PngChunk(v, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
        PngChunk(v, "IEND", {});
        out.emplace_back(CXIMAGE_FORMAT_PNG, v);
    }
    {
        std::vector<BYTE> v = {'G', 'I', 'F', '8', '9', 'a'};
        PutLE16(v, big);
        PutLE16(v, big);
        v.insert(v.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ','});
        PutLE16(v, 0);
        PutLE16(v, 0);
        PutLE16(v, big);
        PutLE16(v, big);
        v.insert(v.end(), {0, 2, 2, 0x4C, 0x01, 0, ';'});
        out.emplace_back(CXIMAGE_FORMAT_GIF, v);
    }
    {
        // A JPEG start of frame of 60000 x 60000, three components.
        std::vector<BYTE> v = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8,    0xEA, 0x60, 0xEA, 0x60, 3,  1,
                               0x11, 0,    2,    0x11, 0, 3,  0x11, 0,    0xFF, 0xDA, 0,    12, 3,
                               1,    0,    2,    0,    3, 0,  0,    63,   0,    0xFF, 0xD9};
        out.emplace_back(CXIMAGE_FORMAT_JPG, v);
    }
    {
        std::vector<BYTE> v = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
        // The size of the one image, its 40-byte header and 16 bytes after it, followed by its
        // offset: 6 bytes of icon header and 16 of directory entry make 22.
        PutLE32(v, 40 + 16);
        PutLE32(v, 22);
        // In an icon the bitmap header counts the rows of the colour picture and of the mask
        // together, hence twice the height.
        BITMAPINFOHEADER h{40, LONG(big), LONG(2 * big), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        v.insert(v.end(), reinterpret_cast<BYTE*>(&h), reinterpret_cast<BYTE*>(&h) + 40);
        v.resize(v.size() + 16, 0);
        out.emplace_back(CXIMAGE_FORMAT_ICO, v);
    }
    {
        std::vector<BYTE> v = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        PutLE16(v, big);
        PutLE16(v, big);
        v.insert(v.end(), {24, 0, 1, 2, 3});
        out.emplace_back(CXIMAGE_FORMAT_TGA, v);
    }
    {
        std::vector<BYTE> v(128, 0);
        v[0] = 0x0A;
        v[1] = 5;
        v[2] = 1;
        v[3] = 8;
        // PCX stores the last column and row rather than a width and height. 59999 is 0xEA5F,
        // written low byte first; the bytes per line at 66 hold the full 60000, 0xEA60.
        v[8] = 0x5F, v[9] = 0xEA, v[10] = 0x5F, v[11] = 0xEA; // xmax = ymax = 59999
        v[65] = 3;
        v[66] = 0x60, v[67] = 0xEA;
        v.push_back(0xC1);
        v.push_back(0);
        out.emplace_back(CXIMAGE_FORMAT_PCX, v);
    }
    {
        // The sizes are in groups of seven bits, with the high bit set on all but the last byte:
        // 0x83 0xD4 0x60 is 3 * 16384 + 84 * 128 + 96 = 60000.
        std::vector<BYTE> v = {0, 0, 0x83, 0xD4, 0x60, 0x83, 0xD4, 0x60, 0xFF}; // 60000 x 60000
        out.emplace_back(CXIMAGE_FORMAT_WBMP, v);
    }
    {
        // The text goes through a std::string and its iterators, so the terminating zero does not
        // become part of the file.
        std::string s = "P6\n60000 60000\n255\n\x01\x02\x03";
        out.emplace_back(CXIMAGE_FORMAT_PNM, std::vector<BYTE>(s.begin(), s.end()));
    }
    {
        std::vector<BYTE> v;
        for (DWORD x : {0x59A66A95u, big, big, 24u, 0u, 2u, 0u, 0u})
            PutBE32(v, x);
        v.insert(v.end(), {0x80, 0xFF, 0x00});
        out.emplace_back(CXIMAGE_FORMAT_RAS, v);
    }
    {
        std::string s = "PG ML + 8 60000 60000\n\x01\x02";
        out.emplace_back(CXIMAGE_FORMAT_PGX, std::vector<BYTE>(s.begin(), s.end()));
    }
    {
        // A real code stream whose SIZ marker is made to claim 60000 x 60000.
        CxImage grey = MakeGrey();
        std::vector<BYTE> v;
        grey.Encode(v, CXIMAGE_FORMAT_JPC);
        // Offsets of the picture's width and height (8, 12) and of the tile's (24, 28), each four
        // bytes with the highest first. The tile grows along with the picture, so the stream
        // claims one huge tile instead of a great many small ones.
        for (size_t at : {8u, 12u, 24u, 28u})
        {
            v[at] = 0;
            v[at + 1] = 0;
            v[at + 2] = 0xEA;
            v[at + 3] = 0x60;
        }
        out.emplace_back(CXIMAGE_FORMAT_JPC, v);
    }
    return out;
}
} // namespace

// The codecs notice the mismatch at different points, some at the stated size and some when the
// data run out, so three wordings are accepted. A codec that words such a failure in another way
// has to be added here or fall in line.
TEST(CxImageCodec, OversizedPicturesFailBeforeAllocating)
{
    for (const auto& [type, bytes] : OversizedHeaders())
    {
        CxImage img;
        EXPECT_FALSE(img.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), type)) << type;
        EXPECT_FALSE(img.IsValid());
        std::string why = img.GetLastError();
        EXPECT_TRUE(why.find("too large") != std::string::npos || why.find("memory") != std::string::npos ||
                    why.find("truncated") != std::string::npos)
            << type << ": " << why;
    }
}

// Sets a maximum width of 3, one below the picture's 4, and expects the same bytes to be refused
// under it and accepted once the old limits are back.
TEST(CxImageCodec, LimitsAreProcessWide)
{
    CxImage src = MakeColour24();
    std::vector<BYTE> bytes;
    // Encoded before the limits are tightened, so that the narrow width can only affect the
    // decoding.
    ASSERT_TRUE(src.Encode(bytes, CXIMAGE_FORMAT_PNG));
    const CxImageLimits saved = CxImage::GetLimits();
    CxImageLimits tight = saved;
    tight.maxWidth = 3;
    CxImage::SetLimits(tight);
    CxImage img;
    // EXPECT and not ASSERT: a failure here must not leave the function before the old limits are
    // restored, or the tests that follow in this process would run with a width of 3. The image
    // object is used again afterwards, so a refused decode must leave it usable.
    EXPECT_FALSE(img.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), CXIMAGE_FORMAT_PNG));
    CxImage::SetLimits(saved);
    EXPECT_TRUE(img.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), CXIMAGE_FORMAT_PNG));
}

// One pixel is made fully transparent. It must come back with alpha 0 and its neighbour with 255,
// the two states GIF can express.
TEST(CxImageCodec, GifFramesAndTransparency)
{
    CxImage src = MakeColour24();
    src.AlphaCreate();
    src.AlphaSet(2, 1, 0);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(src.Encode(bytes, CXIMAGE_FORMAT_GIF));
    CxImage back;
    ASSERT_TRUE(back.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), CXIMAGE_FORMAT_GIF));
    EXPECT_EQ(back.GetNumFrames(), 1);
    ASSERT_TRUE(back.AlphaIsValid());
    EXPECT_EQ(back.AlphaGet(2, 1), 0);
    EXPECT_EQ(back.AlphaGet(1, 1), 255);
    CxImage second;
    // Frames count from 0, so 1 asks for a second frame, which a file of one frame does not have.
    // Decode has to fail instead of falling back to the first.
    second.SetFrame(1);
    EXPECT_FALSE(second.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), CXIMAGE_FORMAT_GIF));
}

// GIF holds at most 256 colours and WBMP two, so both encoders must reduce the picture. The source
// has to keep its 24 bits, which also lets the second format start from the full colours.
TEST(CxImageCodec, WritingFormatsOfFewerColoursReducesACopy)
{
    CxImage src;
    // Blue is x * 8 and green y * 8, so all 1024 pixels differ in colour, four times what a GIF
    // palette can hold.
    src.Create(32, 32, 24);
    for (long y = 0; y < 32; ++y)
        for (long x = 0; x < 32; ++x)
            src.SetPixelColor(x, y, RGBQUAD{BYTE(x * 8), BYTE(y * 8), BYTE(x * y), 0});
    for (DWORD type : {CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_WBMP})
    {
        std::vector<BYTE> bytes;
        ASSERT_TRUE(src.Encode(bytes, type)) << type;
        EXPECT_EQ(src.GetBpp(), 24u);
        CxImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), type));
        EXPECT_EQ(back.GetWidth(), 32u);
    }
}

TEST(CxImageCodec, WmfIsDrawnToABitmap)
{
    // A placeable metafile of 100 x 50 units at 100 units an inch (96 x 48 pixels at 96 dpi)
    // that fills a red rectangle over its whole frame.
    std::vector<BYTE> v;
    PutLE32(v, 0x9AC6CDD7);
    PutLE16(v, 0);
    PutLE16(v, 0);
    PutLE16(v, 0);
    PutLE16(v, 100);
    PutLE16(v, 50);
    PutLE16(v, 100);
    PutLE32(v, 0);
    // The checksum is the exclusive or of the ten 16-bit words before it, which make up the first
    // 20 bytes of the placeable header. It must be taken after those fields are final.
    WORD sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<WORD>(v[i] | (v[i + 1] << 8));
    PutLE16(v, sum);
    // The standard header starts here, at byte 22. Its size field counts from this point and
    // leaves the placeable header out.
    const size_t headerAt = v.size();
    PutLE16(v, 1);
    PutLE16(v, 9);
    PutLE16(v, 0x0300);
    PutLE32(v, 0); // size, patched below
    PutLE16(v, 1);
    // The size in words of the largest record: three words for size and function plus four
    // parameters, as the brush and the rectangle have.
    PutLE32(v, 7);
    PutLE16(v, 0);
    // Appends one record. The size in front is in 16-bit words and includes itself (two words) and
    // the function (one), so a record without parameters has size 3.
    auto record = [&](WORD function, std::initializer_list<WORD> params)
    {
        PutLE32(v, static_cast<DWORD>(3 + params.size()));
        PutLE16(v, function);
        for (WORD p : params)
            PutLE16(v, p);
    };
    record(0x020B, {0, 0});            // SetWindowOrg
    record(0x020C, {50, 100});         // SetWindowExt
    record(0x02FC, {0, 0x00FF, 0, 0}); // CreateBrushIndirect: solid, red
    record(0x012D, {0});               // SelectObject
    record(0x041B, {50, 100, 0, 0});   // Rectangle (bottom, right, top, left)
    record(0x0000, {});                // end
    // In words again: 9 of header and 5 + 5 + 7 + 4 + 7 + 3 of records make 40. The field lies
    // three words, 6 bytes, into the header, and can be filled only now that the records are
    // written.
    DWORD words = static_cast<DWORD>((v.size() - headerAt) / 2);
    std::memcpy(&v[headerAt + 6], &words, 4);
    CxImage img;
    ASSERT_TRUE(img.Decode(v.data(), static_cast<DWORD>(v.size()), CXIMAGE_FORMAT_WMF)) << img.GetLastError();
    EXPECT_EQ(img.GetWidth(), 96u);
    EXPECT_EQ(img.GetHeight(), 48u);
    EXPECT_EQ(ColorAt(img, 48, 24), (Rgb{255, 0, 0}));

    // A record that claims more than the file holds never reaches the renderer.
    std::vector<BYTE> broken = v;
    // Takes away the end record (6 bytes) and the last three words of the rectangle, whose size
    // field still claims seven words where four remain.
    broken.resize(broken.size() - 12);
    EXPECT_FALSE(img.Decode(broken.data(), static_cast<DWORD>(broken.size()), CXIMAGE_FORMAT_WMF));
    EXPECT_STRNE(img.GetLastError(), "");
    std::vector<BYTE> out;
    EXPECT_FALSE(img.Encode(out, CXIMAGE_FORMAT_WMF));
}

// Saves a sound picture, then tries two saves that must fail over the same path and compares the
// file with the bytes read after the first. The file stays in the temporary directory, so a later
// run starts by replacing it.
TEST(CxImageCodec, SaveReplacesTheFileOnlyOnSuccess)
{
    const std::wstring dir = snap::PathFromNative(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::wstring path = snap::JoinPath(dir, L"cximage-save.png");
    CxImage img = MakeColour24();
    ASSERT_TRUE(img.Save(path.c_str(), CXIMAGE_FORMAT_PNG)) << img.GetLastError();
    const std::vector<BYTE> first = ReadFile(path);
    CxImage back;
    // Loaded without a type, so the type checked next comes from the bytes of the file.
    ASSERT_TRUE(back.Load(path.c_str(), CXIMAGE_FORMAT_UNKNOWN));
    EXPECT_EQ(back.GetType(), DWORD(CXIMAGE_FORMAT_PNG));
    CxImage empty;
    EXPECT_FALSE(empty.Save(path.c_str(), CXIMAGE_FORMAT_PNG));
    // The picture itself is sound here and it is the format that cannot be written, so this covers
    // a different failure from the empty picture above.
    EXPECT_FALSE(img.Save(path.c_str(), CXIMAGE_FORMAT_WMF));
    EXPECT_EQ(ReadFile(path), first) << "a failed save leaves the old file";
    EXPECT_FALSE(back.Load(snap::JoinPath(dir, L"missing.png").c_str(), CXIMAGE_FORMAT_PNG));
}

// Covers the overload of Encode that returns a raw buffer and its length. The buffer belongs to
// the caller and must go back through CxImage::FreeMemory, so that it is released by the
// counterpart of what allocated it.
TEST(CxImageCodec, MemoryEncodingHandsOutAMallocBuffer)
{
    CxImage img = MakeColour24();
    img.SetJpegQuality(75);
    BYTE* buffer = nullptr;
    long size = 0;
    ASSERT_TRUE(img.Encode(buffer, size, CXIMAGE_FORMAT_JPG));
    ASSERT_NE(buffer, nullptr);
    EXPECT_GT(size, 100);
    // A JPEG file starts with the marker FF D8; the buffer must begin with the file itself.
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[1], 0xD8);
    CxImage::FreeMemory(buffer);
}

namespace
{
// The pixels of a decoded picture (blue, green, red, alpha in one number), for comparing
// two decodings.
std::vector<DWORD> Pixels(const CxImage& img)
{
    // Row by row from y = 0. The size of the picture is not part of the result, so two pictures of
    // different shape but the same pixel sequence would compare equal.
    std::vector<DWORD> out;
    for (long y = 0; y < long(img.GetHeight()); ++y)
        for (long x = 0; x < long(img.GetWidth()); ++x)
        {
            const RGBQUAD c = img.GetPixelColor(x, y);
            // Each channel is widened to DWORD before the shift. A BYTE would be promoted to int,
            // and an alpha of 128 or more shifted by 24 would not fit that.
            out.push_back(DWORD(c.rgbBlue) | DWORD(c.rgbGreen) << 8 | DWORD(c.rgbRed) << 16 |
                          DWORD(c.rgbReserved) << 24);
        }
    return out;
}

// An uncompressed 4 x 1 palette TIFF with 8 bits per pixel whose 16-bit colour map gives
// entry i the red value red[i] (green and blue 0); the colour map ends the file.
std::vector<BYTE> PaletteTiff(const std::vector<WORD>& red)
{
    std::vector<BYTE> v = {'I', 'I', 42, 0};
    // The offset of the directory: 8 bytes of header and the four pixels, which lie between the
    // two.
    PutLE32(v, 12);
    v.insert(v.end(), {0, 1, 2, 3}); // the pixels, at 8
    // The directory entries, in ascending order of tag as TIFF asks. Type 3 is a 16-bit value and
    // 4 a 32-bit one. The values are all written as 32 bits, which works for the short ones
    // because the low half comes first.
    const struct
    {
        WORD tag, type;
        DWORD count, value;
    } entries[] = {{256, 3, 1, 4}, {257, 3, 1, 1}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 3},
                   {273, 4, 1, 8}, {277, 3, 1, 1}, {278, 3, 1, 1}, {279, 4, 1, 4}, {320, 3, 768, 0}};
    PutLE16(v, static_cast<unsigned>(std::size(entries)));
    // The colour map follows the directory: 12 bytes before it, 2 for the entry count, ten entries
    // of 12 and 4 for the link to a next directory give 138. A new entry moves it without further
    // change.
    const DWORD mapAt = 12 + 2 + 12 * std::size(entries) + 4;
    for (const auto& e : entries)
    {
        PutLE16(v, e.tag);
        PutLE16(v, e.type);
        PutLE32(v, e.count);
        PutLE32(v, e.tag == 320 ? mapAt : e.value);
    }
    PutLE32(v, 0);
    // The map holds 256 reds, then 256 greens, then 256 blues. Only the first group is filled, and
    // entries beyond the end of red are 0.
    for (int i = 0; i < 768; ++i)
        PutLE16(v, i < 256 && size_t(i) < red.size() ? red[size_t(i)] : 0);
    return v;
}
} // namespace

TEST(CxImageCodec, ACutFileFailsOrGivesTheWholePicture)
{
    // A cut trailing palette, colour map or compressed stream must not pass for a picture:
    // each cut decodes to exactly the uncut picture, or fails as damaged.
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        DWORD type;
    } cases[] = {
        {"8-bit PCX", ReadFile(FixturePath("colour-8bit-palette.pcx")), CXIMAGE_FORMAT_PCX},
        {"RLE8 BMP", ReadFile(FixturePath("colour-8bit-rle.bmp")), CXIMAGE_FORMAT_BMP},
        {"palette TIFF", PaletteTiff({0xFFFF, 0x8000, 0x4000, 0x0100}), CXIMAGE_FORMAT_TIF},
    };
    for (const Case& c : cases)
    {
        CxImage whole;
        // The reference has to decode before anything is cut, since its pixels are what the
        // shorter versions are measured against.
        ASSERT_TRUE(whole.Decode(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), c.type))
            << c.what << ": " << whole.GetLastError();
        const std::vector<DWORD> expected = Pixels(whole);
        // Here cut is the number of bytes taken off the end, from 1 up to all but one.
        for (size_t cut = 1; cut < c.bytes.size(); ++cut)
        {
            CxImage img;
            if (img.Decode(c.bytes.data(), static_cast<DWORD>(c.bytes.size() - cut), c.type))
            {
                // Compared inside EXPECT_TRUE, so a failure prints the case and the cut instead of
                // the contents of both vectors.
                EXPECT_TRUE(Pixels(img) == expected) << c.what << " less " << cut << " bytes";
            }
            else
            {
                EXPECT_STRNE(img.GetLastError(), "");
            }
        }
    }
    // The cases the fault was seen with: the PCX palette one byte short, the RLE stream cut
    // at three quarters, the TIFF colour map cut in half.
    std::vector<BYTE> pcx = cases[0].bytes, bmp = cases[1].bytes, tif = cases[2].bytes;
    // The copies above take the cases by position, so reordering the table would pair these cuts
    // with the wrong files.
    pcx.pop_back();
    bmp.resize(bmp.size() * 3 / 4);
    // The map takes 768 entries of two bytes, 1536 in all; half of it removes the blues and the
    // second half of the greens. The lost entries are all 0, so a reader that filled the gap with
    // zeros would show the right picture, and must fail all the same.
    tif.resize(tif.size() - 768);
    for (const auto& [bytes, type] : {std::pair{pcx, CXIMAGE_FORMAT_PCX}, std::pair{bmp, CXIMAGE_FORMAT_BMP},
                                      std::pair{tif, CXIMAGE_FORMAT_TIF}})
    {
        CxImage img;
        EXPECT_FALSE(img.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), type)) << type;
    }
}

TEST(CxImageCodec, APaletteTiffRoundsItsSixteenBitColourMap)
{
    // 8-bit value = 16-bit value * 255 / 65535, rounded (as ImageMagick and netpbm read it).
    const std::vector<WORD> red = {0x01FF, 0x10F0, 0x7FFF, 0x8080, 0x0000, 0xFFFF};
    // The rounded quotient differs from the high byte in the first two: 0x01FF is 511 / 257 = 1.99
    // and gives 2, where the high byte is 1; 0x10F0 is 4336 / 257 = 16.87 and gives 17, not 16.
    // 0x7FFF, at 127.498, must stay at 127.
    const BYTE rounded[] = {2, 17, 127, 128, 0, 255};
    const std::vector<BYTE> bytes = PaletteTiff(red);
    CxImage img;
    ASSERT_TRUE(img.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), CXIMAGE_FORMAT_TIF))
        << img.GetLastError();
    ASSERT_EQ(img.GetBpp(), 8u);
    for (size_t i = 0; i < red.size(); ++i)
        EXPECT_EQ(img.GetPaletteColor(static_cast<BYTE>(i)).rgbRed, rounded[i]) << "entry " << i;
}

namespace
{
// One input for the test of time and memory. what is a string literal that labels the case in a
// failure, so nothing owns or frees it.
struct Hostile
{
    const char* what;
    DWORD type;
    std::vector<BYTE> bytes;
    bool decodes; // a sound picture, drawn at a capped size
};

// A placeable metafile of the frame (0, 0) to (right, bottom) at inch units an inch, with
// the records (function, parameters) and an end record; maxRecord 0 is the true value.
std::vector<BYTE> Metafile(WORD right, WORD bottom, WORD inch,
                           std::initializer_list<std::pair<WORD, std::vector<WORD>>> records, WORD objects,
                           DWORD maxRecord = 0)
{
    std::vector<BYTE> v;
    PutLE32(v, 0x9AC6CDD7);
    for (unsigned x : {0u, 0u, 0u, unsigned(right), unsigned(bottom), unsigned(inch)})
        PutLE16(v, x);
    PutLE32(v, 0);
    WORD sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<WORD>(v[i] | (v[i + 1] << 8));
    PutLE16(v, sum);
    // The records are gathered in a buffer of their own first, because the header in front of them
    // states their total size and the largest one.
    std::vector<BYTE> body;
    // Starts at 3, the size of the end record, which is appended after the loop and not measured
    // in it.
    DWORD largest = 3;
    for (const auto& [function, params] : records)
    {
        PutLE32(body, static_cast<DWORD>(3 + params.size()));
        PutLE16(body, function);
        for (WORD p : params)
            PutLE16(body, p);
        largest = std::max<DWORD>(largest, static_cast<DWORD>(3 + params.size()));
    }
    PutLE32(body, 3);
    PutLE16(body, 0);
    PutLE16(v, 1);
    PutLE16(v, 9);
    PutLE16(v, 0x0300);
    // Nine words of header plus the records. With a brush, a selection and a rectangle the body
    // has 7 + 4 + 7 + 3 = 21 words and the field says 30.
    PutLE32(v, static_cast<DWORD>(9 + body.size() / 2));
    PutLE16(v, objects);
    PutLE32(v, maxRecord ? maxRecord : largest);
    PutLE16(v, 0);
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

// Gathers small files that claim or draw far more than they hold. Several sizes are chosen just
// inside the pixel limit, so the limit alone does not turn them away and the decoder has to notice
// that the data cannot fill the picture.
std::vector<Hostile> HostileInputs()
{
    std::vector<Hostile> out;
    const std::vector<BYTE> pngSig = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto ihdr = [](DWORD w, DWORD h)
    {
        std::vector<BYTE> b;
        PutBE32(b, w);
        PutBE32(b, h);
        b.insert(b.end(), {8, 2, 0, 0, 0});
        return b;
    };
    for (const char* type : {"tEXt", "pCAL"})
    {
        // 44 bytes: a chunk that claims 0x70000000 bytes after a 1 x 1 header.
        std::vector<BYTE> v = pngSig;
        PngChunk(v, "IHDR", ihdr(1, 1));
        // Written by hand and not through PngChunk, which would state the true length of the three
        // bytes that follow.
        PutBE32(v, 0x70000000);
        v.insert(v.end(), type, type + 4);
        v.insert(v.end(), {'a', 'b', 'c'});
        out.push_back({"PNG chunk of 1.8 GB", CXIMAGE_FORMAT_PNG, v, false});
    }
    {
        std::vector<BYTE> v = pngSig;
        // 144 million pixels, well under the limit of 2^28, yet 432 MB at 24 bits, more than twice
        // the memory the test allows.
        PngChunk(v, "IHDR", ihdr(12000, 12000));
        PngChunk(v, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x18, 0x05, 0x00, 0x00, 0x00, 0x64, 0x00, 0x01});
        PngChunk(v, "IEND", {});
        out.push_back({"PNG of 12000 x 12000 in 69 bytes", CXIMAGE_FORMAT_PNG, v, false});
    }
    {
        // 19 bytes: RLE, 32 bits, 16383 x 16383, and one byte of pixel data.
        std::vector<BYTE> v = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // 16383 squared is 268402689, just below 2^28 = 268435456. At 32 bits a pixel that would
        // be about 1 GB.
        PutLE16(v, 16383);
        PutLE16(v, 16383);
        v.insert(v.end(), {32, 0, 0});
        out.push_back({"RLE TGA of 16383 x 16383", CXIMAGE_FORMAT_TGA, v, false});
    }
    {
        // About 1 KB: RLE8, 32000 x 32000, a few runs and the end mark.
        std::vector<BYTE> rle;
        // 250 runs of 255 pixels cover 63750 of the 1024 million claimed.
        for (int i = 0; i < 250; ++i)
            rle.insert(rle.end(), {255, BYTE(i)});
        rle.insert(rle.end(), {0, 1});
        std::vector<BYTE> v = {'B', 'M'};
        PutLE32(v, static_cast<DWORD>(54 + 1024 + rle.size()));
        PutLE32(v, 0);
        PutLE32(v, 54 + 1024);
        BITMAPINFOHEADER h{40, 32000, 32000, 1, 8, BI_RLE8, DWORD(rle.size()), 0, 0, 256, 0};
        v.insert(v.end(), reinterpret_cast<BYTE*>(&h), reinterpret_cast<BYTE*>(&h) + 40);
        v.resize(v.size() + 1024, 0x40);
        v.insert(v.end(), rle.begin(), rle.end());
        out.push_back({"RLE8 BMP of 32000 x 32000", CXIMAGE_FORMAT_BMP, v, false});
    }
    // Screen and frame have separate sizes in a GIF, and either may be the huge one, so both are
    // parameters. data is everything from the code size on, including the block lengths and the
    // closing zero.
    auto gif = [](WORD sw, WORD sh, WORD fw, WORD fh, std::vector<BYTE> data)
    {
        std::vector<BYTE> v = {'G', 'I', 'F', '8', '9', 'a'};
        PutLE16(v, sw);
        PutLE16(v, sh);
        v.insert(v.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ','});
        PutLE16(v, 0);
        PutLE16(v, 0);
        PutLE16(v, fw);
        PutLE16(v, fh);
        v.push_back(0);
        v.insert(v.end(), data.begin(), data.end());
        v.push_back(';');
        return v;
    };
    out.push_back({"GIF frame of 16000 x 16000", CXIMAGE_FORMAT_GIF,
                   gif(16000, 16000, 16000, 16000, {2, 2, 0x4C, 0x01, 0}), false});
    // A 1 x 1 frame whose code stream ends (clear, end) before its pixel, on a huge screen.
    out.push_back(
        {"GIF screen of 16000 x 16000", CXIMAGE_FORMAT_GIF, gif(16000, 16000, 1, 1, {2, 1, 0x2C, 0}), false});
    {
        std::vector<BYTE> v(128, 0);
        v[0] = 0x0A, v[1] = 5, v[2] = 1, v[3] = 8;
        // Again the last column and row: 0x3E7F is 15999, while the bytes per line at 66 are
        // 0x3E80, 16000.
        v[8] = 0x7F, v[9] = 0x3E, v[10] = 0x7F, v[11] = 0x3E; // 15999
        v[65] = 1;
        v[66] = 0x80, v[67] = 0x3E;
        v.insert(v.end(), {0xC1, 0});
        out.push_back({"PCX of 16000 x 16000", CXIMAGE_FORMAT_PCX, v, false});
    }
    // 16000 x 4000 in 26880 tiles, in 96 and 181 bytes.
    out.push_back(
        {"code stream of 26880 tiles", CXIMAGE_FORMAT_JPC, ReadFile(FixturePath("many-tiles.j2k")), false});
    out.push_back({"JP2 of 26880 tiles", CXIMAGE_FORMAT_JP2, ReadFile(FixturePath("many-tiles.jp2")), false});
    // Plain PNM headers that claim far more samples than the bytes after them can hold.
    const std::pair<const char*, const char*> plainPnm[] = {
        {"plain PGM of 16000 x 16000 in 18 bytes", "P2 16000 16000 3w\n"},
        {"plain PPM of 9000 x 9000 at 16 bits", "P3 9000 9000 65535\n1 2 3"},
        {"plain PBM of 16000 x 16000", "P1 16000 16000\n0101"},
    };
    for (const auto& [what, text] : plainPnm)
        out.push_back({what, CXIMAGE_FORMAT_PNM, std::vector<BYTE>(text, text + std::strlen(text)), false});
    // Records shared by the metafiles below. Objects are numbered in the order they are created,
    // so in the first two files the brush is object 0; in the third the pen comes first and the
    // brush is object 1, selected by select1.
    const std::pair<WORD, std::vector<WORD>> brush = {0x02FC, {0, 0x00FF, 0, 0}}, select0 = {0x012D, {0}},
                                             select1 = {0x012D, {1}};
    // The largest record is stated as 0x7FFFFFF0 words, close to 4 GB, where the true value is 7.
    // The records themselves are sound, so the picture must still be drawn.
    out.push_back({"metafile claiming a record of 4 GB", CXIMAGE_FORMAT_WMF,
                   Metafile(100, 50, 100, {brush, select0, {0x041B, {50, 100, 0, 0}}}, 1, 0x7FFFFFF0), true});
    // The frame is 32767 / 1600 = 20.5 inches a side, about 1966 pixels at 96 dpi or 3.9 million
    // in all, within the 2^22 the test allows.
    out.push_back({"metafile drawing 100 units in a frame of 32767", CXIMAGE_FORMAT_WMF,
                   Metafile(32767, 32767, 1600, {brush, select0, {0x041B, {50, 100, 0, 0}}}, 1), true});
    out.push_back({"metafile with a pen 32767 units wide", CXIMAGE_FORMAT_WMF,
                   Metafile(800, 800, 96,
                            {{0x020B, {0, 0}},
                             {0x020C, {50, 100}},
                             {0x02FA, {0, 32767, 0, 0, 0}},
                             select0,
                             brush,
                             select1,
                             {0x041B, {50, 100, 0, 0}},
                             {0x0418, {50, 100, 0, 0}}},
                            2),
                   true});
    return out;
}
} // namespace

TEST(CxImageCodec, PlainPnmDecodesFromTheFewestBytesItsSamplesTake)
{
    // A plain sample is at least a separator and a digit; a plain PBM pixel is one digit after
    // the separator that ends the header. One byte fewer fails before the picture is made.
    const struct
    {
        const char* text;
        bool decodes;
    } cases[] = {
        {"P2\n2 1\n255\n1 2", true},   {"P2\n2 1\n255\n12", false},      {"P3\n1 1\n9\n1 2 3", true},
        {"P3\n1 1\n9\n1 23", false},   {"P1\n3 1\n101", true},           {"P1\n3 1\n10", false},
        {"P2\n1 2\n65535\n9 9", true}, {"P2\n2 2\n65535\n9 9 9", false},
    };
    for (const auto& c : cases)
    {
        CxImage img;
        const bool decoded = img.Decode(reinterpret_cast<const BYTE*>(c.text),
                                        static_cast<DWORD>(std::strlen(c.text)), CXIMAGE_FORMAT_PNM);
        EXPECT_EQ(decoded, c.decodes) << c.text;
        if (!c.decodes)
        {
            // The exact wording shows which check refused the file: the one on the length and not
            // a later one on a missing number.
            EXPECT_STREQ(img.GetLastError(), "PNM: the pixel data are truncated") << c.text;
        }
    }
}

TEST(CxImageCodec, SmallHostileFilesFailFastInLittleMemory)
{
    for (const Hostile& h : HostileInputs())
    {
        SCOPED_TRACE(h.what);
        // Runs the decoder for one input in a child and returns its verdict with the time and
        // memory used. The number is all that comes back about the picture, so the lambda gives
        // every outcome its own: 1 a picture of modest size, 3 one too large, 0 a failure with a
        // message, 2 a failure without.
        const snaptest::ResourceUse use = snaptest::MeasureInChild(
            [&]
            {
                CxImage img;
                if (img.Decode(h.bytes.data(), static_cast<DWORD>(h.bytes.size()), h.type))
                    return uint64_t(img.GetWidth()) * img.GetHeight() <= (1u << 22) ? 1 : 3;
                return *img.GetLastError() ? 0 : 2;
            },
            3072);
        // Checked before the verdict and the figures, which describe the decoding only if the
        // child came to its end.
        ASSERT_TRUE(use.finished);
        EXPECT_EQ(use.result, h.decodes ? 1 : 0);
        EXPECT_LT(use.cpuSeconds, 1.0);
        EXPECT_LT(use.peakGrowthMb, 200);
    }
}

namespace
{
// An 8-bit RGB PNG of the size, its rows all black; body false leaves only a two-row
// stream, as a header that lies about its size would come.
std::vector<BYTE> BlackPng(DWORD w, DWORD h, bool body)
{
    std::vector<BYTE> v = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<BYTE> ihdr;
    PutBE32(ihdr, w);
    PutBE32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PngChunk(v, "IHDR", ihdr);
    // A row is one filter byte and three bytes a pixel, and zeros mean no filter and black. The
    // product is taken in size_t, since the tall and wide cases come close to the limits. Without
    // a body there are two rows, whatever height the header claims.
    const std::vector<BYTE> rows((size_t(w) * 3 + 1) * (body ? h : 2), 0);
    // compress takes size as the room available and sets it to the length produced, so the buffer
    // starts at the upper bound and is cut to the true length afterwards.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<BYTE> z(size);
    compress(z.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    z.resize(size);
    PngChunk(v, "IDAT", z);
    PngChunk(v, "IEND", {});
    return v;
}
} // namespace

TEST(CxImageCodec, PngSizesAreCheckedAgainstTheProgramsLimitsBeforeDecoding)
{
    const CxImageLimits& limits = CxImage::GetLimits();
    // The cases below sit right on these limits. Should the defaults change, or another test leave
    // its own limits set, this stops the test with a clear reason.
    ASSERT_EQ(limits.maxWidth, 65535u);
    ASSERT_EQ(limits.maxHeight, 65535u);
    ASSERT_EQ(limits.maxPixels, uint64_t(1) << 28);
    // The header as written, byte for byte: width 65536, height 1, 8 bits, RGB.
    const std::vector<BYTE> wide = BlackPng(65536, 1, false);
    const BYTE header[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D',
                           'R',  0,   1,   0,   0,    0,    0,    0,    1, 8, 2, 0,  0,   0};
    // Compares the first 29 bytes: signature, chunk length, type and the 13 bytes of IHDR, before
    // its checksum. It pins down what BlackPng writes, so a refusal further down is known to come
    // from the stated size.
    ASSERT_TRUE(std::equal(std::begin(header), std::end(header), wide.begin()));
    struct Case
    {
        DWORD w, h;
        bool loads;
    };
    // Both sides of each boundary: 65536 is one over the longest side and 65535 the longest
    // allowed. 16385 * 16384 is 2^28 + 16384.
    const Case cases[] = {
        {65536, 1, false},     {1, 65536, false},
        {16385, 16384, false}, // sides allowed, one row of pixels beyond the pixel limit
        {65535, 1, true},      {1, 65535, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // Files expected to load get all their rows. The others get only two, and the message
        // asked for must still be about the size, not about missing data.
        const std::vector<BYTE> png = BlackPng(c.w, c.h, c.loads);
        const snaptest::ResourceUse use = snaptest::MeasureInChild(
            [&]
            {
                CxImage img;
                if (img.Decode(png.data(), static_cast<DWORD>(png.size()), CXIMAGE_FORMAT_PNG))
                    return img.GetWidth() == c.w && img.GetHeight() == c.h &&
                                   img.GetPixelColor(0, 0).rgbRed == 0
                               ? 1
                               : 3;
                // Only a refusal that names the size counts as 0. A failure for another reason
                // gives 2 and fails the comparison.
                return std::strstr(img.GetLastError(), "too large") ? 0 : 2;
            },
            3072);
        ASSERT_TRUE(use.finished);
        EXPECT_EQ(use.result, c.loads ? 1 : 0);
        EXPECT_LT(use.cpuSeconds, 2.0);
        EXPECT_LT(use.peakGrowthMb, 100);
    }
}

TEST(CxImageCodec, ALargeGreyAlphaPngIsNotHeldTwiceWhileDecoding)
{
    // 4096 x 4096 grey 0x40 at alpha 0x80: 64 MB of picture and alpha plane.
    const DWORD side = 4096;
    std::vector<BYTE> rows;
    // Each row is a filter byte and two bytes a pixel, about 33.6 MB in all.
    rows.reserve((side * 2 + 1) * side);
    for (DWORD y = 0; y < side; ++y)
    {
        rows.push_back(0);
        for (DWORD x = 0; x < side; ++x)
            rows.insert(rows.end(), {0x40, 0x80});
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<BYTE> z(size);
    ASSERT_EQ(compress(z.data(), &size, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
    z.resize(size);
    std::vector<BYTE> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<BYTE> ihdr;
    PutBE32(ihdr, side);
    PutBE32(ihdr, side);
    ihdr.insert(ihdr.end(), {8, 4, 0, 0, 0});
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", z);
    PngChunk(png, "IEND", {});
    // Swapping with an empty vector gives the memory back at once, where clear() would keep it.
    // The raw rows are not needed any more and should not be around while the decoder is measured.
    std::vector<BYTE>().swap(rows);
    const snaptest::ResourceUse use = snaptest::MeasureInChild(
        [&]
        {
            CxImage img;
            if (!img.Decode(png.data(), static_cast<DWORD>(png.size()), CXIMAGE_FORMAT_PNG))
                return 2;
            // The last pixel of a row shows that the widening from grey to three channels kept in
            // step across its whole width.
            const RGBQUAD c = img.GetPixelColor(side - 1, 0);
            return c.rgbRed == 0x40 && c.rgbBlue == 0x40 && img.AlphaGet(side - 1, 0) == 0x80 ? 1 : 3;
        },
        3072);
    ASSERT_TRUE(use.finished);
    EXPECT_EQ(use.result, 1);
    // The finished picture takes 48 MB of colour and 16 MB of alpha. A limit of 100 leaves room
    // for that and working memory but not for a second copy, which would bring it to 128.
    EXPECT_LT(use.peakGrowthMb, 100);
}
