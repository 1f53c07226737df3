// Reading the bitmap an image stream holds before the image codecs encode it.
#include "pdf/writer/PdfRawPicture.h"
#include "pdf/writer/PdfCxImagePicture.h"

#include "tests/pdf/writer/PictureSamples.h"

#include <gtest/gtest.h>

using namespace PDFExport;
using PDFExport::PDFEncoders::DecodeStreamPicture;
using namespace PdfTestPictures;

namespace
{
// Copies the pixels out row by row and drops whatever rowBytes holds beyond width * components, so
// pictures with different row padding compare equal. The width is widened to size_t first, which
// keeps the product from wrapping at 32 bits.
std::vector<uint8_t> Rows(const PdfRawPicture& picture)
{
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < picture.height; ++y)
        rows.insert(rows.end(), picture.pixels + picture.rowBytes * y,
                    picture.pixels + picture.rowBytes * y + size_t{picture.width} * picture.components);
    return rows;
}
} // namespace

TEST(PdfDibPicture, ReadsEveryDepthAndLayout)
{
    // The layout values stand for, in order, bit depth, top-down rows, file header, bitfields and
    // palette size. Odd widths bring in the padding of DIB rows to four bytes: 13 pixels of 24
    // bits take 39 bytes and are stored in 40, and 17 pixels of 1 bit take 3 bytes and are stored
    // in 4.
    const struct
    {
        const char* name;
        Picture picture;
        DibLayout layout;
    } cases[] = {
        {"24-bit bottom-up", ColourPicture(13, 7), {}},
        {"24-bit top-down", ColourPicture(13, 7), {24, true}},
        {"24-bit with file header", ColourPicture(5, 4), {24, false, true}},
        {"32-bit", ColourPicture(6, 5), {32}},
        {"32-bit bitfields", ColourPicture(6, 5), {32, false, false, true}},
        {"8-bit gray palette", GrayPalettePicture(11, 9), {8}},
        {"8-bit colour palette", FewColoursPicture(9, 4, false, 4), {8}},
        {"4-bit colour palette", FewColoursPicture(9, 4, false, 4), {4}},
        {"1-bit colour palette", FewColoursPicture(17, 3, false, 2), {1}},
        {"1-bit gray palette", FewColoursPicture(17, 3, true, 2), {1}},
        {"8-bit palette larger than used", FewColoursPicture(4, 4, true, 3), {8, false, false, false, 256}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> storage;
        PdfRawPicture picture;
        // The bitmap string is a temporary that is gone before the pixels are read below, so
        // picture.pixels must not point into it. Keep storage alive for as long as the picture is
        // used.
        ASSERT_TRUE(DecodeStreamPicture(MakeDib(c.picture, c.layout), storage, picture)) << c.name;
        EXPECT_EQ(picture.width, c.picture.width) << c.name;
        EXPECT_EQ(picture.height, c.picture.height) << c.name;
        EXPECT_EQ(picture.components, c.picture.components) << c.name;
        EXPECT_TRUE(IsEncodablePicture(picture)) << c.name;
        // The same expected pixels serve bottom-up and top-down bitmaps: decoding has to put the
        // top row first, turn the stored blue-green-red into red-green-blue and replace palette
        // indexes by colours.
        EXPECT_EQ(Rows(picture), c.picture.pixels) << c.name;
    }
}

TEST(PdfDibPicture, RefusesBadAndUnsupportedBitmaps)
{
    const std::string good = MakeDib(ColourPicture(4, 4));
    const std::string palette = MakeDib(GrayPalettePicture(4, 4));
    // Overwrites four bytes, lowest first, in a copy, so the good bitmap stays intact. Offsets
    // into the info header: 0 is its size, 4 the width, 8 the height, 14 the bit count, 16 the
    // compression and 32 the number of palette entries. With a 14-byte file header in front,
    // offset 10 says where the pixels start.
    auto patched = [](std::string dib, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<char>(value >> (8 * i));
        return dib;
    };
    auto patched16 = [](std::string dib, size_t at, uint16_t value)
    {
        dib[at] = static_cast<char>(value);
        dib[at + 1] = static_cast<char>(value >> 8);
        return dib;
    };
    // Each entry breaks one thing. 0x80000000 is the lowest 32-bit height, and negating it for a
    // top-down bitmap does not fit 32 bits. A height of 5000 needs 5000 rows of 12 bytes, 60000 in
    // all. Pixel offset 20 lies inside the headers, which end at 14 + 40 = 54.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        // 16-bit pixels, run-length rows and other bitfield masks are bitmaps the raster kit
        // reads; its own tests cover them.
        {"empty", ""},
        {"short header", good.substr(0, 39)},
        {"rows cut short", good.substr(0, good.size() - 1)},
        {"header size below 40", patched(good, 0, 12)},
        {"header size past the data", patched(good, 0, 100000)},
        {"zero width", patched(good, 4, 0)},
        {"negative width", patched(good, 4, 0xFFFFFFFF)},
        {"zero height", patched(good, 8, 0)},
        {"most negative height", patched(good, 8, 0x80000000)},
        {"width beyond the limit", patched(good, 4, kMaxPictureSide + 1)},
        {"height beyond the data", patched(good, 8, 5000)},
        {"2 bits", patched16(good, 14, 2)},
        {"JPEG compression", patched(good, 16, 4)},
        {"palette larger than the depth allows", patched(palette, 32, 257)},
        {"palette past the data", patched(palette, 32, 200)},
        {"file header pointing before the palette",
         patched(MakeDib(ColourPicture(2, 2), {24, false, true}), 10, 20)},
        {"file header pointing past the end",
         patched(MakeDib(ColourPicture(2, 2), {24, false, true}), 10, 5000)},
    };
    for (const auto& c : cases)
    {
        // Storage and width start with leftovers so that the checks below prove a refusal clears
        // the picture, and a caller cannot mistake old values for a result.
        std::vector<uint8_t> storage{1, 2, 3};
        PdfRawPicture picture;
        picture.width = 9;
        EXPECT_FALSE(DecodeStreamPicture(c.bytes, storage, picture)) << c.name;
        EXPECT_EQ(picture.width, 0u) << c.name;
        EXPECT_EQ(picture.pixels, nullptr) << c.name;
    }
}

