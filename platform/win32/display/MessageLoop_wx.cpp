#include "platform/win32/display/MessageLoop.h"

#include "platform/win32/display/detail/WindowLoop.h"
#include "platform/win32/x11/detail/X11Display.h"

#include <algorithm>
#include <csignal>
#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <optional>
#include <pthread.h>
#include <set>
#include <vector>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

namespace
{
struct LoopRecord
{
    wxGUIEventLoop* loop = nullptr;
    HWND owner = nullptr;
    bool modal = false;
    bool ended = false;
    bool endedByQuit = false;
    int result = 0;
    WPARAM quitCode = 0;
    // What came while the loop was on its way out, for the loop below, in order.
    std::vector<MSG> deferred;
};

// The key and mouse events of wx windows pass the message filter as their messages before
// wx handles them; a message the filter handled is an event wx never sees.
class InputFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override;
};

std::vector<LoopRecord*> g_loops;
// A WM_QUIT dispatched while no loop ran: the next loop ends at once.
std::optional<WPARAM> g_pendingQuit;
snap::MessageFilter g_filter;
InputFilter g_inputFilter;
bool g_inputFilterAdded = false;

int InputFilter::FilterEvent(wxEvent& event)
{
    MSG msg{};
    if (!g_filter || !snap::detail::InputMessageOf(event, msg))
        return Event_Skip;
    const snap::MessageFilter filter = g_filter;
    return filter(msg) ? Event_Processed : Event_Skip;
}

// While a loop of wx's own runs innermost, WM_QUIT is tried again shortly.
class QuitRetry : public wxTimer
{
public:
    explicit QuitRetry(WPARAM code) : m_code(code) {}
    void Notify() override
    {
        snap::detail::PostMessageFirst(MSG{nullptr, WM_QUIT, m_code, 0, 0, POINT{}});
        delete this;
    }

private:
    WPARAM m_code;
};

// A loop that was ended while another ran inside it ends as soon as it is innermost again.
void ExitEndedInnermost()
{
    if (g_loops.empty())
        return;
    LoopRecord* top = g_loops.back();
    if (top->ended && wxEventLoopBase::GetActive() == top->loop)
        top->loop->Exit(top->result);
}

// Set once the session's end was agreed; from then on every modal loop ends at once.
bool g_sessionEnded = false;
void EndModalDialogs();

void HandleQuit(const MSG& msg)
{
    if (g_loops.empty())
    {
        g_pendingQuit = msg.wParam;
        return;
    }
    LoopRecord* top = g_loops.back();
    if (wxEventLoopBase::GetActive() != top->loop)
    {
        // A dialog of wx that ran under one of our loops when the session ended is innermost
        // now: it ends first.
        if (g_sessionEnded)
            EndModalDialogs();
        (new QuitRetry(msg.wParam))->StartOnce(50);
        return;
    }
    top->ended = true;
    if (top->modal)
    {
        top->endedByQuit = true;
        top->result = -1;
        // For the loop below, posted when this one has returned.
        top->quitCode = msg.wParam;
    }
    else
        top->result = static_cast<int>(msg.wParam);
    top->loop->Exit(top->result);
}

int RunLoop(HWND owner, bool modal)
{
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return -1;
    }
    if (g_pendingQuit || (modal && g_sessionEnded))
    {
        if (modal)
            return -1;
        const int code = static_cast<int>(*g_pendingQuit);
        g_pendingQuit.reset();
        return code;
    }
    wxGUIEventLoop loop;
    LoopRecord record;
    record.loop = &loop;
    record.owner = owner;
    record.modal = modal;
    g_loops.push_back(&record);
    loop.Run();
    g_loops.pop_back();
    if (record.endedByQuit)
        record.deferred.insert(record.deferred.begin(),
                               MSG{nullptr, WM_QUIT, record.quitCode, 0, 0, POINT{}});
    for (auto it = record.deferred.rbegin(); it != record.deferred.rend(); ++it)
        snap::detail::PostMessageFirst(*it);
    ExitEndedInnermost();
    return record.result;
}
} // namespace

namespace
{
// The layer's X connection as a source of GLib's default context, the one wx's loops run:
// ready when the socket can be read or when Xlib has queued events already (read while a
// request waited for its reply), which a plain watch on the socket would leave waiting.
struct ConnectionSource
{
    GSource base;
    GPollFD poll;
};

gboolean ConnectionPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return snap::x11::EventsQueued();
}

gboolean ConnectionCheck(GSource* source)
{
    auto* s = reinterpret_cast<ConnectionSource*>(source);
    return (s->poll.revents & G_IO_IN) || snap::x11::EventsQueued();
}

