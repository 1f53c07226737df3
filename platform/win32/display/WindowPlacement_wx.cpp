// Where our windows are, how large, and whether they show: Windows' screen coordinates over
// X root coordinates, the frame that the window manager adds, and the places wx keeps for
// windows not yet shown.
#include "platform/win32/display/Window.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/ScrolledClient.h"
#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/x11/detail/X11Monitors.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <algorithm>
#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/window.h>

using namespace snap::windows;

namespace
{
RECT FromRoot(const wxRect& r)
{
    const POINT origin = snap::x11::ScreenOrigin();
    return RECT{r.x - origin.x, r.y - origin.y, r.x - origin.x + r.width, r.y - origin.y + r.height};
}

// Root positions from the places wx keeps, for a window whose top level is not shown: GTK
// knows no screen place then (and says so on the console). A top level's is its frame's, as
// the window manager is told.
wxPoint KeptPosition(wxWindow* window)
{
    if (window->IsTopLevel() || !window->GetParent())
        return window->GetPosition();
    wxWindow* parent = window->GetParent();
    return KeptPosition(parent) + parent->GetClientAreaOrigin() + window->GetPosition();
}

bool TopLevelShown(wxWindow* window)
{
    wxWindow* top = wxGetTopLevelParent(window);
    return top && top->IsShown();
}

// The root position of the window's top-left corner, and of its client area's.
wxPoint RootPosition(wxWindow* window)
{
    return TopLevelShown(window) ? window->GetScreenPosition() : KeptPosition(window);
}

wxPoint RootClientOrigin(wxWindow* window)
{
    return TopLevelShown(window) ? window->ClientToScreen(wxPoint(0, 0))
                                 : KeptPosition(window) + window->GetClientAreaOrigin();
}
} // namespace

namespace snap::windows
{
// The window's minimum tracking size, as it answers WM_GETMINMAXINFO now.
SIZE MinimumTrackSize(HWND window)
{
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return SIZE{std::max<LONG>(info.ptMinTrackSize.x, 1), std::max<LONG>(info.ptMinTrackSize.y, 1)};
}

// A top-level window sized before its frame was known has the size asked for as its client
// size, and a manager may have placed it by its own rule; once the frame is known the window
// gets the size (frame included, as Windows sizes windows) and place asked for, once.
void FitOuterSize(HWND window, wxWindow* wx)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || !entry->fitOuter || entry->wx != wx)
        return;
    const wxSize outer = wx->GetSize();
    const std::optional<POINT> at = entry->requestedAt;
    // A known frame makes the outer size differ from the client size; wx's idea of the place
    // may not be where the manager put the window, so the place is given again then too.
    const bool frameKnown = outer != wx->GetClientSize();
    if (frameKnown || outer != wxSize(entry->requestedOuter.cx, entry->requestedOuter.cy) ||
        (at && wx->GetPosition() != wxPoint(at->x, at->y)))
    {
        entry->fitOuter = false;
        // What is asked for when it runs: the program may move the window meanwhile.
        wx->CallAfter(
            [window]
            {
                std::shared_ptr<Entry> now = Lookup(window);
                if (!now || !now->wx || now->destroying)
                    return;
                const wxPoint place = now->requestedAt ? wxPoint(now->requestedAt->x, now->requestedAt->y)
                                                       : now->wx->GetPosition();
                now->wx->SetSize(wxRect(place, wxSize(now->requestedOuter.cx, now->requestedOuter.cy)));
            });
    }
}

// Screen positions of wx are X root coordinates; Windows' put the primary monitor at 0,0.
wxPoint ToRoot(int x, int y)
{
    const POINT origin = snap::x11::ScreenOrigin();
    return wxPoint(x + origin.x, y + origin.y);
}
} // namespace snap::windows

namespace snap::detail
{
bool GetClientOrigin(HWND window, POINT* origin)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || !origin)
        return false;
    if (entry->kind == Kind::Foreign)
        return snap::x11::GetForeignClientArea(entry->xid, origin, nullptr);
    if (entry->wx && (entry->popup || entry->selection) && !entry->wx->IsShown())
    {
        // A hidden popup has no frame around its client area: its place is the client's.
        RECT r{};
        if (!GetWindowRect(window, &r))
            return false;
        *origin = POINT{r.left, r.top};
        return true;
    }
    if (entry->wx)
    {
        const wxPoint at = RootClientOrigin(entry->client ? entry->client : entry->wx);
        const RECT r = FromRoot(wxRect(at, wxSize(0, 0)));
        *origin = POINT{r.left, r.top};
        return true;
    }
    RECT r{};
    if (!GetWindowRect(window, &r))
        return false;
    *origin = POINT{r.left, r.top};
    return true;
}
} // namespace snap::detail

