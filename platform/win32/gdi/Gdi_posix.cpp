// The GDI object table, device contexts and their state, and the object calls. The drawing
// calls live beside it (GdiBlit_posix.cpp, GdiShapes_posix.cpp, GdiRegions_posix.cpp,
// GdiIcons_posix.cpp). Window and screen DCs come from the display side; everything here
// works on any Surface.
#include "platform/win32/gdi/Gdi.h"

#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/gdi/detail/GdiCalls.h"
#include "platform/win32/gdi/detail/GdiObjects.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>

namespace snap::gdi
{
namespace
{
// A handle is the object's address, and membership here is what makes it valid. Lookups compare
// addresses without reading through them, so a stale handle can be tested. Guarded by Lock().
std::set<Object*> g_objects;

// Kept apart from the objects, so that a DC handle does not pass as a pen or bitmap and the other
// way round.
std::set<DcObject*> g_dcs;

// Number of coming CreateCompatibleDC calls that are to fail, set by FailNextGdiCreation.
std::atomic<int> g_failDc{0};

std::atomic<int> g_failBitmap{0};

// Uses up one pending failure. A failed exchange reloads left, so the loop sees the current count
// and stops at zero; the counter never goes negative.
bool TakeFailure(std::atomic<int>& counter)
{
    int left = counter.load();
    while (left > 0)
        if (counter.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

// Registers the object directly because it runs while Stocks() is still building its static. Going
// through LiveObject here would enter that initializer again.
Object* MakeStock(std::unique_ptr<Object> object)
{
    object->stock = true;
    Object* raw = object.release();
    g_objects.insert(raw);
    return raw;
}

// The array order is a contract with GetStockObject, which indexes brushes from WHITE_BRUSH and
// pens from WHITE_PEN.
struct Stock
{
    Object* brushes[6] = {};
    Object* pens[3] = {};
    Object* font = nullptr;
    BitmapObject* bitmap = nullptr;
};

Stock& Stocks()
{
    // Built on first use and never freed, so that stock handles stay valid for the life of the
    // process.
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
        auto hollow = std::make_unique<BrushObject>();
        hollow->style = BS_NULL;
        // The last slot answers to NULL_BRUSH; its BS_NULL style paints nothing.
        s->brushes[5] = MakeStock(std::move(hollow));
        const COLORREF pens[] = {0xFFFFFF, 0x000000, 0x000000};
        for (int i = 0; i < 3; ++i)
        {
            auto pen = std::make_unique<PenObject>();
            pen->color = pens[i];
            // The third pen differs from the black one by its style alone.
            pen->style = i == 2 ? PS_NULL : PS_SOLID;
            s->pens[i] = MakeStock(std::move(pen));
        }
        // Serves as the handle that callers see. A DC that uses it keeps a null font in its state,
        // and FontOf supplies the face for drawing.
        s->font = MakeStock(std::make_unique<FontObject>());
        // The one-pixel monochrome bitmap that a new memory DC holds until a real one is selected.
        auto bitmap = std::make_unique<BitmapObject>();
        bitmap->width = bitmap->height = 1;
        bitmap->bpp = 1;
        bitmap->pixels.assign(1, 0);
        s->bitmap = static_cast<BitmapObject*>(MakeStock(std::move(bitmap)));
        return s;
    }();
    return *stock;
}

// Counts the references of one DC state, current or saved, by +1 or -1. Stock objects are skipped
// because many DCs share them and they are never deleted. Each +1 needs a matching -1, or
// DeleteObject refuses the object for good.
void Hold(DcState& state, int delta)
{
    for (Object* o : std::initializer_list<Object*>{state.font, state.pen, state.brush, state.bitmap})
        if (o && !o->stock)
            o->selectedInto += delta;
}

} // namespace

// The bounds in the DC's own coordinates. With the origin at (10, 20) on a 100 x 50 surface the
// result is -10, -20, 90, 30. A printer uses its page resolution, and a DC without a target gets
// an empty rectangle.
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

BitmapObject* NewBitmap(int width, int height, int bpp)
{
    // Each side is limited before the area is trusted. The area counts four bytes per pixel
    // whatever bpp says, because the pixels are stored as 32-bit words. The error tells a bad size
    // from one that is too large.
    if (width <= 0 || height <= 0 || width > kGdiMaxBitmapSide || height > kGdiMaxBitmapSide ||
        size_t(width) * size_t(height) * 4 > kGdiMaxBitmapBytes)
        return Fail<BitmapObject>(width <= 0 || height <= 0 ? ERROR_INVALID_PARAMETER
                                                            : ERROR_NOT_ENOUGH_MEMORY);
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bpp = bpp;
    bitmap->pixels.assign(size_t(width) * height, 0);
    // The handle is an untyped pointer made from an Object*, so it goes back through Object*
    // before the downcast.
    return static_cast<BitmapObject*>(static_cast<Object*>(AddObject(std::move(bitmap))));
}

Region SurfaceRegion(const DcObject& dc)
{
    Region r(SurfaceRect(dc));
    // The limit narrows the surface further, and callers such as Visible and SetClip get it
    // without asking.
    if (dc.limit)
        r = Region::Combine(r, *dc.limit, Region::Op::And);
    return r;
}

// Stores the clip uncut and measures its complexity only after cutting it to the surface. An empty
// optional removes the clip.
int SetClip(DcObject& dc, std::optional<Region> clip)
{
    dc.state.clip = std::move(clip);
    return dc.state.clip ? Region::Combine(*dc.state.clip, SurfaceRegion(dc), Region::Op::And).Complexity()
                         : SIMPLEREGION;
}

// Pixels of an icon's colour image as top-down 32-bit words, from any bitmap.
bool ReadBitmap(BitmapObject& bitmap, std::vector<uint32_t>& out)
{
    PixelView view;
    const RECT all{0, 0, bitmap.width, bitmap.height};
    // On failure out is left as it was.
    if (!bitmap.Begin(all, true, view))
        return false;
    out.resize(size_t(bitmap.width) * bitmap.height);
    // Copies row by row through the view, since a bottom-up bitmap has a negative stride and its
    // rows cannot be taken as one block.
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(&out[size_t(y) * bitmap.width], view.Row(y), size_t(bitmap.width) * 4);
    // False tells End that nothing was changed, so no pixels are written back.
    bitmap.End(all, view, false);
    return true;
}

bool TakeBitmapFailure()
{
    return TakeFailure(g_failBitmap);
}

// Does not look at selectedInto; the caller has to make sure that no DC state still points to the
// object. It must also be in the table and not a stock object.
void DestroyObject(Object* object)
{
    g_objects.erase(object);
    delete object;
}

// Recursive, so that a call already holding it can use another that takes it, on the same thread.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

DcObject* LiveDc(HDC hdc)
{
    auto* dc = reinterpret_cast<DcObject*>(hdc);
    // A null or stale handle is simply not in the set and gives null.
    return g_dcs.count(dc) ? dc : nullptr;
}

Object* LiveObject(HGDIOBJ object)
{
    // The stock objects must be registered before the lookup, or a stock handle could be refused
    // depending on which call came first.
    Stocks();
    auto* o = static_cast<Object*>(object);
    return g_objects.count(o) ? o : nullptr;
}

// From here the table's raw pointer owns the object until DestroyObject.
HGDIOBJ AddObject(std::unique_ptr<Object> object)
{
    Object* raw = object.release();
    g_objects.insert(raw);
    return raw;
}

// A new DC starts with the black pen and white brush. They are stock objects, so no reference is
// counted; a memory DC also gets the stock bitmap, and the set's entry owns the DC until DeleteDC.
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
    // Bits that belong to the caller are left alone. Owned ones must come from malloc or its
    // relatives, since free returns them.
    if (ownsBits)
        std::free(dibBits);
}

// Gives a view whose (0, 0) is the corner of r, as 32-bit pixels whatever the storage. Plain and
// 32-bit bitmaps are seen in place; the rest go through m_scratch and need End to write them back.
// r is not checked and must lie inside the bitmap.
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
    // Bottom-up rows are stored in reverse: with a height of 10, row 0 is the tenth row in memory.
    auto rowOf = [&](int y) { return dibBits + (topDown ? size_t(y) : size_t(height - 1 - y)) * dibStride; };
    if (bpp == 32)
    {
        view.bits = reinterpret_cast<uint32_t*>(rowOf(r.top)) + r.left;
        // The stride is counted in pixels and is negative for bottom-up storage, so that stepping
        // down the image moves back in memory.
        view.stride = (topDown ? 1 : -1) * ptrdiff_t(dibStride / 4);
        return true;
    }
    // The bitmap has a single scratch buffer, so a second Begin before End would overwrite the
    // first view.
    m_scratch.resize(size_t(view.width) * view.height);
    for (int y = 0; y < view.height; ++y)
    {
        // Three bytes per pixel, lowest first: 0x10, 0x20, 0x30 becomes 0x302010.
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
    // Only the three-byte format has anything to copy; the other views wrote straight into the
    // pixels.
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

// Intersects with the surface, the limit and the clip, so what comes out lies inside the target
// and suits Access.
Region Visible(const DcObject& dc, const Region& area)
{
    Region r = Region::Combine(area, SurfaceRegion(dc), Region::Op::And);
    if (dc.state.clip)
        r = Region::Combine(r, *dc.state.clip, Region::Op::And);
    return r;
}

bool Access(DcObject& dc, const Region& visible, const std::function<void(const PixelView&, const RECT&)>& fn)
{
    // Returns before the target is used, which matters because a DC without one has an empty
    // surface and thus ends here.
    if (visible.Empty())
        return true;
    Surface* target = dc.Target();
    const RECT box = visible.Box();
    // The origin turns logical coordinates into those of the surface. The callback still gets the
    // logical box and subtracts its corner to index the view.
    const RECT sr{box.left + dc.origin.x, box.top + dc.origin.y, box.right + dc.origin.x,
                  box.bottom + dc.origin.y};
    PixelView view;
    if (!target->Begin(sr, true, view))
        return false;
    fn(view, box);
    // Always reported as written, so a callback that only reads still causes a write-back.
    target->End(sr, view, true);
    return true;
}

bool FillLogical(DcObject& dc, const Region& region, const Paint& paint, int rop2)
{
    if (paint.kind == Paint::Kind::None)
        return true;
    const Region visible = Visible(dc, region);
    if (dc.printer)
    {
        // A page can take only a solid colour laid over what is there, since other raster
        // operations would need to read the pixels below.
        if (paint.kind != Paint::Kind::Solid || rop2 != R2_COPYPEN)
        {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        const uint32_t p = paint.color;
        // The paint holds red in its high byte and COLORREF holds it in its low one, so the
        // channels are taken apart and reassembled.
        return visible.Empty() ||
               dc.printer->FillArea(visible, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    Access(dc, visible,
           [&](const PixelView& view, const RECT& box)
           {
               for (const Region::Band& band : visible.Bands())
                   for (int y = band.top; y < band.bottom; ++y)
                   {
                       // Shifted by the left edge so that x can index the row in logical
                       // coordinates; only x values inside the box are used.
                       uint32_t* row = view.Row(y - box.top) - box.left;
                       for (const auto& [x0, x1] : band.spans)
                           for (int x = x0; x < x1; ++x)
                           {
                               uint32_t pixel;
                               // Where the paint has no pixel, such as the gaps of a transparent
                               // hatch, the surface stays as it is.
                               if (paint.At(x, y, pixel))
                                   row[x] = Rop2(rop2, pixel, row[x]);
                           }
                   }
           });
    return true;
}

// Text and background colours are read from the DC at this moment, so a Paint has to be made anew
// after they change. A null brush or a style not handled here returns the Paint as constructed.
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
        // The clamp keeps an unknown hatch number inside the table.
        std::memcpy(paint.bits, hatches[std::clamp(brush->hatch, 0, 5)], 8);
        paint.color = PixelOf(brush->color);
        paint.background = PixelOf(dc.state.background);
        // The gaps of a hatch are filled only in opaque mode.
        paint.opaqueBackground = dc.state.bkMode == OPAQUE;
        break;
    }
    case BS_PATTERN:
        if (brush->monochrome)
        {
            // Clear bits take the text colour, set ones the background, in any mode.
            paint.kind = Paint::Kind::Mask;
            // A mask paints its set bits in color, whereas this pattern wants its clear bits
            // there, so each row is inverted: 0xF0 becomes 0x0F.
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
BOOL DrawDragRect(HDC hdc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    if (!dc)
        return FALSE;
    // The ring between the rectangle and the same one moved in by s. A null rectangle gives an
    // empty region, so a first or last step of a drag needs only one of the two.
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
    // Taking the old and new frames together leaves their overlap untouched, which avoids flicker.
    // Each frame is drawn by inversion, so a second pass over it restores the picture.
    const Region area = Region::Combine(frame(rect, size), frame(last, lastSize), Region::Op::Xor);
    Paint halftone;
    halftone.kind = Paint::Kind::Mask;
    // Alternate rows of 0x55 and 0xAA form a checkerboard, so every other pixel is inverted.
    for (int i = 0; i < 8; ++i)
        halftone.bits[i] = i % 2 ? 0xAA : 0x55;
    // XOR with all colour bits inverts a pixel, while zero leaves it unchanged.
    halftone.color = 0x00FFFFFF;
    halftone.background = 0;
    // PATINVERT: destination XOR pattern, which is ROP2's XOR pen.
    FillLogical(*dc, area, halftone, R2_XORPEN);
    return TRUE;
}

void FailNextGdiCreation(GdiCreation kind, int count)
{
    (kind == GdiCreation::CompatibleDC ? g_failDc : g_failBitmap) = std::max(0, count);
}
} // namespace snap

HDC CreateCompatibleDC(HDC hdc)
{
    std::lock_guard guard(Lock());
    // A null handle is allowed and a dead one is not. The check comes before TakeFailure so that a
    // bad handle does not use up a pending failure.
    if (hdc && !LiveDc(hdc))
        return Fail<HDC__>();
    if (TakeFailure(g_failDc))
        return Fail<HDC__>(ERROR_NOT_ENOUGH_MEMORY);
    auto dc = std::make_unique<DcObject>();
    // Only the resolution is carried over; pen, brush, bitmap and colours start from the defaults.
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
    // The current state and each saved one hold their own references. All are released before the
    // DC goes, or its objects could never be deleted.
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
    auto swap = [&](auto*& slot, auto* next) -> HGDIOBJ
    {
        // The old object is released before the new one is counted, so selecting the same object
        // again leaves its count unchanged.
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
    case ObjectType::Font:
    {
        // The state holds null for the stock font, so the caller is given the stock handle in its
        // place and can select it back later.
        HGDIOBJ previous = s.font ? static_cast<HGDIOBJ>(static_cast<Object*>(s.font)) : StockFont();
        // No stock test is needed, because a stock font is never stored in the slot.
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
        // A bitmap goes only into a memory DC, and into one at a time; selecting it again where it
        // already is passes. The stock bitmap is never counted, so any number of DCs can share it.
        if (dc->kind != DcKind::Memory || (bitmap->selectedInto > 0 && s.bitmap != bitmap))
            return Fail<void>(ERROR_INVALID_PARAMETER);
        return swap(s.bitmap, bitmap);
    }
    // The region is copied into the clip, so its handle is not held and may be deleted afterwards.
    // The result is the complexity code cast to a handle, not a previous object.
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
    // Icons share the table but are not accepted by this call.
    if (!o || o->type == ObjectType::Icon)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting a stock object reports success and does nothing.
    if (o->stock)
        return TRUE;
    // An object still held by a DC, even only through a SaveDC state, is refused and stays alive.
    if (o->selectedInto > 0)
        return FALSE;
    DestroyObject(o);
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    std::lock_guard guard(Lock());
    Stock& stock = Stocks();
    // The stock numbers run without gaps here, brushes from zero and pens right after them, so a
    // range test and an offset are enough.
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
        return stock.brushes[index];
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
    // The DC table is asked first; only an address that is not a DC is looked up as an object.
    if (DcObject* dc = LiveDc(static_cast<HDC>(object)))
        return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    Object* o = LiveObject(object);
    if (!o || o->type == ObjectType::Icon)
        return 0;
    // The cast requires ObjectType to carry the same numbers as the OBJ_ constants.
    return static_cast<DWORD>(o->type);
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    std::lock_guard guard(Lock());
    Object* o = LiveObject(object);
    if (!o)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the size needed. Otherwise the data is cut to the given size, and a
    // size of zero or less copies nothing and returns 0.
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
        // Rows of a plain bitmap are reported rounded up to 16 bits: 17 pixels at 1 bit give (17 +
        // 15) / 16 * 2 = 4 bytes. A DIB reports its real stride.
        ds.dsBm.bmWidthBytes = b->dib ? LONG(b->dibStride) : LONG((b->width * b->bpp + 15) / 16 * 2);
        ds.dsBm.bmBits = b->dib ? b->dibBits : nullptr;
        // The full DIBSECTION goes out only if it fits or if the size is being asked for; a
        // smaller buffer gets just the leading BITMAP.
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
    dc->saved.push_back(dc->state);
    // The saved copy points to the same objects, so they are counted once more. The returned depth
    // is the number that RestoreDC accepts.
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
    // Negative numbers count back from the newest state and positive ones name a level from 1.
    // With three states saved, both -1 and 3 mean index 2.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (saved == 0 || index < 0 || index >= count)
        return FALSE;
    // Releases the current state and those above the target. The target's own references pass to
    // the current state along with it, so it is not counted again.
    Hold(dc->state, -1);
    for (int i = index + 1; i < count; ++i)
        Hold(dc->saved[size_t(i)], -1);
    dc->state = dc->saved[size_t(index)];
    // The restored level is dropped too, so the same number cannot be restored twice.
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
    // A DC without a resolution of its own reports the size of its surface, or zero when it has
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
        // Pixels to whole millimetres at 25.4 to the inch: 1920 pixels at 96 dpi give 1920 * 254 /
        // 960 = 508. logPixels must not be zero.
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
        // A printer does not offer BitBlt or StretchBlt, in line with RasterDcOrFail.
        return dc->printer ? RC_STRETCHDIB | RC_DI_BITMAP
                           : RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
    default:
        return 0;
    }
}
