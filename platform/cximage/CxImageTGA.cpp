/*
 * Converts between Truevision TGA files and images. Decode checks the header, loads the colour
 * map, and gets the pixels as one block of file-order pixels, either straight from the file or by
 * unpacking runs. It then chooses an image depth that fits the kind of pixel and places each pixel
 * by the orientation bits of the descriptor. EncodeImage writes uncompressed files with the bottom
 * row first, which is the image's own row order, so no row has to be turned.
 */
#include "platform/cximage/CxImageTGA.h"

#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/RowConversions.h"

#include <cstring>

using cximage::ByteReader;

namespace
{
// Reads one little-endian pixel or colour map entry. Five-bit channels are widened by repeating
// their high bits, so that 0 stays 0, 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. The
// caller must provide 2, 3 or 4 bytes, according to bits.
RGBQUAD ColorFrom(const BYTE* p, int bits)
{
    if (bits == 15 || bits == 16)
    {
        unsigned v = p[0] | (p[1] << 8);
        auto x = [](unsigned f) { return static_cast<BYTE>((f << 3) | (f >> 2)); };
        return RGBQUAD{x(v & 31), x((v >> 5) & 31), x((v >> 10) & 31),
                       static_cast<BYTE>(bits == 16 && (v & 0x8000) ? 255 : 0)};
    }
    return RGBQUAD{p[0], p[1], p[2], static_cast<BYTE>(bits == 32 ? p[3] : 255)};
}
} // namespace

