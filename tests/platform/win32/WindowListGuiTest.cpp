// Window lists over a fixture tree of another client's windows, under Xvfb with openbox:
//
//   B  (420,120) 200x200, raised last: on top of everything
//   A  (100,100) 300x200, class "FixtureTop"
//      A1 (10,10) 100x50     A1a (5,5) 20x20 inside A1
//      A2 (250,150) 100x100  partly outside A, partly under B
//      A3 (50,100) 50x50     not mapped
//   D  (0,0) 10x10 top-level, not mapped
//   C  a window that openbox manages, far from the others
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Monitor.h"
#include "platform/win32/display/WindowList.h"
#include "platform/win32/display/detail/ForeignWindowFacts.h"
#include "tests/support/RectPrint.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ForeignWindows.h"

namespace
{
// The buffer starts zeroed, so a window without a title, or one that is gone, gives an empty
// string. Longer titles are cut to 127 characters.
std::wstring Title(HWND window)
{
    wchar_t buffer[128] = {};
    GetWindowTextW(window, buffer, 128);
    return buffer;
}

// The titles of the windows, leaving out those that are not the fixture's (openbox has
// windows of its own).
std::vector<std::wstring> Titles(const std::vector<HWND>& windows)
{
    // A title has to stand in this table to get through, and the order of the input is kept, so
    // the result can be compared with an expected stacking order.
    static const std::wstring ours[] = {L"A \u00fc", L"A1",       L"A1a", L"A2",
                                        L"A3",       L"B \u00e9", L"D",   L"Managed"};
    std::vector<std::wstring> result;
    for (HWND w : windows)
        if (const std::wstring t = Title(w); std::find(std::begin(ours), std::end(ours), t) != std::end(ours))
            result.push_back(t);
    return result;
}

// Enumeration callback: the LPARAM carries the address of the caller's vector, and returning TRUE
// asks for the next window.
BOOL Collect(HWND window, LPARAM data)
{
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevel()
{
    std::vector<HWND> list;
    EXPECT_TRUE(EnumWindows(Collect, reinterpret_cast<LPARAM>(&list)));
    return list;
}

// The result of the call is left unchecked, so a window that no longer exists simply gives an
// empty list; the test that destroys a window relies on this.
std::vector<HWND> Descendants(HWND parent)
{
    std::vector<HWND> list;
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&list));
    return list;
}

// Looks at each top-level window and then at its whole subtree, and returns the first match, so
// titles have to be unique. Every call enumerates afresh and sees the windows as they are now.
// Returns null when nothing matches.
HWND Find(const std::wstring& title)
{
    for (HWND w : TopLevel())
    {
        if (Title(w) == title)
            return w;
        for (HWND child : Descendants(w))
            if (Title(child) == title)
                return child;
    }
    return nullptr;
}

// Builds the window tree drawn at the top of the file anew for each test, through a separate X
// client. Tests change it with Xlib calls on that client's connection and look at the result
// through the Win32 calls.
class WindowTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // connection without checking it.
        ASSERT_NE(x.Connection(), nullptr) << "run under the X11 fixture";
        a = x.Make(0, 100, 100, 300, 200, "A \xc3\xbc"); // "A ü"
        x.SetClass(a, "fixture", "FixtureTop");
        x.Make(a, 10, 10, 100, 50, "A1");
        // A1 is looked up on the server as child 0 of A. It is the only child at this point, and
        // it keeps index 0 afterwards because later siblings are stacked above it.
        x.Make(Child(a, 0), 5, 5, 20, 20, "A1a");
        x.Make(a, 250, 150, 100, 100, "A2");
        x.Make(a, 50, 100, 50, 50, "A3", false);
        x.Make(0, 0, 0, 10, 10, "D", false);
        // Created last, so it lies on top of A. The name is set separately as a single Latin-1
        // byte, E9, which is not valid UTF-8 by itself, so both name encodings are covered.
        b = x.Make(0, 420, 120, 200, 200, "");
        x.SetLatin1Name(b, "B \xe9"); // "B é" in Latin-1
    }

    // XQueryTree lists children from bottom to top, so index 0 is the lowest. A failed query
    // leaves the count at 0, and that or an index past the end gives 0 instead of a window.
    Window Child(Window parent, int index)
    {
        Window root = 0, up = 0, *list = nullptr;
        unsigned int count = 0;
        XQueryTree(x.Connection(), parent, &root, &up, &list, &count);
        const Window w = static_cast<unsigned>(index) < count ? list[index] : 0;
        // The list is allocated by Xlib and has to be freed here; it is null when there are no
        // children.
        if (list)
            XFree(list);
        return w;
    }

    snaptest::ForeignWindows x;
    Window a = 0, b = 0;
};
} // namespace

