/*
 * Keeps an image as one DIB block (header, palette, rows) plus a separate alpha plane with one
 * byte per pixel, and gives access to its pixels, palette and settings. The block is either memory
 * of its own or memory lent by a caller, which is handed back through the lender's release
 * function. Creating an image drops the old one first, then checks limits shared by all images,
 * and only then sets the size members that the accessors rely on. Those members repeat what the
 * header says, so both must change together. Rows are numbered from the bottom, whichever way they
 * are stored.
 */
#include "platform/cximage/CxImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// One set for the whole program, read without a lock by each allocation. A change affects later
// allocations, not images that already exist.
CxImageLimits g_limits;

long PelsPerMeterFromDpi(long dpi)
{
    // An inch is 0.0254 m, so 96 dpi gives 3779.5 and is stored as 3780.
    return static_cast<long>(std::lround(dpi * 10000.0 / 254.0));
}
} // namespace

// A copy gets bytes of its own even when the source uses lent memory, so the lender's release
// function stays with one holder.
CxImage::DibBytes::DibBytes(const DibBytes& other)
{
    CopyFrom(other, m_own);
}

CxImage::DibBytes& CxImage::DibBytes::operator=(const DibBytes& other)
{
    if (this != &other)
    {
        // The copy is made before anything is released: if memory runs out here, the exception
        // leaves the old bytes in place.
        decltype(m_own) copy;
        CopyFrom(other, copy);
        Release();
        m_own.swap(copy);
    }
    return *this;
}

void CxImage::DibBytes::CopyFrom(const DibBytes& other, std::vector<BYTE, UnclearedAllocator<BYTE>>& into)
{
    // Sized uncleared, then one memcpy: copied from the range, the allocator's construct
    // made it a loop of single bytes.
    into.resize(other.size());
    if (!into.empty())
        std::memcpy(into.data(), other.data(), into.size());
}

void CxImage::DibBytes::Release()
{
    // m_lent is emptied before the callback runs, so a second Release finds nothing and the memory
    // is handed back once.
    CxImageMemory lent = std::exchange(m_lent, CxImageMemory{});
    if (lent.data && lent.release)
        lent.release(lent.data);
}

void CxImage::DibBytes::clear()
{
    Release();
    m_own.clear();
}

void CxImage::DibBytes::assign(size_t n, BYTE value)
{
    Release();
    m_own.assign(n, value);
}

// Lent bytes are not carried over: they go back to the lender and only m_own is sized. Bytes it
// gains are uncleared.
void CxImage::DibBytes::resize(size_t n)
{
    Release();
    m_own.resize(n);
}

// Lent memory changes hands together with the duty to release it; no bytes are copied, so pointers
// into either block stay good but belong to the other object.
void CxImage::DibBytes::swap(DibBytes& other) noexcept
{
    m_own.swap(other.m_own);
    std::swap(m_lent, other.m_lent);
}

void CxImage::DibBytes::Lend(CxImageMemory memory)
{
    Release();
    m_own.clear();
    m_own.shrink_to_fit();
    m_lent = std::move(memory);
}

CxImage::CxImage(DWORD imagetype) : m_type(imagetype) {}

// A constructor cannot return Copy's result: when memory runs out, the new image is empty and
// m_lastError tells why.
CxImage::CxImage(const CxImage& src) : m_type(src.m_type)
{
    Copy(src);
}

CxImage::CxImage(CxImage&& src) noexcept : m_type(src.m_type)
{
    Transfer(src);
}

CxImage& CxImage::operator=(const CxImage& src)
{
    if (this != &src)
        Copy(src);
    return *this;
}

CxImage& CxImage::operator=(CxImage&& src) noexcept
{
    if (this != &src)
        Transfer(src);
    return *this;
}

CxImage::~CxImage() = default;

const CxImageLimits& CxImage::GetLimits()
{
    return g_limits;
}

void CxImage::SetLimits(const CxImageLimits& limits)
{
    g_limits = limits;
}

