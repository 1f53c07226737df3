// Window pixels put into the X drawable that a paint draws on (detail/X11Windows.h).
#include "platform/win32/display/detail/X11Windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cairo-xlib.h>
#include <cmath>

namespace snap::x11
{
// Copies the pixels one to one with XPutImage, past cairo's own drawing. Each check that can
// refuse comes before the first copy, so false means that nothing was drawn. pixels holds height
// rows of width values 0xRRGGBB, without padding between rows.
bool PutPixels(cairo_t* cr, const uint32_t* pixels, int width, int height)
{
    cairo_surface_t* target = cr ? cairo_get_target(cr) : nullptr;
    if (!target || !pixels || width <= 0 || height <= 0 ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB)
        return false;
    const Visual* visual = cairo_xlib_surface_get_visual(target);
    // The drawable must keep its colours exactly as the pixels do, since XPutImage converts no
    // colours.
    if (!visual || cairo_xlib_surface_get_depth(target) != 24 || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return false;
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // XPutImage can neither scale nor rotate, and it places only on whole pixels: a translation of
    // 10 passes, 10.5 does not.
    if (scaleX != 1 || scaleY != 1 || matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 ||
        matrix.x0 != std::floor(matrix.x0) || matrix.y0 != std::floor(matrix.y0))
        return false;
    // XPutImage knows nothing of cairo's clip, so the clip is fetched as rectangles in user space
    // and applied by hand below; a clip that is not made of rectangles comes back with an error
    // status.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    if (!clip || clip->status != CAIRO_STATUS_SUCCESS)
    {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    // Xlib only reads them.
    image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(pixels));
    // The pixels are integers in this machine's byte order; Xlib swaps them if the server's order
    // differs.
    image.byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = 24;
    image.bytes_per_line = width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
    if (!XInitImage(&image))
    {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    // Where the image's 0,0 lands in the drawable: a translation of 20 and a device offset of 5
    // give dx = 25.
    const int dx = static_cast<int>(matrix.x0 + offsetX), dy = static_cast<int>(matrix.y0 + offsetY);
    Display* display = cairo_xlib_surface_get_display(target);
    const Drawable drawable = cairo_xlib_surface_get_drawable(target);
    // What cairo still holds for the drawable goes first; afterwards cairo must not trust
    // what it may have cached of it.
    cairo_surface_flush(target);
    GC gc = XCreateGC(display, drawable, 0, nullptr);
    for (int i = 0; i < clip->num_rectangles; ++i)
    {
        const cairo_rectangle_t& r = clip->rectangles[i];
        // The image starts at 0,0 in user space, so a clip rectangle is also the part of the image
        // to copy. Cut to the image, a clip from x = -5 with width 50 over an image 30 wide
        // becomes 0 to 30.
        const int left = std::max(0, static_cast<int>(std::floor(r.x)));
        const int top = std::max(0, static_cast<int>(std::floor(r.y)));
        const int right = std::min(width, static_cast<int>(std::ceil(r.x + r.width)));
        const int bottom = std::min(height, static_cast<int>(std::ceil(r.y + r.height)));
        // A clip rectangle beside the image leaves right <= left, and the unsigned width would
        // wrap round.
        if (right > left && bottom > top)
            XPutImage(display, drawable, gc, &image, left, top, left + dx, top + dy, unsigned(right - left),
                      unsigned(bottom - top));
    }
    XFreeGC(display, gc);
    cairo_surface_mark_dirty(target);
    cairo_rectangle_list_destroy(clip);
    return true;
}
} // namespace snap::x11
