/*
 * Checks how a CxImage stores its picture as a Windows DIB and who owns that memory. The first
 * half compares header, palette, padding and pixel bytes, then takes DIBs and raw arrays in and
 * out. The second half puts images over memory the caller lends, where a release callback counts
 * how often the memory is handed back. Two row orders meet throughout: SetPixelColor,
 * GetPixelColor, AlphaSet and GetBits count y from the bottom, while ColorAt and kColour count it
 * from the top. In a picture 3 rows high, y 2 of the first kind is therefore y 0 of the second.
 */
#include "platform/win32/headless/GlobalMemory.h"
#include "tests/platform/cximage/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

TEST(CxImageCore, PackedDibHasTheWindowsLayout)
{
    // Three pixels of 3 bytes make 9, which is no multiple of 4, so this width shows the padding:
    // each row takes 12 bytes.
    CxImage img;
    ASSERT_TRUE(img.Create(3, 2, 24));
    const BYTE* dib = static_cast<const BYTE*>(img.GetDIB());
    // 40-byte header: size, width 3, height 2 (bottom-up), 1 plane, 24 bits, BI_RGB,
    // image size 2 rows of 12 bytes, 3780 pixels per metre (96 dpi), no palette.
    const BYTE header[40] = {40, 0, 0, 0, 3,    0,    0, 0, 2,    0,    0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                             24, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(dib, header, 40));
    EXPECT_EQ(img.GetEffWidth(), 12u);
    EXPECT_EQ(img.GetSize(), 40u + 24u);
    img.SetPixelColor(0, 0, RGBQUAD{1, 2, 3, 0});
    img.SetPixelColor(2, 1, RGBQUAD{7, 8, 9, 0});
    // Row 0 (the bottom row on screen) comes first, blue green red, padded to 12 bytes.
    EXPECT_EQ(dib[40], 1);
    EXPECT_EQ(dib[41], 2);
    EXPECT_EQ(dib[42], 3);
    // Row 1 starts 12 bytes after row 0, and pixel 2 lies 2 * 3 = 6 bytes into it.
    EXPECT_EQ(dib[40 + 12 + 6], 7);
    EXPECT_EQ(dib[40 + 12 + 8], 9);
}

TEST(CxImageCore, RowPaddingAndPaletteSizeByDepth)
{
    struct Case
    {
        // The column eff is the row length in bytes, rounded up to a multiple of 4. Nine pixels of
        // 1 bit need 2 bytes and get 4; nine of 4 bits need 5 and get 8. The column colors is 0
        // above 8 bits, where pixels hold their colour directly.
        DWORD bpp, width, eff, colors;
    } cases[] = {{1, 9, 4, 2}, {4, 9, 8, 16}, {8, 5, 8, 256}, {16, 3, 8, 0}, {24, 5, 16, 0}, {32, 3, 12, 0}};
    for (const Case& c : cases)
    {
        CxImage img;
        ASSERT_TRUE(img.Create(c.width, 2, c.bpp)) << c.bpp;
        EXPECT_EQ(img.GetEffWidth(), c.eff) << c.bpp;
        EXPECT_EQ(img.GetNumColors(), c.colors) << c.bpp;
        EXPECT_EQ(img.GetSize(), 40 + c.colors * 4 + c.eff * 2) << c.bpp;
        EXPECT_EQ(img.GetColorType(), c.bpp <= 8 ? COLORTYPE_PALETTE : COLORTYPE_COLOR);
        // Made for overwriting: the same header and palette, and the padding (which the
        // caller does not write) is 0 while the pixels are whatever the memory held.
        CxImage fresh;
        ASSERT_TRUE(fresh.CreateForOverwrite(c.width, 2, c.bpp, CXIMAGE_FORMAT_PNG)) << c.bpp;
        ASSERT_EQ(fresh.GetSize(), img.GetSize());
        EXPECT_EQ(fresh.GetType(), DWORD(CXIMAGE_FORMAT_PNG));
        EXPECT_EQ(0, std::memcmp(fresh.GetDIB(), img.GetDIB(), 40 + c.colors * 4)) << c.bpp;
        // Bytes that hold pixels, rounded up to whole ones: 9 pixels of 1 bit use 2, so bytes 2
        // and 3 of the 4 must be 0. At 32 bits the row is full and the inner loop checks nothing.
        const DWORD used = (c.width * c.bpp + 7) / 8;
        for (DWORD row = 0; row < 2; ++row)
            for (DWORD i = used; i < c.eff; ++i)
                EXPECT_EQ(0, fresh.GetBits(row)[i]) << c.bpp << " bits, row " << row << ", byte " << i;
    }
    // One object takes both refusals: zero width, then a depth of 7 bits. It must still hold no
    // picture afterwards.
    CxImage refused;
    EXPECT_FALSE(refused.CreateForOverwrite(0, 2, 24));
    EXPECT_FALSE(refused.CreateForOverwrite(2, 2, 7));
    EXPECT_FALSE(refused.IsValid());
}