TEST_F(WindowTree, TopLevelWindowsComeTopmostFirstWithHiddenOnesIncluded)
{
    const std::vector<std::wstring> titles = Titles(TopLevel());
    // The reverse of the order of creation, since a new window goes on top. D was never mapped but
    // still has its place in the stack.
    const std::vector<std::wstring> expected{L"B \u00e9", L"D", L"A \u00fc"};
    EXPECT_EQ(titles, expected);

    const HWND hidden = Find(L"D");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(IsWindowVisible(Find(L"B \u00e9")));
    EXPECT_EQ(GetParent(Find(L"A \u00fc")), nullptr);
    // The same window keeps its handle.
    EXPECT_EQ(Find(L"A \u00fc"), Find(L"A \u00fc"));
}

TEST_F(WindowTree, DescendantsComeEachFollowedByItsOwnTopChildFirst)
{
    const HWND top = Find(L"A \u00fc");
    ASSERT_NE(top, nullptr);
    // Siblings come newest first, and each window is followed by its own subtree before the next
    // sibling: A1a comes straight after A1.
    const std::vector<std::wstring> expected{L"A3", L"A2", L"A1", L"A1a"};
    EXPECT_EQ(Titles(Descendants(top)), expected);

    const HWND a1 = Find(L"A1");
    EXPECT_EQ(GetParent(a1), top);
    EXPECT_EQ(GetParent(Find(L"A1a")), a1);
    EXPECT_FALSE(IsWindowVisible(Find(L"A3")));
    EXPECT_TRUE(IsWindowVisible(Find(L"A1a")));

    // A callback that stops ends the enumeration at once.
    int calls = 0;
    // The callback counts its calls and returns FALSE on the first, so a count above 1 would mean
    // the walk went on after being told to stop.
    EnumChildWindows(
        top,
        [](HWND, LPARAM data) -> BOOL
        {
            ++*reinterpret_cast<int*>(data);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&calls));
    EXPECT_EQ(calls, 1);
}

TEST_F(WindowTree, RectanglesAreScreenCoordinatesAndChildrenAreNotClippedByTheLayer)
{
    RECT r{};
    ASSERT_TRUE(GetWindowRect(Find(L"A \u00fc"), &r));
    // Right and bottom are exclusive: 100 + 300 and 100 + 200.
    EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
    // A2 reaches out of A: the whole rectangle comes back; clipping is the caller's.
    ASSERT_TRUE(GetWindowRect(Find(L"A2"), &r));
    // A's origin plus A2's offset is (350, 250), and its size of 100 takes it to 450, past A's
    // right edge at 400.
    EXPECT_EQ(r, (RECT{350, 250, 450, 350}));
    ASSERT_TRUE(GetWindowRect(Find(L"A1a"), &r));
    // Offsets add up through both parents: 100 + 10 + 5 is 115, and 20 more gives 135.
    EXPECT_EQ(r, (RECT{115, 115, 135, 135}));
    ASSERT_TRUE(GetClientRect(Find(L"A1"), &r));
    // A client rectangle has no position of its own, so it starts at 0, 0.
    EXPECT_EQ(r, (RECT{0, 0, 100, 50}));
}

