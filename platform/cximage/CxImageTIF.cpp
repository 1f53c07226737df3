/*
 * Reads and writes TIFF images through libtiff, whose input and output run over callbacks on a
 * CxFile. A TiffIo on the stack carries the file, the position where the TIFF starts and the first
 * error text, and it has to outlive the TIFF handle that points to it. Decoding checks the
 * signature, selects the wanted directory, then either copies scanlines into the pixel rows or has
 * libtiff render the image. Encoding sets the tags that fit the pixel depth and writes scanlines.
 * Pixel rows are stored bottom-up with blue first, so the scanline paths flip the rows and swap
 * red and blue.
 */
#include "platform/cximage/CxImageTIF.h"

#include "platform/cximage/detail/RowConversions.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Bounds the directory walk in Decode: each directory names the offset of the next, so a file can
// chain a great many.
constexpr long kMaxDirectories = 10000;

// Serves both as libtiff's client handle for the input and output callbacks and as the user data
// of the message handlers.
struct TiffIo
{
    CxFile* file;
    long base; // file position of the TIFF's first byte
    // An empty string means no error so far. Decode clears it between phases so that a message
    // belongs to the phase that reports it.
    char message[512];
};

// The element size of 1 makes the count from Read a byte count, so a short read reaches libtiff as
// fewer bytes than it asked for.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size)
{
    auto* io = static_cast<TiffIo*>(h);
    return static_cast<tmsize_t>(io->file->Read(buf, 1, static_cast<size_t>(size)));
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t size)
{
    auto* io = static_cast<TiffIo*>(h);
    return static_cast<tmsize_t>(io->file->Write(buf, 1, static_cast<size_t>(size)));
}

// libtiff counts offsets from the TIFF's first byte, the CxFile from its own start; base is added
// on the way in and taken off the result. With base 100, offset 8 from SEEK_SET moves the file to
// 108 and returns 8.
toff_t SeekProc(thandle_t h, toff_t off, int whence)
{
    auto* io = static_cast<TiffIo*>(h);
    long target;
    if (whence == SEEK_SET)
        target = io->base + static_cast<long>(off);
    else if (whence == SEEK_CUR)
        target = io->file->Tell() + static_cast<long>(off);
    else
        target = io->file->Size() + static_cast<long>(off);
    // Positions before base belong to whatever precedes the TIFF in the file, so they are refused.
    if (target < io->base)
        return static_cast<toff_t>(-1);
    // Writers may seek past the end; the gap is filled on the next write.
    if (!io->file->Seek(target, SEEK_SET))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(target - io->base);
}

// The CxFile belongs to the caller, so TIFFClose leaves it open; 0 reports success.
int CloseProc(thandle_t)
{
    return 0;
}

// A file that ends at or before base gives 0, since a negative difference would turn into a huge
// unsigned size.
toff_t SizeProc(thandle_t h)
{
    auto* io = static_cast<TiffIo*>(h);
    long size = io->file->Size();
    return size > io->base ? static_cast<toff_t>(size - io->base) : 0;
}

// Returning 0 tells libtiff that mapping is not available, which makes it read through ReadProc.
int MapProc(thandle_t, void**, toff_t*)
{
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// The nonzero result tells libtiff that the message is dealt with, so its global handler is not
// called as well.
int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* io = static_cast<TiffIo*>(user);
    // The first error is usually the cause and later ones its consequences, so only the first is
    // kept.
    if (!io->message[0])
    {
        // Both buffers are fixed; vsnprintf and snprintf cut a long text short and still end it
        // with a null.
        char text[400];
        std::vsnprintf(text, sizeof text, fmt, ap);
        std::snprintf(io->message, sizeof io->message, "%s%s%s", module ? module : "", module ? ": " : "",
                      text);
    }
    return 1;
}

// Warnings are dropped without touching io.message, because the callers take a non-empty message
// for an error.
int OnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Returns null on failure, with the reason in io.message if libtiff gave one. The caller owns the
// handle.
TIFF* OpenTiff(TiffIo& io, const char* mode)
{
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts)
        return nullptr;
    // A damaged tag can ask for an enormous block; the limit set for images also caps each single
    // allocation inside libtiff.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(CxImage::GetLimits().maxBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &io);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &io);
    TIFF* tif = TIFFClientOpenExt("image", mode, &io, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, opts);
    // libtiff takes over the option values while opening, so the options can go whether or not the
    // open succeeded.
    TIFFOpenOptionsFree(opts);
    return tif;
}