TEST(CxImageCore, PixelsRoundTripAtEveryDepth)
{
    for (DWORD bpp : {1u, 4u, 8u, 16u, 24u, 32u})
    {
        CxImage img;
        ASSERT_TRUE(img.Create(7, 3, bpp));
        if (bpp <= 8)
        {
            // The entries differ at least in green (255 - i), so none is a double of another,
            // although blue and red wrap past 255 in the longer palettes.
            std::vector<RGBQUAD> pal(1u << bpp);
            for (size_t i = 0; i < pal.size(); ++i)
                pal[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0};
            img.SetPalette(pal.data(), static_cast<DWORD>(pal.size()));
            // The remainder keeps the index inside the palette: at 1 bit the row alternates 0 and
            // 1, at 4 and 8 bits it is x itself. Seven pixels also end in the middle of a byte at
            // 1 and 4 bits.
            for (long x = 0; x < 7; ++x)
                img.SetPixelIndex(x, 1, static_cast<BYTE>(x % pal.size()));
            for (long x = 0; x < 7; ++x)
                EXPECT_EQ(img.GetPixelIndex(x, 1), x % pal.size()) << bpp;
            EXPECT_EQ(img.GetPixelIndex(3, 0), 0) << "neighbour rows untouched at " << bpp;
        }
        else
        {
            // 16 bits keep 5 bits a channel: colours of the 5-bit grid come back exactly.
            RGBQUAD c{24, 255, 132, 0};
            // RGBQUAD lists blue first. The values 24, 132 and 255 are the 5-bit levels 3, 16 and
            // 31 widened by repeating their top bits; level 16, for example, gives 128 + 4.
            img.SetPixelColor(6, 2, c);
            RGBQUAD back = img.GetPixelColor(6, 2, false);
            EXPECT_EQ(back.rgbBlue, c.rgbBlue) << bpp;
            EXPECT_EQ(back.rgbGreen, c.rgbGreen) << bpp;
            EXPECT_EQ(back.rgbRed, c.rgbRed) << bpp;
            // The pixel to the left must keep the 0 it got from Create, so a write that spills
            // over its own 2, 3 or 4 bytes is noticed.
            EXPECT_EQ(img.GetPixelColor(5, 2, false).rgbGreen, 0) << bpp;
        }
    }
}

TEST(CxImageCore, AlphaPlaneIsSeparateAndChangesTheColourType)
{
    CxImage img = MakeColour24();
    EXPECT_EQ(img.GetPixelColor(0, 2).rgbReserved, 255) << "no plane reads as opaque";
    ASSERT_TRUE(img.AlphaCreate());
    EXPECT_EQ(img.GetColorType(), COLORTYPE_ALPHA);
    img.AlphaSet(1, 2, 77);
    EXPECT_EQ(img.AlphaGet(1, 2), 77);
    EXPECT_EQ(img.GetPixelColor(1, 2).rgbReserved, 77);
    // With false as the last argument the alpha plane is left out and rgbReserved reads 0, not the
    // 77 stored above.
    EXPECT_EQ(img.GetPixelColor(1, 2, false).rgbReserved, 0);
    EXPECT_EQ(img.GetSize(), 40u + 12u * 3) << "alpha is not part of the DIB";
    // The final true sends rgbReserved to the alpha plane along with the colour.
    img.SetPixelColor(3, 0, RGBQUAD{1, 2, 3, 9}, true);
    EXPECT_EQ(img.AlphaGet(3, 0), 9);
    img.AlphaDelete();
    EXPECT_EQ(img.GetColorType(), COLORTYPE_COLOR);
}