TEST_F(WindowTree, PointLookupsFindTheInnermostVisibleWindow)
{
    struct Case
    {
        POINT pt;
        const wchar_t* expected; // nullptr: no window
    };
    // On screen A1 covers 110 to 210 across and 110 to 160 down, and A1a starts at 115, so 116
    // hits the inner window and 114 the outer one. (399, 299) is the last pixel inside A. At (400,
    // 300) A2's rectangle goes on, but A no longer shows it, so no window is found.
    const Case cases[] = {
        {{116, 116}, L"A1a"},      {{114, 114}, L"A1"},       // in A1 beside A1a
        {{105, 105}, L"A \u00fc"}, {{151, 201}, L"A \u00fc"}, // over the unmapped A3
        {{360, 260}, L"A2"},       {{430, 260}, L"B \u00e9"}, // A2's part under B
        {{360, 320}, nullptr},                                // A2's part outside its parent A
        {{399, 299}, L"A2"},       {{400, 300}, nullptr},
    };
    for (const Case& c : cases)
    {
        const HWND found = WindowFromPoint(c.pt);
        // A null result is turned into a marker text, so a wrong hit prints the title of the
        // window found.
        EXPECT_EQ(found ? Title(found) : L"(none)", c.expected ? c.expected : L"(none)") << c.pt;
    }
}

TEST_F(WindowTree, ChildFromPointTakesImmediateChildrenInClientCoordinates)
{
    const HWND top = Find(L"A \u00fc");
    struct Case
    {
        POINT pt;
        UINT flags;
        const wchar_t* expected;
    };
    // Points count from A's own corner. (55, 105) lies in the unmapped A3, which is found unless
    // the flag skips invisible windows; then A itself answers. A point in A but in no child also
    // gives A, while one outside A, such as its exclusive corner (300, 200), gives null.
    const Case cases[] = {
        {{16, 16}, CWP_ALL, L"A1"}, // over A1a, but only children count
        {{200, 20}, CWP_ALL, L"A \u00fc"},
        {{55, 105}, CWP_ALL, L"A3"},
        {{55, 105}, CWP_SKIPINVISIBLE, L"A \u00fc"},
        {{-5, -5}, CWP_ALL, nullptr},
        {{300, 200}, CWP_ALL, nullptr},
    };
    for (const Case& c : cases)
    {
        const HWND found = ChildWindowFromPointEx(top, c.pt, c.flags);
        EXPECT_EQ(found ? Title(found) : L"(none)", c.expected ? c.expected : L"(none)")
            << c.pt << " flags " << c.flags;
    }
}

TEST_F(WindowTree, ClassAndTitleOfAnotherProgramsWindow)
{
    wchar_t buffer[64];
    // The result is the number of characters without the terminator.
    EXPECT_EQ(GetClassNameW(Find(L"A \u00fc"), buffer, 64), 10);
    EXPECT_EQ(std::wstring(buffer), L"FixtureTop");
    // A buffer of 4 holds three characters and the terminator, and the result counts what was
    // copied.
    EXPECT_EQ(GetClassNameW(Find(L"A \u00fc"), buffer, 4), 3);
    EXPECT_EQ(std::wstring(buffer), L"Fix");
    // A1 was given no class, which reads as length 0.
    EXPECT_EQ(GetClassNameW(Find(L"A1"), buffer, 64), 0);
    // Counts characters, not bytes: the name is four bytes in UTF-8 but three characters.
    EXPECT_EQ(GetWindowTextLengthW(Find(L"A \u00fc")), 3);
}

