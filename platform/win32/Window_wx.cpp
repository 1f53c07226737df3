#include "platform/win32/Window.h"

#include "platform/win32/CString.h"
#include "platform/win32/DialogBox.h"
#include "platform/win32/EditLines.h"
#include "platform/win32/HotKey.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/Mouse.h"
#include "platform/win32/Paint.h"
#include "platform/win32/ScrollBar.h"
#include "platform/win32/Time.h"
#include "platform/win32/WindowTransport.h"
#include "platform/win32/WxWindowHandle.h"
#include "platform/win32/detail/DialogControls.h"
#include "platform/win32/detail/ForeignScroll.h"
#include "platform/win32/detail/KeyState.h"
#include "platform/win32/detail/ScrolledClient.h"
#include "platform/win32/detail/WindowEntries.h"
#include "platform/win32/detail/WindowLoop.h"
#include "platform/win32/detail/WindowTable.h"
#include "platform/win32/detail/X11Monitors.h"
#include "platform/win32/detail/X11WindowTree.h"
#include "platform/win32/detail/X11Windows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <glib.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace snap::detail
{
// In WxNativeWindow_wx.cpp: the X window of a realised wx window, 0 when it has none.
unsigned long NativeWindowId(wxWindow* window);
// In WxNativeWindow_wx.cpp: gives a mapped window the X keyboard focus.
void FocusNativeWindow(wxWindow* window);
// In WxNativeWindow_wx.cpp: realises a top-level window as override-redirect, so that no
// window manager places, sizes, frames or focuses it.
void MakeOverrideRedirect(wxWindow* window);
// In WxNativeWindow_wx.cpp: calls key for every key pressed or released in the toplevel,
// with the character it types (0 for none).
void WatchNativeKeys(
    wxWindow* window,
    std::function<void(unsigned long keysym, unsigned int character, bool up, bool alt, bool control)> key);
// In WxNativeWindow_wx.cpp: calls changed when the toplevel gains or loses the X focus.
void WatchNativeFocus(wxWindow* window, std::function<void(bool gained)> changed);
// In Mouse_wx.cpp: shows the cursor of SetCursor over a new window too.
void ApplyCurrentCursor(wxWindow* window);
// In Paint_wx.cpp: the window's backing pixels and its paint events.
void BindPaint(HWND window, wxWindow* wx);
wxWindow* SelfDrawnWindow(HWND window);
} // namespace snap::detail

using namespace snap::windows;

namespace
{
// How long a send to another process waits by default, and how long the GUI thread may
// take over a WM_COPYDATA that another process sent before the transport gives up on it.
constexpr DWORD kCrossProcessSendTimeoutMs = 10000;
constexpr auto kDeliverWait = std::chrono::seconds(15);

struct ClassEntry
{
    std::wstring name;
    WNDCLASSEXW wc{};
};

std::map<std::wstring, ClassEntry> g_classes;
std::map<std::wstring, uintptr_t> g_remoteByTitle;
std::map<unsigned long, uintptr_t> g_foreignByXid;
// Handles count up in steps of 4 from here and are never reused.
uintptr_t g_nextHandle = 0x10000;
uintptr_t g_desktop = 0;
HWND g_focus = nullptr;

std::mutex g_queueLock;
std::deque<MSG> g_posted;

std::wstring ClassKey(const wchar_t* name)
{
    std::wstring key(name);
    for (wchar_t& c : key)
        c = snap::ToLowerChar(c);
    return key;
}

} // namespace

namespace snap::windows
{
std::recursive_mutex g_lock;
std::map<uintptr_t, std::shared_ptr<Entry>> g_windows;

std::shared_ptr<Entry> Lookup(HWND window)
{
    std::lock_guard lock(g_lock);
    const auto it = g_windows.find(ToId(window));
    return it == g_windows.end() ? nullptr : it->second;
}

std::shared_ptr<Entry> LookupOrFail(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return entry;
}

HWND AddEntry(std::shared_ptr<Entry> entry)
{
    std::lock_guard lock(g_lock);
    const uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_windows[id] = std::move(entry);
    return ToHandle(id);
}

void Forget(HWND window)
{
    std::lock_guard lock(g_lock);
    g_windows.erase(ToId(window));
}
} // namespace snap::windows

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

void WatchActivation()
{
    static ActivationWatch* watch = nullptr;
    if (watch || !wxTheApp)
        return;
    watch = new ActivationWatch;
    wxEvtHandler::AddFilter(watch);
}

bool IsGuiThread()
{
    return !wxTheApp || wxThread::IsMain();
}

DWORD MessageTime()
{
    return GetTickCount();
}

// Work for the GUI thread, from any thread. Each piece is a GLib idle source of its own, so
// that it also runs inside a loop nested in another piece (an idle source that is being
// dispatched does not run again until it returns, which wx's queued events depend on).
void RunOnGuiThread(std::function<void()> work)
{
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean
        {
            std::unique_ptr<std::function<void()>> piece(static_cast<std::function<void()>*>(data));
            (*piece)();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)), nullptr);
}

void ScheduleOne()
{
    RunOnGuiThread(
        []
        {
            MSG msg;
            {
                std::lock_guard lock(g_queueLock);
                if (g_posted.empty())
                    return;
                msg = g_posted.front();
                g_posted.pop_front();
            }
            snap::detail::DeliverLoopMessage(msg);
        });
}

void Enqueue(const MSG& msg, bool first)
{
    {
        std::lock_guard lock(g_queueLock);
        if (first)
            g_posted.push_front(msg);
        else
            g_posted.push_back(msg);
    }
    ScheduleOne();
}

// Waits on another thread for work handed to the GUI thread.
struct PendingCall
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;

    void Finish(LRESULT value)
    {
        std::lock_guard guard(lock);
        result = value;
        finished = true;
        done.notify_all();
    }
    // False when the time ran out or alive was cleared first.
    bool Wait(std::chrono::milliseconds limit, const std::shared_ptr<std::atomic<bool>>& alive)
    {
        // A wait without a limit (INFINITE) has no end to compute: adding it to now would
        // overflow the clock's count.
        const auto end = limit >= std::chrono::hours(24 * 365) ? std::chrono::steady_clock::time_point::max()
                                                               : std::chrono::steady_clock::now() + limit;
        std::unique_lock guard(lock);
        while (!finished)
        {
            if ((alive && !*alive) || std::chrono::steady_clock::now() >= end)
                return false;
            done.wait_for(guard, std::chrono::milliseconds(50));
        }
        return true;
    }
};