bool CxImageTGA::Decode(CxFile* hFile)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    ByteReader r(data.data(), data.size());
    const BYTE idLength = r.U8(), cmapType = r.U8(), imageType = r.U8();
    const WORD cmapFirst = r.U16LE(), cmapLength = r.U16LE();
    const BYTE cmapBits = r.U8();
    // The two origin fields are read past; they do not affect where pixels go.
    r.U16LE();
    r.U16LE();
    const WORD w = r.U16LE(), h = r.U16LE();
    const BYTE depth = r.U8(), descriptor = r.U8();
    if (r.Failed())
        return Fail("the header is truncated");
    // The low three bits give the kind (1 colour-mapped, 2 true colour, 3 grey) and bit 3 marks
    // run-length encoding: type 10 is 2 + 8, compressed true colour. The mask below refuses types
    // with other bits set.
    const int base = imageType & 7;
    const bool rle = imageType & 8;
    if (cmapType > 1 || (base != 1 && base != 2 && base != 3) || (imageType & ~0x0B) != 0)
        return Fail("not a TGA file");
    if (w == 0 || h == 0)
        return Fail("the image has no valid size");
    if (base == 1 && (cmapType != 1 || (depth != 8 && depth != 16) || cmapLength == 0 ||
                      (cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32)))
        return Fail("the colour map is damaged");
    if (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return Fail("unsupported pixel depth " + std::to_string(depth));
    if (base == 3 && depth != 8 && depth != 16)
        return Fail("unsupported grey depth " + std::to_string(depth));
    if (cmapType == 1 && cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32)
        return Fail("the colour map is damaged");
    if (!CheckSize(w, h))
        return false;
    r.Skip(idLength);
    std::vector<RGBQUAD> cmap;
    if (cmapType == 1)
    {
        const int entryBytes = (cmapBits + 7) / 8;
        // The map is taken even when the pixels do not use it, because the pixel data start after
        // it.
        const BYTE* m = r.Take(size_t(cmapLength) * entryBytes);
        if (!m)
            return Fail("the colour map is truncated");
        if (base == 1)
        {
            // Pixel values count from 0, not from cmapFirst, so the entries are shifted: first 16
            // and length 4 make 20 entries, of which 0 to 15 are opaque black.
            cmap.assign(size_t(cmapFirst) + cmapLength, RGBQUAD{0, 0, 0, 255});
            for (WORD i = 0; i < cmapLength; ++i)
                cmap[size_t(cmapFirst) + i] = ColorFrom(m + size_t(i) * entryBytes, cmapBits);
        }
    }
    // Rounds up to whole bytes, so 15-bit pixels take 2.
    const int pixelBytes = (depth + 7) / 8;
    const size_t count = size_t(w) * h;
    const size_t total = count * pixelBytes;
    if (uint64_t(total) > GetLimits().maxBytes)
        return Fail("the image needs more memory than allowed");
    std::vector<BYTE> pixels;
    const BYTE* src;
    if (!rle)
    {
        src = r.Take(total);
        if (!src)
            return Fail("the pixel data are truncated");
    }
    else
    {
        // A packet of a head byte and one pixel gives at most 128 pixels: a picture that the
        // rest of the file cannot hold is refused before its buffer is made.
        if (uint64_t(count) > (uint64_t(r.Left()) + pixelBytes) / (1u + pixelBytes) * 128)
            return Fail("the compressed pixel data are truncated");
        pixels.resize(total);
        size_t done = 0;
        while (done < count)
        {
            BYTE head = r.U8();
            // The low seven bits hold the count less one: 0x83 repeats the next pixel 4 times,
            // 0x03 is followed by 4 separate pixels.
            size_t n = (head & 0x7F) + 1u;
            if (r.Failed())
                return Fail("the compressed pixel data are truncated");
            // Keeps the copies below inside the buffer. Counting runs over the whole picture, so a
            // packet may cross a row end, though not the end of the picture.
            if (n > count - done)
                return Fail("a run reaches past the image");
            if (head & 0x80)
            {
                const BYTE* p = r.Take(pixelBytes);
                if (!p)
                    return Fail("the compressed pixel data are truncated");
                for (size_t i = 0; i < n; ++i)
                    std::memcpy(&pixels[(done + i) * pixelBytes], p, pixelBytes);
            }
            else
            {
                const BYTE* p = r.Take(n * pixelBytes);
                if (!p)
                    return Fail("the compressed pixel data are truncated");
                std::memcpy(&pixels[done * pixelBytes], p, n * pixelBytes);
            }
            done += n;
        }
        src = pixels.data();
    }

    const int alphaBits = descriptor & 0x0F;
    DWORD bpp;
    bool alpha = false;
    // The shifted map must fit 256 entries to serve as the palette: first 200 and length 100 give
    // 300, so such a picture is expanded to 24 bits instead.
    const bool paletteOut = base == 1 && depth == 8 && cmap.size() <= 256;
    if (paletteOut || (base == 3 && depth == 8))
        bpp = 8;
    else if (base == 2 && (depth == 15 || depth == 16))
        bpp = 16;
    else if (base == 2 && depth == 32 && alphaBits == 0)
        bpp = 32;
    else
    {
        // Takes what the other depths cannot hold: pictures with alpha, grey with a second alpha
        // byte, and maps too large or indexed by 16 bits.
        bpp = 24;
        alpha = (base == 2 && depth == 32) || (base == 3 && depth == 16) ||
                (base == 1 && !cmap.empty() && cmapBits == 32 && alphaBits > 0);
    }
    if (!Allocate(w, h, bpp, alpha))
        return false;
    if (paletteOut)
    {
        std::vector<RGBQUAD> pal(cmap.begin(), cmap.end());
        SetPalette(pal.data(), static_cast<DWORD>(pal.size()));
    }
    else if (bpp == 8)
        SetGrayPalette();
    const bool rightToLeft = descriptor & 0x10, topDown = descriptor & 0x20;
    for (WORD fy = 0; fy < h; ++fy)
    {
        // Image row 0 is the bottom one, which is also the file's order unless bit 0x20 is set;
        // bit 0x10 mirrors the columns in the same way.
        const DWORD y = topDown ? (h - 1 - fy) : fy;
        BYTE* row = GetBits(y);
        BYTE* a = alpha ? AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
        for (WORD fx = 0; fx < w; ++fx)
        {
            const DWORD x = rightToLeft ? (w - 1 - fx) : fx;
            const BYTE* p = src + (size_t(fy) * w + fx) * pixelBytes;
            if (bpp == 8)
                row[x] = p[0];
            else if (bpp == 16)
            {
                row[2 * x] = p[0];
                // Clears the attribute bit and leaves three 5-bit channels.
                row[2 * x + 1] = static_cast<BYTE>(p[1] & 0x7F);
            }
            else if (bpp == 32)
            {
                std::memcpy(row + 4 * x, p, 3);
                // This depth is chosen when the descriptor declares no alpha bits, so the fourth
                // byte carries no meaning and is set to 0.
                row[4 * x + 3] = 0;
            }
            else
            {
                RGBQUAD c;
                if (base == 1)
                {
                    size_t idx = depth == 16 ? size_t(p[0] | (p[1] << 8)) : p[0];
                    // An index past the map gives opaque black instead of reading outside it.
                    c = idx < cmap.size() ? cmap[idx] : RGBQUAD{0, 0, 0, 255};
                }
                else if (base == 3)
                    c = RGBQUAD{p[0], p[0], p[0], p[1]};
                else
                    c = ColorFrom(p, depth);
                row[3 * x] = c.rgbBlue;
                row[3 * x + 1] = c.rgbGreen;
                row[3 * x + 2] = c.rgbRed;
                if (a)
                    a[x] = c.rgbReserved;
            }
        }
    }
    m_numFrames = 1;
    return true;
}

