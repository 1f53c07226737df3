// The GDI object table and the drawing calls over the software raster. Window and screen
// DCs come from the display side; everything here works on any Surface.
#include "platform/win32/Gdi.h"

#include "platform/win32/GdiFont.h"
#include "platform/win32/detail/GdiObjects.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>

namespace snap::gdi
{
namespace
{
// Keeps GDI objects and device contexts behind Windows-style handles and draws into their pixels
// in software. A handle is the object's address, which LiveDc and LiveObject look up in the two
// sets below before it is used, with Lock() held. A drawing call builds a region in device
// coordinates, Visible cuts it to the surface and the clip, and Access opens that part of the
// surface, lets a callback combine pixels through a raster operation and closes it again. Fills
// and DIB pictures on a printer DC go to its printer object instead. Selecting an object into a DC
// raises its selectedInto count, which DeleteObject checks, so SelectObject, SaveDC, RestoreDC and
// DeleteDC have to keep that count balanced.
std::set<Object*> g_objects;
std::set<DcObject*> g_dcs;
// Number of coming DC creations that are to fail, set by FailNextGdiCreation and used up by
// TakeFailure. Being atomic, the two counters can be set without taking Lock().
std::atomic<int> g_failDc{0};
std::atomic<int> g_failBitmap{0};

// Takes one failure from the counter and tells whether there was one. When the exchange loses to
// another thread it reloads left, and the loop tests the new value, so the counter cannot drop
// below zero: a count of 2 makes exactly two calls return true.
bool TakeFailure(std::atomic<int>& counter)
{
    int left = counter.load();
    while (left > 0)
        if (counter.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

// Sets the last error and returns a typed null, so that a failing creator can do both in its
// return statement. T is the struct behind the handle: Fail<HDC__>() yields a null HDC.
template <class T> T* Fail(DWORD error = ERROR_INVALID_HANDLE)
{
    SetLastError(error);
    return nullptr;
}

// Registers an object that lives as long as the process. The stock flag makes DeleteObject report
// success without freeing it and keeps it out of the selectedInto counts, because many DCs share
// it at once.
Object* MakeStock(std::unique_ptr<Object> object)
{
    object->stock = true;
    Object* raw = object.release();
    g_objects.insert(raw);
    return raw;
}

// The shared stock objects. Brushes and pens are stored in the order of the index constants,
// because GetStockObject turns its index straight into an array position.
struct Stock
{
    Object* brushes[6] = {};
    Object* pens[3] = {};
    Object* font = nullptr;
    BitmapObject* bitmap = nullptr;
};

Stock& Stocks()
{
    // Built once, on first use, and not destroyed, so the pointers that DCs hold stay valid to the
    // end of the process. The initialiser has to register its objects through MakeStock:
    // LiveObject calls Stocks() itself and would re-enter the initialisation.
    static Stock* stock = []
    {
        auto* s = new Stock;
        const COLORREF grays[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        for (int i = 0; i < 5; ++i)
        {
            auto brush = std::make_unique<BrushObject>();
            brush->color = grays[i];
            s->brushes[i] = MakeStock(std::move(brush));
        }
        // Slot 5 is the brush that paints nothing; PaintOf leaves its Paint at the default for
        // this style.
        auto hollow = std::make_unique<BrushObject>();
        hollow->style = BS_NULL;
        s->brushes[5] = MakeStock(std::move(hollow));
        const COLORREF pens[] = {0xFFFFFF, 0x000000, 0x000000};
        for (int i = 0; i < 3; ++i)
        {
            auto pen = std::make_unique<PenObject>();
            pen->color = pens[i];
            // Slot 2 is the pen that draws nothing. Its colour is irrelevant, since PenWidth and
            // StrokePath test the style first.
            pen->style = i == 2 ? PS_NULL : PS_SOLID;
            s->pens[i] = MakeStock(std::move(pen));
        }
        s->font = MakeStock(std::make_unique<FontObject>());
        // The one-pixel monochrome bitmap that a memory DC holds until a real one is selected. A
        // DC can therefore be drawn on straight after creation, with everything but one pixel
        // clipped away.
        auto bitmap = std::make_unique<BitmapObject>();
        bitmap->width = bitmap->height = 1;
        bitmap->bpp = 1;
        bitmap->pixels.assign(1, 0);
        s->bitmap = static_cast<BitmapObject*>(MakeStock(std::move(bitmap)));
        return s;
    }();
    return *stock;
}

// Adds delta to the selection count of the four objects a state refers to. A copied state needs +1
// and a discarded one -1; an imbalance would either block DeleteObject for good or let it free an
// object a DC still points to. A null font means the stock font and is skipped.
void Hold(DcState& state, int delta)
{
    for (Object* o : std::initializer_list<Object*>{state.font, state.pen, state.brush, state.bitmap})
        if (o && !o->stock)
            o->selectedInto += delta;
}

// The drawable area in device coordinates. Device point (0, 0) lies at dc.origin on the surface,
// so a 100 by 80 surface with origin (10, 5) gives (-10, -5, 90, 75). A DC without a target gets
// an empty rectangle, which makes Visible empty and keeps Access from touching the missing
// surface.
RECT SurfaceRect(const DcObject& dc)
{
    Surface* target = dc.Target();
    if (dc.printer)
        return RECT{0, 0, dc.resolution.cx, dc.resolution.cy};
    if (!target)
        return RECT{0, 0, 0, 0};
    const SIZE size = target->Size();
    return RECT{-dc.origin.x, -dc.origin.y, size.cx - dc.origin.x, size.cy - dc.origin.y};
}

// Colour to monochrome: a pixel equal to the background colour becomes white and any other becomes
// black. The top byte is ignored, so alpha does not disturb the comparison.
uint32_t ToMono(uint32_t pixel, COLORREF background)
{
    return (pixel & 0xFFFFFF) == PixelOf(background) ? 0xFFFFFF : 0;
}

// A source image for the blits: pixels top-down, monochrome ones 0 or 0xFFFFFF.
struct Source
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Set when the source surface has one bit per pixel. Blit then maps black to the text colour
    // and white to the background colour if the destination is in colour.
    bool mono = false;
    // Which pixels exist (a source rectangle may reach outside its surface).
    std::vector<uint8_t> present;
};

// Copies the source DC's rectangle (device coordinates) into an image; pixels outside its
// surface are absent.
bool ReadSource(DcObject& src, RECT r, Source& out)
{
    // The rectangle must already be normalised, as Extent returns it, since its width and height
    // become buffer sizes.
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    out.pixels.assign(size_t(out.width) * out.height, 0);
    out.present.assign(size_t(out.width) * out.height, 0);
    Surface* target = src.Target();
    out.mono = target && target->BitsPerPixel() == 1;
    const RECT inside = Intersect(r, SurfaceRect(src));
    // Nothing of the rectangle exists, which also covers a DC without a target. That counts as
    // success with every pixel absent, so Blit leaves the destination alone.
    if (IsEmpty(inside))
        return true;
    PixelView view;
    // The same rectangle in surface coordinates, which Begin expects: device coordinates plus the
    // DC's origin.
    const RECT sr{inside.left + src.origin.x, inside.top + src.origin.y, inside.right + src.origin.x,
                  inside.bottom + src.origin.y};
    if (!target->Begin(sr, true, view))
        return false;
    for (int y = inside.top; y < inside.bottom; ++y)
    {
        // Index of the first existing pixel of this row. With r.left = -5 and inside.left = 0, the
        // first five entries of the row stay absent and copying starts at column 5.
        const size_t at = size_t(y - r.top) * out.width + (inside.left - r.left);
        std::memcpy(&out.pixels[at], view.Row(y - inside.top), size_t(inside.right - inside.left) * 4);
        std::memset(&out.present[at], 1, size_t(inside.right - inside.left));
    }
    target->End(sr, view, false);
    return true;
}

// The pixels of a blit rectangle: a negative size runs from the start pixel backwards, so
// (w - 1, 0, -w, h) covers the same pixels as (0, 0, w, h), mirrored.
RECT Extent(int x, int y, int w, int h)
{
    // For a negative width the start pixel is the rightmost one. Take x = 9 and w = -10: the left
    // edge is 9 - 10 + 1 = 0 and the right edge 9 + 1 = 10, which are columns 0 to 9.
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
    // At leaves pixel alone where the brush paints nothing, so the zero set here is what the
    // raster operation then gets as its pattern.
    uint32_t pixel = 0;
    paint.At(x, y, pixel);
    return pixel;
}

// The core of BitBlt, StretchBlt and StretchDIBits: dest rectangle (device coordinates,
// any sign of size) from source image rectangle (sx, sy, sw, sh in the image, any sign).
BOOL Blit(DcObject& dc, int x, int y, int w, int h, const Source* src, int sx, int sy, int sw, int sh,
          DWORD rop)
{
    // The operation proper is in bits 16 to 23 of the code. SRCCOPY, 0x00CC0020, gives 0xCC, the
    // value tested for the plain copy below.
    const BYTE code = static_cast<BYTE>(rop >> 16);
    const bool usesSource = Rop3UsesSource(code);
    if (usesSource && !src)
        return FALSE;
    if (w == 0 || h == 0)
        return TRUE;
    // Mirroring depends on the signs differing. If both widths are negative the two reversals
    // cancel and the picture comes out the right way round.
    const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    const RECT box = Extent(x, y, w, h);
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    // Left and top of the source whichever way its size runs. Callers pass the image's width as sx
    // when sw is negative, so for sx = 10 and sw = -10 this gives 0.
    const int srcLeft = std::min(sx, sx + sw), srcTop = std::min(sy, sy + sh);
    const int aw = std::abs(sw), ah = std::abs(sh);
    const Region visible = Visible(dc, Region(box));
    if (visible.Empty())
        return TRUE;
    const Paint paint = PaintOf(dc, dc.state.brush);
    const bool destMono = dc.Target()->BitsPerPixel() == 1;
    const uint32_t fore = PixelOf(dc.state.text), back = PixelOf(dc.state.background);
    // True when whole spans can be copied as they are: SRCCOPY between colour surfaces, same size,
    // no mirroring. Anything else needs the scaling, the colour conversion or the raster operation
    // of the pixel loop.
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
                                  // Nearest-row scaling by integer division. Stretching 2 source
                                  // rows to 4 gives j = 0, 1, 2, 3 the rows 0, 0, 1, 1; shrinking
                                  // 4 rows to 2 takes rows 0 and 2. Multiplying before dividing is
                                  // what keeps the fraction.
                                  iy = srcTop + (mirrorY ? bh - 1 - j : j) * ah / bh;
                              }
                              for (const auto& [x0, x1] : band.spans)
                              {
                                  if (plainCopy)
                                  {
                                      // The common capture path: straight rows, absent pixels kept.
                                      const int ix0 = srcLeft + (x0 - box.left);
                                      if (iy >= 0 && iy < src->height && ix0 >= 0 &&
                                          ix0 + (x1 - x0) <= src->width)
                                      {
                                          const size_t at = size_t(iy) * src->width + ix0;
                                          // The span may be copied whole if no absent pixel lies
                                          // in it. One zero in present sends it to the loop below,
                                          // which skips the absent pixels one by one and so keeps
                                          // the destination there.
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
                                          // A position outside the image leaves the destination
                                          // pixel untouched, as an absent source pixel does.
                                          if (ix < 0 || iy < 0 || ix >= src->width || iy >= src->height)
                                              continue;
                                          const size_t at = size_t(iy) * src->width + ix;
                                          if (!src->present[at])
                                              continue;
                                          s = src->pixels[at];
                                          // White in a monochrome source stands for the background
                                          // colour and black for the text colour, so the result
                                          // depends on the destination DC's colours. The opposite
                                          // direction uses the same DC's background through
                                          // ToMono.
                                          if (src->mono && !destMono)
                                              s = (s & 0xFFFFFF) ? back : fore;
                                          else if (!src->mono && destMono)
                                              s = ToMono(s, dc.state.background);
                                      }
                                      uint32_t& d = row[px - vb.left];
                                      d = Rop3(code, PatternAt(paint, px, py), s, d);
                                      // Raster operations work on all 32 bits, so an inversion can
                                      // leave bits set above the colour. Reducing the result keeps
                                      // the rule that monochrome pixels are exactly 0 or 0xFFFFFF.
                                      if (destMono)
                                          d = (d & 0xFFFFFF) ? 0xFFFFFFu : 0u;
                                  }
                              }
                          }
                  })
               ? TRUE
               : FALSE;
}