TEST(PdfDibPicture, IndexPastThePaletteIsBlack)
{
    // Pixels red, red, red, blue: two palette entries. Point the last pixel at entry 7.
    std::string dib = MakeDib(FewColoursPicture(4, 1, false, 2), {8});
    // Four 8-bit pixels fill a row of exactly four bytes, so there is no padding and the last byte
    // of the bitmap is the last pixel. An index without a palette entry gives 0, 0, 0 and does not
    // refuse the bitmap.
    dib[dib.size() - 1] = 7;
    std::vector<uint8_t> storage;
    PdfRawPicture picture;
    ASSERT_TRUE(DecodeStreamPicture(dib, storage, picture));
    EXPECT_EQ(Rows(picture), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0}));
}

TEST(PdfRawPicture, EncodableLimits)
{
    std::vector<uint8_t> pixels(12);
    // Two pixels of three components make 6 bytes a row, and two rows fill the 12 bytes. Each
    // variant below changes this valid picture in one respect, such as rows of 5 bytes, one short
    // of a full row.
    PdfRawPicture picture{2, 2, 3, 8, 6, pixels.data()};
    EXPECT_TRUE(IsEncodablePicture(picture));
    PdfRawPicture narrowRows = picture;
    narrowRows.rowBytes = 5;
    EXPECT_FALSE(IsEncodablePicture(narrowRows));
    PdfRawPicture twoComponents = picture;
    twoComponents.components = 2;
    EXPECT_FALSE(IsEncodablePicture(twoComponents));
    PdfRawPicture sixteenBits = picture;
    sixteenBits.bitsPerComponent = 16;
    EXPECT_FALSE(IsEncodablePicture(sixteenBits));
    PdfRawPicture huge = picture;
    huge.width = huge.height = kMaxPictureSide;
    // The row length is kept just wide enough for the width, so the row check passes and the total
    // size has to be what refuses the picture. The buffer still holds 12 bytes, so the answer must
    // come from the numbers alone.
    huge.rowBytes = size_t{kMaxPictureSide} * 3;
    EXPECT_FALSE(IsEncodablePicture(huge)) << "over 1 GiB of pixels";
}
