// CxImage: the in-memory raster image of the raster kit, with its codecs.
//
// Storage. The pixels live in one packed device-independent bitmap, exactly as CF_DIB
// holds it: a 40-byte BITMAPINFOHEADER, the palette (RGBQUAD blue, green, red, 0; only for
// 1, 4 and 8 bits per pixel, GetNumColors entries), then the rows from the bottom row up,
// each padded to a multiple of 4 bytes (GetEffWidth). An image made by CreateOver is the one
// exception: its rows run from the top row down (biHeight negative, IsTopDown), in memory
// that another part of the program lent it; copies of it keep that order. Depths: 1, 4, 8 (palette), 16
// (5-5-5, BI_RGB), 24 (blue, green, red), 32 (blue, green, red, unused byte; BI_RGB). GetDIB and GetSize give
// that block; biXPelsPerMeter and biYPelsPerMeter follow the resolution. Alpha is an optional plane of its
// own, one byte per pixel (0 transparent, 255 opaque), beside any depth; conversions keep it.
//
// Coordinates. Pixel operations take x from the left and y from the bottom row (y = 0 is
// the last row on screen), like the rows of a bottom-up DIB, whatever order the rows are
// stored in. Rectangles of Crop and Draw are in
// screen order (top = 0 is the first row on screen).
//
// Format numbers are the program's (CXIMAGE_FORMAT_*); 0 asks a decoder to find the
// format from the data. Every decoder checks its input: damaged or truncated data and
// images larger than the limits (SetLimits) fail with a message (GetLastError) before any
// pixel memory is allocated, and a failed decode leaves the image invalid. A declared size
// that the rest of the file cannot hold, even at its format's best compression, fails as
// truncated before anything of that size is allocated.
//
// Threads: one image is used by one thread at a time; different images may be used on
// different threads at once (the limits are read-only after start-up).
#pragma once

#include "platform/cximage/CxFile.h"
#include "platform/win32/headless/BitmapTypes.h"
#include "platform/win32/headless/LargeMemory.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

enum ENUM_CXIMAGE_FORMATS : DWORD
{
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
    CXIMAGE_FORMAT_ICO = 5,
    CXIMAGE_FORMAT_TIF = 6,
    CXIMAGE_FORMAT_TGA = 7,
    CXIMAGE_FORMAT_PCX = 8,
    CXIMAGE_FORMAT_WBMP = 9,
    CXIMAGE_FORMAT_WMF = 10,
    CXIMAGE_FORMAT_JP2 = 11,
    CXIMAGE_FORMAT_JPC = 12,
    CXIMAGE_FORMAT_PGX = 13,
    CXIMAGE_FORMAT_PNM = 14,
    CXIMAGE_FORMAT_RAS = 15,
    CMAX_IMAGE_FORMATS = 16
};

// GetColorType: exactly one of these for a valid image, 0 for an invalid one.
constexpr DWORD COLORTYPE_PALETTE = 1;
constexpr DWORD COLORTYPE_COLOR = 2;
constexpr DWORD COLORTYPE_ALPHA = 4;

// Resample modes.
constexpr int CXIMAGE_RESAMPLE_NEAREST = 1;  // nearest pixel; keeps the depth and palette
constexpr int CXIMAGE_RESAMPLE_BILINEAR = 3; // bilinear; shrinking averages the covered area

// Caps that every decoder applies before it allocates: the program's own, as they stand here
// (the fuzz targets decode under them too). maxBytes also caps the bytes of a file that a
// decoder reads whole.
struct CxImageLimits
{
    DWORD maxWidth = 65535;
    DWORD maxHeight = 65535;
    // Width times height: 2^28 holds a 65,500-row scrolling capture of a 3840-pixel screen.
    uint64_t maxPixels = uint64_t(1) << 28;
    uint64_t maxBytes = uint64_t(1) << 30; // pixel storage of one image, alpha included
};

