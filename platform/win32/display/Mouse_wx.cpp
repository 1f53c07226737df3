#include "platform/win32/display/Mouse.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/display/detail/WindowLoop.h"
#include "platform/win32/headless/Resource.h"

#include <algorithm>
#include <cstring>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/window.h>

namespace snap::detail
{
void ApplyCurrentCursor(wxWindow* window);
void SetWindowCursorShape(wxWindow* window, HCURSOR cursor);
} // namespace snap::detail

namespace
{
HCURSOR g_cursor = nullptr;
// The wx cursor made for each handle that was current, freed with the handle.
std::map<HCURSOR, std::unique_ptr<wxCursor>> g_shapes;
HWND g_capture = nullptr;

// The system cursors' handles: addresses that no icon of Gdi.h can have.
char g_arrowCursor, g_waitCursor;

HCURSOR SystemCursor(LPCWSTR name)
{
    if (name == IDC_ARROW)
        return reinterpret_cast<HCURSOR>(&g_arrowCursor);
    if (name == IDC_WAIT)
        return reinterpret_cast<HCURSOR>(&g_waitCursor);
    return nullptr;
}

const wxCursor& ShapeOf(HCURSOR cursor)
{
    static const wxCursor standard;
    if (!cursor)
        return standard;
    if (cursor == SystemCursor(IDC_ARROW))
    {
        static const wxCursor arrow(wxCURSOR_ARROW);
        return arrow;
    }
    if (cursor == SystemCursor(IDC_WAIT))
    {
        static const wxCursor busy(wxCURSOR_WAIT);
        return busy;
    }
    std::unique_ptr<wxCursor>& shape = g_shapes[cursor];
    if (!shape)
    {
        int width = 0, height = 0;
        std::vector<BYTE> rgba;
        ICONINFO info{};
        if (!snap::GetIconRgba(reinterpret_cast<HICON>(cursor), width, height, rgba) ||
            !GetIconInfo(reinterpret_cast<HICON>(cursor), &info))
            return standard;
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        wxImage image(width, height, false);
        image.InitAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const BYTE* p = &rgba[(size_t(y) * width + x) * 4];
                image.SetRGB(x, y, p[0], p[1], p[2]);
                image.SetAlpha(x, y, p[3]);
            }
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, static_cast<int>(info.xHotspot));
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, static_cast<int>(info.yHotspot));
        shape = std::make_unique<wxCursor>(image);
    }
    return *shape;
}
} // namespace

namespace snap::detail
{
void ApplyCurrentCursor(wxWindow* window)
{
    if (window && g_cursor)
        window->SetCursor(ShapeOf(g_cursor));
}

void SetWindowCursorShape(wxWindow* window, HCURSOR cursor)
{
    if (window)
        window->SetCursor(cursor ? ShapeOf(cursor) : wxNullCursor);
}
} // namespace snap::detail

namespace
{
// A cursor of the desktop's theme by its name, as GDK loads it for the display.
HCURSOR ThemeCursor(const char* name)
{
    GdkDisplay* display = gdk_display_get_default();
    GdkCursor* cursor = display ? gdk_cursor_new_from_name(display, name) : nullptr;
    double hotX = 0, hotY = 0;
    cairo_surface_t* surface = cursor ? gdk_cursor_get_surface(cursor, &hotX, &hotY) : nullptr;
    HCURSOR made = nullptr;
    if (surface && cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32)
    {
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Cairo's pixels are premultiplied native-endian ARGB; the icon takes straight RGBA.
        std::vector<BYTE> rgba(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint32_t p = 0;
                std::memcpy(&p, data + static_cast<size_t>(y) * stride + 4u * x, 4);
                const unsigned a = p >> 24;
                BYTE* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                for (int c = 0; c < 3; ++c)
                {
                    const unsigned v = (p >> (16 - 8 * c)) & 0xFF;
                    out[c] = static_cast<BYTE>(a ? std::min(255u, (v * 255 + a / 2) / a) : 0);
                }
                out[3] = static_cast<BYTE>(a);
            }
        made = reinterpret_cast<HCURSOR>(snap::CreateIconFromRgba(
            width, height, rgba.data(), POINT{static_cast<LONG>(hotX), static_cast<LONG>(hotY)}));
    }
    if (surface)
        cairo_surface_destroy(surface);
    if (cursor)
        g_object_unref(cursor);
    if (!made)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return made;
}
} // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    if (!instance && name == IDC_ARROW)
        return ThemeCursor("default");
    if (!instance && name == IDC_HAND)
        return ThemeCursor("pointer");
    if (!instance && SystemCursor(name))
        return SystemCursor(name);
    snap::ResourcePicture picture;
    if (!snap::LoadResourcePicture(instance, name, RT_GROUP_CURSOR, 0, picture))
        return nullptr;
    if (picture.rgba.size() != size_t(picture.width) * picture.height * 4)
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(snap::CreateIconFromRgba(
        picture.width, picture.height, picture.rgba.data(), POINT{picture.hotX, picture.hotY}));
}