bool CxImage::Fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

// Needs a block that holds at least the header; callers test m_dib or have just filled it. The
// reference dies when the block is replaced.
BITMAPINFOHEADER& CxImage::Header()
{
    return *reinterpret_cast<BITMAPINFOHEADER*>(m_dib.data());
}

const BITMAPINFOHEADER& CxImage::Header() const
{
    return *reinterpret_cast<const BITMAPINFOHEADER*>(m_dib.data());
}

// The old image is given up before any check, so a failure leaves an empty image. With cleared
// false the pixels hold arbitrary bytes, while header, palette and row padding are still defined.
bool CxImage::Allocate(DWORD width, DWORD height, DWORD bpp, bool alpha, bool cleared)
{
    Destroy();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail("unsupported colour depth " + std::to_string(bpp));
    if (width == 0 || height == 0)
        return Fail("the image has no pixels");
    if (!CheckSize(width, height))
        return false;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) /
    // 32 * 4 gives 16 bytes.
    uint64_t eff = (uint64_t(width) * bpp + 31) / 32 * 4;
    uint64_t colors = bpp <= 8 ? (uint64_t(1) << bpp) : 0;
    uint64_t bytes = sizeof(BITMAPINFOHEADER) + colors * 4 + eff * height;
    if (alpha)
        bytes += uint64_t(width) * height;
    // The sums are done in 64 bits so that they can be compared before narrowing. The 32-bit bound
    // also keeps m_effWidth * height below from wrapping.
    if (bytes > g_limits.maxBytes || bytes > 0xFFFFFFFFull)
        return Fail("the image needs more memory than allowed (" + std::to_string(bytes) + " bytes)");
    try
    {
        const size_t header = static_cast<size_t>(sizeof(BITMAPINFOHEADER) + colors * 4);
        if (cleared)
            m_dib.assign(static_cast<size_t>(header + eff * height), 0);
        else
        {
            m_dib.resize(static_cast<size_t>(header + eff * height));
            std::memset(m_dib.data(), 0, header);
            // The padding is stored (clipboard, files of the DIB) but written by nobody.
            const size_t used = (size_t(width) * bpp + 7) / 8;
            // In a 16-byte row of 5 pixels at 24 bits, 15 bytes are used and the last one is
            // cleared here.
            if (used < eff)
                for (DWORD y = 0; y < height; ++y)
                    std::memset(m_dib.data() + header + eff * y + used, 0, static_cast<size_t>(eff - used));
        }
        if (alpha)
            m_alpha.assign(static_cast<size_t>(uint64_t(width) * height), 255);
    }
    catch (const std::bad_alloc&)
    {
        // The DIB may already exist when the alpha plane fails, so both are dropped; the size
        // members are still 0 from Destroy.
        m_dib.clear();
        m_alpha.clear();
        return Fail("out of memory");
    }
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    m_effWidth = static_cast<DWORD>(eff);
    m_numColors = static_cast<DWORD>(colors);
    BITMAPINFOHEADER& h = Header();
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = m_effWidth * height;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    UpdateResolutionFields();
    // Must come after the members and the header are set, because SetPalette checks m_bpp and
    // finds the palette through m_numColors.
    if (bpp <= 8)
        SetGrayPalette();
    m_lastError.clear();
    return true;
}

// Sizes equal to a limit pass. The product is only computed once both sides are within their own
// limits.
bool CxImage::CheckSize(uint64_t width, uint64_t height)
{
    if (width > g_limits.maxWidth || height > g_limits.maxHeight || width * height > g_limits.maxPixels)
        return Fail("the image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                    ")");
    return true;
}

bool CxImage::Create(DWORD width, DWORD height, DWORD bpp, DWORD imagetype)
{
    if (!Allocate(width, height, bpp, false))
        return false;
    m_type = imagetype;
    return true;
}

