// Sample pictures for the image encoders and the bitmaps an image stream holds for them.
#pragma once

#include "pdf/writer/PdfRawPicture.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PdfTestPictures
{
// Generates repeatable test images and packs them as bitmap bytes. The picture makers fill a
// Picture, which AsRaw then exposes as a view for an encoder or MakeDib turns into a bitmap shaped
// by a DibLayout, while ExpectedPixels hands back the same samples for comparison with decoded
// output. BilevelRows stands apart and packs its one-bit pattern directly. Nothing is random or
// shared between calls, so the same arguments give the same bytes.
struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    // 1 gray or 3 RGB; pixels from the top row, no padding.
    uint32_t components = 3;
    std::vector<uint8_t> pixels;
};

inline Picture ColourPicture(uint32_t width, uint32_t height)
{
    Picture p{width, height, 3, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // Dividing by width - 1 lets the last column reach 255: a width of 5 gives 0, 63, 127,
            // 191, 255. A single column divides by 1 instead, since width - 1 would be zero there.
            p.pixels.push_back(static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)));
            p.pixels.push_back(static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)));
            p.pixels.push_back(static_cast<uint8_t>(x < width / 2 ? 200 : 40));
        }
    return p;
}

// The 0xF0 mask leaves at most 16 distinct grays, few enough for a 4-bit palette. At x = 5, y = 3
// the sum 49 (0x31) becomes 48 (0x30).
inline Picture GrayPalettePicture(uint32_t width, uint32_t height)
{
    Picture p{width, height, 1, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.pixels.push_back(static_cast<uint8_t>((x * 8 + y * 3) & 0xF0));
    return p;
}

inline Picture NoisePicture(uint32_t width, uint32_t height)
{
    Picture p{width, height, 3, {}};
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t{width} * height * 3; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined, and the fixed seed repeats
        // the same noise on each run. The byte is taken from bit 16 up because the low bits of
        // such a generator repeat after short periods.
        seed = seed * 1103515245 + 12345;
        p.pixels.push_back(static_cast<uint8_t>(seed >> 16));
    }
    return p;
}

// Four colours, for palette depths down to 2 bits' worth.
inline Picture FewColoursPicture(uint32_t width, uint32_t height, bool gray, int colours)
{
    static const uint8_t rgb[4][3] = {{255, 0, 0}, {0, 0, 255}, {255, 255, 255}, {0, 128, 0}};
    static const uint8_t grays[4] = {0, 255, 128, 64};
    Picture p{width, height, gray ? 1u : 3u, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // Runs of three pixels share a colour and each row shifts by one: x = 7, y = 1 with
            // four colours gives 2 + 1 = 3, the last entry. The argument must be 1 to 4, as it is
            // both a divisor and the bound for the two tables.
            const int c = static_cast<int>((x / 3 + y) % static_cast<uint32_t>(colours));
            if (gray)
                p.pixels.push_back(grays[c]);
            else
                p.pixels.insert(p.pixels.end(), rgb[c], rgb[c] + 3);
        }
    return p;
}

inline const std::vector<uint8_t>& ExpectedPixels(const Picture& picture)
{
    return picture.pixels;
}

// The result borrows the picture's pixel storage, so the picture must outlive it and its vector
// must not grow meanwhile.
inline PDFExport::PdfRawPicture AsRaw(const Picture& picture)
{
    PDFExport::PdfRawPicture raw;
    raw.width = picture.width;
    raw.height = picture.height;
    raw.components = picture.components;
    raw.rowBytes = size_t{picture.width} * picture.components;
    raw.pixels = picture.pixels.data();
    return raw;
}

struct DibLayout
{
    // 0: 24-bit for colour, 8-bit palette for gray.
    int bits = 0;
    // Changes both the order of the rows and the sign of the stored height.
    bool topDown = false;
    bool fileHeader = false;
    // Stores 3 as the compression value and puts three channel masks between header and rows.
    bool bitfields = false;
    // Palette entries written beyond those used (0: exactly the colours used).
    uint32_t paletteSize = 0;
};

// Appends the low byte first, whatever the byte order of the host: 0x00FF0000 becomes 00 00 FF 00.
inline void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}
inline void PutU16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

