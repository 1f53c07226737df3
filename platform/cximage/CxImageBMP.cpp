/*
 * Reads device-independent bitmaps into CxImage storage and writes them out again, either as bare
 * packed DIBs or behind the 14-byte BMP file header. ReadDib parses for both CreateFromDIB and
 * CxImageBMP::Decode: it checks header, masks, palette and row data against the byte count before
 * it allocates the picture. Rows end up bottom row first, copied whole when the layout matches the
 * image's own, else unpacked through MaskField to 24 bits with an optional alpha plane.
 * CreateOverDib borrows the caller's memory instead, so it accepts only layouts usable as they
 * stand. CopyToHandle and EncodeImage put out the packed DIB unchanged.
 */
#include "platform/cximage/CxImageBMP.h"

#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/RowDeflate.h"
#include "platform/win32/headless/GlobalMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

using cximage::ByteReader;

namespace
{
// A screen-sized block is fresh memory, and its page faults, not the bytes, cost the most:
// they are taken on a few idle processors at once. Bands start on page boundaries.
void CopyToFreshBlock(BYTE* to, const BYTE* from, size_t size)
{
    // Below 8 MiB one thread does it all: a 1920 x 1080 picture of 32 bits (8,294,440 bytes) is
    // copied alone, one of 2560 x 1440 (14,745,640 bytes) can be split.
    constexpr size_t kAlone = size_t(8) << 20;
    constexpr size_t kPage = 4096;
    const size_t bands = size < kAlone ? 1 : std::min<size_t>(4, cximage::IdleProcessors());
    // Rounded up to whole pages, so the last band is the short one. With 14,745,640 bytes in 4
    // bands, each is 3,690,496 bytes and the last 3,674,152.
    const size_t band = (size / bands + kPage - 1) / kPage * kPage;
    std::vector<std::thread> helpers;
    size_t at = band;
    try
    {
        // Helpers take the bands from the second on. When a thread cannot be started, the
        // increment has not run, so at still marks the first band that nobody copies.
        for (; at < size; at += band)
            helpers.emplace_back([=] { std::memcpy(to + at, from + at, std::min(band, size - at)); });
    }
    catch (const std::system_error&)
    {
        // What no helper took is copied here.
    }
    // The first band belongs to the calling thread, which works while the helpers do.
    std::memcpy(to, from, std::min(band, size));
    if (at < size)
        std::memcpy(to + at, from + at, size - at);
    // Joined before returning because the helpers use the caller's two buffers, and destroying a
    // thread that is still joinable ends the process.
    for (std::thread& helper : helpers)
        helper.join();
}

// One colour channel inside a 16 or 32 bit pixel: shift is the position of its lowest bit, bits
// its width. bits 0 means the channel is absent, and Extract then gives 0.
struct MaskField
{
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
};

// Counts the zero bits below the mask, then the ones: 0x03E0 gives shift 5, bits 5. A zero mask
// must return early, as the first loop would never meet a set bit.
MaskField MakeField(DWORD mask)
{
    MaskField f;
    f.mask = mask;
    if (!mask)
        return f;
    while (!(mask & 1))
    {
        mask >>= 1;
        ++f.shift;
    }
    while (mask & 1)
    {
        mask >>= 1;
        ++f.bits;
    }
    return f;
}

// Scales a channel to 0..255 with rounding, so that the largest value becomes 255. For 5 bits, 16
// gives (16 * 255 + 15) / 31 = 132 and 31 gives 255. The product is 64 bits wide because a wide
// channel times 255 overflows a DWORD.
BYTE Extract(DWORD v, const MaskField& f)
{
    if (!f.bits)
        return 0;
    DWORD x = (v & f.mask) >> f.shift;
    // Shifting a 32-bit value by 32 is undefined, so a full-width mask gets its maximum directly.
    DWORD max = f.bits >= 32 ? 0xFFFFFFFFu : ((1u << f.bits) - 1);
    return static_cast<BYTE>((uint64_t(x) * 255 + max / 2) / max);
}

// Rounds to whole dots per inch: 3780 gives 96, 2835 gives 72. 0 means the header states no usable
// resolution, and callers then keep the default of 96.
long DpiFromPelsPerMeter(long ppm)
{
    return ppm > 0 ? static_cast<long>(std::lround(ppm * 0.0254)) : 0;
}

// Expands BI_RLE8 / BI_RLE4 data into bottom-up rows of eff bytes at out, or only walks
// the stream when out is null. False on damage, and for a stream that stops before its end
// mark while rows are still missing: a cut file must not pass for a picture.
bool DecodeRle(const BYTE* src, size_t n, DWORD bpp, DWORD width, DWORD height, DWORD eff, BYTE* out)
{
    size_t i = 0;
    DWORD x = 0, y = 0;
    // Moves x on even when nothing is written, so the walk without out follows the same positions
    // as the real expansion. Pixels beyond the row's end are dropped; they do not run on into the
    // next row.
    auto put = [&](BYTE index)
    {
        if (out && x < width && y < height)
        {
            BYTE* row = out + size_t(y) * eff;
            if (bpp == 8)
                row[x] = index;
            else if (x & 1)
                row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0xF0) | (index & 0x0F));
            else
                row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0x0F) | (index << 4));
        }
        ++x;
    };
    while (i + 1 < n)
    {
        BYTE count = src[i], value = src[i + 1];
        i += 2;
        if (count)
        {
            // In 4 bits the two nibbles of the value alternate, high one first: count 5 with value
            // 0x12 gives 1, 2, 1, 2, 1.
            for (BYTE k = 0; k < count; ++k)
                put(bpp == 8 ? value : ((k & 1) ? (value & 0x0F) : (value >> 4)));
            continue;
        }
        if (value == 0)
        {
            x = 0;
            ++y;
        }
        else if (value == 1)
            return true;
        else if (value == 2)
        {
            if (i + 1 >= n)
                return false;
            // A delta moves right and up without writing; the skipped pixels keep what the buffer
            // held.
            x += src[i];
            y += src[i + 1];
            i += 2;
        }
        else
        {
            // Literal pixels, padded to an even number of bytes. Five 4-bit pixels take 3 bytes
            // and i moves on by 4. Only the 3 are required to be present, so a stream may end
            // without its last padding byte.
            size_t bytes = bpp == 8 ? value : (value + 1u) / 2;
            if (i + bytes > n)
                return false;
            for (BYTE k = 0; k < value; ++k)
                put(bpp == 8 ? src[i + k] : ((k & 1) ? (src[i + k / 2] & 0x0F) : (src[i + k / 2] >> 4)));
            i += (bytes + 1) & ~size_t(1);
        }
        // y equal to height is allowed: a row end after the last row commonly comes just before
        // the end mark.
        if (y > height)
            return false;
    }
    // Writers that leave out the end mark still end every row.
    return y >= height || (y + 1 == height && x >= width);
}
} // namespace

