// Another program's window scrolled by played input, its settling seen on the screen.
#include "platform/win32/display/detail/ForeignScroll.h"
#include "platform/win32/display/detail/ForeignWindowFacts.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/ScreenPixels.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/SimulatedInput.h"
#include "platform/win32/display/detail/PlayedInput.h"
#include "platform/win32/display/detail/ScreenDamage.h"
#include "platform/win32/display/detail/ScreenDc.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/x11/detail/X11Display.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <stdlib.h>
#include <thread>
#include <unistd.h>
#include <utility>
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
constexpr long kMinQuietMs = 2;     // a window that draws a notch's scroll at once
constexpr long kMaxQuietMs = 150;   // a window that animates
constexpr long kMaxSettleMs = 3000; // a window that never stops changing
constexpr long kRecentMs = 200;     // a window settled this recently is not repainting
constexpr auto kPoll = std::chrono::microseconds(250);
constexpr double kMinReportQuietMs = 0.5; // reports come as the server draws: no read to wait for
constexpr double kGapMemory = 0.9;        // how much of a movement's gap the next one keeps
// The reports of one drawing come microseconds apart: once a window's gaps are known, the read
// waits for a pause of a few of them, no shorter than this. A read that still came too early
// is only taken again: what the settle holds is decided by the quiet after the last report.
constexpr double kMinReadPauseMs = 0.05;

// What the layer learned of a window: the longest gap between two changes of the movement of
// one notch or key (a burst of notches is drawn in as many movements as the window takes
// time for, which tells nothing of one), whether the wheel is known to move it, when it last
// settled after our input, and which end our last input took it to (-1 the top, 1 the bottom).
struct Habits
{
    long gapMs = -1;
    double reportGapMs = -1;    // the same from the server's reports, the older movements fading
    double slowestAnswerMs = 0; // from input to the first change it made, the older answers fading
    bool wheelMoves = false;
    bool keysInstead = false;
    Clock::time_point settledAt{};
    int atEnd = 0;
    Clock::time_point endAt{};
};
std::map<unsigned long, Habits> g_habits;

// The quiet time after a change that ends a movement. A window that drew its first change
// late (a loaded machine) may draw the rest as late: it is waited for as long again.
// A burst that seems to have settled too early only costs one more burst, which finds whether
// the end was reached.
long QuietMs(const Habits& h, bool burst, long firstChangeMs)
{
    if (h.gapMs < 0)
        return kFirstQuietMs;
    return std::clamp(std::max(3 * h.gapMs + 2, burst ? 0 : firstChangeMs), kMinQuietMs, kMaxQuietMs);
}

// How long input may go unanswered before it is taken to have moved nothing. A window answers
// late on a loaded machine (a terminal's program runs after the terminal, the terminal after
// it), and one that has answered late may do so again: a wait that ends before the answer
// comes ends a capture with content still to come.
long NoMoveMs(const Habits& h)
{
    // The minute's load, read once a second rather than at every notch.
    static Clock::time_point readAt{};
    static double perProcessor = 1.0;
    if (readAt == Clock::time_point{} || Clock::now() - readAt >= std::chrono::seconds(1))
    {
        double load = 0;
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        perProcessor = getloadavg(&load, 1) == 1 && processors > 0 ? load / double(processors) : 1.0;
        readAt = Clock::now();
    }
    const double wait = std::max(double(snap::x11::kForeignNoMoveMs) * perProcessor, 4 * h.slowestAnswerMs);
    return long(std::clamp(wait, double(snap::x11::kForeignNoMoveMs), double(kMaxSettleMs)));
}

void LearnAnswer(Habits& h, double answerMs)
{
    h.slowestAnswerMs = std::max(answerMs, kGapMemory * h.slowestAnswerMs);
}

long Since(Clock::time_point start)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The window's client area on the screen, while it is viewable.
bool ViewableClientArea(unsigned long window, RECT& area)
{
    snap::x11::ForeignWindowFacts facts;
    if (!snap::x11::GetForeignWindowFacts(window, facts) || !facts.viewable || facts.size.cx <= 0 ||
        facts.size.cy <= 0)
        return false;
    area =
        RECT{facts.origin.x, facts.origin.y, facts.origin.x + facts.size.cx, facts.origin.y + facts.size.cy};
    return true;
}

