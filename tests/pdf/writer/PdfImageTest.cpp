// Image XObjects made from pictures: the analysis, the way of writing, the colour space,
// the filters and the sample bytes.
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfImageXObject.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfWriter.h"
#include "platform/win32/headless/Path.h"
#include "tests/pdf/writer/ExportTestSupport.h"
#include "tests/pdf/writer/ToolRunner.h"

#include <functional>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string_view>

using namespace PDFExport;
using namespace PdfTestTools;
using PdfTestSupport::InflateZlib;

namespace
{
// Draws small pictures with known colours, passes them to the exporter or straight to the
// analysis, and reads the resulting dictionary entries and stream bytes back for comparison.
// Options have to be set on the exporter before a picture is added, because the filter and colour
// space are settled at that point. Pictures count rows from the bottom while PDF samples start at
// the top, so the comparisons flip y. Adding a picture may convert it in place; tests that need
// the original pixels afterwards keep a copy.
struct Rgb
{
    BYTE r, g, b;
};

// A 24-bit picture; colour(x, y) with y counted from the bottom row.
template <typename F> CxImage Picture(DWORD width, DWORD height, F colour, DWORD bpp = 24)
{
    CxImage picture;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(picture.Create(width, height, 24));
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
        {
            const Rgb c = colour(x, y);
            // RGBQUAD lists blue, green, red, the reverse of Rgb.
            picture.SetPixelColor(static_cast<long>(x), static_cast<long>(y), RGBQUAD{c.b, c.g, c.r, 0});
        }
    // Pixels are set in 24 bits first and converted afterwards. The false turns error diffusion
    // off, which would otherwise scatter other colours over flat areas.
    if (bpp != 24)
    {
        EXPECT_TRUE(bpp > 24 ? picture.IncreaseBpp(bpp) : picture.DecreaseBpp(bpp, false));
    }
    return picture;
}

CxImage WhiteWithBlackLine(DWORD width = 8, DWORD height = 6)
{
    return Picture(width, height, [](DWORD, DWORD y) { return y == 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; });
}

// White with a black row and a dark gray one: three grays.
CxImage ThreeGrays(DWORD width = 8, DWORD height = 6)
{
    // With 6 rows, y = 2 is row 3 from the top and y = 4 is row 1, counted from 0; the byte checks
    // below rely on these places.
    return Picture(width, height,
                   [](DWORD, DWORD y) {
                       return y == 2 ? Rgb{0, 0, 0} : y == 4 ? Rgb{64, 64, 64} : Rgb{255, 255, 255};
                   });
}

CxImage RedAndWhite(DWORD width = 10, DWORD height = 3)
{
    return Picture(width, height, [](DWORD x, DWORD) { return x < 4 ? Rgb{255, 255, 255} : Rgb{255, 0, 0}; });
}

CxImage Noise(DWORD width, DWORD height)
{
    // A fixed seed gives the same pixels on every run and for every call of the same size, so
    // failures can be repeated.
    uint32_t seed = 99;
    return Picture(width, height,
                   [&](DWORD, DWORD)
                   {
                       seed = seed * 1103515245u + 12345u;
                       // The lowest eight bits are left out: in a generator modulo a power of two
                       // the low bits repeat after very few steps.
                       return Rgb{BYTE(seed >> 24), BYTE(seed >> 16), BYTE(seed >> 8)};
                   });
}

CxImage FlatScreen(DWORD width, DWORD height)
{
    // Blue starts at row 21, so a picture needs at least 22 rows to have all three colours; at 4 x
    // 4 it is plain red.
    return Picture(width, height,
                   [](DWORD x, DWORD y) {
                       return y > 20 ? Rgb{16, 64, 160} : x < 10 ? Rgb{200, 30, 30} : Rgb{240, 240, 240};
                   });
}

CxImage Palette16()
{
    CxImage picture;
    EXPECT_TRUE(picture.Create(8, 4, 8));
    RGBQUAD palette[16];
    // In RGBQUAD order this is blue, green, red: entry 1 is blue 16, green 239, red 11.
    for (int i = 0; i < 16; ++i)
        palette[i] = RGBQUAD{BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 8 + 3), 0};
    EXPECT_TRUE(picture.SetPalette(palette, 16));
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 8; ++x)
            picture.SetPixelIndex(x, y, BYTE((x + y * 8) % 16));
    return picture;
}

CPdfStreamObj* StreamOf(CPdfImageExp* image)
{
    // Passes a null image on as a null stream, so Entry can report it as text instead of crashing
    // the test.
    return image ? image->GetStream() : nullptr;
}

