/*
 * Turns portable anymap files into images and back, with the whole file held in memory both ways.
 * Decode lets a scanner walk the text header, checks size, maximum value and data length, and then
 * allocates the image and fills it. Raw pixels are read through a byte offset taken from the
 * scanner where the header ends, while plain pixels keep coming from the scanner itself. The file
 * starts with the top row and the image with the bottom one, so both directions map row fy to h -
 * 1 - fy.
 */
#include "platform/cximage/CxImagePNM.h"

#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/RowConversions.h"

#include <cstring>

namespace
{
// Header and plain-format numbers: decimal digits after white space and comments.
class PnmScanner
{
public:
    PnmScanner(const std::vector<BYTE>& data, size_t pos) : m_data(data), m_pos(pos) {}
    bool Number(DWORD& value)
    {
        SkipSpace();
        if (m_pos >= m_data.size() || m_data[m_pos] < '0' || m_data[m_pos] > '9')
            return false;
        uint64_t v = 0;
        while (m_pos < m_data.size() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9')
        {
            // Testing the limit after each digit keeps v within 32 bits before the next
            // multiplication, so a long run of digits cannot wrap the 64-bit sum.
            v = v * 10 + (m_data[m_pos++] - '0');
            if (v > 0xFFFFFFFFull)
                return false;
        }
        value = static_cast<DWORD>(v);
        return true;
    }
    // One plain PBM digit; they need no separators.
    bool Bit(DWORD& value)
    {
        SkipSpace();
        if (m_pos >= m_data.size() || (m_data[m_pos] != '0' && m_data[m_pos] != '1'))
            return false;
        value = m_data[m_pos++] - '0';
        return true;
    }
    // The single white-space byte that ends a raw header.
    bool EndHeader()
    {
        // Takes exactly one byte, because the first raw sample may itself look like white space or
        // '#' (10 or 35) and must not be skipped.
        if (m_pos >= m_data.size() || !IsSpace(m_data[m_pos]))
            return false;
        ++m_pos;
        return true;
    }
    size_t Pos() const { return m_pos; }

private:
    static bool IsSpace(BYTE c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    void SkipSpace()
    {
        while (m_pos < m_data.size())
        {
            // A comment stops in front of its line end, which the next round then skips as white
            // space, so several comment lines in a row are passed too.
            if (m_data[m_pos] == '#')
                while (m_pos < m_data.size() && m_data[m_pos] != '\n' && m_data[m_pos] != '\r')
                    ++m_pos;
            else if (IsSpace(m_data[m_pos]))
                ++m_pos;
            else
                break;
        }
    }
    // Held by reference: the buffer must outlive the scanner and keep its contents while it is in
    // use.
    const std::vector<BYTE>& m_data;
    size_t m_pos;
};
} // namespace

bool CxImagePNM::Decode(CxFile* hFile)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    if (data.size() < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        return Fail("not a PNM file");
    const int kind = data[1] - '0';
    const bool plain = kind <= 3;
    const bool bitmap = kind == 1 || kind == 4;
    const int channels = (kind == 3 || kind == 6) ? 3 : 1;
    PnmScanner s(data, 2);
    DWORD w = 0, h = 0, maxval = 1;
    // A bitmap has no maximum value in its header, so maxval stays 1 and passes the range check
    // below.
    if (!s.Number(w) || !s.Number(h) || (!bitmap && !s.Number(maxval)))
        return Fail("the header is damaged");
    if (w == 0 || h == 0)
        return Fail("the image has no valid size");
    if (maxval == 0 || maxval > 65535)
        return Fail("the maximum value is out of range");
    if (w > GetLimits().maxWidth || h > GetLimits().maxHeight)
        return Fail("the image is too large (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    if (!plain && !s.EndHeader())
        return Fail("the header is damaged");
    size_t pos = s.Pos();
    const int sampleBytes = maxval > 255 ? 2 : 1;
    // Checked before the picture is made: a plain sample takes at least a separator and a
    // digit, a plain PBM pixel one digit after the separator that ends the header.
    const uint64_t samples = uint64_t(w) * h * channels;
    // Raw bitmap rows are padded to whole bytes: 10 x 3 pixels need (10 + 7) / 8 * 3 = 6 bytes.
    const uint64_t need = !plain   ? (bitmap ? (uint64_t(w) + 7) / 8 * h : samples * sampleBytes)
                          : bitmap ? samples + 1
                                   : 2 * samples;
    if (data.size() - pos < need)
        return Fail("the pixel data are truncated");
    if (!Allocate(w, h, bitmap ? 1 : (channels == 1 ? 8 : 24), false))
        return false;
    if (bitmap)
    {
        // In PBM 1 is black.
        RGBQUAD pal[2] = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
        SetPalette(pal, 2);
    }
    // Maps 0..maxval to 0..255, rounding to nearest: with maxval 1023, 512 gives (130560 + 511) /
    // 1023 = 128. Samples above maxval are clamped first, since the result would otherwise not fit
    // a byte.
    auto scale = [maxval](DWORD v) -> BYTE
    {
        if (v > maxval)
            v = maxval;
        return static_cast<BYTE>((uint64_t(v) * 255 + maxval / 2) / maxval);
    };
    for (DWORD fy = 0; fy < h; ++fy)
    {
        BYTE* row = GetBits(h - 1 - fy);
        if (bitmap && !plain)
        {
            const size_t rowBytes = (size_t(w) + 7) / 8;
            // The packed bits go over unchanged; the palette set above gives 1 its meaning of
            // black.
            std::memcpy(row, &data[pos], rowBytes);
            pos += rowBytes;
            continue;
        }
        for (DWORD x = 0; x < w; ++x)
        {
            DWORD v[3] = {0, 0, 0};
            for (int c = 0; c < channels; ++c)
            {
                if (plain)
                {
                    if (!(bitmap ? s.Bit(v[c]) : s.Number(v[c])))
                    {
                        // The length check above is just a lower bound, as "255" takes more than
                        // one digit, so plain data can still run out here; the half-filled picture
                        // is dropped.
                        Destroy();
                        return Fail("the pixel data are truncated or damaged");
                    }
                }
                else if (sampleBytes == 2)
                {
                    // Two-byte samples have the high byte first: 1, 2 is 258.
                    v[c] = (DWORD(data[pos]) << 8) | data[pos + 1];
                    pos += 2;
                }
                else
                    v[c] = data[pos++];
            }
            if (bitmap)
                SetPixelIndex(static_cast<long>(x), static_cast<long>(h - 1 - fy), v[0] ? 1 : 0);
            else if (channels == 1)
                row[x] = scale(v[0]);
            else
            {
                // The file has red first, the image blue first.
                row[3 * x] = scale(v[2]);
                row[3 * x + 1] = scale(v[1]);
                row[3 * x + 2] = scale(v[0]);
            }
        }
    }
    m_numFrames = 1;
    return true;
}

bool CxImagePNM::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    const DWORD w = img.GetWidth(), h = img.GetHeight(), bpp = img.GetBpp();
    auto isBlack = [](const RGBQUAD& c) { return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0; };
    auto isWhite = [](const RGBQUAD& c) { return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255; };
    // Needs pure black and pure white, in either order; a 1-bit image with other colours is
    // written as grey or colour, so that they are kept.
    const bool bilevel = bpp == 1 && img.GetNumColors() == 2 &&
                         ((isBlack(img.GetPalette()[0]) && isWhite(img.GetPalette()[1])) ||
                          (isWhite(img.GetPalette()[0]) && isBlack(img.GetPalette()[1])));
    const bool grey = !bilevel && bpp <= 8 && img.IsGrayScale();
    std::string header = std::string(bilevel ? "P4"
                                     : grey  ? "P5"
                                             : "P6") +
                         "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + (bilevel ? "" : "255\n");
    std::vector<BYTE> out(header.begin(), header.end());
    std::vector<BYTE> rgb(size_t(w) * 3);
    // The file wants 1 for black whatever the palette order, so rows are built by comparing with
    // this index instead of copying the bits.
    const BYTE blackIndex = bilevel && isBlack(img.GetPalette()[0]) ? 0 : 1;
    for (DWORD fy = 0; fy < h; ++fy)
    {
        const DWORD y = h - 1 - fy;
        if (bilevel)
        {
            std::vector<BYTE> row((size_t(w) + 7) / 8, 0);
            // The leftmost pixel is the high bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Unused
            // bits at the end stay 0.
            for (DWORD x = 0; x < w; ++x)
                if (img.GetPixelIndex(static_cast<long>(x), static_cast<long>(y)) == blackIndex)
                    row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
            out.insert(out.end(), row.begin(), row.end());
        }
        else if (grey)
            for (DWORD x = 0; x < w; ++x)
                out.push_back(
                    img.GetPaletteColor(img.GetPixelIndex(static_cast<long>(x), static_cast<long>(y)))
                        .rgbRed);
        else
        {
            cximage::ExpandRowToBgr(img, y, rgb.data());
            for (DWORD x = 0; x < w; ++x)
            {
                out.push_back(rgb[3 * x + 2]);
                out.push_back(rgb[3 * x + 1]);
                out.push_back(rgb[3 * x]);
            }
        }
    }
    if (!cximage::WriteAll(hFile, out.data(), out.size()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
