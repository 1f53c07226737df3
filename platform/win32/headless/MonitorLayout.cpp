/*
 * Turns a list of root-window monitors into a layout whose origin is the primary monitor's
 * top-left corner, then answers which monitor an id, point or rectangle belongs to.
 * MakeMonitorLayout does the filtering and shifting and leaves at least one monitor in the list,
 * which Primary and VirtualScreen need because they read the front element unchecked. Point and
 * rectangle lookups look for real overlap first and let the flags decide only when there is none.
 * The pointers and references handed out lead into the layout's own list, so they hold only while
 * that list is alive and unchanged.
 */
#include "platform/win32/headless/detail/MonitorLayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace snap::detail
{
namespace
{
// Right and bottom edges are exclusive, so equal edges mean empty. Inverted edges count as well,
// because that is how Intersect reports rectangles that do not meet.
bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Shift(const RECT& r, POINT by)
{
    return RECT{r.left - by.x, r.top - by.y, r.right - by.x, r.bottom - by.y};
}

RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Gap along one axis between [lo, hi) and [otherLo, otherHi); 0 when they overlap.
int64_t Gap(LONG lo, LONG hi, LONG otherLo, LONG otherHi)
{
    // The 1 makes touching ranges differ from overlapping ones: [100, 200) against [50, 100) gives
    // 100 - 100 + 1 = 1, the step from pixel 100 to pixel 99.
    if (otherHi <= lo)
        return static_cast<int64_t>(lo) - otherHi + 1;
    if (otherLo >= hi)
        return static_cast<int64_t>(otherLo) - hi + 1;
    return 0;
}

int64_t SquaredDistance(const RECT& monitor, const RECT& r)
{
    const int64_t dx = Gap(monitor.left, monitor.right, r.left, r.right);
    const int64_t dy = Gap(monitor.top, monitor.bottom, r.top, r.bottom);
    return dx * dx + dy * dy;
}

const ScreenMonitor* Fallback(const MonitorLayout& layout, const RECT& r, DWORD flags)
{
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return &layout.Primary();
    if (flags != MONITOR_DEFAULTTONEAREST)
        return nullptr;
    const ScreenMonitor* best = nullptr;
    // Starting at the maximum lets the first monitor win at once; the strict comparison then keeps
    // the earlier one in the list on a tie.
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (const ScreenMonitor& m : layout.monitors)
        if (const int64_t d = SquaredDistance(m.rect, r); d < bestDistance)
        {
            best = &m;
            bestDistance = d;
        }
    return best;
}
} // namespace

RECT MonitorLayout::VirtualScreen() const
{
    RECT all = monitors.front().rect;
    for (const ScreenMonitor& m : monitors)
        all = RECT{std::min(all.left, m.rect.left), std::min(all.top, m.rect.top),
                   std::max(all.right, m.rect.right), std::max(all.bottom, m.rect.bottom)};
    return all;
}

const ScreenMonitor& MonitorLayout::Primary() const
{
    for (const ScreenMonitor& m : monitors)
        if (m.primary)
            return m;
    return monitors.front();
}

const ScreenMonitor* MonitorLayout::Find(unsigned long id) const
{
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &monitors[static_cast<size_t>(i)];
}

int MonitorLayout::IndexOf(unsigned long id) const
{
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].id == id)
            return static_cast<int>(i);
    return -1;
}

const ScreenMonitor* MonitorLayout::FromPoint(POINT pt, DWORD flags) const
{
    for (const ScreenMonitor& m : monitors)
        if (pt.x >= m.rect.left && pt.x < m.rect.right && pt.y >= m.rect.top && pt.y < m.rect.bottom)
            return &m;
    // The point becomes a rectangle of one pixel so that the distance code can take it: x = 1920
    // beside a monitor [0, 1920) is 1 away.
    return Fallback(*this, RECT{pt.x, pt.y, pt.x + 1, pt.y + 1}, flags);
}

const ScreenMonitor* MonitorLayout::FromRect(const RECT& rect, DWORD flags) const
{
    const ScreenMonitor* best = nullptr;
    int64_t bestArea = 0;
    for (const ScreenMonitor& m : monitors)
    {
        const RECT common = Intersect(m.rect, rect);
        if (IsEmpty(common))
            continue;
        // Widening one factor before the multiplication keeps the product from overflowing a
        // 32-bit LONG.
        const int64_t area = static_cast<int64_t>(common.right - common.left) * (common.bottom - common.top);
        if (area > bestArea)
        {
            best = &m;
            bestArea = area;
        }
    }
    if (best)
        return best;
    // An empty rectangle still has a place: Windows looks it up as the point at its top-left.
    if (IsEmpty(rect))
        return FromPoint(POINT{rect.left, rect.top}, flags);
    return Fallback(*this, rect, flags);
}

MonitorLayout MakeMonitorLayout(const std::vector<XMonitor>& monitors, const RECT& root, unsigned long rootId,
                                const RECT* workArea)
{
    std::vector<XMonitor> usable;
    for (const XMonitor& m : monitors)
        if (m.id != 0 && !IsEmpty(m.rect))
            usable.push_back(m);
    // With nothing usable, the whole root stands in as a single primary monitor.
    if (usable.empty())
        usable.push_back(XMonitor{rootId, root, true});

    // Index 0 stays primary when no entry is flagged; when several are, the first wins, so the
    // result has exactly one primary.
    size_t primary = 0;
    for (size_t i = 0; i < usable.size(); ++i)
        if (usable[i].primary)
        {
            primary = i;
            break;
        }

    MonitorLayout layout;
    layout.origin = POINT{usable[primary].rect.left, usable[primary].rect.top};
    for (size_t i = 0; i < usable.size(); ++i)
    {
        ScreenMonitor m;
        m.id = usable[i].id;
        m.primary = i == primary;
        // With the primary at x = 1920, a monitor at x = 0 moves to -1920, so negative coordinates
        // are normal here.
        m.rect = Shift(usable[i].rect, layout.origin);
        m.work = m.rect;
        if (workArea)
        {
            // Both rectangles are still in root coordinates here, so the overlap is taken before
            // the shift. A monitor that the work area misses keeps its full rectangle as work
            // area.
            const RECT common = Intersect(usable[i].rect, *workArea);
            if (!IsEmpty(common))
                m.work = Shift(common, layout.origin);
        }
        layout.monitors.push_back(m);
    }
    return layout;
}
} // namespace snap::detail