// The server's extensions stay what they are for the connection's life: once seen, XTest is
// not asked for again.
bool HasXTest()
{
    static bool xtest = false;
    if (!xtest)
        snap::x11::TrapErrors(
            [&](Display* d)
            {
                int event = 0, error = 0, major = 0, minor = 0;
                xtest = XTestQueryExtension(d, &event, &error, &major, &minor);
            });
    return xtest;
}

template <typename Pixels> bool ReadScreen(const RECT& r, Pixels& pixels)
{
    pixels.resize(size_t(r.right - r.left) * size_t(r.bottom - r.top));
    return snap::ReadScreenPixels(r, pixels.data());
}

// Pictures of the screen kept from call to call, so that their memory is not made and faulted in
// again, and never given back: it is shared with the server, which may be gone when the process
// ends.
enum class Kept
{
    Settled, // the picture that the last settle saw stay
    Read,    // a settle's latest read
    Again,   // the reads that wait for a window still repainting
};
template <Kept> snap::x11::WatchPixels& KeptPixels()
{
    static auto* pixels = new snap::x11::WatchPixels;
    return *pixels;
}

// pixels becomes the area as the screen shows it (the fourth bytes as the server kept them,
// where it reads into them itself), and the server's reports count from the read on.
bool MarkAndRead(const RECT& area, snap::x11::WatchPixels& pixels)
{
    pixels.resize(size_t(area.right - area.left) * size_t(area.bottom - area.top));
    RECT before{};
    if (snap::x11::MarkAndReadScreen(area, before, pixels))
        return true;
    snap::x11::MarkScreenDamage(area, before);
    return ReadScreen(area, pixels);
}