// The photometric value that the current directory itself holds, or -1. libtiff turns an
// 8-bit palette image whose colour map it cannot read into a grey one; this tells them apart.
long StoredPhotometric(TiffIo& io, TIFF* tif)
{
    const bool big = TIFFIsBigTIFF(tif) != 0, msb = TIFFIsBigEndian(tif) != 0;
    // Reads an n-byte unsigned integer in the byte order of the file. The big-endian bytes 01 06
    // give 6 + (1 << 8) = 262, and so do the little-endian bytes 06 01.
    auto value = [msb](const BYTE* p, int n)
    {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(p[msb ? n - 1 - i : i]) << (8 * i);
        return v;
    };
    // libtiff works on the same file, so the position is put back before returning, also when a
    // read fails.
    const long saved = io.file->Tell();
    const uint64_t at = TIFFCurrentDirOffset(tif);
    long found = -1;
    BYTE head[8], entry[20];
    // A classic directory starts with a 2-byte entry count and has 12-byte entries; BigTIFF uses 8
    // and 20 bytes.
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12;
    // The comparison with LONG_MAX keeps base plus offset inside a long before the seek.
    if (at < uint64_t(LONG_MAX - io.base) && io.file->Seek(io.base + long(at), SEEK_SET) &&
        io.file->Read(head, 1, size_t(countBytes)) == size_t(countBytes))
    {
        // Tags are sorted, so the search ends at the first tag past the photometric one.
        const uint64_t count = std::min<uint64_t>(value(head, countBytes), 4096);
        for (uint64_t i = 0; i < count; ++i)
        {
            if (io.file->Read(entry, 1, size_t(entryBytes)) != size_t(entryBytes))
                break;
            const uint64_t tag = value(entry, 2);
            // The value follows tag (2 bytes), type (2) and count (4, or 8 in BigTIFF), hence
            // offset 8 or 12. A SHORT sits at the start of the value field in either byte order,
            // so two bytes are enough.
            if (tag == TIFFTAG_PHOTOMETRIC && value(entry + 2, 2) == TIFF_SHORT)
                found = static_cast<long>(value(entry + (big ? 12 : 8), 2));
            if (tag >= TIFFTAG_PHOTOMETRIC)
                break;
        }
    }
    io.file->Seek(saved, SEEK_SET);
    return found;
}

// Closes the TIFF on every way out. It is declared after the TiffIo, so it is destroyed first,
// while the callbacks still have a live TiffIo to work on.
struct TiffHandle
{
    TIFF* tif = nullptr;
    ~TiffHandle()
    {
        if (tif)
            TIFFClose(tif);
    }
};
} // namespace

