// Scroll bars of the scrolled client (detail/ScrolledClient.h) over wx's bars.
#include "platform/win32/display/ScrollBar.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/display/detail/ScrolledClient.h"
#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <algorithm>
#include <map>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace
{
// One bar's state as the window set it. This is the authority: wx's bar is only told of it through
// Push and is never read back for it.
struct Bar
{
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    bool shown = false;
};

struct Bars
{
    // BarsOf treats an entry whose client is null like a missing one.
    wxWindow* client = nullptr;
    // Indexed by SB_HORZ (0) and SB_VERT (1), so a bar number must be checked before it is used
    // here.
    Bar bar[2];
};

// BindScrollBars adds entries and the client's destruction erases them. A pointer into the map
// survives changes for other windows, but not the end of its own.
std::map<HWND, Bars> g_bars;

int Orientation(int bar)
{
    return bar == SB_HORZ ? wxHORIZONTAL : wxVERTICAL;
}

// The result may dangle once a message has been sent, because the handler can destroy the window;
// look it up again after that.
Bars* BarsOf(HWND window)
{
    const auto it = g_bars.find(window);
    if (it == g_bars.end() || !it->second.client)
    {
        SetLastError(ERROR_NO_SCROLLBARS);
        return nullptr;
    }
    return &it->second;
}

Bar* BarOf(HWND window, int bar)
{
    // The two failures differ: BarsOf has already set ERROR_NO_SCROLLBARS for a window without
    // bars, while any other bar number, SB_BOTH included, gets ERROR_INVALID_PARAMETER below.
    Bars* bars = bar == SB_HORZ || bar == SB_VERT ? BarsOf(window) : nullptr;
    if (!bars && (bar == SB_HORZ || bar == SB_VERT))
        return nullptr;
    if (!bars)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &bars->bar[bar];
}

// The highest position: the last one at which a page still fits in the range.
int MaxPosition(const SCROLLINFO& info)
{
    // For 0..99 with page 10 this is 99 - 10 + 1 = 90. Page 0 counts as 1 and gives 99. A page
    // larger than the range falls below nMin, which then wins. The 64-bit sums keep extreme limits
    // from overflowing.
    const long long last = static_cast<long long>(info.nMax) - std::max<long long>(info.nPage, 1) + 1;
    return static_cast<int>(std::max<long long>(info.nMin, last));
}

// GTK draws a bar when its range holds more than a page.
bool Drawn(const Bar& b)
{
    // The range counts both ends, so 0..99 holds 100. The initial state of all zeros holds 1,
    // which does not exceed the smallest page of 1, so nothing is drawn.
    return b.shown && static_cast<long long>(b.info.nMax) - b.info.nMin + 1 > std::max<UINT>(b.info.nPage, 1);
}

// The client area as the bars' state says. GTK shows and hides its bars only when it next
// lays the window out, so what wx reports in between would be a passing size.
wxSize ClientSize(const Bars& bars)
{
    // The vertical bar costs width and the horizontal one height: 300 x 200 with a thickness of 15
    // and only the vertical bar drawn gives 285 x 200. A thickness of -1, reported before wx has
    // an app, counts as 0.
    const wxSize outer = bars.client->GetSize();
    const int thickness = std::max(0, snap::detail::ScrollBarThickness());
    return wxSize(std::max(0, outer.x - (Drawn(bars.bar[SB_VERT]) ? thickness : 0)),
                  std::max(0, outer.y - (Drawn(bars.bar[SB_HORZ]) ? thickness : 0)));
}

// GTK's bar shows positions 0 .. range - page; ours run from nMin. before is the client
// area before the bar's state changed.
void Push(HWND window, Bars& bars, int which, const wxSize& before)
{
    const Bar& b = bars.bar[which];
    if (b.shown)
    {
        // With nMin 10, nMax 109 and nPos 30, wx gets range 100 and position 20. The full span of
        // int does not fit in an int, hence the clamp.
        const long long range = static_cast<long long>(b.info.nMax) - b.info.nMin + 1;
        bars.client->SetScrollbar(Orientation(which), b.info.nPos - b.info.nMin,
                                  static_cast<int>(std::max<UINT>(b.info.nPage, 1)),
                                  static_cast<int>(std::clamp<long long>(range, 0, 0x7FFFFFFF)));
    }
    else
        bars.client->SetScrollbar(Orientation(which), 0, 0, 0);
    // Kept as the last step, since SendMessageW runs the window's handler, which may change the
    // bars again or destroy the window; bars and b are not touched afterwards.
    const wxSize after = ClientSize(bars);
    // Windows reports the smaller client area of a newly shown bar as a size change.
    if (after != before)
        SendMessageW(window, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(after.x), static_cast<WORD>(after.y)));
}

