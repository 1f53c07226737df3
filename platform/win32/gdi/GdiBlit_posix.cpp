// Bitmaps, DIB sections and the blits (BitBlt, StretchBlt, StretchDIBits, PatBlt) over the
// software raster; printer DCs take pictures through their page.
#include "platform/win32/gdi/Gdi.h"

#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/gdi/detail/GdiCalls.h"
#include "platform/win32/gdi/detail/GdiObjects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace snap::gdi
{
namespace
{
// The pixels of a blit rectangle: a negative size runs from the start pixel backwards, so
// (w - 1, 0, -w, h) covers the same pixels as (0, 0, w, h), mirrored.
RECT Extent(int x, int y, int w, int h)
{
    // Right and bottom are exclusive. With x = 3 and w = -4 the columns are 3, 2, 1 and 0, so the
    // result runs from 0 to 4; hence the + 1 on both edges.
    RECT r{x, y, x + w, y + h};
    if (w < 0)
        r = RECT{x + w + 1, r.top, x + 1, r.bottom};
    if (h < 0)
        r = RECT{r.left, y + h + 1, r.right, y + 1};
    return r;
}

// The pattern pixel of the DC's brush at a device point (0 where none paints).
uint32_t PatternAt(const Paint& paint, int x, int y)
{
    uint32_t pixel = 0;
    paint.At(x, y, pixel);
    return pixel;
}

} // namespace

// Monochrome pixels are held as 0xFFFFFF for 1 and 0 for 0. The top byte is masked off before
// comparing, because a colour pixel may carry alpha there while a COLORREF's pixel has 0.
uint32_t ToMono(uint32_t pixel, COLORREF background)
{
    return (pixel & 0xFFFFFF) == PixelOf(background) ? 0xFFFFFF : 0;
}

// Copies the source DC's rectangle (device coordinates) into an image; pixels outside its
// surface are absent.
bool ReadSource(DcObject& src, RECT r, Source& out)
{
    // The image always has the full size of r, so that Blit can index it without knowing how much
    // of r lay on the surface. r must not have negative sizes; StretchBlt gets it from Extent.
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    out.pixels.assign(size_t(out.width) * out.height, 0);
    out.present.assign(size_t(out.width) * out.height, 0);
    Surface* target = src.Target();
    out.mono = target && target->BitsPerPixel() == 1;
    const RECT inside = Intersect(r, SurfaceRect(src));
    // A rectangle wholly off the surface is no failure: the image stays absent throughout and Blit
    // leaves the destination alone.
    if (IsEmpty(inside))
        return true;
    PixelView view;
    // Begin works in surface coordinates, so the DC's origin is added here; row 0 of the view is
    // then inside.top.
    const RECT sr{inside.left + src.origin.x, inside.top + src.origin.y, inside.right + src.origin.x,
                  inside.bottom + src.origin.y};
    if (!target->Begin(sr, true, view))
        return false;
    for (int y = inside.top; y < inside.bottom; ++y)
    {
        // With r.top = -2 and inside.top = 0 the first row read lands in image row 2, and rows 0
        // and 1 stay absent.
        const size_t at = size_t(y - r.top) * out.width + (inside.left - r.left);
        std::memcpy(&out.pixels[at], view.Row(y - inside.top), size_t(inside.right - inside.left) * 4);
        std::memset(&out.present[at], 1, size_t(inside.right - inside.left));
    }
    target->End(sr, view, false);
    return true;
}

// The core of BitBlt, StretchBlt and StretchDIBits: dest rectangle (device coordinates,
// any sign of size) from source image rectangle (sx, sy, sw, sh in the image, any sign).
BOOL Blit(DcObject& dc, int x, int y, int w, int h, const Source* src, int sx, int sy, int sw, int sh,
          DWORD rop)
{
    // The operation index is bits 16 to 23, so SRCCOPY (0x00CC0020) gives 0xCC. The cast also
    // drops CAPTUREBLT, which lies above them.
    const BYTE code = static_cast<BYTE>(rop >> 16);
    const bool usesSource = Rop3UsesSource(code);
    if (usesSource && !src)
        return FALSE;
    // Returning here also keeps bw and bh above 0 for the divisions below.
    if (w == 0 || h == 0)
        return TRUE;
    // Two negative sizes cancel out: the picture is mirrored along an axis when just one of the
    // two is negative.
    const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    const RECT box = Extent(x, y, w, h);
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    // For a negative size the callers pass the far edge as the start: sx = 10 with sw = -10 gives
    // srcLeft = 0.
    const int srcLeft = std::min(sx, sx + sw), srcTop = std::min(sy, sy + sh);
    const int aw = std::abs(sw), ah = std::abs(sh);
    const Region visible = Visible(dc, Region(box));
    if (visible.Empty())
        return TRUE;
    const Paint paint = PaintOf(dc, dc.state.brush);
    const bool destMono = dc.Target()->BitsPerPixel() == 1;
    const uint32_t fore = PixelOf(dc.state.text), back = PixelOf(dc.state.background);
    // Where this holds, the operation yields the source pixel itself, so whole spans can be copied
    // without colour conversion, scaling or the brush.
    const bool plainCopy =
        code == 0xCC && src && !src->mono && !destMono && aw == bw && ah == bh && !mirrorX && !mirrorY;
    return Access(dc, visible,
                  [&](const PixelView& view, const RECT& vb)
                  {
                      for (const Region::Band& band : visible.Bands())
                          for (int py = band.top; py < band.bottom; ++py)
                          {
                              uint32_t* row = view.Row(py - vb.top);
                              int iy = 0;
                              if (usesSource)
                              {
                                  const int j = py - box.top;
                                  // Nearest-pixel scaling by integer division. With ah = 2 and bh
                                  // = 4 the rows 0 to 3 read source rows 0, 0, 1, 1, or 1, 1, 0, 0
                                  // when mirrored.
                                  iy = srcTop + (mirrorY ? bh - 1 - j : j) * ah / bh;
                              }
                              for (const auto& [x0, x1] : band.spans)
                              {
                                  if (plainCopy)
                                  {
                                      // The common capture path: straight rows, absent pixels kept.
                                      const int ix0 = srcLeft + (x0 - box.left);
                                      // A span that leaves the image or holds an absent pixel is
                                      // not copied whole; it falls through to the pixel loop,
                                      // which skips just the missing pixels.
                                      if (iy >= 0 && iy < src->height && ix0 >= 0 &&
                                          ix0 + (x1 - x0) <= src->width)
                                      {
                                          const size_t at = size_t(iy) * src->width + ix0;
                                          if (std::find(src->present.begin() + at,
                                                        src->present.begin() + at + (x1 - x0),
                                                        0) == src->present.begin() + at + (x1 - x0))
                                          {
                                              std::memcpy(row + (x0 - vb.left), &src->pixels[at],
                                                          size_t(x1 - x0) * 4);
                                              continue;
                                          }
                                      }
                                  }
                                  for (int px = x0; px < x1; ++px)
                                  {
                                      uint32_t s = 0;
                                      if (usesSource)
                                      {
                                          const int i = px - box.left;
                                          const int ix = srcLeft + (mirrorX ? bw - 1 - i : i) * aw / bw;
                                          // Skipping leaves the destination pixel as it was. A
                                          // source pixel that does not exist is not taken as
                                          // black, whatever the operation.
                                          if (ix < 0 || iy < 0 || ix >= src->width || iy >= src->height)
                                              continue;
                                          const size_t at = size_t(iy) * src->width + ix;
                                          if (!src->present[at])
                                              continue;
                                          s = src->pixels[at];
                                          // Source pixels are converted to the destination's kind
                                          // before the raster operation, so that it combines like
                                          // with like.
                                          if (src->mono && !destMono)
                                              s = (s & 0xFFFFFF) ? back : fore;
                                          else if (!src->mono && destMono)
                                              s = ToMono(s, dc.state.background);
                                      }
                                      uint32_t& d = row[px - vb.left];
                                      d = Rop3(code, PatternAt(paint, px, py), s, d);
                                      // Brings the result back to the two values a monochrome
                                      // surface holds. DSTINVERT turns 0xFFFFFF into 0xFF000000,
                                      // whose low 24 bits are 0, so it is stored as 0.
                                      if (destMono)
                                          d = (d & 0xFFFFFF) ? 0xFFFFFFu : 0u;
                                  }
                              }
                          }
                  })
               ? TRUE
               : FALSE;
}

namespace
{
// SRCCOPY of a rectangle of the same size that lies wholly inside a source surface of its
// own: rows go straight from the source's pixels into the destination's, with no image in
// between (every screen capture goes this way). False when the blit is not of that kind.
bool DirectCopy(DcObject& dc, int x, int y, int w, int h, DcObject& src, int sx, int sy, BOOL& result)
{
    // The return value says whether the blit was dealt with here, and result says whether it
    // succeeded; result counts only when true is returned.
    Surface* from = src.Target();
    Surface* to = dc.Target();
    // Two screen DCs read through one shared image, and window DCs may share a window's
    // pixels: between those the general path keeps the source apart.
    const bool apart = src.kind != dc.kind || src.kind == DcKind::Memory;
    // A copy within one surface is left to the general path, which reads the source into an image
    // first, so overlapping rectangles come out right. Negative sizes and monochrome surfaces need
    // its mirroring and colour conversion.
    if (w <= 0 || h <= 0 || !from || !to || from == to || !apart || from->BitsPerPixel() == 1 ||
        to->BitsPerPixel() == 1)
        return false;
    const RECT wanted{sx, sy, sx + w, sy + h};
    const RECT inside = Intersect(wanted, SurfaceRect(src));
    // Any part outside the source would have absent pixels, which this path has no means to mark.
    if (inside.left != wanted.left || inside.top != wanted.top || inside.right != wanted.right ||
        inside.bottom != wanted.bottom)
        return false;
    const Region visible = Visible(dc, Region(RECT{x, y, x + w, y + h}));
    result = TRUE;
    if (visible.Empty())
        return true;
    const RECT box = visible.Box();
    // Moves the visible box from destination to source coordinates. With x = 10, sx = 100 and
    // box.left = 15 the read starts at column 105, plus the source's origin. Clipped parts outside
    // the box are not read at all.
    const RECT sr{box.left - x + sx + src.origin.x, box.top - y + sy + src.origin.y,
                  box.right - x + sx + src.origin.x, box.bottom - y + sy + src.origin.y};
    // Into a top-down 32-bit DIB section the source may write the rows itself, without the
    // copy below.
    if (BitmapObject* bitmap = dc.kind == DcKind::Memory ? dc.state.bitmap : nullptr;
        bitmap && bitmap->dib && bitmap->topDown && bitmap->bpp == 32 && visible.Complexity() == SIMPLEREGION)
    {
        // ReadInto fills a whole rectangle, hence the condition that the visible region is a
        // single one; a clip of several would be painted over. The address counts rows from the
        // top, which holds for top-down sections alone.
        BYTE* first = bitmap->dibBits + size_t(box.top + dc.origin.y) * bitmap->dibStride +
                      size_t(box.left + dc.origin.x) * 4;
        // When the source declines, the copy below draws the same rectangle.
        if (from->ReadInto(sr, first, bitmap->dibStride))
            return true;
    }
    PixelView in;
    if (!from->Begin(sr, true, in))
    {
        result = FALSE;
        // Returns true although the copy failed, so that StretchBlt reports the failure instead of
        // trying the general path on the same source.
        return true;
    }
    result = Access(dc, visible,
                    [&](const PixelView& out, const RECT& vb)
                    {
                        for (const Region::Band& band : visible.Bands())
                            for (int py = band.top; py < band.bottom; ++py)
                            {
                                uint32_t* row = out.Row(py - vb.top);
                                // The two views start at different corners: the source's at box,
                                // the destination's at vb.
                                const uint32_t* line = in.Row(py - box.top);
                                // memmove: two DIB sections may share their caller's bits.
                                for (const auto& [x0, x1] : band.spans)
                                    std::memmove(row + (x0 - vb.left), line + (x0 - box.left),
                                                 size_t(x1 - x0) * 4);
                            }
                    })
                 ? TRUE
                 : FALSE;
    // Ends the source's access whether or not the destination could be drawn on.
    from->End(sr, in, false);
    return true;
}

// StretchDIBits onto a printer: the source rectangle (wholly inside the picture, upright
// rows) as one image scaled into dest. Only plain copies, without mirroring, exist there.
int PrintDib(DcObject& dc, const RECT& dest, const RECT& wanted, const RECT& upright, LONG dibW, LONG dibH,
             bool topDown, const BYTE* base, size_t stride, int bpp, const BYTE* colors, DWORD paletteSize,
             DWORD rop)
{
    // The returned line count is the source rectangle's height, as in the raster path, not the
    // height on paper.
    const int w = wanted.right - wanted.left, h = wanted.bottom - wanted.top;
    if (rop != SRCCOPY || dest.right <= dest.left || dest.bottom <= dest.top || w <= 0 || h <= 0 ||
        wanted.left < 0 || wanted.right > dibW || upright.top < 0 || upright.bottom > dibH)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const Region clip = Visible(dc, Region(dest));
    // A destination that is clipped away counts as printed in full.
    if (clip.Empty())
        return h;
    const auto row = [&](int j, uint32_t* out)
    {
        const int line = upright.top + j;
        const BYTE* in = base + (topDown ? size_t(line) : size_t(dibH - 1 - line)) * stride;
        if (bpp == 32)
            for (int i = 0; i < w; ++i)
            {
                uint32_t v;
                std::memcpy(&v, in + size_t(wanted.left + i) * 4, 4);
                // Drops the fourth byte, so alpha or leftover values in it do not reach the
                // printer.
                out[i] = v & 0xFFFFFF;
            }
        else if (bpp == 24)
            for (int i = 0; i < w; ++i)
            {
                const BYTE* p = in + size_t(wanted.left + i) * 3;
                out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            }
        else
            for (int i = 0; i < w; ++i)
            {
                const BYTE index = in[wanted.left + i];
                // An index beyond the colour table prints as 0 (black). The raster path of
                // StretchDIBits instead leaves the destination pixel unchanged.
                out[i] = index < paletteSize
                             ? uint32_t(colors[index * 4]) | uint32_t(colors[index * 4 + 1]) << 8 |
                                   uint32_t(colors[index * 4 + 2]) << 16
                             : 0;
            }
    };
    return dc.printer->PaintImage(dest, w, h, row, clip) ? h : 0;
}

} // namespace
} // namespace snap::gdi