// Whether two pictures show the same, whatever their fourth bytes hold; in blocks, which the
// compiler turns into vector code.
bool SamePicture(const snap::x11::WatchPixels& a, const snap::x11::WatchPixels& b)
{
    if (a.size() != b.size())
        return false;
    constexpr size_t kBlock = 64;
    for (size_t at = 0; at < a.size(); at += kBlock)
    {
        const size_t end = std::min(a.size(), at + kBlock);
        uint32_t differ = 0;
        for (size_t i = at; i < end; ++i)
            differ |= a[i] ^ b[i];
        if (differ & 0x00FFFFFFu)
            return false;
    }
    return true;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Settle with the server's reports of the screen's changes: the area is read once they have
// paused, and the read holds when none comes for the rest of the quiet time, which is learned
// from their gaps as QuietMs learns from the reads'. Reports of drawing that left the area as
// it was (our own markers, a repaint of the same pixels) do not count as a change.
bool SettleByReports(Habits& habits, const RECT& area, snap::x11::WatchPixels& last, bool burst)
{
    const Clock::time_point start = Clock::now();
    const auto noMove = start + std::chrono::milliseconds(NoMoveMs(habits));
    const auto giveUp = start + std::chrono::milliseconds(kMaxSettleMs);
    snap::x11::WatchPixels& now = KeptPixels<Kept::Read>();
    bool reported = false, read = false, changed = false;
    Clock::time_point reportedAt{}, drawingAt{};
    double gap = 0, firstReport = 0;
    // A drawing that pauses longer costs one more read; a burst's are not known.
    const double pause = burst || habits.reportGapMs < 0
                             ? kMinReportQuietMs
                             : std::clamp(4 * habits.reportGapMs, kMinReadPauseMs, kMinReportQuietMs);
    for (;;)
    {
        // A burst's own gaps serve: one that seems to have settled too early costs one more
        // burst, which finds whether the end was reached.
        double quiet = kFirstQuietMs;
        if (burst)
            quiet = std::clamp(3 * gap + kMinReportQuietMs, kMinReportQuietMs, double(kMaxQuietMs));
        else if (habits.reportGapMs >= 0)
            quiet = std::clamp(std::max(3 * habits.reportGapMs + kMinReportQuietMs, firstReport),
                               kMinReportQuietMs, double(kMaxQuietMs));
        const auto after = [&](double ms)
        {
            return reportedAt +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
        };
        Clock::time_point until = changed ? giveUp : noMove;
        if (reported)
            until = read ? after(quiet) : after(std::min(quiet, pause));
        if (snap::x11::WaitForScreenDamage(area, std::min(until, giveUp)))
        {
            const Clock::time_point at = Clock::now();
            if (reported)
                gap = std::max(gap, Ms(at - reportedAt));
            else
            {
                drawingAt = at;
                if (!changed)
                    firstReport = Ms(at - start);
            }
            reported = true;
            read = false;
            reportedAt = at;
            continue;
        }
        if (!reported)
            break;
        if (!read)
        {
            // Counted from here, what is drawn after the read is read again before the next
            // input.
            if (!MarkAndRead(area, now))
                return changed;
            read = true;
            continue;
        }
        reported = read = false;
        if (!SamePicture(now, last))
        {
            last.swap(now);
            if (!changed)
                LearnAnswer(habits, Ms(drawingAt - start));
            changed = true;
            break;
        }
        if (Clock::now() >= (changed ? giveUp : noMove))
            break;
    }
    if (!changed)
        return false;
    if (!burst)
        habits.reportGapMs = std::max(gap, kGapMemory * habits.reportGapMs);
    habits.settledAt = Clock::now();
    return true;
}

// pixels becomes the area as the screen shows it. Where they showed the area as it was when
// shown was set, only what the server reported changed since is read again (our own markers,
// mostly).
bool ReadChanges(const RECT& area, RECT& shown, snap::x11::WatchPixels& pixels)
{
    const int w = area.right - area.left;
    const bool known =
        EqualRect(&shown, &area) && pixels.size() == size_t(w) * size_t(area.bottom - area.top);
    shown = RECT{};
    if (!known)
        return MarkAndRead(area, pixels);
    static std::vector<uint32_t> part;
    const auto put = [&](const RECT& r)
    {
        const int partW = r.right - r.left;
        for (int y = r.top; y < r.bottom; ++y)
            std::copy_n(&part[size_t(y - r.top) * size_t(partW)], partW,
                        &pixels[size_t(y - area.top) * size_t(w) + size_t(r.left - area.left)]);
    };
    // What the layer drew there itself (the markers, mostly) is read in the mark's round trip.
    RECT changed{}, own{};
    const RECT drawn = snap::x11::OwnScreenDrawing();
    bool ownRead = false;
    if (IntersectRect(&own, &drawn, &area))
    {
        part.resize(size_t(own.right - own.left) * size_t(own.bottom - own.top));
        ownRead = snap::x11::MarkAndReadScreen(area, changed, own, part.data());
        if (ownRead)
            put(own);
    }
    if (!ownRead && !snap::x11::MarkScreenDamage(area, changed))
        return ReadScreen(area, pixels);
    RECT withOwn{};
    UnionRect(&withOwn, &changed, &own);
    if (IsRectEmpty(&changed) || (ownRead && EqualRect(&withOwn, &own)))
        return true;
    if (!ReadScreen(changed, part))
        return false;
    put(changed);
    return true;
}

// The area as the last settle left it, while the layer knows it is shown so (empty meanwhile):
// the next input's before, and what reads of the screen inside it take.
RECT g_shown{};
snap::x11::WatchPixels& g_settled = KeptPixels<Kept::Settled>();
// When a settle ended with the window seen to stay as g_settled shows it: the read that comes
// straight after takes that picture as it is.
Clock::time_point g_settledAt{};
// When the last settle ended having seen the area not change at all; asked soon after it.
Clock::time_point g_stillAt{};
// When the last settle ended, and where: what the caller reads next is what it waited for.
Clock::time_point g_settleEndedAt{};
RECT g_settleArea{};
constexpr auto kSettledJustNow = std::chrono::seconds(3);

bool Inside(const RECT& r, const RECT& area)
{
    RECT inside{};
    return IntersectRect(&inside, &r, &area) && EqualRect(&inside, &r);
}
constexpr auto kStillJustNow = std::chrono::milliseconds(20);
constexpr auto kPointerJustNow = std::chrono::milliseconds(2);
constexpr auto kStraightAfter = std::chrono::milliseconds(1);

// Waits until the area has settled after input; true when it moved.
bool Settle(unsigned long window, const RECT& area, snap::x11::WatchPixels& last, bool burst)
{
    Habits& habits = g_habits[window];
    if (snap::x11::ScreenDamageWatched())
        return SettleByReports(habits, area, last, burst);
    const Clock::time_point start = Clock::now();
    Clock::time_point changedAt{};
    bool changed = false;
    long gap = 0, firstChange = 0;
    const long noMove = NoMoveMs(habits);
    snap::x11::WatchPixels& now = KeptPixels<Kept::Read>();
    for (;;)
    {
        std::this_thread::sleep_for(kPoll);
        if (!ReadScreen(area, now))
            return changed;
        if (!SamePicture(now, last))
        {
            if (changed)
                gap = std::max(gap, Since(changedAt));
            else
            {
                firstChange = Since(start);
                LearnAnswer(habits, double(firstChange));
            }
            changed = true;
            changedAt = Clock::now();
            last.swap(now);
        }
        else if (changed && Since(changedAt) >= QuietMs(habits, burst, firstChange))
            break;
        if (!changed && Since(start) >= noMove)
            return false;
        if (Since(start) >= kMaxSettleMs)
            break;
    }
    if (!burst)
        habits.gapMs = std::max(habits.gapMs, gap);
    habits.settledAt = Clock::now();
    return true;
}

// The point the wheel turns at: the pointer when it is over the area, else the area's centre.
POINT WheelPoint(const RECT& area, const POINT& pointer)
{
    if (PtInRect(&area, pointer))
        return pointer;
    return POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}

// The pointer put at a point of the screen, without waiting: the server takes the move before
// the requests that follow it on the connection (the notches, the next read of the screen).
void PutPointer(const POINT& at)
{
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d)
        return;
    const POINT origin = snap::x11::ScreenOrigin();
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, at.x + origin.x, at.y + origin.y);
    XFlush(d);
}