WORD CodeOf(wxEventType type)
{
    if (type == wxEVT_SCROLLWIN_TOP)
        return SB_TOP;
    if (type == wxEVT_SCROLLWIN_BOTTOM)
        return SB_BOTTOM;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        return SB_LINEUP;
    if (type == wxEVT_SCROLLWIN_LINEDOWN)
        return SB_LINEDOWN;
    if (type == wxEVT_SCROLLWIN_PAGEUP)
        return SB_PAGEUP;
    if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        return SB_PAGEDOWN;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        return SB_THUMBTRACK;
    // Of the types that BindScrollBars binds, only the thumb's release gets this far.
    return SB_THUMBPOSITION;
}

void OnScroll(HWND window, wxScrollWinEvent& event)
{
    const int which = event.GetOrientation() == wxHORIZONTAL ? SB_HORZ : SB_VERT;
    Bar* b = BarOf(window, which);
    if (!b)
        return;
    const WORD code = CodeOf(event.GetEventType());
    const UINT message = which == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    WPARAM wParam = code;
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)
    {
        // wx counts from 0, so with nMin 100 an event position of 20 becomes 120. It is stored
        // before the message goes out, so a handler asking for SIF_TRACKPOS gets the full value:
        // 70000 arrives in wParam as 4464.
        b->info.nTrackPos =
            std::clamp(event.GetPosition() + b->info.nMin, b->info.nMin, MaxPosition(b->info));
        wParam = MAKELPARAM(code, static_cast<WORD>(b->info.nTrackPos));
    }
    // b must not be used after this call, as the handler may destroy the window and its entry with
    // it.
    SendMessageW(window, message, wParam, 0);
    // A drag in progress gets no SB_ENDSCROLL; that follows when the thumb is released. The
    // handler above may have closed the window, hence the check.
    if (code != SB_THUMBTRACK && IsWindow(window))
        SendMessageW(window, message, SB_ENDSCROLL, 0);
    // The window has set the bar's position by now; GTK's own move is undone if it did not.
    if (Bars* bars = BarsOf(window); bars && code != SB_THUMBTRACK)
        Push(window, *bars, which, ClientSize(*bars));
}
} // namespace

namespace snap::detail
{
void BindScrollBars(HWND window, wxWindow* client)
{
    // Creates the entry with both bars hidden, and the empty ranges set below bring wx's bars in
    // line with that.
    Bars& bars = g_bars[window];
    bars.client = client;
    for (int which : {SB_HORZ, SB_VERT})
        client->SetScrollbar(Orientation(which), 0, 0, 0);
    // The handlers capture the HWND and not the entry, so each event looks up the current state.
    for (wxEventType type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        client->Bind(wxEventTypeTag<wxScrollWinEvent>(type),
                     [window](wxScrollWinEvent& event) { OnScroll(window, event); });
    // Destroy events of child windows travel up to the client too, so only its own may erase the
    // entry. Skip lets other handlers see the event.
    client->Bind(wxEVT_DESTROY,
                 [window, client](wxWindowDestroyEvent& event)
                 {
                     if (event.GetWindow() == client)
                         g_bars.erase(window);
                     event.Skip();
                 });
}

bool GetScrolledClientSize(HWND window, int* width, int* height)
{
    // Unlike BarsOf, this leaves the last error alone; on false the outputs are untouched.
    const auto it = g_bars.find(window);
    if (it == g_bars.end() || !it->second.client)
        return false;
    const wxSize size = ClientSize(it->second);
    *width = size.x;
    *height = size.y;
    return true;
}

int ScrollBarThickness()
{
    // The vertical bar's width serves as the thickness of both bars.
    return wxTheApp ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) : -1;
}
} // namespace snap::detail

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL)
{
    Bar* b = BarOf(window, bar);
    if (!b || !info)
        return 0;
    // Measured before any value changes, because new figures can make a shown bar appear or vanish
    // and Push reports the difference.
    const wxSize before = ClientSize(*BarsOf(window));
    SCROLLINFO& mine = b->info;
    if (info->fMask & SIF_RANGE)
    {
        mine.nMin = info->nMin;
        // A maximum below the minimum is raised to it: 10..5 is kept as 10..10.
        mine.nMax = std::max(info->nMin, info->nMax);
    }
    // Range comes before page and page before position, each limited by the ones already set. With
    // 0..99, a page of 500 is cut to 100, which leaves 0 as the only position.
    if (info->fMask & SIF_PAGE)
        mine.nPage = static_cast<UINT>(
            std::min<long long>(info->nPage, static_cast<long long>(mine.nMax) - mine.nMin + 1));
    if (info->fMask & SIF_POS)
        mine.nPos = info->nPos;
    // Done even without SIF_POS, because a new range or page can strand the old position: with
    // 0..99 at 90, a page grown from 10 to 25 pulls it back to 75.
    mine.nPos = std::clamp(mine.nPos, mine.nMin, MaxPosition(mine));
    Push(window, *BarsOf(window), bar, before);
    return mine.nPos;
}

