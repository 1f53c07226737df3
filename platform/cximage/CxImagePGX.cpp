/*
 * Reads and writes PGX, a short text header followed by raw samples of one component. Decode loads
 * the whole file, walks it with one position shared by the header helpers, and checks depth, size
 * and data length before it allocates the picture. Each sample is then unpacked, made unsigned and
 * scaled to 8-bit grey. EncodeImage goes the other way, from grey pixels to a buffer that is
 * written in one call.
 */
#include "platform/cximage/CxImagePGX.h"

#include "platform/cximage/detail/Codec.h"

#include <cstring>

namespace
{
bool IsSpace(BYTE c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

bool CxImagePGX::Decode(CxFile* hFile)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    // "PG" ML|LM [+|-] depth width height, then one line feed and the samples.
    size_t pos = 0;
    // Stops at a line feed, because that byte ends the header and the bytes after it are samples,
    // even if they look like spaces.
    auto skipSpace = [&]
    {
        while (pos < data.size() && IsSpace(data[pos]) && data[pos] != '\n')
            ++pos;
    };
    // Takes at most ten digits, so x cannot overflow 64 bits before the range test; fails when
    // there is no digit at all.
    auto number = [&](DWORD& v)
    {
        skipSpace();
        size_t start = pos;
        uint64_t x = 0;
        while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9' && pos - start < 10)
            x = x * 10 + (data[pos++] - '0');
        v = static_cast<DWORD>(x);
        return pos > start && x <= 0xFFFFFFFFull;
    };
    if (data.size() < 8 || data[0] != 'P' || data[1] != 'G')
        return Fail("not a PGX file");
    pos = 2;
    skipSpace();
    if (pos + 2 > data.size())
        return Fail("the header is truncated");
    bool bigEndian;
    if (data[pos] == 'M' && data[pos + 1] == 'L')
        bigEndian = true;
    else if (data[pos] == 'L' && data[pos + 1] == 'M')
        bigEndian = false;
    else
        return Fail("not a PGX file");
    pos += 2;
    skipSpace();
    bool sign = false;
    if (pos < data.size() && (data[pos] == '+' || data[pos] == '-'))
        sign = data[pos++] == '-';
    DWORD depth = 0, w = 0, h = 0;
    if (!number(depth) || !number(w) || !number(h))
        return Fail("the header is damaged");
    skipSpace();
    if (pos >= data.size() || data[pos] != '\n')
        return Fail("the header is damaged");
    ++pos;
    if (depth < 1 || depth > 16)
        return Fail("unsupported depth " + std::to_string(depth));
    if (w == 0 || h == 0)
        return Fail("the image has no valid size");
    if (w > GetLimits().maxWidth || h > GetLimits().maxHeight)
        return Fail("the image is too large (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    const int bytes = depth > 8 ? 2 : 1;
    // Multiplied in 64 bits; this check keeps the sample reads below inside data.
    if (data.size() - pos < uint64_t(w) * h * bytes)
        return Fail("the pixel data are truncated");
    if (!Allocate(w, h, 8, false))
        return false;
    SetGrayPalette();
    const DWORD maxval = (1u << depth) - 1;
    for (DWORD fy = 0; fy < h; ++fy)
    {
        // The file runs from the top down and the picture from the bottom up, so file row 0 goes
        // to row h - 1.
        BYTE* row = GetBits(h - 1 - fy);
        for (DWORD x = 0; x < w; ++x)
        {
            const BYTE* p = &data[pos + (size_t(fy) * w + x) * bytes];
            DWORD v = bytes == 1 ? p[0] : bigEndian ? (DWORD(p[0]) << 8 | p[1]) : (DWORD(p[1]) << 8 | p[0]);
            // Drops the bits above depth, such as the copies of the sign in a negative sample.
            v &= maxval;
            // At depth 8, 0x80 (-128) becomes 0 and 0x7F (127) becomes 255.
            if (sign) // two's complement of depth bits, shifted to start at 0
                v = (v + (1u << (depth - 1))) & maxval;
            // Rounds to nearest: at depth 12, 2048 gives (2048 * 255 + 2047) / 4095 = 128.
            row[x] = static_cast<BYTE>((uint64_t(v) * 255 + maxval / 2) / maxval);
        }
    }
    m_numFrames = 1;
    return true;
}

bool CxImagePGX::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    CxImage grey;
    const CxImage* src = &img;
    // Other pictures are converted in a private copy, so img stays as it is.
    if (!(img.GetBpp() == 8 && img.IsGrayScale()))
    {
        grey.Copy(img);
        if (!grey.GrayScale())
        {
            error = grey.GetLastError();
            return false;
        }
        src = &grey;
    }
    const DWORD w = src->GetWidth(), h = src->GetHeight();
    std::string header = "PG ML + 8 " + std::to_string(w) + " " + std::to_string(h) + "\n";
    std::vector<BYTE> out(header.begin(), header.end());
    for (DWORD fy = 0; fy < h; ++fy)
    {
        const BYTE* row = src->GetBits(h - 1 - fy);
        // Going through the palette writes the shade even where an index differs from its grey
        // level.
        for (DWORD x = 0; x < w; ++x)
            out.push_back(src->GetPaletteColor(row[x]).rgbRed);
    }
    if (!cximage::WriteAll(hFile, out.data(), out.size()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
