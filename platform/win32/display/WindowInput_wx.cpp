// The wx events of our windows as their messages: closing, sizing, focus, mouse, wheel and
// keys; the sizing border of popups that no window manager frames; WM_MOUSELEAVE.
#include "platform/win32/display/Window.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/KeyState.h"
#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/display/detail/WindowLoop.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <algorithm>
#include <wx/cursor.h>
#include <wx/window.h>

using namespace snap::windows;

namespace
{
const std::pair<wxEventTypeTag<wxMouseEvent>, UINT> kMouseMessages[] = {
    {wxEVT_MOTION, WM_MOUSEMOVE},          {wxEVT_LEFT_DOWN, WM_LBUTTONDOWN},  {wxEVT_LEFT_UP, WM_LBUTTONUP},
    {wxEVT_LEFT_DCLICK, WM_LBUTTONDBLCLK}, {wxEVT_RIGHT_DOWN, WM_RBUTTONDOWN}, {wxEVT_RIGHT_UP, WM_RBUTTONUP},
    {wxEVT_RIGHT_DCLICK, WM_RBUTTONDBLCLK}};

// The window an event came from, or null for the app and other handlers. wxDynamicCast
// casts to wxWindow before it checks the class, which is undefined for a wxApp.
wxWindow* SourceWindow(const wxEvent& event)
{
    return dynamic_cast<wxWindow*>(event.GetEventObject());
}

// lParam in client coordinates, pt on the screen, as Windows gives them.
MSG MouseMessage(HWND window, UINT message, const wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    wxPoint screen = at;
    if (auto* source = SourceWindow(event))
        screen = source->ClientToScreen(at);
    return MSG{window,           message,
               MouseKeys(event), MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)),
               MessageTime(),    POINT{screen.x, screen.y}};
}

// A notch of the wheel as Windows sends it: to the focus window when it is one of the
// layer's own, lParam in screen coordinates; wx counts a notch as 120, as Windows does.
MSG WheelMessage(HWND window, const wxMouseEvent& event)
{
    const std::shared_ptr<Entry> focus = g_focus ? Lookup(g_focus) : nullptr;
    const HWND target = focus && focus->madeHere && !focus->destroying ? g_focus : window;
    MSG msg = MouseMessage(target, WM_MOUSEWHEEL, event);
    const POINT origin = snap::x11::ScreenOrigin();
    const int rotation = std::clamp(event.GetWheelRotation(), -32768, 32767);
    msg.wParam =
        MAKEWPARAM(static_cast<WORD>(MouseKeys(event)), static_cast<WORD>(static_cast<short>(rotation)));
    msg.lParam = MAKELPARAM(static_cast<WORD>(msg.pt.x - origin.x), static_cast<WORD>(msg.pt.y - origin.y));
    return msg;
}

// A key message as Windows makes it: lParam a repeat count of 1; released keys were down
// before and are in transition; Alt without Ctrl makes it a system key.
MSG KeyMessage(HWND window, UINT virtualKey, bool up, bool alt, bool control)
{
    const bool system = alt && virtualKey != VK_MENU && !control;
    return MSG{window,
               static_cast<UINT>((up ? WM_KEYUP : WM_KEYDOWN) + (system ? WM_SYSKEYDOWN - WM_KEYDOWN : 0)),
               virtualKey,
               static_cast<LPARAM>(up ? 0xC0000001u : 1u) | (alt ? 0x20000000 : 0),
               MessageTime(),
               POINT{wxGetMousePosition().x, wxGetMousePosition().y}};
}

constexpr int kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8;

// The edges of the sizing border under a client point; 0 inside.
int BorderEdges(const wxSize& size, const wxPoint& at)
{
    int edges = 0;
    if (at.x < kSizingBorder)
        edges |= kEdgeLeft;
    else if (at.x >= size.x - kSizingBorder)
        edges |= kEdgeRight;
    if (at.y < kSizingBorder)
        edges |= kEdgeTop;
    else if (at.y >= size.y - kSizingBorder)
        edges |= kEdgeBottom;
    return edges;
}

wxStockCursor SizingCursor(int edges)
{
    if (edges == (kEdgeLeft | kEdgeTop) || edges == (kEdgeRight | kEdgeBottom))
        return wxCURSOR_SIZENWSE;
    if (edges == (kEdgeRight | kEdgeTop) || edges == (kEdgeLeft | kEdgeBottom))
        return wxCURSOR_SIZENESW;
    return (edges & (kEdgeLeft | kEdgeRight)) ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS;
}

