/*
 * Table tests for the arithmetic behind a scrolling image view: which bars are needed and where
 * the image lies, which position a scroll code leads to, and how large the window should be. The
 * results of the layout feed the scrolling, since an axis's range, line and page are handed on to
 * ScrollPosition, so both sides must agree on what a page means. All calls take plain numbers; no
 * window is made and the tests share nothing but constants.
 */
#include "previewer/ScrollLayout.h"
#include "platform/win32/display/ScrollBar.h"

#include <gtest/gtest.h>

namespace
{
// cx is the width a vertical bar takes and cy the height a horizontal one takes, so 400x300 with
// both bars leaves 385x285.
constexpr SIZE kBar{15, 15};

struct LayoutCase
{
    const char* what;
    // The client area as the bars marked as shown have left it: with both shown, 385x285 stands
    // for a full space of 400x300.
    SIZE client;
    bool shownHorz, shownVert;
    SIZE image;
    bool needsHorz, needsVert;
    // An axis that fits is centred, as in (400 - 100) / 2 = 150; one that scrolls runs from 0 to
    // the visible size. Right and bottom are exclusive.
    RECT rect;
    // Range is the image's size, line a hundredth of it rounded down, page the visible size plus
    // 1; an axis without a bar has 0 for all three. The extra 1 makes the last position, range -
    // page + 1, equal to image minus visible size: 1000 - 401 + 1 = 600.
    int horzRange, horzLine, horzPage, vertRange, vertLine, vertPage;
};

// A bar on one axis takes space from the other and so moves the centring too: for 1000x100 the
// horizontal bar leaves 285 of 300 rows, and the top is (285 - 100) / 2 = 92 instead of 100. The
// pair 500x285 and 500x290 pins the edge at which that loss calls for the second bar.
const LayoutCase kLayouts[] = {
    {"smaller: centred, no bars",
     {400, 300},
     false,
     false,
     {100, 50},
     false,
     false,
     {150, 125, 250, 175},
     0,
     0,
     0,
     0,
     0,
     0},
    {"odd margins round down",
     {101, 100},
     false,
     false,
     {50, 51},
     false,
     false,
     {25, 24, 75, 75},
     0,
     0,
     0,
     0,
     0,
     0},
    {"exactly the client: no bars",
     {400, 300},
     false,
     false,
     {400, 300},
     false,
     false,
     {0, 0, 400, 300},
     0,
     0,
     0,
     0,
     0,
     0},
    {"empty image", {59, 59}, false, false, {0, 0}, false, false, {29, 29, 29, 29}, 0, 0, 0, 0, 0, 0},
    {"wider only",
     {400, 300},
     false,
     false,
     {1000, 100},
     true,
     false,
     {0, 92, 400, 192},
     1000,
     10,
     401,
     0,
     0,
     0},
    {"taller only, line step at least 1",
     {400, 300},
     false,
     false,
     {50, 350},
     false,
     true,
     {167, 0, 217, 300},
     0,
     0,
     0,
     350,
     3,
     301},
    {"both larger",
     {400, 300},
     false,
     false,
     {16000, 16000},
     true,
     true,
     {0, 0, 385, 285},
     16000,
     160,
     386,
     16000,
     160,
     286},
    // The vertical bar leaves too little width: the horizontal one follows.
    {"slightly wider than the client less a bar",
     {400, 300},
     false,
     false,
     {390, 350},
     true,
     true,
     {0, 0, 385, 285},
     390,
     3,
     386,
     350,
     3,
     286},
    // The horizontal bar alone forces the vertical one.
    {"horizontal bar forces the vertical",
     {400, 300},
     false,
     false,
     {500, 290},
     true,
     true,
     {0, 0, 385, 285},
     500,
     5,
     386,
     290,
     2,
     286},
    {"height fits beside a horizontal bar",
     {400, 300},
     false,
     false,
     {500, 285},
     true,
     false,
     {0, 0, 400, 285},
     500,
     5,
     401,
     0,
     0,
     0},
    // After a resize the client lacks the bars still shown; their space counts again.
    {"no stray bar after growing",
     {385, 285},
     true,
     true,
     {395, 295},
     false,
     false,
     {2, 2, 397, 297},
     0,
     0,
     0,
     0,
     0,
     0},
    {"one bar stays after growing",
     {385, 285},
     true,
     true,
     {800, 280},
     true,
     false,
     {0, 2, 400, 282},
     800,
     8,
     401,
     0,
     0,
     0},
    {"shown bar stays when still needed",
     {400, 285},
     true,
     false,
     {800, 100},
     true,
     false,
     {0, 92, 400, 192},
     800,
     8,
     401,
     0,
     0,
     0},
};

TEST(ScrollLayoutTest, BarsRangesStepsPagesAndPlacement)
{
    for (const LayoutCase& c : kLayouts)
    {
        // The checks below go on after a failure and all share the same source lines, so the trace
        // is what tells the rows apart.
        SCOPED_TRACE(c.what);
        const ScrollLayout l = ComputeScrollLayout(c.client, c.shownHorz, c.shownVert, c.image, kBar);
        EXPECT_EQ(l.needsHorz, c.needsHorz);
        EXPECT_EQ(l.needsVert, c.needsVert);
        EXPECT_EQ(l.image.left, c.rect.left);
        EXPECT_EQ(l.image.top, c.rect.top);
        EXPECT_EQ(l.image.right, c.rect.right);
        EXPECT_EQ(l.image.bottom, c.rect.bottom);
        EXPECT_EQ(l.horzRange, c.horzRange);
        EXPECT_EQ(l.horzLine, c.horzLine);
        EXPECT_EQ(l.horzPage, c.horzPage);
        EXPECT_EQ(l.vertRange, c.vertRange);
        EXPECT_EQ(l.vertLine, c.vertLine);
        EXPECT_EQ(l.vertPage, c.vertPage);
    }
}

// Whichever bars are shown when the size handler runs, the same client area gives the same
// layout: the bars settle after one pass instead of flipping.
TEST(ScrollLayoutTest, LayoutDoesNotDependOnTheBarsShownBefore)
{
    const SIZE full{400, 300};
    // Sizes around the thresholds: 390x290 and 395x295 fit 400x300 but not 385x285, 390x350 and
    // 500x290 need one bar that brings in the other, and 401x10 is a single pixel too wide.
    for (const SIZE image : {SIZE{390, 290}, SIZE{390, 350}, SIZE{500, 290}, SIZE{395, 295}, SIZE{401, 10}})
        for (int shown = 0; shown < 4; ++shown)
        {
            // Bit 0 stands for the horizontal bar and bit 1 for the vertical one, so 0 to 3 covers
            // every combination.
            const bool h = shown & 1, v = shown & 2;
            // The axes cross over: a vertical bar costs width, a horizontal one height.
            const SIZE client{full.cx - (v ? kBar.cx : 0), full.cy - (h ? kBar.cy : 0)};
            const ScrollLayout a = ComputeScrollLayout(full, false, false, image, kBar);
            const ScrollLayout b = ComputeScrollLayout(client, h, v, image, kBar);
            SCOPED_TRACE(testing::Message() << image.cx << "x" << image.cy << " shown " << shown);
            EXPECT_EQ(a.needsHorz, b.needsHorz);
            EXPECT_EQ(a.needsVert, b.needsVert);
            // The pages carry the visible size, so they also catch a layout that picks the right
            // bars but counts their space wrongly.
            EXPECT_EQ(a.horzPage, b.horzPage);
            EXPECT_EQ(a.vertPage, b.vertPage);
            EXPECT_EQ(a.image.left, b.image.left);
            EXPECT_EQ(a.image.top, b.image.top);
        }
}

struct ScrollCase
{
    const char* what;
    UINT code;
    // Only the thumb rows give a track position; the others pass 0, which must not affect the
    // result.
    int current, track;
    // Positions start at 0, which leaves -1 free as the mark for "no new position".
    int expected; // -1: ignored
};

// An axis of a 1000-pixel image in a 300-pixel client: range 1000, line 10, page 301, so
// positions run 0 .. 700.
const ScrollCase kScrolls[] = {
    {"line down", SB_LINEDOWN, 100, 0, 110},
    {"line up", SB_LINEUP, 100, 0, 90},
    {"line up at the top", SB_LINEUP, 5, 0, 0},
    {"line down at the end", SB_LINEDOWN, 695, 0, 700},
    {"page down", SB_PAGEDOWN, 100, 0, 401},
    {"page up", SB_PAGEUP, 500, 0, 199},
    {"page up near the top", SB_PAGEUP, 100, 0, 0},
    {"page down near the end", SB_PAGEDOWN, 600, 0, 700},
    {"thumb track", SB_THUMBTRACK, 100, 350, 350},
    {"thumb position", SB_THUMBPOSITION, 100, 42, 42},
    {"thumb beyond the end", SB_THUMBTRACK, 0, 999, 700},
    {"top", SB_TOP, 500, 0, 0},
    {"bottom", SB_BOTTOM, 0, 0, 700},
    {"end scroll ignored", SB_ENDSCROLL, 100, 0, -1},
    {"unknown code ignored", 9, 100, 0, -1},
};

// The last position is 1000 - 301 + 1 = 700. A page down from 100 gives 100 + 301 = 401, while one
// from 600 would give 901 and stops at 700.
TEST(ScrollLayoutTest, EveryScrollCodeStepsAndClamps)
{
    for (const ScrollCase& c : kScrolls)
    {
        SCOPED_TRACE(c.what);
        const std::optional<int> next = ScrollPosition(c.code, c.current, c.track, 1000, 10, 301);
        if (c.expected < 0)
            EXPECT_FALSE(next.has_value());
        else
            EXPECT_EQ(next, std::optional<int>(c.expected));
    }
}

// A page larger than the range (a client that grew past the image before the bar went) or an
// axis without a bar never gives a negative position.
TEST(ScrollLayoutTest, ClampNeverGoesNegative)
{
    const struct
    {
        // 1000 - 1200 + 1 would be -199 and has to become 0. For {0, 0} the same formula would
        // give 1, so an axis without a bar needs its own care. The last two pairs come out at
        // exactly 0.
        int range, page;
    } axes[] = {{1000, 1200}, {0, 0}, {1, 2}, {1000, 1001}};
    for (const auto& axis : axes)
        for (UINT code : {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK, SB_TOP, SB_BOTTOM})
        {
            // Track 50 and line step 10 make the thumb and line-down codes ask for a position
            // above 0, so the upper limit is tested as well as the lower.
            const std::optional<int> next = ScrollPosition(code, 0, 50, axis.range, 10, axis.page);
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(*next, 0) << axis.range << "/" << axis.page << " code " << code;
        }
    EXPECT_EQ(ScrollLimit(1000, 1200), 0);
    EXPECT_EQ(ScrollLimit(0, 0), 0);
}

// A 65,000-row capture scrolls to its last rows: positions are not cut to 16 bits.
TEST(ScrollLayoutTest, TallCaptureScrollsToItsEnd)
{
    // Only the vertical bar appears, since 1279 - 15 = 1264 still holds the 1000 columns. All 1000
    // rows stay visible and the page is 1001.
    const ScrollLayout l = ComputeScrollLayout(SIZE{1279, 1000}, false, false, SIZE{1000, 65000}, kBar);
    // Without the bar the vertical range would be 0 and the positions below would mean nothing.
    ASSERT_TRUE(l.needsVert);
    EXPECT_EQ(ScrollPosition(SB_BOTTOM, 0, 0, l.vertRange, l.vertLine, l.vertPage), 65000 - 1000);
    // As a signed 16-bit number 64000 would turn into -1536 and be clamped to the top.
    EXPECT_EQ(ScrollPosition(SB_THUMBTRACK, 0, 64000, l.vertRange, l.vertLine, l.vertPage), 64000);
    EXPECT_EQ(ScrollPosition(SB_LINEDOWN, 63990, 0, l.vertRange, l.vertLine, l.vertPage), 64000);
}

// Each axis is the image plus 59, capped at one less than the desktop: 1220 + 59 = 1279 just
// reaches the cap of 1280 - 1, and 1221 is held there. The axes are capped separately, so 16000x10
// gives 1279x69.
TEST(ScrollLayoutTest, WindowSizeFitsTheImageOrTheDesktop)
{
    const struct
    {
        SIZE desktop, image, expected;
    } cases[] = {
        {{1280, 1024}, {300, 200}, {359, 259}},    {{1280, 1024}, {0, 0}, {59, 59}},
        {{1280, 1024}, {1220, 964}, {1279, 1023}}, {{1280, 1024}, {1221, 965}, {1279, 1023}},
        {{1280, 1024}, {16000, 10}, {1279, 69}},   {{1280, 1024}, {10, 65000}, {69, 1023}},
    };
    for (const auto& c : cases)
    {
        const SIZE size = FitWindowSize(c.desktop, c.image);
        EXPECT_EQ(size.cx, c.expected.cx) << c.image.cx << "x" << c.image.cy;
        EXPECT_EQ(size.cy, c.expected.cy) << c.image.cx << "x" << c.image.cy;
    }
}
} // namespace