bool CxImageTGA::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    const DWORD w = img.GetWidth(), h = img.GetHeight(), bpp = img.GetBpp();
    // Width and height are 16-bit fields in the header.
    if (w > 65535 || h > 65535)
    {
        error = "the image is too large for TGA";
        return false;
    }
    const bool alpha = img.AlphaIsValid();
    std::vector<BYTE> out;
    BYTE type, depth, descriptor = 0, cmapType = 0;
    const bool grey = bpp <= 8 && img.IsGrayScale();
    if (bpp <= 8)
    {
        type = grey ? 3 : 1;
        depth = 8;
        cmapType = grey ? 0 : 1;
    }
    else if (bpp == 16 && !alpha)
    {
        // Just for images without alpha, as these rows are copied as they stand; a 16-bit image
        // with alpha is expanded to 32 bits below.
        type = 2;
        depth = 16;
    }
    else if (alpha || bpp == 32)
    {
        type = 2;
        depth = 32;
        // Declares 8 alpha bits. Without alpha it stays 0, by which Decode knows to ignore the
        // fourth byte. Bit 0x20 stays clear in both cases, matching the bottom-up rows.
        descriptor = alpha ? 8 : 0;
    }
    else
    {
        type = 2;
        depth = 24;
    }
    out.push_back(0);
    out.push_back(cmapType);
    out.push_back(type);
    cximage::PutU16LE(out, 0);
    // The map starts at index 0, so pixel indices can be written unchanged.
    cximage::PutU16LE(out, cmapType ? img.GetNumColors() : 0);
    out.push_back(cmapType ? 24 : 0);
    cximage::PutU16LE(out, 0);
    cximage::PutU16LE(out, 0);
    cximage::PutU16LE(out, w);
    cximage::PutU16LE(out, h);
    out.push_back(depth);
    out.push_back(descriptor);
    if (cmapType)
        for (DWORD i = 0; i < img.GetNumColors(); ++i)
        {
            const RGBQUAD& c = img.GetPalette()[i];
            out.push_back(c.rgbBlue);
            out.push_back(c.rgbGreen);
            out.push_back(c.rgbRed);
        }
    std::vector<BYTE> rgb(size_t(w) * 3);
    for (DWORD y = 0; y < h; ++y)
    {
        const BYTE* row = img.GetBits(y);
        if (bpp <= 8)
        {
            for (DWORD x = 0; x < w; ++x)
            {
                BYTE idx = img.GetPixelIndex(static_cast<long>(x), static_cast<long>(y));
                // A grey file has no map, so the grey value itself is written in place of the
                // index: a pixel whose palette entry is 200, 200, 200 goes out as 200.
                out.push_back(grey ? img.GetPaletteColor(idx).rgbRed : idx);
            }
        }
        else if (depth == 16)
            out.insert(out.end(), row, row + size_t(w) * 2);
        else
        {
            cximage::ExpandRowToBgr(img, y, rgb.data());
            // The pointer stays null for a 32-bit image without alpha, and 0 is written as its
            // fourth byte.
            const BYTE* a = alpha ? img.AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
            for (DWORD x = 0; x < w; ++x)
            {
                out.insert(out.end(), &rgb[3 * x], &rgb[3 * x] + 3);
                if (depth == 32)
                    out.push_back(a ? a[x] : 0);
            }
        }
    }
    // The file is written in one call after it is complete, so the size check above fails before
    // anything is written.
    if (!cximage::WriteAll(hFile, out.data(), out.size()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