// The sizing border of a sizable popup: what a window manager's frame does for managed
// windows. True when the mouse event was the border's and goes no further.
bool SizeByBorder(HWND window, UINT message, const wxMouseEvent& event)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || !entry->sizable || !entry->wx || entry->destroying)
        return false;
    wxWindow* wx = entry->wx;
    const wxPoint root = wx->ClientToScreen(event.GetPosition());
    if (entry->dragEdges)
    {
        if (message == WM_MOUSEMOVE)
        {
            const int dx = root.x - entry->dragStart.x, dy = root.y - entry->dragStart.y;
            const SIZE least = MinimumTrackSize(window);
            RECT r = entry->dragRect;
            if (entry->dragEdges & kEdgeLeft)
                r.left = std::min<LONG>(r.left + dx, r.right - least.cx);
            if (entry->dragEdges & kEdgeRight)
                r.right = std::max<LONG>(r.right + dx, r.left + least.cx);
            if (entry->dragEdges & kEdgeTop)
                r.top = std::min<LONG>(r.top + dy, r.bottom - least.cy);
            if (entry->dragEdges & kEdgeBottom)
                r.bottom = std::max<LONG>(r.bottom + dy, r.top + least.cy);
            SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        else if (message == WM_LBUTTONUP)
        {
            entry->dragEdges = 0;
            if (wx->HasCapture())
                wx->ReleaseMouse();
        }
        return true;
    }
    const int edges = BorderEdges(wx->GetClientSize(), event.GetPosition());
    if (message == WM_MOUSEMOVE)
    {
        if (edges)
            wx->SetCursor(wxCursor(SizingCursor(edges)));
        else
        {
            wx->SetCursor(wxNullCursor);
            snap::detail::ApplyCurrentCursor(wx);
        }
        return edges != 0 && !event.LeftIsDown();
    }
    if (!edges || (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP && message != WM_LBUTTONDBLCLK))
        return false;
    if (message == WM_LBUTTONDOWN)
    {
        entry->dragEdges = edges;
        entry->dragStart = POINT{root.x, root.y};
        GetWindowRect(window, &entry->dragRect);
        if (!wx->HasCapture())
            wx->CaptureMouse();
    }
    return true;
}

// The virtual key of a wx key code; 0 for keys that have none here.
UINT VirtualKeyOf(int code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return static_cast<UINT>(code);
    if (code >= 'a' && code <= 'z')
        return static_cast<UINT>(code - 'a' + 'A');
    if (code >= WXK_F1 && code <= WXK_F24)
        return VK_F1 + static_cast<UINT>(code - WXK_F1);
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        return VK_NUMPAD0 + static_cast<UINT>(code - WXK_NUMPAD0);
    static const std::pair<int, UINT> keys[] = {
        {WXK_BACK, VK_BACK},
        {WXK_TAB, VK_TAB},
        {WXK_RETURN, VK_RETURN},
        {WXK_NUMPAD_ENTER, VK_RETURN},
        {WXK_ESCAPE, VK_ESCAPE},
        {WXK_SPACE, VK_SPACE},
        {WXK_DELETE, VK_DELETE},
        {WXK_INSERT, VK_INSERT},
        {WXK_SHIFT, VK_SHIFT},
        {WXK_CONTROL, VK_CONTROL},
        {WXK_ALT, VK_MENU},
        {WXK_PAUSE, VK_PAUSE},
        {WXK_CAPITAL, VK_CAPITAL},
        {WXK_PAGEUP, VK_PRIOR},
        {WXK_PAGEDOWN, VK_NEXT},
        {WXK_END, VK_END},
        {WXK_HOME, VK_HOME},
        {WXK_LEFT, VK_LEFT},
        {WXK_UP, VK_UP},
        {WXK_RIGHT, VK_RIGHT},
        {WXK_DOWN, VK_DOWN},
        {WXK_PRINT, VK_SNAPSHOT},
        {WXK_WINDOWS_LEFT, VK_LWIN},
        {WXK_WINDOWS_RIGHT, VK_RWIN},
        {WXK_WINDOWS_MENU, VK_APPS},
        {WXK_NUMLOCK, VK_NUMLOCK},
        {WXK_SCROLL, VK_SCROLL},
        {WXK_MULTIPLY, VK_MULTIPLY},
        {WXK_ADD, VK_ADD},
        {WXK_SUBTRACT, VK_SUBTRACT},
        {WXK_DECIMAL, VK_DECIMAL},
        {WXK_DIVIDE, VK_DIVIDE},
        {WXK_NUMPAD_DECIMAL, VK_DECIMAL},
        {WXK_NUMPAD_MULTIPLY, VK_MULTIPLY},
        {WXK_NUMPAD_ADD, VK_ADD},
        {WXK_NUMPAD_SUBTRACT, VK_SUBTRACT},
        {WXK_NUMPAD_DIVIDE, VK_DIVIDE},
        // The punctuation keys of a US keyboard, either level.
        {';', VK_OEM_1},
        {':', VK_OEM_1},
        {'=', VK_OEM_PLUS},
        {'+', VK_OEM_PLUS},
        {',', VK_OEM_COMMA},
        {'<', VK_OEM_COMMA},
        {'-', VK_OEM_MINUS},
        {'_', VK_OEM_MINUS},
        {'.', VK_OEM_PERIOD},
        {'>', VK_OEM_PERIOD},
        {'/', VK_OEM_2},
        {'?', VK_OEM_2},
        {'`', VK_OEM_3},
        {'~', VK_OEM_3},
        {'[', VK_OEM_4},
        {'{', VK_OEM_4},
        {'\\', VK_OEM_5},
        {'|', VK_OEM_5},
        {']', VK_OEM_6},
        {'}', VK_OEM_6},
        {'\'', VK_OEM_7},
        {'"', VK_OEM_7},
    };
    for (const auto& [wxCode, virtualKey] : keys)
        if (code == wxCode)
            return virtualKey;
    return 0;
}
} // namespace