BOOL IsWindowVisible(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        return FALSE;
    if (entry->kind == Kind::Desktop)
        return TRUE;
    if (entry->kind == Kind::Foreign)
        return snap::x11::IsWindowViewable(entry->xid) ? TRUE : FALSE;
    return entry->wx && entry->wx->IsShownOnScreen() ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (entry && entry->kind == Kind::Foreign && command == SW_RESTORE)
    {
        const BOOL wasVisible = snap::x11::IsWindowViewable(entry->xid) ? TRUE : FALSE;
        snap::x11::RestoreForeignWindow(entry->xid);
        return wasVisible;
    }
    if (!entry || !entry->wx)
        return FALSE;
    wxWindow* wx = entry->wx;
    const BOOL wasVisible = wx->IsShown() ? TRUE : FALSE;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wx);
    const BOOL willShow = command == SW_HIDE ? FALSE : TRUE;
    if (entry->madeHere && willShow != wasVisible)
    {
        SendMessageW(window, WM_SHOWWINDOW, static_cast<WPARAM>(willShow), 0);
        if (!IsWindow(window) || entry->wx != wx)
            return wasVisible;
    }
    switch (command)
    {
    case SW_HIDE:
        wx->Hide();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        if (top)
            top->Iconize(true);
        wx->Show();
        break;
    case SW_SHOWMAXIMIZED:
        if (top)
            top->Maximize(true);
        wx->Show();
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        if (top)
            top->ShowWithoutActivating();
        else
            wx->Show();
        break;
    case SW_RESTORE:
        if (top)
        {
            top->Iconize(false);
            top->Maximize(false);
        }
        wx->Show();
        break;
    default:
        wx->Show();
    }
    if (entry->frame)
        entry->frame->Show(wx->IsShown());
    if ((entry->selection || (entry->popup && !wasVisible)) && wx->IsShown() && command != SW_HIDE &&
        command != SW_SHOWNA && command != SW_SHOWNOACTIVATE)
    {
        // What a window manager would do for a managed window: the popup takes the keyboard
        // focus, and loses it (WM_KILLFOCUS) when another window is activated.
        snap::detail::FocusNativeWindow(wx);
        wx->SetFocus();
    }
    return wasVisible;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || entry->kind == Kind::Remote || entry->kind == Kind::Desktop)
        return FALSE;
    if (entry->kind == Kind::Foreign)
    {
        // Another program's window: only a new size in its place, through the window manager.
        if ((flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER)) != (SWP_NOMOVE | SWP_NOZORDER))
        {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        return snap::x11::ResizeForeignWindow(entry->xid, cx, cy) ? TRUE : FALSE;
    }
    if (!entry->wx)
    {
        if (!(flags & SWP_NOMOVE))
        {
            entry->rect.right += x - entry->rect.left;
            entry->rect.bottom += y - entry->rect.top;
            entry->rect.left = x;
            entry->rect.top = y;
        }
        if (!(flags & SWP_NOSIZE))
        {
            entry->rect.right = entry->rect.left + cx;
            entry->rect.bottom = entry->rect.top + cy;
        }
        return TRUE;
    }
    wxWindow* wx = OuterOf(*entry);
    if (entry->sizable && !(flags & SWP_NOSIZE))
    {
        // What the sizing border allows, so is all a program may ask.
        const SIZE least = MinimumTrackSize(window);
        cx = std::max<int>(cx, least.cx);
        cy = std::max<int>(cy, least.cy);
    }
    if (!(flags & SWP_NOMOVE))
    {
        wx->Move(wx->IsTopLevel() ? ToRoot(x, y) : wxPoint(x, y));
        if (wx->IsTopLevel())
        {
            const wxPoint root = ToRoot(x, y);
            entry->requestedAt = POINT{root.x, root.y};
        }
    }
    if (!(flags & SWP_NOSIZE) && entry->listHeight > 0)
    {
        entry->listHeight = cy;
        wx->SetSize(cx, wx->GetSize().y);
    }
    else if (!(flags & SWP_NOSIZE))
    {
        wx->SetSize(cx, cy);
        if (wx->IsTopLevel())
        {
            entry->requestedOuter = SIZE{cx, cy};
            entry->fitOuter = true;
        }
    }
    if (!(flags & SWP_NOZORDER) && wx->IsTopLevel())
    {
        if (insertAfter == HWND_TOPMOST)
            wx->SetWindowStyleFlag(wx->GetWindowStyleFlag() | wxSTAY_ON_TOP);
        else if (insertAfter == HWND_NOTOPMOST)
            wx->SetWindowStyleFlag(wx->GetWindowStyleFlag() & ~wxSTAY_ON_TOP);
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST)
            wx->Raise();
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
    {
        wx->Hide();
        entry->wx->Hide();
    }
    if (!(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))
        CalculateFrame(window, entry, flags);
    if (entry->madeHere && IsWindow(window) && entry->wx)
    {
        wx = OuterOf(*entry);
        RECT now{};
        GetWindowRect(window, &now);
        if (!wx->IsTopLevel())
        {
            const wxPoint at = wx->GetPosition();
            now = RECT{at.x, at.y, at.x + (now.right - now.left), at.y + (now.bottom - now.top)};
        }
        WINDOWPOS placed{window, insertAfter, now.left, now.top, now.right - now.left, now.bottom - now.top,
                         flags};
        SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&placed));
    }
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || !rect || entry->kind == Kind::Remote)
        return FALSE;
    if (entry->kind == Kind::Foreign)
        return snap::x11::GetForeignWindowRect(entry->xid, rect) ? TRUE : FALSE;
    if (entry->kind == Kind::Desktop)
    {
        const wxRect screen = wxGetClientDisplayRect().Union(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
        *rect = RECT{screen.x, screen.y, screen.GetRight() + 1, screen.GetBottom() + 1};
        return TRUE;
    }
    if (!entry->wx)
    {
        *rect = entry->rect;
        return TRUE;
    }
    wxWindow* outer = OuterOf(*entry);
    *rect = FromRoot(wxRect(RootPosition(outer), outer->GetSize()));
    if (entry->listHeight > 0)
        rect->bottom = rect->top + entry->listHeight;
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || !rect || entry->kind == Kind::Remote)
        return FALSE;
    if (entry->kind == Kind::Foreign)
    {
        SIZE size{};
        if (!snap::x11::GetForeignClientArea(entry->xid, nullptr, &size))
            return FALSE;
        *rect = RECT{0, 0, size.cx, size.cy};
        return TRUE;
    }
    if (entry->kind == Kind::Desktop)
    {
        // What a window may cover: the primary monitor's work area, without the panels of the
        // desktop. The kept layout follows _NET_WORKAREA changes, so no round trip is spent here.
        snap::detail::MonitorLayout layout;
        if (!snap::x11::ReadMonitorLayout(&layout))
            return FALSE;
        const RECT& work = layout.Primary().work;
        *rect = RECT{0, 0, work.right - work.left, work.bottom - work.top};
        return TRUE;
    }
    if (!entry->wx)
    {
        RECT outer{};
        GetWindowRect(window, &outer);
        *rect = RECT{0, 0, outer.right - outer.left, outer.bottom - outer.top};
        return TRUE;
    }
    int width = 0, height = 0;
    if (entry->client && snap::detail::GetScrolledClientSize(window, &width, &height))
    {
        *rect = RECT{0, 0, width, height};
        return TRUE;
    }
    const wxSize size = entry->wx->GetClientSize();
    *rect = RECT{0, 0, size.x, size.y};
    return TRUE;
}

