/*
 * Settles the answer in steps, stopping at the first that decides: the window's facts can rule
 * scrolling out, a toolkit's bar proves it, and the accessibility bus is asked last. The result
 * fills a single slot, which the next question about another window or point overwrites.
 */
#include "platform/win32/display/ForeignScrolling.h"

#include "platform/win32/display/AccessibleScrolling.h"
#include "platform/win32/display/detail/ForeignScroll.h"
#include "platform/win32/display/detail/ForeignWindowFacts.h"
#include "platform/win32/display/detail/ToolkitScrollBar.h"
#include "platform/win32/display/detail/WindowTable.h"

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

struct Kept
{
    HWND window = nullptr;
    POINT point{};
    Clock::time_point at{};
    snap::ForeignScrolling answer = snap::ForeignScrolling::DoesNotScroll;
};

snap::ForeignScrolling Ask(HWND window, POINT point)
{
    using snap::ForeignScrolling;
    const unsigned long xid = snap::detail::XWindowOf(window);
    snap::x11::ForeignWindowFacts facts;
    // The facts are read only after the call that fills them has succeeded.
    if (!snap::x11::CanScrollForeignWindow(xid) || !snap::x11::GetForeignWindowFacts(xid, facts) ||
        facts.publishesScrollBar)
        return ForeignScrolling::DoesNotScroll;
    if (snap::x11::HasToolkitScrollBar(xid))
        return ForeignScrolling::Scrolls;
    switch (snap::GetAccessibleScrolling(window, point))
    {
    case snap::AccessibleScrolling::Scrolls:
        return ForeignScrolling::Scrolls;
    case snap::AccessibleScrolling::DoesNotScroll:
        return ForeignScrolling::DoesNotScroll;
    case snap::AccessibleScrolling::Unknown:
        break;
    }
    return ForeignScrolling::Unknown;
}
} // namespace

namespace snap
{
ForeignScrolling GetForeignScrolling(HWND window, POINT point)
{
    // Comes before the slot is read, so a null window never matches the null one in a slot not yet
    // filled.
    if (!window || !detail::IsForeignWindow(window))
        return ForeignScrolling::DoesNotScroll;
    static Kept kept;
    const Clock::time_point now = Clock::now();
    // A hit does not renew the time: an answer from 0 ms still serves at 999 ms and is asked anew
    // at 1000 ms, however often it was used.
    if (kept.window == window && kept.point.x == point.x && kept.point.y == point.y &&
        now - kept.at < std::chrono::milliseconds(kForeignScrollingKeptMs))
        return kept.answer;
    kept = Kept{window, point, now, Ask(window, point)};
    return kept.answer;
}
} // namespace snap