BOOL DestroyCursor(HCURSOR cursor)
{
    if (cursor == SystemCursor(IDC_ARROW) || cursor == SystemCursor(IDC_WAIT))
        return TRUE;
    if (cursor == g_cursor)
        SetCursor(nullptr);
    g_shapes.erase(cursor);
    return DestroyIcon(reinterpret_cast<HICON>(cursor));
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = g_cursor;
    if (cursor == previous)
        return previous;
    g_cursor = cursor;
    const wxCursor& shape = ShapeOf(cursor);
    for (HWND window : snap::detail::TopLevelWindows())
        if (wxWindow* wx = snap::GetWxWindow(window))
            wx->SetCursor(shape);
    return previous;
}

HCURSOR GetCursor()
{
    return g_cursor;
}

namespace
{
// The wx window that holds the pointer for window: an edit's host when the edit has a strip
// (the host hands the moves and the release on as the edit's client messages).
wxWindow* CaptureWindowOf(HWND window)
{
    wxWindow* frame = snap::detail::FrameWindowOf(window);
    return frame ? frame : snap::GetWxWindow(window);
}
} // namespace

HWND SetCapture(HWND window)
{
    wxWindow* wx = CaptureWindowOf(window);
    if (!wx)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const HWND previous = g_capture;
    if (previous == window && wx->HasCapture())
        return previous;
    ReleaseCapture();
    wx->Bind(wxEVT_MOUSE_CAPTURE_LOST,
             [window](wxMouseCaptureLostEvent&)
             {
                 if (g_capture == window)
                 {
                     g_capture = nullptr;
                     SendMessageW(window, WM_CAPTURECHANGED, 0, 0);
                 }
             });
    // Windows lets the pointer go with the window that held it; wx insists on it.
    wx->Bind(wxEVT_DESTROY,
             [window, wx](wxWindowDestroyEvent& event)
             {
                 event.Skip();
                 if (event.GetWindow() == wx && g_capture == window)
                 {
                     g_capture = nullptr;
                     if (wx->HasCapture())
                         wx->ReleaseMouse();
                 }
             });
    g_capture = window;
    wx->CaptureMouse();
    // wx grabs with GDK's motion hint: after each motion, GDK drops the pointer's moves until
    // the handler has returned, so a move made while a slow handler ran (the rubber band's
    // painting) is lost, the last one of a drag too. The same grab without the hint reports
    // every move, as Windows' capture does.
    if (GdkWindow* grabbed = wx->HasCapture() ? wx->GTKGetDrawingWindow() : nullptr)
    {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(grabbed));
        // The call wx made itself, with another mask.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
            gdk_device_grab(
                pointer, grabbed, GDK_OWNERSHIP_NONE, FALSE,
                GdkEventMask(GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK),
                nullptr, GDK_CURRENT_TIME);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    return previous;
}

BOOL ReleaseCapture()
{
    const HWND window = g_capture;
    if (!window)
        return TRUE;
    g_capture = nullptr;
    if (wxWindow* wx = CaptureWindowOf(window); wx && wx->HasCapture())
        wx->ReleaseMouse();
    if (IsWindow(window))
        SendMessageW(window, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    if (g_capture && !IsWindow(g_capture))
        g_capture = nullptr;
    return g_capture;
}