bool CxImageTIF::Decode(CxFile* hFile)
{
    if (!hFile)
        return Fail("no file");
    BYTE sig[4];
    long base = hFile->Tell();
    // II marks little-endian and MM big-endian files, so the version number, 42 for classic and 43
    // for BigTIFF, is in the third or the fourth byte.
    if (hFile->Read(sig, 1, 4) != 4 ||
        !((sig[0] == 'I' && sig[1] == 'I' && (sig[2] == 42 || sig[2] == 43) && sig[3] == 0) ||
          (sig[0] == 'M' && sig[1] == 'M' && sig[2] == 0 && (sig[3] == 42 || sig[3] == 43))))
        return Fail("not a TIFF file");
    // libtiff reads the header itself and expects it at its offset 0, which is base.
    hFile->Seek(base, SEEK_SET);
    TiffIo io{hFile, base, {0}};
    TiffHandle handle;
    // "m" stops libtiff from mapping; "h" reads only the header until a directory is asked for.
    handle.tif = OpenTiff(io, "rmh");
    TIFF* tif = handle.tif;
    if (!tif)
        return Fail(io.message[0] ? io.message : "damaged TIFF header");
    long directories = 0;
    do
    {
        if (++directories > kMaxDirectories)
            break;
    } while (TIFFReadDirectory(tif));
    // The walk ends on a directory that cannot be read, which may leave a message; without
    // clearing, it would be blamed on the directory chosen next.
    io.message[0] = 0;
    if (GetFrame() >= directories || !TIFFSetDirectory(tif, static_cast<tdir_t>(GetFrame())))
        return Fail(io.message[0] ? io.message : "the file has no image " + std::to_string(GetFrame()));

    // TIFFGetField leaves its output alone when a tag is absent, so a missing width or height
    // stays 0 and is refused below.
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t extraCount = 0, *extra = nullptr, resUnit = RESUNIT_INCH;
    float xres = 0, yres = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // extra points into memory owned by libtiff and must not be freed here.
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Without a photometric tag the sample count decides: three or more samples are taken as RGB,
    // fewer as grey with 0 as white.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    if (w == 0 || h == 0)
        return Fail("the image has no valid size");
    if (!CheckSize(w, h))
        return false;
    // Without this check palette indices would be shown as if they were grey levels.
    if (photometric != PHOTOMETRIC_PALETTE && StoredPhotometric(io, tif) == PHOTOMETRIC_PALETTE)
        return Fail("the colour map is missing or damaged");
    // Scanline reading needs strips, and the copy loops below expect the samples of a pixel side
    // by side, which separate planes do not give.
    const bool strips = !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG;
    const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    io.message[0] = 0;

    // Bilevel, palette, grey and plain RGB(A) strips are read as they are; the rest goes
    // through libtiff's RGBA reader.
    enum class Kind
    {
        Bilevel,
        Palette,
        Grey,
        Rgb,
        Rgba,
        Generic
    } kind = Kind::Generic;
    // A 1-bit image with a colour map counts as a palette image of two entries. What matches no
    // case, such as 4-bit grey, 16-bit samples or premultiplied alpha, stays Generic.
    if (strips && spp == 1 && bps == 1 && (grey || photometric == PHOTOMETRIC_PALETTE))
        kind = photometric == PHOTOMETRIC_PALETTE ? Kind::Palette : Kind::Bilevel;
    else if (strips && spp == 1 && (bps == 4 || bps == 8) && photometric == PHOTOMETRIC_PALETTE)
        kind = Kind::Palette;
    else if (strips && spp == 1 && bps == 8 && grey)
        kind = Kind::Grey;
    else if (strips && bps == 8 && photometric == PHOTOMETRIC_RGB && spp == 3)
        kind = Kind::Rgb;
    else if (strips && bps == 8 && photometric == PHOTOMETRIC_RGB && spp == 4 && extraCount == 1 &&
             extra[0] == EXTRASAMPLE_UNASSALPHA)
        kind = Kind::Rgba;

    // Palette images keep their 1, 4 or 8 bits, while RGB, RGBA and Generic all end up as 24-bit
    // pixels with alpha in its own layer.
    const DWORD bpp = kind == Kind::Bilevel ? 1 : kind == Kind::Palette ? bps : kind == Kind::Grey ? 8 : 24;
    const bool alpha = kind == Kind::Rgba || (kind == Kind::Generic && extraCount > 0);
    if (!Allocate(w, h, bpp, alpha))
        return false;

    if (kind == Kind::Generic)
    {
        // The raster needs 4 bytes per pixel on top of the image itself: 10000 x 10000 pixels take
        // 400,000,000 bytes. The product is formed in 64 bits so it cannot wrap.
        if (uint64_t(w) * h * 4 > GetLimits().maxBytes)
            return Fail("the image needs more memory than allowed");
        std::vector<uint32_t> raster(size_t(w) * h);
        // With the origin at the bottom left, raster row y is stored row y and no flip is needed.
        // The final 1 makes libtiff stop at the first error.
        if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_BOTLEFT, 1))
        {
            Destroy();
            return Fail(io.message[0] ? io.message : "cannot read the image");
        }
        for (uint32_t y = 0; y < h; ++y)
        {
            BYTE* row = GetBits(y);
            BYTE* a = alpha ? AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
            const uint32_t* s = &raster[size_t(y) * w];
            for (uint32_t x = 0; x < w; ++x)
            {
                row[3 * x] = static_cast<BYTE>(TIFFGetB(s[x]));
                row[3 * x + 1] = static_cast<BYTE>(TIFFGetG(s[x]));
                row[3 * x + 2] = static_cast<BYTE>(TIFFGetR(s[x]));
                if (a)
                    a[x] = static_cast<BYTE>(TIFFGetA(s[x]));
            }
        }
    }
    else
    {
        if (kind == Kind::Palette)
        {
            uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
            if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
            {
                Destroy();
                return Fail("the colour map is missing");
            }
            const DWORD n = 1u << bps;
            // Some writers store 8-bit values in the 16-bit colour map.
            bool eightBit = true;
            // One component above 255 proves that the map uses the full 16-bit range.
            for (DWORD i = 0; i < n; ++i)
                if (r[i] > 255 || g[i] > 255 || b[i] > 255)
                    eightBit = false;
            // Scales 0..65535 to 0..255 with rounding: 1000 gives (255000 + 32767) / 65535 = 4.
            auto narrow = [eightBit](uint16_t v)
            { return static_cast<BYTE>(eightBit ? v : (uint32_t(v) * 255 + 32767) / 65535); };
            std::vector<RGBQUAD> pal(n);
            for (DWORD i = 0; i < n; ++i)
                pal[i] = RGBQUAD{narrow(b[i]), narrow(g[i]), narrow(r[i]), 0};
            SetPalette(pal.data(), n);
        }
        else if (kind == Kind::Bilevel)
        {
            // The bits are copied unchanged later on; the order of the two palette entries alone
            // says whether 0 is white or black.
            RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
            RGBQUAD pal[2] = {photometric == PHOTOMETRIC_MINISWHITE ? white : black,
                              photometric == PHOTOMETRIC_MINISWHITE ? black : white};
            SetPalette(pal, 2);
        }
        else if (kind == Kind::Grey)
        {
            SetGrayPalette();
            // With 0 as white the pixel bytes stay as they are and the palette runs backwards:
            // index 0 is 255, index 255 is 0.
            if (photometric == PHOTOMETRIC_MINISWHITE)
            {
                std::vector<RGBQUAD> pal(256);
                for (int i = 0; i < 256; ++i)
                    pal[size_t(i)] = RGBQUAD{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
                SetPalette(pal.data(), 256);
            }
        }
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        if (lineSize <= 0)
        {
            Destroy();
            return Fail(io.message[0] ? io.message : "damaged image layout");
        }
        std::vector<BYTE> line(static_cast<size_t>(lineSize));
        for (uint32_t y = 0; y < h; ++y)
        {
            // Scanlines are read strictly from 0 upwards, since compressed strips cannot be
            // entered at an arbitrary line.
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            {
                Destroy();
                return Fail(io.message[0] ? io.message : "damaged image data");
            }
            // Scanline 0 is the top of the picture and goes to the last stored row: with h = 100,
            // y = 0 fills row 99.
            BYTE* row = GetBits(h - 1 - y);
            // Indexed lines are already packed like the stored rows and are copied whole, bounded
            // by the shorter of line and row.
            if (kind == Kind::Rgb || kind == Kind::Rgba)
            {
                BYTE* a = kind == Kind::Rgba ? AlphaGetPointer(0, static_cast<long>(h - 1 - y)) : nullptr;
                const size_t step = spp;
                for (uint32_t x = 0; x < w; ++x)
                {
                    const BYTE* s = &line[size_t(x) * step];
                    row[3 * x] = s[2];
                    row[3 * x + 1] = s[1];
                    row[3 * x + 2] = s[0];
                    if (a)
                        a[x] = s[3];
                }
            }
            else
                std::memcpy(row, line.data(), std::min<size_t>(line.size(), GetEffWidth()));
        }
    }
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) &&
        xres > 0 && yres > 0)
    {
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &resUnit);
        // 100 dots per centimetre become 100 * 2.54 = 254 dpi. Without a unit the two numbers only
        // give a pixel aspect ratio, so the DPI is not set from them.
        double factor = resUnit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        if (resUnit != RESUNIT_NONE)
        {
            SetXDPI(static_cast<long>(xres * factor + 0.5));
            SetYDPI(static_cast<long>(yres * factor + 0.5));
        }
    }
    m_numFrames = directories;
    return true;
}