namespace
{
// The bar another program published on its X window (see ScrollBar.h).
bool PublishedScrollInfo(HWND window, int bar, SCROLLINFO& info)
{
    const char* property = bar == SB_VERT   ? "_SNAP_SCROLL_INFO_VERT"
                           : bar == SB_HORZ ? "_SNAP_SCROLL_INFO_HORZ"
                           : bar == SB_CTL  ? "_SNAP_SCROLL_INFO_CTL"
                                            : nullptr;
    std::vector<long> values;
    // Anything but exactly five values counts as no published bar, and info then stays as it was.
    if (!property || !snap::x11::GetForeignLongs(snap::detail::XWindowOf(window), property, values, 5) ||
        values.size() != 5)
        return false;
    info.nMin = int(values[0]);
    info.nMax = int(values[1]);
    info.nPage = UINT(values[2]);
    info.nPos = int(values[3]);
    info.nTrackPos = int(values[4]);
    return true;
}
} // namespace

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    if (info && snap::detail::IsForeignWindow(window))
    {
        SCROLLINFO published{};
        if (!PublishedScrollInfo(window, bar, published))
        {
            SetLastError(ERROR_NO_SCROLLBARS);
            return FALSE;
        }
        // Only the members named by the mask are written; the caller's others keep their values.
        const UINT mask = info->fMask;
        if (mask & SIF_RANGE)
        {
            info->nMin = published.nMin;
            info->nMax = published.nMax;
        }
        if (mask & SIF_PAGE)
            info->nPage = published.nPage;
        if (mask & SIF_POS)
            info->nPos = published.nPos;
        if (mask & SIF_TRACKPOS)
            info->nTrackPos = published.nTrackPos;
        return TRUE;
    }
    Bar* b = BarOf(window, bar);
    if (!b || !info)
        return FALSE;
    const UINT mask = info->fMask;
    if (mask & SIF_RANGE)
    {
        info->nMin = b->info.nMin;
        info->nMax = b->info.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = b->info.nPage;
    if (mask & SIF_POS)
        info->nPos = b->info.nPos;
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = b->info.nTrackPos;
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
    // Read before the change; without such a bar it is 0, with the last error set.
    const int previous = GetScrollPos(window, bar);
    SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND window, int bar)
{
    Bar* b = BarOf(window, bar);
    return b ? b->info.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
    SCROLLINFO info{sizeof(info), SIF_RANGE, minimum, maximum, 0, 0, 0};
    // SetScrollInfo returns a position, and 0 is a valid one, so success is judged by BarOf and
    // the returned position is dropped.
    return BarOf(window, bar) && (SetScrollInfo(window, bar, &info, redraw), true) ? TRUE : FALSE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show)
{
    Bars* bars = BarsOf(window);
    if (!bars)
        return FALSE;
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int which : {SB_HORZ, SB_VERT})
        if (bar == which || bar == SB_BOTH)
        {
            // Taken anew for each bar, so showing both can send two WM_SIZE messages: first for
            // the lost height, then for the lost width.
            const wxSize before = ClientSize(*bars);
            bars->bar[which].shown = show != FALSE;
            Push(window, *bars, which, before);
            // Push may have sent WM_SIZE and the handler may have destroyed the window, so the
            // pointer is fetched again before the next bar.
            bars = BarsOf(window);
            if (!bars)
                return FALSE;
        }
    return TRUE;
}