std::string Entry(CPdfImageExp* image, const char* key)
{
    const CPdfStreamObj* stream = StreamOf(image);
    // A key that is absent gives an empty text, which the tests use to check that an entry was
    // left out.
    return stream ? PdfItemText(stream->GetDictionary()->GetItem(key)) : "(no image)";
}

// The object a reference entry of the image dictionary leads to.
CPdfItem* Follow(CPdfExport& doc, CPdfImageExp* image, const char* key)
{
    // Needs a valid image with a stream; callers assert that the image is not null first.
    return doc.Resolve(StreamOf(image)->GetDictionary()->GetItem(key));
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    // Built byte by byte because the expected data contains zeros, which would end a C string
    // literal early.
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}
} // namespace

TEST(PdfImageAnalysis, KindsPaletteFlagAndChangeRatio)
{
    // Kind 3 stands for exactly two colours, 2 for more than two grays and 1 for other colours.
    // Black and white fits both of the first two, and the two-colour case wins.
    const ImageAnalysis line = AnalyseImage(WhiteWithBlackLine());
    EXPECT_EQ(line.kind, 3) << "black and white takes the two-colour way";
    EXPECT_EQ(line.palette, 0);
    EXPECT_EQ(AnalyseImage(ThreeGrays()).kind, 2);

    EXPECT_EQ(AnalyseImage(RedAndWhite()).kind, 3);
    CxImage third = RedAndWhite();
    // The top right corner is the last pixel visited, so an analysis that stopped early would
    // still report two colours. The value is blue, as RGBQUAD starts with that channel.
    third.SetPixelColor(9, 2, RGBQUAD{255, 0, 0, 0});
    EXPECT_EQ(AnalyseImage(third).kind, 1) << "a third colour anywhere";

    const ImageAnalysis palette = AnalyseImage(Palette16());
    EXPECT_EQ(palette.kind, 1);
    EXPECT_EQ(palette.palette, 1);
    EXPECT_EQ(ChooseImageFilter(palette), 3);

    // Pixels are visited column by column from the bottom row:
    // A A B B B A gives 2 changes (row by row it would be 4).
    const Rgb a{10, 20, 30}, b{200, 100, 0};
    const CxImage order =
        Picture(3, 2, [&](DWORD x, DWORD y) { return (x == 0 || (x == 2 && y == 1)) ? a : b; });
    // The first pixel counts as a change too, so the 2 changes give 3 out of 6.
    EXPECT_DOUBLE_EQ(AnalyseImage(order).changeRatio, 3.0 / 6.0);
    const CxImage wide = Picture(5, 1, [&](DWORD x, DWORD) { return x % 2 ? a : b; });
    EXPECT_DOUBLE_EQ(AnalyseImage(wide).changeRatio, 5.0 / 5.0);

    // Rows wider than a run of compared pixels: changes in runs, in runs that are equal
    // and in the pixels after the last whole run, against a count pixel by pixel.
    for (const DWORD width : {16u, 37u, 50u})
    {
        const auto colour = [](DWORD x, DWORD y) {
            // From row 2 up the first 16 columns take a colour that contains y, so all of them
            // differ from the row below. Elsewhere about one pixel in five is marked, which leaves
            // scattered changes among equal pixels.
            return (x * 7 + y * 3) % 5 == 0 || (y > 1 && x < 16) ? Rgb{BYTE(x), BYTE(y), 9} : Rgb{1, 2, 3};
        };
        const DWORD height = 6;
        const CxImage picture = Picture(width, height, colour);
        const auto same = [](Rgb p, Rgb q) { return p.r == q.r && p.g == q.g && p.b == q.b; };
        uint64_t changes = 0;
        // Steps within a column: each pixel against the one below it.
        for (DWORD y = 1; y < height; ++y)
            for (DWORD x = 0; x < width; ++x)
                changes += !same(colour(x, y), colour(x, y - 1));
        // Steps between columns: the top pixel of one column against the bottom pixel of the next.
        // For 16 x 6 there are 80 + 15 = 95 steps, and the added 1 makes the largest ratio exactly
        // 1.
        for (DWORD x = 1; x < width; ++x)
            changes += !same(colour(x - 1, height - 1), colour(x, 0));
        EXPECT_DOUBLE_EQ(AnalyseImage(picture).changeRatio, (1.0 + double(changes)) / (width * height))
            << width;
    }

    EXPECT_GT(AnalyseImage(Noise(32, 32)).changeRatio, 0.9);
    // Each of the 64 columns has one change where blue begins, and 63 more come from moving to the
    // next column: (127 + 1) / 3072 is about 0.04.
    EXPECT_LT(AnalyseImage(FlatScreen(64, 48)).changeRatio, 0.25);
    // The limit belongs to the upper side: 0.25 already gives 9, the value that goes with JPEG,
    // and anything below gives 3, which goes with Flate. The size is left unset here and does not
    // count as a small picture.
    EXPECT_EQ(ChooseImageFilter(ImageAnalysis{1, 0, 0.25}), 9);
    EXPECT_EQ(ChooseImageFilter(ImageAnalysis{1, 0, 0.2499}), 3);

    // An alpha plane does not change the colours.
    CxImage alpha = RedAndWhite();
    alpha.AlphaCreate();
    alpha.AlphaSet(0, 0, 10);
    EXPECT_EQ(AnalyseImage(alpha).kind, 3);
    EXPECT_EQ(AnalyseImage(alpha).palette, 0);
}

