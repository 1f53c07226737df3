// Rectangles, regions and the clip region of a DC.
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
// Null when the handle does not resolve to a region. The pointer is used under Lock(), which the
// callers here take first.
RegionObject* RegionOf(HRGN region)
{
    return Live<RegionObject>(region, ObjectType::Region);
}

// Hands the region over to the object table and returns its handle. Callers hold Lock() already.
HRGN NewRegion(Region region)
{
    auto object = std::make_unique<RegionObject>();
    object->region = std::move(region);
    return reinterpret_cast<HRGN>(AddObject(std::move(object)));
}

} // namespace
} // namespace snap::gdi

using namespace snap::gdi;

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL IsRectEmpty(const RECT* rect)
{
    // A null pointer counts as empty, so the answer is TRUE rather than a failure.
    return !rect || IsEmpty(*rect);
}

BOOL PtInRect(const RECT* rect, POINT pt)
{
    // Left and top edges are inside, right and bottom are not: {0, 0, 10, 10} contains (0, 0) and
    // (9, 9) but not (10, 5). An empty rectangle therefore contains no point.
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

// Moves each edge outward, so the width changes by 2 * dx. Negative values shrink, and nothing
// stops the edges from crossing: 10..20 with dx = -6 becomes 16..14, which is left as it is.
BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

// The result is written even when the two do not overlap; the return value tells whether anything
// is left.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    *out = Intersect(*a, *b);
    return !IsEmpty(*out);
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing to the union. Without these cases {0, 0, 0, 0} joined with
    // {50, 50, 60, 60} would stretch to the origin instead of giving the second rectangle
    // unchanged.
    if (IsEmpty(*a))
        *out = IsEmpty(*b) ? RECT{0, 0, 0, 0} : *b;
    else if (IsEmpty(*b))
        *out = *a;
    else
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return !IsEmpty(*out);
}

// Compares edges, not areas: two empty rectangles with different coordinates are unequal, and a
// null on either side gives FALSE, even if both are null.
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL CopyRect(LPRECT out, const RECT* in)
{
    if (!out || !in)
        return FALSE;
    *out = *in;
    return TRUE;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    return NewRegion(Region(RECT{left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    // Takes no lock itself, as CreateRectRgn does so. A null rectangle yields a null handle.
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    return NewRegion(Region::Ellipse(RECT{left, top, right, bottom}));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    std::lock_guard guard(Lock());
    return NewRegion(Region::RoundRect(RECT{left, top, right, bottom}, width, height));
}

// Replaces the contents of an existing region, so dest must already be a valid handle. The return
// value is the complexity of the result, or RGN_ERROR with dest unchanged.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    std::lock_guard guard(Lock());
    RegionObject* d = RegionOf(dest);
    RegionObject* ra = RegionOf(a);
    // RGN_COPY has no second operand, so b is not looked up and may be null; reusing ra lets the
    // shared null check below pass.
    RegionObject* rb = mode == RGN_COPY ? ra : RegionOf(b);
    if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY)
        return RGN_ERROR;
    static const Region::Op ops[] = {Region::Op::And, Region::Op::Or, Region::Op::Xor, Region::Op::Diff};
    // The mode was checked above to lie in RGN_AND (1) to RGN_COPY (5), and copying is split off
    // first, so the index runs from 0 to 3: RGN_DIFF (4) picks ops[3].
    d->region = mode == RGN_COPY ? ra->region : Region::Combine(ra->region, rb->region, ops[mode - 1]);
    return d->region.Complexity();
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    std::lock_guard guard(Lock());
    RegionObject* r = RegionOf(region);
    if (!r)
        return RGN_ERROR;
    r->region.Offset(dx, dy);
    return r->region.Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    std::lock_guard guard(Lock());
    RegionObject* r = RegionOf(region);
    return r && r->region.Contains(x, y);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    std::lock_guard guard(Lock());
    RegionObject* ra = RegionOf(a);
    RegionObject* rb = RegionOf(b);
    return ra && rb && ra->region == rb->region;
}

int GetRgnBox(HRGN region, LPRECT rect)
{
    std::lock_guard guard(Lock());
    RegionObject* r = RegionOf(region);
    if (!r || !rect)
        return RGN_ERROR;
    *rect = r->region.Box();
    return r->region.Complexity();
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    RegionObject* r = RegionOf(region);
    auto* b = Live<BrushObject>(brush, ObjectType::Brush);
    if (!dc || !r || !b)
        return FALSE;
    // Painted with R2_COPYPEN, so the raster operation set by SetROP2 has no effect here.
    return FillLogical(*dc, r->region, PaintOf(*dc, b), R2_COPYPEN) ? TRUE : FALSE;
}

int SelectClipRgn(HDC hdc, HRGN region)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return RGN_ERROR;
    // A null handle removes the clip altogether, whereas a non-null handle that is not a region
    // fails and leaves the clip as it was.
    if (!region)
        return SetClip(*dc, std::nullopt);
    RegionObject* r = RegionOf(region);
    if (!r)
        return RGN_ERROR;
    return SetClip(*dc, r->region);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return RGN_ERROR;
    // A DC without a clip starts from its whole surface, so the first call already yields a real
    // clip region. With a clip of 0..100 across, intersecting with 50..150 leaves 50..100.
    const Region base = dc->state.clip ? *dc->state.clip : SurfaceRegion(*dc);
    return SetClip(*dc, Region::Combine(base, Region(RECT{left, top, right, bottom}), Region::Op::And));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return RGN_ERROR;
    // Subtraction needs something to subtract from, hence the surface when no clip is set.
    // Repeated calls each cut a further hole in the stored clip.
    const Region base = dc->state.clip ? *dc->state.clip : SurfaceRegion(*dc);
    return SetClip(*dc, Region::Combine(base, Region(RECT{left, top, right, bottom}), Region::Op::Diff));
}

int GetClipBox(HDC hdc, LPRECT rect)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc || !rect)
        return RGN_ERROR;
    // Asks for the visible part of the entire surface. The box may enclose pixels that are clipped
    // away; the returned complexity shows whether it is more than a plain rectangle.
    const Region visible = Visible(*dc, SurfaceRegion(*dc));
    *rect = visible.Box();
    return visible.Complexity();
}