namespace snap::windows
{
WPARAM MouseKeys(const wxMouseEvent& event)
{
    WPARAM keys = 0;
    if (event.LeftIsDown())
        keys |= 0x0001;
    if (event.RightIsDown())
        keys |= 0x0002;
    if (event.ShiftDown())
        keys |= 0x0004;
    if (event.ControlDown())
        keys |= 0x0008;
    if (event.MiddleIsDown())
        keys |= 0x0010;
    return keys;
}

void BindKeys(HWND window, wxWindow* wx)
{
    snap::detail::WatchNativeKeys(
        wx,
        [window](unsigned long keysym, unsigned int character, bool up, bool alt, bool control)
        {
            const UINT virtualKey = snap::VirtualKeyFromKeysym(keysym);
            if (virtualKey)
                snap::detail::DeliverLoopMessage(KeyMessage(window, virtualKey, up, alt, control));
            // TranslateMessage's part; with Alt or Ctrl Windows makes system or control
            // characters, which nothing here asks for.
            if (!up && character && !alt && !control)
            {
                MSG typed = KeyMessage(window, virtualKey, false, false, false);
                typed.message = WM_CHAR;
                typed.wParam = character;
                snap::detail::DeliverLoopMessage(typed);
            }
        });
}

// The root position of a mouse event.
wxPoint RootPointOf(const wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    auto* source = SourceWindow(event);
    return source ? source->ClientToScreen(at) : at;
}

// WM_MOUSELEAVE once the pointer has left the window that asked for it (TrackMouseEvent); an
// edit's text and strip are one window, so moving between them is no leaving.
void NoteLeaving(HWND window, wxMouseEvent& event)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (entry && entry->trackLeave &&
        !(entry->frame && entry->frame->GetScreenRect().Contains(RootPointOf(event))))
    {
        entry->trackLeave = false;
        SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    }
    event.Skip();
}

