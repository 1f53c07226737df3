/*
 * Keeps the program's one caret in g_caret and decides when it is lit, but draws nothing. The
 * calls and the blink timer change the state and invalidate the caret's rectangle with ShowPart;
 * LitCaretRect then tells whoever asks whether a window has a lit caret and where. A change of
 * place therefore has to invalidate the old rectangle before the new one. Except for CreateCaret
 * and DestroyCaret, the public calls reach the caret through Owned, which drops one whose window
 * is gone.
 */
#include "platform/win32/display/Caret.h"

#include "platform/win32/display/Paint.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/gdi/GdiFont.h"

#include <gtk/gtk.h>
#include <memory>
#include <wx/timer.h>
#include <wx/window.h>

namespace
{
// The caret is visible only while hidden is 0 and lit is true. The timer flips lit even while the
// caret is hidden, so the two are independent.
struct Caret
{
    HWND window = nullptr;
    int width = 1;
    int height = 1;
    POINT at{0, 0};
    int hidden = 1; // hidden until the first ShowCaret
    bool lit = true;
    std::unique_ptr<wxTimer> blink;
};

std::unique_ptr<Caret> g_caret;

// The desktop's blinking: the time of one lit or dark half in milliseconds, 0 for none.
int HalfBlink()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return 500;
    gboolean blinks = TRUE;
    gint cycle = 1200;
    g_object_get(settings, "gtk-cursor-blink", &blinks, "gtk-cursor-blink-time", &cycle, nullptr);
    // The setting is the time of a whole blink, so 1200 gives 600 ms lit and 600 ms dark.
    return blinks && cycle > 0 ? cycle / 2 : 0;
}

// Only asks for a repaint of the caret's rectangle, without erasing the background. It serves for
// showing and hiding alike, because the state at the time of painting decides what appears.
void ShowPart(const Caret& caret)
{
    if (wxWindow* wx = snap::GetWxWindow(caret.window))
        wx->RefreshRect(wxRect(caret.at.x, caret.at.y, caret.width, caret.height), false);
}

// The caret of window (null: the owner), or null with ERROR_ACCESS_DENIED.
Caret* Owned(HWND window)
{
    // A handle that is no longer a window must not own the caret, so the caret is dropped before
    // the owner is compared.
    if (g_caret && !IsWindow(g_caret->window))
        g_caret.reset();
    if (!g_caret || (window && window != g_caret->window))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return g_caret.get();
}

// Lit again, and blinking from now on.
void Restart(Caret& caret)
{
    caret.lit = true;
    const int half = HalfBlink();
    if (half > 0 && caret.blink)
        caret.blink->Start(half);
    else if (caret.blink)
        caret.blink->Stop();
}
} // namespace

BOOL CreateCaret(HWND window, HBITMAP, int width, int height)
{
    // Checked before the old caret is destroyed, so a bad window leaves the present caret as it
    // was.
    if (!snap::GetWxWindow(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DestroyCaret();
    auto caret = std::make_unique<Caret>();
    caret->window = window;
    caret->width = width > 0 ? width : 1;
    // The height of the system font in this window's DC, or 16 pixels when there is no DC or no
    // metrics.
    if (height <= 0)
    {
        TEXTMETRICW metrics{};
        const HDC dc = GetDC(window);
        const HGDIOBJ old = dc ? SelectObject(dc, GetStockObject(SYSTEM_FONT)) : nullptr;
        height = dc && GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : 16;
        if (dc)
        {
            SelectObject(dc, old);
            ReleaseDC(window, dc);
        }
    }
    caret->height = height;
    caret->blink = std::make_unique<wxTimer>();
    Caret* raw = caret.get();
    caret->blink->Bind(wxEVT_TIMER,
                       [raw](wxTimerEvent&)
                       {
                           // Tells the current caret from an earlier one, and leaves a caret alone
                           // once its window is gone.
                           if (g_caret.get() != raw || !IsWindow(raw->window))
                               return;
                           raw->lit = !raw->lit;
                           if (raw->hidden == 0)
                               ShowPart(*raw);
                       });
    g_caret = std::move(caret);
    Restart(*g_caret);
    // The caret goes with its window.
    wxWindow* wx = snap::GetWxWindow(window);
    // The destroy event of a child window also travels up to its parents, so the handler compares
    // the window. It stays bound when the caret is replaced, hence the comparison with raw. Skip
    // lets the other handlers see the event.
    wx->Bind(wxEVT_DESTROY,
             [raw, wx](wxWindowDestroyEvent& event)
             {
                 if (event.GetWindow() == wx && g_caret.get() == raw)
                     g_caret.reset();
                 event.Skip();
             });
    return TRUE;
}

BOOL DestroyCaret()
{
    if (!g_caret)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // g_caret is emptied before the rectangle is invalidated, so the repaint finds no caret to
    // draw.
    std::unique_ptr<Caret> gone = std::move(g_caret);
    if (IsWindow(gone->window) && gone->hidden == 0)
        ShowPart(*gone);
    return TRUE;
}

BOOL ShowCaret(HWND window)
{
    Caret* caret = Owned(window);
    if (!caret)
        return FALSE;
    // The count stops at 0, so extra calls are not saved up. After CreateCaret (1) and one
    // HideCaret (2), two ShowCaret calls are needed before the caret appears.
    if (caret->hidden > 0 && --caret->hidden == 0)
    {
        Restart(*caret);
        ShowPart(*caret);
    }
    return TRUE;
}

BOOL HideCaret(HWND window)
{
    Caret* caret = Owned(window);
    if (!caret)
        return FALSE;
    // Only the step from 0 to 1 changes what is seen; deeper hiding just adds to the count.
    if (caret->hidden++ == 0)
        ShowPart(*caret);
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    Caret* caret = Owned(nullptr);
    if (!caret)
        return FALSE;
    if (caret->at.x == x && caret->at.y == y)
        return TRUE;
    // Invalidates the old place while at still holds it; once at is overwritten, nothing knows
    // where the caret was.
    if (caret->hidden == 0)
        ShowPart(*caret);
    caret->at = POINT{x, y};
    Restart(*caret);
    if (caret->hidden == 0)
        ShowPart(*caret);
    return TRUE;
}

BOOL GetCaretPos(POINT* point)
{
    Caret* caret = Owned(nullptr);
    if (!caret || !point)
        return FALSE;
    *point = caret->at;
    return TRUE;
}

namespace snap::detail
{
bool LitCaretRect(HWND window, RECT& rect)
{
    if (!g_caret || g_caret->window != window || g_caret->hidden != 0 || !g_caret->lit)
        return false;
    // Right and bottom are exclusive: a caret 2 wide and 16 high at (10, 20) gives (10, 20, 12,
    // 36).
    rect =
        RECT{g_caret->at.x, g_caret->at.y, g_caret->at.x + g_caret->width, g_caret->at.y + g_caret->height};
    return true;
}
} // namespace snap::detail