TEST(PdfImage, GrayPictureBecomesPaletteOfGrays)
{
    CPdfExport doc;
    // Passed by a non-const pointer, as the call turns this 24-bit picture into an 8-bit one with
    // a palette.
    CxImage picture = ThreeGrays(8, 6);
    CPdfImageExp* image = doc.AddImage(&picture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetName(), "Img1");
    EXPECT_EQ(image->GetWidth(), 8);
    EXPECT_EQ(image->GetHeight(), 6);
    EXPECT_EQ(Entry(image, "BitsPerComponent"), "8");
    EXPECT_EQ(StreamOf(image)->GetDictionary()->GetItem("Filter"), nullptr) << "no filter without options";
    EXPECT_EQ(picture.GetBpp(), 8u) << "converted in place";

    // The dictionary holds a reference to the colour space array, which is Indexed, base space,
    // highest index, lookup table. The table is a reference in turn.
    const CPdfArray* space = PdfItemAsArray(Follow(doc, image, "ColorSpace"));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(PdfItemText(space->GetAt(0)), "/Indexed");
    EXPECT_EQ(PdfItemText(space->GetAt(1)), "/DeviceGray");
    EXPECT_EQ(PdfItemText(space->GetAt(2)), "255");
    const CPdfStreamObj* lookup = PdfItemAsStream(doc.Resolve(const_cast<CPdfItem*>(space->GetAt(3))));
    ASSERT_NE(lookup, nullptr);
    // One byte per entry, because the base space is gray; 255 above is the highest index, not the
    // count.
    ASSERT_EQ(lookup->GetDataLength(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(static_cast<uint8_t>(lookup->GetData()[i]), picture.GetPaletteColor(BYTE(i)).rgbRed);

    // Rows from the top: the line is the fourth row from the top.
    const std::string data = StreamOf(image)->GetData();
    ASSERT_EQ(data.size(), 48u);
    // i / 8 is the row from the top. Samples are compared through the palette, so the order of the
    // entries does not matter.
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(picture.GetPaletteColor(BYTE(data[i])).rgbRed, i / 8 == 3 ? 0 : i / 8 == 1 ? 64 : 255) << i;
    EXPECT_EQ(PdfItemText(doc.GetPageResource()->GetResources()->GetItem("XObject")),
              "<</Img1 " + std::to_string(image->GetObject()->GetNumber()) + " 0 R\n>>");
}

TEST(PdfImage, MonochromeConversionAndTwoColourPictures)
{
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetConvertToMonochrome(1);
    doc.SetOptions(options);
    CxImage gray = ThreeGrays(8, 6);
    CPdfImageExp* bilevel = doc.AddImage(&gray);
    ASSERT_NE(bilevel, nullptr);
    EXPECT_EQ(Entry(bilevel, "BitsPerComponent"), "1");
    // One byte per row, from the top. The dark gray row, 64, falls to black along with the line,
    // hence two zero bytes.
    EXPECT_EQ(StreamOf(bilevel)->GetData(), Bytes({255, 0, 255, 0, 255, 255})) << "white is index 1";

    // Black and white without the option: one bit too, the palette starting with pixel
    // (0, 0), white.
    CPdfExport own;
    CxImage blackWhite = WhiteWithBlackLine(8, 6);
    CPdfImageExp* twoGrays = own.AddImage(&blackWhite);
    ASSERT_NE(twoGrays, nullptr);
    EXPECT_EQ(Entry(twoGrays, "BitsPerComponent"), "1");
    // The reverse of the case above: white takes index 0 here, so only the black line has its bits
    // set.
    EXPECT_EQ(StreamOf(twoGrays)->GetData(), Bytes({0, 0, 0, 255, 0, 0}));

    // Two flat colours: one bit, the palette starting with pixel (0, 0); 10 pixels take
    // 2 bytes a row.
    CPdfExport plain;
    CxImage twoColours = RedAndWhite(10, 3);
    CPdfImageExp* image = plain.AddImage(&twoColours);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Entry(image, "BitsPerComponent"), "1");
    const CPdfArray* space = PdfItemAsArray(Follow(plain, image, "ColorSpace"));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(PdfItemText(space->GetAt(1)), "/DeviceRGB");
    EXPECT_EQ(PdfItemText(space->GetAt(2)), "1");
    const CPdfStreamObj* lookup = PdfItemAsStream(plain.Resolve(const_cast<CPdfItem*>(space->GetAt(3))));
    EXPECT_EQ(lookup->GetData(), Bytes({255, 255, 255, 255, 0, 0}));
    // Four white pixels as 0 and six red ones as 1 give 00001111 11, and six zero bits fill the
    // second byte: 0F C0.
    EXPECT_EQ(StreamOf(image)->GetData(), Bytes({0x0F, 0xC0, 0x0F, 0xC0, 0x0F, 0xC0}));
}

TEST(PdfImage, AutomaticFilterChoice)
{
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetColorImageAutoFilter(1);
    options.SetGrayImageAutoFilter(1);
    doc.SetOptions(options);

    CxImage photo = Noise(32, 24);
    CPdfImageExp* jpeg = doc.AddImage(&photo);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(Entry(jpeg, "Filter"), "[/DCTDecode ]");
    // Parameters that would all be null are left out: pikepdf cannot decode [null].
    EXPECT_EQ(Entry(jpeg, "DecodeParms"), "");
    EXPECT_EQ(Entry(jpeg, "ColorSpace"), "/DeviceRGB");
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(StreamOf(jpeg)->GetData().substr(0, 2), "\xFF\xD8");
    // Choosing JPEG automatically sets the quality for the kind of picture at hand. Gray still
    // reads 100 here and becomes 75 only after the gray picture below.
    EXPECT_EQ(doc.GetOptions()->GetColorImageQuality(), 75);
    EXPECT_EQ(doc.GetOptions()->GetGrayImageQuality(), 100);

    const CxImage screen = FlatScreen(64, 48);
    // The exporter gets the copy, so the untouched screen can serve as the reference for the
    // pixels.
    CxImage copy = screen;
    CPdfImageExp* flate = doc.AddImage(&copy);
    ASSERT_NE(flate, nullptr);
    EXPECT_EQ(Entry(flate, "Filter"), "[/FlateDecode ]");
    EXPECT_EQ(Entry(flate, "ColorSpace"), "/DeviceRGB");
    const std::string pixels = InflateZlib(StreamOf(flate)->GetData());
    ASSERT_EQ(pixels.size(), 64u * 48 * 3);
    for (DWORD top = 0; top < 48; ++top)
        for (DWORD x = 0; x < 64; ++x)
        {
            // The stream starts with the top row, so row top is y = 47 - top in the picture.
            const RGBQUAD c = screen.GetPixelColor(long(x), long(47 - top));
            const size_t at = (top * 64 + x) * 3;
            ASSERT_EQ(Bytes({c.rgbRed, c.rgbGreen, c.rgbBlue}), pixels.substr(at, 3)) << x << "," << top;
        }
    EXPECT_EQ(Entry(flate, "Length"), "0") << "the exporter sets the length when it saves";

    // A noisy gray picture goes through the codec as gray.
    CxImage grayNoise = Noise(16, 16);
    grayNoise.GrayScale();
    // Back to 24 bits, so that the picture no longer has a gray palette and the analysis must find
    // the gray from equal channels.
    grayNoise.IncreaseBpp(24);
    CPdfImageExp* grayJpeg = doc.AddImage(&grayNoise);
    ASSERT_NE(grayJpeg, nullptr);
    EXPECT_EQ(Entry(grayJpeg, "ColorSpace"), "/DeviceGray");
    EXPECT_EQ(Entry(grayJpeg, "Filter"), "[/DCTDecode ]");
    EXPECT_EQ(doc.GetOptions()->GetGrayImageQuality(), 75);
}

TEST(PdfImage, PicturesUnderSixteenPixelsOnASideAreWrittenLosslessly)
{
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetColorImageAutoFilter(1);
    doc.SetOptions(options);

    // Noise would take the JPEG codec; a blue pixel among it came back dark red at 7 x 3.
    struct Case
    {
        DWORD width, height;
        const char* filter;
    };
    // One side below 16 is enough for Flate, whichever it is; 16 x 16 is the first size at which
    // noise goes to JPEG.
    for (const Case& c : {Case{7, 3, "[/FlateDecode ]"}, Case{15, 40, "[/FlateDecode ]"},
                          Case{40, 15, "[/FlateDecode ]"}, Case{16, 16, "[/DCTDecode ]"}})
    {
        CxImage picture = Noise(c.width, c.height);
        picture.SetPixelColor(3, 1, RGBQUAD{255, 0, 0, 0});
        // Copied after the blue pixel is set and before AddImage can touch the picture.
        const CxImage original = picture;
        CPdfImageExp* image = doc.AddImage(&picture);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Entry(image, "Filter"), c.filter) << c.width << "x" << c.height;
        // JPEG is lossy, so its pixels cannot be compared exactly. The string_view makes this a
        // comparison of text, not of pointers.
        if (std::string_view(c.filter) != "[/FlateDecode ]")
            continue;
        const std::string pixels = InflateZlib(StreamOf(image)->GetData());
        ASSERT_EQ(pixels.size(), size_t{c.width} * c.height * 3);
        for (DWORD top = 0; top < c.height; ++top)
            for (DWORD x = 0; x < c.width; ++x)
            {
                const RGBQUAD p = original.GetPixelColor(long(x), long(c.height - 1 - top));
                ASSERT_EQ(Bytes({p.rgbRed, p.rgbGreen, p.rgbBlue}), pixels.substr((top * c.width + x) * 3, 3))
                    << c.width << "x" << c.height << " at " << x << "," << top;
            }
    }
    // Both ratios are far above 0.25, so the size alone decides between the two results.
    EXPECT_EQ(ChooseImageFilter(ImageAnalysis{1, 0, 0.9, 7, 3}), 3);
    EXPECT_EQ(ChooseImageFilter(ImageAnalysis{1, 0, 0.9, 16, 16}), 9);
}