bool CxImageTIF::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    CxImage copy;
    const CxImage* src = &img;
    const DWORD bpp = img.GetBpp();
    // 16-bit and 32-bit pixels are converted into copy, which leaves img unchanged; copy has to
    // live as long as src points to it.
    if (bpp == 16 || bpp == 32)
    {
        if (!cximage::CopyAs24(img, copy))
        {
            error = copy.GetLastError();
            return false;
        }
        src = &copy;
    }
    const DWORD w = src->GetWidth(), h = src->GetHeight(), sb = src->GetBpp();
    // Only 24-bit pixels can take alpha along, as a fourth sample per pixel.
    const bool alpha = src->AlphaIsValid() && sb == 24;
    TiffIo io{hFile, hFile->Tell(), {0}};
    if (io.base < 0)
        io.base = 0;
    TiffHandle handle;
    handle.tif = OpenTiff(io, "w");
    TIFF* tif = handle.tif;
    if (!tif)
    {
        error = io.message[0] ? io.message : "cannot start the file";
        return false;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(src->GetXDPI()));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(src->GetYDPI()));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint16_t> cr, cg, cb;
    bool bilevel = sb == 1;
    bool invertBits = false;
    if (sb <= 8)
    {
        const RGBQUAD* pal = src->GetPalette();
        auto isBlack = [](const RGBQUAD& c) { return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0; };
        auto isWhite = [](const RGBQUAD& c)
        { return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255; };
        // Only pure black and white fit a file without a colour map; any other pair of colours
        // takes the palette branch, or the colours would be lost.
        if (bilevel && src->GetNumColors() == 2 &&
            ((isBlack(pal[0]) && isWhite(pal[1])) || (isWhite(pal[0]) && isBlack(pal[1]))))
        {
            // Bilevel with G4: 0 is white, so a black-first palette flips the bits.
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            // If index 0 is black, its bits mean the opposite of what the tag says, so 0x0F is
            // written as 0xF0.
            invertBits = isBlack(pal[0]);
        }
        else
        {
            bilevel = false;
            // libtiff reads 1 << sb entries from each array, however many colours are in use. A
            // 4-bit image with 3 colours gets 16 entries, the last 13 black.
            const DWORD n = 1u << sb;
            cr.assign(n, 0);
            cg.assign(n, 0);
            cb.assign(n, 0);
            for (DWORD i = 0; i < src->GetNumColors(); ++i)
            {
                // 255 * 257 = 65535, so the full range is covered. A nonzero component becomes at
                // least 257, which keeps Decode from taking the map for an 8-bit one.
                cr[i] = static_cast<uint16_t>(pal[i].rgbRed * 257);
                cg[i] = static_cast<uint16_t>(pal[i].rgbGreen * 257);
                cb[i] = static_cast<uint16_t>(pal[i].rgbBlue * 257);
            }
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, sb);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            // BITSPERSAMPLE has to be set first, because libtiff derives the length of the three
            // arrays from it.
            TIFFSetField(tif, TIFFTAG_COLORMAP, cr.data(), cg.data(), cb.data());
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        }
    }
    else
    {
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, alpha ? 4 : 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // The predictor tag belongs to the LZW codec, so it can be set only after the compression.
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        if (alpha)
        {
            // Marks the fourth sample as alpha that is not multiplied into the colours, the kind
            // that Decode reads directly.
            uint16_t kind = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
        }
    }
    // The default strip height depends on the bytes per line, so this comes after the size and
    // sample tags.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    // A size of 0 or less from libtiff would become an empty or huge buffer in the cast; one byte
    // is the minimum.
    std::vector<BYTE> line(static_cast<size_t>(std::max<tmsize_t>(lineSize, 1)));
    for (DWORD yy = 0; yy < h; ++yy)
    {
        const DWORD y = h - 1 - yy;
        const BYTE* row = src->GetBits(y);
        if (sb <= 8)
        {
            std::memcpy(line.data(), row, line.size());
            if (invertBits)
                for (BYTE& b : line)
                    b = static_cast<BYTE>(~b);
        }
        else
        {
            const BYTE* a = alpha ? src->AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
            const size_t step = alpha ? 4 : 3;
            for (DWORD x = 0; x < w; ++x)
            {
                BYTE* d = &line[x * step];
                d[0] = row[3 * x + 2];
                d[1] = row[3 * x + 1];
                d[2] = row[3 * x];
                if (a)
                    d[3] = a[x];
            }
        }
        // On failure the handle's destructor closes the TIFF.
        if (TIFFWriteScanline(tif, line.data(), yy, 0) < 0)
        {
            error = io.message[0] ? io.message : "cannot write the image";
            return false;
        }
    }
    if (!TIFFWriteDirectory(tif))
    {
        error = io.message[0] ? io.message : "cannot write the image";
        return false;
    }
    // TIFFClose returns nothing, so an error while closing shows only in io.message, checked
    // below. The handle is cleared so that its destructor does not close a second time.
    TIFFClose(tif);
    handle.tif = nullptr;
    if (io.message[0])
    {
        error = io.message;
        return false;
    }
    return true;
}
