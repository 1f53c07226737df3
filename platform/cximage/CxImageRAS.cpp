/*
 * Converts between Sun raster files and images. Decode reads the big-endian header, takes the
 * colour map, and brings the pixel data, unpacked first if run-length encoded, into one block of
 * evenly spaced rows; a single loop then copies these into the image from the bottom up.
 * EncodeImage goes the other way with uncompressed rows, after widening 4-bit images, which have
 * no depth of their own here. Both sides must agree on the row padding and on the colour map
 * layout.
 */
#include "platform/cximage/CxImageRAS.h"

#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/RowConversions.h"

#include <cstring>

using cximage::ByteReader;

namespace
{
constexpr DWORD kMagic = 0x59A66A95;
constexpr DWORD kTypeOld = 0, kTypeStandard = 1, kTypeRle = 2, kTypeRgb = 3;
} // namespace

bool CxImageRAS::Decode(CxFile* hFile)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    ByteReader r(data.data(), data.size());
    // The variables are set from left to right, so their order here is the order of the header
    // fields; one Failed() check after the last read covers them.
    const DWORD magic = r.U32BE(), w = r.U32BE(), h = r.U32BE(), depth = r.U32BE();
    // The stored data length is not used; the size is worked out from width, height and depth
    // below.
    r.U32BE();
    const DWORD type = r.U32BE(), mapType = r.U32BE(), mapLength = r.U32BE();
    if (r.Failed() || magic != kMagic)
        return Fail("not a Sun raster file");
    if (type != kTypeOld && type != kTypeStandard && type != kTypeRle && type != kTypeRgb)
        return Fail("unsupported raster type " + std::to_string(type));
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return Fail("unsupported depth " + std::to_string(depth));
    if (w == 0 || h == 0)
        return Fail("the image has no valid size");
    if (w > GetLimits().maxWidth || h > GetLimits().maxHeight)
        return Fail("the image is too large (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    // Three equal planes of at most 256 entries make 768 bytes the upper limit, and a length must
    // be a multiple of 3.
    if (mapType > 1 || (mapType == 1 && (mapLength == 0 || mapLength % 3 || mapLength > 768)) ||
        (mapType == 0 && mapLength != 0))
        return Fail("the colour map is damaged");
    const BYTE* map = r.Take(mapLength);
    if (!map)
        return Fail("the colour map is truncated");
    // Rows are padded to 16 bits: 5 pixels of 24 bits are 120 bits, (120 + 15) / 16 * 2 = 16
    // bytes, the last one padding.
    const size_t rowBytes = ((size_t(w) * depth + 15) / 16) * 2;
    const uint64_t total = uint64_t(rowBytes) * h;
    // Must come before the buffer for the unpacked data is reserved, as total rests on header
    // values alone.
    if (total > GetLimits().maxBytes)
        return Fail("the image needs more memory than allowed");
    std::vector<BYTE> expanded;
    const BYTE* pix;
    if (type == kTypeRle)
    {
        expanded.reserve(static_cast<size_t>(total));
        while (expanded.size() < total)
        {
            BYTE b = r.U8();
            if (r.Failed())
                return Fail("the compressed pixel data are truncated");
            // 0x80 is the escape byte: 80 00 stands for one 0x80, and 80 04 07 for five bytes of
            // 07. Any other byte stands for itself.
            if (b != 0x80)
            {
                expanded.push_back(b);
                continue;
            }
            BYTE n = r.U8();
            if (r.Failed())
                return Fail("the compressed pixel data are truncated");
            if (n == 0)
            {
                expanded.push_back(0x80);
                continue;
            }
            BYTE v = r.U8();
            if (r.Failed())
                return Fail("the compressed pixel data are truncated");
            // A run that goes past the picture is cut, so the buffer ends up with exactly total
            // bytes. Runs may cross row ends, since the rows are unpacked as one stream.
            size_t count = std::min<size_t>(size_t(n) + 1, static_cast<size_t>(total - expanded.size()));
            expanded.insert(expanded.end(), count, v);
        }
        pix = expanded.data();
    }
    else
    {
        pix = r.Take(static_cast<size_t>(total));
        if (!pix)
            return Fail("the pixel data are truncated");
    }
    const DWORD bpp = depth == 1 ? 1 : depth == 8 ? 8 : 24;
    if (!Allocate(w, h, bpp, false))
        return false;
    if (depth == 1)
    {
        // Without a colour map 1 is black.
        RGBQUAD pal[2] = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
        if (mapType == 1 && mapLength >= 6)
        {
            // The map holds all reds, then all greens, then all blues. With n = 2, entry 1 has its
            // red at 1, green at 3 and blue at 5.
            const DWORD n = mapLength / 3;
            pal[0] = RGBQUAD{map[2 * n], map[n], map[0], 0};
            pal[1] = RGBQUAD{map[2 * n + 1], map[n + 1], map[1], 0};
        }
        SetPalette(pal, 2);
    }
    else if (depth == 8)
    {
        if (mapType == 1)
        {
            const DWORD n = mapLength / 3;
            std::vector<RGBQUAD> pal(n);
            for (DWORD i = 0; i < n; ++i)
                pal[i] = RGBQUAD{map[2 * n + i], map[n + i], map[i], 0};
            SetPalette(pal.data(), n);
        }
        else
            SetGrayPalette();
    }
    for (DWORD fy = 0; fy < h; ++fy)
    {
        const BYTE* line = pix + size_t(fy) * rowBytes;
        BYTE* row = GetBits(h - 1 - fy);
        if (depth <= 8)
        {
            // File and image rows may be padded differently; the smaller length keeps the copy
            // inside both.
            std::memcpy(row, line, std::min<size_t>(rowBytes, GetEffWidth()));
            continue;
        }
        const size_t step = depth / 8;
        const size_t off = depth == 32 ? 1 : 0; // 32 bits carry a pad byte first
        for (DWORD x = 0; x < w; ++x)
        {
            const BYTE* p = line + x * step + off;
            // The RGB type has red first; in the others blue comes first, as in the image, so
            // three bytes can be copied as they are.
            if (type == kTypeRgb)
            {
                row[3 * x] = p[2];
                row[3 * x + 1] = p[1];
                row[3 * x + 2] = p[0];
            }
            else
                std::memcpy(row + 3 * x, p, 3);
        }
    }
    m_numFrames = 1;
    return true;
}

