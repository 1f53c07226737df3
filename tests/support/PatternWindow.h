// A window of "another program" that shows a known pattern, with a cursor of its own whose
// shadow is half transparent (so a cursor blended twice differs from one blended once), and
// the X server's own image of the root window to compare snapshots with. Plain X on a
// connection of the test's own. Include after GoogleTest (X11's macros None, Bool and Status
// would break its templates).
#pragma once

#include "TestPaths.h"
#include "tests/support/ForeignWindows.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace snaptest
{
// 0xRRGGBB of the pattern at x, y of the window: every pixel differs from its neighbours.
inline uint32_t PatternPixel(int x, int y)
{
    return uint32_t((x * 7 + y) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

// The cursor's straight ARGB pixels: an opaque red square in the top half, and below it a
// shadow of black at alpha 0x80.
constexpr int kCursorSize = 16;
constexpr int kCursorHotX = 3, kCursorHotY = 4;
inline uint32_t CursorArgb(int, int y)
{
    return y < 8 ? 0xFFFF0000u : 0x80000000u;
}

// One straight-alpha blend of the cursor pixel over the screen pixel, as icons are drawn.
inline uint32_t BlendOnce(uint32_t argb, uint32_t screen)
{
    const uint32_t a = argb >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t s = argb >> shift & 0xFF, t = screen >> shift & 0xFF;
        out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

class PatternWindow
{
public:
    // Override-redirect, at root coordinates x, y; the pattern is its background, so the
    // server paints it without the test's help.
    PatternWindow(ForeignWindows& windows, int x, int y, int width, int height, const std::string& title)
        : m_windows(windows)
    {
        Display* d = windows.Connection();
        const Window root = DefaultRootWindow(d);
        m_window = windows.Make(0, x, y, width, height, title, false);
        const Pixmap pattern = XCreatePixmap(d, root, unsigned(width), unsigned(height),
                                             unsigned(DefaultDepth(d, DefaultScreen(d))));
        XImage* image = XGetImage(d, pattern, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                XPutPixel(image, i, j, PatternPixel(i, j));
        GC gc = XCreateGC(d, pattern, 0, nullptr);
        XPutImage(d, pattern, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(d, gc);
        XDestroyImage(image);
        XSetWindowBackgroundPixmap(d, m_window, pattern);
        XFreePixmap(d, pattern);

        XcursorImage* cursor = XcursorImageCreate(kCursorSize, kCursorSize);
        cursor->xhot = kCursorHotX;
        cursor->yhot = kCursorHotY;
        for (int j = 0; j < kCursorSize; ++j)
            for (int i = 0; i < kCursorSize; ++i)
            {
                // Xcursor wants premultiplied alpha.
                const uint32_t p = CursorArgb(i, j), a = p >> 24;
                auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
                cursor->pixels[j * kCursorSize + i] =
                    a << 24 | pre(p >> 16 & 0xFF) << 16 | pre(p >> 8 & 0xFF) << 8 | pre(p & 0xFF);
            }
        m_cursor = XcursorImageLoadCursor(d, cursor);
        XcursorImageDestroy(cursor);
        XDefineCursor(d, m_window, m_cursor);
        XMapRaised(d, m_window);
        XClearWindow(d, m_window);
        XSync(d, False);
    }
    ~PatternWindow()
    {
        Display* d = m_windows.Connection();
        XDestroyWindow(d, m_window);
        XFreeCursor(d, m_cursor);
        XSync(d, False);
    }
    PatternWindow(const PatternWindow&) = delete;
    PatternWindow& operator=(const PatternWindow&) = delete;

    Window Id() const { return m_window; }

private:
    ForeignWindows& m_windows;
    Window m_window = 0;
    Cursor m_cursor = 0;
};

// The root window's pixels from the server itself (root coordinates), as 0xRRGGBB rows.
inline std::vector<uint32_t> ServerImage(Display* d, int x, int y, int w, int h)
{
    std::vector<uint32_t> out;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.reserve(size_t(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

// Saves pixels as a PPM under the build tree's screenshots/ for a person to look at.
inline void SaveScreenshot(const std::string& name, const std::vector<uint32_t>& pixels, int w, int h)
{
    const std::filesystem::path folder = std::filesystem::path(SNAP_TEST_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (uint32_t p : pixels)
    {
        const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
    }
}
} // namespace snaptest