TEST(PdfImage, TransparentPixelsAreWhiteAsOnAPage)
{
    // Black at alpha 0, red at 255 and blue at 128, in 24 and 32 bits.
    for (DWORD bpp : {24u, 32u})
    {
        CxImage picture = Picture(
            3, 2,
            [](DWORD x, DWORD) {
                return x == 0 ? Rgb{0, 0, 0} : x == 1 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
            },
            bpp);
        ASSERT_TRUE(picture.AlphaCreate());
        // Column 1 is not set and stays opaque, as AlphaCreate fills the plane with 255.
        for (long y = 0; y < 2; ++y)
        {
            picture.AlphaSet(0, y, 0);
            picture.AlphaSet(2, y, 128);
        }
        CPdfExport doc;
        CPdfImageExp* image = doc.AddImage(&picture);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Entry(image, "ColorSpace"), "/DeviceRGB");
        // Blended over white: alpha 0 gives white whatever the colour, and blue at 128 gives 255 *
        // 127 / 255 = 127 for red and green while blue stays 255. Rows are 9 bytes, without the
        // padding a bitmap row would have.
        const std::string row = Bytes({255, 255, 255, 255, 0, 0, 127, 127, 255});
        EXPECT_EQ(StreamOf(image)->GetData(), row + row) << bpp;
    }

    // A palette picture whose transparent pixels hold black: white and red are its two
    // colours.
    CxImage palette;
    ASSERT_TRUE(palette.Create(4, 1, 8));
    const RGBQUAD colours[2] = {{0, 0, 0, 0}, {0, 0, 255, 0}};
    ASSERT_TRUE(palette.SetPalette(colours, 2));
    ASSERT_TRUE(palette.AlphaCreate());
    for (long x = 0; x < 4; ++x)
    {
        // Even pixels use the black entry with alpha 0, odd ones the red entry with alpha 255.
        palette.SetPixelIndex(x, 0, BYTE(x & 1));
        palette.AlphaSet(x, 0, x & 1 ? 255 : 0);
    }
    CPdfExport doc;
    CPdfImageExp* image = doc.AddImage(&palette);
    ASSERT_NE(image, nullptr);
    const CPdfArray* space = PdfItemAsArray(Follow(doc, image, "ColorSpace"));
    ASSERT_NE(space, nullptr);
    const CPdfStreamObj* lookup = PdfItemAsStream(doc.Resolve(const_cast<CPdfItem*>(space->GetAt(3))));
    ASSERT_NE(lookup, nullptr);
    // Black is gone from the table: pixel (0, 0) is transparent, so the first entry is white.
    EXPECT_EQ(lookup->GetData(), Bytes({255, 255, 255, 255, 0, 0}));

    // Opaque everywhere: the alpha plane changes nothing, a palette stays a palette.
    CxImage opaque = Palette16();
    ASSERT_TRUE(opaque.AlphaCreate());
    CPdfExport plain;
    CPdfImageExp* indexed = plain.AddImage(&opaque);
    ASSERT_NE(indexed, nullptr);
    // One index byte for each of the 8 x 4 pixels; written as RGB it would be 96 bytes.
    EXPECT_EQ(StreamOf(indexed)->GetDataLength(), 32u);
}