bool CxImageRAS::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    // Declared at function level because src may point to it until the last row is written; img
    // itself stays unchanged.
    CxImage copy;
    const CxImage* src = &img;
    if (img.GetBpp() == 4)
    {
        copy.Copy(img);
        if (!copy.IncreaseBpp(8))
        {
            error = copy.GetLastError();
            return false;
        }
        src = &copy;
    }
    const DWORD w = src->GetWidth(), h = src->GetHeight(), bpp = src->GetBpp();
    const DWORD depth = bpp <= 8 ? bpp : 24;
    const size_t rowBytes = ((size_t(w) * depth + 15) / 16) * 2;
    std::vector<BYTE> out;
    // Readers take a 1-bit raster as 1 = black and ignore a colour map there.
    const DWORD colors = bpp == 8 ? src->GetNumColors() : 0;
    bool invert = false;
    if (bpp == 1)
    {
        RGBQUAD c0 = src->GetPaletteColor(0), c1 = src->GetPaletteColor(1);
        // When index 0 is the darker colour, the bits are flipped on writing: with a black, white
        // palette a white pixel has index 1 and goes out as 0.
        invert = cximage::Luminance(c0.rgbRed, c0.rgbGreen, c0.rgbBlue) <
                 cximage::Luminance(c1.rgbRed, c1.rgbGreen, c1.rgbBlue);
    }
    cximage::PutU32BE(out, kMagic);
    cximage::PutU32BE(out, w);
    cximage::PutU32BE(out, h);
    cximage::PutU32BE(out, depth);
    cximage::PutU32BE(out, static_cast<DWORD>(rowBytes * h));
    cximage::PutU32BE(out, kTypeStandard);
    cximage::PutU32BE(out, colors ? 1 : 0);
    cximage::PutU32BE(out, colors * 3);
    // RGBQUAD lies in memory as blue, green, red, so counting c down from 2 writes the red plane
    // first, as Decode expects.
    for (int c = 2; c >= 0 && colors; --c)
        for (DWORD i = 0; i < colors; ++i)
        {
            const BYTE* e = reinterpret_cast<const BYTE*>(&src->GetPalette()[i]);
            out.push_back(e[c]);
        }
    std::vector<BYTE> rgb(size_t(w) * 3);
    for (DWORD fy = 0; fy < h; ++fy)
    {
        const DWORD y = h - 1 - fy;
        // Starts as zeros so that the padding after a 24-bit row has a defined value.
        std::vector<BYTE> line(rowBytes, 0);
        if (depth <= 8)
        {
            std::memcpy(line.data(), src->GetBits(y), std::min<size_t>(rowBytes, src->GetEffWidth()));
            if (invert)
                for (BYTE& b : line)
                    b = static_cast<BYTE>(~b);
        }
        else
        {
            cximage::ExpandRowToBgr(*src, y, rgb.data());
            std::memcpy(line.data(), rgb.data(), rgb.size());
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    if (!cximage::WriteAll(hFile, out.data(), out.size()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