gboolean ConnectionDispatch(GSource*, GSourceFunc, gpointer)
{
    snap::x11::DispatchEvents();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs g_connectionFuncs = {ConnectionPrepare, ConnectionCheck, ConnectionDispatch,
                                  nullptr,           nullptr,         nullptr};

// The end of the session: SIGTERM or SIGHUP, taken by GLib through its self-pipe into the
// loop. Every top-level window is asked (WM_QUERYENDSESSION), then told the answer
// (WM_ENDSESSION); when all agreed, the program ends through WM_QUIT.
bool g_sessionEnding = false;

// Every modal dialog of wx that runs now, innermost last: wx's own (ShowModal on its loop) and
// the toolkit's (message boxes, file and folder choosers, which run GTK's dialog loop and are
// not in the list of top-level windows), as wx announces them to its modal hooks.
class ModalDialogs : public wxModalDialogHook
{
public:
    // Ends them as cancelled, as the session's end closes them: their loops would keep the
    // program from reaching its quit. The toolkit's dialog loops end whatever runs inside them,
    // but a dialog on a loop of wx ends only while its loop is the active one (ended from
    // inside another loop it would only hide, its loop running on unseen): the innermost of
    // those ends now, each one below it as the one above it returns (Exit), and none while
    // one of our loops runs inside it (that loop ends first, through WM_QUIT).
    void EndAll()
    {
        const std::vector<wxDialog*> running = m_running;
        // Whether the next dialog on a loop of wx has a loop running inside it.
        bool loopInside = LoopOfOursInnermost();
        for (auto it = running.rbegin(); it != running.rend(); ++it)
        {
            wxDialog* dialog = *it;
            if (m_ended.count(dialog))
                continue;
            if (dialog->IsModal())
            {
                if (loopInside)
                    continue;
                loopInside = true;
                m_ended.insert(dialog);
                dialog->EndModal(wxID_CANCEL);
            }
            else if (auto* widget = static_cast<GtkWidget*>(dialog->GetHandle());
                     widget && GTK_IS_DIALOG(widget))
            {
                m_ended.insert(dialog);
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            }
        }
    }

protected:
    // After the session's end no dialog shows: it returns at once as cancelled, so that what
    // would have asked next (the start's next box, a chooser's overwrite question) goes on to
    // the end.
    int Enter(wxDialog* dialog) override
    {
        if (g_sessionEnded)
            return wxID_CANCEL;
        m_running.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        std::erase(m_running, dialog);
        m_ended.erase(dialog);
        if (g_sessionEnded)
            EndAll();
    }

private:
    static bool LoopOfOursInnermost()
    {
        const wxEventLoopBase* active = wxEventLoopBase::GetActive();
        return active && std::any_of(g_loops.begin(), g_loops.end(),
                                     [active](const LoopRecord* record) { return record->loop == active; });
    }

    std::vector<wxDialog*> m_running;
    std::set<wxDialog*> m_ended;
};
ModalDialogs g_modalDialogs;

void EndModalDialogs()
{
    g_modalDialogs.EndAll();
}

gboolean OnSessionEnd(gpointer)
{
    if (g_sessionEnding)
        return G_SOURCE_CONTINUE;
    g_sessionEnding = true;
    const std::vector<HWND> windows = snap::detail::TopLevelWindows();
    bool agreed = true;
    for (HWND window : windows)
        if (IsWindow(window) && !SendMessageW(window, WM_QUERYENDSESSION, 0, 0))
            agreed = false;
    for (HWND window : windows)
        if (IsWindow(window))
            SendMessageW(window, WM_ENDSESSION, agreed ? TRUE : FALSE, 0);
    g_sessionEnding = false;
    if (agreed)
    {
        g_sessionEnded = true;
        PostQuitMessage(0);
        g_modalDialogs.EndAll();
    }
    return G_SOURCE_CONTINUE;
}

sigset_t SessionEndSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

} // namespace

void snap::HoldSessionEnd()
{
    const sigset_t signals = SessionEndSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void snap::WatchSessionEnd()
{
    static bool watching = false;
    if (watching || !wxTheApp)
        return;
    g_unix_signal_add(SIGTERM, OnSessionEnd, nullptr);
    g_unix_signal_add(SIGHUP, OnSessionEnd, nullptr);
    g_modalDialogs.Register();
    // A signal held since the start reaches GLib's handler now.
    const sigset_t signals = SessionEndSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    watching = true;
}

namespace snap::detail
{
bool WatchConnection()
{
    static bool watching = false;
    if (watching)
        return true;
    const int fd = snap::x11::ConnectionFd();
    if (fd < 0 || !wxTheApp)
        return false;
    GSource* source = g_source_new(&g_connectionFuncs, sizeof(ConnectionSource));
    auto* s = reinterpret_cast<ConnectionSource*>(source);
    s->poll.fd = fd;
    s->poll.events = G_IO_IN | G_IO_HUP | G_IO_ERR;
    g_source_add_poll(source, &s->poll);
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
    g_source_unref(source);
    watching = true;
    return true;
}

void DeliverLoopMessage(MSG msg)
{
    if (!g_loops.empty() && g_loops.back()->ended)
    {
        g_loops.back()->deferred.push_back(msg);
        return;
    }
    if (msg.message == WM_QUIT)
    {
        HandleQuit(msg);
        return;
    }
    const MessageFilter filter = g_filter;
    if (!(filter && filter(msg)) && (msg.hwnd || (msg.message == WM_TIMER && msg.lParam)))
        DispatchMessageW(&msg);
    ExitEndedInnermost();
}
} // namespace snap::detail

namespace snap
{
void SetMessageFilter(MessageFilter filter)
{
    g_filter = std::move(filter);
    if (g_filter && !g_inputFilterAdded)
    {
        wxEvtHandler::AddFilter(&g_inputFilter);
        g_inputFilterAdded = true;
    }
    else if (!g_filter && g_inputFilterAdded)
    {
        wxEvtHandler::RemoveFilter(&g_inputFilter);
        g_inputFilterAdded = false;
    }
}

int RunMessageLoop()
{
    snap::WatchSessionEnd();
    return RunLoop(nullptr, false);
}

int RunModalMessageLoop(HWND owner)
{
    return RunLoop(owner, true);
}

BOOL EndModalMessageLoop(HWND owner, int result)
{
    for (auto it = g_loops.rbegin(); it != g_loops.rend(); ++it)
    {
        LoopRecord* record = *it;
        if (!record->modal || record->ended || record->owner != owner)
            continue;
        record->ended = true;
        record->result = result;
        ExitEndedInnermost();
        return TRUE;
    }
    return FALSE;
}

bool IsModalMessageLoopRunning(HWND owner)
{
    for (const LoopRecord* record : g_loops)
        if (record->modal && !record->ended && record->owner == owner)
            return true;
    return false;
}
} // namespace snap