// The block is moveable because the clipboard requires that kind. It is unlocked again before it
// goes to the caller.
HANDLE CxImage::CopyToHandle() const
{
    if (!IsValid())
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, m_dib.size());
    if (!block)
        return nullptr;
    CopyToFreshBlock(static_cast<BYTE*>(GlobalLock(block)), m_dib.data(), m_dib.size());
    GlobalUnlock(block);
    return block;
}

bool CxImage::CreateFromDIB(const void* dib, size_t size)
{
    m_lastError.clear();
    if (!dib)
        return Fail("no bitmap");
    return ReadDib(static_cast<const BYTE*>(dib), size, 0);
}

bool CxImage::CreateOverDib(CxImageMemory memory)
{
    Destroy();
    // Hands the lent memory back exactly once on each refusal. It refers to the parameter itself,
    // so it must not be called after memory has been moved into m_dib.
    const auto refuse = [&](const char* why)
    {
        if (memory.data && memory.release)
            memory.release(memory.data);
        return Fail(why);
    };
    BITMAPINFOHEADER h{};
    if (!memory.data || memory.size < sizeof h)
        return refuse("no bitmap");
    std::memcpy(&h, memory.data, sizeof h);
    const bool topDown = h.biHeight < 0;
    // No colour table may follow the header, since the rows are taken to start right at byte 40.
    // The height 0x80000000 is refused because its negation does not fit a LONG.
    if (h.biSize != sizeof h || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000) ||
        h.biCompression != BI_RGB || h.biClrUsed != 0 ||
        !(h.biBitCount == 32 || (h.biBitCount == 24 && !topDown)))
        return refuse("not a bitmap that can be read in place");
    const DWORD w = static_cast<DWORD>(h.biWidth);
    const DWORD height = static_cast<DWORD>(topDown ? -h.biHeight : h.biHeight);
    if (!CheckSize(w, height))
    {
        const std::string why = m_lastError;
        return refuse(why.c_str());
    }
    // Row bytes rounded up to a multiple of 4: 5 pixels of 24 bits are 120 bits, which gives 16
    // bytes. Computed in 64 bits so that a large width cannot wrap.
    const uint64_t eff = (uint64_t(w) * h.biBitCount + 31) / 32 * 4;
    const uint64_t bytes = sizeof h + eff * height;
    if (bytes > memory.size)
        return refuse("the pixel data are truncated");
    // Trimmed to the DIB itself, because DibBytes reports the lent size as its own and GetSize
    // passes that on to encoders and the clipboard.
    memory.size = static_cast<size_t>(bytes);
    m_dib.Lend(std::move(memory));
    m_topDown = topDown;
    m_width = w;
    m_height = height;
    m_bpp = h.biBitCount;
    m_effWidth = static_cast<DWORD>(eff);
    m_numColors = 0;
    m_type = CXIMAGE_FORMAT_UNKNOWN;
    // Not SetXDPI: that would write the header.
    m_xdpi = DpiFromPelsPerMeter(h.biXPelsPerMeter) ? DpiFromPelsPerMeter(h.biXPelsPerMeter) : 96;
    m_ydpi = DpiFromPelsPerMeter(h.biYPelsPerMeter) ? DpiFromPelsPerMeter(h.biYPelsPerMeter) : 96;
    m_lastError.clear();
    return true;
}

