// Pixels, pens and brushes, lines and the filled shapes over the software raster.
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
// One-pixel pen strokes: each pixel with its colour, through the ROP2.
void StrokePixels(DcObject& dc, const std::vector<std::pair<POINT, uint32_t>>& pixels)
{
    // The bounds below are seeded from the first pixel, so an empty list must leave here.
    if (pixels.empty())
        return;
    RECT bounds{pixels[0].first.x, pixels[0].first.y, pixels[0].first.x + 1, pixels[0].first.y + 1};
    for (const auto& [p, c] : pixels)
    {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        // The +1 turns the last covered pixel into an exclusive edge, as RECT wants it: pixels 3
        // to 7 give 3..8.
        bounds.right = std::max(bounds.right, p.x + 1);
        bounds.bottom = std::max(bounds.bottom, p.y + 1);
    }
    const Region visible = Visible(dc, Region(bounds));
    if (visible.Empty())
        return;
    const int rop2 = dc.state.rop2;
    Access(dc, visible,
           [&](const PixelView& view, const RECT& vb)
           {
               // The view covers only the box of the visible region, so coordinates are made
               // relative to it. The region can have holes inside that box, which is why each
               // pixel is still tested. A pixel listed twice passes through the ROP twice, so
               // under R2_XORPEN it cancels itself out.
               for (const auto& [p, c] : pixels)
                   if (visible.Contains(p.x, p.y))
                   {
                       uint32_t& d = view.At(p.x - vb.left, p.y - vb.top);
                       d = Rop2(rop2, c, d);
                   }
           });
}

// A polyline of the DC's pen: one-pixel (with dashes) or wide.
void StrokePath(DcObject& dc, const std::vector<POINT>& points)
{
    const PenObject* pen = dc.state.pen;
    if (!pen || pen->style == PS_NULL || points.size() < 2)
        return;
    const uint32_t color = PixelOf(pen->color);
    if (pen->width > 1)
    {
        // The segments are merged into one region before painting. Filled one by one, the overlap
        // at each joint would be hit twice, which shows with operations such as XOR.
        Region area;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            area = Region::Combine(area, WideLine(points[i], points[i + 1], pen->width), Region::Op::Or);
        Paint paint;
        paint.kind = Paint::Kind::Solid;
        paint.color = color;
        FillLogical(dc, area, paint, dc.state.rop2);
        return;
    }
    const std::vector<int> dashes = DashPattern(pen->style);
    std::vector<std::pair<POINT, uint32_t>> pixels;
    // The dash position lives outside the segment loop, so the pattern carries on round corners
    // instead of restarting at every point.
    size_t dash = 0;
    int left = dashes.empty() ? 0 : dashes[0];
    const bool opaque = dc.state.bkMode == OPAQUE;
    const uint32_t gap = PixelOf(dc.state.background);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        LinePixels(points[i], points[i + 1],
                   [&](int px, int py)
                   {
                       if (dashes.empty())
                           pixels.push_back({POINT{px, py}, color});
                       else
                       {
                           // Even entries of the pattern are strokes and odd ones gaps. With a
                           // pattern of {3, 1}, three pixels take the pen colour and the fourth is
                           // a gap, drawn in the background colour if the mode is OPAQUE and
                           // otherwise left alone.
                           if (dash % 2 == 0)
                               pixels.push_back({POINT{px, py}, color});
                           else if (opaque)
                               pixels.push_back({POINT{px, py}, gap});
                           // Gap pixels are counted even when they are not drawn, or the next dash
                           // would never start.
                           if (--left == 0)
                           {
                               dash = (dash + 1) % dashes.size();
                               left = dashes[dash];
                           }
                       }
                   });
    StrokePixels(dc, pixels);
}

// Zero means there is no outline at all, for a missing pen or PS_NULL; a real pen is at least one
// pixel wide.
int PenWidth(const DcObject& dc)
{
    const PenObject* pen = dc.state.pen;
    if (!pen || pen->style == PS_NULL)
        return 0;
    return std::max(1, pen->width);
}

