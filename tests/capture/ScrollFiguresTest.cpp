/*
 * Checks the arithmetic that turns one probe scroll (range maximum, page size, position before and
 * after one line down) and a view rectangle into step counts, a document rectangle and the strip a
 * step uncovers. Usable probes must give matching Style and Bar rectangles. Probes that would
 * divide by zero separate the two: Style results turn neutral, while Bar results mostly throw.
 */
#include "capture/ScrollFigures.h"

#include <gtest/gtest.h>

#include <ostream>

// RECT has no comparison of its own. This stays outside the unnamed namespace because GoogleTest's
// templates find it by argument-dependent lookup, which searches RECT's global namespace.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace
{
const RECT kView{0, 0, 300, 400};
}

TEST(ScrollFigures, ProbeOfAWindowScrolledByLines)
{
    // 150 lines of 20 rows (range 0..149), 20 lines a page, at the top; one line down moved 1.
    const CScrollFigures f(149, 20, 0, 1, kView);
    ASSERT_TRUE(f.IsUsable());
    EXPECT_EQ(f.LineStep(), 1);
    EXPECT_EQ(f.LinesPerPage(), 20);
    EXPECT_EQ(f.RowsPerLine(), 20);
    // The range less page and start position, over the step: (149 - 20 - 0) / 1 = 129.
    EXPECT_EQ(f.StyleStepCount(), 129);
    EXPECT_EQ(f.BarStepCount(), 130);
    // 20 * ((149 - 20) / 1 + 1) + 400: the document and one more view.
    EXPECT_EQ(f.StyleDocumentRect(), (RECT{0, 0, 300, 3000}));
    EXPECT_EQ(f.BarDocumentRect(), (RECT{0, 0, 300, 3000}));
    EXPECT_EQ(f.StyleStepStrip(), (RECT{0, 380, 300, 400}));
    EXPECT_EQ(f.BarStepStrip(), (RECT{0, 380, 300, 400}));
    // Scroll units of 3 per line: 20-unit page is 6 lines of 66 rows.
    const CScrollFigures coarse(449, 20, 30, 33, kView);
    EXPECT_EQ(coarse.LinesPerPage(), 6);
    EXPECT_EQ(coarse.StyleStepCount(), (449 - 20 - 30) / 3);
    EXPECT_EQ(coarse.StyleStepStrip(), (RECT{0, 400 - 66, 300, 400}));
}

TEST(ScrollFigures, ZeroDivisorsGiveNeutralValuesOrTheException)
{
    struct Case
    {
        const char* what;
        int maximum;
        UINT page;
        int pos0, pos1;
    };
    // Each row makes the step or the lines per page 0; a page of 2 with a step of 5 gives 2 / 5 =
    // 0 lines.
    const Case cases[] = {
        {"the line down did not move", 149, 20, 149, 149},
        {"the page is smaller than a line", 149, 2, 0, 5},
        {"no page", 149, 0, 0, 1},
        {"moved up instead, page smaller than the step", 149, 3, 10, 6},
    };
    for (const Case& c : cases)
    {
        const CScrollFigures f(c.maximum, c.page, c.pos0, c.pos1, kView);
        EXPECT_FALSE(f.IsUsable()) << c.what;
        EXPECT_EQ(f.RowsPerLine(), 0) << c.what;
        EXPECT_EQ(f.StyleStepCount(), 0) << c.what;
        EXPECT_EQ(f.StyleDocumentRect(), kView) << c.what;
        // All zeros, unlike BarStepStrip, whose empty strip keeps the view's width and sits at its
        // bottom edge.
        EXPECT_EQ(f.StyleStepStrip(), RECT{}) << c.what;
        EXPECT_THROW(f.BarStepCount(), CScrollFigureError) << c.what;
        EXPECT_THROW(f.BarDocumentRect(), CScrollFigureError) << c.what;
        EXPECT_EQ(CScrollFigures::LastStrip(kView, c.page, c.pos0, c.pos1), RECT{}) << c.what;
    }
    // The bar's strip: no page or no step is an empty strip at the bottom; a page smaller
    // than the step cannot be divided and throws.
    EXPECT_EQ(CScrollFigures(149, 0, 0, 1, kView).BarStepStrip(), (RECT{0, 400, 300, 400}));
    EXPECT_EQ(CScrollFigures(149, 20, 3, 3, kView).BarStepStrip(), (RECT{0, 400, 300, 400}));
    EXPECT_THROW(CScrollFigures(149, 2, 0, 5, kView).BarStepStrip(), CScrollFigureError);
}

TEST(ScrollFigures, LastStripIsWhatTheLastLineUncovers)
{
    EXPECT_EQ(CScrollFigures::LastStrip(kView, 20, 128, 129), (RECT{0, 380, 300, 400}));
    // A move of 2 in a page of 20 means 10 lines of 40 rows, so the strip starts at 400 - 40 =
    // 360.
    EXPECT_EQ(CScrollFigures::LastStrip(kView, 20, 128, 130), (RECT{0, 360, 300, 400}));
    EXPECT_EQ(CScrollFigures::LastStrip(kView, 20, 129, 129), RECT{});
}