// The caller must write every pixel before the image is read.
bool CxImage::CreateForOverwrite(DWORD width, DWORD height, DWORD bpp, DWORD imagetype)
{
    if (!Allocate(width, height, bpp, false, false))
        return false;
    m_type = imagetype;
    return true;
}

// Counts a header and 32-bit rows, which need neither palette nor padding: 100 x 50 pixels take 40
// + 20000 = 20040 bytes. An answer of 0 means that the size is not allowed.
size_t CxImage::DibSizeOver(DWORD width, DWORD height)
{
    if (width == 0 || height == 0 || width > g_limits.maxWidth || height > g_limits.maxHeight ||
        uint64_t(width) * height > g_limits.maxPixels)
        return 0;
    const uint64_t bytes = sizeof(BITMAPINFOHEADER) + uint64_t(width) * 4 * height;
    return bytes > g_limits.maxBytes || bytes > 0xFFFFFFFFull ? 0 : static_cast<size_t>(bytes);
}

// Takes charge of the memory in every case: on failure it is released here, so the caller must not
// release it again. Pixel bytes already in the memory stay as they are.
bool CxImage::CreateOver(DWORD width, DWORD height, CxImageMemory memory)
{
    Destroy();
    const size_t bytes = DibSizeOver(width, height);
    if (bytes == 0 || !memory.data || memory.size < bytes)
    {
        if (memory.data && memory.release)
            memory.release(memory.data);
        if (width == 0 || height == 0)
            return Fail("the image has no pixels");
        // DibSizeOver tells no reason, so CheckSize runs again to find it. If it fails, its own
        // message stands and the second Fail is skipped; if it passes, the byte limit was the
        // cause.
        return bytes == 0 ? CheckSize(width, height) && Fail("the image needs more memory than allowed")
                          : Fail("the memory cannot hold the image");
    }
    // The DIB is exactly its header and rows, whatever is left of the memory.
    memory.size = bytes;
    m_dib.Lend(std::move(memory));
    m_topDown = true;
    m_width = width;
    m_height = height;
    m_bpp = 32;
    m_effWidth = width * 4;
    m_numColors = 0;
    m_type = CXIMAGE_FORMAT_UNKNOWN;
    m_xdpi = m_ydpi = 96;
    BITMAPINFOHEADER& h = Header();
    // Lent memory may hold anything, so the fields not set below are zeroed here.
    h = BITMAPINFOHEADER{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = static_cast<LONG>(width);
    // A negative height is how a DIB says that its first stored row is the top one; it has to
    // agree with m_topDown.
    h.biHeight = -static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = m_effWidth * height;
    UpdateResolutionFields();
    m_lastError.clear();
    return true;
}

// Frees the pixels, or hands lent memory back, and zeroes the size. Type, codec settings,
// resolution and the last error survive, so a following Allocate still uses the resolution set
// earlier.
bool CxImage::Destroy()
{
    m_topDown = false;
    m_dib.clear();
    m_dib.shrink_to_fit();
    m_alpha.clear();
    m_alpha.shrink_to_fit();
    m_width = m_height = m_bpp = m_effWidth = m_numColors = 0;
    return true;
}

// Resolution and frame count are left out: Copy sets them itself, and Transfer gets them through
// TakePixels.
void CxImage::CopySettings(const CxImage& from)
{
    m_type = from.m_type;
    m_frame = from.m_frame;
    m_jpegQuality = from.m_jpegQuality;
    m_pngLevel = from.m_pngLevel;
    m_pngFilters = from.m_pngFilters;
}

// Without copypixels this image still loses its own pixels and takes over only the settings. When
// memory runs out it ends up empty, not half copied.
bool CxImage::Copy(const CxImage& src, bool copypixels, bool copyalpha)
{
    if (this == &src)
        return true;
    CopySettings(src);
    m_numFrames = src.m_numFrames;
    m_xdpi = src.m_xdpi;
    m_ydpi = src.m_ydpi;
    m_lastError = src.m_lastError;
    if (!copypixels)
    {
        Destroy();
        return true;
    }
    try
    {
        m_dib = src.m_dib;
        m_alpha = copyalpha ? src.m_alpha : std::vector<BYTE>();
    }
    catch (const std::bad_alloc&)
    {
        Destroy();
        return Fail("out of memory");
    }
    // The rows were copied in their stored order, so the flag must go along with them.
    m_topDown = src.m_topDown;
    m_width = src.m_width;
    m_height = src.m_height;
    m_bpp = src.m_bpp;
    m_effWidth = src.m_effWidth;
    m_numColors = src.m_numColors;
    return true;
}

// After the swaps, from holds this image's old pixels, and the closing Destroy frees them. from
// must be another image, or that Destroy would wipe the pixels just taken. Type, codec settings
// and last error are not touched.
void CxImage::TakePixels(CxImage& from)
{
    m_dib.swap(from.m_dib);
    m_alpha.swap(from.m_alpha);
    m_topDown = from.m_topDown;
    m_width = from.m_width;
    m_height = from.m_height;
    m_bpp = from.m_bpp;
    m_effWidth = from.m_effWidth;
    m_numColors = from.m_numColors;
    m_xdpi = from.m_xdpi;
    m_ydpi = from.m_ydpi;
    m_numFrames = from.m_numFrames;
    from.Destroy();
}

void CxImage::Transfer(CxImage& from)
{
    if (this == &from)
        return;
    CopySettings(from);
    m_lastError = from.m_lastError;
    TakePixels(from);
}

DWORD CxImage::GetColorType() const
{
    if (!IsValid())
        return 0;
    // Alpha is tested first, so an 8-bit image with an alpha plane reports COLORTYPE_ALPHA and not
    // its palette.
    if (AlphaIsValid())
        return COLORTYPE_ALPHA;
    return m_bpp <= 8 ? COLORTYPE_PALETTE : COLORTYPE_COLOR;
}

BYTE* CxImage::GetBits(DWORD row)
{
    if (m_dib.empty() || row >= m_height)
        return nullptr;
    // Row 0 is the bottom row. In a top-down image of height 10 it is stored last, as row 9.
    const size_t stored = m_topDown ? size_t(m_height - 1 - row) : size_t(row);
    return m_dib.data() + sizeof(BITMAPINFOHEADER) + m_numColors * 4 + stored * m_effWidth;
}

const BYTE* CxImage::GetBits(DWORD row) const
{
    return const_cast<CxImage*>(this)->GetBits(row);
}

// Points to the first row as stored, which in a top-down image is the top row and so differs from
// GetBits(0).
BYTE* CxImage::GetDIBBits()
{
    return m_dib.empty() ? nullptr : m_dib.data() + sizeof(BITMAPINFOHEADER) + m_numColors * 4;
}

const BYTE* CxImage::GetDIBBits() const
{
    return const_cast<CxImage*>(this)->GetDIBBits();
}

void CxImage::UpdateResolutionFields()
{
    // Without a DIB the values stay in m_xdpi and m_ydpi, and the next Allocate writes them into
    // its header.
    if (m_dib.empty())
        return;
    Header().biXPelsPerMeter = PelsPerMeterFromDpi(m_xdpi);
    Header().biYPelsPerMeter = PelsPerMeterFromDpi(m_ydpi);
}

void CxImage::SetXDPI(long dpi)
{
    if (dpi < 1)
        return;
    m_xdpi = dpi;
    UpdateResolutionFields();
}

void CxImage::SetYDPI(long dpi)
{
    if (dpi < 1)
        return;
    m_ydpi = dpi;
    UpdateResolutionFields();
}

RGBQUAD* CxImage::GetPalette()
{
    if (m_dib.empty() || m_numColors == 0)
        return nullptr;
    return reinterpret_cast<RGBQUAD*>(m_dib.data() + sizeof(BITMAPINFOHEADER));
}

const RGBQUAD* CxImage::GetPalette() const
{
    return const_cast<CxImage*>(this)->GetPalette();
}

RGBQUAD CxImage::GetPaletteColor(BYTE index) const
{
    const RGBQUAD* pal = GetPalette();
    if (!pal || index >= m_numColors)
        return RGBQUAD{0, 0, 0, 0};
    return pal[index];
}

// When n differs from the present count, colors must not point into this image's own palette: that
// block is freed before the colors are read. Pointers from GetBits and GetPalette go stale then
// too.
bool CxImage::SetPalette(const RGBQUAD* colors, DWORD n)
{
    if (m_dib.empty() || m_bpp > 8 || !colors || n == 0 || n > (1u << m_bpp))
        return false;
    if (n != m_numColors)
    {
        // The rows follow the palette, so a palette of another size moves them.
        size_t oldOffset = sizeof(BITMAPINFOHEADER) + m_numColors * 4;
        DibBytes dib(sizeof(BITMAPINFOHEADER) + n * 4 + size_t(m_effWidth) * m_height, 0);
        std::memcpy(dib.data(), m_dib.data(), sizeof(BITMAPINFOHEADER));
        // Going from 256 to 16 colors at 8 bits moves the rows from offset 40 + 1024 = 1064 to 40
        // + 64 = 104.
        std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER) + n * 4, m_dib.data() + oldOffset,
                    size_t(m_effWidth) * m_height);
        m_dib.swap(dib);
        m_numColors = n;
        // In a DIB header, 0 stands for the full palette of the colour depth.
        Header().biClrUsed = n == (1u << m_bpp) ? 0 : n;
    }
    RGBQUAD* pal = GetPalette();
    for (DWORD i = 0; i < n; ++i)
    {
        pal[i] = colors[i];
        pal[i].rgbReserved = 0;
    }
    return true;
}

