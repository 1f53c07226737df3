#include "platform/win32/MessageLoop.h"

#include "platform/win32/detail/WindowLoop.h"

#include <optional>
#include <vector>
#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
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
    if (g_pendingQuit)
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

namespace snap::detail
{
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
