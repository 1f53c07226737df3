// Window DCs over backing pixels shown through wx paint events, and the paint messages.
#include "platform/win32/display/Paint.h"

#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/headless/LargeMemory.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/display/detail/ScreenDc.h"
#include "platform/win32/display/detail/X11Windows.h"
#include "platform/win32/gdi/detail/GdiObjects.h"

#include <cairo.h>
#include <cstring>
#include <map>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/nonownedwnd.h>
#include <wx/region.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace snap::detail
{
void BindPaint(HWND window, wxWindow* wx);
// In Window_wx.cpp: the wx window of a dialog control, which draws itself; null for others.
wxWindow* SelfDrawnWindow(HWND window);
} // namespace snap::detail

namespace
{
using namespace snap::gdi;

// The part r of rows of width pixels.
PixelView ViewOf(uint32_t* pixels, int width, const RECT& r)
{
    PixelView view;
    view.bits = pixels + ptrdiff_t(r.top) * width + r.left;
    view.width = r.right - r.left;
    view.height = r.bottom - r.top;
    view.stride = width;
    return view;
}

// Rows of 0x00RRGGBB pixels, w x h, drawn at x, y.
void Paint(cairo_t* cr, uint32_t* pixels, int x, int y, int w, int h)
{
    cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                 CAIRO_FORMAT_RGB24, w, h, w * 4);
    cairo_set_source_surface(cr, image, x, y);
    cairo_paint(cr);
    // Drops the source's hold on the pixels before they can change.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_surface_destroy(image);
}

class WindowSurface : public Surface
{
public:
    // New pixels start as background (0x00RRGGBB).
    explicit WindowSurface(wxWindow* wx, uint32_t background = 0) : m_wx(wx), m_background(background)
    {
        Fit();
    }

    // Follows the client size, keeping what is drawn; a new part is invalid.
    void Fit()
    {
        if (!m_wx)
            return;
        const wxSize size = m_wx->GetClientSize();
        const int w = std::max(0, size.x), h = std::max(0, size.y);
        if (w == m_width && h == m_height)
            return;
        Reshape(w, h);
        m_width = w;
        m_height = h;
        invalid = Region(RECT{0, 0, w, h});
        erase = true;
    }

    SIZE Size() const override { return SIZE{m_width, m_height}; }

    // The pixels laid out for w x h in the same buffer, each kept row keeping its pixels and
    // the rest background: a window's size changes several times while it is made, and a
    // second buffer each time would be a second picture of the client held at once.
    void Reshape(int w, int h)
    {
        const int rows = std::min(h, m_height), kept = std::min(w, m_width);
        const auto row = [&](int y, int width) { return m_pixels.begin() + ptrdiff_t(y) * width; };
        if (w < m_width)
        {
            // Narrower: the rows move towards the start, the first one first.
            for (int y = 1; y < rows; ++y)
                std::copy_n(row(y, m_width), w, row(y, w));
        }
        else if (w > m_width)
        {
            // Wider: the rows move towards the end, the last one first.
            m_pixels.resize(std::max(m_pixels.size(), size_t(w) * rows));
            for (int y = rows - 1; y >= 0; --y)
            {
                std::copy_backward(row(y, m_width), row(y, m_width) + kept, row(y, w) + kept);
                std::fill(row(y, w) + kept, row(y, w) + w, m_background);
            }
        }
        // What the buffer grows by is made background as it grows, once; what it held below
        // the kept rows is made background here.
        const size_t held = m_pixels.size(), laidOut = size_t(rows) * w;
        m_pixels.resize(size_t(w) * h, m_background);
        if (held > laidOut)
            std::fill(m_pixels.begin() + ptrdiff_t(laidOut),
                      m_pixels.begin() + ptrdiff_t(std::min(held, m_pixels.size())), m_background);
    }