bool CxImage::SetPaletteColor(BYTE index, RGBQUAD color)
{
    RGBQUAD* pal = GetPalette();
    if (!pal || index >= m_numColors)
        return false;
    color.rgbReserved = 0;
    pal[index] = color;
    return true;
}

void CxImage::SetGrayPalette()
{
    if (m_dib.empty() || m_bpp > 8)
        return;
    DWORD n = 1u << m_bpp;
    std::vector<RGBQUAD> pal(n);
    for (DWORD i = 0; i < n; ++i)
    {
        // Spreads the entries evenly from black to white: 4 bits give steps of 17, so entry 3 is
        // 51, and 1 bit gives 0 and 255.
        BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
        pal[i] = RGBQUAD{v, v, v, 0};
    }
    SetPalette(pal.data(), n);
}

// Judges the palette entries, whether or not a pixel uses them. An image without a palette answers
// false even if its pixels are all grey.
bool CxImage::IsGrayScale() const
{
    const RGBQUAD* pal = GetPalette();
    if (!pal)
        return false;
    for (DWORD i = 0; i < m_numColors; ++i)
        if (pal[i].rgbRed != pal[i].rgbGreen || pal[i].rgbGreen != pal[i].rgbBlue)
            return false;
    return true;
}

bool CxImage::IsInside(long x, long y) const
{
    return IsValid() && x >= 0 && y >= 0 && x < static_cast<long>(m_width) && y < static_cast<long>(m_height);
}