// A 32-bit pixel buffer that Draw paints into: bytes blue, green, red, unused per pixel.
// bits points at the first pixel of the top row; stride is the signed byte distance from a
// row to the row below it (negative for a bottom-up buffer). The unused byte is left alone.
struct CxDrawTarget
{
    BYTE* bits = nullptr;
    long width = 0;
    long height = 0;
    long stride = 0;
};

// Memory that another part of the program lends an image for its packed DIB (CreateOver):
// size bytes at data, handed back through release (once) when the image lets them go.
struct CxImageMemory
{
    BYTE* data = nullptr;
    size_t size = 0;
    std::function<void(BYTE*)> release;
};

class CxImage
{
public:
    explicit CxImage(DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);
    // A full copy: pixels, palette, alpha, resolution and codec settings.
    CxImage(const CxImage& src);
    CxImage(CxImage&& src) noexcept;
    CxImage& operator=(const CxImage& src);
    CxImage& operator=(CxImage&& src) noexcept;
    virtual ~CxImage();

    // Makes a new image of the size and depth (1, 4, 8, 16, 24, 32), pixels 0, a grey
    // palette of 2^bpp entries, 96 dpi, no alpha plane.
    // FALSE (and an invalid image) for a bad depth, a zero size or one beyond the limits.
    bool Create(DWORD width, DWORD height, DWORD bpp, DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);
    // As Create, but the pixels are left as the memory held them (only each row's padding
    // is 0): for a caller that writes every pixel before anything reads the image, so that
    // a large image is not cleared first for nothing.
    bool CreateForOverwrite(DWORD width, DWORD height, DWORD bpp, DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);
    // A 32-bit image (96 dpi, no alpha plane) whose packed DIB is memory's: the header is
    // written at its start, the rows follow top row first and are left as the memory held
    // them, for a caller that fills them in place (a screen read straight into memory the X
    // server writes). The memory must hold DibSizeOver(width, height) bytes; the image hands
    // it back when it is destroyed, made again or moved from. FALSE (memory handed back at
    // once, image invalid) for a zero size, one beyond the limits or memory that is too small.
    bool CreateOver(DWORD width, DWORD height, CxImageMemory memory);
    // Bytes of the packed DIB of a CreateOver image of that size; 0 beyond the limits.
    static size_t DibSizeOver(DWORD width, DWORD height);
    bool Destroy();
    // copypixels false copies only the description (size, depth, palette, settings) and
    // leaves the image invalid; copyalpha false drops the alpha plane.
    bool Copy(const CxImage& src, bool copypixels = true, bool copyalpha = true);
    // Takes over from's pixels and settings; from becomes invalid.
    void Transfer(CxImage& from);

    bool IsValid() const { return !m_dib.empty(); }
    DWORD GetWidth() const { return m_width; }
    DWORD GetHeight() const { return m_height; }
    DWORD GetBpp() const { return m_bpp; }
    // Bytes of one stored row, padding included.
    DWORD GetEffWidth() const { return m_effWidth; }
    DWORD GetNumColors() const { return m_numColors; }
    DWORD GetPaletteSize() const { return m_numColors * 4; }
    DWORD GetColorType() const;
    // The format the image came from or was created for.
    DWORD GetType() const { return m_type; }
    void SetType(DWORD imagetype) { m_type = imagetype; }
    // Size of the packed DIB in bytes (header, palette, rows); 0 when invalid.
    DWORD GetSize() const { return static_cast<DWORD>(m_dib.size()); }
    void* GetDIB() { return m_dib.empty() ? nullptr : m_dib.data(); }
    const void* GetDIB() const { return m_dib.empty() ? nullptr : m_dib.data(); }
    // Start of a row (row 0 = the bottom row); null when invalid or out of range. For a
    // bottom-up image GetBits() is also the start of the DIB's rows; GetDIBBits is that start
    // for either order.
    BYTE* GetBits(DWORD row = 0);
    const BYTE* GetBits(DWORD row = 0) const;
    // The rows as GetDIB's header lays them out: the first stored row; null when invalid.
    BYTE* GetDIBBits();
    const BYTE* GetDIBBits() const;
    // Rows stored from the top row down (images of CreateOver and their copies).
    bool IsTopDown() const { return m_topDown; }