    // Moves the pixels of area by dx, dy, taking them from source only; the part of area
    // that nothing moved into is returned.
    Region Move(const RECT& area, const RECT& source, int dx, int dy)
    {
        RECT moved = source;
        OffsetRect(&moved, dx, dy);
        RECT target{};
        if (!IntersectRect(&target, &moved, &area))
            return Region(area);
        // In place, each row taken before anything is moved over it: downwards from the last
        // row, upwards from the first.
        const int w = target.right - target.left;
        for (int i = 0; i < target.bottom - target.top; ++i)
        {
            const int y = dy > 0 ? target.bottom - 1 - i : target.top + i;
            std::memmove(&m_pixels[size_t(y) * m_width + target.left],
                         &m_pixels[size_t(y - dy) * m_width + (target.left - dx)],
                         size_t(w) * sizeof(uint32_t));
        }
        Show(area);
        return Region::Combine(Region(area), Region(target), Region::Op::Diff);
    }
    bool Begin(const RECT& r, bool, PixelView& view) override
    {
        view = ViewOf(m_pixels.data(), m_width, r);
        return true;
    }
    void End(const RECT& r, const PixelView&, bool written) override
    {
        if (written)
            Show(r);
    }

    // Asks wx to show a part of the backing pixels; while the window is locked the part waits
    // for the unlocking.
    void Show(const RECT& r)
    {
        if (m_wx && locked)
            heldBack = Region::Combine(heldBack, Region(r), Region::Op::Or);
        else if (m_wx && !painting)
            m_wx->RefreshRect(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top), false);
    }

    // Draws the backing pixels of the update region on the paint DC, with the window's
    // caret inverting what it covers (never in the backing pixels themselves). The 0x00RRGGBB
    // rows go to the X drawable from where they are (PutPixels), else cairo reads them there,
    // so a large window paints without a copy of its pixels; only the caret's few are copied,
    // to be inverted.
    void Blit(wxPaintDC& dc, const wxRegion& update, HWND window)
    {
        auto* cr = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
        if (!cr || m_width <= 0 || m_height <= 0)
            return;
        cairo_save(cr);
        for (wxRegionIterator it(update); it; ++it)
        {
            const wxRect r = it.GetRect();
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_clip(cr);
        if (!snap::x11::PutPixels(cr, m_pixels.data(), m_width, m_height))
            Paint(cr, m_pixels.data(), 0, 0, m_width, m_height);
        RECT caret{}, lit{};
        const RECT whole{0, 0, m_width, m_height};
        if (snap::detail::LitCaretRect(window, caret) && IntersectRect(&lit, &caret, &whole))
        {
            const int w = lit.right - lit.left, h = lit.bottom - lit.top;
            std::vector<uint32_t> inverted(size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    inverted[size_t(y) * w + x] =
                        m_pixels[size_t(lit.top + y) * m_width + lit.left + x] ^ 0xFFFFFFu;
            Paint(cr, inverted.data(), lit.left, lit.top, w, h);
        }
        cairo_restore(cr);
    }

    wxWindow* m_wx;
    Region invalid;
    // What was drawn or exposed while the window was locked.
    Region heldBack;
    bool erase = true;
    bool locked = false;
    bool painting = false;

private:
    uint32_t m_background;
    // In huge pages once it is a large window's: a screen-sized client's pixels in small
    // pages cost more than a thousand page faults when the window is first sized.
    std::vector<uint32_t, snap::LargeAllocator<uint32_t>> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

std::map<HWND, std::shared_ptr<WindowSurface>> g_surfaces;
// The strips of framed edits: the pixels of the host's whole rectangle.
std::map<HWND, std::shared_ptr<WindowSurface>> g_frames;
HWND g_locked = nullptr;

// The pixels of a control that the toolkit draws while WM_PAINT is sent to its procedure:
// BeginPaint there draws on them, and marks that the procedure paints the control itself.
class RoutedSurface : public Surface
{
public:
    RoutedSurface(int width, int height, uint32_t background)
        : pixels(size_t(std::max(width, 0)) * std::max(height, 0), background), m_width(std::max(width, 0)),
          m_height(std::max(height, 0))
    {
    }
    SIZE Size() const override { return SIZE{m_width, m_height}; }
    bool Begin(const RECT& r, bool, PixelView& view) override
    {
        view = ViewOf(pixels.data(), m_width, r);
        return true;
    }
    void End(const RECT&, const PixelView&, bool) override {}

    std::vector<uint32_t> pixels;
    bool painted = false;

private:
    int m_width;
    int m_height;
};

std::map<HWND, std::shared_ptr<RoutedSurface>> g_routed;

std::shared_ptr<WindowSurface> SurfaceOf(HWND window)
{
    auto it = g_surfaces.find(window);
    if (it != g_surfaces.end())
    {
        it->second->Fit();
        return it->second;
    }
    if (snap::detail::SelfDrawnWindow(window))
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    wxWindow* wx = snap::GetWxWindow(window);
    if (!wx)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    snap::detail::BindPaint(window, wx);
    return g_surfaces[window];
}

HDC SurfaceDc(HWND window, std::shared_ptr<WindowSurface> surface, std::optional<Region> limit)
{
    auto dc = std::make_unique<DcObject>();
    dc->kind = DcKind::Window;
    dc->surface = surface;
    dc->window = window;
    dc->limit = std::move(limit);
    std::lock_guard guard(Lock());
    return AddDc(std::move(dc));
}

HDC WindowDc(HWND window, std::optional<Region> limit)
{
    std::shared_ptr<WindowSurface> surface = SurfaceOf(window);
    if (!surface)
        return nullptr;
    return SurfaceDc(window, std::move(surface), std::move(limit));
}

void Invalidate(WindowSurface& s, const Region& part, bool erase)
{
    const SIZE size = s.Size();
    s.invalid = Region::Combine(s.invalid,
                                Region::Combine(part, Region(RECT{0, 0, size.cx, size.cy}), Region::Op::And),
                                Region::Op::Or);
    s.erase = s.erase || erase;
    s.Show(part.Box());
}

// Controls draw themselves: an invalid part is a part wx paints again.
BOOL RefreshSelfDrawn(wxWindow* wx, const RECT* rect, bool erase)
{
    if (rect)
        wx->RefreshRect(wxRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
                        erase);
    else
        wx->Refresh(erase);
    return TRUE;
}

void SendPaint(HWND window, WindowSurface& s)
{
    if (s.invalid.Empty())
        return;
    SendMessageW(window, WM_PAINT, 0, 0);
    // A procedure that never called BeginPaint still leaves the window valid, as
    // DefWindowProc's own BeginPaint / EndPaint would.
    s.invalid = Region();
    s.erase = false;
}
} // namespace

namespace
{
// A control that draws itself through wx, unless a subclass took over its painting.
wxWindow* SelfDrawnWithoutSurface(HWND window)
{
    return g_surfaces.count(window) ? nullptr : snap::detail::SelfDrawnWindow(window);
}
} // namespace

namespace snap::detail
{
bool HasPaintSurface(HWND window)
{
    return g_surfaces.count(window) != 0;
}

// Once per window: its surface, and the paint and size events that serve it.
void BindPaint(HWND window, wxWindow* wx)
{
    if (g_surfaces.count(window))
        return;
    auto surface = std::make_shared<WindowSurface>(wx);
    g_surfaces[window] = surface;
    wx->SetBackgroundStyle(wxBG_STYLE_PAINT);
    wx->Bind(wxEVT_PAINT,
             [window, wx](wxPaintEvent&)
             {
                 wxPaintDC dc(wx);
                 auto it = g_surfaces.find(window);
                 if (it == g_surfaces.end())
                     return;
                 std::shared_ptr<WindowSurface> s = it->second;
                 if (s->m_wx != wx)
                     return; // the surface has moved (MovePaintSurface)
                 s->Fit();
                 s->painting = true;
                 SendPaint(window, *s);
                 s->painting = false;
                 if (!s->locked)
                     s->Blit(dc, wx->GetUpdateRegion(), window);
                 else
                 {
                     const wxRect box = wx->GetUpdateRegion().GetBox();
                     s->heldBack = Region::Combine(
                         s->heldBack, Region(RECT{box.x, box.y, box.x + box.width, box.y + box.height}),
                         Region::Op::Or);
                 }
             });
    wx->Bind(wxEVT_SIZE,
             [window](wxSizeEvent& event)
             {
                 auto it = g_surfaces.find(window);
                 if (it != g_surfaces.end())
                     it->second->Fit();
                 event.Skip();
             });
    wx->Bind(wxEVT_DESTROY,
             [window, wx](wxWindowDestroyEvent& event)
             {
                 auto it = g_surfaces.find(window);
                 if (event.GetWindow() == wx && it != g_surfaces.end())
                 {
                     it->second->m_wx = nullptr;
                     g_surfaces.erase(it);
                     if (g_locked == window)
                         g_locked = nullptr;
                 }
                 event.Skip();
             });
}

void BindFramePaint(HWND window, wxWindow* frame)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    g_frames[window] = std::make_shared<WindowSurface>(
        frame, (uint32_t(GetRValue(face)) << 16) | (uint32_t(GetGValue(face)) << 8) | GetBValue(face));
    frame->SetBackgroundStyle(wxBG_STYLE_PAINT);
    frame->Bind(wxEVT_PAINT,
                [window, frame](wxPaintEvent&)
                {
                    wxPaintDC dc(frame);
                    const auto it = g_frames.find(window);
                    if (it == g_frames.end() || it->second->m_wx != frame)
                        return;
                    const std::shared_ptr<WindowSurface> s = it->second;
                    s->Fit();
                    s->painting = true;
                    SendMessageW(window, WM_NCPAINT, 1, 0);
                    s->painting = false;
                    s->Blit(dc, frame->GetUpdateRegion(), nullptr);
                });
    frame->Bind(wxEVT_DESTROY,
                [window, frame](wxWindowDestroyEvent& event)
                {
                    const auto it = g_frames.find(window);
                    if (event.GetWindow() == frame && it != g_frames.end() && it->second->m_wx == frame)
                    {
                        it->second->m_wx = nullptr;
                        g_frames.erase(it);
                    }
                    event.Skip();
                });
}

void MovePaintSurface(HWND window, wxWindow* surface)
{
    g_surfaces.erase(window);
    BindPaint(window, surface);
}

bool ReadBackingPixels(HWND window, const RECT& area, std::vector<uint32_t>& pixels)
{
    const auto it = g_surfaces.find(window);
    if (it == g_surfaces.end())
        return false;
    WindowSurface& s = *it->second;
    const SIZE size = s.Size();
    RECT inside{};
    const RECT whole{0, 0, size.cx, size.cy};
    if (!IntersectRect(&inside, &area, &whole))
        return false;
    PixelView view;
    if (!s.Begin(inside, true, view))
        return false;
    const int width = area.right - area.left;
    pixels.assign(size_t(std::max(width, 0)) * std::max(area.bottom - area.top, 0), 0);
    for (int y = 0; y < view.height; ++y)
        std::copy_n(view.Row(y), view.width,
                    &pixels[size_t(inside.top - area.top + y) * width + (inside.left - area.left)]);
    s.End(inside, view, false);
    return true;
}

bool PaintThroughProcedure(HWND window, int width, int height, COLORREF background,
                           std::vector<uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || g_routed.count(window))
        return false;
    const uint32_t fill = (uint32_t(GetRValue(background)) << 16) | (uint32_t(GetGValue(background)) << 8) |
                          GetBValue(background);
    auto surface = std::make_shared<RoutedSurface>(width, height, fill);
    g_routed[window] = surface;
    SendMessageW(window, WM_PAINT, 0, 0);
    g_routed.erase(window);
    if (!surface->painted)
        return false;
    pixels = std::move(surface->pixels);
    return true;
}
} // namespace snap::detail