// The outline and interior of a shape given by a builder of its region for a box.
BOOL Shape(DcObject& dc, RECT box, const std::function<Region(const RECT&, int inset)>& make,
           bool rectangular = false)
{
    // Fills the interior, then draws the outline as the difference of two regions from the same
    // builder. The two parts do not overlap, so a ROP acts once per pixel in each.
    box = Normalised(box);
    const int w = PenWidth(dc);
    if (w == 0)
    {
        // GDI fills a shape without outline one pixel short on the right and bottom.
        box.right -= 1;
        box.bottom -= 1;
        FillLogical(dc, make(box, 0), PaintOf(dc, dc.state.brush), dc.state.rop2);
        return TRUE;
    }
    // A wide pen is centred on the border pixels, so the shape grows. For a box of 10..20 and w =
    // 3, the outer edges are 9..21 and the interior 12..18, leaving bands 9..12 and 18..21 around
    // pixels 10 and 19. PS_INSIDEFRAME keeps the whole outline within the box.
    RECT outer = box;
    if (dc.state.pen->style != PS_INSIDEFRAME && w > 1)
        outer = RECT{box.left - (w - 1) / 2, box.top - (w - 1) / 2, box.right + w / 2, box.bottom + w / 2};
    const Region outside = make(outer, 0);
    // The builder is told the inset as well as the smaller box, because rounded corners must
    // shrink along with it.
    const Region inside = make(RECT{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w}, w);
    FillLogical(dc, inside, PaintOf(dc, dc.state.brush), dc.state.rop2);
    const int style = dc.state.pen->style;
    // Only rectangles follow their dash pattern. Other shapes with a dashed pen fall through to
    // the solid outline below.
    if (rectangular && w == 1 && style >= PS_DASH && style <= PS_DASHDOTDOT)
    {
        // Dashes run round the border from the top-left corner, clockwise.
        const RECT& b = outer;
        // RECT excludes its right and bottom edges, so the path runs along right - 1 and bottom -
        // 1. The first point is repeated to close it.
        StrokePath(dc, {{b.left, b.top},
                        {b.right - 1, b.top},
                        {b.right - 1, b.bottom - 1},
                        {b.left, b.bottom - 1},
                        {b.left, b.top}});
        return TRUE;
    }
    Paint paint;
    paint.kind = Paint::Kind::Solid;
    paint.color = PixelOf(dc.state.pen->color);
    FillLogical(dc, Region::Combine(outside, inside, Region::Op::Diff), paint, dc.state.rop2);
    return TRUE;
}

} // namespace
} // namespace snap::gdi

using namespace snap::gdi;

// Writes the pixel directly, without the DC's ROP, and returns the colour now stored, which on a
// monochrome target can differ from the one asked for. A clipped or outside pixel gives
// CLR_INVALID.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return CLR_INVALID;
    const Region visible = Visible(*dc, Region(RECT{x, y, x + 1, y + 1}));
    if (visible.Empty())
        return CLR_INVALID;
    const bool mono = dc->Target()->BitsPerPixel() == 1;
    COLORREF result = CLR_INVALID;
    Access(*dc, visible,
           [&](const PixelView& view, const RECT&)
           {
               // The visible region is this single pixel, so it sits at (0, 0) of the view.
               view.At(0, 0) = mono ? ToMono(PixelOf(color), dc->state.background) : PixelOf(color);
               result = ColorOf(view.At(0, 0));
           });
    return result;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return CLR_INVALID;
    // A pixel hidden by the clip is reported as CLR_INVALID, just like one outside the surface.
    if (Visible(*dc, Region(RECT{x, y, x + 1, y + 1})).Empty())
        return CLR_INVALID;
    Source one;
    if (!ReadSource(*dc, RECT{x, y, x + 1, y + 1}, one))
        return CLR_INVALID;
    return ColorOf(one.pixels[0]);
}

int SetROP2(HDC hdc, int rop2)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    // Zero can signal failure because the valid operations start at R2_BLACK, which is 1. On
    // success the previous operation is returned so that the caller can restore it.
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return std::exchange(dc->state.rop2, rop2);
}