    // Resolution in dots per inch (96 for a new image); values below 1 are ignored.
    long GetXDPI() const { return m_xdpi; }
    long GetYDPI() const { return m_ydpi; }
    void SetXDPI(long dpi);
    void SetYDPI(long dpi);

    // Palette (null for 16 bits and more).
    RGBQUAD* GetPalette();
    const RGBQUAD* GetPalette() const;
    RGBQUAD GetPaletteColor(BYTE index) const;
    // Sets n entries (1 to 2^bpp); the palette gets exactly n entries.
    bool SetPalette(const RGBQUAD* colors, DWORD n);
    bool SetPaletteColor(BYTE index, RGBQUAD color);
    void SetGrayPalette();
    // A palette image whose entries are all grey.
    bool IsGrayScale() const;

    bool IsInside(long x, long y) const;
    // The pixel's colour; rgbReserved holds its alpha when bGetAlpha (255 without a plane),
    // else 0. Outside the image: all zero.
    RGBQUAD GetPixelColor(long x, long y, bool bGetAlpha = true) const;
    // Palette images take the nearest palette entry; bSetAlpha also sets the alpha plane
    // (when there is one) from rgbReserved. Outside the image nothing happens.
    void SetPixelColor(long x, long y, RGBQUAD color, bool bSetAlpha = false);
    void SetPixelColor(long x, long y, COLORREF color);
    BYTE GetPixelIndex(long x, long y) const;
    void SetPixelIndex(long x, long y, BYTE index);
    BYTE GetNearestIndex(RGBQUAD color) const;

    // Alpha plane.
    bool AlphaCreate(); // opaque
    void AlphaDelete();
    bool AlphaIsValid() const { return !m_alpha.empty(); }
    BYTE AlphaGet(long x, long y) const;
    void AlphaSet(long x, long y, BYTE level);
    void AlphaSet(BYTE level);
    BYTE* AlphaGetPointer(long x = 0, long y = 0);
    const BYTE* AlphaGetPointer(long x = 0, long y = 0) const;

    // Depth changes. IncreaseBpp raises to 4, 8, 16, 24 or 32 keeping every colour.
    // DecreaseBpp lowers to 1, 4, 8, 16 or 24: to 1, 4 or 8 with the given palette (nearest
    // entries), or without one to black and white for 1 bit and to the image's own colours
    // (an adaptive palette when they are more than fit) for 4 and 8 bits; errordiffusion
    // spreads the error of each pixel to its neighbours (Floyd-Steinberg). A request for
    // the current depth succeeds without change; one the other way fails.
    bool IncreaseBpp(DWORD nbit);
    bool DecreaseBpp(DWORD nbit, bool errordiffusion, const RGBQUAD* ppal = nullptr, DWORD clrimportant = 0);
    // An 8-bit palette image of 256 greys (luminance 0.30 R + 0.59 G + 0.11 B).
    bool GrayScale();

    // To newx by newy pixels; into iDst when given, else in place.
    bool Resample(long newx, long newy, int mode = CXIMAGE_RESAMPLE_BILINEAR, CxImage* iDst = nullptr);
    // Keeps the part (left, top) to (right, bottom), exclusive, screen order, clipped to
    // the image; FALSE when nothing is left.
    bool Crop(long left, long top, long right, long bottom, CxImage* iDst = nullptr);
    bool Crop(const RECT& rect, CxImage* iDst = nullptr);
    bool Rotate180(CxImage* iDst = nullptr);
    // Brightness and contrast in -100 to 100 (and beyond): each channel becomes
    // (v - 128) * (100 + contrast) / 100 + 128 + brightness, clamped.
    bool Light(long brightness, long contrast = 0);