HDC GetDC(HWND window)
{
    if (!window)
        return MakeScreenDc(nullptr);
    return WindowDc(window, std::nullopt);
}

HDC GetWindowDC(HWND window)
{
    if (const auto frame = g_frames.find(window); frame != g_frames.end())
    {
        frame->second->Fit();
        return SurfaceDc(window, frame->second, std::nullopt);
    }
    return GetDC(window);
}

int ReleaseDC(HWND, HDC hdc)
{
    return DeleteDC(hdc) ? 1 : 0;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    if (const auto routed = g_routed.find(window); routed != g_routed.end() && paint)
    {
        const std::shared_ptr<RoutedSurface> surface = routed->second;
        auto dc = std::make_unique<DcObject>();
        dc->kind = DcKind::Window;
        dc->surface = surface;
        dc->window = window;
        HDC hdc = nullptr;
        {
            std::lock_guard guard(Lock());
            hdc = AddDc(std::move(dc));
        }
        if (!hdc)
            return nullptr;
        surface->painted = true;
        const SIZE size = surface->Size();
        *paint = PAINTSTRUCT{};
        paint->hdc = hdc;
        paint->rcPaint = RECT{0, 0, size.cx, size.cy};
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
        return hdc;
    }
    std::shared_ptr<WindowSurface> s = SurfaceOf(window);
    if (!s || !paint)
        return nullptr;
    const Region part = s->invalid;
    const bool erase = s->erase;
    s->invalid = Region();
    s->erase = false;
    HDC hdc = WindowDc(window, part);
    if (!hdc)
        return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = hdc;
    paint->rcPaint = part.Box();
    paint->fErase =
        erase ? (SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0) : FALSE;
    return hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    DeleteDC(paint->hdc);
    auto it = g_surfaces.find(window);
    if (it != g_surfaces.end())
        it->second->Show(paint->rcPaint);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags)
{
    if (!hdc || !rect)
        return FALSE;
    RECT r = *rect;
    // Outer edge, then inner: the light and the dark side of each.
    const struct
    {
        UINT raised, sunken;
        int raisedLight, raisedDark;
    } rings[] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                 {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW}};
    for (const auto& ring : rings)
    {
        if (!(edge & (ring.raised | ring.sunken)) || r.right <= r.left || r.bottom <= r.top)
            continue;
        const bool raised = (edge & ring.raised) != 0;
        // A sunken edge shows the other ring's shades turned round, as Windows draws it.
        const int light =
            raised ? ring.raisedLight : (ring.raised == BDR_RAISEDOUTER ? COLOR_3DSHADOW : COLOR_3DDKSHADOW);
        const int dark =
            raised ? ring.raisedDark : (ring.raised == BDR_RAISEDOUTER ? COLOR_3DHILIGHT : COLOR_3DLIGHT);
        const HBRUSH topLeft = CreateSolidBrush(GetSysColor(light));
        const HBRUSH bottomRight = CreateSolidBrush(GetSysColor(dark));
        const RECT sides[] = {{r.left, r.top, r.left + 1, r.bottom},
                              {r.left, r.top, r.right, r.top + 1},
                              {r.right - 1, r.top, r.right, r.bottom},
                              {r.left, r.bottom - 1, r.right, r.bottom}};
        const UINT bits[] = {BF_LEFT, BF_TOP, BF_RIGHT, BF_BOTTOM};
        for (int i = 0; i < 4; ++i)
            if (flags & bits[i])
                FillRect(hdc, &sides[i], i < 2 ? topLeft : bottomRight);
        DeleteObject(topLeft);
        DeleteObject(bottomRight);
        r.left += (flags & BF_LEFT) ? 1 : 0;
        r.top += (flags & BF_TOP) ? 1 : 0;
        r.right -= (flags & BF_RIGHT) ? 1 : 0;
        r.bottom -= (flags & BF_BOTTOM) ? 1 : 0;
    }
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (wxWindow* wx = SelfDrawnWithoutSurface(window))
        return RefreshSelfDrawn(wx, rect, erase != FALSE);
    std::shared_ptr<WindowSurface> s = window ? SurfaceOf(window) : nullptr;
    if (!s)
        return FALSE;
    const SIZE size = s->Size();
    Invalidate(*s, Region(rect ? *rect : RECT{0, 0, size.cx, size.cy}), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    std::shared_ptr<WindowSurface> s = window ? SurfaceOf(window) : nullptr;
    if (!s)
        return FALSE;
    s->invalid = rect ? Region::Combine(s->invalid, Region(*rect), Region::Op::Diff) : Region();
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    if (wxWindow* wx = SelfDrawnWithoutSurface(window))
    {
        wx->Update();
        return TRUE;
    }
    std::shared_ptr<WindowSurface> s = window ? SurfaceOf(window) : nullptr;
    if (!s)
        return FALSE;
    SendPaint(window, *s);
    if (s->m_wx && !s->locked)
        s->m_wx->Update();
    return TRUE;
}