TEST(PdfImage, PaletteWrittenAsIndexedColour)
{
    CPdfExport doc;
    CxImage first = Palette16();
    CxImage second = Palette16();
    CPdfImageExp* image = doc.AddImage(&first);
    CPdfImageExp* twin = doc.AddImage(&second);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetName(), "Img2");
    const CPdfArray* space = PdfItemAsArray(Follow(doc, image, "ColorSpace"));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(PdfItemText(space->GetAt(1)), "/DeviceRGB");
    // The highest index of the 16 entries, which take 16 x 3 = 48 bytes in the lookup table.
    EXPECT_EQ(PdfItemText(space->GetAt(2)), "15");
    const CPdfStreamObj* lookup = PdfItemAsStream(doc.Resolve(const_cast<CPdfItem*>(space->GetAt(3))));
    ASSERT_EQ(lookup->GetDataLength(), 48u);
    EXPECT_EQ(lookup->GetData().substr(3, 3), Bytes({11, 239, 16})) << "red, green, blue of entry 1";
    std::string indices;
    for (int top = 0; top < 4; ++top)
        for (int x = 0; x < 8; ++x)
            indices.push_back(char((x + (3 - top) * 8) % 16));
    EXPECT_EQ(StreamOf(image)->GetData(), indices);
    EXPECT_EQ(PdfItemText(doc.GetPageResource()->GetColorSpaces()->GetItem("CS2")), Entry(twin, "ColorSpace"))
        << "each image registers its own colour space";
}

