// SetTimer and KillTimer: one wx timer for each window and id, whose WM_TIMER goes through
// the loop.
#include "platform/win32/display/Window.h"

#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/display/detail/WindowLoop.h"

#include <algorithm>
#include <map>
#include <memory>
#include <wx/app.h>
#include <wx/timer.h>

using namespace snap::windows;

namespace
{
// Timers: one wx timer per window and id; a timer that is killed while it fires is deleted
// after its Notify has returned.
class LayerTimer : public wxTimer
{
public:
    LayerTimer(HWND window, UINT_PTR id, TIMERPROC proc) : m_window(window), m_id(id), m_proc(proc) {}
    // Carries the callback in lParam, as Windows does, so whoever handles the WM_TIMER message can
    // call it; nothing is called from here directly.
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

// Takes the timer out of its map slot, which is left holding null, so the callers erase that slot
// straight afterwards. Stopping comes first, so that no further tick starts while the deletion is
// pending.
void RetireTimer(std::unique_ptr<LayerTimer> timer)
{
    timer->Stop();
    LayerTimer* raw = timer.release();
    RunOnGuiThread([raw] { delete raw; });
}
} // namespace

namespace snap::windows
{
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
} // namespace snap::windows

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    if (window && !LookupOrFail(window))
        return 0;
    // Without a window the caller's id is ignored and a fresh one is made, the first being 0x7FF1.
    // The caller needs the returned id to kill the timer.
    if (!window)
        id = ++g_nextThreadTimer;
    const auto key = std::make_pair(ToId(window), id);
    const auto old = g_timers.find(key);
    // Setting a window's id again replaces the running timer, callback and interval included.
    if (old != g_timers.end())
    {
        RetireTimer(std::move(old->second));
        g_timers.erase(old);
    }
    auto timer = std::make_unique<LayerTimer>(window, id, proc);
    // Intervals below 10 ms are raised to 10: 0 becomes 10, while 250 stays 250.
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
