#include "capture/ScrollSegments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>

static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
static std::ostream& operator<<(std::ostream& os, const StepSegment& s)
{
    return os << "{" << s.y << ", " << s.shift << "}";
}

namespace
{
constexpr int kWidth = 64;
constexpr int kRows = 400;
constexpr int kTop = 100; // the view's top on the screen
const scrollstep::View kView{kTop, kTop + kRows};
const RECT kViewRect{10, kTop, 10 + kWidth, kTop + kRows};

// A document row (0xRRGGBB): rows of the first 2048 differ from one another, and no pixel is
// a marker colour, as those have no blue.
uint32_t DocumentPixel(int row, int x)
{
    return 0x800000u | uint32_t((row * 7 + x) & 0xFF) << 8 | (0x40u | uint32_t((row >> 5) & 0x3F));
}

// A picture of the view, row y (from the top) drawn by pixel(y, x) as 0xRRGGBB.
CxImage Picture(const std::function<uint32_t(int y, int x)>& pixel, int rows = kRows)
{
    CxImage image;
    image.Create(kWidth, DWORD(rows), 32);
    for (int y = 0; y < rows; ++y)
    {
        BYTE* row = TopRow(image, y);
        for (int x = 0; x < kWidth; ++x)
        {
            const uint32_t c = pixel(y, x);
            row[x * 4] = BYTE(c);
            row[x * 4 + 1] = BYTE(c >> 8);
            row[x * 4 + 2] = BYTE(c >> 16);
        }
    }
    return image;
}

// The view showing the document from row offset, with static header and footer rows.
CxImage View(int offset, int header = 0, int footer = 0)
{
    return Picture(
        [=](int y, int x)
        {
            if (y < header)
                return 0x00FF00u + uint32_t(y);
            if (y >= kRows - footer)
                return 0x0000FFu + uint32_t(y << 8);
            return DocumentPixel(offset + y - header, x);
        });
}

std::vector<COLORREF> Markers()
{
    std::vector<COLORREF> markers;
    for (int i = 0; i < kRows; ++i)
        markers.push_back(COLORREF(i + 2));
    return markers;
}

// The marker column after a scroll that copied the rows of [from, to) up by shift; other
// rows show what the picture shows there.
std::vector<COLORREF> CopiedColumn(const CxImage& after, int from, int to, int shift, int staticTop = 0,
                                   int staticBottom = 0)
{
    std::vector<COLORREF> column = scrollstep::MiddleColumn(after);
    const std::vector<COLORREF> markers = Markers();
    for (int i = 0; i < kRows; ++i)
    {
        if (i < staticTop || i >= kRows - staticBottom)
            column[size_t(i)] = markers[size_t(i)];
        else if (i >= from && i + shift < to)
            column[size_t(i)] = markers[size_t(i + shift)];
    }
    return column;
}

StepSegments Seg(std::initializer_list<std::pair<int, int>> list)
{
    StepSegments segments;
    for (const auto& [y, shift] : list)
        segments.push_back(StepSegment{y, shift});
    return segments;
}
} // namespace

TEST(ScrollSegments, SegmentListFunctions)
{
    struct Case
    {
        const char* what;
        StepSegments segments;
        int dominant;
        bool consistent;
    };
    const int b = 400;
    const Case cases[] = {
        {"a 20-row shift and its new rows", Seg({{0, 20}, {380, -1}}), 20, true},
        {"static only", Seg({{0, 0}}), 0, true},
        {"header, shift, new rows, footer", Seg({{0, 0}, {30, 20}, {350, -1}, {370, 0}}), 20, true},
        {"new rows shorter than the shift", Seg({{0, 20}, {390, -1}}), 20, false},
        {"moved run without new rows", Seg({{0, 20}}), 20, false},
        {"two shifts: the one over more rows", Seg({{0, 20}, {200, 10}, {390, -1}}), 20, false},
        {"equal sums: the smaller shift", Seg({{0, 30}, {100, 10}, {200, -1}}), 10, false},
        {"nothing matched", Seg({{0, -1}}), -1, true},
        {"unmatched run sets the step", Seg({{0, -1}, {20, 20}, {380, -1}}), 20, true},
        {"a shift below -1", Seg({{0, -2}}), -1, false},
        {"empty", {}, -1, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DominantShift(c.segments, b), c.dominant) << c.what;
        EXPECT_EQ(IsConsistentStep(c.segments, b), c.consistent) << c.what;
    }

    StepSegments merged = Seg({{0, 5}, {10, 5}, {20, -1}, {30, -1}, {40, 5}});
    MergeEqualShifts(merged);
    EXPECT_EQ(merged, Seg({{0, 5}, {20, -1}, {40, 5}}));
}