TEST(PdfImage, FaxChainGetsTheSizeAndImageCodecsTakeTheBitmap)
{
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetMonochromeImageFilter(MakeCCITTFaxFilter(-1, 0, 0).get());
    options.SetColorImageFilter(MakeDCTDecodeFilter().get());
    doc.SetOptions(options);

    CxImage twoColours = RedAndWhite(61, 20);
    CPdfImageExp* fax = doc.AddImage(&twoColours);
    ASSERT_NE(fax, nullptr);
    EXPECT_EQ(Entry(fax, "Filter"), "[/CCITTFaxDecode ]");
    // The filter was made with zero for both sizes; the picture's 61 x 20 replaces them.
    EXPECT_EQ(Entry(fax, "DecodeParms"), "[<</BlackIs1 true\n/Columns 61\n/K -1\n/Rows 20\n>> ]");

    // With an image codec a palette picture is written as the codec's RGB.
    CxImage palette = Palette16();
    // An explicitly set filter is obeyed even at 8 x 4, since the limit of 16 pixels belongs to
    // the automatic choice.
    CPdfImageExp* jpeg = doc.AddImage(&palette);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(Entry(jpeg, "ColorSpace"), "/DeviceRGB");
    EXPECT_EQ(Entry(jpeg, "Filter"), "[/DCTDecode ]");
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // libjpeg needs its error handler in place before the decompressor is created.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    const std::string data = StreamOf(jpeg)->GetData();
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(info.image_width, 8u);
    EXPECT_EQ(info.image_height, 4u);
    EXPECT_EQ(info.num_components, 3);
    jpeg_destroy_decompress(&info);

    // Depths the bitmap reader does not know reach the codec through the raster kit.
    CxImage sixteen = FlatScreen(16, 24);
    ASSERT_TRUE(sixteen.DecreaseBpp(16, false));
    CPdfImageExp* fromSixteen = doc.AddImage(&sixteen);
    ASSERT_NE(fromSixteen, nullptr);
    EXPECT_EQ(Entry(fromSixteen, "Filter"), "[/DCTDecode ]");
    EXPECT_EQ(StreamOf(fromSixteen)->GetData().substr(0, 2), "\xFF\xD8");

    // A fax filter named without parameters still gets the picture's size.
    CPdfExport bare;
    CPdfExportOptions faxOnly;
    CPdfDictionary named;
    named.SetItemPtr("Filter", new CPdfNamedObject(kFilterCCITTFaxDecode));
    faxOnly.SetMonochromeImageFilter(&named);
    bare.SetOptions(faxOnly);
    CxImage again = RedAndWhite(61, 20);
    CPdfImageExp* sized = bare.AddImage(&again);
    ASSERT_NE(sized, nullptr);
    // No K appears, as none was given; a reader then takes the PDF default of 0, which is Group 3.
    EXPECT_EQ(Entry(sized, "DecodeParms"), "[<</BlackIs1 true\n/Columns 61\n/Rows 20\n>> ]");
}