bool PlayWheel(const RECT& area, int notches)
{
    // Where the mark before the input found it, a moment ago, without another round trip.
    POINT pointer{};
    if (!snap::x11::PointerAtLastRead(pointer, kPointerJustNow))
        GetCursorPos(&pointer);
    const POINT at = WheelPoint(area, pointer);
    const bool moveThere = at.x != pointer.x || at.y != pointer.y;
    if (moveThere)
        PutPointer(at);
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = DWORD(-120 * notches);
    // The settle waits for what the notch draws: the server need not answer first.
    const bool played = snap::x11::SendInputWithoutWaiting(1, &wheel) == 1;
    if (moveThere)
        PutPointer(pointer);
    return played;
}

// Whether the window has the keyboard focus; gives it the focus when asked to.
bool HasFocus(unsigned long window, bool give)
{
    Window focus = 0;
    int revert = RevertToParent;
    snap::x11::TrapErrors(
        [&](Display* d)
        {
            XGetInputFocus(d, &focus, &revert);
            if (give && focus != Window(window))
                XSetInputFocus(d, Window(window), RevertToParent, CurrentTime);
        });
    return focus == Window(window);
}

// Keys pressed in order and let go in reverse, while the window has the keyboard focus
// (FocusForKeys): none goes to another window.
bool PlayKeys(unsigned long window, std::initializer_list<WORD> keys)
{
    if (!HasFocus(window, false))
        return false;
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
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// One piece of input (a burst of notches, or one notch or key) and the wait for the window to
// settle; moved tells whether it moved.
template <typename Play>
bool PlayAndSettle(unsigned long window, const RECT& area, Play play, bool& moved, bool burst = false)
{
    snap::x11::WatchPixels& again = KeptPixels<Kept::Again>();
    snap::x11::WatchPixels& before = g_settled;
    RECT& shown = g_shown;
    // The server reports every drawing only while this waits for them.
    struct StopReports
    {
        ~StopReports() { snap::x11::StopScreenDamageReports(); }
    } stop;
    if (!ReadChanges(area, shown, before))
        return false;
    // A window still repainting (what covered it has just gone) is waited for first; one that
    // settled after our input a moment ago has had nothing drawn over it since but our own
    // pixels, which it does not repaint.
    const Clock::time_point start = Clock::now();
    const Clock::time_point settled = g_habits[window].settledAt;
    if (settled == Clock::time_point{} || Since(settled) >= kRecentMs)
        while (ReadScreen(area, again) && !SamePicture(again, before) && Since(start) < kMaxSettleMs)
        {
            before.swap(again);
            std::this_thread::sleep_for(std::chrono::milliseconds(kMinQuietMs));
        }
    if (!play())
        return false;
    g_stillAt = Clock::time_point{};
    moved = Settle(window, area, before, burst);
    if (!moved)
        g_stillAt = Clock::now();
    shown = area;
    g_settledAt = snap::x11::ScreenDamageWatched() ? Clock::now() : Clock::time_point{};
    g_settleEndedAt = Clock::now();
    g_settleArea = area;
    return true;
}

// Gives the window the keyboard focus for the keys that scroll it, and lets it keep the focus:
// the user picked it. A window draws anew when the focus comes (a terminal its cursor), and a
// late page taken for that drawing's answer to the key ended a capture before the page came;
// so the focus comes before the first key, and the window is let settle from it.
bool FocusForKeys(unsigned long window, const RECT& area)
{
    if (HasFocus(window, false))
        return true;
    bool drew = false;
    const auto give = [&]
    {
        HasFocus(window, true);
        return true;
    };
    return PlayAndSettle(window, area, give, drew) && HasFocus(window, false);
}

// One page key, with the focus given first, and the wait for the window to settle.
bool PageAndSettle(unsigned long window, const RECT& area, bool down, bool& moved)
{
    const WORD page = down ? WORD(VK_NEXT) : WORD(VK_PRIOR);
    return FocusForKeys(window, area) && PlayAndSettle(
                                             window, area, [&] { return PlayKeys(window, {page}); }, moved);
}

bool ReachEnd(unsigned long window, const RECT& area, bool down, bool& movedAtAll);

bool ScrollToEnd(unsigned long window, const RECT& area, bool down, bool& movedAtAll)
{
    Habits& habits = g_habits[window];
    movedAtAll = false;
    // Asked again right after our input took the window there (SB_THUMBPOSITION at 0, then
    // SB_TOP): it is there, and the no-move wait that tells it is not paid twice.
    const int end = down ? 1 : -1;
    if (habits.atEnd == end && Since(habits.endAt) < kRecentMs)
        return true;
    habits.atEnd = 0;
    const bool reached = ReachEnd(window, area, down, movedAtAll);
    if (reached)
    {
        habits.atEnd = end;
        habits.endAt = Clock::now();
    }
    return reached;
}

// The pixels of the area as one number, equal for equal pictures.
uint64_t Fingerprint(const std::vector<uint32_t>& pixels)
{
    // Four hashes of every fourth pixel, which the processor works at side by side instead of
    // each multiplication waiting for the one before.
    constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t h0 = 14695981039346656037ull, h1 = h0, h2 = h0, h3 = h0;
    const uint32_t* p = pixels.data();
    size_t i = 0;
    for (; i + 4 <= pixels.size(); i += 4)
    {
        h0 = (h0 ^ (p[i] & 0xFFFFFFu)) * kPrime;
        h1 = (h1 ^ (p[i + 1] & 0xFFFFFFu)) * kPrime;
        h2 = (h2 ^ (p[i + 2] & 0xFFFFFFu)) * kPrime;
        h3 = (h3 ^ (p[i + 3] & 0xFFFFFFu)) * kPrime;
    }
    for (; i < pixels.size(); ++i)
        h0 = (h0 ^ (p[i] & 0xFFFFFFu)) * kPrime;
    return (((h0 ^ h1) * kPrime ^ h2) * kPrime ^ h3) * kPrime;
}

// Waits until the area has not changed for the longest quiet time, or kMaxSettleMs: what the
// last notches past an end set going (GTK 4's edge glow fades for half a second) must not be
// taken for the movement of the next notch.
void WaitUntilStill(const RECT& area)
{
    static std::vector<uint32_t> last, now;
    if (!ReadScreen(area, last))
        return;
    const Clock::time_point start = Clock::now();
    Clock::time_point changedAt = start;
    while (Since(changedAt) < kMaxQuietMs && Since(start) < kMaxSettleMs)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(kMinQuietMs));
        if (!ReadScreen(area, now))
            return;
        if (now != last)
        {
            last.swap(now);
            changedAt = Clock::now();
        }
    }
}