// Size and mouse input come from client, the window's client area (wx itself but for
// windows with scroll bars).
void BindEvents(HWND window, wxWindow* wx, wxWindow* client)
{
    wx->Bind(wxEVT_CLOSE_WINDOW,
             [window](wxCloseEvent& event)
             {
                 SendMessageW(window, WM_CLOSE, 0, 0);
                 if (IsWindow(window) && event.CanVeto())
                     event.Veto();
             });
    client->Bind(wxEVT_SIZE,
                 [window, scrolled = client != wx](wxSizeEvent& event)
                 {
                     wxSize size = event.GetSize();
                     RECT area{};
                     if (scrolled && GetClientRect(window, &area))
                         size = wxSize(area.right, area.bottom);
                     SendMessageW(window, WM_SIZE, 0,
                                  MAKELPARAM(static_cast<WORD>(size.x), static_cast<WORD>(size.y)));
                     event.Skip();
                 });
    if (wx->IsTopLevel())
        wx->Bind(wxEVT_SIZE,
                 [window, wx](wxSizeEvent& event)
                 {
                     FitOuterSize(window, wx);
                     event.Skip();
                 });
    wx->Bind(wxEVT_SET_FOCUS,
             [window](wxFocusEvent& event)
             {
                 ChangeFocus(window);
                 event.Skip();
             });
    wx->Bind(wxEVT_KILL_FOCUS,
             [window](wxFocusEvent& event)
             {
                 // A selection window's focus follows the X focus (WatchNativeFocus).
                 const std::shared_ptr<Entry> entry = Lookup(window);
                 if (g_focus == window && !(entry && entry->selection) &&
                     !snap::GetWxWindow(snap::GetWindowHandle(event.GetWindow())))
                     ChangeFocus(nullptr);
                 event.Skip();
             });
    client->Bind(wxEVT_LEAVE_WINDOW, [window](wxMouseEvent& event) { NoteLeaving(window, event); });
    for (const auto& [type, message] : kMouseMessages)
    {
        const UINT m = message;
        client->Bind(type,
                     [window, m](wxMouseEvent& event)
                     {
                         // Click to focus, as a window manager does for the windows it manages.
                         if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN)
                             if (wxWindow* popup = ShownPopupOf(window))
                                 snap::detail::FocusNativeWindow(popup);
                         if (!SizeByBorder(window, m, event))
                             snap::detail::DeliverLoopMessage(MouseMessage(window, m, event));
                         event.Skip();
                     });
    }
    client->Bind(wxEVT_MOUSEWHEEL,
                 [window](wxMouseEvent& event)
                 {
                     if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelRotation() == 0)
                     {
                         event.Skip();
                         return;
                     }
                     // Not skipped: GTK would hand the notch on to the parent's window as well.
                     snap::detail::DeliverLoopMessage(WheelMessage(window, event));
                 });
}
} // namespace snap::windows

namespace snap::detail
{
bool InputMessageOf(const wxEvent& event, MSG& msg)
{
    auto* source = SourceWindow(event);
    if (!source)
        return false;
    const wxEventType type = event.GetEventType();
    UINT message = 0;
    for (const auto& [mouseType, mouseMessage] : kMouseMessages)
        if (type == mouseType)
            message = mouseMessage;
    const bool key = type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP;
    if (!message && !key)
        return false;
    {
        // The layer's own windows deliver their mouse messages themselves (BindEvents), and
        // selection windows their keys too.
        std::lock_guard lock(g_lock);
        for (const auto& [id, entry] : g_windows)
            if ((entry->wx == source || entry->client == source || entry->frame == source) &&
                entry->madeHere && (message || entry->selection || entry->keysHere))
                return false;
    }
    const HWND window = snap::GetWindowHandle(source);
    if (message)
    {
        msg = MouseMessage(window, message, static_cast<const wxMouseEvent&>(event));
        return true;
    }
    const auto& keyEvent = static_cast<const wxKeyEvent&>(event);
    const UINT virtualKey = VirtualKeyOf(keyEvent.GetKeyCode());
    if (!virtualKey)
        return false;
    msg = KeyMessage(window, virtualKey, type == wxEVT_KEY_UP, keyEvent.AltDown(), keyEvent.ControlDown());
    return true;
}

void DeliverOwnKeys(HWND window, wxWindow* wx)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || !wx)
        return;
    entry->keysHere = true;
    for (const wxEventTypeTag<wxKeyEvent>& type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP})
        wx->Bind(type,
                 [window](wxKeyEvent& event)
                 {
                     const UINT virtualKey = VirtualKeyOf(event.GetKeyCode());
                     const bool up = event.GetEventType() == wxEVT_KEY_UP;
                     // A modifier's own event carries the state from before it.
                     snap::detail::NoteKeyMessage(virtualKey, !up,
                                                  virtualKey == VK_SHIFT ? !up : event.ShiftDown(),
                                                  virtualKey == VK_CONTROL ? !up : event.ControlDown(),
                                                  virtualKey == VK_MENU ? !up : event.AltDown());
                     if (virtualKey)
                         snap::detail::DeliverLoopMessage(
                             KeyMessage(window, virtualKey, up, event.AltDown(), event.ControlDown()));
                     // Tab moves nothing by itself outside dialogs, as on Windows: the window's
                     // procedure decides.
                     if (virtualKey != VK_TAB || up)
                         event.Skip();
                 });
}
} // namespace snap::detail

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT) || !(track->dwFlags & TME_LEAVE))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Entry> entry = LookupOrFail(track->hwndTrack);
    if (!entry || !entry->madeHere || !entry->wx)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    entry->trackLeave = !(track->dwFlags & TME_CANCEL);
    return TRUE;
}

DWORD GetMessagePos()
{
    const wxPoint at = wxGetMousePosition();
    return static_cast<DWORD>(static_cast<WORD>(at.x)) | (static_cast<DWORD>(static_cast<WORD>(at.y)) << 16);
}