TEST(ScrollSegments, MovingBandAndNewContentStrip)
{
    const RECT view{10, 0, 74, 400};
    struct Case
    {
        const char* what;
        StepSegments segments;
        RECT band, strip;
    };
    const Case cases[] = {
        {"all moves", Seg({{0, 20}, {380, -1}}), {10, 0, 74, 400}, {10, 380, 74, 400}},
        {"between header and footer",
         Seg({{0, 0}, {30, 20}, {350, -1}, {370, 0}}),
         {10, 30, 74, 370},
         {10, 350, 74, 370}},
        {"the longer of two bands",
         Seg({{0, 20}, {40, -1}, {60, 0}, {100, 20}, {380, -1}}),
         {10, 100, 74, 400},
         {10, 380, 74, 400}},
        {"first on equal length", Seg({{0, -1}, {100, 0}, {300, -1}}), {10, 0, 74, 100}, {10, 0, 74, 100}},
        {"static only", Seg({{0, 0}}), {}, {}},
        {"empty", {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        const RECT band = FindMovingBand(view, c.segments);
        EXPECT_EQ(band, c.band) << c.what;
        EXPECT_EQ(FindNewContentStrip(band, c.segments), c.strip) << c.what;
    }
    // New rows must reach the band's bottom: an unmatched run above it is no strip.
    EXPECT_EQ(FindNewContentStrip(RECT{10, 0, 74, 300}, Seg({{0, 20}, {250, -1}, {280, 20}})), RECT{});
}

TEST(ScrollSegments, FlatBandsNeedSevenIdenticalRows)
{
    // Rows 10..16 (7 rows) are one colour, rows 30..35 (6 rows) another: only the first is a
    // band. The after picture has the same 7-row run at 50..56.
    const auto before = Picture(
        [](int y, int x) {
            return y >= 10 && y <= 16 ? 0x111111u : y >= 30 && y <= 35 ? 0x222222u : DocumentPixel(y, x);
        },
        80);
    const auto after =
        Picture([](int y, int x) { return y >= 50 && y <= 56 ? 0x111111u : DocumentPixel(y + 40, x); }, 80);
    const FlatBandIndex index(before, after);
    ASSERT_EQ(index.BandsOfBefore().size(), 1u);
    EXPECT_EQ(index.BandsOfBefore()[0].top, 10);
    EXPECT_EQ(index.BandsOfBefore()[0].bottom, 16);
    ASSERT_EQ(index.BandsOfAfter().size(), 1u);
    EXPECT_EQ(index.BandsOfAfter()[0].matches, std::vector<size_t>{0});
    EXPECT_TRUE(index.RowsMatch(12, 53));
    EXPECT_FALSE(index.RowsMatch(30, 31 + 40)); // a flat row against a document row
    // Inside matching bands: the nearer band bottom (a at 12 has 5 rows left, b at 51 has 6).
    EXPECT_EQ(index.MatchLength(12, 51), 5);
    // Outside bands: equal rows counted down (after row b shows before row b + 40).
    EXPECT_EQ(index.MatchLength(60, 20), 20);
    EXPECT_EQ(index.MatchLength(61, 20), 0);
}

TEST(ScrollSegments, RowsAreComparedWithoutTheirLastFourBytes)
{
    const auto before = View(0);
    auto after = View(0);
    TopRow(after, 5)[(kWidth - 1) * 4] ^= 0xFF; // last pixel of row 5
    EXPECT_TRUE(scrollstep::RowsEqual(before, after, kView, kTop, kTop + kRows));
    TopRow(after, 5)[(kWidth - 2) * 4] ^= 0xFF;
    EXPECT_FALSE(scrollstep::RowsEqual(before, after, kView, kTop, kTop + kRows));
    EXPECT_TRUE(scrollstep::RowsEqual(before, after, kView, kTop + 6, kTop + kRows));
    EXPECT_TRUE(scrollstep::RowsEqual(before, after, kView, kTop + 6, kTop + 6));
}

// One scroll of a window, as the pictures and the marker column show it, and what the step
// detection makes of it.
TEST(ScrollSegments, StepsOfScrollingWindows)
{
    struct Case
    {
        const char* what;
        CxImage before, after;
        std::vector<COLORREF> column; // empty: the markers are gone
        StepSegments expected;
        bool rowSearched;
    };
    const auto markers = Markers();
    auto copied = [&](const CxImage& after, int header, int footer, int shift)
    { return CopiedColumn(after, header, kRows - footer, shift, header, footer); };
    const CxImage down20 = View(20), header20 = View(20, 30, 30);
    // An animation: rows 100..109 changed as well as the scroll.
    CxImage animated = View(20);
    for (int y = 100; y < 110; ++y)
        for (int x = 0; x < kWidth; ++x)
            TopRow(animated, y)[x * 4 + 1] ^= 0x5A;
    std::vector<COLORREF> animatedColumn = copied(animated, 0, 0, 20);
    for (int y = 100; y < 110; ++y)
        animatedColumn[size_t(y)] = 0x123456;
    const auto blank = Picture([](int, int) { return 0xFFFFFFu; });
    // Lines of 30 rows and 4 blank ones, a footer below: the last new rows are blank, as the
    // rows that lay there before were.
    auto lines = [](int offset)
    {
        return Picture(
            [=](int y, int x)
            {
                if (y < 30)
                    return 0x00FF00u + uint32_t(y);
                if (y >= kRows - 30)
                    return 0x0000FFu + uint32_t(y << 8);
                const int row = offset + y - 30;
                return row % 34 >= 30 ? 0xFFFFFFu : DocumentPixel(row, x);
            });
    };

    // The document's end: its rows stop at row 350 of the document, below which rows of two
    // near-whites take turns (no flat band), and the footer holds two rows of them (380, 381);
    // the last step, 20 rows, shows the end.
    auto ending = [](int offset)
    {
        return Picture(
            [=](int y, int x)
            {
                if (y < 30)
                    return 0x00FF00u + uint32_t(y);
                if (y >= kRows - 30)
                    return y == 380 || y == 381 ? 0xFFFFFFu - uint32_t(y & 1) : 0x0000FFu + uint32_t(y << 8);
                const int row = offset + y - 30;
                return row >= 350 ? 0xFFFFFFu - uint32_t(row & 1) : DocumentPixel(row, x);
            });
    };

    const Case cases[] = {
        {"copied by 20 rows", View(0), down20, copied(down20, 0, 0, 20), Seg({{kTop, 20}, {kTop + 380, -1}}),
         false},
        {"static header and footer", View(0, 30, 30), header20, copied(header20, 30, 30, 20),
         Seg({{kTop, 0}, {kTop + 30, 20}, {kTop + 350, -1}, {kTop + 370, 0}}), false},
        {"repainted: the row search", View(0), down20, {}, Seg({{kTop, 20}, {kTop + 380, -1}}), true},
        {"repainted with header and footer",
         View(0, 30, 30),
         header20,
         {},
         Seg({{kTop, 0}, {kTop + 30, 20}, {kTop + 350, -1}, {kTop + 370, 0}}),
         true},
        {"no movement", View(0), View(0), markers, Seg({{kTop, 0}}), false},
        {"two unmatched runs", View(0), animated, animatedColumn, {}, true},
        {"blank view repainted", blank, blank, {}, {}, true},
        {"repainted, the new rows end blank above the footer",
         lines(0),
         lines(34),
         {},
         Seg({{kTop, 0}, {kTop + 30, 34}, {kTop + 336, -1}, {kTop + 370, 0}}),
         true},
        // Two blank new rows equal the footer's blank rows that lay the step lower, which are no
        // content that moved.
        {"repainted, the last step shows the end above a footer with a blank row",
         ending(0),
         ending(20),
         {},
         Seg({{kTop, 0}, {kTop + 30, 20}, {kTop + 350, -1}, {kTop + 370, 0}}),
         true},
    };
    for (const Case& c : cases)
    {
        CxImage before = c.before, after = c.after;
        std::vector<COLORREF> column = c.column.empty() ? scrollstep::MiddleColumn(after) : c.column;
        scrollstep::BlackenMiddleColumn(before);
        scrollstep::BlackenMiddleColumn(after);
        bool searched = false;
        const StepSegments got = scrollstep::Measure(markers, column, before, after, kView, &searched);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(searched, c.rowSearched) << c.what;
        const RECT band = FindMovingBand(kViewRect, got);
        const RECT strip = FindNewContentStrip(band, got);
        // The new rows: the unmatched segment of a consistent step.
        int newRows = 0;
        for (size_t i = 0; c.expected.size() > 1 && i < c.expected.size(); ++i)
            if (c.expected[i].shift == -1)
                newRows = (i + 1 < c.expected.size() ? c.expected[i + 1].y : kTop + kRows) - c.expected[i].y;
        EXPECT_EQ(strip.bottom - strip.top, newRows) << c.what;
    }
}

TEST(ScrollSegments, MarkersRefinedWhereTheyWereLost)
{
    // A copy by 20 rows, but the markers of rows 200..259 were painted over by the window
    // (a cursor blink, a tooltip) although those rows moved like the rest: line compare
    // alone sees an unmatched run in the middle; the rows themselves did not stay equal, so
    // the refining pass leaves it and the step is inconsistent; the row search then finds it.
    const CxImage before = View(0), after = View(20);
    std::vector<COLORREF> column = CopiedColumn(after, 0, kRows, 20);
    for (int y = 200; y < 260; ++y)
        column[size_t(y)] = 0xABCDEF;
    CxImage b = before, a = after;
    scrollstep::BlackenMiddleColumn(b);
    scrollstep::BlackenMiddleColumn(a);
    const StepSegments lines = scrollstep::LineCompare(Markers(), column, b, a, kView);
    EXPECT_EQ(lines, Seg({{kTop, 20}, {kTop + 200, -1}, {kTop + 260, 20}, {kTop + 380, -1}}));
    bool searched = false;
    EXPECT_EQ(scrollstep::Measure(Markers(), column, b, a, kView, &searched),
              Seg({{kTop, 20}, {kTop + 380, -1}}));
    EXPECT_TRUE(searched);

    // The footer's markers were lost but its rows did not change: the pass makes it static.
    const CxImage footerBefore = View(0, 0, 40), footerAfter = View(20, 0, 40);
    column = CopiedColumn(footerAfter, 0, kRows - 40, 20);
    for (int y = kRows - 40; y < kRows; ++y)
        column[size_t(y)] = 0xABCDEF;
    b = footerBefore;
    a = footerAfter;
    scrollstep::BlackenMiddleColumn(b);
    scrollstep::BlackenMiddleColumn(a);
    EXPECT_EQ(scrollstep::LineCompare(Markers(), column, b, a, kView),
              Seg({{kTop, 20}, {kTop + 340, -1}, {kTop + 360, 0}}));
}

// On a display of fewer colours the screen takes several markers as one (a 5-bit channel
// keeps every eighth value): a row then matches several old rows of its colour, and the one
// from which most rows match in a row tells its shift. Steps of more and of fewer rows than
// one colour covers, and a step whose markers below a lost band match again.
TEST(ScrollSegments, MarkersOfRepeatedColoursAreMatchedByTheLongestRun)
{
    std::vector<COLORREF> markers;
    for (int i = 0; i < kRows; ++i)
        markers.push_back(COLORREF(((i + 2) & ~7) | 1));
    const CxImage before = View(0);
    struct Case
    {
        int shift;
        int lostFrom, lostTo; // markers the window painted over, or none
        StepSegments expected;
    };
    const Case cases[] = {
        {20, 0, 0, Seg({{kTop, 20}, {kTop + 380, -1}})},
        {3, 0, 0, Seg({{kTop, 3}, {kTop + 397, -1}})},
        {20, 100, 140, Seg({{kTop, 20}, {kTop + 100, -1}, {kTop + 140, 20}, {kTop + 380, -1}})},
    };
    for (const Case& c : cases)
    {
        CxImage after = View(c.shift), b = before;
        std::vector<COLORREF> column = scrollstep::MiddleColumn(after);
        for (int i = 0; i + c.shift < kRows; ++i)
            column[size_t(i)] = markers[size_t(i + c.shift)];
        for (int i = c.lostFrom; i < c.lostTo; ++i)
            column[size_t(i)] = 0xABCDEF;
        scrollstep::BlackenMiddleColumn(b);
        scrollstep::BlackenMiddleColumn(after);
        EXPECT_EQ(scrollstep::LineCompare(markers, column, b, after, kView), c.expected) << c.shift;
    }
}

// Another program's scroll bar inside the view (a thumb with shaded ends in a flat trough,
// moving down by a few rows as the content moves up by 20, or staying where it was, as on a
// long document): its columns did not move with the content, so they are left out, and the
// repainted step then measures as without the bar. A plain scroll and a view that did not
// move leave every column in.
TEST(ScrollSegments, ColumnsOfAScrollBarInsideTheViewAreLeftOut)
{
    constexpr int kBarLeft = 56;
    auto withBar = [](int offset, int thumbTop, int barLeft, int header = 0, int footer = 0)
    {
        CxImage image = View(offset, header, footer);
        for (int y = 0; y < kRows; ++y)
            for (int x = barLeft; x < barLeft + 8; ++x)
            {
                const int t = y - thumbTop;
                const uint32_t c = t < 0 || t >= 40 ? 0xC0C0C0u
                                   : t == 0         ? 0xE0E0E0u
                                   : t == 39        ? 0x303030u
                                                    : 0x606060u;
                BYTE* p = TopRow(image, y) + x * 4;
                p[0] = BYTE(c);
                p[1] = BYTE(c >> 8);
                p[2] = BYTE(c >> 16);
            }
        return image;
    };
    auto columns = [](int from, int to)
    {
        std::vector<bool> off(kWidth, false);
        for (int x = from; x < to; ++x)
            off[size_t(x)] = true;
        return off;
    };
    struct Case
    {
        const char* what;
        CxImage before, after;
        std::vector<bool> off;
        StepSegments expected;
    };
    const Case cases[] = {
        {"bar at the right", withBar(0, 10, kBarLeft), withBar(20, 13, kBarLeft), columns(kBarLeft, kWidth),
         Seg({{kTop, 20}, {kTop + 380, -1}})},
        {"bar at the left, header and footer", withBar(0, 100, 0, 30, 30), withBar(20, 104, 0, 30, 30),
         columns(0, 8), Seg({{kTop, 0}, {kTop + 30, 20}, {kTop + 350, -1}, {kTop + 370, 0}})},
        {"no bar", View(0), View(20), columns(0, 0), Seg({{kTop, 20}, {kTop + 380, -1}})},
        {"bar that stayed", withBar(0, 10, kBarLeft), withBar(20, 10, kBarLeft), columns(kBarLeft, kWidth),
         Seg({{kTop, 20}, {kTop + 380, -1}})},
        {"nothing moved", withBar(0, 10, kBarLeft), withBar(0, 10, kBarLeft), columns(0, 0), {}},
    };
    const auto markers = Markers();
    std::vector<bool> middle(kWidth, false);
    middle[kWidth / 2] = true;
    for (const Case& c : cases)
    {
        CxImage before = c.before, after = c.after;
        const std::vector<COLORREF> column = scrollstep::MiddleColumn(after);
        const std::vector<BYTE> keptMiddle = scrollstep::KeepColumns(after, middle);
        scrollstep::BlackenMiddleColumn(before);
        scrollstep::BlackenMiddleColumn(after);
        const std::vector<bool> off = scrollstep::ColumnsOffTheContent(before, after);
        EXPECT_EQ(off, c.off) << c.what;
        const std::vector<BYTE> keptOff = scrollstep::KeepColumns(after, off);
        scrollstep::BlackenColumns(before, off);
        scrollstep::BlackenColumns(after, off);
        EXPECT_EQ(scrollstep::Measure(markers, column, before, after, kView), c.expected) << c.what;
        // Measured, after is the picture again that the new rows are taken from.
        scrollstep::RestoreColumns(after, off, keptOff);
        scrollstep::RestoreColumns(after, middle, keptMiddle);
        for (int y = 0; y < kRows; ++y)
            ASSERT_EQ(std::memcmp(TopRow(after, y), TopRow(c.after, y), kWidth * 4), 0)
                << c.what << " row " << y;
    }
    // Without leaving the bar out, no row of the repainted step with the bar matches.
    CxImage before = withBar(0, 10, kBarLeft), after = withBar(20, 13, kBarLeft);
    const std::vector<COLORREF> column = scrollstep::MiddleColumn(after);
    EXPECT_EQ(scrollstep::Measure(markers, column, before, after, kView), Seg({{kTop, -1}}));
}

TEST(ScrollSegments, StepsThatShowNoNewRows)
{
    // half: the view after a scroll by 20 rows whose uncovered rows are not drawn yet, so the
    // old rows stay there.
    const CxImage before = View(0), scrolled = View(20);
    const CxImage half = Picture([](int y, int x) { return DocumentPixel(y < 380 ? y + 20 : y, x); });
    const CxImage blank = Picture([](int, int) { return 0xFFFFFFu; });
    struct Case
    {
        const char* what;
        const CxImage& before;
        const CxImage& after;
        StepSegments segments;
        bool none;
    };
    const Case cases[] = {
        {"new rows drawn", before, scrolled, Seg({{kTop, 20}, {kTop + 380, -1}}), false},
        {"new rows still to come", before, half, Seg({{kTop, 20}, {kTop + 380, -1}}), true},
        {"static header, new rows still to come", before, half,
         Seg({{kTop, 0}, {kTop + 10, 20}, {kTop + 380, -1}}), true},
        {"new rows as blank as the old", blank, blank, Seg({{kTop, 20}, {kTop + 380, -1}}), true},
        {"one of two unmatched runs new", before, half, Seg({{kTop, -1}, {kTop + 20, 20}, {kTop + 380, -1}}),
         false},
        {"nothing moved", before, before, Seg({{kTop, 0}}), true},
        {"nothing measured", before, scrolled, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollstep::ShowsNoNewRows(c.segments, c.before, c.after, kView), c.none) << c.what;
}

// A loaded machine let the window pause in the middle of drawing the last strip: the step
// before read rows 380..384 of it drawn and 385..399 still blank, and the window drew the rest
// after the markers were painted over them. After the next scroll by 20 those rows lie at
// 365..379 with their markers gone, next to the 20 new rows: one unmatched run of 35 rows,
// which neither the markers nor the row search (the torn rows match nothing) can take as a
// step. Where the last strip's rows went, they moved with the content.
TEST(ScrollSegments, RowsOfTheLastStripDrawnAfterTheyWereReadMoveWithTheContent)
{
    CxImage torn = View(20);
    for (int y = 385; y < kRows; ++y)
        for (int x = 0; x < kWidth; ++x)
            std::memset(TopRow(torn, y) + x * 4, 0xFF, 3);
    const CxImage after = View(40);
    std::vector<COLORREF> column = CopiedColumn(after, 0, kRows, 20);
    const std::vector<COLORREF> drawn = scrollstep::MiddleColumn(after);
    for (int y = 365; y < 380; ++y)
        column[size_t(y)] = drawn[size_t(y)];
    CxImage b = torn, a = after;
    scrollstep::BlackenMiddleColumn(b);
    scrollstep::BlackenMiddleColumn(a);
    const StepSegments line = scrollstep::LineCompare(Markers(), column, b, a, kView);
    ASSERT_EQ(line, Seg({{kTop, 20}, {kTop + 365, -1}}));
    EXPECT_TRUE(scrollstep::MeasureFrom(line, b, a, kView).empty()) << "the step is lost as it is";
    int movedBy = 0;
    scrollstep::MeasureFrom(line, b, a, kView, nullptr, &movedBy);
    EXPECT_EQ(movedBy, 20) << "though the content moved";

    struct Case
    {
        const char* what;
        int lastTop, lastBottom; // the last strip's rows, from the view's top
        StepSegments expected;
    };
    const Case cases[] = {
        {"the torn strip's rows moved", 380, 400, Seg({{kTop, 20}, {kTop + 380, -1}})},
        {"a strip above them leaves them unmatched", 300, 340, Seg({{kTop, 20}, {kTop + 365, -1}})},
        {"a strip reaching only into them moves its part", 380, 390, Seg({{kTop, 20}, {kTop + 370, -1}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const StepSegments moved =
            scrollstep::WithRedrawnRowsMoved(line, kTop + c.lastTop, kTop + c.lastBottom, kView.bottom);
        EXPECT_EQ(moved, c.expected);
    }
    const StepSegments moved = scrollstep::WithRedrawnRowsMoved(line, kTop + 380, kTop + 400, kView.bottom);
    EXPECT_EQ(scrollstep::MeasureFrom(moved, b, a, kView), Seg({{kTop, 20}, {kTop + 380, -1}}));
    EXPECT_EQ(FindNewContentStrip(kViewRect, moved), (RECT{10, kTop + 380, 10 + kWidth, kTop + kRows}));

    const StepSegments still = Seg({{kTop, 0}, {kTop + 385, -1}});
    EXPECT_EQ(scrollstep::WithRedrawnRowsMoved(still, kTop + 380, kTop + 400, kView.bottom), still)
        << "nothing moved";
}