// Plays one piece of input after another until the content stops moving. Going one way, the
// content never shows again what it showed before: a picture seen earlier on the way is a part
// of the view that changes by itself (a blinking caret, an edge that glows at each notch past
// the end) and not the content moving. Seen again from before the first input, nothing moved
// at all.
template <typename Play>
bool PlayWhileMoving(unsigned long window, const RECT& area, Play play, bool burst, bool& movedAtAll)
{
    static std::vector<uint32_t> shown;
    std::vector<uint64_t> seen;
    if (ReadScreen(area, shown))
        seen.push_back(Fingerprint(shown));
    for (int piece = 0; piece < kMaxBursts; ++piece)
    {
        bool moved = false;
        if (!PlayAndSettle(window, area, play, moved, burst))
            return false;
        if (!moved)
            break;
        if (ReadScreen(area, shown))
        {
            const uint64_t now = Fingerprint(shown);
            const auto again = std::find(seen.begin(), seen.end(), now);
            if (again != seen.end())
            {
                movedAtAll = movedAtAll && again != seen.begin();
                WaitUntilStill(area);
                break;
            }
            seen.push_back(now);
        }
        movedAtAll = true;
    }
    return true;
}

bool ReachEnd(unsigned long window, const RECT& area, bool down, bool& movedAtAll)
{
    Habits& habits = g_habits[window];
    if (!PlayWhileMoving(
            window, area, [&] { return PlayWheel(area, down ? kTopBurst : -kTopBurst); }, true, movedAtAll))
        return false;
    habits.wheelMoves = habits.wheelMoves || movedAtAll;
    // The keys only for a window that the wheel does not move: a terminal, for one, takes a
    // key as a reason to show its end. Paged, as a person pages there: a program inside a
    // terminal reads a key such as Ctrl+Home as a command of its own (less shows its help).
    if (movedAtAll || habits.wheelMoves)
        return true;
    const WORD page = down ? WORD(VK_NEXT) : WORD(VK_PRIOR);
    return FocusForKeys(window, area) &&
           PlayWhileMoving(
               window, area, [&] { return PlayKeys(window, {page}); }, false, movedAtAll);
}