BOOL GetWindowInfo(HWND window, PWINDOWINFO info)
{
    if (!info || !IsWindow(window))
    {
        if (!info)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINT origin{};
    RECT client{};
    if (!GetWindowRect(window, &info->rcWindow) || !GetClientRect(window, &client) ||
        !snap::detail::GetClientOrigin(window, &origin))
        return FALSE;
    OffsetRect(&client, origin.x, origin.y);
    info->rcClient = client;
    info->dwStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    info->dwExStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    info->dwWindowStatus = GetForegroundWindow() == window ? WS_ACTIVECAPTION : 0;
    info->cxWindowBorders = static_cast<UINT>(std::max<LONG>(0, client.left - info->rcWindow.left));
    info->cyWindowBorders = static_cast<UINT>(std::max<LONG>(0, info->rcWindow.bottom - client.bottom));
    info->atomWindowType = 0;
    info->wCreatorVersion = 0x0600;
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    POINT origin{};
    if (!point || !snap::detail::GetClientOrigin(window, &origin))
    {
        SetLastError(point ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    wxWindow* wx = snap::GetWxWindow(window);
    if (!wx || !point)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const wxPoint at = wxPoint(point->x, point->y) - RootClientOrigin(wx);
    *point = POINT{at.x, at.y};
    return TRUE;
}
