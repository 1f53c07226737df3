// libpng reports errors by longjmp: everything that lives across png_* calls is owned by
// the frame that holds the setjmp, and the callbacks keep no objects of their own.
#include "platform/cximage/CxImagePNG.h"

#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/PngScanlines.h"
#include "platform/cximage/detail/RgbSwap.h"
#include "platform/cximage/detail/RowConversions.h"
#include "platform/cximage/detail/RowDeflate.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct PngIo
{
    CxFile* file;
    char message[256];
};

void OnPngError(png_structp png, png_const_charp msg)
{
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", msg ? msg : "damaged data");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (io->file->Read(data, 1, length) != length)
        png_error(png, "the file is truncated");
}

void WriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (io->file->Write(data, 1, length) != length)
        png_error(png, "cannot write the file");
}

void FlushFile(png_structp png)
{
    static_cast<PngIo*>(png_get_io_ptr(png))->file->Flush();
}

// The one PNG filter type (0 to 4) that a filter setting asks for, or -1 when it leaves the
// choice to libpng (0, or several filters).
int SingleFilterType(int filters)
{
    switch (filters)
    {
    case PNG_FILTER_NONE:
        return PNG_FILTER_VALUE_NONE;
    case PNG_FILTER_SUB:
        return PNG_FILTER_VALUE_SUB;
    case PNG_FILTER_UP:
        return PNG_FILTER_VALUE_UP;
    case PNG_FILTER_AVG:
        return PNG_FILTER_VALUE_AVG;
    case PNG_FILTER_PAETH:
        return PNG_FILTER_VALUE_PAETH;
    default:
        return -1;
    }
}

// Image row y from the top as PNG samples: red, green, blue (and alpha).
void RgbRow(const CxImage& img, DWORD y, bool alpha, BYTE* out)
{
    const DWORD w = img.GetWidth(), row = img.GetHeight() - 1 - y;
    const BYTE* s = img.GetBits(row);
    const size_t step = img.GetBpp() / 8;
    if (!alpha)
    {
        (step == 3 ? cximage::SwapRedAndBlue : cximage::BgrxToRgb)(s, out, w);
        return;
    }
    const BYTE* a = img.AlphaGetPointer(0, static_cast<long>(row));
    for (DWORD x = 0; x < w; ++x, s += step, out += 4)
    {
        out[0] = s[2];
        out[1] = s[1];
        out[2] = s[0];
        out[3] = a[x];
    }
}