TEST(CxImageCore, ResolutionGoesIntoTheHeader)
{
    CxImage img;
    img.Create(2, 2, 8);
    EXPECT_EQ(img.GetXDPI(), 96);
    img.SetXDPI(300);
    img.SetYDPI(72);
    img.SetYDPI(0); // ignored
    const auto* h = static_cast<const BITMAPINFOHEADER*>(img.GetDIB());
    // The header counts pixels per metre: 300 / 0.0254 is 11811.02 and 72 / 0.0254 is 2834.6, so
    // the conversion must round to the nearest whole number. The second value also shows that the
    // call with 0 changed nothing.
    EXPECT_EQ(h->biXPelsPerMeter, 11811);
    EXPECT_EQ(h->biYPelsPerMeter, 2835);
    CxImage copy(img);
    // 11811 pixels per metre are 299.9994 dpi, so a conversion back that cut off the fraction
    // would report 299.
    EXPECT_EQ(copy.GetXDPI(), 300);
    EXPECT_EQ(copy.GetYDPI(), 72);
}

TEST(CxImageCore, CreateRefusesBadRequests)
{
    CxImage img;
    EXPECT_FALSE(img.Create(0, 5, 24));
    EXPECT_FALSE(img.Create(5, 5, 2));
    // The pixels would take only about 1 MB, so it is the length of the side that is refused here,
    // not the memory needed.
    EXPECT_FALSE(img.Create(70000, 5, 24));
    EXPECT_FALSE(img.IsValid());
    EXPECT_STRNE(img.GetLastError(), "");
}

TEST(CxImageCore, DibExportAndImportAreExactInverses)
{
    for (DWORD bpp : {1u, 4u, 8u, 16u, 24u, 32u})
    {
        CxImage img;
        ASSERT_TRUE(img.Create(5, 3, bpp));
        // The rows follow x % 3, so columns 3 and 4 go back to rows 0 and 1 and no row stays empty
        // of writes.
        for (long x = 0; x < 5; ++x)
            img.SetPixelColor(x, x % 3, RGBQUAD{BYTE(40 * x), BYTE(255 - 40 * x), 128, 0});
        CxImage back;
        ASSERT_TRUE(back.CreateFromDIB(img.GetDIB(), img.GetSize())) << back.GetLastError();
        ASSERT_EQ(back.GetSize(), img.GetSize()) << bpp;
        // The comparison spans the whole DIB, so palette and row padding have to come back
        // unchanged as well as the pixels.
        EXPECT_EQ(0, std::memcmp(back.GetDIB(), img.GetDIB(), img.GetSize())) << bpp;
    }
}

