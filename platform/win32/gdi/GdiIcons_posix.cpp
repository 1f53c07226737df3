// Icons: made from a mask and a colour bitmap or from RGBA pixels, and drawn.
#include "platform/win32/gdi/Gdi.h"

#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/gdi/detail/GdiCalls.h"
#include "platform/win32/gdi/detail/GdiObjects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace snap::gdi;

// Builds an icon holding one mask value and one colour value per pixel, whatever the form of the
// input. With a colour bitmap, that bitmap sets the size. Without one, the mask bitmap carries two
// stacked images, the mask on top and the colour half below, so a 32x64 mask gives a 32x32 icon.
HICON CreateIconIndirect(const ICONINFO* info)
{
    std::lock_guard guard(Lock());
    if (!info)
        return Fail<HICON__>(ERROR_INVALID_PARAMETER);
    auto* mask = Live<BitmapObject>(info->hbmMask, ObjectType::Bitmap);
    auto* color = info->hbmColor ? Live<BitmapObject>(info->hbmColor, ObjectType::Bitmap) : nullptr;
    // A null hbmColor is allowed and selects the stacked form, but a non-null handle that does not
    // resolve to a bitmap is an error, not a fallback to that form.
    if (!mask || (info->hbmColor && !color))
        return Fail<HICON__>();
    std::vector<uint32_t> maskPixels, colorPixels;
    if (!ReadBitmap(*mask, maskPixels) || (color && !ReadBitmap(*color, colorPixels)))
        return Fail<HICON__>(ERROR_INVALID_PARAMETER);
    auto icon = std::make_unique<IconObject>();
    icon->isIcon = info->fIcon != FALSE;
    icon->hotSpot = POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
    icon->width = color ? color->width : mask->width;
    icon->height = color ? color->height : mask->height / 2;
    // The copy loop indexes the mask by icon coordinates, so the mask must cover the whole icon; a
    // larger one is accepted and its excess ignored. The height test also rejects a lone mask one
    // row high, since 1 / 2 is 0.
    if (icon->height <= 0 || mask->width < icon->width || mask->height < icon->height)
        return Fail<HICON__>(ERROR_INVALID_PARAMETER);
    const size_t n = size_t(icon->width) * icon->height;
    icon->mask.resize(n);
    icon->color.resize(n);
    for (int y = 0; y < icon->height; ++y)
        for (int x = 0; x < icon->width; ++x)
        {
            // Three strides are in play: the icon's own width for the target, and each bitmap's
            // width for its source. They may differ when the mask is wider than the colour bitmap.
            const size_t at = size_t(y) * icon->width + x;
            icon->mask[at] = (maskPixels[size_t(y) * mask->width + x] & 0xFFFFFF) ? 1 : 0;
            icon->color[at] = color ? colorPixels[size_t(y) * color->width + x]
                                    : (maskPixels[size_t(y + icon->height) * mask->width + x] & 0xFFFFFF);
        }
    // A 32-bit bitmap may leave its top byte unused. Only if some pixel has it non-zero is it
    // taken as alpha; otherwise an all-zero byte would make the whole icon invisible, and the mask
    // decides instead.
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
    DestroyObject(o);
    return TRUE;
}

namespace snap
{
// Packs R, G, B, A bytes into 0xAARRGGBB, so 11 22 33 80 (hex) becomes 0x80112233. The caller must
// supply width * height * 4 bytes, with rows following each other without padding.
HICON CreateIconFromRgba(int width, int height, const BYTE* rgba, POINT hotSpot)
{
    // The product is formed in size_t so that it cannot wrap as an int before it is compared with
    // the limit of 2^26 pixels.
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
        // Only fully transparent pixels get a mask of 1. Their colour is zeroed as well, because a
        // draw through the mask XORs the colour in, and anything but 0 there would alter the
        // screen.
        icon->mask[i] = p[3] == 0 ? 1 : 0;
        icon->color[i] =
            p[3] == 0 ? 0 : (uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    icon->hasAlpha = true;
    return reinterpret_cast<HICON>(AddObject(std::move(icon)));
}

// Gives back R, G, B, A bytes in the order CreateIconFromRgba takes them. The output arguments are
// untouched when the handle is not an icon. Without alpha, a pixel with mask 1 and a non-zero
// colour, which DrawIconEx would XOR onto the screen, comes out with alpha 0.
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

// Fills two new bitmaps from the icon, which the caller has to delete. A colour bitmap is returned
// even for an icon made from a stacked mask, so the mask here has the icon's plain height, not
// twice that.
BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    std::lock_guard guard(Lock());
    auto* o = Live<IconObject>(icon, ObjectType::Icon);
    if (!o || !info)
        return FALSE;
    BitmapObject* mask = NewBitmap(o->width, o->height, 1);
    BitmapObject* color = NewBitmap(o->width, o->height, 32);
    if (!mask || !color)
        return FALSE;
    for (size_t i = 0; i < o->mask.size(); ++i)
    {
        // White stands for a set mask pixel, matching the test of the low 24 bits in
        // CreateIconIndirect, so the pair can be fed back into it.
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
    // Zero for width and height makes DrawIconEx use the icon's own size. The lock is taken there.
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH brush, UINT flags)
{
    std::lock_guard guard(Lock());
    DcObject* dc = RasterDcOrFail(hdc);
    auto* o = Live<IconObject>(icon, ObjectType::Icon);
    // Animation steps and a background brush are not supported and fail the call, as do flags with
    // neither DI_MASK nor DI_IMAGE.
    if (!dc || !o || step != 0 || brush || !(flags & DI_NORMAL))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int w = width > 0 ? width : o->width, h = height > 0 ? height : o->height;
    const Region visible = Visible(*dc, Region(RECT{x, y, x + w, y + h}));
    return Access(*dc, visible,
                  [&](const PixelView& view, const RECT& box)
                  {
                      for (const Region::Band& band : visible.Bands())
                          for (int py = band.top; py < band.bottom; ++py)
                          {
                              // Nearest-neighbour scaling, rounding down: a 32-pixel icon drawn 16
                              // high takes row 5 * 32 / 16 = 10 for the sixth line.
                              const int iy = (py - y) * o->height / h;
                              // Shifted by box.left so that the row can be indexed with the same
                              // px the spans use.
                              uint32_t* row = view.Row(py - box.top) - box.left;
                              for (const auto& [x0, x1] : band.spans)
                                  for (int px = x0; px < x1; ++px)
                                  {
                                      const size_t at =
                                          size_t(iy) * o->width + size_t((px - x) * o->width / w);
                                      const uint32_t c = o->color[at];
                                      uint32_t& d = row[px];
                                      if (o->hasAlpha && (flags & DI_IMAGE))
                                      {
                                          // Straight alpha, as icon images carry it.
                                          const uint32_t a = c >> 24;
                                          uint32_t out = 0;
                                          for (int shift = 0; shift < 24; shift += 8)
                                          {
                                              const uint32_t s = c >> shift & 0xFF, t = d >> shift & 0xFF;
                                              // Adding 127 rounds to nearest: s = 200, t = 100, a
                                              // = 128 gives 38427 / 255 = 150. Alpha 255 yields
                                              // exactly s and alpha 0 exactly t.
                                              out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
                                          }
                                          d = out;
                                          continue;
                                      }
                                      // Mask first, then XOR. Mask 0 blackens the pixel so the XOR
                                      // leaves the pure icon colour; mask 1 keeps the screen,
                                      // which colour 0 leaves alone and white inverts.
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
