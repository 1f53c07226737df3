/*
 * Converts between WBMP type 0 data and one-bit pictures. Decoding reads the whole input into
 * memory, then checks the header, the size limits and the presence of every row before it
 * allocates the picture. Encoding brings the source to one bit per pixel, translates its palette
 * indices to black or white, and builds the complete file in memory before a single write. Both
 * directions flip the row order.
 */
#include "platform/cximage/CxImageWBMP.h"

#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/RowConversions.h"

#include <cstring>

using cximage::ByteReader;

namespace
{
// Multi-byte integer: seven bits a byte, high bit set on all but the last.
bool ReadUintVar(ByteReader& r, DWORD& value)
{
    value = 0;
    for (int i = 0; i < 5; ++i)
    {
        BYTE b = r.U8();
        // Tested before the shift: a bit set at position 25 or above would be pushed out of the
        // 32-bit value.
        if (r.Failed() || (value >> 25))
            return false;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

void PutUintVar(std::vector<BYTE>& out, DWORD v)
{
    // Seven-bit groups come out lowest first, so they are stored and then emitted backwards; 300
    // gives 0x2C, 0x02 and is written as 0x82, 0x2C. Zero still yields one byte.
    BYTE tmp[5];
    int n = 0;
    do
    {
        tmp[n++] = static_cast<BYTE>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1)
        out.push_back(static_cast<BYTE>(tmp[--n] | 0x80));
    out.push_back(tmp[0]);
}
} // namespace

bool CxImageWBMP::Decode(CxFile* hFile)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    ByteReader r(data.data(), data.size());
    DWORD type = 0, w = 0, h = 0;
    if (!ReadUintVar(r, type) || type != 0)
        return Fail("not a WBMP file");
    BYTE fixed = r.U8();
    if (r.Failed() || fixed != 0)
        return Fail("not a WBMP file");
    if (!ReadUintVar(r, w) || !ReadUintVar(r, h) || w == 0 || h == 0)
        return Fail("the image has no valid size");
    if (w > GetLimits().maxWidth || h > GetLimits().maxHeight)
        return Fail("the image is too large (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    const size_t rowBytes = (size_t(w) + 7) / 8;
    const BYTE* p = r.Take(rowBytes * h);
    if (!p)
        return Fail("the pixel data are truncated");
    if (!Allocate(w, h, 1, false))
        return false;
    RGBQUAD pal[2] = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    SetPalette(pal, 2);
    // File rows run from the top while row 0 here is the bottom: with h = 3, the first file row
    // goes to row 2.
    for (DWORD fy = 0; fy < h; ++fy)
        std::memcpy(GetBits(h - 1 - fy), p + fy * rowBytes, rowBytes);
    m_numFrames = 1;
    return true;
}

bool CxImageWBMP::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    CxImage reduced;
    const CxImage* src = &img;
    if (img.GetBpp() != 1)
    {
        reduced.Copy(img);
        if (!reduced.DecreaseBpp(1, true))
        {
            error = reduced.GetLastError();
            return false;
        }
        src = &reduced;
    }
    const DWORD w = src->GetWidth(), h = src->GetHeight();
    // White is 1 in WBMP: each palette entry counts as white when it is light.
    BYTE white[2];
    // The palette may hold its colours in either order, so indices can't be copied as bits.
    for (int i = 0; i < 2; ++i)
    {
        RGBQUAD c = src->GetPaletteColor(static_cast<BYTE>(i));
        white[i] = cximage::Luminance(c.rgbRed, c.rgbGreen, c.rgbBlue) >= 128 ? 1 : 0;
    }
    std::vector<BYTE> out;
    out.push_back(0);
    out.push_back(0);
    PutUintVar(out, w);
    PutUintVar(out, h);
    const size_t rowBytes = (size_t(w) + 7) / 8;
    for (DWORD fy = 0; fy < h; ++fy)
    {
        const long y = static_cast<long>(h - 1 - fy);
        std::vector<BYTE> row(rowBytes, 0);
        // The leftmost pixel is the highest bit: x = 9 sets 0x40 in byte 1. Padding bits stay 0.
        for (DWORD x = 0; x < w; ++x)
            if (white[src->GetPixelIndex(static_cast<long>(x), y) & 1])
                row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
        out.insert(out.end(), row.begin(), row.end());
    }
    if (!cximage::WriteAll(hFile, out.data(), out.size()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