// SRCCOPY of a rectangle of the same size that lies wholly inside a source surface of its
// own: rows go straight from the source's pixels into the destination's, with no image in
// between (every screen capture goes this way). False when the blit is not of that kind.
bool DirectCopy(DcObject& dc, int x, int y, int w, int h, DcObject& src, int sx, int sy, BOOL& result)
{
    // The return value says whether this path handled the blit; whether the blit worked is in
    // result. A failed Begin on the source therefore returns true with result FALSE, and
    // StretchBlt does not try again by the general path.
    Surface* from = src.Target();
    Surface* to = dc.Target();
    // Two screen DCs read through one shared image, and window DCs may share a window's
    // pixels: between those the general path keeps the source apart.
    const bool apart = src.kind != dc.kind || src.kind == DcKind::Memory;
    if (w <= 0 || h <= 0 || !from || !to || from == to || !apart || from->BitsPerPixel() == 1 ||
        to->BitsPerPixel() == 1)
        return false;
    // The source rectangle has to be inside its surface entirely. Absent pixels, which must keep
    // the destination, can only be expressed through a Source image.
    const RECT wanted{sx, sy, sx + w, sy + h};
    const RECT inside = Intersect(wanted, SurfaceRect(src));
    if (inside.left != wanted.left || inside.top != wanted.top || inside.right != wanted.right ||
        inside.bottom != wanted.bottom)
        return false;
    const Region visible = Visible(dc, Region(RECT{x, y, x + w, y + h}));
    result = TRUE;
    if (visible.Empty())
        return true;
    const RECT box = visible.Box();
    // Only the visible part is read. A destination pixel p comes from p - x + sx, and the source
    // origin turns that into surface coordinates: with x = 100, sx = 0 and a box starting at 120,
    // reading starts at column 20.
    const RECT sr{box.left - x + sx + src.origin.x, box.top - y + sy + src.origin.y,
                  box.right - x + sx + src.origin.x, box.bottom - y + sy + src.origin.y};
    // Into a top-down 32-bit DIB section the source may write the rows itself, without the
    // copy below.
    if (BitmapObject* bitmap = dc.kind == DcKind::Memory ? dc.state.bitmap : nullptr;
        bitmap && bitmap->dib && bitmap->topDown && bitmap->bpp == 32 && visible.Complexity() == SIMPLEREGION)
    {
        // Address of the box's first pixel in the DIB's own memory. The region must be a single
        // rectangle, because ReadInto writes full rows of the box without looking at the clip.
        BYTE* first = bitmap->dibBits + size_t(box.top + dc.origin.y) * bitmap->dibStride +
                      size_t(box.left + dc.origin.x) * 4;
        // A source that declines falls through to the copy below, which writes the same box again
        // in full.
        if (from->ReadInto(sr, first, bitmap->dibStride))
            return true;
    }
    PixelView in;
    if (!from->Begin(sr, true, in))
    {
        result = FALSE;
        return true;
    }
    // The source view stays open while Access opens the destination. That is why both surfaces had
    // to be distinct above; End on the source is called afterwards even if Access failed.
    result = Access(dc, visible,
                    [&](const PixelView& out, const RECT& vb)
                    {
                        for (const Region::Band& band : visible.Bands())
                            for (int py = band.top; py < band.bottom; ++py)
                            {
                                uint32_t* row = out.Row(py - vb.top);
                                const uint32_t* line = in.Row(py - box.top);
                                // memmove: two DIB sections may share their caller's bits.
                                for (const auto& [x0, x1] : band.spans)
                                    std::memmove(row + (x0 - vb.left), line + (x0 - box.left),
                                                 size_t(x1 - x0) * 4);
                            }
                    })
                 ? TRUE
                 : FALSE;
    from->End(sr, in, false);
    return true;
}