int GetROP2(HDC hdc)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    return dc ? dc->state.rop2 : 0;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    std::lock_guard guard(Lock());
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return Fail<HPEN__>(ERROR_INVALID_PARAMETER);
    auto pen = std::make_unique<PenObject>();
    // Dashes exist only for one-pixel pens, as StrokePath draws wider ones without a pattern. A
    // PS_DOT pen of width 3 is therefore stored as PS_SOLID, while width 0 becomes 1 and keeps its
    // dots.
    pen->style = width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT ? PS_SOLID : style;
    pen->width = std::max(1, width);
    pen->color = color & 0xFFFFFF;
    return reinterpret_cast<HPEN>(AddObject(std::move(pen)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    std::lock_guard guard(Lock());
    auto brush = std::make_unique<BrushObject>();
    brush->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(AddObject(std::move(brush)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    std::lock_guard guard(Lock());
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return Fail<HBRUSH__>(ERROR_INVALID_PARAMETER);
    auto brush = std::make_unique<BrushObject>();
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    brush->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(AddObject(std::move(brush)));
}

// Takes the pixel values out of the bitmap at creation, so drawing into the bitmap later does not
// change the brush. The tile is always 8x8.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    std::lock_guard guard(Lock());
    auto* b = Live<BitmapObject>(bitmap, ObjectType::Bitmap);
    if (!b)
        return Fail<HBRUSH__>();
    std::vector<uint32_t> pixels;
    if (!ReadBitmap(*b, pixels))
        return Fail<HBRUSH__>(ERROR_INVALID_PARAMETER);
    auto brush = std::make_unique<BrushObject>();
    brush->style = BS_PATTERN;
    brush->monochrome = b->bpp == 1;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The modulo repeats a smaller bitmap to fill the tile: with a width of 3, column 7
            // reads column 1. Of a larger bitmap only the top-left 8x8 pixels are used.
            const uint32_t v = pixels[size_t(y % b->height) * b->width + size_t(x % b->width)];
            brush->pattern[y * 8 + x] = v;
            // Keeps a one-bit copy beside the colours, leftmost pixel in the highest bit, so x = 2
            // sets 0x20. Any colour other than black counts as set.
            if (v & 0xFFFFFF)
                brush->bits[y] = static_cast<uint8_t>(brush->bits[y] | (0x80 >> x));
        }
    return reinterpret_cast<HBRUSH>(AddObject(std::move(brush)));
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->state.position;
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    StrokePath(*dc, {dc->state.position, POINT{x, y}});
    // The position moves even if the pen draws nothing, so a chain of LineTo calls stays connected
    // whatever pen is selected.
    dc->state.position = POINT{x, y};
    return TRUE;
}

// Unlike LineTo, this neither starts from the current position nor changes it.
BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    StrokePath(*dc, std::vector<POINT>(points, points + count));
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    return Shape(
        *dc, RECT{left, top, right, bottom}, [](const RECT& r, int) { return Region(r); }, true);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    return Shape(*dc, RECT{left, top, right, bottom}, [](const RECT& r, int) { return Region::Ellipse(r); });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    // The inner corner loses the pen width on both sides: a corner of 20 with a pen of 3 gets an
    // inner one of 14. This keeps the outline even round the bend.
    return Shape(*dc, RECT{left, top, right, bottom},
                 [width, height](const RECT& r, int inset)
                 { return Region::RoundRect(r, width - 2 * inset, height - 2 * inset); });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    auto* b = Live<BrushObject>(brush, ObjectType::Brush);
    if (!dc || !rect || !b)
        return 0;
    // Uses the given brush with R2_COPYPEN, leaving the DC's own brush and ROP out of it. The
    // result is 1 or 0, not a BOOL from the fill.
    return FillLogical(*dc, Region(*rect), PaintOf(*dc, b), R2_COPYPEN) ? 1 : 0;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    auto* b = Live<BrushObject>(brush, ObjectType::Brush);
    if (!dc || !rect || !b)
        return 0;
    const RECT r = *rect;
    // The frame is the rectangle minus itself shrunk by one pixel, so {0, 0, 10, 10} loses {1, 1,
    // 9, 9}. It is painted with the brush, and the pen plays no part.
    const Region frame = Region::Combine(
        Region(r), Region(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}), Region::Op::Diff);
    FillLogical(*dc, frame, PaintOf(*dc, b), R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc || !rect)
        return FALSE;
    // R2_NOT looks only at the destination, so the paint's colour is left unset. Inverting the
    // same rectangle twice brings the picture back.
    Paint any;
    any.kind = Paint::Kind::Solid;
    FillLogical(*dc, Region(*rect), any, R2_NOT);
    return TRUE;
}