    // Paints the image stretched into (x, y, cx, cy) of target (cx, cy -1: the image's own
    // size), clipped to the target and to clip; nearest pixel, or bilinear when smooth;
    // blended over the target by the alpha plane when there is one.
    bool Draw(const CxDrawTarget& target, long x, long y, long cx = -1, long cy = -1,
              const RECT* clip = nullptr, bool smooth = false) const;

    // From a packed DIB (BITMAPINFOHEADER or a later header, or BITMAPCOREHEADER; palette,
    // masks and rows as CF_DIB carries them; BI_RGB, BI_RLE4, BI_RLE8, BI_BITFIELDS).
    bool CreateFromDIB(const void* dib, size_t size);
    // An image over memory that already holds a packed DIB of the common kind (a 40-byte
    // BITMAPINFOHEADER, BI_RGB, 24 bits from the bottom row up or 32 bits in either order,
    // then the rows), read where it is rather than copied: for a caller that only reads
    // it, such as an encoder of a block held elsewhere. The header is kept as it is and the
    // pixels are memory's (a change to them changes memory); handed back as CreateOver's
    // memory is. FALSE (memory handed back at once, image invalid) for any other DIB or one
    // that memory cannot hold: CreateFromDIB reads those.
    bool CreateOverDib(CxImageMemory memory);
    // The packed DIB (GetDIB, GetSize) in a new moveable global memory block for the
    // clipboard, which the caller owns; null when the image is invalid or no block could be
    // made. The alpha plane is not carried.
    HANDLE CopyToHandle() const;
    // From pixels with 24 (B, G, R) or 32 (B, G, R, unused) bits per pixel, top row first,
    // stride bytes from one row to the next; the image gets dstBpp (24 or 32).
    bool CreateFromArray(const BYTE* pixels, DWORD width, DWORD height, DWORD srcBpp, long stride,
                         DWORD dstBpp);

    // Frames of multi-image formats (GIF, ICO, TIFF): the one to decode, and how many the
    // last decoded file held.
    long GetFrame() const { return m_frame; }
    void SetFrame(long frame) { m_frame = frame < 0 ? 0 : frame; }
    long GetNumFrames() const { return m_numFrames; }

    // Codec settings, kept by copies. JPEG quality 1 to 100 (default 90) also sets the
    // JPEG 2000 rate (100: lossless). PNG compression level 0 to 9 and the filters as
    // libpng's PNG_FILTER_* bits (0: libpng's choice).
    void SetJpegQuality(BYTE quality);
    BYTE GetJpegQuality() const { return m_jpegQuality; }
    void SetPngCompressionLevel(int level);
    int GetPngCompressionLevel() const { return m_pngLevel; }
    void SetPngFilters(int filters) { m_pngFilters = filters; }
    int GetPngFilters() const { return m_pngFilters; }

    // Decoding: from the file's current position; TRUE when the image holds the picture.
    bool Decode(CxFile* hFile, DWORD imagetype);
    bool Decode(FILE* hFile, DWORD imagetype);
    bool Decode(const BYTE* buffer, DWORD size, DWORD imagetype);
    bool Load(const wchar_t* filename, DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);
    // Encoding: at the file's current position. A format that holds fewer colours than the
    // image (GIF, WBMP, ...) gets a reduced copy; the image itself never changes.
    bool Encode(CxFile* hFile, DWORD imagetype);
    bool Encode(FILE* hFile, DWORD imagetype);
    // out becomes the file, written in its memory (a caller that encodes again and again
    // keeps its buffer); empty on failure.
    bool Encode(std::vector<BYTE>& out, DWORD imagetype);
    // buffer is malloc'ed for the caller, who frees it with FreeMemory.
    bool Encode(BYTE*& buffer, long& size, DWORD imagetype);
    static void FreeMemory(void* memblock);
    // Written atomically: a failure leaves an existing file as it was.
    bool Save(const wchar_t* filename, DWORD imagetype);