void PutBigEndian(BYTE* p, uint32_t v)
{
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

bool WriteChunk(CxFile* file, const char* type, const BYTE* data, size_t size)
{
    if (size > PNG_UINT_31_MAX)
        return false;
    BYTE head[8];
    PutBigEndian(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (size > 0)
        crc = libdeflate_crc32(crc, data, size);
    BYTE tail[4];
    PutBigEndian(tail, static_cast<uint32_t>(crc));
    return file->Write(head, 1, 8) == 8 && (size == 0 || file->Write(data, 1, size) == size) &&
           file->Write(tail, 1, 4) == 4;
}

// The largest rows that are compressed in one call rather than in pieces.
constexpr uint64_t kAtOnceBytes = uint64_t(64) << 20;

// The image data and the end of a colour image with one filter type on every row,
// compressed in one call or on several threads (RowDeflate.h): IDAT chunks of at least
// 64 KiB.
bool WriteRgbData(const CxImage& img, bool alpha, int filterType, CxFile* file, std::string& error)
{
    const size_t channels = alpha ? 4 : 3;
    const size_t n = size_t(img.GetWidth()) * channels;
    const cximage::RowSource rows = [&](size_t first, size_t last, BYTE* out)
    {
        std::vector<BYTE> raw(2 * n);
        BYTE* cur = raw.data();
        BYTE* prev = raw.data() + n;
        const bool needsPrev = filterType >= PNG_FILTER_VALUE_UP;
        if (first > 0 && needsPrev)
            RgbRow(img, static_cast<DWORD>(first - 1), alpha, prev);
        for (size_t y = first; y < last; ++y)
        {
            RgbRow(img, static_cast<DWORD>(y), alpha, cur);
            cximage::FilterRow(filterType, cur, y > 0 && needsPrev ? prev : nullptr, n, channels,
                               out + (y - first) * (n + 1));
            std::swap(cur, prev);
        }
    };
    // About one IDAT chunk per piece of the stream; the zlib header and trailer join their
    // neighbours rather than make chunks of a few bytes.
    std::vector<BYTE> pending;
    const cximage::StreamSink sink = [&](const BYTE* data, size_t size)
    {
        pending.insert(pending.end(), data, data + size);
        if (pending.size() < 65536)
            return true;
        const bool written = WriteChunk(file, "IDAT", pending.data(), pending.size());
        pending.clear();
        return written;
    };
    // The fast levels go in pieces on the idle processors (or this one alone). Otherwise
    // libdeflate in one call is about twice as fast as zlib on one processor; zlib's
    // pieces win from about three idle ones, and hold less memory for a large image.
    const int level = img.GetPngCompressionLevel();
    const bool fast = level >= 1 && level <= cximage::kFastestLevels;
    const unsigned idle = cximage::IdleProcessors();
    const uint64_t bytes = uint64_t(img.GetHeight()) * (n + 1);
    if (!fast && idle < 3 && bytes <= kAtOnceBytes)
    {
        if (!cximage::DeflateRowsAtOnce(img.GetHeight(), n + 1, level, rows, sink, error))
            return false;
    }
    else
    {
        // As libpng chooses for filtered rows.
        const int strategy = filterType == PNG_FILTER_VALUE_NONE ? Z_DEFAULT_STRATEGY : Z_FILTERED;
        if (!cximage::DeflateRows(img.GetHeight(), n + 1, level, strategy, rows, sink, error, idle))
            return false;
    }
    if ((!pending.empty() && !WriteChunk(file, "IDAT", pending.data(), pending.size())) ||
        !WriteChunk(file, "IEND", nullptr, 0))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
uint32_t BigEndian32(const BYTE* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

bool CxImagePNG::DecodePlain(const std::vector<BYTE>& file, size_t& end)
{
    // The chunks: IHDR first, the IDATs in one run, IEND; pHYs before the data. Critical
    // chunks and pHYs must have their CRC; other ancillary chunks are skipped, as libpng
    // is told to. Anything else is libpng's.
    uint32_t w = 0, h = 0;
    bool alpha = false, haveHeader = false, inData = false, afterData = false, done = false;
    bool haveResolution = false;
    uint32_t resX = 0, resY = 0;
    BYTE unit = 0;
    std::vector<cximage::ScanlineInflater::Span> zdata;
    uint64_t zsize = 0;
    size_t at = 0;
    while (!done)
    {
        if (file.size() - at < 12)
            return false;
        const uint32_t length = BigEndian32(&file[at]);
        if (length > PNG_UINT_31_MAX || file.size() - at - 12 < length)
            return false;
        const BYTE* type = &file[at + 4];
        const BYTE* body = type + 4;
        const bool critical = (type[0] & 0x20) == 0;
        const bool resolution = std::memcmp(type, "pHYs", 4) == 0;
        if ((critical || resolution) &&
            libdeflate_crc32(0, type, size_t(length) + 4) != BigEndian32(body + length))
            return false;
        const bool isData = std::memcmp(type, "IDAT", 4) == 0;
        if (!haveHeader && std::memcmp(type, "IHDR", 4) != 0)
            return false;
        if (inData && !isData)
            afterData = true;
        if (std::memcmp(type, "IHDR", 4) == 0)
        {
            if (haveHeader || length != 13)
                return false;
            w = BigEndian32(body);
            h = BigEndian32(body + 4);
            // 8 bits, RGB or RGBA, deflate, adaptive filters, not interlaced.
            if (w == 0 || h == 0 || w > PNG_UINT_31_MAX || h > PNG_UINT_31_MAX || body[8] != 8 ||
                (body[9] != PNG_COLOR_TYPE_RGB && body[9] != PNG_COLOR_TYPE_RGB_ALPHA) || body[10] != 0 ||
                body[11] != 0 || body[12] != 0)
                return false;
            alpha = body[9] == PNG_COLOR_TYPE_RGB_ALPHA;
            haveHeader = true;
        }
        else if (isData)
        {
            if (afterData)
                return false;
            inData = true;
            zdata.emplace_back(body, length);
            zsize += length;
        }
        else if (std::memcmp(type, "IEND", 4) == 0)
            done = true;
        else if (resolution)
        {
            if (inData || haveResolution || length != 9)
                return false;
            resX = BigEndian32(body);
            resY = BigEndian32(body + 4);
            unit = body[8];
            haveResolution = true;
        }
        else if (critical || std::memcmp(type, "tRNS", 4) == 0)
            return false;
        at += size_t(length) + 12;
    }
    end = at;
    if (!inData || !CheckSize(w, h))
        return false;

    const size_t channels = alpha ? 4 : 3;
    const size_t n = size_t(w) * channels;
    const uint64_t packed = uint64_t(h) * (n + 1);
    // Deflate packs at most 1032 bytes into one: data that cannot hold the rows are damaged.
    if (packed > (zsize + 64) * 1032 || !Allocate(w, h, 24, alpha, false))
        return false;
    // Inflated a row at a time straight into the picture: the inflated image is never held.
    cximage::ScanlineInflater scanlines(std::move(zdata), n, channels);
    for (uint32_t top = 0; top < h; ++top)
    {
        const BYTE* s = scanlines.NextRow();
        if (!s)
        {
            Destroy();
            return false;
        }
        const DWORD row = h - 1 - top;
        BYTE* bgr = GetBits(row);
        if (!alpha)
        {
            cximage::SwapRedAndBlue(s, bgr, w);
            continue;
        }
        BYTE* a = AlphaGetPointer(0, static_cast<long>(row));
        for (uint32_t x = 0; x < w; ++x, s += 4, bgr += 3)
        {
            bgr[0] = s[2];
            bgr[1] = s[1];
            bgr[2] = s[0];
            a[x] = s[3];
        }
    }
    if (!scanlines.EndsCleanly())
    {
        Destroy();
        return false;
    }
    if (haveResolution && unit == PNG_RESOLUTION_METER)
    {
        SetXDPI(static_cast<long>(std::lround(resX * 0.0254)));
        SetYDPI(static_cast<long>(std::lround(resY * 0.0254)));
    }
    m_numFrames = 1;
    return true;
}

bool CxImagePNG::Decode(CxFile* hFile)
{
    if (!hFile)
        return Fail("no file");
    BYTE sig[8];
    if (hFile->Read(sig, 1, 8) != 8 || png_sig_cmp(sig, 0, 8) != 0)
        return Fail("not a PNG file");
    // The whole file at once for the common kind; libpng reads from those bytes otherwise.
    // Either way the file is left after IEND, where libpng would leave it.
    const long start = hFile->Tell();
    // The size in the header is held against the limits before the file is read, and with
    // the limits' own message (libpng's says only that the header is invalid).
    if (start >= 0)
    {
        BYTE ihdr[16];
        const size_t got = hFile->Read(ihdr, 1, sizeof ihdr);
        if (!hFile->Seek(start, SEEK_SET))
            return Fail("cannot read the file");
        if (got == sizeof ihdr && std::memcmp(ihdr + 4, "IHDR", 4) == 0 &&
            !CheckSize(BigEndian32(ihdr + 8), BigEndian32(ihdr + 12)))
        {
            Destroy();
            return false;
        }
    }
    std::vector<BYTE> file;
    std::string unread;
    if (!cximage::ReadAll(hFile, file, unread))
    {
        if (start < 0 || !hFile->Seek(start, SEEK_SET))
            return Fail(unread);
        return DecodeWithLibpng(hFile);
    }
    size_t end = 0;
    if (DecodePlain(file, end))
    {
        hFile->Seek(start + static_cast<long>(end), SEEK_SET);
        return true;
    }
    Destroy();
    CxMemFile bytes(file.data(), file.size());
    const bool decoded = DecodeWithLibpng(&bytes);
    hFile->Seek(start + bytes.Tell(), SEEK_SET);
    return decoded;
}

bool CxImagePNG::DecodeWithLibpng(CxFile* hFile)
{
    PngIo io{hFile, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, OnPngError, OnPngWarning);
    if (!png)
        return Fail("out of memory");
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    std::vector<BYTE> rgba;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        Destroy();
        return Fail(io.message[0] ? io.message : "out of memory");
    }
    png_set_read_fn(png, &io, ReadFromFile);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, GetLimits().maxWidth, GetLimits().maxHeight);
    // libpng allocates (and clears) text and calibration chunks at the length they claim,
    // whatever the chunk limits say; none of them is used here, so every ancillary chunk but
    // the transparency (which libpng always reads) and the resolution is skipped in small
    // blocks instead.
    static const png_byte kResolution[] = "pHYs";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kResolution, 1);
    png_set_chunk_cache_max(png, 128);
    png_set_chunk_malloc_max(png, 1u << 20);
    png_read_info(png, info);

    png_uint_32 w, h;
    int depth, colorType, interlace;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    if (!CheckSize(w, h))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Deflate packs at most 1032 bytes into one: rows that the rest of the file cannot hold
    // fail before the picture is allocated.
    const uint64_t packed = uint64_t(h) * (png_get_rowbytes(png, info) + 1);
    const long left = std::max(0L, hFile->Size() - hFile->Tell());
    if (packed > (uint64_t(left) + 64) * 1032)
        png_error(png, "the image data are truncated");
    if (depth == 16)
        png_set_strip_16(png);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    DWORD bpp = 24;
    bool alpha = false;
    bool paletteOut = false;
    int numPal = 0;
    png_colorp plte = nullptr;
    switch (colorType)
    {
    case PNG_COLOR_TYPE_PALETTE:
        png_get_PLTE(png, info, &plte, &numPal);
        paletteOut = true;
        // Two-bit indices have no depth of their own here; they are unpacked to bytes.
        bpp = depth == 1 ? 1 : (depth == 4 ? 4 : 8);
        if (depth == 2)
            png_set_packing(png);
        alpha = hasTrns;
        break;
    case PNG_COLOR_TYPE_GRAY:
        if (hasTrns)
        {
            png_set_tRNS_to_alpha(png);
            png_set_gray_to_rgb(png);
            png_set_bgr(png);
            alpha = true;
        }
        else
        {
            paletteOut = true;
            bpp = depth == 1 ? 1 : 8;
            if (depth > 1 && depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        alpha = true;
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_bgr(png);
        if (hasTrns)
        {
            png_set_tRNS_to_alpha(png);
            alpha = true;
        }
        break;
    default: // RGB_ALPHA
        png_set_bgr(png);
        alpha = true;
        break;
    }
    const bool rgbaRows = alpha && !paletteOut;
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!Allocate(w, h, bpp, alpha))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (paletteOut && colorType == PNG_COLOR_TYPE_PALETTE)
    {
        std::vector<RGBQUAD> pal;
        for (int i = 0; i < numPal && i < (1 << bpp); ++i)
            pal.push_back(RGBQUAD{plte[i].blue, plte[i].green, plte[i].red, 0});
        if (!pal.empty())
            SetPalette(pal.data(), static_cast<DWORD>(pal.size()));
    }
    else if (paletteOut)
        SetGrayPalette();

    const size_t rowBytes = png_get_rowbytes(png, info);
    // Colour with alpha is split into the picture and its alpha plane; unless the passes of
    // an interlaced file need them all, one row at a time, so that no second copy of the
    // picture is held.
    const auto split = [&](const BYTE* s, png_uint_32 y)
    {
        BYTE* d = GetBits(h - 1 - y);
        BYTE* a = AlphaGetPointer(0, static_cast<long>(h - 1 - y));
        for (png_uint_32 x = 0; x < w; ++x, s += 4)
        {
            d[3 * x] = s[0];
            d[3 * x + 1] = s[1];
            d[3 * x + 2] = s[2];
            a[x] = s[3];
        }
    };
    if (rgbaRows && interlace == PNG_INTERLACE_NONE)
    {
        rgba.resize(rowBytes);
        for (png_uint_32 y = 0; y < h; ++y)
        {
            png_read_row(png, rgba.data(), nullptr);
            split(rgba.data(), y);
        }
    }
    else if (rgbaRows)
    {
        if (uint64_t(rowBytes) * h > GetLimits().maxBytes)
            png_error(png, "the image needs more memory than allowed");
        rgba.resize(rowBytes * h);
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = rgba.data() + size_t(y) * rowBytes;
    }
    else
    {
        if (rowBytes > GetEffWidth())
            png_error(png, "unexpected row layout");
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = GetBits(h - 1 - y);
    }
    if (!rows.empty())
        png_read_image(png, rows.data());
    png_read_end(png, nullptr);

    if (rgbaRows && !rows.empty())
    {
        for (png_uint_32 y = 0; y < h; ++y)
            split(rows[y], y);
    }
    else if (alpha && colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_bytep trans = nullptr;
        int numTrans = 0;
        png_get_tRNS(png, info, &trans, &numTrans, nullptr);
        for (png_uint_32 y = 0; y < h; ++y)
            for (png_uint_32 x = 0; x < w; ++x)
            {
                int idx = GetPixelIndex(static_cast<long>(x), static_cast<long>(y));
                AlphaSet(static_cast<long>(x), static_cast<long>(y), idx < numTrans ? trans[idx] : 255);
            }
    }
    png_uint_32 resX, resY;
    int unit;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER)
    {
        SetXDPI(static_cast<long>(std::lround(resX * 0.0254)));
        SetYDPI(static_cast<long>(std::lround(resY * 0.0254)));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    m_numFrames = 1;
    return true;
}

bool CxImagePNG::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    const DWORD w = img.GetWidth(), h = img.GetHeight(), bpp = img.GetBpp();
    const bool alpha = img.AlphaIsValid();
    const bool palette = bpp <= 8;
    const bool grey = palette && bpp == 8 && img.IsGrayScale() && img.GetNumColors() == 256 && !alpha &&
                      [&]
    {
        for (DWORD i = 0; i < 256; ++i)
            if (img.GetPalette()[i].rgbRed != i)
                return false;
        return true;
    }();
    // Colour rows come straight from the stored rows (24 and 32 bits) or from a 24-bit
    // copy (16 bits); alpha rows are interleaved one at a time.
    CxImage copy;
    const CxImage* src = &img;
    if (bpp == 16)
    {
        if (!cximage::CopyAs24(img, copy))
        {
            error = copy.GetLastError();
            return false;
        }
        src = &copy;
    }
    PngIo io{hFile, {0}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, OnPngError, OnPngWarning);
    if (!png)
    {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<BYTE> line;
    std::vector<png_color> plte;
    std::vector<png_byte> trans;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = io.message[0] ? io.message : "out of memory";
        return false;
    }
    png_set_write_fn(png, &io, WriteToFile, FlushFile);
    png_set_compression_level(png, img.GetPngCompressionLevel());
    if (img.GetPngFilters())
        png_set_filter(png, PNG_FILTER_TYPE_BASE, img.GetPngFilters());
    int colorType;
    int depth = 8;
    if (grey)
        colorType = PNG_COLOR_TYPE_GRAY;
    else if (palette)
    {
        colorType = PNG_COLOR_TYPE_PALETTE;
        depth = static_cast<int>(bpp);
    }
    else
        colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, w, h, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        for (DWORD i = 0; i < img.GetNumColors(); ++i)
        {
            const RGBQUAD& c = img.GetPalette()[i];
            plte.push_back(png_color{c.rgbRed, c.rgbGreen, c.rgbBlue});
        }
        png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
        if (alpha)
        {
            // One alpha per palette entry: the lowest alpha any pixel of that entry has.
            trans.assign(plte.size(), 255);
            for (DWORD y = 0; y < h; ++y)
                for (DWORD x = 0; x < w; ++x)
                {
                    BYTE idx = img.GetPixelIndex(static_cast<long>(x), static_cast<long>(y));
                    if (idx < trans.size())
                        trans[idx] =
                            std::min(trans[idx], img.AlphaGet(static_cast<long>(x), static_cast<long>(y)));
                }
            png_set_tRNS(png, info, trans.data(), static_cast<int>(trans.size()), nullptr);
        }
    }
    png_set_pHYs(png, info, static_cast<png_uint_32>(std::lround(img.GetXDPI() / 0.0254)),
                 static_cast<png_uint_32>(std::lround(img.GetYDPI() / 0.0254)), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const int filterType = SingleFilterType(img.GetPngFilters());
    if ((colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA) && filterType >= 0)
    {
        // libpng has written the header chunks; the rest is ours, outside its error jumps.
        png_destroy_write_struct(&png, &info);
        return WriteRgbData(*src, alpha, filterType, hFile, error);
    }
    if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        png_set_bgr(png);
    if (colorType == PNG_COLOR_TYPE_RGB && src->GetBpp() == 32)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    if (colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        line.resize(size_t(w) * 4);
    for (DWORD yy = 0; yy < h; ++yy)
    {
        const DWORD y = h - 1 - yy;
        const BYTE* row = src->GetBits(y);
        if (colorType != PNG_COLOR_TYPE_RGB_ALPHA)
        {
            png_write_row(png, const_cast<png_bytep>(row));
            continue;
        }
        const BYTE* a = src->AlphaGetPointer(0, static_cast<long>(y));
        const size_t step = src->GetBpp() / 8;
        for (DWORD x = 0; x < w; ++x, row += step)
        {
            line[4 * x] = row[0];
            line[4 * x + 1] = row[1];
            line[4 * x + 2] = row[2];
            line[4 * x + 3] = a[x];
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