BYTE CxImage::GetPixelIndex(long x, long y) const
{
    // The 0 given here cannot be told from a real index 0, so callers who care test the position
    // first.
    if (!IsInside(x, y) || m_bpp > 8)
        return 0;
    const BYTE* row = GetBits(static_cast<DWORD>(y));
    switch (m_bpp)
    {
    case 8:
        return row[x];
    case 4:
        // The left pixel of a pair sits in the high half: x = 5 is the low half of byte 2.
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

void CxImage::SetPixelIndex(long x, long y, BYTE index)
{
    if (!IsInside(x, y) || m_bpp > 8)
        return;
    BYTE* row = GetBits(static_cast<DWORD>(y));
    switch (m_bpp)
    {
    case 8:
        row[x] = index;
        break;
    case 4:
        if (x & 1)
            row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0x0F) | (index << 4));
        break;
    default:
    {
        // Only this pixel's bit may change, as the byte holds seven neighbours: x = 10 gives mask
        // 0x20 in byte 1.
        BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = (index & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        break;
    }
    }
}

RGBQUAD CxImage::GetPixelColor(long x, long y, bool bGetAlpha) const
{
    RGBQUAD c{0, 0, 0, 0};
    if (!IsInside(x, y))
        return c;
    const BYTE* row = GetBits(static_cast<DWORD>(y));
    switch (m_bpp)
    {
    case 32:
    case 24:
    {
        const BYTE* p = row + size_t(x) * (m_bpp / 8);
        c = RGBQUAD{p[0], p[1], p[2], 0};
        break;
    }
    case 16:
    {
        WORD v = static_cast<WORD>(row[2 * x] | (row[2 * x + 1] << 8));
        // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 255 and
        // 16 becomes 132, where a plain shift would end at 248.
        auto expand = [](unsigned f) { return static_cast<BYTE>((f << 3) | (f >> 2)); };
        c = RGBQUAD{expand(v & 31), expand((v >> 5) & 31), expand((v >> 10) & 31), 0};
        break;
    }
    default:
        // An index beyond a shortened palette comes out as black.
        c = GetPaletteColor(GetPixelIndex(x, y));
        c.rgbReserved = 0;
        break;
    }
    if (bGetAlpha)
        c.rgbReserved = AlphaIsValid() ? m_alpha[size_t(y) * m_width + x] : 255;
    return c;
}

// Picks the entry with the smallest squared distance over blue, green and red. Of equally near
// entries the lowest index wins, and an exact match ends the search.
BYTE CxImage::GetNearestIndex(RGBQUAD color) const
{
    const RGBQUAD* pal = GetPalette();
    if (!pal)
        return 0;
    long best = -1;
    BYTE bestIndex = 0;
    for (DWORD i = 0; i < m_numColors; ++i)
    {
        long db = long(pal[i].rgbBlue) - color.rgbBlue;
        long dg = long(pal[i].rgbGreen) - color.rgbGreen;
        long dr = long(pal[i].rgbRed) - color.rgbRed;
        long d = db * db + dg * dg + dr * dr;
        if (best < 0 || d < best)
        {
            best = d;
            bestIndex = static_cast<BYTE>(i);
            if (d == 0)
                break;
        }
    }
    return bestIndex;
}

void CxImage::SetPixelColor(long x, long y, RGBQUAD c, bool bSetAlpha)
{
    if (!IsInside(x, y))
        return;
    BYTE* row = GetBits(static_cast<DWORD>(y));
    switch (m_bpp)
    {
    case 32:
    case 24:
    {
        BYTE* p = row + size_t(x) * (m_bpp / 8);
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
        break;
    }
    case 16:
    {
        // Five bits per channel, blue lowest; the lower three bits are lost. 132 is stored as 16,
        // which GetPixelColor expands to 132 again.
        WORD v = static_cast<WORD>((c.rgbBlue >> 3) | ((c.rgbGreen >> 3) << 5) | ((c.rgbRed >> 3) << 10));
        row[2 * x] = static_cast<BYTE>(v & 0xFF);
        row[2 * x + 1] = static_cast<BYTE>(v >> 8);
        break;
    }
    default:
        SetPixelIndex(x, y, GetNearestIndex(c));
        break;
    }
    if (bSetAlpha && AlphaIsValid())
        m_alpha[size_t(y) * m_width + x] = c.rgbReserved;
}

void CxImage::SetPixelColor(long x, long y, COLORREF color)
{
    // A COLORREF carries no alpha, so the pixel's alpha is left as it is.
    SetPixelColor(x, y, RGBQUAD{GetBValue(color), GetGValue(color), GetRValue(color), 0}, false);
}

// An existing alpha plane keeps its values; a new one starts opaque. On failure the pixels remain
// usable without alpha.
bool CxImage::AlphaCreate()
{
    if (!IsValid())
        return false;
    if (AlphaIsValid())
        return true;
    // The byte limit covers DIB and alpha plane together, as in Allocate.
    uint64_t bytes = m_dib.size() + uint64_t(m_width) * m_height;
    if (bytes > g_limits.maxBytes)
        return Fail("the alpha channel needs more memory than allowed");
    try
    {
        m_alpha.assign(size_t(m_width) * m_height, 255);
    }
    catch (const std::bad_alloc&)
    {
        return Fail("out of memory");
    }
    return true;
}

void CxImage::AlphaDelete()
{
    m_alpha.clear();
    m_alpha.shrink_to_fit();
}

BYTE CxImage::AlphaGet(long x, long y) const
{
    // 0 also means fully transparent, so only AlphaIsValid tells a missing plane from a
    // transparent pixel.
    if (!AlphaIsValid() || !IsInside(x, y))
        return 0;
    return m_alpha[size_t(y) * m_width + x];
}

void CxImage::AlphaSet(long x, long y, BYTE level)
{
    if (AlphaIsValid() && IsInside(x, y))
        m_alpha[size_t(y) * m_width + x] = level;
}

void CxImage::AlphaSet(BYTE level)
{
    if (AlphaIsValid())
        std::fill(m_alpha.begin(), m_alpha.end(), level);
}

BYTE* CxImage::AlphaGetPointer(long x, long y)
{
    if (!AlphaIsValid() || !IsInside(x, y))
        return nullptr;
    // The rest of the row follows byte by byte, m_width - x values counting this one.
    return m_alpha.data() + size_t(y) * m_width + x;
}

const BYTE* CxImage::AlphaGetPointer(long x, long y) const
{
    return const_cast<CxImage*>(this)->AlphaGetPointer(x, y);
}

void CxImage::SetJpegQuality(BYTE quality)
{
    m_jpegQuality = std::clamp<BYTE>(quality, 1, 100);
}

void CxImage::SetPngCompressionLevel(int level)
{
    m_pngLevel = std::clamp(level, 0, 9);
}

// The first row of the array becomes the top row of the image. pixels must not lie inside this
// image, because Allocate frees the old block before the rows are read.
bool CxImage::CreateFromArray(const BYTE* pixels, DWORD width, DWORD height, DWORD srcBpp, long stride,
                              DWORD dstBpp)
{
    if (!pixels || (srcBpp != 24 && srcBpp != 32) || (dstBpp != 24 && dstBpp != 32))
        return Fail("unsupported pixel layout");
    // A negative stride is for arrays stored bottom row first; its size counts here. 100 pixels at
    // 24 bits need at least 300.
    if (std::labs(stride) < static_cast<long>(uint64_t(width) * (srcBpp / 8)))
        return Fail("the row stride is shorter than a row");
    if (!Allocate(width, height, dstBpp, false))
        return false;
    DWORD sstep = srcBpp / 8, dstep = dstBpp / 8;
    for (DWORD y = 0; y < height; ++y)
    {
        // With a negative stride, pixels points to the top row, which lies last in memory, and
        // each step goes back.
        const BYTE* s = pixels + long(y) * stride;
        BYTE* d = GetBits(height - 1 - y);
        if (sstep == dstep)
        {
            std::memcpy(d, s, size_t(width) * sstep);
            // The source's fourth byte is not taken as alpha; it is zeroed, as it is when 24-bit
            // rows are widened.
            if (dstep == 4)
                for (DWORD x = 0; x < width; ++x)
                    d[4 * x + 3] = 0;
            continue;
        }
        for (DWORD x = 0; x < width; ++x, s += sstep, d += dstep)
        {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (dstep == 4)
                d[3] = 0;
        }
    }
    return true;
}