using namespace snap::gdi;

// The bitmap has 32 bits whatever the DC holds, even a fresh memory DC with its monochrome bitmap.
// The DC is checked first, so a call with a bad handle does not use up a failure requested through
// FailNextGdiCreation.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    std::lock_guard guard(Lock());
    if (!DcOrFail(hdc))
        return nullptr;
    if (TakeBitmapFailure())
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(NewBitmap(width, height, 32)));
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    std::lock_guard guard(Lock());
    // A null DC is accepted, as the pixels come from the bitmap alone; a DC that is given must be
    // live.
    if (hdc && !DcOrFail(hdc))
        return 0;
    auto* b = Live<BitmapObject>(bitmap, ObjectType::Bitmap);
    if (!b || !info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
    {
        SetLastError(b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    // The query form: the sign of biHeight is kept as the caller's choice of row order, and a bit
    // count already set is kept too. Left at 0 it becomes 24 for 24-bit bitmaps and 32 for others,
    // monochrome ones included.
    if (!bits)
    {
        h.biWidth = b->width;
        h.biHeight = h.biHeight < 0 ? -b->height : b->height;
        h.biPlanes = 1;
        if (h.biBitCount == 0)
            h.biBitCount = static_cast<WORD>(b->bpp == 24 ? 24 : 32);
        h.biCompression = BI_RGB;
        // Rows are padded to 4 bytes. At width 5 and 24 bits a row has 120 bits: (120 + 31) / 32 *
        // 4 = 16 bytes.
        h.biSizeImage = static_cast<DWORD>((size_t(b->width) * h.biBitCount + 31) / 32 * 4 * b->height);
        return b->height;
    }
    const bool topDown = h.biHeight < 0;
    // The header must describe the bitmap's exact size: nothing is scaled or cropped, and part of
    // the rows is chosen through start and lines.
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth != b->width ||
        (topDown ? -h.biHeight : h.biHeight) != b->height)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int height = b->height;
    if (start >= UINT(height))
        return 0;
    const int count = int(std::min<UINT>(lines, UINT(height) - start));
    const size_t stride = (size_t(b->width) * h.biBitCount + 31) / 32 * 4;
    PixelView view;
    const RECT all{0, 0, b->width, height};
    if (!b->Begin(all, true, view))
        return 0;
    auto* out = static_cast<BYTE*>(bits);
    for (int i = 0; i < count; ++i)
    {
        // Output row i is DIB row start + i: from the bottom, or from the top when top-down.
        const int dibRow = int(start) + i;
        // With height 10 and start 0 the first row written is y = 9 for a bottom-up request and y
        // = 0 for a top-down one.
        const int y = topDown ? dibRow : height - 1 - dibRow;
        const uint32_t* in = view.Row(y);
        BYTE* row = out + stride * size_t(i);
        if (h.biBitCount == 32)
            std::memcpy(row, in, size_t(b->width) * 4);
        else
            for (int x = 0; x < b->width; ++x)
            {
                // Pixels are 0xRRGGBB values, so the bytes go out as blue, green, red. The padding
                // at the end of a 24-bit row is not written.
                row[x * 3] = BYTE(in[x]);
                row[x * 3 + 1] = BYTE(in[x] >> 8);
                row[x * 3 + 2] = BYTE(in[x] >> 16);
            }
    }
    b->End(all, view, false);
    return count;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    std::lock_guard guard(Lock());
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32))
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    BitmapObject* b = NewBitmap(width, height, int(bitsPerPixel));
    if (!b)
        return nullptr;
    if (bits)
    {
        const auto* in = static_cast<const BYTE*>(bits);
        // Rows of the input are padded to 2 bytes, unlike the 4 of a DIB: 17 monochrome pixels
        // take (17 + 15) / 16 * 2 = 4 bytes.
        const size_t stride = size_t((width * int(bitsPerPixel) + 15) / 16 * 2);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const BYTE* row = in + stride * y;
                // The leftmost pixel is the highest bit of its byte: x = 9 tests 0x40 in byte 1. A
                // 32-bit pixel is built from blue, green, red and the top byte, in that order.
                b->pixels[size_t(y) * width + x] =
                    bitsPerPixel == 1 ? ((row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u)
                                      : uint32_t(row[x * 4]) | uint32_t(row[x * 4 + 1]) << 8 |
                                            uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 3]) << 24;
            }
    }
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(b));
}

