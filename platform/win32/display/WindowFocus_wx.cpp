// The keyboard focus and the activation of our windows: WM_SETFOCUS and WM_KILLFOCUS,
// WM_ACTIVATEAPP, and the focus of the popups that no window manager focuses.
#include "platform/win32/display/Window.h"

#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/display/detail/X11Windows.h"

#include <vector>
#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>

using namespace snap::windows;

namespace
{
// WM_ACTIVATEAPP to every top-level window made here when the program as a whole gains or
// loses the focus. wx tells each top-level window of its own activation only (wxEVT_ACTIVATE,
// seen here through an event filter); whether one of them is still active is asked once the
// toolkit has handled the change, since the focus going from one of our windows to another
// deactivates the first before it activates the second.
class ActivationWatch : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_ACTIVATE && wxTheApp && !m_pending)
        {
            m_pending = true;
            wxTheApp->CallAfter([this] { Check(); });
        }
        return Event_Skip;
    }

    // Whether one of the program's top-level windows is the active one.
    static bool AnyActive()
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(top); tlw && tlw->IsActive())
                return true;
        return false;
    }

private:
    void Check()
    {
        m_pending = false;
        const bool active = AnyActive();
        if (active == m_active)
            return;
        m_active = active;
        std::vector<HWND> tops;
        {
            std::lock_guard lock(g_lock);
            for (const auto& [id, entry] : g_windows)
                if (!entry->destroying && entry->madeHere && entry->kind == Kind::Wx && entry->wx &&
                    entry->wx->IsTopLevel())
                    tops.push_back(ToHandle(id));
        }
        for (HWND window : tops)
            if (IsWindow(window))
                SendMessageW(window, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    }

    bool m_pending = false;
    // The state last told; the watch may start while a window is active already.
    bool m_active = AnyActive();
};
} // namespace

namespace snap::windows
{
HWND g_focus = nullptr;

void WatchActivation()
{
    static ActivationWatch* watch = nullptr;
    if (watch || !wxTheApp)
        return;
    watch = new ActivationWatch;
    wxEvtHandler::AddFilter(watch);
}

void ActivateWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || entry->kind != Kind::Wx || !entry->wx)
        return;
    wxWindow* top = wxGetTopLevelParent(entry->wx);
    if (!top)
        return;
    top->Raise();
    if (entry->selection)
        snap::detail::FocusNativeWindow(top);
    else
        snap::x11::RequestActivation(snap::detail::NativeWindowId(top));
}

void ChangeFocus(HWND next)
{
    const HWND previous = g_focus;
    if (previous == next)
        return;
    g_focus = next;
    if (previous && IsWindow(previous))
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
    if (next)
        SendMessageW(next, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

// The owned popup that window is (or lies in), when it is shown: no window manager gives it
// the keyboard focus.
wxWindow* ShownPopupOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    wxWindow* top = entry && entry->wx ? wxGetTopLevelParent(entry->wx) : nullptr;
    const std::shared_ptr<Entry> owner = top ? Lookup(snap::GetWindowHandle(top)) : nullptr;
    return owner && owner->popup && top->IsShown() ? top : nullptr;
}
} // namespace snap::windows

BOOL SetForegroundWindow(HWND window)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || entry->kind != Kind::Wx || !entry->wx)
        return FALSE;
    ActivateWindow(window);
    return TRUE;
}

HWND GetForegroundWindow()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(top); tlw && tlw->IsActive())
            return snap::GetWindowHandle(tlw);
    return nullptr;
}

HWND SetFocus(HWND window)
{
    const HWND previous = g_focus;
    if (window)
    {
        std::shared_ptr<Entry> entry = LookupOrFail(window);
        if (!entry || entry->kind == Kind::Remote || entry->kind == Kind::Desktop ||
            entry->kind == Kind::Foreign)
            return nullptr;
        if (entry->wx)
        {
            // An override-redirect popup has the keyboard only while the layer gives it.
            if (wxWindow* popup = ShownPopupOf(window))
                snap::detail::FocusNativeWindow(popup);
            entry->wx->SetFocus();
        }
    }
    ChangeFocus(window);
    return previous;
}

HWND GetFocus()
{
    return g_focus;
}