// Destroys the current image first, so p must not point into this image's own storage. bitsOffset
// counts from p, not from the start of a file.
bool CxImage::ReadDib(const BYTE* p, size_t n, size_t bitsOffset)
{
    Destroy();
    ByteReader r(p, n);
    DWORD hs = r.U32LE();
    // 12 is BITMAPCOREHEADER, 40 BITMAPINFOHEADER and 124 BITMAPV5HEADER. Checking hs against n
    // also keeps the later n - pos from wrapping.
    if (r.Failed() || (hs != 12 && (hs < 40 || hs > 124)) || hs > n)
        return Fail("the bitmap header is damaged");
    long width, height;
    DWORD bpp, compression = BI_RGB, clrUsed = 0;
    long xppm = 0, yppm = 0;
    DWORD masks[4] = {0, 0, 0, 0};
    size_t paletteEntrySize = 4;
    if (hs == 12)
    {
        width = r.U16LE();
        // Read as signed, so a core header too can state a negative height for rows from the top
        // down.
        height = static_cast<SHORT>(r.U16LE());
        r.U16LE();
        bpp = r.U16LE();
        paletteEntrySize = 3;
    }
    else
    {
        width = static_cast<LONG>(r.U32LE());
        height = static_cast<LONG>(r.U32LE());
        r.U16LE();
        bpp = r.U16LE();
        compression = r.U32LE();
        r.U32LE();
        xppm = static_cast<LONG>(r.U32LE());
        yppm = static_cast<LONG>(r.U32LE());
        clrUsed = r.U32LE();
        r.U32LE();
        // Headers from 52 bytes on carry the three colour masks inside, from 56 on the alpha mask
        // too. With a 40-byte header they follow it and are read further down.
        if (hs >= 52)
            for (int i = 0; i < (hs >= 56 ? 4 : 3); ++i)
                masks[i] = r.U32LE();
    }
    if (r.Failed())
        return Fail("the bitmap header is truncated");
    if (width <= 0 || height == 0 || height == LONG(0x80000000))
        return Fail("the bitmap has no valid size");
    const bool topDown = height < 0;
    const DWORD w = static_cast<DWORD>(width), h = static_cast<DWORD>(topDown ? -height : height);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail("unsupported bits per pixel: " + std::to_string(bpp));
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (!(compression == BI_RGB || (compression == BI_RLE8 && bpp == 8) ||
          (compression == BI_RLE4 && bpp == 4) || (compression == BI_BITFIELDS && (bpp == 16 || bpp == 32))))
        return Fail("unsupported compression " + std::to_string(compression));
    if (rle && topDown)
        return Fail("a compressed bitmap cannot be top-down");
    if (!CheckSize(w, h))
        return false;

    size_t pos = hs;
    if (compression == BI_BITFIELDS && hs == 40)
    {
        ByteReader m(p + pos, n - pos);
        masks[0] = m.U32LE();
        masks[1] = m.U32LE();
        masks[2] = m.U32LE();
        if (m.Failed())
            return Fail("the colour masks are missing");
        pos += 12;
    }
    // Zero stands for a full palette at 8 bits and less. Deeper bitmaps may carry a colour table
    // as well; its entries are not used, but its bytes must be skipped to find the rows.
    DWORD colors = bpp <= 8 ? (clrUsed ? clrUsed : (1u << bpp)) : clrUsed;
    if (colors > 65536)
        return Fail("the colour table is damaged");
    size_t paletteBytes = size_t(colors) * paletteEntrySize;
    if (paletteBytes > n - pos)
    {
        // Headers that claim a full palette but carry fewer entries exist; take what is there.
        if (bpp > 8 || bitsOffset == 0)
            return Fail("the colour table is truncated");
        // Possible only with a given bitsOffset: without one the rows' start is worked out from
        // the palette's size, and a short palette would leave it unknown.
        paletteBytes = n - pos;
    }
    std::vector<RGBQUAD> pal;
    if (bpp <= 8)
    {
        // Keeps no more entries than the depth can index and the data hold. A 4-bit bitmap that
        // claims 256 colours keeps 16, while paletteBytes still counts all 256 when the rows are
        // located.
        DWORD take = std::min<DWORD>(colors, 1u << bpp);
        take = std::min<DWORD>(take, static_cast<DWORD>(paletteBytes / paletteEntrySize));
        for (DWORD i = 0; i < take; ++i)
        {
            const BYTE* e = p + pos + size_t(i) * paletteEntrySize;
            pal.push_back(RGBQUAD{e[0], e[1], e[2], 0});
        }
    }
    size_t bits = bitsOffset ? bitsOffset : pos + paletteBytes;
    if (bits > n)
        return Fail("the pixel data are missing");
    const uint64_t eff = (uint64_t(w) * bpp + 31) / 32 * 4;
    // Run only after Allocate, because SetXDPI and SetYDPI write into the new image's header.
    auto takeResolution = [&]
    {
        if (long dpi = DpiFromPelsPerMeter(xppm))
            SetXDPI(dpi);
        if (long dpi = DpiFromPelsPerMeter(yppm))
            SetYDPI(dpi);
        return true;
    };
    const BYTE* rows = p + bits;
    if (rle)
    {
        // Walked once before the picture is allocated, then expanded straight into it.
        if (!DecodeRle(p + bits, n - bits, bpp, w, h, static_cast<DWORD>(eff), nullptr))
            return Fail("the compressed pixel data are damaged or truncated");
        // The cleared storage matters here: pixels that the stream skips with deltas or short rows
        // stay index 0.
        if (!Allocate(w, h, bpp, false))
            return false;
        if (!pal.empty())
            SetPalette(pal.data(), static_cast<DWORD>(pal.size()));
        DecodeRle(p + bits, n - bits, bpp, w, h, GetEffWidth(), GetBits(0));
        return takeResolution();
    }
    if (eff * h > n - bits)
        return Fail("the pixel data are truncated");

    MaskField fr, fg, fb, fa;
    DWORD outBpp = bpp;
    bool useMasks = false, alpha = false;
    if (bpp == 16 || bpp == 32)
    {
        // Without BI_BITFIELDS the usual 5-5-5 or 8-8-8 layout applies, unless a longer header
        // brought colour masks of its own.
        if (compression != BI_BITFIELDS && !masks[0] && !masks[1] && !masks[2])
        {
            masks[0] = bpp == 16 ? 0x7C00 : 0xFF0000;
            masks[1] = bpp == 16 ? 0x03E0 : 0x00FF00;
            masks[2] = bpp == 16 ? 0x001F : 0x0000FF;
        }
        if (compression != BI_BITFIELDS && hs < 56)
            masks[3] = 0;
        fr = MakeField(masks[0]);
        fg = MakeField(masks[1]);
        fb = MakeField(masks[2]);
        fa = MakeField(masks[3]);
        const bool standard = bpp == 16 ? (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
                                        : (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
        if (fa.bits && bpp == 32)
        {
            // An alpha mask counts only when some pixel is not fully transparent.
            for (DWORD y = 0; y < h && !alpha; ++y)
                for (DWORD x = 0; x < w && !alpha; ++x)
                {
                    const BYTE* q = rows + y * eff + x * 4;
                    DWORD v = DWORD(q[0]) | (DWORD(q[1]) << 8) | (DWORD(q[2]) << 16) | (DWORD(q[3]) << 24);
                    alpha = (v & masks[3]) != 0;
                }
        }
        // Other layouts go to 24 bits, since the image's own 16-bit form is 5-5-5: a 5-6-5 bitmap
        // would lose a bit of green there. A standard 32-bit layout with live alpha goes this way
        // too, its alpha moving to the separate plane.
        if (!standard || alpha)
        {
            useMasks = true;
            outBpp = 24;
        }
    }
    if (!Allocate(w, h, outBpp, alpha))
        return false;
    if (outBpp <= 8 && !pal.empty())
        SetPalette(pal.data(), static_cast<DWORD>(pal.size()));
    for (DWORD y = 0; y < h; ++y)
    {
        // A top-down source is turned over: row 0 of the image, the bottom one, is read from
        // stored row h - 1.
        const BYTE* src = rows + (topDown ? (h - 1 - y) : y) * eff;
        BYTE* dst = GetBits(y);
        if (!useMasks)
        {
            std::memcpy(dst, src, GetEffWidth());
            // The fourth byte is unused in the image's 32-bit form, so whatever the source held
            // there is cleared.
            if (outBpp == 32)
                for (DWORD x = 0; x < w; ++x)
                    dst[4 * x + 3] = 0;
            continue;
        }
        BYTE* a = alpha ? AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
        for (DWORD x = 0; x < w; ++x)
        {
            DWORD v = bpp == 16 ? DWORD(src[2 * x] | (src[2 * x + 1] << 8))
                                : DWORD(src[4 * x]) | (DWORD(src[4 * x + 1]) << 8) |
                                      (DWORD(src[4 * x + 2]) << 16) | (DWORD(src[4 * x + 3]) << 24);
            dst[3 * x] = Extract(v, fb);
            dst[3 * x + 1] = Extract(v, fg);
            dst[3 * x + 2] = Extract(v, fr);
            if (a)
                a[x] = Extract(v, fa);
        }
    }
    return takeResolution();
}

bool CxImageBMP::Decode(CxFile* hFile)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    // A bare DIB cannot be mistaken for a file: "BM" read as the low half of a header size is at
    // least 19,778, far above the 124 that ReadDib accepts.
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M')
    {
        if (data.size() < 14 + 12)
            return Fail("the file header is truncated");
        DWORD off =
            DWORD(data[10]) | (DWORD(data[11]) << 8) | (DWORD(data[12]) << 16) | (DWORD(data[13]) << 24);
        if (off < 14 + 12 || off > data.size())
            return Fail("the pixel data offset lies outside the file");
        // The file's offset counts from its first byte, ReadDib's from the DIB, hence the 14 less:
        // 54 becomes 40. After the check above it is at least 12, so it is never the 0 that means
        // "not given".
        return ReadDib(data.data() + 14, data.size() - 14, off - 14);
    }
    return ReadDib(data.data(), data.size(), 0);
}

bool CxImageBMP::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    const DWORD dibSize = img.GetSize();
    // Rows start after both headers and the palette: 54 for 24 bits, 14 + 40 + 1024 = 1078 for 256
    // colours.
    const DWORD offBits = 14 + sizeof(BITMAPINFOHEADER) + img.GetPaletteSize();
    std::vector<BYTE> head;
    head.push_back('B');
    head.push_back('M');
    cximage::PutU32LE(head, 14 + dibSize);
    cximage::PutU32LE(head, 0);
    cximage::PutU32LE(head, offBits);
    // The DIB goes out as it is stored, so a top-down image keeps its negative height in the file.
    // The alpha plane is not written.
    if (!cximage::WriteAll(hFile, head.data(), head.size()) ||
        !cximage::WriteAll(hFile, img.GetDIB(), dibSize))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