bool ScrollLine(unsigned long window, const RECT& area, bool down, bool& moved)
{
    Habits& habits = g_habits[window];
    if (habits.keysInstead)
        return PageAndSettle(window, area, down, moved);
    if (!PlayAndSettle(
            window, area, [&] { return PlayWheel(area, down ? 1 : -1); }, moved))
        return false;
    if (moved)
    {
        habits.wheelMoves = true;
        return true;
    }
    // A window that the wheel has never moved may take the keys; Page Up only once Page Down
    // was seen to move it: a window at the start of its content takes Page Up as it likes
    // (GTK's text view jumps to its cursor).
    if (habits.wheelMoves || !down)
        return true;
    if (!PageAndSettle(window, area, down, moved))
        return false;
    habits.keysInstead = moved;
    return true;
}
} // namespace

namespace snap::x11
{
bool CanScrollForeignWindow(unsigned long window)
{
    ForeignWindowFacts facts;
    return HasXTest() && GetForeignWindowFacts(window, facts) && facts.viewable;
}

bool SettledWithoutChange(const RECT& r)
{
    return Clock::now() - g_stillAt < kStillJustNow && Inside(r, g_shown);
}

bool SettledJustNow(const RECT& r)
{
    return Clock::now() - g_settleEndedAt < kSettledJustNow && Inside(r, g_settleArea);
}

bool ReadSettledPixels(const RECT& r, uint32_t* pixels)
{
    const RECT area = g_shown;
    if (IsRectEmpty(&area) || !ScreenDamageWatched() || !Inside(r, area))
        return false;
    const RECT ownDrawing = OwnScreenDrawing();
    const bool straightAfter =
        Clock::now() - std::exchange(g_settledAt, Clock::time_point{}) < kStraightAfter &&
        IsRectEmpty(&ownDrawing);
    if (!straightAfter)
    {
        const bool read = ReadChanges(area, g_shown, g_settled);
        // Only a settle waits for every drawing.
        StopScreenDamageReports();
        if (!read)
            return false;
        g_shown = area;
    }
    const int w = area.right - area.left, partW = r.right - r.left;
    // The settle's own read kept the server's fourth bytes.
    for (int y = r.top; y < r.bottom; ++y)
        snap::gdi::CopyWithoutFourthBytes(
            &g_settled[size_t(y - area.top) * size_t(w) + size_t(r.left - area.left)],
            &pixels[size_t(y - r.top) * size_t(partW)], size_t(partW));
    return true;
}

bool ScrollForeignWindow(unsigned long window, WORD code, int position, bool* moved)
{
    bool movedHere = false;
    RECT area{};
    bool ok = false;
    // Our own windows that were just taken away must be gone from the screen before input
    // goes where they were.
    snap::detail::SyncWxDisplay();
    const bool toTop = code == SB_TOP || (code == SB_THUMBPOSITION && position == 0);
    // Any other input may take the window from the end that our last one left it at.
    if (!toTop && code != SB_BOTTOM && code != SB_ENDSCROLL)
        g_habits[window].atEnd = 0;
    if (code == SB_ENDSCROLL)
        ok = true;
    else if (!HasXTest() || !ViewableClientArea(window, area))
        ok = false;
    else if (code == SB_LINEDOWN || code == SB_LINEUP)
        ok = ScrollLine(window, area, code == SB_LINEDOWN, movedHere);
    else if (code == SB_PAGEDOWN || code == SB_PAGEUP)
        ok = PageAndSettle(window, area, code == SB_PAGEDOWN, movedHere);
    else if (toTop)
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