// A screen-sized DIB is copied into its block in bands on several threads: every byte lands
// where it was, whatever the size (page multiples or not, above and below the banded size).
TEST(CxImageCore, HandleHoldsTheDibByteForByte)
{
    // Rows of 2001 pixels take 6003 bytes and are padded to 6004, while the pixels of 3840 x 2160
    // fill exactly 6075 pages of 4096 bytes.
    for (const auto& [width, height] : {std::pair<DWORD, DWORD>{300, 200}, {2001, 1501}, {3840, 2160}})
    {
        CxImage img;
        ASSERT_TRUE(img.Create(width, height, 24));
        auto* bits = static_cast<BYTE*>(img.GetDIBBits());
        const size_t size = img.GetSize() - 40;
        // Padding bytes are filled too, since the block has to match in them as well. A pattern
        // that changes along the data lets the comparison notice a band that is missing or
        // misplaced.
        for (size_t i = 0; i < size; ++i)
            bits[i] = static_cast<BYTE>((i * 2654435761u) >> 13);
        // The caller owns the returned block: it has to be locked for reading, then unlocked and
        // freed, as at the end of this loop.
        HANDLE block = img.CopyToHandle();
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(GlobalSize(block), img.GetSize()) << width;
        EXPECT_EQ(0, std::memcmp(GlobalLock(block), img.GetDIB(), img.GetSize())) << width;
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

TEST(CxImageCore, DibImportReadsTopDownAndBitFields)
{
    // A 2 x 2 top-down 16-bit 5-6-5 DIB with its three masks after the header.
    std::vector<BYTE> dib(40 + 12 + 8, 0);
    // The height of -2 marks the rows as stored from the top. A row is 2 pixels of 2 bytes,
    // already a multiple of 4, so the image size is 8 and the pixels start at 40 + 12 = 52.
    BITMAPINFOHEADER h{40, 2, -2, 1, 16, BI_BITFIELDS, 8, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(dib.data() + 40, masks, 12);
    const WORD px[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF}; // top row red green, bottom row blue white
    std::memcpy(dib.data() + 52, px, 8);
    CxImage img;
    ASSERT_TRUE(img.CreateFromDIB(dib.data(), dib.size())) << img.GetLastError();
    // Six bits of green would not fit the 5 bits a channel that 16-bit images keep, so the import
    // widens to 24 bits.
    EXPECT_EQ(img.GetBpp(), 24u);
    EXPECT_EQ(ColorAt(img, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(ColorAt(img, 1, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(ColorAt(img, 0, 1), (Rgb{0, 0, 255}));
    // Full 5-bit and 6-bit channels must widen to 255; a plain shift to the left would stop at 248
    // and 252.
    EXPECT_EQ(ColorAt(img, 1, 1), (Rgb{255, 255, 255}));
}

TEST(CxImageCore, DibImportRejectsDamage)
{
    CxImage good;
    good.Create(4, 4, 8);
    std::vector<BYTE> dib(static_cast<const BYTE*>(good.GetDIB()),
                          static_cast<const BYTE*>(good.GetDIB()) + good.GetSize());
    CxImage img;
    // The full DIB is 40 + 256 * 4 + 4 * 4 = 1080 bytes, so this passes 1079 and cuts into the
    // last row.
    EXPECT_FALSE(img.CreateFromDIB(dib.data(), dib.size() - 1)) << "one byte short";
    EXPECT_FALSE(img.CreateFromDIB(dib.data(), 20)) << "half a header";
    std::vector<BYTE> huge = dib;
    BITMAPINFOHEADER h;
    // The header is copied out, changed and copied back, which avoids treating the bytes of the
    // vector as a struct.
    std::memcpy(&h, huge.data(), 40);
    h.biWidth = 100000;
    std::memcpy(huge.data(), &h, 40);
    EXPECT_FALSE(img.CreateFromDIB(huge.data(), huge.size()));
    // The buffer is also far too short for such a width, so the message shows that the dimensions
    // are judged before the amount of data.
    EXPECT_NE(std::string(img.GetLastError()).find("too large"), std::string::npos) << img.GetLastError();
}

TEST(CxImageCore, CreateFromArrayTakesTopRowFirst)
{
    // 2 x 2 pixels, 32 bits, top row red blue, bottom row green white; stride with padding.
    const BYTE px[2][12] = {{0, 0, 255, 0, 255, 0, 0, 0, 9, 9, 9, 9},
                            {0, 255, 0, 0, 255, 255, 255, 0, 9, 9, 9, 9}};
    CxImage img;
    // The arguments after the size are the source depth, the stride in bytes and the depth of the
    // new image. The 9s after each 8 bytes of pixels must be skipped.
    ASSERT_TRUE(img.CreateFromArray(&px[0][0], 2, 2, 32, 12, 24));
    EXPECT_EQ(img.GetBpp(), 24u);
    EXPECT_EQ(ColorAt(img, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(ColorAt(img, 1, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(ColorAt(img, 0, 1), (Rgb{0, 255, 0}));
    // A bottom-up buffer is described by a negative stride from its top row.
    CxImage flipped;
    // Reading starts at the second stored row and steps back 12 bytes, so green and white come out
    // on top and red and blue below.
    ASSERT_TRUE(flipped.CreateFromArray(&px[1][0], 2, 2, 32, -12, 32));
    EXPECT_EQ(ColorAt(flipped, 0, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(ColorAt(flipped, 1, 1), (Rgb{0, 0, 255}));
    // Four pixels of 4 bytes need 16 bytes, more than the stride of 12, so consecutive rows would
    // overlap.
    EXPECT_FALSE(img.CreateFromArray(&px[0][0], 4, 2, 32, 12, 24)) << "stride shorter than a row";
}

TEST(CxImageCore, CopiesAreDeepAndTransferEmptiesTheSource)
{
    CxImage a = MakeColour24();
    a.AlphaCreate();
    a.SetJpegQuality(55);
    CxImage b(a);
    b.SetPixelColor(0, 0, RGBQUAD{1, 1, 1, 0});
    b.AlphaSet(0, 0, 3);
    // Pixel (0, 0) of the copy is the bottom left one, which ColorAt reaches as y 2. The original
    // must keep its colour there, and its alpha of 255 below.
    EXPECT_EQ(ColorAt(a, 0, 2), (Rgb{255, 0, 255}));
    EXPECT_EQ(a.AlphaGet(0, 0), 255);
    EXPECT_EQ(b.GetJpegQuality(), 55);
    CxImage c;
    // The last argument decides whether the alpha plane is copied; with false the result has none,
    // although the source does.
    c.Copy(a, true, false);
    EXPECT_FALSE(c.AlphaIsValid());
    CxImage d;
    d.Transfer(b);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(d.AlphaGet(0, 0), 3);
}

// The 4 x 3 colour picture in lent memory, written top row first as a screen read writes it.
struct LentPicture
{
    // Members are destroyed in reverse order, so image goes first and its release callback can
    // still use memory and released. Moving image above them would make that callback touch dead
    // members. The 16 extra bytes make the memory larger than the DIB.
    std::vector<BYTE> memory = std::vector<BYTE>(CxImage::DibSizeOver(4, 3) + 16, 0xAA);
    int released = 0;
    CxImage image;

    // The callback captures this, so a LentPicture must stay where it was built; a copy would
    // still report to the first one. EXPECT is used because the ASSERT macros return from the
    // function and cannot be used in a constructor.
    LentPicture()
    {
        EXPECT_TRUE(image.CreateOver(4, 3,
                                     CxImageMemory{memory.data(), memory.size(),
                                                   [this](BYTE* p)
                                                   {
                                                       EXPECT_EQ(p, memory.data());
                                                       ++released;
                                                   }}));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // CreateOver has already put the header into the first 40 bytes. A row is 4 pixels
                // of 4 bytes, so y 1, x 2 lands at 40 + 16 + 8 = 64. The fourth byte of a pixel is
                // not set.
                BYTE* p = memory.data() + 40 + y * 16 + x * 4;
                p[0] = kColour[y][x].b;
                p[1] = kColour[y][x].g;
                p[2] = kColour[y][x].r;
            }
    }
};

TEST(CxImageCore, ImageOverLentMemoryIsATopDownDib)
{
    LentPicture lent;
    CxImage& img = lent.image;
    EXPECT_EQ(CxImage::DibSizeOver(4, 3), 40u + 48u);
    // Height -3: the rows run from the top; 48 bytes of rows, 96 dpi.
    const BYTE header[40] = {40, 0, 0, 0, 4,    0,    0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 1, 0, 32, 0, 0, 0, 0, 0,
                             48, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0,    0,    0, 0, 0,  0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(lent.memory.data(), header, 40));
    EXPECT_EQ(img.GetDIB(), lent.memory.data());
    EXPECT_EQ(img.GetSize(), 88u) << "the DIB, not the rest of the memory";
    EXPECT_TRUE(img.IsTopDown());
    EXPECT_EQ(img.GetDIBBits(), lent.memory.data() + 40);
    // Rows are still numbered from the bottom.
    EXPECT_EQ(img.GetBits(2), lent.memory.data() + 40);
    // Row y, counted from the bottom, starts at 40 + (2 - y) * 16, so row 0 is the last one
    // stored.
    EXPECT_EQ(img.GetBits(0), lent.memory.data() + 40 + 32);
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 4; ++x)
            EXPECT_EQ(ColorAt(img, x, y), kColour[y][x]) << x << "," << y;
    img.SetPixelColor(0, 0, RGBQUAD{1, 2, 3, 0});
    EXPECT_EQ(lent.memory[40 + 32], 1) << "the bottom row is the last stored";
    EXPECT_EQ(lent.memory[40 + 32 + 2], 3);
    // Restores the magenta of the fixture, without which the comparisons below would fail at this
    // pixel.
    img.SetPixelColor(0, 0, RGBQUAD{255, 0, 255, 0});

    // Everything made from it shows the same picture as the bottom-up original: the encoded
    // file byte for byte, a crop, a copy (which owns its bytes).
    const CxImage upright = MakeColour24();
    CxImage upright32(upright);
    // Both images need the same depth before their PNG files can be compared byte for byte.
    ASSERT_TRUE(upright32.IncreaseBpp(32));
    std::vector<BYTE> want, got;
    ASSERT_TRUE(upright32.Encode(want, CXIMAGE_FORMAT_PNG));
    ASSERT_TRUE(img.Encode(got, CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(got, want);
    CxImage cut;
    // The rectangle counts from the top left and leaves out its right and lower edges: 1 to 3
    // gives columns and rows 1 and 2, a 2 x 2 picture.
    ASSERT_TRUE(img.Crop(1, 1, 3, 3, &cut));
    EXPECT_FALSE(cut.IsTopDown());
    EXPECT_EQ(ColorAt(cut, 0, 0), kColour[1][1]);
    EXPECT_EQ(ColorAt(cut, 1, 1), kColour[2][2]);
    CxImage copy(img);
    EXPECT_NE(copy.GetDIB(), img.GetDIB());
    EXPECT_TRUE(copy.IsTopDown());
    EXPECT_EQ(0, std::memcmp(copy.GetDIB(), img.GetDIB(), img.GetSize()));
    CxImage fromDib;
    ASSERT_TRUE(fromDib.CreateFromDIB(img.GetDIB(), img.GetSize()));
    EXPECT_EQ(ColorAt(fromDib, 3, 2), kColour[2][3]);
    EXPECT_EQ(lent.released, 0);
}

TEST(CxImageCore, LentMemoryIsHandedBackOnceWhenTheImageLetsItGo)
{
    const struct
    {
        const char* how;
        // The lambdas capture nothing, so they convert to this plain function pointer. In the
        // "moved from" case the memory passes to taker, whose destructor hands it back before the
        // lambda returns.
        void (*let)(CxImage& image);
    } cases[] = {
        {"Destroy", [](CxImage& image) { image.Destroy(); }},
        {"Create", [](CxImage& image) { image.Create(2, 2, 24); }},
        {"Copy over it", [](CxImage& image) { image = MakeColour24(); }},
        {"moved from", [](CxImage& image) { CxImage taker(std::move(image)); }},
        {"failed decode", [](CxImage& image) { image.Decode(reinterpret_cast<const BYTE*>("junk"), 4, 0); }},
    };
    for (const auto& c : cases)
    {
        LentPicture lent;
        c.let(lent.image);
        EXPECT_EQ(lent.released, 1) << c.how;
        // After Create or the copy the image holds memory of its own, so destroying that must not
        // call the old callback a second time.
        lent.image.Destroy();
        EXPECT_EQ(lent.released, 1) << c.how << ": handed back once";
        EXPECT_FALSE(lent.image.IsTopDown()) << c.how;
    }
    // Counter and buffer are declared before the image, so both are still alive when its
    // destructor runs the callback.
    int released = 0;
    {
        std::vector<BYTE> memory(CxImage::DibSizeOver(2, 2));
        CxImage image;
        ASSERT_TRUE(
            image.CreateOver(2, 2, CxImageMemory{memory.data(), memory.size(), [&](BYTE*) { ++released; }}));
    }
    EXPECT_EQ(released, 1) << "the destructor";
}

// CreateOver takes charge of the memory even when it fails: the callback runs before it returns,
// so a caller must not release the memory again after a false result.
TEST(CxImageCore, CreateOverRefusesMemoryItCannotUse)
{
    std::vector<BYTE> memory(CxImage::DibSizeOver(4, 3));
    const struct
    {
        DWORD width, height;
        size_t size;
    } cases[] = {
        {4, 3, memory.size() - 1}, {0, 3, memory.size()}, {4, 0, memory.size()}, {70000, 1, memory.size()}};
    for (const auto& c : cases)
    {
        int released = 0;
        CxImage image;
        EXPECT_FALSE(image.CreateOver(c.width, c.height,
                                      CxImageMemory{memory.data(), c.size, [&](BYTE*) { ++released; }}))
            << c.width << "x" << c.height << ", " << c.size << " bytes";
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(released, 1) << "handed back at once";
        EXPECT_STRNE(image.GetLastError(), "");
    }
    // A size that is refused yields 0 bytes, so callers must check for 0 before they allocate.
    EXPECT_EQ(CxImage::DibSizeOver(70000, 1), 0u);
}

// The DIBs that a copy puts (24 bits from the bottom, 32 bits in either order) are read where
// they are, to the pixels and PNG bytes that a copy of them gives, and never written.
TEST(CxImageCore, ImageOverADibReadsItInPlace)
{
    CxImage colour = MakeColour24();
    // A resolution other than the default of 96 shows that it is read from the header in the lent
    // memory.
    colour.SetXDPI(150);
    CxImage bottomUp32 = colour;
    ASSERT_TRUE(bottomUp32.IncreaseBpp(32));
    LentPicture topDown32;
    for (const CxImage* source : {&colour, &bottomUp32, &topDown32.image})
    {
        const BYTE* dib = static_cast<const BYTE*>(source->GetDIB());
        std::vector<BYTE> memory(dib, dib + source->GetSize());
        memory.resize(memory.size() + 8, 0xAA); // the block may be larger than the DIB
        // Taken with the 8 spare bytes, so the later comparison also notices a write past the end
        // of the DIB.
        const std::vector<BYTE> before = memory;
        std::vector<BYTE> pngOver, pngCopied;
        int released = 0;
        {
            // The inner scope ends the life of the image before the memory and the release count
            // are checked.
            CxImage over;
            ASSERT_TRUE(
                over.CreateOverDib(CxImageMemory{memory.data(), memory.size(), [&](BYTE*) { ++released; }}))
                << over.GetLastError();
            EXPECT_EQ(over.GetDIB(), memory.data());
            EXPECT_EQ(over.GetSize(), source->GetSize());
            EXPECT_EQ(over.GetBpp(), source->GetBpp());
            EXPECT_EQ(over.IsTopDown(), source->IsTopDown());
            EXPECT_EQ(over.GetXDPI(), source->GetXDPI());
            for (long y = 0; y < 3; ++y)
                for (long x = 0; x < 4; ++x)
                    EXPECT_EQ(ColorAt(over, x, y), kColour[y][x])
                        << source->GetBpp() << " bits, " << x << "," << y;
            ASSERT_TRUE(over.Encode(pngOver, CXIMAGE_FORMAT_PNG));
            CxImage copied;
            ASSERT_TRUE(copied.CreateFromDIB(memory.data(), memory.size()));
            ASSERT_TRUE(copied.Encode(pngCopied, CXIMAGE_FORMAT_PNG));
        }
        EXPECT_EQ(pngOver, pngCopied) << source->GetBpp() << " bits";
        EXPECT_EQ(memory, before) << "read, never written";
        EXPECT_EQ(released, 1);
    }
}

TEST(CxImageCore, ImageOverADibRefusesWhatItCannotReadInPlace)
{
    const CxImage colour = MakeColour24();
    const BYTE* dib = static_cast<const BYTE*>(colour.GetDIB());
    const std::vector<BYTE> good(dib, dib + colour.GetSize());
    // Overwrites bytes of a valid 24-bit DIB at a header offset: 0 is the header size, 4 the
    // width, 8 the height, 14 the depth, 16 the compression and 32 the number of colours. Fields
    // are little-endian, so one byte is enough for a small value.
    auto with = [&](size_t at, std::vector<BYTE> bytes)
    {
        std::vector<BYTE> changed = good;
        std::copy(bytes.begin(), bytes.end(), changed.begin() + static_cast<long>(at));
        return changed;
    };
    // The patched cases change one field each and leave the rest valid. At 16 bits the rows need
    // only 24 of the 36 bytes present, so it is the depth that is refused, not the length.
    const struct
    {
        const char* name;
        std::vector<BYTE> memory;
    } cases[] = {
        {"a truncated row", std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"a header only", std::vector<BYTE>(good.begin(), good.begin() + 40)},
        {"a larger header", with(0, {108})},
        {"top-down 24 bits", with(8, {0xFD, 0xFF, 0xFF, 0xFF})},
        {"8 bits", with(14, {8})},
        {"16 bits", with(14, {16})},
        {"bit fields", with(16, {BI_BITFIELDS})},
        {"a colour table", with(32, {1})},
        {"no width", with(4, {0})},
    };
    for (const auto& c : cases)
    {
        // The cases are const, but the lent memory is passed as a writable pointer, so each round
        // works on its own copy.
        std::vector<BYTE> memory = c.memory;
        int released = 0;
        CxImage image;
        EXPECT_FALSE(
            image.CreateOverDib(CxImageMemory{memory.data(), memory.size(), [&](BYTE*) { ++released; }}))
            << c.name;
        EXPECT_FALSE(image.IsValid()) << c.name;
        EXPECT_EQ(released, 1) << c.name << ": handed back at once";
        EXPECT_STRNE(image.GetLastError(), "") << c.name;
    }
}