TEST(PdfImage, ImageCodecAloneReadsThePictureAsItsBitmapWouldGive)
{
    // A chain of one image codec encodes the picture itself; the bytes must be those that
    // the codec makes of the picture's bitmap, which a longer chain still goes through.
    const auto noise32 = []
    {
        // At 24 bits, odd widths make bitmap rows end in padding: 37 pixels take 111 bytes and are
        // stored in 112. Padding taken for pixels would change the encoded bytes.
        CxImage picture = Noise(21, 13);
        EXPECT_TRUE(picture.IncreaseBpp(32));
        return picture;
    };
    const auto sixteen = []
    {
        CxImage picture = Noise(18, 11);
        EXPECT_TRUE(picture.DecreaseBpp(16, false));
        return picture;
    };
    const auto grayNoise = []
    {
        CxImage picture = Noise(19, 17);
        picture.GrayScale();
        return picture;
    };
    const struct
    {
        const char* name;
        // A function rather than a picture, because AddImage may alter what it is given and each
        // codec needs a fresh one.
        std::function<CxImage()> make;
        bool gray;
    } pictures[] = {
        {"24-bit", [] { return Noise(37, 23); }, false},
        {"32-bit", noise32, false},
        {"16-bit", sixteen, false},
        {"colour palette", Palette16, false},
        {"gray", grayNoise, true},
    };
    for (const char* codec : {kFilterDCTDecode, kFilterJPXDecode})
        for (const auto& c : pictures)
        {
            const std::string what = std::string(codec) + ", " + c.name;
            CPdfExport doc;
            CPdfExportOptions options;
            CPdfDictionary filter;
            filter.SetItemPtr("Filter", new CPdfNamedObject(codec));
            options.SetColorImageFilter(&filter);
            options.SetGrayImageFilter(&filter);
            // Different qualities for colour and gray, so that using the wrong one shows up in the
            // bytes.
            options.SetColorImageQuality(60);
            options.SetGrayImageQuality(40);
            doc.SetOptions(options);
            CxImage picture = c.make();
            // Taken before AddImage, so the expected bytes come from the picture as it was.
            CxImage bitmap = picture;
            if (c.gray)
            {
                ASSERT_TRUE(bitmap.GrayScale()) << what;
            }
            CPdfImageExp* image = doc.AddImage(&picture);
            ASSERT_NE(image, nullptr) << what;
            EXPECT_EQ(Entry(image, "Filter"), "[/" + std::string(codec) + " ]") << what;
            EXPECT_EQ(Entry(image, "DecodeParms"), "") << what;
            EXPECT_EQ(Entry(image, "ColorSpace"), c.gray ? "/DeviceGray" : "/DeviceRGB") << what;

            auto* encoder = dynamic_cast<PDFEncoders::CJpegEncode*>(GetEncoderByName(codec));
            ASSERT_NE(encoder, nullptr);
            // Has to be the quality the exporter was given for this kind, or the two encodings
            // could not match.
            encoder->SetQuality(c.gray ? 40 : 60);
            std::string expected;
            ASSERT_TRUE(PDFEncoders::CPdfCompressor::Compress(
                *encoder, std::string_view(static_cast<const char*>(bitmap.GetDIB()), bitmap.GetSize()),
                expected, nullptr))
                << what;
            // Already encoded when AddImage returns, unlike the stream filter, which is applied on
            // saving.
            EXPECT_TRUE(StreamOf(image)->IsEncoded()) << what;
            EXPECT_EQ(StreamOf(image)->GetData(), expected) << what;
        }
}

TEST(PdfImage, PicturesThatCannotBecomeImages)
{
    CPdfExport doc;
    CxImage empty;
    EXPECT_EQ(doc.AddImage(&empty), nullptr);
    EXPECT_EQ(doc.AddImage(nullptr), nullptr);
    // Neither failed call leaves an entry in the list of images.
    EXPECT_TRUE(doc.GetImages().empty());

    CPdfObject object;
    CxImage picture = FlatScreen(4, 4);
    // Called directly with a picture that has pixels, so the missing page resource, and below it
    // the missing options, are what make it fail.
    EXPECT_EQ(MakeImageXObject(nullptr, &picture, doc.GetOptions(), &object), nullptr);
    EXPECT_EQ(MakeImageXObject(doc.GetPageResource(), &picture, nullptr, &object), nullptr);
}

