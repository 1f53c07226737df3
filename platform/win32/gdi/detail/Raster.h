// The software raster under the GDI stand-in: 32-bit pixel views, the raster operations,
// regions as y-banded spans, and the scan conversion of shapes. No X11, no wx: everything
// here runs and is tested without a display.
//
// Pixels are 32-bit words 0xAARRGGBB as a 32-bit DIB holds them (blue in the lowest byte).
// COLORREF values (red in the lowest byte) are turned into pixels with PixelOf, which leaves
// the top byte 0. Raster operations work on all 32 bits, as GDI's do on 32-bit DIBs.
//
// Coordinates are device pixels; a rectangle is {left, top, right, bottom} with right and
// bottom outside, as GDI's are.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace snap::gdi
{
// A window onto pixel memory; stride is in pixels and may be negative (a bottom-up DIB).
struct PixelView
{
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    uint32_t* Row(int y) const { return bits + stride * y; }
    uint32_t& At(int x, int y) const { return Row(y)[x]; }
};

constexpr uint32_t PixelOf(COLORREF c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
constexpr COLORREF ColorOf(uint32_t pixel)
{
    return (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16;
}

// The binary raster operation (R2_BLACK 1 .. R2_WHITE 16) of pen P and destination D.
uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst);
// The ternary raster operation (the high word of a ROP3 code, e.g. 0xCC of SRCCOPY) of
// pattern P, source S and destination D.
uint32_t Rop3(BYTE rop3, uint32_t pattern, uint32_t source, uint32_t dst);
constexpr bool Rop3UsesSource(BYTE rop3)
{
    return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}
constexpr bool Rop3UsesPattern(BYTE rop3)
{
    return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
}

RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);
// The rectangle with left <= right and top <= bottom.
RECT Normalised(const RECT& r);

// A set of pixels as horizontal bands of equal rows, each with sorted, disjoint,
// non-touching spans [x0, x1). Bands are sorted, disjoint and never empty.
class Region
{
public:
    struct Band
    {
        int top;
        int bottom;
        std::vector<std::pair<int, int>> spans;
    };
    enum class Op
    {
        And,
        Or,
        Xor,
        Diff,
    };

    Region() = default;
    explicit Region(const RECT& r);
    // A rectangle with rounded corners: corner ellipses of width ew and height eh; with
    // ew, eh equal to the box's size, the ellipse inscribed in the box.
    static Region RoundRect(const RECT& box, int ew, int eh);
    static Region Ellipse(const RECT& box)
    {
        return RoundRect(box, box.right - box.left, box.bottom - box.top);
    }
    // Polygon fill (alternate rule) of pixel centres.
    static Region Polygon(const std::vector<std::pair<double, double>>& points);

    static Region Combine(const Region& a, const Region& b, Op op);
    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
    bool Empty() const { return m_bands.empty(); }
    RECT Box() const;
    // NULLREGION 1, SIMPLEREGION 2, COMPLEXREGION 3.
    int Complexity() const;
    const std::vector<Band>& Bands() const { return m_bands; }
    std::vector<RECT> Rects() const;
    bool operator==(const Region& other) const;

    // Appends a row of spans at y (rows must come in increasing y); used by the builders.
    void AppendRow(int y, std::vector<std::pair<int, int>> spans);

private:
    std::vector<Band> m_bands;
};

// A brush as the raster sees it: pixel of device point (x, y), or none (a transparent
// pixel of a hatch in TRANSPARENT mode, or the hollow brush).
struct Paint
{
    enum class Kind
    {
        None,
        Solid,
        Pattern, // 8x8 pixels, aligned to the device origin
        Mask,    // 8x8 bits: set bits are foreground, clear ones background or nothing
    };
    Kind kind = Kind::None;
    uint32_t color = 0;
    uint32_t pattern[64] = {};
    uint8_t bits[8] = {};
    uint32_t background = 0;
    bool opaqueBackground = true;

    // False where nothing is painted.
    bool At(int x, int y, uint32_t& pixel) const;
};

// Pen dash pattern lengths for the cosmetic styles (PS_DASH .. PS_DASHDOTDOT), in pixels,
// on and off alternately; empty for a solid pen.
std::vector<int> DashPattern(int style);

// The pixels of a one-pixel line from a to b, b itself left out, in drawing order.
void LinePixels(POINT a, POINT b, const std::function<void(int, int)>& plot);
// The pixels covered by a line of the given width with round ends.
Region WideLine(POINT a, POINT b, int width);

// Fills every pixel of region inside clip with the ROP2 of paint and destination.
void FillRegion(const PixelView& view, const Region& region, const Region* clip, const Paint& paint,
                int rop2);
} // namespace snap::gdi