    // Why the last operation failed (empty after a success).
    const char* GetLastError() const { return m_lastError.c_str(); }

    static bool IsTypeSupported(DWORD imagetype);
    static const CxImageLimits& GetLimits();
    // Process-wide; set at start-up or by tests and fuzz targets before images are decoded.
    static void SetLimits(const CxImageLimits& limits);

protected:
    // For decoders: checks the limits, then makes the storage (as Create).
    // cleared false leaves the pixels undefined (see CreateForOverwrite).
    bool Allocate(DWORD width, DWORD height, DWORD bpp, bool alpha, bool cleared = true);
    // For decoders, before they allocate anything of their own: FALSE with a message when
    // the size is beyond the width, height or pixel limits.
    bool CheckSize(uint64_t width, uint64_t height);
    bool Fail(const std::string& message);
    void ClearError() { m_lastError.clear(); }
    void CopySettings(const CxImage& from);
    void TakePixels(CxImage& from);
    // Packed DIB bytes; the rows start at bitsOffset when it is not 0 (a file header's
    // offset), else right after the header, masks and palette.
    bool ReadDib(const BYTE* dib, size_t size, size_t bitsOffset);
    BITMAPINFOHEADER& Header();
    const BITMAPINFOHEADER& Header() const;

    DWORD m_type;
    long m_frame = 0;
    long m_numFrames = 0;

private:
    void UpdateResolutionFields();
    bool ReduceToPalette(DWORD nbit, bool errordiffusion, const RGBQUAD* ppal, DWORD npal);
    bool ReduceTo16(bool errordiffusion);

    // Grows without clearing: Allocate clears what needs it. A screen-sized picture's bytes
    // are large memory.
    template <class T> struct UnclearedAllocator : snap::LargeAllocator<T>
    {
        template <class U> struct rebind
        {
            using other = UnclearedAllocator<U>;
        };
        UnclearedAllocator() = default;
        template <class U> UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... Args> void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    // The packed DIB's bytes: the image's own, or lent memory (CreateOver), which every change
    // of size hands back first. A copy owns its bytes.
    class DibBytes
    {
    public:
        DibBytes() = default;
        DibBytes(size_t n, BYTE value) : m_own(n, value) {}
        DibBytes(const DibBytes& other);
        DibBytes& operator=(const DibBytes& other);
        DibBytes(DibBytes&&) = delete;
        DibBytes& operator=(DibBytes&&) = delete;
        ~DibBytes() { Release(); }

        BYTE* data() { return m_lent.data ? m_lent.data : m_own.data(); }
        const BYTE* data() const { return m_lent.data ? m_lent.data : m_own.data(); }
        size_t size() const { return m_lent.data ? m_lent.size : m_own.size(); }
        bool empty() const { return size() == 0; }
        void clear();
        void shrink_to_fit() { m_own.shrink_to_fit(); }
        void assign(size_t n, BYTE value);
        void resize(size_t n);
        void swap(DibBytes& other) noexcept;
        // Takes over memory (its whole size), handing back what was lent before.
        void Lend(CxImageMemory memory);

    private:
        void Release();
        static void CopyFrom(const DibBytes& other, std::vector<BYTE, UnclearedAllocator<BYTE>>& into);

        std::vector<BYTE, UnclearedAllocator<BYTE>> m_own;
        CxImageMemory m_lent;
    };

    DibBytes m_dib;
    bool m_topDown = false;
    std::vector<BYTE> m_alpha; // bottom row first, m_width bytes per row
    DWORD m_width = 0;
    DWORD m_height = 0;
    DWORD m_bpp = 0;
    DWORD m_effWidth = 0;
    DWORD m_numColors = 0;
    long m_xdpi = 96;
    long m_ydpi = 96;
    BYTE m_jpegQuality = 90;
    int m_pngLevel = 3;
    int m_pngFilters = 0x20; // PNG_FILTER_UP: with level 3 the best time at the smallest size for screenshots
    std::string m_lastError;
};
