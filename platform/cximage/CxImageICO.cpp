/*
 * Reads one entry of an icon or cursor file and writes an image as a file with a single entry.
 * Decode loads the whole file, finds the entry of the current frame in the directory and passes it
 * on by content: PNG data go to CxImagePNG, a bitmap goes to ReadDib with its height corrected,
 * after which the alpha plane is filled from the fourth byte of 32-bit pixels or from the AND
 * mask. EncodeImage builds the entry first, since the directory in front of it must state its
 * size.
 */
#include "platform/cximage/CxImageICO.h"

#include "platform/cximage/CxImagePNG.h"
#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/RowConversions.h"

#include <cstring>

using cximage::ByteReader;

namespace
{
// A larger count is taken as a sign that the data are no icon file, which matters when unknown
// data are probed with this decoder.
constexpr DWORD kMaxEntries = 1024;
}

bool CxImageICO::Decode(CxFile* hFile)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    ByteReader r(data.data(), data.size());
    // The kind is 1 for icons and 2 for cursors.
    WORD reserved = r.U16LE(), kind = r.U16LE(), count = r.U16LE();
    if (r.Failed() || reserved != 0 || (kind != 1 && kind != 2) || count == 0 || count > kMaxEntries)
        return Fail("not an icon file");
    if (GetFrame() >= count)
        return Fail("the file has no image " + std::to_string(GetFrame()));
    // Directory entries are 16 bytes long, with size at +8 and offset at +12. For frame 2 the size
    // is read at 6 + 2 * 16 + 8 = 46. The dimensions in the directory are passed over; those in
    // the image data count.
    r.Skip(size_t(GetFrame()) * 16);
    r.Skip(8);
    DWORD size = r.U32LE(), offset = r.U32LE();
    // offset is tested first so that the subtraction cannot wrap, and comparing with the
    // difference avoids a sum that could overflow 32 bits.
    if (r.Failed() || offset > data.size() || size > data.size() - offset || size < 16)
        return Fail("the icon entry lies outside the file");
    const BYTE* p = data.data() + offset;
    static const BYTE pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(p, pngSig, 8) == 0)
    {
        CxImagePNG png;
        CxMemFile mem(p, size);
        if (!png.Decode(&mem))
            return Fail(std::string("PNG entry: ") + png.GetLastError());
        TakePixels(png);
        // The number of frames is that of the icon file, not of the PNG inside it.
        m_numFrames = count;
        return true;
    }
    ByteReader hr(p, size);
    DWORD hs = hr.U32LE();
    // Read as signed, so that negative sizes are refused. The stored height covers XOR image and
    // mask, so it must be at least 2 for one row.
    LONG w = static_cast<LONG>(hr.U32LE()), h2 = static_cast<LONG>(hr.U32LE());
    hr.U16LE();
    WORD bpp = hr.U16LE();
    DWORD compression = hr.U32LE();
    if (hr.Failed() || hs < 40 || hs > size || w <= 0 || h2 <= 1 || compression != BI_RGB)
        return Fail("the icon bitmap is damaged");
    // The XOR image is an ordinary DIB of half the stored height; the AND mask follows it.
    const DWORD h = static_cast<DWORD>(h2 / 2);
    std::vector<BYTE> dib(p, p + size);
    BITMAPINFOHEADER head;
    std::memcpy(&head, dib.data(), sizeof head);
    // Only the copy is changed: a stored height of 64 becomes 32, and the image size, which may
    // include the mask, is cleared. The original bytes at p are still needed for alpha and mask.
    head.biHeight = static_cast<LONG>(h);
    head.biSizeImage = 0;
    std::memcpy(dib.data(), &head, sizeof head);
    if (!ReadDib(dib.data(), dib.size(), 0))
        return false;
    // Example for 16 x 16 at 4 bits with a 40-byte header and biClrUsed 0: 16 colours take 64
    // bytes, so the XOR image starts at 104; its rows are 8 bytes, 128 in all, so the mask starts
    // at 232; mask rows are padded to 4 bytes, which ends the entry at 296.
    const DWORD colors = bpp <= 8 ? (head.biClrUsed ? head.biClrUsed : (1u << bpp)) : 0;
    const uint64_t xorBytes = (uint64_t(w) * bpp + 31) / 32 * 4 * h;
    const uint64_t xorStart = hs + uint64_t(bpp <= 8 ? colors : head.biClrUsed) * 4;
    const uint64_t maskOffset = xorStart + xorBytes;
    const uint64_t maskRow = (uint64_t(w) + 31) / 32 * 4;
    if (bpp == 32)
    {
        // Alpha is the fourth byte; an entry with none at all falls back to the mask.
        bool any = false;
        for (DWORD y = 0; y < h && !any; ++y)
        {
            const BYTE* row = p + xorStart + y * (uint64_t(w) * 4);
            for (LONG x = 0; x < w; ++x)
                if (row[4 * x + 3])
                {
                    any = true;
                    break;
                }
        }
        if (any)
        {
            if (!AlphaCreate())
                return false;
            // File rows and image rows both run bottom up, so y needs no reversal here or in the
            // mask loop.
            for (DWORD y = 0; y < h; ++y)
            {
                const BYTE* row = p + xorStart + y * (uint64_t(w) * 4);
                BYTE* a = AlphaGetPointer(0, static_cast<long>(y));
                for (LONG x = 0; x < w; ++x)
                    a[x] = row[4 * x + 3];
            }
            if (!DecreaseBpp(24, false))
                return false;
            m_numFrames = count;
            return true;
        }
        DecreaseBpp(24, false);
    }
    // A mask that does not fit completely into the entry is ignored, and the image stays without
    // an alpha plane.
    if (maskOffset + maskRow * h <= size)
    {
        bool any = false;
        // Padding bytes are examined as well; a bit set there costs no more than a fully opaque
        // alpha plane.
        for (DWORD y = 0; y < h && !any; ++y)
            for (uint64_t i = 0; i < maskRow; ++i)
                if (p[maskOffset + y * maskRow + i])
                {
                    any = true;
                    break;
                }
        if (any)
        {
            if (!AlphaCreate())
                return false;
            for (DWORD y = 0; y < h; ++y)
            {
                const BYTE* mask = p + maskOffset + y * maskRow;
                BYTE* a = AlphaGetPointer(0, static_cast<long>(y));
                // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit
                // means transparent.
                for (LONG x = 0; x < w; ++x)
                    a[x] = (mask[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
            }
        }
    }
    m_numFrames = count;
    return true;
}

bool CxImageICO::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    const DWORD w = img.GetWidth(), h = img.GetHeight();
    std::vector<BYTE> entry;
    DWORD bitCount = 32, colorCount = 0;
    if (w > 256 || h > 256)
    {
        CxMemFile mem;
        if (!CxImagePNG::EncodeImage(img, &mem, error))
            return false;
        entry = mem.TakeData();
    }
    else
    {
        CxImage copy;
        const CxImage* src = &img;
        const bool alpha = img.AlphaIsValid();
        // 32-bit pixels have room for full alpha. Palette images keep their depth, so their alpha
        // survives only as the one-bit mask.
        if (img.GetBpp() == 16 || (img.GetBpp() == 24 && alpha))
        {
            copy.Copy(img);
            if (!copy.IncreaseBpp(32))
            {
                error = copy.GetLastError();
                return false;
            }
            src = &copy;
        }
        bitCount = src->GetBpp();
        colorCount = bitCount <= 8 ? src->GetNumColors() : 0;
        const DWORD eff = src->GetEffWidth();
        const DWORD maskRow = (w + 31) / 32 * 4;
        BITMAPINFOHEADER head{};
        head.biSize = sizeof head;
        head.biWidth = static_cast<LONG>(w);
        head.biHeight = static_cast<LONG>(h * 2);
        head.biPlanes = 1;
        head.biBitCount = static_cast<WORD>(bitCount);
        head.biCompression = BI_RGB;
        head.biSizeImage = (eff + maskRow) * h;
        // 0 stands for a full palette: 256 colours at 8 bits give 0, 200 give 200. A reader finds
        // the pixels by this number, so it has to agree with the palette written below.
        head.biClrUsed = bitCount <= 8 && colorCount < (1u << bitCount) ? colorCount : 0;
        entry.resize(sizeof head);
        std::memcpy(entry.data(), &head, sizeof head);
        const BYTE* pal = reinterpret_cast<const BYTE*>(src->GetPalette());
        if (pal)
            entry.insert(entry.end(), pal, pal + src->GetPaletteSize());
        for (DWORD y = 0; y < h; ++y)
        {
            const BYTE* row = src->GetBits(y);
            // An index, not a pointer, because the insert may move the buffer.
            size_t at = entry.size();
            entry.insert(entry.end(), row, row + eff);
            if (bitCount == 32)
            {
                const BYTE* a = alpha ? src->AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
                // Without alpha the byte is set to 255; Decode takes a fourth byte of 0 in all
                // pixels as missing alpha.
                for (DWORD x = 0; x < w; ++x)
                    entry[at + 4 * x + 3] = a ? a[x] : 255;
            }
        }
        for (DWORD y = 0; y < h; ++y)
        {
            std::vector<BYTE> mask(maskRow, 0);
            const BYTE* a = alpha ? src->AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
            if (a)
                for (DWORD x = 0; x < w; ++x)
                    if (a[x] < 128)
                        mask[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
            entry.insert(entry.end(), mask.begin(), mask.end());
        }
    }
    std::vector<BYTE> out;
    cximage::PutU16LE(out, 0);
    cximage::PutU16LE(out, 1);
    cximage::PutU16LE(out, 1);
    // These fields are single bytes, in which 0 stands for 256; for PNG entries it covers larger
    // sizes too, and the reader takes the real one from the PNG.
    out.push_back(static_cast<BYTE>(w >= 256 ? 0 : w));
    out.push_back(static_cast<BYTE>(h >= 256 ? 0 : h));
    out.push_back(static_cast<BYTE>(colorCount >= 256 ? 0 : colorCount));
    out.push_back(0);
    cximage::PutU16LE(out, 1);
    cximage::PutU16LE(out, bitCount);
    cximage::PutU32LE(out, static_cast<DWORD>(entry.size()));
    // The data follow the 6-byte header and the one 16-byte entry, at offset 22.
    cximage::PutU32LE(out, 6 + 16);
    out.insert(out.end(), entry.begin(), entry.end());
    if (!cximage::WriteAll(hFile, out.data(), out.size()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