TEST_F(WindowTree, AnotherProgramsWindowCannotBeDrivenAndMayVanish)
{
    const HWND top = Find(L"B \u00e9");
    ASSERT_NE(top, nullptr);
    // Each call that would close, move or focus a window of another client has to be refused, and
    // the IsWindow check after them shows that the window outlived them.
    EXPECT_FALSE(PostMessageW(top, WM_CLOSE, 0, 0));
    EXPECT_EQ(SendMessageW(top, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_FALSE(SetWindowPos(top, nullptr, 0, 0, 10, 10, SWP_NOZORDER));
    EXPECT_EQ(SetFocus(top), nullptr);
    EXPECT_TRUE(IsWindow(top));

    XDestroyWindow(x.Connection(), b);
    // Waits until the server has carried out the destruction; without it the checks below could
    // still find the window.
    XSync(x.Connection(), False);
    EXPECT_FALSE(IsWindow(top));
    RECT r{};
    EXPECT_FALSE(GetWindowRect(top, &r));
    EXPECT_FALSE(IsWindowVisible(top));
    EXPECT_TRUE(Descendants(top).empty());
    EXPECT_EQ(GetWindowTextLengthW(top), 0);
}

TEST_F(WindowTree, AManagedWindowIsItsClientWithTheFrameInItsRectangle)
{
    // The client area is 200x100 at creation; the window manager adds its frame around that.
    const Window client = x.Make(0, 700, 500, 200, 100, "Managed", true, true);
    ASSERT_TRUE(x.WaitManaged(client)) << "openbox did not manage the window";
    long extents[4] = {};
    ASSERT_TRUE(x.FrameExtents(client, extents));

    const HWND managed = Find(L"Managed");
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(GetParent(managed), nullptr);
    // Listed once, as the client, not as openbox's frame around it.
    const std::vector<std::wstring> titles = Titles(TopLevel());
    // The window manager puts the client inside a frame window of its own, so a plain walk over
    // the root's children would meet the frame and not the client.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), L"Managed"), 1);
    RECT outer{}, inner{};
    ASSERT_TRUE(GetWindowRect(managed, &outer));
    ASSERT_TRUE(GetClientRect(managed, &inner));
    EXPECT_EQ(inner, (RECT{0, 0, 200, 100}));
    // The extents come as left, right, top, bottom. The outer size is the client size plus both
    // sides, while the client rectangle above stays at 200x100.
    EXPECT_EQ(outer.right - outer.left, 200 + extents[0] + extents[1]);
    EXPECT_EQ(outer.bottom - outer.top, 100 + extents[2] + extents[3]);
    // The title bar belongs to the window, as on Windows.
    EXPECT_EQ(WindowFromPoint(POINT{outer.left + 30, outer.top + 2}), managed);
    EXPECT_NE(MonitorFromWindow(managed, MONITOR_DEFAULTTONULL), nullptr);
}

TEST_F(WindowTree, FrameExtentsBeyondAnyScreenAreNoFrame)
{
    // Any client may write the property; a window manager's frame is never this wide.
    const Window w = x.Make(0, 300, 400, 120, 80, "Extents");
    Display* d = x.Connection();
    // WM_STATE is the property a window manager sets on the windows it manages; here the test
    // writes it itself. Xlib takes format 32 data as an array of long, even where long has 64
    // bits.
    const long state[2] = {1, 0}; // NormalState, no icon
    XChangeProperty(d, w, XInternAtom(d, "WM_STATE", False), XInternAtom(d, "WM_STATE", False), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(state), 2);
    const HWND window = Find(L"Extents");
    ASSERT_NE(window, nullptr);
    // The first row is a believable frame: 300 - 4 is 296, 400 - 20 is 380, 420 + 6 is 426 and 480
    // + 2 is 482. In the others one value out of range is enough to drop all four, and the plain
    // window rectangle comes back.
    const struct
    {
        long extents[4]; // left, right, top, bottom
        RECT expected;
    } cases[] = {
        {{4, 6, 20, 2}, RECT{296, 380, 426, 482}},
        {{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, RECT{300, 400, 420, 480}},
        {{0xFFFFFFFF, 4, 4, 4}, RECT{300, 400, 420, 480}},
        {{4, 4, 4, 40000}, RECT{300, 400, 420, 480}},
    };
    for (const auto& c : cases)
    {
        XChangeProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(c.extents), 4);
        // Makes sure the server holds the new property before the rectangle is asked for on the
        // other connection.
        XSync(d, False);
        RECT outer{};
        ASSERT_TRUE(GetWindowRect(window, &outer));
        EXPECT_EQ(outer, c.expected) << c.extents[0] << " " << c.extents[1] << " " << c.extents[2] << " "
                                     << c.extents[3];
    }
}

TEST_F(WindowTree, AnotherProgramsWindowIsResizedInItsPlaceWithinItsHints)
{
    Display* d = x.Connection();
    const Window lower = x.Make(0, 300, 300, 220, 120, "Lower", true, true);
    XSizeHints hints{};
    // The flags say which fields of the hints count, so only the minimum size applies to this
    // window.
    hints.flags = PMinSize;
    hints.min_width = 150;
    hints.min_height = 90;
    XSetWMNormalHints(d, lower, &hints);
    const Window fixed = x.Make(0, 320, 320, 100, 60, "Fixed", true, true);
    // Equal minimum and maximum sizes make the window fixed, which has to show below as a missing
    // WS_THICKFRAME.
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = 100;
    hints.min_height = hints.max_height = 60;
    XSetWMNormalHints(d, fixed, &hints);
    XFlush(d);
    ASSERT_TRUE(x.WaitManaged(lower));
    ASSERT_TRUE(x.WaitManaged(fixed));

    const HWND resizable = Find(L"Lower"), fixedSize = Find(L"Fixed");
    ASSERT_NE(resizable, nullptr);
    ASSERT_NE(fixedSize, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(resizable, GWL_STYLE) & WS_THICKFRAME, LONG_PTR(WS_THICKFRAME));
    EXPECT_EQ(GetWindowLongPtrW(fixedSize, GWL_STYLE) & WS_THICKFRAME, 0);

    // The frame is the window manager's, and it answers in its own time: sizes are waited for.
    long extents[4] = {};
    ASSERT_TRUE(x.FrameExtents(lower, extents));
    const int frameW = int(extents[0] + extents[1]), frameH = int(extents[2] + extents[3]);
    // Polls every 50 ms for up to 3 seconds and returns without a verdict either way. The caller's
    // rectangle keeps the last reading, so the checks after the call report a size that never
    // came.
    auto waitForSize = [&](RECT& r, int width, int height)
    {
        for (int waited = 0; waited < 3000; waited += 50)
        {
            if (GetWindowRect(resizable, &r) && r.right - r.left == width && r.bottom - r.top == height)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    RECT before{};
    // The starting rectangle is taken only once the frame is on, since the later checks compare
    // left and top with it.
    waitForSize(before, 220 + frameW, 120 + frameH);
    ASSERT_EQ(before.right - before.left, 220 + frameW);
    const std::vector<std::wstring> order = Titles(TopLevel());
    // The sizes passed are outer sizes, frame included. The second row asks for a 20x10 client
    // area, which the minimum size raises to 150x90. Each row ends at a new size, so the wait
    // cannot be satisfied by the size before it.
    const struct
    {
        int width, height, expectedClientW, expectedClientH;
    } cases[] = {
        {frameW + 300, frameH + 200, 300, 200}, {frameW + 20, frameH + 10, 150, 90}, // below the minimum
    };
    for (const auto& c : cases)
    {
        // The two flags make the call ignore the 0, 0 position and the null window to insert
        // after, so only the size changes.
        ASSERT_TRUE(SetWindowPos(resizable, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER));
        RECT after{};
        waitForSize(after, c.expectedClientW + frameW, c.expectedClientH + frameH);
        EXPECT_EQ(after.right - after.left, c.expectedClientW + frameW) << c.width;
        EXPECT_EQ(after.bottom - after.top, c.expectedClientH + frameH) << c.height;
        EXPECT_EQ(after.left, before.left) << "kept its place";
        EXPECT_EQ(after.top, before.top);
    }
    EXPECT_EQ(Titles(TopLevel()), order) << "kept its place in the stacking order";
    // Without SWP_NOZORDER the call also asks for a new stacking place, which is refused with its
    // own error.
    EXPECT_FALSE(SetWindowPos(resizable, HWND_TOPMOST, 0, 0, 10, 10, SWP_NOMOVE));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// What the scrolling of another program's window keeps of it between notches follows the
// window's changes as the server reports them: the window or an ancestor moved, resized,
// unmapped, a property of ours published or taken back, the window destroyed.
TEST_F(WindowTree, ForeignWindowFactsFollowTheChangesOfTheWindowAndItsAncestors)
{
    Display* d = x.Connection();
    // A1 is the lowest child of A, and A1a the only child of A1. The test watches A1a, so changes
    // to either parent must reach it too.
    const Window a1 = Child(a, 0), a1a = Child(a1, 0);
    ASSERT_NE(a1a, 0u);
    const Atom style = XInternAtom(d, "_SNAP_WINDOW_STYLE", False);
    const long vscroll = 0x00200000;
    // One change, with the facts expected after it: whether the window is viewable, whether it
    // publishes a scroll bar style, and its area on screen.
    struct Case
    {
        const char* change;
        std::function<void()> make;
        bool viewable, published;
        RECT area;
    };
    // The rows build on one another and cannot be reordered. A moved to (150, 90) puts A1a at 150
    // + 10 + 5 = 165 and 90 + 10 + 5 = 105; A1 moved to (20, 30) then makes that 175 and 125.
    // Unmapping A leaves A1a mapped but not viewable, and its area stays as it was.
    const Case cases[] = {
        {"none", [] {}, true, false, {115, 115, 135, 135}},
        {"top-level moved", [&] { XMoveWindow(d, a, 150, 90); }, true, false, {165, 105, 185, 125}},
        {"parent moved", [&] { XMoveWindow(d, a1, 20, 30); }, true, false, {175, 125, 195, 145}},
        {"resized", [&] { XResizeWindow(d, a1a, 30, 25); }, true, false, {175, 125, 205, 150}},
        {"style published",
         [&]
         {
             XChangeProperty(d, a1a, style, XA_CARDINAL, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(&vscroll), 1);
         },
         true,
         true,
         {175, 125, 205, 150}},
        {"style taken back", [&] { XDeleteProperty(d, a1a, style); }, true, false, {175, 125, 205, 150}},
        {"top-level unmapped", [&] { XUnmapWindow(d, a); }, false, false, {175, 125, 205, 150}},
        {"top-level mapped again", [&] { XMapWindow(d, a); }, true, false, {175, 125, 205, 150}},
    };
    const unsigned long window = a1a;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        // Asked first, so that the change comes to facts already known.
        snap::x11::ForeignWindowFacts facts;
        ASSERT_TRUE(snap::x11::GetForeignWindowFacts(window, facts));
        c.make();
        XSync(d, False);
        // The report travels on a connection of the layer's own: it is let arrive.
        bool seen = false;
        // Up to 200 tries 5 ms apart, about a second, and the wait ends as soon as the facts
        // match.
        for (int tries = 0; tries < 200 && !seen; ++tries)
        {
            ASSERT_TRUE(snap::x11::GetForeignWindowFacts(window, facts));
            const RECT area{facts.origin.x, facts.origin.y, facts.origin.x + facts.size.cx,
                            facts.origin.y + facts.size.cy};
            // All three facts have to match in the same reading, so a half-updated state does not
            // count as arrived.
            seen = facts.viewable == c.viewable && facts.publishesScrollBar == c.published && area == c.area;
            if (!seen)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // On a timeout the message shows the last facts read, which tells which of them did not
        // follow.
        EXPECT_TRUE(seen) << "viewable " << facts.viewable << ", published " << facts.publishesScrollBar
                          << ", area at " << facts.origin.x << "," << facts.origin.y << " of "
                          << facts.size.cx << "x" << facts.size.cy;
    }
    XDestroyWindow(d, a1a);
    XSync(d, False);
    // The news of the destruction arrives late in the same way, so it is polled for too. Here
    // success is the call returning false, meaning that nothing is kept for the window any more.
    bool gone = false;
    for (int tries = 0; tries < 200 && !gone; ++tries)
    {
        snap::x11::ForeignWindowFacts facts;
        gone = !snap::x11::GetForeignWindowFacts(window, facts);
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(gone) << "a destroyed window still has facts";
}
