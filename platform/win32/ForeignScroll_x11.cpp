// Another program's window scrolled by played input, its settling seen on the screen.
#include "platform/win32/detail/ForeignScroll.h"

#include "platform/win32/Cursor.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/Paint.h"
#include "platform/win32/ScrollBar.h"
#include "platform/win32/SimulatedInput.h"
#include "platform/win32/detail/X11Display.h"
#include "platform/win32/detail/X11WindowTree.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace snap::detail
{
void SyncWxDisplay();
} // namespace snap::detail

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kTopBurst = 25;       // notches per look on the way to the top or bottom
constexpr int kMaxBursts = 4000;    // bounds the way to an end of a document that grows
constexpr long kFirstQuietMs = 40;  // before a window's movements are known
constexpr long kMinQuietMs = 12;    // a window that draws its scroll at once
constexpr long kMaxQuietMs = 150;   // a window that animates
constexpr long kMaxSettleMs = 3000; // a window that never stops changing
constexpr long kPollMs = 1;

// What the layer learned of a window: the longest gap between two changes of one movement,
// and whether the wheel is known to move it.
struct Habits
{
    long gapMs = -1;
    bool wheelMoves = false;
    bool keysInstead = false;
};
std::map<unsigned long, Habits> g_habits;

long QuietMs(const Habits& h)
{
    return h.gapMs < 0 ? kFirstQuietMs : std::clamp(3 * h.gapMs + 4, kMinQuietMs, kMaxQuietMs);
}

long Since(Clock::time_point start)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The window's client area on the screen.
bool ClientArea(unsigned long window, RECT& area)
{
    POINT origin{};
    SIZE size{};
    if (!snap::x11::GetForeignClientArea(window, &origin, &size) || size.cx <= 0 || size.cy <= 0)
        return false;
    area = RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    return true;
}

// The pixels of a screen rectangle, 32 bits each.
bool ReadScreen(const RECT& r, std::vector<uint32_t>& pixels)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    pixels.assign(size_t(w) * size_t(h), 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP bitmap = snap::CreateDIBSectionOnBits(&info, pixels.data());
    HDC screen = GetDC(nullptr);
    HDC memory = screen && bitmap ? CreateCompatibleDC(screen) : nullptr;
    bool ok = false;
    if (memory)
    {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != FALSE;
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (screen)
        ReleaseDC(nullptr, screen);
    if (bitmap)
        DeleteObject(bitmap);
    return ok;
}

// Waits until the area has settled after input; true when it moved.
bool Settle(unsigned long window, const RECT& area, std::vector<uint32_t> last)
{
    Habits& habits = g_habits[window];
    const Clock::time_point start = Clock::now();
    Clock::time_point changedAt{};
    bool changed = false;
    long gap = 0;
    std::vector<uint32_t> now;
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        if (!ReadScreen(area, now))
            return changed;
        if (now != last)
        {
            if (changed)
                gap = std::max(gap, Since(changedAt));
            changed = true;
            changedAt = Clock::now();
            last.swap(now);
        }
        else if (changed && Since(changedAt) >= QuietMs(habits))
            break;
        if (!changed && Since(start) >= long(snap::x11::kForeignNoMoveMs))
            return false;
        if (Since(start) >= kMaxSettleMs)
            break;
    }
    habits.gapMs = std::max(habits.gapMs, gap);
    return true;
}

// The point the wheel turns at: the pointer when it is over the area, else the area's centre.
POINT WheelPoint(const RECT& area, const POINT& pointer)
{
    if (PtInRect(&area, pointer))
        return pointer;
    return POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}

bool PlayWheel(const RECT& area, int notches)
{
    POINT pointer{};
    GetCursorPos(&pointer);
    const POINT at = WheelPoint(area, pointer);
    const bool moveThere = at.x != pointer.x || at.y != pointer.y;
    if (moveThere)
        SetCursorPos(at.x, at.y);
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = DWORD(-120 * notches);
    const bool played = SendInput(1, &wheel, sizeof(INPUT)) == 1;
    if (moveThere)
        SetCursorPos(pointer.x, pointer.y);
    return played;
}

