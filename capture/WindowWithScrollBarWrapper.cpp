/*
 * Drives a window whose scrolling belongs to a separate scroll bar control, and holds the window
 * helpers this takes. Accepts looks for the bar among the visible descendants of the window's
 * parent and keeps it in m_bar; Attach sets the target separately, and scrolling needs both. Steps
 * are posted clicks on the bar's arrows, while the step count, document and strip come from
 * Figures, which really moves the content one line and back to measure it.
 */
#include "capture/WindowWithScrollBarWrapper.h"

#include "capture/ScrollCapture.h"
#include "capture/ScrollFigures.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Input.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/SimulatedInput.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WindowList.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/headless/Time.h"

#include <cmath>
#include <cstdlib>

namespace
{
BOOL CollectVisibleChildWindow(HWND window, LPARAM data)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

bool IsOwnWindow(HWND window)
{
    return GetWindowThreadProcessId(window, nullptr) != 0;
}

bool ClientRectOnScreen(HWND window, RECT& r)
{
    POINT origin{};
    if (!GetClientRect(window, &r) || !ClientToScreen(window, &origin))
        return false;
    OffsetRect(&r, origin.x, origin.y);
    return true;
}

// Press and release are separate calls so that one key can be held around another; each is
// followed by a 100 ms pause.
void PlayKey(UINT key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = WORD(key);
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(INPUT));
    Sleep(100);
}
} // namespace

// Handing back the old target lets a caller lend another window for a moment and then restore it.
HWND IWindowWithScrollBarWrapper::Attach(HWND window)
{
    HWND previous = m_target;
    m_target = window;
    return previous;
}

void IWindowWithScrollBarWrapper::Settle()
{
    m_capture.WaitAfterScroll();
}