TEST(PdfImage, FailuresThatHaveAReasonSayIt)
{
    // Wider than a JPEG can be: the exporter keeps the reason for its caller.
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetColorImageFilter(MakeDCTDecodeFilter().get());
    doc.SetOptions(options);
    // libjpeg accepts at most 65500 pixels on a side.
    CxImage wide = Noise(65535, 2);
    EXPECT_EQ(doc.AddImage(&wide), nullptr);
    EXPECT_EQ(doc.GetFailureReason(), "the 65535 x 2 picture cannot be encoded with DCTDecode");
    CxImage fine = Noise(20, 20);
    EXPECT_NE(doc.AddImage(&fine), nullptr);
    // A later success clears the reason, so the text always belongs to the latest call.
    EXPECT_EQ(doc.GetFailureReason(), "");

    // A chain that takes the bitmap to an image codec, over a picture without one.
    CPdfDictionary chain;
    auto names = std::make_unique<CPdfArray>();
    // With Flate in front, the codec is not alone in the chain and the picture goes through its
    // bitmap, which an empty picture does not have.
    names->AddPtr(new CPdfNamedObject(kFilterFlateDecode));
    names->AddPtr(new CPdfNamedObject(kFilterDCTDecode));
    chain.SetItemPtr("Filter", names.release());
    CxImage empty;
    // Caught by hand because EXPECT_THROW checks the type but not the message.
    try
    {
        MakeColorImage(doc.GetPageResource(), empty, doc.GetOptions(), &chain, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const CPdfLibException& failure)
    {
        EXPECT_STREQ(failure.what(), "the picture has no bitmap for the image filter to encode");
    }
}

TEST(PdfImage, ExistingObjectIsRefilledNotNamedAndGetsTheStreamFilter)
{
    TempFolder folder;
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetStreamFilter(MakeFlateDecodeFilter().get());
    doc.SetOptions(options);
    CPdfObject* target = doc.AddObject();
    auto* old = new CPdfStreamObj;
    // These three bytes must be gone afterwards: the length checked below is exactly 16 * 24 * 3 =
    // 1152.
    old->AppendData("old");
    target->SetItem(old);

    CxImage picture = FlatScreen(16, 24);
    // An image made for an existing object is not entered in the exporter's list, so the test owns
    // it and deletes it.
    std::unique_ptr<CPdfImageExp> image(doc.AddImage(&picture, target));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetObject(), target);
    EXPECT_EQ(image->GetName(), "");
    EXPECT_TRUE(doc.GetImages().empty());
    EXPECT_EQ(StreamOf(image.get())->GetDataLength(), 16u * 24 * 3);

    ASSERT_EQ(doc.Save(snap::PathFromNative(folder / "x.pdf").c_str(), nullptr), 0);
    // Until Save the samples are raw; saving applies the general stream filter to them, and
    // inflating gives the same 1152 bytes back.
    EXPECT_EQ(Entry(image.get(), "Filter"), "[/FlateDecode ]");
    EXPECT_EQ(InflateZlib(StreamOf(image.get())->GetData()).size(), 16u * 24 * 3);
}

TEST(PdfImage, WatermarkIsAnImagePaintedNowhere)
{
    TempFolder folder;
    const std::string path = folder / "watermark.pdf";
    CPdfExport doc;
    CPdfExportOptions options;
    const CxImage mark = FlatScreen(12, 12);
    ASSERT_EQ(options.SetWatermark(&mark, 3), 1);
    EXPECT_EQ(options.GetWatermarkValue(), 3);
    CPdfExportOptions copy = options;
    ASSERT_NE(copy.GetWatermarkImage(), nullptr);
    EXPECT_NE(copy.GetWatermarkImage(), options.GetWatermarkImage()) << "copies own their picture";
    doc.SetOptions(copy);
    // Setting the options is what creates the image; it takes the first image name and appears in
    // the list like any other.
    ASSERT_NE(doc.GetWatermarkImage(), nullptr);
    EXPECT_EQ(doc.GetWatermarkImage()->GetName(), "Img1");
    EXPECT_EQ(doc.GetImages().size(), 1u);
    CPdfDocPageExp* page = doc.AddPage();
    // Gives the page some content, so the search for the Do operator below runs over a real
    // stream.
    page->SaveGraphicsState();
    page->RestoreGraphicsState();
    ASSERT_EQ(doc.Save(snap::PathFromNative(path).c_str(), nullptr), 0);
    EXPECT_EQ(page->GetContentStream()->GetData().find("Do"), std::string::npos);
    const ToolResult images = RunTool({"pdfimages", "-list", path}, folder.Path());
    // pdfimages starts each row with the page number, right-aligned, so this text would be an
    // image found on page 1.
    EXPECT_EQ(images.out.find("\n   1"), std::string::npos) << "no image on the page\n" << images.out;

    // A null picture removes the watermark and still counts as success.
    EXPECT_EQ(options.SetWatermark(nullptr, 0), 1);
    EXPECT_EQ(options.GetWatermarkImage(), nullptr);
}