namespace
{
// CreateDIBSection's checks and object, over memory or, with null bits, over memory of its
// own (cleared).
HBITMAP MakeDibSection(const BITMAPINFO* info, BYTE* bits)
{
    // Callers hold the lock and have checked that info is not null.
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const bool fields = h.biCompression == BI_BITFIELDS && h.biBitCount == 32;
    if (fields)
    {
        // With BI_BITFIELDS the three masks follow the header, where a colour table would be. They
        // must match the layout of the layer's own pixels, as no conversion is done for others.
        const auto* masks = reinterpret_cast<const DWORD*>(info->bmiColors);
        if (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF)
            return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    }
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 ||
        (h.biBitCount != 24 && h.biBitCount != 32) || (h.biCompression != BI_RGB && !fields))
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    const LONG width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (width <= 0 || height <= 0 || width > kGdiMaxBitmapSide || height > kGdiMaxBitmapSide)
        return Fail<HBITMAP__>(width <= 0 || height <= 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    // Width 5 at 24 bits gives 15 bytes, rounded up to a stride of 16.
    const size_t stride = (size_t(width) * h.biBitCount / 8 + 3) & ~size_t(3);
    // Both sides may be within their limit and the whole still too large: 65536 x 65536 at 32 bits
    // would be 16 GiB, against a cap of 1 GiB.
    if (stride * size_t(height) > kGdiMaxBitmapBytes)
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    const bool own = !bits;
    BYTE* memory = own ? static_cast<BYTE*>(std::calloc(stride * size_t(height), 1)) : bits;
    if (!memory)
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bpp = h.biBitCount;
    bitmap->dib = true;
    bitmap->dibBits = memory;
    // Records who frees the pixels: memory from calloc belongs to the bitmap, bits passed in stay
    // the caller's.
    bitmap->ownsBits = own;
    bitmap->dibStride = stride;
    bitmap->topDown = h.biHeight < 0;
    bitmap->header = h;
    // The stored header is a plain BITMAPINFOHEADER even if the caller's was a longer form, and
    // the image size is computed here whatever the caller wrote there.
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biSizeImage = static_cast<DWORD>(stride * size_t(height));
    return reinterpret_cast<HBITMAP>(AddObject(std::move(bitmap)));
}
} // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    std::lock_guard guard(Lock());
    // Cleared before any check, so that a failed call leaves null in *bits and not an old pointer.
    if (bits)
        *bits = nullptr;
    if (hdc && !LiveDc(hdc))
        return Fail<HBITMAP__>();
    if (!info || usage != DIB_RGB_COLORS || section)
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    HBITMAP bitmap = MakeDibSection(info, nullptr);
    // The pointer given out is the bitmap's own memory, so it lasts as long as the bitmap does.
    if (bitmap && bits)
        *bits = Live<BitmapObject>(bitmap, ObjectType::Bitmap)->dibBits;
    return bitmap;
}