// Keys pressed in order and let go in reverse, with the keyboard focus on window meanwhile.
bool PlayKeys(unsigned long window, std::initializer_list<WORD> keys)
{
    Window focus = 0;
    int revert = RevertToParent;
    snap::x11::TrapErrors(
        [&](Display* d)
        {
            XGetInputFocus(d, &focus, &revert);
            XSetInputFocus(d, Window(window), RevertToParent, CurrentTime);
        });
    std::vector<INPUT> inputs;
    for (WORD key : keys)
    {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
    {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    const bool played = SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
    snap::x11::TrapErrors(
        [&](Display* d)
        {
            if (focus != 0)
                XSetInputFocus(d, focus, revert, CurrentTime);
        });
    return played;
}

// One piece of input and the wait for the window to settle; moved tells whether it moved.
template <typename Play> bool PlayAndSettle(unsigned long window, const RECT& area, Play play, bool& moved)
{
    // A window still repainting (what covered it has just gone) is waited for first.
    std::vector<uint32_t> before, again;
    if (!ReadScreen(area, before))
        return false;
    const Clock::time_point start = Clock::now();
    while (ReadScreen(area, again) && again != before && Since(start) < kMaxSettleMs)
    {
        before.swap(again);
        std::this_thread::sleep_for(std::chrono::milliseconds(kMinQuietMs));
    }
    if (!play())
        return false;
    moved = Settle(window, area, std::move(before));
    return true;
}

bool ScrollToEnd(unsigned long window, const RECT& area, bool down, bool& movedAtAll)
{
    Habits& habits = g_habits[window];
    movedAtAll = false;
    for (int burst = 0; burst < kMaxBursts; ++burst)
    {
        bool moved = false;
        if (!PlayAndSettle(
                window, area, [&] { return PlayWheel(area, down ? kTopBurst : -kTopBurst); }, moved))
            return false;
        if (!moved)
            break;
        movedAtAll = habits.wheelMoves = true;
    }
    // The keys only for a window that the wheel does not move: a terminal, for one, takes a
    // key as a reason to show its end.
    if (movedAtAll || habits.wheelMoves)
        return true;
    const WORD end = down ? WORD(VK_END) : WORD(VK_HOME);
    return PlayAndSettle(
        window, area,
        [&] {
            return PlayKeys(window, {WORD(VK_CONTROL), end});
        },
        movedAtAll);
}

bool ScrollLine(unsigned long window, const RECT& area, bool down, bool& moved)
{
    Habits& habits = g_habits[window];
    const WORD page = down ? WORD(VK_NEXT) : WORD(VK_PRIOR);
    if (habits.keysInstead)
        return PlayAndSettle(
            window, area, [&] { return PlayKeys(window, {page}); }, moved);
    if (!PlayAndSettle(
            window, area, [&] { return PlayWheel(area, down ? 1 : -1); }, moved))
        return false;
    if (moved)
    {
        habits.wheelMoves = true;
        return true;
    }
    // A window that the wheel moved before and that did not draw within the wait may be
    // slow (a loaded machine), not at its end: one more notch tells them apart, so that a
    // capture does not end a page early.
    if (habits.wheelMoves)
        return PlayAndSettle(
            window, area, [&] { return PlayWheel(area, down ? 1 : -1); }, moved);
    if (!PlayAndSettle(
            window, area, [&] { return PlayKeys(window, {page}); }, moved))
        return false;
    habits.keysInstead = moved;
    return true;
}
} // namespace

namespace snap::x11
{
bool CanScrollForeignWindow(unsigned long window)
{
    bool xtest = false;
    TrapErrors(
        [&](Display* d)
        {
            int event = 0, error = 0, major = 0, minor = 0;
            xtest = XTestQueryExtension(d, &event, &error, &major, &minor);
        });
    return xtest && IsWindowViewable(window);
}

bool ScrollForeignWindow(unsigned long window, WORD code, int position, bool* moved)
{
    bool movedHere = false;
    RECT area{};
    bool ok = false;
    // Our own windows that were just taken away must be gone from the screen before input
    // goes where they were.
    snap::detail::SyncWxDisplay();
    if (code == SB_ENDSCROLL)
        ok = true;
    else if (!CanScrollForeignWindow(window) || !ClientArea(window, area))
        ok = false;
    else if (code == SB_LINEDOWN || code == SB_LINEUP)
        ok = ScrollLine(window, area, code == SB_LINEDOWN, movedHere);
    else if (code == SB_PAGEDOWN || code == SB_PAGEUP)
        ok = PlayAndSettle(
            window, area,
            [&] { return PlayKeys(window, {code == SB_PAGEDOWN ? WORD(VK_NEXT) : WORD(VK_PRIOR)}); },
            movedHere);
    else if (code == SB_TOP || (code == SB_THUMBPOSITION && position == 0))
        ok = ScrollToEnd(window, area, false, movedHere);
    else if (code == SB_BOTTOM)
        ok = ScrollToEnd(window, area, true, movedHere);
    if (!ok)
        SetLastError(ERROR_NOT_SUPPORTED);
    if (moved)
        *moved = movedHere;
    return ok;
}
} // namespace snap::x11