// The picture as a packed device-independent bitmap (BITMAPINFOHEADER, palette, rows).
inline std::string MakeDib(const Picture& picture, DibLayout layout = {})
{
    const int bits = layout.bits ? layout.bits : picture.components == 3 ? 24 : 8;
    std::vector<uint32_t> palette; // 0x00RRGGBB
    std::map<uint32_t, uint32_t> indexOf;
    auto colourAt = [&](size_t pixel)
    {
        const uint8_t* p = &picture.pixels[pixel * picture.components];
        // Gray is repeated in all three channels, so both kinds of picture share one colour form;
        // gray 64 becomes 0x00404040.
        return picture.components == 3 ? (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]
                                       : (uint32_t{p[0]} << 16) | (uint32_t{p[0]} << 8) | p[0];
    };
    // Colours get indexes in the order they first appear, so pixels A, A, B map to 0, 0, 1. The
    // size is read before the push, which makes it the new entry's index. The caller must pick a
    // depth that can hold all the colours: 4 bits allow 16.
    if (bits <= 8)
        for (size_t i = 0; i < size_t{picture.width} * picture.height; ++i)
            if (indexOf.emplace(colourAt(i), static_cast<uint32_t>(palette.size())).second)
                palette.push_back(colourAt(i));
    const uint32_t paletteSize =
        layout.paletteSize ? layout.paletteSize : static_cast<uint32_t>(palette.size());
    // Extra entries are black. Taking the larger size means colours in use are not cut from this
    // vector.
    palette.resize(std::max<size_t>(palette.size(), paletteSize), 0);

    // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, giving 16 bytes
    // with one of padding.
    const uint32_t stride = ((picture.width * bits + 31) / 32) * 4;
    std::string rows;
    for (uint32_t r = 0; r < picture.height; ++r)
    {
        // Bitmaps run from the bottom row up unless marked otherwise, so the first row written is
        // normally the picture's last.
        const uint32_t y = layout.topDown ? r : picture.height - 1 - r;
        std::string row(stride, '\0');
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint32_t colour = colourAt(size_t{y} * picture.width + x);
            if (bits >= 24)
            {
                const size_t at = x * (bits / 8);
                // Channels are stored blue, green, red. At 32 bits the fourth byte keeps the zero
                // from the row's initial fill.
                row[at] = static_cast<char>(colour);
                row[at + 1] = static_cast<char>(colour >> 8);
                row[at + 2] = static_cast<char>(colour >> 16);
            }
            else
            {
                const uint32_t index = indexOf.at(colour);
                const uint32_t bit = x * bits;
                // The leftmost pixel takes the highest bits. At 4 bits, x = 3 starts at bit 12, so
                // it goes into byte 1 with a shift of 0. Combining with OR relies on the row
                // starting zeroed.
                row[bit / 8] = static_cast<char>(row[bit / 8] | (index << (8 - bits - bit % 8)));
            }
        }
        rows += row;
    }

    std::string dib;
    PutU32(dib, 40);
    PutU32(dib, picture.width);
    // A negative height marks top-down rows; height 2 is stored as 0xFFFFFFFE.
    PutU32(dib,
           layout.topDown ? static_cast<uint32_t>(-static_cast<int32_t>(picture.height)) : picture.height);
    PutU16(dib, 1);
    PutU16(dib, static_cast<uint16_t>(bits));
    PutU32(dib, layout.bitfields ? 3 : 0);
    PutU32(dib, static_cast<uint32_t>(rows.size()));
    PutU32(dib, 2835);
    PutU32(dib, 2835);
    PutU32(dib, bits <= 8 ? paletteSize : 0);
    PutU32(dib, 0);
    if (layout.bitfields)
    {
        PutU32(dib, 0x00FF0000);
        PutU32(dib, 0x0000FF00);
        PutU32(dib, 0x000000FF);
    }
    if (bits <= 8)
        for (uint32_t i = 0; i < paletteSize; ++i)
            PutU32(dib, palette[i]);
    if (!layout.fileHeader)
        return dib + rows;
    std::string file = "BM";
    PutU32(file, static_cast<uint32_t>(14 + dib.size() + rows.size()));
    PutU32(file, 0);
    // Offset of the first row from the start of the file: 14 + 40 = 54 when there are neither
    // masks nor a palette.
    PutU32(file, static_cast<uint32_t>(14 + dib.size()));
    return file + dib + rows;
}

// Bilevel rows of width bits each, padded to whole bytes with zero bits.
inline std::string BilevelRows(uint32_t width, uint32_t height)
{
    // Ten pixels need (10 + 7) / 8 = 2 bytes, and pixel 9 is bit 0x40 of the second. The pattern
    // is a checkerboard of 4 by 3 blocks with a diagonal line of set bits across it.
    const uint32_t rowBytes = (width + 7) / 8;
    std::string rows(size_t{rowBytes} * height, '\0');
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if ((x / 4 + y / 3) % 2 == 0 || x == y)
                rows[y * rowBytes + x / 8] =
                    static_cast<char>(rows[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
    return rows;
}
} // namespace PdfTestPictures