namespace snap
{
HBITMAP CreateDIBSectionOnBits(const BITMAPINFO* info, void* bits)
{
    std::lock_guard guard(gdi::Lock());
    // Null bits must be refused here: MakeDibSection would take them as a request to allocate
    // memory of its own.
    if (!info || !bits)
        return gdi::Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    return MakeDibSection(info, static_cast<BYTE*>(bits));
}
} // namespace snap

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    // Source and destination get the same size, sign included, so a negative size selects the
    // pixels backwards on both sides and mirrors nothing.
    return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                DWORD rop)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(dest);
    if (!dc)
        return FALSE;
    const BYTE code = static_cast<BYTE>(rop >> 16);
    // Operations without a source do not look at the source handle, which may then be null or
    // stale.
    if (!Rop3UsesSource(code))
        return Blit(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
    DcObject* src = RasterDcOrFail(source);
    if (!src)
        return FALSE;
    BOOL copied = FALSE;
    // The equal sizes rule out scaling; DirectCopy checks the rest and leaves copied unused when
    // it returns false.
    if (code == 0xCC && width == sw && height == sh &&
        DirectCopy(*dc, x, y, width, height, *src, sx, sy, copied))
        return copied;
    Source image;
    const RECT r = Extent(sx, sy, sw, sh);
    if (!ReadSource(*src, r, image))
        return FALSE;
    // The image begins at its own (0, 0), so sx and sy are replaced here. A source of sx = 9, sw =
    // -10 is read as columns 0 to 9 and passed on as start 10 with size -10, which keeps the
    // mirroring.
    return Blit(*dc, x, y, width, height, &image, sw < 0 ? image.width : 0, sh < 0 ? image.height : 0, sw, sh,
                rop);
}