LRESULT CallProcedure(const std::shared_ptr<Entry>& entry, HWND window, UINT message, WPARAM wParam,
                      LPARAM lParam)
{
    return entry->proc ? entry->proc(window, message, wParam, lParam)
                       : DefWindowProcW(window, message, wParam, lParam);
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

LRESULT SendToRemote(const Entry& entry, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                     BOOL* ok)
{
    *ok = FALSE;
    if (message != WM_COPYDATA || !lParam)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    TransportMessage m{message, wParam, 0, true, data->dwData, {}, false, {}};
    if (data->cbData && data->lpData)
    {
        const auto* bytes = static_cast<const BYTE*>(data->lpData);
        m.copyData.assign(bytes, bytes + data->cbData);
    }
    LRESULT result = 0;
    *ok = TransportSendMessage(entry.title, m, timeoutMs, &result);
    return *ok ? result : 0;
}

// A send from another thread, carried out on the GUI thread.
LRESULT SendFromOtherThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                            BOOL* ok)
{
    auto call = std::make_shared<PendingCall>();
    RunOnGuiThread([=] { call->Finish(SendMessageW(window, message, wParam, lParam)); });
    std::shared_ptr<Entry> entry = Lookup(window);
    const auto limit =
        timeoutMs == INFINITE ? std::chrono::milliseconds::max() / 2 : std::chrono::milliseconds(timeoutMs);
    *ok = call->Wait(limit, entry ? entry->alive : nullptr) ? TRUE : FALSE;
    if (!*ok)
    {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    return call->result;
}

// What our other processes send to a hidden window: WM_COPYDATA is sent (the peer waits for
// the result), everything else is posted.
LRESULT DeliverFromTransport(HWND window, const std::shared_ptr<std::atomic<bool>>& alive,
                             const TransportMessage& m)
{
    if (!*alive)
        return 0;
    if (m.message != WM_COPYDATA)
    {
        PostMessageW(window, m.message, m.wParam, m.lParam);
        return 0;
    }
    if (!m.hasCopyData)
        return 0;
    auto data = std::make_shared<TransportMessage>(m);
    auto call = std::make_shared<PendingCall>();
    RunOnGuiThread(
        [window, data, call]
        {
            COPYDATASTRUCT block{data->dwData, static_cast<DWORD>(data->copyData.size()),
                                 data->copyData.empty() ? nullptr : data->copyData.data()};
            call->Finish(SendMessageW(window, WM_COPYDATA, data->wParam, reinterpret_cast<LPARAM>(&block)));
        });
    return call->Wait(kDeliverWait, alive) ? call->result : 0;
}

void ServeTitle(HWND window, Entry& entry)
{
    entry.listener.reset();
    entry.ownListener.reset();
    if (entry.title.empty())
        return;
    std::shared_ptr<std::atomic<bool>> alive = entry.alive;
    const auto deliver = [window, alive](const TransportMessage& m)
    { return DeliverFromTransport(window, alive, m); };
    entry.listener = CWindowTransportListener::Listen(entry.title, deliver);
    if (entry.xid)
        entry.ownListener = CWindowTransportListener::ListenForWindow(entry.xid, entry.title, deliver);
}

// Timers: one wx timer per window and id; a timer that is killed while it fires is deleted
// after its Notify has returned.
class LayerTimer : public wxTimer
{
public:
    LayerTimer(HWND window, UINT_PTR id, TIMERPROC proc) : m_window(window), m_id(id), m_proc(proc) {}
    void Notify() override
    {
        snap::detail::DeliverLoopMessage(
            MSG{m_window, WM_TIMER, m_id, reinterpret_cast<LPARAM>(m_proc), MessageTime(), POINT{}});
    }

private:
    HWND m_window;
    UINT_PTR m_id;
    TIMERPROC m_proc;
};

std::map<std::pair<uintptr_t, UINT_PTR>, std::unique_ptr<LayerTimer>> g_timers;
UINT_PTR g_nextThreadTimer = 0x7FF0;

void RetireTimer(std::unique_ptr<LayerTimer> timer)
{
    timer->Stop();
    LayerTimer* raw = timer.release();
    RunOnGuiThread([raw] { delete raw; });
}

void KillTimersOf(HWND window)
{
    for (auto it = g_timers.begin(); it != g_timers.end();)
        if (it->first.first == ToId(window))
        {
            RetireTimer(std::move(it->second));
            it = g_timers.erase(it);
        }
        else
            ++it;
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

// The selection windows of the capture side: top-level, top-most tool popups without a
// caption or sizing border. No window manager places or focuses them.
bool IsSelectionPopup(DWORD style, DWORD exStyle, HWND parent)
{
    constexpr DWORD kTopTool = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    return !parent && (style & WS_POPUP) && !(style & (WS_CAPTION | WS_THICKFRAME)) &&
           (exStyle & kTopTool) == kTopTool;
}

// The other popups over the screen: owned by another window, or sizable by a border that no
// window manager draws.
bool IsOwnedPopup(DWORD style, DWORD exStyle, HWND parent)
{
    constexpr DWORD kTopTool = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    return (style & WS_POPUP) && !(style & WS_CAPTION) && (exStyle & kTopTool) == kTopTool &&
           (parent || (style & WS_THICKFRAME));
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

// The window's minimum tracking size, as it answers WM_GETMINMAXINFO now.
SIZE MinimumTrackSize(HWND window)
{
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return SIZE{std::max<LONG>(info.ptMinTrackSize.x, 1), std::max<LONG>(info.ptMinTrackSize.y, 1)};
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

// The owned popup that window is (or lies in), when it is shown: no window manager gives it
// the keyboard focus.
wxWindow* ShownPopupOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    wxWindow* top = entry && entry->wx ? wxGetTopLevelParent(entry->wx) : nullptr;
    const std::shared_ptr<Entry> owner = top ? Lookup(snap::GetWindowHandle(top)) : nullptr;
    return owner && owner->popup && top->IsShown() ? top : nullptr;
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

// The host of an edit with a strip. It takes no focus of its own: a click on the strip leaves
// the focus to the edit's procedure.
class EditFrame : public wxWindow
{
public:
    EditFrame(wxWindow* parent, const wxRect& r)
        : wxWindow(parent, wxID_ANY, r.GetPosition(), r.GetSize(), wxBORDER_NONE)
    {
    }
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

struct FrameMouse
{
    wxEventTypeTag<wxMouseEvent> type;
    UINT client;
    UINT nonClient;
};

const FrameMouse kFrameMouse[] = {{wxEVT_MOTION, WM_MOUSEMOVE, WM_NCMOUSEMOVE},
                                  {wxEVT_LEFT_DOWN, WM_LBUTTONDOWN, WM_NCLBUTTONDOWN},
                                  {wxEVT_LEFT_UP, WM_LBUTTONUP, WM_NCLBUTTONUP},
                                  {wxEVT_LEFT_DCLICK, WM_LBUTTONDBLCLK, WM_NCLBUTTONDBLCLK}};

// The mouse over the strip: the non-client message of the edit's hit code, or, while the edit
// holds the capture (which the host then takes for it) or where it answers HTCLIENT, the
// client message in client coordinates.
void BindFrameMouse(HWND window, wxWindow* frame)
{
    for (const FrameMouse& kind : kFrameMouse)
        frame->Bind(
            kind.type,
            [window, kind](wxMouseEvent& event)
            {
                event.Skip();
                const std::shared_ptr<Entry> entry = Lookup(window);
                if (!entry || !entry->wx || entry->destroying)
                    return;
                const wxPoint root = RootPointOf(event);
                const POINT origin = snap::x11::ScreenOrigin();
                const POINT screen{root.x - origin.x, root.y - origin.y};
                MSG msg{window, kind.client, MouseKeys(event), 0, MessageTime(), POINT{root.x, root.y}};
                LRESULT hit = HTCLIENT;
                if (GetCapture() != window)
                    hit = SendMessageW(window, WM_NCHITTEST, 0,
                                       MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
                if (hit == HTNOWHERE || !IsWindow(window) || !entry->wx)
                    return;
                if (hit == HTCLIENT)
                {
                    const wxPoint at = entry->wx->ScreenToClient(root);
                    msg.lParam = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
                }
                else
                {
                    msg.message = kind.nonClient;
                    msg.wParam = static_cast<WPARAM>(hit);
                    msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
                }
                snap::detail::DeliverLoopMessage(msg);
            });
}

// Puts an edit's text into a host of its whole rectangle, in the text's place among its
// siblings; shown and enabled as the text is.
void HostInFrame(HWND window, Entry& entry, const wxRect& box)
{
    wxWindow* text = entry.wx;
    auto* frame = new EditFrame(text->GetParent(), box);
    frame->MoveBeforeInTabOrder(text);
    frame->Show(text->IsShown());
    frame->Enable(text->IsThisEnabled());
    text->Reparent(frame);
    entry.frame = frame;
    frame->Bind(wxEVT_DESTROY,
                [window, frame](wxWindowDestroyEvent& event)
                {
                    const std::shared_ptr<Entry> gone = Lookup(window);
                    if (event.GetWindow() == frame && gone && gone->frame == frame)
                        gone->frame = nullptr;
                    event.Skip();
                });
    frame->Bind(wxEVT_LEAVE_WINDOW, [window](wxMouseEvent& event) { NoteLeaving(window, event); });
    BindFrameMouse(window, frame);
    snap::detail::BindFramePaint(window, frame);
}

// The window of the whole rectangle: the host of a framed edit, else the window itself.
wxWindow* OuterOf(const Entry& entry)
{
    return entry.frame ? entry.frame : entry.wx;
}

// Asks an edit for its client area within its rectangle (WM_NCCALCSIZE) and places its
// text there; the first answer that leaves a strip hosts it (HostInFrame).
void CalculateFrame(HWND window, const std::shared_ptr<Entry>& entry, UINT flags)
{
    if (!entry->framed || !entry->wx || entry->destroying)
        return;
    const wxRect box = OuterOf(*entry)->GetRect();
    const RECT whole{box.x, box.y, box.x + box.width, box.y + box.height};
    WINDOWPOS placed{window, nullptr, box.x, box.y, box.width, box.height, flags};
    NCCALCSIZE_PARAMS params{{whole, whole, whole}, &placed};
    SendMessageW(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!IsWindow(window) || !entry->wx)
        return;
    // An answer beyond the window is cut to it.
    const RECT& asked = params.rgrc[0];
    RECT client{std::clamp(asked.left, whole.left, whole.right),
                std::clamp(asked.top, whole.top, whole.bottom), 0, 0};
    client.right = std::clamp(asked.right, client.left, whole.right);
    client.bottom = std::clamp(asked.bottom, client.top, whole.bottom);
    if (!entry->frame)
    {
        if (client.left == whole.left && client.top == whole.top && client.right == whole.right &&
            client.bottom == whole.bottom)
            return;
        HostInFrame(window, *entry, box);
    }
    entry->wx->SetSize(client.left - whole.left, client.top - whole.top, client.right - client.left,
                       client.bottom - client.top);
    entry->frame->Refresh(false);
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

long FrameStyle(DWORD style, DWORD exStyle)
{
    long wxStyle = 0;
    if ((style & WS_CAPTION) == WS_CAPTION)
        wxStyle |= wxCAPTION;
    else if (style & (WS_BORDER | WS_CAPTION))
        wxStyle |= wxBORDER_SIMPLE;
    else
        wxStyle |= wxBORDER_NONE;
    if (style & WS_SYSMENU)
        wxStyle |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (style & WS_THICKFRAME)
        wxStyle |= wxRESIZE_BORDER;
    if (style & WS_MINIMIZEBOX)
        wxStyle |= wxMINIMIZE_BOX;
    if (style & WS_MAXIMIZEBOX)
        wxStyle |= wxMAXIMIZE_BOX;
    if (exStyle & WS_EX_TOOLWINDOW)
        wxStyle |= wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
    if (exStyle & WS_EX_TOPMOST)
        wxStyle |= wxSTAY_ON_TOP;
    return wxStyle;
}

// Windows' CW_USEDEFAULT and any negative size mean "let the system choose".
wxSize RequestedSize(int width, int height)
{
    return wxSize(width > 0 && width != static_cast<int>(0x80000000) ? width : -1,
                  height > 0 && height != static_cast<int>(0x80000000) ? height : -1);
}

// Windows asks a window for its tracking limits before the user sizes it; the minimum
// becomes the frame's minimum size here.
void ApplyMinMaxInfo(HWND window, const Entry& entry)
{
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (entry.wx && (info.ptMinTrackSize.x > 0 || info.ptMinTrackSize.y > 0))
        entry.wx->SetMinSize(wxSize(info.ptMinTrackSize.x > 0 ? info.ptMinTrackSize.x : -1,
                                    info.ptMinTrackSize.y > 0 ? info.ptMinTrackSize.y : -1));
    if (entry.wx && (info.ptMaxTrackSize.x > 0 || info.ptMaxTrackSize.y > 0))
        entry.wx->SetMaxSize(wxSize(info.ptMaxTrackSize.x > 0 ? info.ptMaxTrackSize.x : -1,
                                    info.ptMaxTrackSize.y > 0 ? info.ptMaxTrackSize.y : -1));
}

// Screen positions of wx are X root coordinates; Windows' put the primary monitor at 0,0.
wxPoint ToRoot(int x, int y)
{
    const POINT origin = snap::x11::ScreenOrigin();
    return wxPoint(x + origin.x, y + origin.y);
}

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

// What another program's window answers: its title, and its size limits from its size
// hints; a window of one of our programs also the messages it takes at its own address.
// Messages whose parameters are values, not pointers into this process: those reach a window
// of one of our programs that listens at its own address.
bool IsValueMessage(UINT message)
{
    return message == WM_VSCROLL || message == WM_HSCROLL || message == WM_KEYDOWN || message == WM_KEYUP ||
           message == WM_CHAR || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// A scroll message's control argument is a handle of this process: the receiver gets the X
// window it stands for (0 for none).
LPARAM ValueLParam(UINT message, LPARAM lParam)
{
    if ((message == WM_VSCROLL || message == WM_HSCROLL) && lParam)
        return static_cast<LPARAM>(snap::detail::XWindowOf(reinterpret_cast<HWND>(lParam)));
    return lParam;
}

constexpr DWORD kForeignSendTimeoutMs = 10000;

// Whether one of our programs published its window's bars or style there (ScrollBar.h).
bool PublishesScrollBar(unsigned long xid)
{
    std::vector<long> values;
    return snap::x11::GetForeignLongs(xid, "_SNAP_SCROLL_INFO_VERT", values, 5) ||
           snap::x11::GetForeignLongs(xid, "_SNAP_WINDOW_STYLE", values, 1);
}

LRESULT SendToForeign(HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL* ok)
{
    if (message == WM_GETMINMAXINFO)
    {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const std::shared_ptr<Entry> entry = Lookup(window);
        SIZE minimum{};
        *ok = info && entry && snap::x11::GetForeignMinimumSize(entry->xid, &minimum);
        if (!*ok)
            return 0;
        if (minimum.cx > 0)
            info->ptMinTrackSize.x = minimum.cx;
        if (minimum.cy > 0)
            info->ptMinTrackSize.y = minimum.cy;
        return 0;
    }
    if (IsValueMessage(message))
    {
        const std::shared_ptr<Entry> entry = Lookup(window);
        LRESULT result = 0;
        const TransportMessage m{message, wParam, ValueLParam(message, lParam), false, 0, {}, false, {}};
        // A window that published no bar of ours answers no scroll message: it is scrolled
        // by input, as a person scrolls it.
        if (entry && message == WM_VSCROLL && !PublishesScrollBar(entry->xid))
        {
            *ok = snap::x11::ScrollForeignWindow(entry->xid, LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        *ok = entry && TransportSendToWindow(entry->xid, snap::x11::GetForeignWindowTitle(entry->xid), m,
                                             kForeignSendTimeoutMs, &result);
        if (!*ok && GetLastError() == ERROR_INVALID_WINDOW_HANDLE)
            SetLastError(ERROR_NOT_SUPPORTED);
        return *ok ? result : 0;
    }
    // An edit control of another of our programs answers its line messages at its own address;
    // another program's edit control answers nothing, and its lines read as none.
    if (TransportMessage request; snap::EditLineRequest(message, wParam, lParam, request))
    {
        const std::shared_ptr<Entry> entry = Lookup(window);
        LRESULT result = 0;
        std::vector<BYTE> written;
        *ok = entry && TransportSendToWindow(entry->xid, snap::x11::GetForeignWindowTitle(entry->xid),
                                             request, kForeignSendTimeoutMs, &result, &written);
        if (!*ok && GetLastError() == ERROR_INVALID_WINDOW_HANDLE)
            SetLastError(ERROR_NOT_SUPPORTED);
        return *ok ? snap::EditLineResult(request, result, written, lParam) : 0;
    }
    *ok = message == WM_GETTEXT || message == WM_GETTEXTLENGTH;
    if (!*ok)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

namespace snap::detail
{
void PostMessageFirst(const MSG& msg)
{
    Enqueue(msg, true);
}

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

std::vector<HWND> TopLevelWindows()
{
    std::lock_guard lock(g_lock);
    std::vector<HWND> windows;
    for (const auto& [id, entry] : g_windows)
        if (!entry->destroying && !entry->parent && entry->madeHere &&
            (entry->kind == Kind::Hidden || entry->kind == Kind::Wx))
            windows.push_back(ToHandle(id));
    return windows;
}
} // namespace snap::detail

namespace snap
{
namespace
{
HWND HandleOf(wxWindow* window, const HWND* parent)
{
    if (!window)
        return nullptr;
    {
        std::lock_guard lock(g_lock);
        for (const auto& [id, entry] : g_windows)
            if ((entry->wx == window || entry->client == window || entry->frame == window) &&
                !entry->destroying)
                return ToHandle(id);
    }
    auto entry = std::make_shared<Entry>();
    entry->kind = Kind::Wx;
    entry->wx = window;
    entry->parent = parent ? *parent : (window->GetParent() ? GetWindowHandle(window->GetParent()) : nullptr);
    const HWND handle = AddEntry(entry);
    window->Bind(wxEVT_DESTROY,
                 [handle, window](wxWindowDestroyEvent& event)
                 {
                     if (event.GetWindow() == window)
                     {
                         std::shared_ptr<Entry> gone = Lookup(handle);
                         if (gone && !gone->destroying)
                         {
                             *gone->alive = false;
                             KillTimersOf(handle);
                             if (g_focus == handle)
                                 g_focus = nullptr;
                             Forget(handle);
                         }
                     }
                     event.Skip();
                 });
    return handle;
}
} // namespace

HWND GetWindowHandle(wxWindow* window)
{
    return HandleOf(window, nullptr);
}

namespace detail
{
HWND AdoptWxWindow(wxWindow* window, HWND parent)
{
    return HandleOf(window, &parent);
}
} // namespace detail

wxWindow* GetWxWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && entry->kind == Kind::Wx ? entry->wx : nullptr;
}
} // namespace snap

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || wc->cbSize != sizeof(WNDCLASSEXW))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(g_lock);
    const std::wstring key = ClassKey(wc->lpszClassName);
    if (g_classes.count(key))
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ClassEntry& entry = g_classes[key];
    entry.name = wc->lpszClassName;
    entry.wc = *wc;
    entry.wc.lpszClassName = entry.name.c_str();
    entry.wc.lpszMenuName = nullptr;
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc)
{
    std::lock_guard lock(g_lock);
    const auto it = className ? g_classes.find(ClassKey(className)) : g_classes.end();
    if (it == g_classes.end())
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    if (wc)
        *wc = it->second.wc;
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // A window whose parent is the desktop is a top-level window.
    if (parent && parent == GetDesktopWindow())
        parent = nullptr;
    if ((style & WS_CHILD) && parent && parent != HWND_MESSAGE && className &&
        (reinterpret_cast<ULONG_PTR>(className) >> 16) != 0)
    {
        bool handled = false;
        const HWND control = snap::detail::CreatePredefinedControl(
            exStyle, className, 0, windowName, style, x, y, width, height, parent,
            static_cast<int>(reinterpret_cast<UINT_PTR>(menu)), &handled);
        if (handled)
            return control;
    }
    WNDCLASSEXW wc{};
    if (!GetClassInfoExW(instance, className, &wc))
        return nullptr;
    const bool message = parent == HWND_MESSAGE || (!parent && style == 0 && exStyle == 0);
    std::shared_ptr<Entry> parentEntry;
    if (!message && parent)
    {
        parentEntry = LookupOrFail(parent);
        if (!parentEntry)
            return nullptr;
    }
    if (!message && !wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return nullptr;
    }
    if (!message)
        WatchActivation();
    auto entry = std::make_shared<Entry>();
    entry->title = windowName ? windowName : L"";
    entry->className = wc.lpszClassName;
    entry->style = style;
    entry->exStyle = exStyle;
    entry->proc = wc.lpfnWndProc;
    entry->parent = message ? nullptr : parent;
    entry->madeHere = true;
    if (style & WS_CHILD)
        entry->id = static_cast<int>(reinterpret_cast<UINT_PTR>(menu));
    entry->rect = RECT{x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    const HWND handle = AddEntry(entry);
    if (message)
    {
        entry->kind = Kind::Hidden;
        entry->xid = snap::x11::CreateHiddenWindow(entry->title);
        ServeTitle(handle, *entry);
    }
    else
    {
        entry->kind = Kind::Wx;
        wxWindow* parentWx = parentEntry ? parentEntry->wx : nullptr;
        const wxPoint at(x == static_cast<int>(0x80000000) ? -1 : x,
                         y == static_cast<int>(0x80000000) ? -1 : y);
        if ((style & WS_CHILD) && parentWx)
            entry->wx = new wxWindow(parentWx, wxID_ANY, at, RequestedSize(width, height), wxBORDER_NONE);
        else if (IsSelectionPopup(style, exStyle, parent))
        {
            entry->selection = true;
            entry->wx = new wxFrame(nullptr, wxID_ANY, wxString(entry->title),
                                    at == wxDefaultPosition ? wxPoint(0, 0) : ToRoot(at.x, at.y),
                                    RequestedSize(width, height), FrameStyle(style, exStyle));
            snap::detail::MakeOverrideRedirect(entry->wx);
        }
        else if (IsOwnedPopup(style, exStyle, parent))
        {
            entry->popup = true;
            entry->sizable = (style & WS_THICKFRAME) != 0;
            // No frame of a window manager: the window is as large as its client area.
            entry->wx = new wxFrame(
                parentWx ? wxGetTopLevelParent(parentWx) : nullptr, wxID_ANY, wxString(entry->title),
                at == wxDefaultPosition ? wxPoint(0, 0) : ToRoot(at.x, at.y), RequestedSize(width, height),
                FrameStyle(style & ~WS_THICKFRAME, exStyle) | wxBORDER_NONE);
            snap::detail::MakeOverrideRedirect(entry->wx);
            // Its own keys while it has the focus itself; its controls deliver theirs.
            snap::detail::DeliverOwnKeys(handle, entry->wx);
            entry->wx->Bind(wxEVT_MOUSE_CAPTURE_LOST,
                            [handle](wxMouseCaptureLostEvent& event)
                            {
                                std::shared_ptr<Entry> self = Lookup(handle);
                                if (self && self->dragEdges)
                                    self->dragEdges = 0;
                                else
                                    event.Skip();
                            });
        }
        else
            // An owned window stays above its owner (GTK makes it transient for the owner).
            entry->wx = new wxFrame(parentWx ? wxGetTopLevelParent(parentWx) : nullptr, wxID_ANY,
                                    wxString(entry->title), at == wxDefaultPosition ? at : ToRoot(at.x, at.y),
                                    RequestedSize(width, height),
                                    FrameStyle(style, exStyle) | (parentWx ? wxFRAME_FLOAT_ON_PARENT : 0));
        if (!(style & WS_CHILD) && (style & (WS_HSCROLL | WS_VSCROLL)))
        {
            // Made at the frame's client size: GTK's bars complain when laid out in less than
            // they need, as they would be in a default-sized child until the frame sizes it.
            entry->client = new wxWindow(entry->wx, wxID_ANY, wxPoint(0, 0), entry->wx->GetClientSize(),
                                         wxBORDER_NONE | ((style & WS_HSCROLL) ? wxHSCROLL : 0) |
                                             ((style & WS_VSCROLL) ? wxVSCROLL : 0));
            snap::detail::BindScrollBars(handle, entry->client);
        }
        wxWindow* client = entry->client ? entry->client : entry->wx;
        snap::detail::BindPaint(handle, client);
        BindEvents(handle, entry->wx, client);
        if (entry->selection)
        {
            BindKeys(handle, entry->wx);
            snap::detail::WatchNativeFocus(entry->wx,
                                           [handle](bool gained)
                                           {
                                               if (gained)
                                                   ChangeFocus(handle);
                                               else if (g_focus == handle)
                                                   ChangeFocus(nullptr);
                                           });
        }
        snap::detail::ApplyCurrentCursor(entry->wx);
    }
    CREATESTRUCTW create{
        param,      instance,         menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, wc.lpszClassName, exStyle};
    if (CallProcedure(entry, handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1)
    {
        DestroyWindow(handle);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    if (entry->wx && entry->wx->IsTopLevel() && IsWindow(handle))
        ApplyMinMaxInfo(handle, *entry);
    if ((style & WS_VISIBLE) && IsWindow(handle))
        ShowWindow(handle, SW_SHOW);
    return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || entry->kind == Kind::Desktop)
        return FALSE;
    if (entry->kind == Kind::Foreign)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (entry->destroying)
        return TRUE;
    // As on Windows, a window that goes gives the mouse capture back.
    if (GetCapture() == window)
        ReleaseCapture();
    entry->destroying = true;
    *entry->alive = false;
    if (entry->kind == Kind::Remote)
    {
        std::lock_guard lock(g_lock);
        g_remoteByTitle.erase(entry->title);
        g_windows.erase(ToId(window));
        return TRUE;
    }
    CallProcedure(entry, window, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(g_lock);
        for (const auto& [id, child] : g_windows)
            if (child->parent == window)
                children.push_back(ToHandle(id));
    }
    for (HWND child : children)
        DestroyWindow(child);
    KillTimersOf(window);
    if (g_focus == window)
        g_focus = nullptr;
    entry->listener.reset();
    entry->ownListener.reset();
    if (entry->kind == Kind::Hidden)
        snap::x11::DestroyHiddenWindow(entry->xid);
    else if (entry->wx)
    {
        wxWindow* wx = OuterOf(*entry);
        entry->wx = nullptr;
        entry->frame = nullptr;
        // wx deletes a top-level window when the loop next idles, and leaves the last shown
        // one on the screen until then; on Windows it is gone at once.
        if (wx->IsTopLevel())
            wx->Hide();
        wx->Destroy();
    }
    CallProcedure(entry, window, WM_NCDESTROY, 0, 0);
    Forget(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || entry->destroying)
        return FALSE;
    if (entry->kind == Kind::Remote)
        return TransportWindowExists(entry->title) ? TRUE : FALSE;
    if (entry->kind == Kind::Foreign)
        return snap::x11::WindowExists(entry->xid) ? TRUE : FALSE;
    return TRUE;
}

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
        // What a window may cover: the work area, without the panels of the desktop.
        const wxRect work = wxGetClientDisplayRect();
        *rect = RECT{0, 0, work.width, work.height};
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

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size)
{
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window)
{
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

HWND GetParent(HWND window)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (entry && entry->kind == Kind::Foreign)
    {
        const unsigned long parent = snap::x11::ParentWindow(entry->xid);
        return parent ? snap::detail::HandleOfXWindow(parent) : nullptr;
    }
    return entry ? entry->parent : nullptr;
}

HWND GetDesktopWindow()
{
    std::lock_guard lock(g_lock);
    if (!g_desktop)
    {
        auto entry = std::make_shared<Entry>();
        entry->kind = Kind::Desktop;
        g_desktop = ToId(AddEntry(entry));
    }
    return ToHandle(g_desktop);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    const std::wstring title = windowName ? windowName : L"";
    {
        std::lock_guard lock(g_lock);
        for (const auto& [id, entry] : g_windows)
        {
            if (entry->destroying || entry->parent ||
                (entry->kind != Kind::Hidden && entry->kind != Kind::Wx))
                continue;
            if (className && snap::CompareNoCase(entry->className, className) != 0)
                continue;
            const std::wstring current = entry->wx ? entry->wx->GetLabel().ToStdWstring() : entry->title;
            if (windowName && snap::CompareNoCase(current, title) != 0)
                continue;
            return ToHandle(id);
        }
    }
    if (className || title.empty() || !TransportWindowExists(title))
        return nullptr;
    std::lock_guard lock(g_lock);
    const auto known = g_remoteByTitle.find(title);
    if (known != g_remoteByTitle.end())
        return ToHandle(known->second);
    auto entry = std::make_shared<Entry>();
    entry->kind = Kind::Remote;
    entry->title = title;
    const HWND handle = AddEntry(entry);
    g_remoteByTitle[title] = ToId(handle);
    return handle;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry)
        return 0;
    BOOL ok = FALSE;
    if (entry->kind == Kind::Remote)
        return SendToRemote(*entry, message, wParam, lParam, kCrossProcessSendTimeoutMs, &ok);
    if (entry->kind == Kind::Foreign)
        return SendToForeign(window, message, wParam, lParam, &ok);
    if (!IsGuiThread())
        return SendFromOtherThread(window, message, wParam, lParam, INFINITE, &ok);
    return CallProcedure(entry, window, message, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            PDWORD_PTR result)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry)
        return 0;
    BOOL ok = TRUE;
    LRESULT answer = 0;
    if (entry->kind == Kind::Remote)
        answer = SendToRemote(*entry, message, wParam, lParam, timeoutMs, &ok);
    else if (entry->kind == Kind::Foreign)
        answer = SendToForeign(window, message, wParam, lParam, &ok);
    else if (!IsGuiThread())
        answer = SendFromOtherThread(window, message, wParam, lParam, timeoutMs, &ok);
    else
        answer = CallProcedure(entry, window, message, wParam, lParam);
    if (!ok)
        return 0;
    if (result)
        *result = static_cast<DWORD_PTR>(answer);
    return 1;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window)
    {
        std::shared_ptr<Entry> entry = LookupOrFail(window);
        if (!entry || entry->destroying)
            return FALSE;
        if (entry->kind == Kind::Remote)
            return TransportPostMessage(entry->title, message, wParam, lParam);
        if (entry->kind == Kind::Foreign)
        {
            if (!IsValueMessage(message))
            {
                SetLastError(ERROR_NOT_SUPPORTED);
                return FALSE;
            }
            const BOOL posted =
                TransportPostToWindow(entry->xid, snap::x11::GetForeignWindowTitle(entry->xid), message,
                                      wParam, ValueLParam(message, lParam));
            if (!posted && GetLastError() == ERROR_INVALID_WINDOW_HANDLE)
                SetLastError(ERROR_NOT_SUPPORTED);
            return posted;
        }
    }
    Enqueue(MSG{window, message, wParam, lParam, MessageTime(), POINT{}}, false);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    Enqueue(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, MessageTime(), POINT{}}, false);
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam)
    {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    std::shared_ptr<Entry> entry = Lookup(msg->hwnd);
    if (!entry || entry->destroying || entry->kind == Kind::Remote || entry->kind == Kind::Foreign)
        return 0;
    return CallProcedure(entry, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace
{
struct IconPicture
{
    int width = 0, height = 0;
    std::vector<BYTE> rgba;
};

// The small and the big icon of a window, each once.
std::vector<IconPicture> IconPictures(const Entry& entry)
{
    std::vector<IconPicture> pictures;
    for (int i = 0; i < 2; ++i)
    {
        IconPicture picture;
        if (entry.icons[i] && (i == 0 || entry.icons[1] != entry.icons[0]) &&
            snap::GetIconRgba(entry.icons[i], picture.width, picture.height, picture.rgba))
            pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The icons of a hidden X window as its _NET_WM_ICON, for task bars and window lists.
void ShowIcons(const Entry& entry)
{
    const std::vector<IconPicture> pictures = IconPictures(entry);
    std::vector<snap::x11::IconImage> images;
    for (const IconPicture& picture : pictures)
        images.push_back({picture.width, picture.height, picture.rgba.data()});
    snap::x11::SetWindowIcons(entry.xid, images.data(), static_cast<int>(images.size()));
}

// The icons of one of our top-level windows: wx hands them to GTK, which keeps them as the
// window's _NET_WM_ICON from the time it is mapped.
void ShowIcons(const Entry& entry, wxTopLevelWindow& top)
{
    wxIconBundle bundle;
    for (const IconPicture& picture : IconPictures(entry))
    {
        const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
        wxImage image(picture.width, picture.height, false);
        image.InitAlpha();
        for (size_t i = 0; i < pixels; ++i)
        {
            image.GetData()[3 * i] = picture.rgba[4 * i];
            image.GetData()[3 * i + 1] = picture.rgba[4 * i + 1];
            image.GetData()[3 * i + 2] = picture.rgba[4 * i + 2];
            image.GetAlpha()[i] = picture.rgba[4 * i + 3];
        }
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        bundle.AddIcon(icon);
    }
    top.SetIcons(bundle);
}
} // namespace

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        return 0;
    switch (message)
    {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_QUERYENDSESSION:
        // A window with no answer of its own lets the session end.
        return TRUE;
    case WM_ERASEBKGND:
    {
        // The class's background brush, when it has one.
        WNDCLASSEXW wc{};
        RECT client{};
        if (!GetClassInfoExW(nullptr, entry->className.c_str(), &wc) || !wc.hbrBackground ||
            !GetClientRect(window, &client))
            return 0;
        return FillRect(reinterpret_cast<HDC>(wParam), &client, wc.hbrBackground);
    }
    case WM_SYSCOMMAND:
        if (entry->kind == Kind::Desktop && (wParam & 0xFFF0) == SC_HOTKEY)
            ActivateWindow(reinterpret_cast<HWND>(lParam));
        else if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTEXT:
    {
        entry->title = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        if (entry->wx)
            entry->wx->SetLabel(wxString(entry->title));
        else if (entry->kind == Kind::Hidden)
        {
            snap::x11::SetHiddenWindowTitle(entry->xid, entry->title);
            ServeTitle(window, *entry);
        }
        return TRUE;
    }
    case WM_SETICON:
    {
        const size_t which = wParam == ICON_BIG ? 1 : 0;
        HICON previous = entry->icons[which];
        entry->icons[which] = reinterpret_cast<HICON>(lParam);
        if (entry->kind == Kind::Hidden)
            ShowIcons(*entry);
        else if (auto* top = dynamic_cast<wxTopLevelWindow*>(entry->wx))
            ShowIcons(*entry, *top);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(entry->icons[wParam == ICON_BIG ? 1 : 0]);
    case WM_NCHITTEST:
    {
        // The client area answers as such, the rest of the window is its border.
        const POINT at{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                       static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
        RECT outer{}, client{};
        POINT origin{};
        if (!GetWindowRect(window, &outer) || at.x < outer.left || at.x >= outer.right || at.y < outer.top ||
            at.y >= outer.bottom)
            return HTNOWHERE;
        if (GetClientRect(window, &client) && snap::detail::GetClientOrigin(window, &origin) &&
            at.x >= origin.x && at.x < origin.x + client.right && at.y >= origin.y &&
            at.y < origin.y + client.bottom)
            return HTCLIENT;
        return HTBORDER;
    }
    case WM_MOUSEWHEEL:
        // A notch that the focus window leaves goes up to its parent, as on Windows.
        return entry->parent ? SendMessageW(entry->parent, message, wParam, lParam) : 0;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    {
        const std::wstring text = entry->wx ? entry->wx->GetLabel().ToStdWstring()
                                  : entry->kind == Kind::Foreign
                                      ? snap::x11::GetForeignWindowTitle(entry->xid)
                                      : entry->title;
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(text.size());
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        const size_t size = static_cast<size_t>(wParam);
        if (!buffer || size == 0)
            return 0;
        const size_t n = std::min(text.size(), size - 1);
        text.copy(buffer, n);
        buffer[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    default:
        return 0;
    }
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    if (window && !LookupOrFail(window))
        return 0;
    if (!window)
        id = ++g_nextThreadTimer;
    const auto key = std::make_pair(ToId(window), id);
    const auto old = g_timers.find(key);
    if (old != g_timers.end())
    {
        RetireTimer(std::move(old->second));
        g_timers.erase(old);
    }
    auto timer = std::make_unique<LayerTimer>(window, id, proc);
    timer->Start(static_cast<int>(std::max<UINT>(elapseMs, 10)));
    g_timers[key] = std::move(timer);
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    const auto it = g_timers.find(std::make_pair(ToId(window), id));
    if (it == g_timers.end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RetireTimer(std::move(it->second));
    g_timers.erase(it);
    return TRUE;
}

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

namespace snap::detail
{
HWND HandleOfXWindow(unsigned long xid)
{
    if (!xid)
        return nullptr;
    std::lock_guard lock(g_lock);
    for (const auto& [id, entry] : g_windows)
    {
        if (entry->destroying)
            continue;
        if ((entry->kind == Kind::Hidden && entry->xid == xid) ||
            (entry->kind == Kind::Wx && entry->wx && entry->wx->IsTopLevel() &&
             NativeWindowId(entry->wx) == xid))
            return ToHandle(id);
    }
    const auto known = g_foreignByXid.find(xid);
    if (known != g_foreignByXid.end() && g_windows.count(known->second))
        return ToHandle(known->second);
    auto entry = std::make_shared<Entry>();
    entry->kind = Kind::Foreign;
    entry->xid = xid;
    const HWND handle = AddEntry(entry);
    g_foreignByXid[xid] = ToId(handle);
    return handle;
}

unsigned long XWindowOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || entry->destroying)
        return 0;
    if (entry->kind == Kind::Foreign || entry->kind == Kind::Hidden)
        return entry->xid;
    if (entry->kind == Kind::Wx && entry->wx && entry->wx->IsTopLevel())
        return NativeWindowId(entry->wx);
    return 0;
}

bool IsForeignWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && entry->kind == Kind::Foreign;
}

bool IsWindowMadeHere(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && !entry->destroying && (entry->kind == Kind::Wx || entry->kind == Kind::Hidden);
}

std::vector<HWND> OwnChildWindows(HWND parent)
{
    std::vector<HWND> result;
    std::lock_guard lock(g_lock);
    for (const auto& [id, entry] : g_windows)
        if (!entry->destroying && entry->parent == parent &&
            (entry->kind == Kind::Hidden || entry->kind == Kind::Wx))
            result.push_back(ToHandle(id));
    return result;
}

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

std::wstring ClassNameOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        return L"";
    if (!entry->className.empty())
        return entry->className;
    const unsigned long xid = XWindowOf(window);
    return xid ? snap::x11::GetForeignWindowClass(xid) : L"";
}

bool IsWindowEnabledHere(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        return false;
    return !entry->wx || entry->wx->IsEnabled();
}
HWND RegisterControlWindow(wxWindow* window, HWND parent, LPCWSTR className, DWORD style, DWORD exStyle,
                           int id, WNDPROC proc, LPCWSTR title)
{
    auto entry = std::make_shared<Entry>();
    entry->kind = Kind::Wx;
    entry->wx = window;
    entry->parent = parent;
    entry->className = className ? className : L"";
    entry->style = style;
    entry->exStyle = exStyle;
    entry->proc = proc;
    entry->id = id;
    entry->madeHere = true;
    entry->selfDrawn = true;
    entry->title = title ? title : L"";
    const HWND handle = AddEntry(entry);
    BindEvents(handle, window, window);
    return handle;
}

void DrawnByLayer(HWND window)
{
    if (std::shared_ptr<Entry> entry = Lookup(window))
        entry->selfDrawn = false;
}

void AllowFrame(HWND window)
{
    if (std::shared_ptr<Entry> entry = Lookup(window))
        entry->framed = true;
}

wxWindow* FrameWindowOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && !entry->destroying ? entry->frame : nullptr;
}

void SetListHeight(HWND window, int height)
{
    if (std::shared_ptr<Entry> entry = Lookup(window))
        entry->listHeight = height > 0 ? height : 1;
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

wxWindow* ScrolledClientOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && !entry->destroying ? entry->client : nullptr;
}

wxWindow* SelfDrawnWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && entry->selfDrawn ? entry->wx : nullptr;
}
} // namespace snap::detail

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry)
        return 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(entry->proc);
    case GWLP_ID:
        return entry->id;
    case GWL_STYLE:
        // Another program's window has a sizing border unless its size hints fix the size.
        if (entry->kind == Kind::Foreign)
        {
            LONG_PTR style =
                snap::x11::IsForeignWindowResizable(entry->xid) ? static_cast<LONG_PTR>(WS_THICKFRAME) : 0;
            std::vector<long> published;
            if (snap::x11::GetForeignLongs(entry->xid, "_SNAP_WINDOW_STYLE", published, 1) &&
                published.size() == 1)
                style |= static_cast<LONG_PTR>(static_cast<DWORD>(published[0]));
            // A window that says nothing of its bars is scrolled as a person scrolls it.
            else if (snap::x11::CanScrollForeignWindow(entry->xid))
                style |= static_cast<LONG_PTR>(WS_VSCROLL);
            return style;
        }
        return static_cast<LONG_PTR>(entry->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(entry->exStyle);
    case GWLP_USERDATA:
        return entry->userData;
    case DWLP_MSGRESULT:
        return entry->messageResult;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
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

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || entry->kind == Kind::Remote || entry->kind == Kind::Desktop)
        return 0;
    LONG_PTR old = 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(entry->proc);
        entry->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_ID:
        old = entry->id;
        entry->id = static_cast<int>(value);
        return old;
    case GWLP_USERDATA:
        old = entry->userData;
        entry->userData = value;
        return old;
    case DWLP_MSGRESULT:
        old = entry->messageResult;
        entry->messageResult = value;
        return old;
    case GWL_STYLE:
        // The bits that the window's own code reads (SS_NOTIFY and the like); the native
        // window's kind and frame stay as they were made.
        if (!entry->madeHere)
            break;
        old = static_cast<LONG_PTR>(entry->style);
        entry->style = static_cast<DWORD>(value);
        return old;
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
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

DWORD GetMessagePos()
{
    const wxPoint at = wxGetMousePosition();
    return static_cast<DWORD>(static_cast<WORD>(at.x)) | (static_cast<DWORD>(static_cast<WORD>(at.y)) << 16);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

HWND GetWindow(HWND window, UINT relation)
{
    std::lock_guard lock(g_lock);
    const auto self = g_windows.find(ToId(window));
    if (self == g_windows.end())
        return nullptr;
    // Handles grow with creation, so the table's order is creation order.
    if (relation == GW_CHILD)
    {
        for (const auto& [id, entry] : g_windows)
            if (entry->parent == window && !entry->destroying)
                return ToHandle(id);
        return nullptr;
    }
    if (relation == GW_HWNDNEXT)
    {
        const HWND parent = self->second->parent;
        for (auto it = std::next(self); it != g_windows.end(); ++it)
            if (it->second->parent == parent && !it->second->destroying)
                return ToHandle(it->first);
        return nullptr;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HWND GetDlgItem(HWND dialog, int id)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongPtrW(child, GWLP_ID) == id)
            return child;
    return nullptr;
}

int GetDlgCtrlID(HWND control)
{
    return static_cast<int>(GetWindowLongPtrW(control, GWLP_ID));
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || !entry->wx)
        return FALSE;
    const BOOL wasDisabled = entry->wx->IsThisEnabled() ? FALSE : TRUE;
    entry->wx->Enable(enable != FALSE);
    if (entry->frame)
        entry->frame->Enable(enable != FALSE);
    if (enable)
        entry->style &= ~WS_DISABLED;
    else
        entry->style |= WS_DISABLED;
    // As on Windows, the window hears of a change of its own state.
    if (wasDisabled != (enable ? FALSE : TRUE))
        SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && entry->wx && entry->wx->IsEnabled() ? TRUE : FALSE;
}