// One-pixel pen strokes: each pixel with its colour, through the ROP2.
void StrokePixels(DcObject& dc, const std::vector<std::pair<POINT, uint32_t>>& pixels)
{
    // Must come before the bounds, which start from the first pixel.
    if (pixels.empty())
        return;
    // The bounding box lets one Access serve the whole stroke. It is half-open, hence the + 1 on
    // the right and bottom: a single pixel at (3, 4) gives (3, 4, 4, 5).
    RECT bounds{pixels[0].first.x, pixels[0].first.y, pixels[0].first.x + 1, pixels[0].first.y + 1};
    for (const auto& [p, c] : pixels)
    {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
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
               // Pixels are tested one by one because the clip may leave holes inside the box.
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
    // Fewer than two points make no segment. Without this test a null pen would also be
    // dereferenced below.
    const PenObject* pen = dc.state.pen;
    if (!pen || pen->style == PS_NULL || points.size() < 2)
        return;
    const uint32_t color = PixelOf(pen->color);
    if (pen->width > 1)
    {
        // The segments are joined into one region before painting, so a pixel where two of them
        // overlap passes through the ROP2 once. Painted one after the other, an XOR pen would
        // erase the joints.
        Region area;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            area = Region::Combine(area, WideLine(points[i], points[i + 1], pen->width), Region::Op::Or);
        Paint paint;
        paint.kind = Paint::Kind::Solid;
        paint.color = color;
        FillLogical(dc, area, paint, dc.state.rop2);
        return;
    }
    // The pattern alternates run lengths of drawn and skipped pixels; an empty one means a solid
    // line. The position in it, dash and left, is kept outside the segment loop, so dashes carry
    // on round the corners of a polyline.
    const std::vector<int> dashes = DashPattern(pen->style);
    std::vector<std::pair<POINT, uint32_t>> pixels;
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
                           // Even entries are strokes and odd ones gaps. A gap is painted in the
                           // background colour in OPAQUE mode and left alone otherwise.
                           if (dash % 2 == 0)
                               pixels.push_back({POINT{px, py}, color});
                           else if (opaque)
                               pixels.push_back({POINT{px, py}, gap});
                           // When the current run is used up the next entry starts, wrapping to
                           // the first. With runs of 3 and 2, pixels 0 to 2 are drawn, 3 and 4
                           // belong to the gap and pixel 5 is drawn again.
                           if (--left == 0)
                           {
                               dash = (dash + 1) % dashes.size();
                               left = dashes[dash];
                           }
                       }
                   });
    StrokePixels(dc, pixels);
}

