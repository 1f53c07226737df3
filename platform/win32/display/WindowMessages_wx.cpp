// Sending, posting and dispatching messages: to our own windows on the GUI thread (from any
// thread), to our other programs' windows through the window transport, and the little that
// other programs' windows answer.
#include "platform/win32/display/Window.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/detail/ForeignScroll.h"
#include "platform/win32/display/detail/ForeignWindowFacts.h"
#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/display/detail/WindowLoop.h"
#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/headless/EditLines.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/headless/WindowTransport.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <glib.h>
#include <wx/app.h>
#include <wx/thread.h>

using namespace snap::windows;

namespace
{
// How long a send to another process waits by default, and how long the GUI thread may
// take over a WM_COPYDATA that another process sent before the transport gives up on it.
constexpr DWORD kCrossProcessSendTimeoutMs = 10000;
constexpr auto kDeliverWait = std::chrono::seconds(15);

std::mutex g_queueLock;
std::deque<MSG> g_posted;

bool IsGuiThread()
{
    return !wxTheApp || wxThread::IsMain();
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

// Messages whose parameters are values, not pointers into this process: those reach a window
// of one of our programs that listens at its own address.
bool IsValueMessage(UINT message)
{
    return message == WM_VSCROLL || message == WM_HSCROLL || message == WM_KEYDOWN || message == WM_KEYUP ||
           message == WM_CHAR || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Whether a message that another process sent or posted may reach a window here: only one
// whose parameters are values. An address in the sender's memory (a text, a structure, a
// timer's procedure, a control's handle) would be read, written or called here, so such
// messages carry their data in the frame (WM_COPYDATA's block) or are dropped.
bool TakesFromAnotherProcess(const TransportMessage& m)
{
    if (m.message == WM_COPYDATA)
        return m.hasCopyData;
    if (m.hasBuffer)
        return false;
    if (m.message == WM_NULL || m.message == WM_CLOSE || m.message == WM_QUIT)
        return true;
    // A menu's or an accelerator's command; a control's would name one of the sender's.
    if (m.message == WM_COMMAND)
        return m.lParam == 0;
    // The programs' own messages carry values (the tray callback's mouse message).
    return IsValueMessage(m.message) || (m.message >= WM_APP && m.message <= 0xBFFF);
}

// What our other processes send to a hidden window: WM_COPYDATA is sent (the peer waits for
// the result), every other message that may cross (TakesFromAnotherProcess) is posted, and the
// rest is dropped.
LRESULT DeliverFromTransport(HWND window, const std::shared_ptr<std::atomic<bool>>& alive,
                             const TransportMessage& m)
{
    if (!*alive || !TakesFromAnotherProcess(m))
        return 0;
    if (m.message != WM_COPYDATA)
    {
        PostMessageW(window, m.message, m.wParam, m.lParam);
        return 0;
    }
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
    snap::x11::ForeignWindowFacts facts;
    return snap::x11::GetForeignWindowFacts(xid, facts) && facts.publishesScrollBar;
}

// What another program's window answers: its title, and its size limits from its size
// hints; a window of one of our programs also the messages it takes at its own address.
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

namespace snap::windows
{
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

LRESULT CallProcedure(const std::shared_ptr<Entry>& entry, HWND window, UINT message, WPARAM wParam,
                      LPARAM lParam)
{
    return entry->proc ? entry->proc(window, message, wParam, lParam)
                       : DefWindowProcW(window, message, wParam, lParam);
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
} // namespace snap::windows

namespace snap::detail
{
void PostMessageFirst(const MSG& msg)
{
    Enqueue(msg, true);
}
} // namespace snap::detail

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

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}
