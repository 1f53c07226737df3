/*
 * Reads and writes PCX: a 128-byte header, then lines stored plane by plane and usually run-length
 * packed, and for 8-bit images a palette at the end of the file. Decoding checks the header
 * against the file size, unpacks all lines into one buffer, finds the palette and then builds the
 * bottom-up rows. Encoding splits each row into planes, packs each plane on its own and writes the
 * file in one go.
 */
#include "platform/cximage/CxImagePCX.h"

#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/RowConversions.h"

#include <cstring>

using cximage::ByteReader;

namespace
{
// A count byte has its two top bits set and leaves six for the run, hence at most 63. Three bytes
// of 5 become C3 05. A single byte from C0 up would be read as a count, so C1 is written as C1 C1,
// while a single 20 stays as it is.
void EncodeRle(const BYTE* line, size_t n, std::vector<BYTE>& out)
{
    size_t i = 0;
    while (i < n)
    {
        BYTE v = line[i];
        size_t run = 1;
        while (i + run < n && line[i + run] == v && run < 63)
            ++run;
        if (run > 1 || v >= 0xC0)
            out.push_back(static_cast<BYTE>(0xC0 | run));
        out.push_back(v);
        i += run;
    }
}
} // namespace

bool CxImagePCX::Decode(CxFile* hFile)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    if (data.size() < 128)
        return Fail("not a PCX file");
    ByteReader r(data.data(), data.size());
    const BYTE manufacturer = r.U8(), version = r.U8(), encoding = r.U8(), bits = r.U8();
    const WORD xmin = r.U16LE(), ymin = r.U16LE(), xmax = r.U16LE(), ymax = r.U16LE();
    const WORD hdpi = r.U16LE(), vdpi = r.U16LE();
    // Points into data, so it is valid only as long as that vector is unchanged. It holds 16
    // colours of three bytes each.
    const BYTE* header16 = r.Take(48);
    r.U8();
    const BYTE planes = r.U8();
    const WORD bytesPerLine = r.U16LE();
    if (manufacturer != 0x0A || version > 5 || version == 1 || encoding > 1)
        return Fail("not a PCX file");
    if (xmax < xmin || ymax < ymin)
        return Fail("the image has no valid size");
    // The corners are inclusive: 0 to 639 is 640 pixels.
    const DWORD w = DWORD(xmax) - xmin + 1, h = DWORD(ymax) - ymin + 1;
    const bool planar1 = bits == 1 && planes >= 1 && planes <= 4;
    if (!(planar1 || (bits == 2 && planes == 1) || (bits == 4 && planes == 1) ||
          (bits == 8 && (planes == 1 || planes == 3 || planes == 4))))
        return Fail("unsupported layout: " + std::to_string(bits) + " bits in " + std::to_string(planes) +
                    " planes");
    // Lines may be longer than the pixels need, but not shorter: 10 pixels of 1 bit need (10 + 7)
    // / 8 = 2 bytes.
    if (bytesPerLine < (uint64_t(w) * bits + 7) / 8)
        return Fail("the line length is too short for the width");
    if (!CheckSize(w, h))
        return false;
    // One line is all its planes in a row, each bytesPerLine long.
    const size_t scan = size_t(planes) * bytesPerLine;
    const uint64_t total = uint64_t(scan) * h;
    if (total > GetLimits().maxBytes)
        return Fail("the image needs more memory than allowed");
    // A run of two bytes gives at most 63: the lines must fit in what the file holds.
    const uint64_t left = data.size() - 128;
    // Tested before the buffer is allocated, so a small file cannot claim a large one: 1000 packed
    // bytes allow at most 1001 / 2 * 63 = 31500.
    if (total > (encoding == 0 ? left : (left + 1) / 2 * 63))
        return Fail("the pixel data are truncated");
    std::vector<BYTE> pix(static_cast<size_t>(total));
    size_t pos = 128, done = 0;
    if (encoding == 0)
    {
        std::memcpy(pix.data(), data.data() + pos, pix.size());
        // In both branches pos ends just behind the pixel data; the palette test below needs it
        // there.
        pos += pix.size();
    }
    else
        while (done < pix.size())
        {
            if (pos >= data.size())
                return Fail("the pixel data are truncated");
            BYTE b = data[pos++];
            size_t n = 1;
            if ((b & 0xC0) == 0xC0)
            {
                n = b & 0x3F;
                if (pos >= data.size())
                    return Fail("the pixel data are truncated");
                b = data[pos++];
            }
            // Runs may cross from one line or plane into the next, since the buffer is filled as
            // one piece; only the end of the last line cuts them. A count of 0 writes nothing but
            // still uses up two input bytes, so the loop ends.
            n = std::min(n, pix.size() - done);
            std::memset(&pix[done], b, n);
            done += n;
        }

    // Two to four 1-bit planes, 2-bit and 4-bit pixels all become 4-bit images, as there is no row
    // format between 1 and 4 bits here.
    const DWORD bpp = (bits == 8 && planes >= 3) ? 24 : (bits == 8 ? 8 : (planar1 && planes == 1 ? 1 : 4));
    std::vector<RGBQUAD> pal;
    if (bpp == 8)
    {
        // The 256-colour palette ends the file, after a 12 byte and after the lines. Version 5
        // files always carry it, so without it the file is cut; older ones stay grey.
        if (data.size() - pos >= 769 && data[data.size() - 769] == 0x0C)
        {
            const BYTE* p = data.data() + data.size() - 768;
            for (int i = 0; i < 256; ++i)
                pal.push_back(RGBQUAD{p[3 * i + 2], p[3 * i + 1], p[3 * i], 0});
        }
        else if (version == 5)
            return Fail("the colour palette is truncated");
    }
    // Comes after the palette search, so a file with a cut palette fails before the image is
    // allocated.
    if (!Allocate(w, h, bpp, bits == 8 && planes == 4))
        return false;
    if (bpp == 1)
    {
        // Two equal header colours would make the whole picture one colour, so black and white are
        // used then.
        bool differ = std::memcmp(header16, header16 + 3, 3) != 0;
        if (differ)
            pal = {RGBQUAD{header16[2], header16[1], header16[0], 0},
                   RGBQUAD{header16[5], header16[4], header16[3], 0}};
        else
            pal = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    }
    else if (bpp == 4)
    {
        // One bit in three planes gives 8 colours, 2 bits in one plane 4. The most is 16, which is
        // just what the 48 header bytes hold.
        int n = 1 << (bits * planes);
        for (int i = 0; i < n; ++i)
            pal.push_back(RGBQUAD{header16[3 * i + 2], header16[3 * i + 1], header16[3 * i], 0});
    }
    if (!pal.empty())
        SetPalette(pal.data(), static_cast<DWORD>(pal.size()));

    for (DWORD fy = 0; fy < h; ++fy)
    {
        const BYTE* line = &pix[size_t(fy) * scan];
        const DWORD y = h - 1 - fy;
        BYTE* row = GetBits(y);
        if (bpp == 24)
        {
            // The planes lie in the order red, green, blue, alpha, bytesPerLine apart, and are
            // woven into BGR pixels here.
            BYTE* a = planes == 4 ? AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
            for (DWORD x = 0; x < w; ++x)
            {
                row[3 * x + 2] = line[x];
                row[3 * x + 1] = line[bytesPerLine + x];
                row[3 * x] = line[2 * size_t(bytesPerLine) + x];
                if (a)
                    a[x] = line[3 * size_t(bytesPerLine) + x];
            }
        }
        else if (bpp == 8 || (bpp == 1) || (bits == 4))
            std::memcpy(row, line, std::min<size_t>(GetEffWidth(), bytesPerLine));
        else
            for (DWORD x = 0; x < w; ++x)
            {
                // The leftmost pixel is in the top bits. With 2 bits, x = 5 is in byte 1, shifted
                // by 4. With planes, x = 10 is bit 5 of byte 1 in each, and plane p supplies bit p
                // of the index: planes 0 and 2 set give 5.
                BYTE idx = 0;
                if (bits == 2)
                    idx = (line[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                else
                    for (int p = 0; p < planes; ++p)
                        idx |= static_cast<BYTE>(
                            ((line[size_t(p) * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p);
                SetPixelIndex(static_cast<long>(x), static_cast<long>(y), idx);
            }
    }
    if (hdpi > 0 && vdpi > 0)
    {
        SetXDPI(hdpi);
        SetYDPI(vdpi);
    }
    m_numFrames = 1;
    return true;
}

bool CxImagePCX::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    const DWORD w = img.GetWidth(), h = img.GetHeight(), bpp = img.GetBpp();
    if (w > 65535 || h > 65535)
    {
        error = "the image is too large for PCX";
        return false;
    }
    // Images with a palette lose their alpha, since only the 8-bit layout with several planes has
    // room for a fourth one.
    const bool alpha = img.AlphaIsValid() && bpp > 8;
    BYTE bits, planes;
    if (bpp == 1)
        bits = 1, planes = 1;
    else if (bpp == 4)
        bits = 1, planes = 4;
    else if (bpp == 8)
        bits = 8, planes = 1;
    else
        bits = 8, planes = alpha ? 4 : 3;
    DWORD bytesPerLine = (w * bits + 7) / 8;
    // PCX wants an even line length: 17 pixels of 1 bit need 3 bytes and get 4.
    bytesPerLine += bytesPerLine & 1;
    std::vector<BYTE> out(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = bits;
    auto put16 = [&](size_t at, unsigned v)
    {
        out[at] = static_cast<BYTE>(v & 0xFF);
        out[at + 1] = static_cast<BYTE>(v >> 8);
    };
    // Stores the inclusive right and bottom corners; left and top stay 0 from the fill above.
    put16(8, w - 1);
    put16(10, h - 1);
    put16(12, static_cast<unsigned>(std::min<long>(img.GetXDPI(), 65535)));
    put16(14, static_cast<unsigned>(std::min<long>(img.GetYDPI(), 65535)));
    // The header has room for 16 colours, in bytes 16 to 63. The palette of an 8-bit image goes
    // behind the pixels instead.
    if (bpp <= 4)
        for (DWORD i = 0; i < img.GetNumColors() && i < 16; ++i)
        {
            const RGBQUAD& c = img.GetPalette()[i];
            out[16 + 3 * i] = c.rgbRed;
            out[17 + 3 * i] = c.rgbGreen;
            out[18 + 3 * i] = c.rgbBlue;
        }
    out[65] = planes;
    put16(66, bytesPerLine);
    put16(68, 1);
    std::vector<BYTE> line(size_t(bytesPerLine) * planes);
    std::vector<BYTE> rgb(size_t(w) * 3);
    for (DWORD fy = 0; fy < h; ++fy)
    {
        const DWORD y = h - 1 - fy;
        // The 4-bit branch only sets bits, and the padding byte is not written at all, so
        // leftovers of the previous row must go.
        std::fill(line.begin(), line.end(), 0);
        if (bpp == 1 || bpp == 8)
            std::memcpy(line.data(), img.GetBits(y), (w * bits + 7) / 8);
        else if (bpp == 4)
            for (DWORD x = 0; x < w; ++x)
            {
                // The reverse of the plane loop in Decode: index 5 at x = 10 sets mask 20 hex in
                // byte 1 of planes 0 and 2.
                BYTE idx = img.GetPixelIndex(static_cast<long>(x), static_cast<long>(y));
                for (int p = 0; p < 4; ++p)
                    if (idx & (1 << p))
                        line[size_t(p) * bytesPerLine + (x >> 3)] |= static_cast<BYTE>(0x80 >> (x & 7));
            }
        else
        {
            cximage::ExpandRowToBgr(img, y, rgb.data());
            const BYTE* a = alpha ? img.AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
            for (DWORD x = 0; x < w; ++x)
            {
                line[x] = rgb[3 * x + 2];
                line[bytesPerLine + x] = rgb[3 * x + 1];
                line[2 * size_t(bytesPerLine) + x] = rgb[3 * x];
                if (a)
                    line[3 * size_t(bytesPerLine) + x] = a[x];
            }
        }
        // Packing each plane by itself makes every run end at the plane's border.
        for (int p = 0; p < planes; ++p)
            EncodeRle(&line[size_t(p) * bytesPerLine], bytesPerLine, out);
    }
    if (bpp == 8)
    {
        // The mark and 256 colours make exactly the last 769 bytes, which is where Decode looks
        // for them.
        out.push_back(0x0C);
        for (DWORD i = 0; i < 256; ++i)
        {
            RGBQUAD c = img.GetPaletteColor(static_cast<BYTE>(i));
            out.push_back(c.rgbRed);
            out.push_back(c.rgbGreen);
            out.push_back(c.rgbBlue);
        }
    }
    if (!cximage::WriteAll(hFile, out.data(), out.size()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