std::vector<HWND> CollectVisibleChildWindows(HWND parent)
{
    std::vector<HWND> windows;
    // The enumeration is finished when this call returns, so passing the address of a local vector
    // is sound.
    EnumChildWindows(parent, CollectVisibleChildWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The second position must be read before the line up, which takes the movement back. That line up
// is sent even when the second read fails; pos1 then equals the first position.
bool ProbeScrollBar(HWND owner, int bar, const std::function<void(WORD code)>& scroll, SCROLLINFO& first,
                    int& pos1)
{
    first = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(owner, bar, &first))
        return false;
    scroll(SB_LINEDOWN);
    SCROLLINFO second{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    const bool read = GetScrollInfo(owner, bar, &second);
    scroll(SB_LINEUP);
    pos1 = read ? second.nPos : first.nPos;
    return read;
}

std::wstring WindowClassName(HWND window)
{
    wchar_t name[256] = {};
    return GetClassNameW(window, name, 256) > 0 ? std::wstring(name) : std::wstring();
}

bool IsVerticalScrollBar(HWND reference, HWND bar)
{
    if (GetWindowLongPtrW(bar, GWL_STYLE) & SBS_VERT)
        return true;
    RECT b{}, t{};
    GetClientRect(bar, &b);
    GetClientRect(reference, &t);
    const float cw = float(b.right - b.left), ch = float(b.bottom - b.top);
    const float tw = float(t.right - t.left), th = float(t.bottom - t.top);
    // Compares the bar's share of the reference height with its share of the width, times its own
    // height over width. Against 800 by 400, a bar of 17 by 400 gives about 1107 and one of 800 by
    // 17 about 0.001. A bar of size 0 by 0 gives NaN and counts as not vertical.
    const float ratio = (ch / th) / (cw / tw) * (ch / cw);
    return !std::isnan(ratio) && ratio > 0.5f;
}

RECT ExcludeChildScrollBars(HWND target, RECT rect)
{
    POINT origin{};
    if (!ClientToScreen(target, &origin))
        return rect;
    // The bars can sit at different depths, each with its own client origin, so the comparison is
    // done in screen coordinates and the result moved back at the end.
    OffsetRect(&rect, origin.x, origin.y);
    for (HWND child : CollectVisibleChildWindows(target))
    {
        if (IsOwnWindow(child) || WindowClassName(child) != L"ScrollBar")
            continue;
        RECT r{};
        if (!ClientRectOnScreen(child, r))
            continue;
        // Each cut works on the rectangle left by the bars before it. In 0 to 800, a bar at 783 to
        // 800 moves the right side to 783, one at 0 to 17 moves the left side to 17, and one at
        // 400 to 417 cuts nothing.
        if (IsVerticalScrollBar(target, child))
        {
            if (r.right < rect.right)
            {
                if (r.left <= rect.left)
                    rect.left = r.right;
            }
            else
                rect.right = r.left;
        }
        else if (r.bottom < rect.bottom)
        {
            if (r.top <= rect.top)
                rect.top = r.bottom;
        }
        else
            rect.bottom = r.top;
    }
    OffsetRect(&rect, -origin.x, -origin.y);
    return rect;
}

// Among the parent's vertical bars the one whose right edge is closest to the window's right edge
// wins; on a tie the first found stays. m_bar changes only on success.
int CWindowWithScrollBarWrapper::Accepts(HWND window)
{
    if (!window || !IsWindow(window))
        return 0;
    HWND parent = GetParent(window);
    if (!parent || WindowClassName(window) == L"ScrollBar")
        return 0;
    RECT w{};
    GetWindowRect(window, &w);
    HWND chosen = nullptr;
    RECT chosenRect{};
    long nearest = 0;
    for (HWND child : CollectVisibleChildWindows(parent))
    {
        if (WindowClassName(child) != L"ScrollBar" || !IsVerticalScrollBar(window, child))
            continue;
        RECT r{};
        GetWindowRect(child, &r);
        const long distance = std::labs(long(r.right) - long(w.right));
        if (!chosen || distance < nearest)
        {
            chosen = child;
            chosenRect = r;
            nearest = distance;
        }
    }
    if (!chosen)
        return 0;
    const long b = chosenRect.right - chosenRect.left;
    // The window's left or right edge must lie within one bar width of the bar. A bar at 800 to
    // 817 allows 783 to 834, so a window ending at 800 is accepted.
    const long low = chosenRect.right - 2 * b, high = chosenRect.left + 2 * b;
    const bool near = (w.left >= low && w.left <= high) || (w.right >= low && w.right <= high);
    if (!near)
        return 0;
    m_bar = chosen;
    return 1;
}

// Tells the parent what the control itself would report, with the bar as sender. The messages are
// sent, not posted, so the parent has handled them before the probe reads the position.
void CWindowWithScrollBarWrapper::ScrollBar(WORD code)
{
    HWND parent = GetParent(m_bar);
    SendMessageW(parent, WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(m_bar));
    SendMessageW(parent, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(m_bar));
}

// Every call probes the bar anew, so asking for a count or a rectangle briefly scrolls the target.
// A missing bar throws just as an unreadable one does.
CScrollFigures CWindowWithScrollBarWrapper::Figures()
{
    RECT view{};
    GetViewRect(view);
    SCROLLINFO first{};
    int pos1 = 0;
    if (!m_bar || !ProbeScrollBar(
                      m_bar, SB_CTL, [this](WORD code) { ScrollBar(code); }, first, pos1))
        throw CScrollFigureError();
    return CScrollFigures(first.nMax, first.nPage, first.nPos, pos1, view);
}

int CWindowWithScrollBarWrapper::ScrollToTop()
{
    if (!m_target || !m_bar)
        return 0;
    // The top is asked for in two ways: this message to the bar's parent, then Ctrl+Home typed
    // into the target.
    PostMessageW(GetParent(m_bar), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), reinterpret_cast<LPARAM>(m_bar));
    const DWORD self = GetCurrentThreadId();
    const DWORD owner = GetWindowThreadProcessId(m_target, nullptr);
    // SetFocus reaches a window of another thread only while the input queues are joined. They are
    // parted again below, and only if they were joined here.
    const BOOL attached = owner && owner != self && AttachThreadInput(self, owner, TRUE);
    SetForegroundWindow(m_target);
    SetFocus(m_target);
    Settle();
    PlayKey(VK_CONTROL, false);
    PlayKey(VK_HOME, false);
    PlayKey(VK_HOME, true);
    PlayKey(VK_CONTROL, true);
    if (attached)
        AttachThreadInput(self, owner, FALSE);
    return 1;
}

void CWindowWithScrollBarWrapper::ClickArrow(bool bottom)
{
    RECT r{}, c{};
    GetWindowRect(m_bar, &r);
    GetClientRect(m_bar, &c);
    // For a bar at 800 to 817 ending at 600, the bottom arrow's area is 802 to 815 by 592 to 598
    // after shrinking, which holds the pointer position 805, 595.
    RECT clip =
        bottom ? RECT{r.left, r.bottom - 10, r.right, r.bottom} : RECT{r.left, r.top, r.right, r.top + 10};
    InflateRect(&clip, -2, -2);
    ClipCursor(&clip);
    SetCursorPos(r.left + 5, bottom ? r.bottom - 5 : r.top + 5);
    const LPARAM at = MAKELPARAM(WORD(c.left + 5), WORD(bottom ? c.bottom - 5 : c.top + 5));
    // Posted because a scroll bar tracks the mouse in its own loop until the button is released; a
    // sent press could hold this thread there before the release was issued. The position is in
    // the bar's client coordinates, unlike the pointer's.
    PostMessageW(m_bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(m_bar, WM_LBUTTONUP, 0, at);
    ClipCursor(nullptr);
    Settle();
}

int CWindowWithScrollBarWrapper::ScrollDown()
{
    if (!m_target || !m_bar)
        return 0;
    ClickArrow(true);
    return 1;
}

int CWindowWithScrollBarWrapper::ScrollUp()
{
    if (!m_target || !m_bar)
        return 0;
    ClickArrow(false);
    return 1;
}

int CWindowWithScrollBarWrapper::GetStepCount()
{
    return m_target ? Figures().BarStepCount() : 0;
}

RECT CWindowWithScrollBarWrapper::GetViewRect(RECT& out)
{
    out = RECT{};
    if (m_target && GetClientRect(m_target, &out))
        out = ExcludeChildScrollBars(m_target, out);
    return out;
}

RECT CWindowWithScrollBarWrapper::GetDocumentRect(RECT& out)
{
    return out = m_target ? Figures().BarDocumentRect() : RECT{};
}

RECT CWindowWithScrollBarWrapper::GetStepStrip(RECT& out)
{
    return out = m_target ? Figures().BarStepStrip() : RECT{};
}

// No remainder is worked out for this kind of window, so the answer is empty even with a target.
RECT CWindowWithScrollBarWrapper::GetLastStrip(RECT& out)
{
    return out = RECT{};
}

// m_bar is kept; the cleared target is what makes the other calls answer 0 or an empty rectangle.
int CWindowWithScrollBarWrapper::Detach()
{
    m_target = nullptr;
    return 1;
}