// Width of the outline Shape has to leave room for; 0 means no outline at all, which is different
// from the one-pixel minimum of a visible pen.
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
    // Corners may be given in any order; the arithmetic below needs left <= right and top <=
    // bottom.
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
    RECT outer = box;
    // A wide pen is centred on the border. For width 3 and a box from 10 to 20 the outer edge runs
    // from 9 to 21, and the interior, w further in, from 12 to 18. PS_INSIDEFRAME skips this and
    // keeps the whole outline within the box.
    if (dc.state.pen->style != PS_INSIDEFRAME && w > 1)
        outer = RECT{box.left - (w - 1) / 2, box.top - (w - 1) / 2, box.right + w / 2, box.bottom + w / 2};
    const Region outside = make(outer, 0);
    // make receives the pen width as inset so that shapes with corner sizes can shrink them along
    // with the box.
    const Region inside = make(RECT{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w}, w);
    // Interior and outline are disjoint regions: the outline below is outside minus inside. Each
    // pixel is therefore combined once, which matters for ROP2 modes that read the destination.
    FillLogical(dc, inside, PaintOf(dc, dc.state.brush), dc.state.rop2);
    const int style = dc.state.pen->style;
    if (rectangular && w == 1 && style >= PS_DASH && style <= PS_DASHDOTDOT)
    {
        // Dashes run round the border from the top-left corner, clockwise.
        const RECT& b = outer;
        // The outline is drawn through the last pixels inside the half-open box, hence right - 1
        // and bottom - 1. Returning here skips the solid outline below.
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

DcObject* DcOrFail(HDC hdc)
{
    DcObject* dc = LiveDc(hdc);
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// The calls that read or combine pixels have no counterpart on a page description: a
// printer DC refuses them.
DcObject* RasterDcOrFail(HDC hdc)
{
    DcObject* dc = DcOrFail(hdc);
    if (dc && dc->printer)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return dc;
}

// Makes and registers a plain bitmap of black pixels, or returns null with the error set. Whatever
// bpp says, each pixel takes a 32-bit word, which is why the size limit counts 4 bytes. The object
// is already in the table, so the caller has to hand its handle out or delete it.
BitmapObject* NewBitmap(int width, int height, int bpp)
{
    if (width <= 0 || height <= 0 || width > kGdiMaxBitmapSide || height > kGdiMaxBitmapSide ||
        size_t(width) * size_t(height) * 4 > kGdiMaxBitmapBytes)
        return Fail<BitmapObject>(width <= 0 || height <= 0 ? ERROR_INVALID_PARAMETER
                                                            : ERROR_NOT_ENOUGH_MEMORY);
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bpp = bpp;
    bitmap->pixels.assign(size_t(width) * height, 0);
    // AddObject's void pointer was made from an Object pointer, so it goes back through Object
    // before the downcast. A direct cast to BitmapObject would skip any base class adjustment.
    return static_cast<BitmapObject*>(static_cast<Object*>(AddObject(std::move(bitmap))));
}

RegionObject* RegionOf(HRGN region)
{
    return Live<RegionObject>(region, ObjectType::Region);
}

HRGN NewRegion(Region region)
{
    auto object = std::make_unique<RegionObject>();
    object->region = std::move(region);
    return reinterpret_cast<HRGN>(AddObject(std::move(object)));
}

// The surface's area, further cut by the DC's limit if it has one. The clip region is not applied
// here, because the clip functions start from this area when no clip is set.
Region SurfaceRegion(const DcObject& dc)
{
    Region r(SurfaceRect(dc));
    if (dc.limit)
        r = Region::Combine(r, *dc.limit, Region::Op::And);
    return r;
}

// Sets or, with nullopt, removes the clip. The region is stored uncut, while the returned
// complexity describes what is left of it on the surface; a clip wholly outside the surface is
// kept but reported as empty.
int SetClip(DcObject& dc, std::optional<Region> clip)
{
    dc.state.clip = std::move(clip);
    return dc.state.clip ? Region::Combine(*dc.state.clip, SurfaceRegion(dc), Region::Op::And).Complexity()
                         : SIMPLEREGION;
}

// Pixels of an icon's colour image as top-down 32-bit words, from any bitmap.
bool ReadBitmap(BitmapObject& bitmap, std::vector<uint32_t>& out)
{
    // Goes through a view because a DIB section may be stored bottom-up or in 24 bits. Rows are
    // copied one at a time, since the view's stride can be larger than the width or negative.
    PixelView view;
    const RECT all{0, 0, bitmap.width, bitmap.height};
    if (!bitmap.Begin(all, true, view))
        return false;
    out.resize(size_t(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(&out[size_t(y) * bitmap.width], view.Row(y), size_t(bitmap.width) * 4);
    bitmap.End(all, view, false);
    return true;
}

// StretchDIBits onto a printer: the source rectangle (wholly inside the picture, upright
// rows) as one image scaled into dest. Only plain copies, without mirroring, exist there.
int PrintDib(DcObject& dc, const RECT& dest, const RECT& wanted, const RECT& upright, LONG dibW, LONG dibH,
             bool topDown, const BYTE* base, size_t stride, int bpp, const BYTE* colors, DWORD paletteSize,
             DWORD rop)
{
    // The return value follows StretchDIBits: the number of source rows, or 0 on failure. A
    // picture that is clipped away completely still returns h.
    const int w = wanted.right - wanted.left, h = wanted.bottom - wanted.top;
    // These limits also guard the row reader below, which indexes the caller's bits without
    // checking columns or lines.
    if (rop != SRCCOPY || dest.right <= dest.left || dest.bottom <= dest.top || w <= 0 || h <= 0 ||
        wanted.left < 0 || wanted.right > dibW || upright.top < 0 || upright.bottom > dibH)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const Region clip = Visible(dc, Region(dest));
    if (clip.Empty())
        return h;
    // Delivers row j of the upright picture to the printer when asked, so no full image is built.
    // It refers to the caller's bits and palette and to locals of this function, so it may be used
    // only while PaintImage runs.
    const auto row = [&](int j, uint32_t* out)
    {
        const int line = upright.top + j;
        const BYTE* in = base + (topDown ? size_t(line) : size_t(dibH - 1 - line)) * stride;
        if (bpp == 32)
            for (int i = 0; i < w; ++i)
            {
                uint32_t v;
                std::memcpy(&v, in + size_t(wanted.left + i) * 4, 4);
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
                // An index beyond the palette prints black. The raster path in StretchDIBits
                // instead leaves the destination as it was.
                out[i] = index < paletteSize
                             ? uint32_t(colors[index * 4]) | uint32_t(colors[index * 4 + 1]) << 8 |
                                   uint32_t(colors[index * 4 + 2]) << 16
                             : 0;
            }
    };
    return dc.printer->PaintImage(dest, w, h, row, clip) ? h : 0;
}
} // namespace

// The one lock over the object table, the DCs and their state. It is recursive, so a function that
// holds it may call another entry point that takes it again. The local static makes it usable from
// other static initialisers.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Turns a handle into its DC, or null if it is not in the table. The address is compared and not
// followed, so a stale or foreign handle can be tested. The caller must hold Lock() for as long as
// it uses the result.
DcObject* LiveDc(HDC hdc)
{
    auto* dc = reinterpret_cast<DcObject*>(hdc);
    return g_dcs.count(dc) ? dc : nullptr;
}

// The same test for objects. Stocks() comes first so that the stock objects are already registered
// when the first lookup happens.
Object* LiveObject(HGDIOBJ object)
{
    Stocks();
    auto* o = static_cast<Object*>(object);
    return g_objects.count(o) ? o : nullptr;
}

// Takes ownership: the object stays in the table until DeleteObject or DestroyIcon erases and
// frees it. The handle is the Object address, so typed handles must be converted back by way of
// Object.
HGDIOBJ AddObject(std::unique_ptr<Object> object)
{
    Object* raw = object.release();
    g_objects.insert(raw);
    return raw;
}

// Registers a DC and gives it the default black pen and white brush; a memory DC also gets the
// one-pixel bitmap. The font is left null, which stands for the stock font throughout. None of
// these are counted, as they are stock objects.
HDC AddDc(std::unique_ptr<DcObject> dc)
{
    Stock& stock = Stocks();
    dc->state.pen = static_cast<PenObject*>(stock.pens[1]);
    dc->state.brush = static_cast<BrushObject*>(stock.brushes[0]);
    if (dc->kind == DcKind::Memory)
        dc->state.bitmap = stock.bitmap;
    DcObject* raw = dc.release();
    g_dcs.insert(raw);
    return reinterpret_cast<HDC>(raw);
}

Object* StockFont()
{
    return Stocks().font;
}

BitmapObject::~BitmapObject()
{
    // Bits that MakeDibSection allocated with calloc go back with free; bits supplied by the
    // caller remain the caller's.
    if (ownsBits)
        std::free(dibBits);
}

// Opens rectangle r, in bitmap coordinates, as 32-bit pixels. Plain bitmaps and 32-bit DIBs are
// exposed in place, so writes land directly; 24-bit DIBs are expanded into a scratch buffer that
// End writes back. r is not checked here and must lie inside the bitmap, which callers get from
// Visible or Intersect.
bool BitmapObject::Begin(const RECT& r, bool, PixelView& view)
{
    view.width = r.right - r.left;
    view.height = r.bottom - r.top;
    if (!dib)
    {
        view.bits = pixels.data() + ptrdiff_t(r.top) * width + r.left;
        view.stride = width;
        return true;
    }
    // Address of picture row y counted from the top. With height 10 and bottom-up storage, row 0
    // is found 9 strides into the memory.
    auto rowOf = [&](int y) { return dibBits + (topDown ? size_t(y) : size_t(height - 1 - y)) * dibStride; };
    if (bpp == 32)
    {
        view.bits = reinterpret_cast<uint32_t*>(rowOf(r.top)) + r.left;
        // The stride is in pixels. For bottom-up storage it is negative, so that stepping down the
        // picture steps back through memory and callers can treat both layouts alike.
        view.stride = (topDown ? 1 : -1) * ptrdiff_t(dibStride / 4);
        return true;
    }
    // The buffer belongs to the bitmap, so a second Begin on the same 24-bit bitmap before End
    // would overwrite the first view.
    m_scratch.resize(size_t(view.width) * view.height);
    for (int y = 0; y < view.height; ++y)
    {
        // Three bytes per pixel, in the order blue, green, red. Put together low byte first they
        // form 0x00RRGGBB, the layout of the 32-bit views.
        const BYTE* p = rowOf(r.top + y) + size_t(r.left) * 3;
        for (int x = 0; x < view.width; ++x, p += 3)
            m_scratch[size_t(y) * view.width + x] =
                uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    view.bits = m_scratch.data();
    view.stride = view.width;
    return true;
}

void BitmapObject::End(const RECT& r, const PixelView& view, bool written)
{
    // Views that point into the bitmap's own memory need no copying back, and neither does a
    // scratch buffer that was merely read.
    if (!dib || bpp == 32 || !written)
        return;
    for (int y = 0; y < view.height; ++y)
    {
        BYTE* p = dibBits + (topDown ? size_t(r.top + y) : size_t(height - 1 - r.top - y)) * dibStride +
                  size_t(r.left) * 3;
        for (int x = 0; x < view.width; ++x, p += 3)
        {
            const uint32_t v = view.Row(y)[x];
            p[0] = static_cast<BYTE>(v);
            p[1] = static_cast<BYTE>(v >> 8);
            p[2] = static_cast<BYTE>(v >> 16);
        }
    }
}

// Cuts a region, in device coordinates, to the surface, the DC's limit and the clip. Drawing
// relies on it for bounds: Access and Begin do not check coordinates again.
Region Visible(const DcObject& dc, const Region& area)
{
    Region r = Region::Combine(area, SurfaceRegion(dc), Region::Op::And);
    if (dc.state.clip)
        r = Region::Combine(r, *dc.state.clip, Region::Op::And);
    return r;
}

// Opens the box around visible for writing and calls fn once with the view and that box. The
// view's pixel (0, 0) is the box's top left corner, so fn subtracts box.left and box.top. The box
// can include pixels outside the region; fn has to leave those alone, since End hands back the
// whole box.
bool Access(DcObject& dc, const Region& visible, const std::function<void(const PixelView&, const RECT&)>& fn)
{
    // An empty region is a success. Leaving here also avoids using the target of a DC that has
    // none.
    if (visible.Empty())
        return true;
    Surface* target = dc.Target();
    const RECT box = visible.Box();
    const RECT sr{box.left + dc.origin.x, box.top + dc.origin.y, box.right + dc.origin.x,
                  box.bottom + dc.origin.y};
    PixelView view;
    if (!target->Begin(sr, true, view))
        return false;
    fn(view, box);
    target->End(sr, view, true);
    return true;
}

// Paints a region given in device coordinates, after cutting it to what is visible. On a printer
// only a solid colour that replaces what is below can be expressed; patterns and other ROP2 modes
// fail with ERROR_NOT_SUPPORTED.
bool FillLogical(DcObject& dc, const Region& region, const Paint& paint, int rop2)
{
    // A hollow brush succeeds without doing anything, before the printer test that would otherwise
    // refuse it.
    if (paint.kind == Paint::Kind::None)
        return true;
    const Region visible = Visible(dc, region);
    if (dc.printer)
    {
        if (paint.kind != Paint::Kind::Solid || rop2 != R2_COPYPEN)
        {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        // Pixels hold red in bits 16 to 23 while a COLORREF holds it in the lowest byte, so the
        // channels are taken apart and put together again by RGB.
        const uint32_t p = paint.color;
        return visible.Empty() ||
               dc.printer->FillArea(visible, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    Access(dc, visible,
           [&](const PixelView& view, const RECT& box)
           {
               for (const Region::Band& band : visible.Bands())
                   for (int y = band.top; y < band.bottom; ++y)
                   {
                       // Shifted by box.left so that the loop can index the row with device x
                       // directly.
                       uint32_t* row = view.Row(y - box.top) - box.left;
                       for (const auto& [x0, x1] : band.spans)
                           for (int x = x0; x < x1; ++x)
                           {
                               uint32_t pixel;
                               // At returns false where nothing is to be painted, such as the gaps
                               // of a hatch in transparent mode. It gets device coordinates, not
                               // ones relative to the shape, so adjoining fills with one brush
                               // line up.
                               if (paint.At(x, y, pixel))
                                   row[x] = Rop2(rop2, pixel, row[x]);
                           }
                   }
           });
    return true;
}

// Translates a brush into what fills use, taking the colours a hatch or monochrome pattern needs
// from the DC as it is now. Changing the DC's text or background colour later affects the next
// call, not this result.
Paint PaintOf(const DcObject& dc, const BrushObject* brush)
{
    Paint paint;
    if (!brush)
        return paint;
    switch (brush->style)
    {
    case BS_SOLID:
        paint.kind = Paint::Kind::Solid;
        paint.color = PixelOf(brush->color);
        break;
    case BS_HATCHED:
    {
        static const uint8_t hatches[6][8] = {
            {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // horizontal
            {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
            {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
            {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
            {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // cross
            {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
        };
        paint.kind = Paint::Kind::Mask;
        std::memcpy(paint.bits, hatches[std::clamp(brush->hatch, 0, 5)], 8);
        paint.color = PixelOf(brush->color);
        paint.background = PixelOf(dc.state.background);
        paint.opaqueBackground = dc.state.bkMode == OPAQUE;
        break;
    }
    case BS_PATTERN:
        if (brush->monochrome)
        {
            // Clear bits take the text colour, set ones the background, in any mode.
            paint.kind = Paint::Kind::Mask;
            // In the brush a set bit means a white pixel, in a mask it means the foreground
            // colour. Inverting turns the dark pixels into the ones that take the text colour.
            for (int i = 0; i < 8; ++i)
                paint.bits[i] = static_cast<uint8_t>(~brush->bits[i]);
            paint.color = PixelOf(dc.state.text);
            paint.background = PixelOf(dc.state.background);
            paint.opaqueBackground = true;
        }
        else
        {
            paint.kind = Paint::Kind::Pattern;
            std::memcpy(paint.pattern, brush->pattern, sizeof paint.pattern);
        }
        break;
    default:
        break;
    }
    return paint;
}
} // namespace snap::gdi

using namespace snap::gdi;

namespace snap
{
// Moves a drag frame by inverting pixels. The old and new frames are combined with XOR, so where
// they overlap nothing changes and the rest is drawn or erased in one pass. last is null for the
// first frame and rect is null to remove the final one; the caller must pass the same rectangle
// and size as last that it drew before.
BOOL DrawDragRect(HDC hdc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    auto frame = [](const RECT* r, SIZE s)
    {
        if (!r)
            return Region();
        const RECT outer = Normalised(*r);
        return Region::Combine(
            Region(outer),
            Region(RECT{outer.left + s.cx, outer.top + s.cy, outer.right - s.cx, outer.bottom - s.cy}),
            Region::Op::Diff);
    };
    const Region area = Region::Combine(frame(rect, size), frame(last, lastSize), Region::Op::Xor);
    Paint halftone;
    halftone.kind = Paint::Kind::Mask;
    // Rows alternate between two complementary masks, giving a checkerboard. White inverts the
    // destination under XOR and black leaves it, and a second draw at the same place undoes the
    // first because the pattern is fixed to device coordinates.
    for (int i = 0; i < 8; ++i)
        halftone.bits[i] = i % 2 ? 0xAA : 0x55;
    halftone.color = 0x00FFFFFF;
    halftone.background = 0;
    // PATINVERT: destination XOR pattern, which is ROP2's XOR pen.
    FillLogical(*dc, area, halftone, R2_XORPEN);
    return TRUE;
}

// Makes the next count creations of the given kind fail with ERROR_NOT_ENOUGH_MEMORY, so that
// callers' error paths can be exercised. A new call replaces what was left, and zero or a negative
// count ends it.
void FailNextGdiCreation(GdiCreation kind, int count)
{
    (kind == GdiCreation::CompatibleDC ? g_failDc : g_failBitmap) = std::max(0, count);
}
} // namespace snap

HDC CreateCompatibleDC(HDC hdc)
{
    std::lock_guard guard(Lock());
    // A bad handle is refused before TakeFailure, so such a call does not use up a requested
    // failure. A null handle is accepted.
    if (hdc && !LiveDc(hdc))
        return Fail<HDC__>();
    if (TakeFailure(g_failDc))
        return Fail<HDC__>(ERROR_NOT_ENOUGH_MEMORY);
    auto dc = std::make_unique<DcObject>();
    if (DcObject* like = LiveDc(hdc))
        dc->resolution = like->resolution;
    return AddDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return FALSE;
    // The current state and every saved one hold counts on their objects. Releasing them all lets
    // the caller delete a bitmap or pen that was still selected when the DC went away.
    Hold(dc->state, -1);
    for (DcState& state : dc->saved)
        Hold(state, -1);
    g_dcs.erase(dc);
    delete dc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    Object* o = LiveObject(object);
    if (!dc || !o)
        return Fail<void>();
    DcState& s = dc->state;
    // Replaces one slot and moves the selection count from the old object to the new. Selecting
    // the object that is already there takes one off and puts it back, so its count is unchanged.
    auto swap = [&](auto*& slot, auto* next) -> HGDIOBJ
    {
        Object* previous = slot;
        if (previous && !previous->stock)
            --previous->selectedInto;
        slot = next;
        if (!o->stock)
            ++o->selectedInto;
        return previous;
    };
    switch (o->type)
    {
    // Fonts do not use swap, because the DC stores null for the stock font. The caller still gets
    // the stock font's handle, so that selecting the returned value restores the earlier state.
    case ObjectType::Font:
    {
        HGDIOBJ previous = s.font ? static_cast<HGDIOBJ>(static_cast<Object*>(s.font)) : StockFont();
        if (s.font)
            --s.font->selectedInto;
        s.font = o->stock ? nullptr : static_cast<FontObject*>(o);
        if (!o->stock)
            ++o->selectedInto;
        return previous;
    }
    case ObjectType::Pen:
        return swap(s.pen, static_cast<PenObject*>(o));
    case ObjectType::Brush:
        return swap(s.brush, static_cast<BrushObject*>(o));
    case ObjectType::Bitmap:
    {
        auto* bitmap = static_cast<BitmapObject*>(o);
        // A bitmap can be selected into a memory DC and into one DC at a time; selecting it again
        // where it already is passes. A state stored by SaveDC counts as well, so after SaveDC and
        // a switch to another bitmap the first is refused until the state is restored.
        if (dc->kind != DcKind::Memory || (bitmap->selectedInto > 0 && s.bitmap != bitmap))
            return Fail<void>(ERROR_INVALID_PARAMETER);
        return swap(s.bitmap, bitmap);
    }
    // A region is copied into the clip and not counted, so it can be deleted at once. The result
    // is the complexity code cast to a handle, not a previous object to select back.
    case ObjectType::Region:
        return reinterpret_cast<HGDIOBJ>(
            static_cast<intptr_t>(SetClip(*dc, static_cast<RegionObject*>(o)->region)));
    default:
        return Fail<void>(ERROR_INVALID_PARAMETER);
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard guard(Lock());
    Object* o = LiveObject(object);
    // Icons share the table but are freed by DestroyIcon, so here they are treated as unknown
    // handles.
    if (!o || o->type == ObjectType::Icon)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock)
        return TRUE;
    // Refused while a DC or one of its saved states refers to the object, since that pointer would
    // be left dangling.
    if (o->selectedInto > 0)
        return FALSE;
    g_objects.erase(o);
    delete o;
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    std::lock_guard guard(Lock());
    Stock& stock = Stocks();
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
        return stock.brushes[index];
    // Pen constants follow the brushes, so the index is rebased: WHITE_PEN maps to slot 0.
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return stock.pens[index - WHITE_PEN];
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT)
        return stock.font;
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return nullptr;
    switch (type)
    {
    case OBJ_PEN:
        return dc->state.pen;
    case OBJ_BRUSH:
        return dc->state.brush;
    case OBJ_FONT:
        return dc->state.font ? static_cast<Object*>(dc->state.font) : StockFont();
    case OBJ_BITMAP:
        return dc->state.bitmap;
    default:
        return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ object)
{
    std::lock_guard guard(Lock());
    // DCs live in a table of their own, so they are tried before the objects.
    if (DcObject* dc = LiveDc(static_cast<HDC>(object)))
        return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    Object* o = LiveObject(object);
    if (!o || o->type == ObjectType::Icon)
        return 0;
    // The enum value is returned as it is, which obliges ObjectType to use the numbers of the OBJ_
    // constants.
    return static_cast<DWORD>(o->type);
}

// Describes an object in the Windows structure for its type. A null buffer asks for the size
// needed; a smaller buffer receives the beginning of the structure, and the return value is the
// number of bytes copied.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    std::lock_guard guard(Lock());
    Object* o = LiveObject(object);
    if (!o)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto put = [&](const void* data, int bytes) -> int
    {
        if (!buffer)
            return bytes;
        const int n = std::min(size, bytes);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data, size_t(n));
        return n;
    };
    switch (o->type)
    {
    case ObjectType::Bitmap:
    {
        auto* b = static_cast<BitmapObject*>(o);
        DIBSECTION ds{};
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bpp);
        // Rows of a plain bitmap are reported as rounded up to 16 bits: 9 monochrome pixels give
        // (9 + 15) / 16 * 2 = 2 bytes. A DIB reports its real stride, because the caller can reach
        // its bits.
        ds.dsBm.bmWidthBytes = b->dib ? LONG(b->dibStride) : LONG((b->width * b->bpp + 15) / 16 * 2);
        ds.dsBm.bmBits = b->dib ? b->dibBits : nullptr;
        // A DIB section answers with the longer structure if the caller asks for the size or has
        // room for it. With less room it falls back to BITMAP, which is that structure's first
        // member.
        if (b->dib && (!buffer || size >= int(sizeof(DIBSECTION))))
        {
            ds.dsBmih = b->header;
            return put(&ds, sizeof ds);
        }
        return put(&ds.dsBm, sizeof ds.dsBm);
    }
    case ObjectType::Pen:
    {
        auto* p = static_cast<PenObject*>(o);
        LOGPEN lp{UINT(p->style), POINT{p->width, 0}, p->color};
        return put(&lp, sizeof lp);
    }
    case ObjectType::Brush:
    {
        auto* b = static_cast<BrushObject*>(o);
        LOGBRUSH lb{b->style, b->color, ULONG_PTR(b->hatch)};
        return put(&lb, sizeof lb);
    }
    case ObjectType::Font:
        return put(&static_cast<FontObject*>(o)->request, sizeof(LOGFONTW));
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
}

int SaveDC(HDC hdc)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return 0;
    // The copy refers to the same objects as the live state, so they are counted once more. The
    // result is the depth after the push, the number to give RestoreDC for this level.
    dc->saved.push_back(dc->state);
    Hold(dc->state, 1);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // Positive numbers name a level from 1, negative ones count back from the top. With three
    // saved states, -1 gives index 2 and 1 gives index 0; restoring the latter drops the two
    // states above it as well.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (saved == 0 || index < 0 || index >= count)
        return FALSE;
    // The live state and the levels above the target give up their counts. The target's own count
    // passes to the live state along with the copy, so it is neither raised nor lowered.
    Hold(dc->state, -1);
    for (int i = index + 1; i < count; ++i)
        Hold(dc->saved[size_t(i)], -1);
    dc->state = dc->saved[size_t(index)];
    dc->saved.resize(size_t(index));
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return 0;
    SIZE res = dc->resolution;
    // A DC without a resolution of its own reports the size of its surface, or zero if it has
    // none.
    if (res.cx <= 0 || res.cy <= 0)
        res = dc->Target() ? dc->Target()->Size() : SIZE{0, 0};
    switch (index)
    {
    case LOGPIXELSX:
        return dc->logPixels.cx;
    case LOGPIXELSY:
        return dc->logPixels.cy;
    case HORZRES:
        return res.cx;
    case VERTRES:
        return res.cy;
    case HORZSIZE:
        // Pixels to millimetres at 25.4 mm per inch, in integers: 1920 pixels at 96 per inch give
        // 1920 * 254 / 960 = 508.
        return res.cx * 254 / (dc->logPixels.cx * 10);
    case VERTSIZE:
        return res.cy * 254 / (dc->logPixels.cy * 10);
    case PHYSICALWIDTH:
        return dc->printer ? dc->physicalSize.cx : 0;
    case PHYSICALHEIGHT:
        return dc->printer ? dc->physicalSize.cy : 0;
    case PHYSICALOFFSETX:
        return dc->printer ? dc->physicalOffset.x : 0;
    case PHYSICALOFFSETY:
        return dc->printer ? dc->physicalOffset.y : 0;
    case TECHNOLOGY:
        return dc->printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        // A printer does not announce BitBlt or StretchBlt, in line with RasterDcOrFail refusing
        // them there; StretchDIBits is what it offers.
        return dc->printer ? RC_STRETCHDIB | RC_DI_BITMAP
                           : RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
    default:
        return 0;
    }
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    std::lock_guard guard(Lock());
    if (!DcOrFail(hdc))
        return nullptr;
    if (TakeFailure(g_failBitmap))
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    // The result has 32 bits per pixel whatever the DC currently has selected.
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(NewBitmap(width, height, 32)));
}

// Copies rows of a bitmap into the caller's buffer as a 24 or 32-bit DIB and returns how many. No
// scaling or cropping takes place: the header's width and height must match the bitmap's. With
// null bits it just fills in the header.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    std::lock_guard guard(Lock());
    if (hdc && !DcOrFail(hdc))
        return 0;
    auto* b = Live<BitmapObject>(bitmap, ObjectType::Bitmap);
    if (!b || !info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
    {
        SetLastError(b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits)
    {
        h.biWidth = b->width;
        // The sign the caller put in biHeight is kept, since it chooses between top-down and
        // bottom-up rows.
        h.biHeight = h.biHeight < 0 ? -b->height : b->height;
        h.biPlanes = 1;
        if (h.biBitCount == 0)
            h.biBitCount = static_cast<WORD>(b->bpp == 24 ? 24 : 32);
        h.biCompression = BI_RGB;
        // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, and (120 + 31) / 32 * 4
        // makes 16.
        h.biSizeImage = static_cast<DWORD>((size_t(b->width) * h.biBitCount + 31) / 32 * 4 * b->height);
        return b->height;
    }
    const bool topDown = h.biHeight < 0;
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth != b->width ||
        (topDown ? -h.biHeight : h.biHeight) != b->height)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int height = b->height;
    if (start >= UINT(height))
        return 0;
    // Cut to the rows that exist: start 90 and 50 lines on a bitmap 100 high give 10. start is
    // already known to be below height, so the subtraction cannot wrap.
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
        const int y = topDown ? dibRow : height - 1 - dibRow;
        const uint32_t* in = view.Row(y);
        BYTE* row = out + stride * size_t(i);
        if (h.biBitCount == 32)
            std::memcpy(row, in, size_t(b->width) * 4);
        else
            for (int x = 0; x < b->width; ++x)
            {
                row[x * 3] = BYTE(in[x]);
                row[x * 3 + 1] = BYTE(in[x] >> 8);
                row[x * 3 + 2] = BYTE(in[x] >> 16);
            }
    }
    b->End(all, view, false);
    return count;
}

// Creates a monochrome or 32-bit bitmap, from the caller's bits if there are any. The bits are
// copied and may be released afterwards.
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
        // Source rows are padded to 16 bits here, unlike the 32 bits of a DIB, so 17 monochrome
        // pixels take 4 bytes.
        const size_t stride = size_t((width * int(bitsPerPixel) + 15) / 16 * 2);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const BYTE* row = in + stride * y;
                // In monochrome rows the leftmost pixel is the highest bit: x = 10 is byte 1, bit
                // 0x20. For 32 bits the fourth byte is kept, as an icon made from this bitmap
                // reads it as alpha.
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
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const bool fields = h.biCompression == BI_BITFIELDS && h.biBitCount == 32;
    if (fields)
    {
        const auto* masks = reinterpret_cast<const DWORD*>(info->bmiColors);
        // Bit masks are accepted if they describe the layout that BI_RGB has at 32 bits, so the
        // rest of the code needs no second pixel format.
        if (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF)
            return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    }
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 ||
        (h.biBitCount != 24 && h.biBitCount != 32) || (h.biCompression != BI_RGB && !fields))
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    const LONG width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The limit on the sides is tested before stride and total are computed from them.
    if (width <= 0 || height <= 0 || width > kGdiMaxBitmapSide || height > kGdiMaxBitmapSide)
        return Fail<HBITMAP__>(width <= 0 || height <= 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    const size_t stride = (size_t(width) * h.biBitCount / 8 + 3) & ~size_t(3);
    if (stride * size_t(height) > kGdiMaxBitmapBytes)
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    const bool own = !bits;
    // Cleared memory makes a new section start out black. It must come from the malloc family,
    // since the bitmap's destructor uses free.
    BYTE* memory = own ? static_cast<BYTE*>(std::calloc(stride * size_t(height), 1)) : bits;
    if (!memory)
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bpp = h.biBitCount;
    bitmap->dib = true;
    bitmap->dibBits = memory;
    bitmap->ownsBits = own;
    bitmap->dibStride = stride;
    bitmap->topDown = h.biHeight < 0;
    // The header is kept for GetObjectW, with its size and image size replaced by the values that
    // apply here.
    bitmap->header = h;
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biSizeImage = static_cast<DWORD>(stride * size_t(height));
    return reinterpret_cast<HBITMAP>(AddObject(std::move(bitmap)));
}
} // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    std::lock_guard guard(Lock());
    // Cleared first, so that the caller sees a null pointer after any of the failures below.
    // File-mapping sections are not accepted.
    if (bits)
        *bits = nullptr;
    if (hdc && !LiveDc(hdc))
        return Fail<HBITMAP__>();
    if (!info || usage != DIB_RGB_COLORS || section)
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    HBITMAP bitmap = MakeDibSection(info, nullptr);
    // The pointer goes to memory the bitmap owns and is valid until DeleteObject.
    if (bitmap && bits)
        *bits = Live<BitmapObject>(bitmap, ObjectType::Bitmap)->dibBits;
    return bitmap;
}

namespace snap
{
// Wraps the caller's own pixels as a bitmap without copying, so drawing shows up in them directly.
// The memory must hold the padded rows for the whole height and must outlive the bitmap.
HBITMAP CreateDIBSectionOnBits(const BITMAPINFO* info, void* bits)
{
    std::lock_guard guard(gdi::Lock());
    if (!info || !bits)
        return gdi::Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    return MakeDibSection(info, static_cast<BYTE*>(bits));
}
} // namespace snap

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    // Equal source and destination sizes, signs included, so nothing is scaled or mirrored.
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
    // The source handle is not looked at when the operation does not need it, so it may be null
    // for a pattern fill or an inversion.
    if (!Rop3UsesSource(code))
        return Blit(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
    DcObject* src = RasterDcOrFail(source);
    if (!src)
        return FALSE;
    BOOL copied = FALSE;
    // The direct path is tried for SRCCOPY without scaling and declines what it cannot do, leaving
    // the destination untouched in that case.
    if (code == 0xCC && width == sw && height == sh &&
        DirectCopy(*dc, x, y, width, height, *src, sx, sy, copied))
        return copied;
    // The source is copied out in full before anything is written. This lets a DC be blitted onto
    // itself with overlapping rectangles.
    Source image;
    const RECT r = Extent(sx, sy, sw, sh);
    if (!ReadSource(*src, r, image))
        return FALSE;
    // The image holds just the extent of the source, so coordinates now start at its edge. A
    // negative size starts from the far edge and runs back, which is how Blit recognises the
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
    // An 8-bit DIB with no colour count, or one above 256, is taken to have a full palette. Other
    // depths have none.
    const DWORD paletteSize = bpp == 8 ? (h.biClrUsed && h.biClrUsed <= 256 ? h.biClrUsed : 256) : 0;
    // The source rectangle as rows of the picture seen upright.
    const RECT wanted = Normalised(RECT{sx, sy, sx + sw, sy + sh});
    // Source rows of a bottom-up DIB count from the bottom. For a height of 100, sy = 0 and sh =
    // 20 mean upright rows 80 to 99; a top-down DIB needs no change.
    RECT upright = wanted;
    if (!topDown)
    {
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
        // Rows and columns outside the picture stay absent, so the destination shows through there
        // and no memory outside the caller's bits is read.
        if (row < 0 || row >= dibH)
            continue;
        // Back from the upright row to the stored one: in the example of height 100, upright row
        // 80 is stored row 19.
        const BYTE* line = base + (topDown ? size_t(row) : size_t(dibH - 1 - row)) * stride;
        for (int i = 0; i < image.width; ++i)
        {
            const int col = wanted.left + i;
            if (col < 0 || col >= dibW)
                continue;
            uint32_t v = 0;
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
    // The number of source rows taken, not the height painted on the destination.
    return image.height;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    // There is no source DC here, so an operation that needs one is refused instead of running on
    // missing pixels.
    if (Rop3UsesSource(static_cast<BYTE>(rop >> 16)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Blit(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

// Returns the colour actually stored, which on a monochrome surface is black or white, or
// CLR_INVALID if the point is clipped away.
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
    // This test also guarantees that the pixel exists, so the one read by ReadSource is real and
    // not the zero it fills in for absent ones.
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
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    // Affects later pens and shapes through the DC's state. The old mode is returned for
    // restoring, and 0, which is no valid mode, signals failure.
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
    // Dashes exist for one-pixel pens; a wider dashed pen turns solid, since StrokePath draws wide
    // lines as filled areas without a pattern.
    pen->style = width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT ? PS_SOLID : style;
    // Width 0 or less becomes one pixel, so a visible pen has a width of at least 1.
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

// Copies the top left 8 by 8 pixels into the brush, so the bitmap may be deleted right away.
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
            // The modulo repeats a smaller bitmap: with a width of 4, columns 4 to 7 take pixels 0
            // to 3 again.
            const uint32_t v = pixels[size_t(y % b->height) * b->width + size_t(x % b->width)];
            brush->pattern[y * 8 + x] = v;
            // Any pixel that is not black sets its bit, leftmost column in the highest one.
            // PaintOf uses these bits for a monochrome pattern and the full pixels otherwise.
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
    // The position moves even if nothing could be seen of the line, because it was clipped or the
    // pen draws nothing. The next LineTo therefore starts from the right place.
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    // Starts at the first point given; the DC's current position is neither used nor changed.
    StrokePath(*dc, std::vector<POINT>(points, points + count));
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    // The final true lets Shape draw a dashed one-pixel outline, which it does along straight
    // sides.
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
    // For the interior the corners shrink by twice the pen width, keeping the outline even round
    // the bend: a corner of 10 with a pen of 3 leaves 4.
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
    // Filling replaces the destination and ignores the ROP2 set in the DC. A printer DC is
    // accepted too, provided the brush is solid.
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
    // A border one pixel wide drawn with the brush: the rectangle minus itself shrunk by one on
    // each side. The pen plays no part.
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
    // R2_NOT works on the destination alone, so the colour is left unset; the kind still has to be
    // Solid, or FillLogical would treat the paint as hollow. Inverting twice restores the picture.
    Paint any;
    any.kind = Paint::Kind::Solid;
    FillLogical(*dc, Region(*rect), any, R2_NOT);
    return TRUE;
}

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
    return !rect || IsEmpty(*rect);
}

BOOL PtInRect(const RECT* rect, POINT pt)
{
    // Left and top belong to the rectangle, right and bottom do not, so adjoining rectangles do
    // not share a point.
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    // Positive amounts grow the rectangle on both sides, so its width changes by 2 * dx; negative
    // ones shrink it, possibly past zero, since nothing is normalised.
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
    // An empty rectangle contributes nothing, wherever it lies. Including its coordinates in the
    // minimum and maximum would stretch the result towards it.
    if (IsEmpty(*a))
        *out = IsEmpty(*b) ? RECT{0, 0, 0, 0} : *b;
    else if (IsEmpty(*b))
        *out = *a;
    else
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return !IsEmpty(*out);
}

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

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    std::lock_guard guard(Lock());
    RegionObject* d = RegionOf(dest);
    RegionObject* ra = RegionOf(a);
    // RGN_COPY ignores b, which may then be null; using a in its place lets the test below pass.
    RegionObject* rb = mode == RGN_COPY ? ra : RegionOf(b);
    if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY)
        return RGN_ERROR;
    static const Region::Op ops[] = {Region::Op::And, Region::Op::Or, Region::Op::Xor, Region::Op::Diff};
    // The modes before RGN_COPY are numbered from 1 in the order of the table above. The result is
    // computed before it is assigned, so dest may also be one of the sources.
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
    return FillLogical(*dc, r->region, PaintOf(*dc, b), R2_COPYPEN) ? TRUE : FALSE;
}

int SelectClipRgn(HDC hdc, HRGN region)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return RGN_ERROR;
    // A null region removes the clip, while a handle that is not a live region is an error and
    // leaves the clip as it was.
    if (!region)
        return SetClip(*dc, std::nullopt);
    RegionObject* r = RegionOf(region);
    if (!r)
        return RGN_ERROR;
    // The clip gets a copy, so changing or deleting the region afterwards has no effect on the DC.
    return SetClip(*dc, r->region);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return RGN_ERROR;
    // Without a clip the whole surface is the starting point, so the first call cuts down from
    // everything.
    const Region base = dc->state.clip ? *dc->state.clip : SurfaceRegion(*dc);
    return SetClip(*dc, Region::Combine(base, Region(RECT{left, top, right, bottom}), Region::Op::And));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc)
        return RGN_ERROR;
    // Starting from the surface matters here: taking a rectangle away needs a finite region to
    // take it from.
    const Region base = dc->state.clip ? *dc->state.clip : SurfaceRegion(*dc);
    return SetClip(*dc, Region::Combine(base, Region(RECT{left, top, right, bottom}), Region::Op::Diff));
}

int GetClipBox(HDC hdc, LPRECT rect)
{
    std::lock_guard guard(Lock());
    DcObject* dc = DcOrFail(hdc);
    if (!dc || !rect)
        return RGN_ERROR;
    const Region visible = Visible(*dc, SurfaceRegion(*dc));
    *rect = visible.Box();
    return visible.Complexity();
}

// Builds an icon from copies of the mask and colour pixels; the bitmaps remain the caller's.
// Without a colour bitmap the mask holds two pictures one above the other, the mask proper and the
// image.
HICON CreateIconIndirect(const ICONINFO* info)
{
    std::lock_guard guard(Lock());
    if (!info)
        return Fail<HICON__>(ERROR_INVALID_PARAMETER);
    auto* mask = Live<BitmapObject>(info->hbmMask, ObjectType::Bitmap);
    auto* color = info->hbmColor ? Live<BitmapObject>(info->hbmColor, ObjectType::Bitmap) : nullptr;
    if (!mask || (info->hbmColor && !color))
        return Fail<HICON__>();
    std::vector<uint32_t> maskPixels, colorPixels;
    if (!ReadBitmap(*mask, maskPixels) || (color && !ReadBitmap(*color, colorPixels)))
        return Fail<HICON__>(ERROR_INVALID_PARAMETER);
    auto icon = std::make_unique<IconObject>();
    icon->isIcon = info->fIcon != FALSE;
    icon->hotSpot = POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
    icon->width = color ? color->width : mask->width;
    // A mask of 32 by 64 without a colour bitmap therefore makes an icon of 32 by 32.
    icon->height = color ? color->height : mask->height / 2;
    // The mask may be larger than the colour image but not smaller, as the loop below reads it at
    // every icon pixel.
    if (icon->height <= 0 || mask->width < icon->width || mask->height < icon->height)
        return Fail<HICON__>(ERROR_INVALID_PARAMETER);
    const size_t n = size_t(icon->width) * icon->height;
    icon->mask.resize(n);
    icon->color.resize(n);
    for (int y = 0; y < icon->height; ++y)
        for (int x = 0; x < icon->width; ++x)
        {
            const size_t at = size_t(y) * icon->width + x;
            icon->mask[at] = (maskPixels[size_t(y) * mask->width + x] & 0xFFFFFF) ? 1 : 0;
            // In the double-height form the image is the lower half: row y is found at y + 32 for
            // an icon 32 high.
            icon->color[at] = color ? colorPixels[size_t(y) * color->width + x]
                                    : (maskPixels[size_t(y + icon->height) * mask->width + x] & 0xFFFFFF);
        }
    // The top byte counts as alpha if at least one pixel uses it. A 32-bit image with that byte
    // zero throughout would otherwise be invisible, so it falls back to the mask.
    if (color && color->bpp == 32)
        icon->hasAlpha =
            std::any_of(icon->color.begin(), icon->color.end(), [](uint32_t v) { return v >> 24; });
    return reinterpret_cast<HICON>(AddObject(std::move(icon)));
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard guard(Lock());
    auto* o = Live<IconObject>(icon, ObjectType::Icon);
    if (!o)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Icons are not selected into DCs, so there is no count to check before freeing.
    g_objects.erase(o);
    delete o;
    return TRUE;
}

namespace snap
{
HICON CreateIconFromRgba(int width, int height, const BYTE* rgba, POINT hotSpot)
{
    // The limit is 2^26 pixels, about 67 million. The arguments are tested before the lock, as
    // they involve no shared state.
    if (width <= 0 || height <= 0 || !rgba || size_t(width) * height > (size_t(1) << 26))
        return Fail<HICON__>(ERROR_INVALID_PARAMETER);
    std::lock_guard guard(Lock());
    auto icon = std::make_unique<IconObject>();
    icon->hotSpot = hotSpot;
    icon->width = width;
    icon->height = height;
    const size_t n = size_t(width) * height;
    icon->mask.resize(n);
    icon->color.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const BYTE* p = rgba + 4 * i;
        // The mask lets the screen through where alpha is 0. Such pixels also get colour 0, so
        // drawing with mask and XOR leaves the screen unchanged there.
        icon->mask[i] = p[3] == 0 ? 1 : 0;
        icon->color[i] =
            p[3] == 0 ? 0 : (uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    icon->hasAlpha = true;
    return reinterpret_cast<HICON>(AddObject(std::move(icon)));
}

// Gives the icon's pixels as red, green, blue, alpha bytes from the top row down. On a bad handle
// the outputs keep their old values.
BOOL GetIconRgba(HICON icon, int& width, int& height, std::vector<BYTE>& rgba)
{
    std::lock_guard guard(Lock());
    auto* o = Live<IconObject>(icon, ObjectType::Icon);
    if (!o)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    width = o->width;
    height = o->height;
    rgba.resize(o->color.size() * 4);
    for (size_t i = 0; i < o->color.size(); ++i)
    {
        const uint32_t c = o->color[i];
        // Without alpha an icon is opaque where its mask does not let the screen through.
        const BYTE alpha = o->hasAlpha ? BYTE(c >> 24) : (o->mask[i] ? 0 : 255);
        rgba[4 * i] = BYTE(c >> 16);
        rgba[4 * i + 1] = BYTE(c >> 8);
        rgba[4 * i + 2] = BYTE(c);
        rgba[4 * i + 3] = alpha;
    }
    return TRUE;
}
} // namespace snap

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    std::lock_guard guard(Lock());
    auto* o = Live<IconObject>(icon, ObjectType::Icon);
    if (!o || !info)
        return FALSE;
    // Two new bitmaps, which the caller owns and has to release with DeleteObject. The mask has
    // the icon's own height, not the doubled form that CreateIconIndirect also accepts.
    BitmapObject* mask = NewBitmap(o->width, o->height, 1);
    BitmapObject* color = NewBitmap(o->width, o->height, 32);
    if (!mask || !color)
        return FALSE;
    for (size_t i = 0; i < o->mask.size(); ++i)
    {
        mask->pixels[i] = o->mask[i] ? 0xFFFFFF : 0;
        color->pixels[i] = o->color[i];
    }
    *info = ICONINFO{o->isIcon, DWORD(o->hotSpot.x), DWORD(o->hotSpot.y),
                     reinterpret_cast<HBITMAP>(static_cast<Object*>(mask)),
                     reinterpret_cast<HBITMAP>(static_cast<Object*>(color))};
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH brush, UINT flags)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    auto* o = Live<IconObject>(icon, ObjectType::Icon);
    // Animation steps and a background brush are refused, and the flags must ask for the mask, the
    // image or both.
    if (!dc || !o || step != 0 || brush || !(flags & DI_NORMAL))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A size of 0 means the icon's own, not a system default.
    const int w = width > 0 ? width : o->width, h = height > 0 ? height : o->height;
    const Region visible = Visible(*dc, Region(RECT{x, y, x + w, y + h}));
    return Access(*dc, visible,
                  [&](const PixelView& view, const RECT& box)
                  {
                      for (const Region::Band& band : visible.Bands())
                          for (int py = band.top; py < band.bottom; ++py)
                          {
                              // Nearest-pixel scaling from the position within the icon: drawing
                              // 32 rows into 16, destination row 5 shows icon row 10. Clipped
                              // pixels are skipped without shifting the rest, as the offset is
                              // taken from y and not from the visible box.
                              const int iy = (py - y) * o->height / h;
                              uint32_t* row = view.Row(py - box.top) - box.left;
                              for (const auto& [x0, x1] : band.spans)
                                  for (int px = x0; px < x1; ++px)
                                  {
                                      const size_t at =
                                          size_t(iy) * o->width + size_t((px - x) * o->width / w);
                                      const uint32_t c = o->color[at];
                                      uint32_t& d = row[px];
                                      // An icon with alpha is blended and its mask ignored, even
                                      // if the flags ask for both.
                                      if (o->hasAlpha && (flags & DI_IMAGE))
                                      {
                                          // Straight alpha, as icon images carry it.
                                          const uint32_t a = c >> 24;
                                          uint32_t out = 0;
                                          for (int shift = 0; shift < 24; shift += 8)
                                          {
                                              const uint32_t s = c >> shift & 0xFF, t = d >> shift & 0xFF;
                                              // Weighted mean of icon and destination, rounded to
                                              // nearest by the 127: for s = 200, a = 128 and t =
                                              // 100 it is (25600 + 12700 + 127) / 255 = 150. Alpha
                                              // 0 gives back t and 255 gives s.
                                              out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
                                          }
                                          d = out;
                                          continue;
                                      }
                                      // The classic two steps: the mask blacks out the opaque
                                      // pixels, then the image is added by XOR. Where the mask
                                      // keeps the screen, a black image pixel leaves it and a
                                      // white one inverts it. With the image alone, its pixels
                                      // simply replace the destination.
                                      if (flags & DI_MASK)
                                          d = o->mask[at] ? d : 0;
                                      if (flags & DI_IMAGE)
                                          d = (flags & DI_MASK) ? (d ^ (c & 0xFFFFFF)) : (c & 0xFFFFFF);
                                  }
                          }
                  })
               ? TRUE
               : FALSE;
}