int SetStretchBltMode(HDC hdc, int mode)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(dc->state.stretchMode, mode);
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    std::lock_guard guard(Lock());
    // Printer DCs are let through here, unlike in StretchBlt and PatBlt, and branch off to
    // PrintDib below.
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return 0;
    if (!info || !bits || usage != DIB_RGB_COLORS)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    const LONG dibW = h.biWidth, dibH = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || (bpp != 8 && bpp != 24 && bpp != 32) ||
        (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && bpp == 32)) || dibW <= 0 ||
        dibH <= 0 || dibW > kGdiMaxBitmapSide || dibH > kGdiMaxBitmapSide)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool topDown = h.biHeight < 0;
    const size_t stride = (size_t(dibW) * bpp / 8 + 3) & ~size_t(3);
    const auto* colors = reinterpret_cast<const BYTE*>(info->bmiColors);
    // A biClrUsed of 0 or above 256 is taken as a full table of 256 entries. Formats other than
    // 8-bit have no table here.
    const DWORD paletteSize = bpp == 8 ? (h.biClrUsed && h.biClrUsed <= 256 ? h.biClrUsed : 256) : 0;
    // The source rectangle as rows of the picture seen upright.
    const RECT wanted = Normalised(RECT{sx, sy, sx + sw, sy + sh});
    RECT upright = wanted;
    if (!topDown)
    {
        // sy counts from the bottom row in a bottom-up DIB. With dibH = 100, the source rows 0 to
        // 10 are the upright rows 90 to 100.
        upright.top = dibH - wanted.bottom;
        upright.bottom = dibH - wanted.top;
    }
    if (dc->printer)
        return PrintDib(*dc, RECT{x, y, x + width, y + height}, wanted, upright, dibW, dibH, topDown,
                        static_cast<const BYTE*>(bits), stride, bpp, colors, paletteSize, rop);
    Source image;
    image.width = wanted.right - wanted.left;
    image.height = wanted.bottom - wanted.top;
    if (image.width <= 0 || image.height <= 0)
        return 0;
    image.pixels.assign(size_t(image.width) * image.height, 0);
    image.present.assign(size_t(image.width) * image.height, 0);
    const auto* base = static_cast<const BYTE*>(bits);
    for (int j = 0; j < image.height; ++j)
    {
        const int row = upright.top + j;
        // Rows and columns outside the DIB are not read and stay absent, so the destination keeps
        // its pixels there.
        if (row < 0 || row >= dibH)
            continue;
        const BYTE* line = base + (topDown ? size_t(row) : size_t(dibH - 1 - row)) * stride;
        for (int i = 0; i < image.width; ++i)
        {
            const int col = wanted.left + i;
            if (col < 0 || col >= dibW)
                continue;
            uint32_t v = 0;
            // Unlike the printer path this keeps the top byte, since raster operations work on all
            // 32 bits.
            if (bpp == 32)
                std::memcpy(&v, line + size_t(col) * 4, 4);
            else if (bpp == 24)
                v = uint32_t(line[col * 3]) | uint32_t(line[col * 3 + 1]) << 8 |
                    uint32_t(line[col * 3 + 2]) << 16;
            else
            {
                const BYTE index = line[col];
                if (index >= paletteSize)
                    continue;
                v = uint32_t(colors[index * 4]) | uint32_t(colors[index * 4 + 1]) << 8 |
                    uint32_t(colors[index * 4 + 2]) << 16;
            }
            image.pixels[size_t(j) * image.width + i] = v;
            image.present[size_t(j) * image.width + i] = 1;
        }
    }
    if (!Blit(*dc, x, y, width, height, &image, sw < 0 ? image.width : 0, sh < 0 ? image.height : 0, sw, sh,
              rop))
        return 0;
    // Counts the lines of the source rectangle, also when parts of it were absent or clipped, not
    // the lines drawn.
    return image.height;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    // There is no source DC to read from, so an operation that needs one is refused before Blit,
    // which would return FALSE without setting an error.
    if (Rop3UsesSource(static_cast<BYTE>(rop >> 16)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Blit(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}