namespace snap::detail
{
void SyncWxDisplay();
} // namespace snap::detail

// The desktop: with RDW_ALLCHILDREN every window in the rectangle, other programs' too, is
// exposed there (so it repaints); every window of ours is repainted (now, with RDW_UPDATENOW), and what GTK
// has asked of the server (windows hidden or shown) is done before this returns, so that
// a screen read afterwards sees the result. Other programs repaint on their own exposures.
static BOOL RedrawDesktop(const RECT* rect, UINT flags)
{
    if ((flags & RDW_INVALIDATE) && (flags & RDW_ALLCHILDREN))
    {
        const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const RECT all{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        RECT part = all;
        if (rect)
            IntersectRect(&part, rect, &all);
        snap::x11::ExposeArea(part.left - left, part.top - top, part.right - part.left,
                              part.bottom - part.top);
    }
    for (wxWindow* top : wxTopLevelWindows)
    {
        if (!top->IsShown())
            continue;
        if (flags & RDW_INVALIDATE)
            top->Refresh((flags & RDW_ERASE) != 0);
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
            top->Update();
    }
    snap::detail::SyncWxDisplay();
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags)
{
    if (window && window == GetDesktopWindow())
        return RedrawDesktop(rect, flags);
    if (const auto frame = g_frames.find(window); frame != g_frames.end() && (flags & RDW_FRAME))
        if (wxWindow* host = frame->second->m_wx)
        {
            if (flags & RDW_INVALIDATE)
                host->Refresh(false);
            if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
                host->Update();
        }
    if (wxWindow* wx = SelfDrawnWithoutSurface(window); wx && !region)
    {
        if (flags & RDW_INVALIDATE)
            RefreshSelfDrawn(wx, rect, (flags & RDW_ERASE) != 0);
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
            wx->Update();
        return TRUE;
    }
    std::shared_ptr<WindowSurface> s = window ? SurfaceOf(window) : nullptr;
    if (!s)
        return FALSE;
    const SIZE size = s->Size();
    Region part(RECT{0, 0, size.cx, size.cy});
    if (region)
    {
        std::lock_guard guard(Lock());
        auto* r = Live<RegionObject>(region, ObjectType::Region);
        if (!r)
            return FALSE;
        part = r->region;
    }
    else if (rect)
        part = Region(*rect);
    if (flags & RDW_INVALIDATE)
        Invalidate(*s, part, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE)
        s->invalid = Region::Combine(s->invalid, part, Region::Op::Diff);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        return UpdateWindow(window);
    return TRUE;
}

BOOL LockWindowUpdate(HWND window)
{
    if (!window)
    {
        if (!g_locked)
            return FALSE;
        auto it = g_surfaces.find(g_locked);
        g_locked = nullptr;
        if (it != g_surfaces.end())
        {
            // Only what was held back: a window that nothing touched while it was locked (a
            // lens moved over it) is not painted again whole.
            WindowSurface& surface = *it->second;
            surface.locked = false;
            const Region held = surface.heldBack;
            surface.heldBack = Region();
            if (!held.Empty())
                surface.Show(held.Box());
        }
        return TRUE;
    }
    if (g_locked)
        return FALSE;
    std::shared_ptr<WindowSurface> s = SurfaceOf(window);
    if (!s)
        return FALSE;
    s->locked = true;
    g_locked = window;
    return TRUE;
}

int SetWindowRgn(HWND window, HRGN region, BOOL redraw)
{
    wxWindow* wx = snap::GetWxWindow(window);
    auto* top = dynamic_cast<wxNonOwnedWindow*>(wx);
    if (!top)
    {
        SetLastError(wx ? ERROR_NOT_SUPPORTED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    wxRegion shape;
    if (region)
    {
        std::lock_guard guard(Lock());
        auto* r = Live<RegionObject>(region, ObjectType::Region);
        if (!r)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        for (const RECT& rect : r->region.Rects())
            shape.Union(wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    }
    // wx asks for the shaped style to be given at creation; on GTK the X shape can be set
    // on any top-level window, so the style is added here.
    top->SetWindowStyleFlag(top->GetWindowStyleFlag() | wxFRAME_SHAPED);
    const bool ok = top->SetShape(shape);
    if (region)
        DeleteObject(region);
    if (redraw)
        top->Refresh(false);
    return ok ? 1 : 0;
}

int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                   LPRECT update, UINT flags)
{
    if (updateRegion)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return RGN_ERROR;
    }
    std::shared_ptr<WindowSurface> s =
        window && !snap::detail::SelfDrawnWindow(window) ? SurfaceOf(window) : nullptr;
    if (!s)
        return RGN_ERROR;
    const SIZE size = s->Size();
    const RECT client{0, 0, size.cx, size.cy};
    RECT source = client;
    if (scroll && !IntersectRect(&source, scroll, &client))
        source = RECT{};
    RECT area = source;
    if (clip && !IntersectRect(&area, &area, clip))
        area = RECT{};
    Region uncovered;
    if (!IsRectEmpty(&area))
        uncovered = s->Move(area, source, dx, dy);
    if (flags & SW_INVALIDATE)
        Invalidate(*s, uncovered, (flags & SW_ERASE) != 0);
    if (update)
        *update = uncovered.Box();
    return uncovered.Empty() ? NULLREGION : SIMPLEREGION;
}
