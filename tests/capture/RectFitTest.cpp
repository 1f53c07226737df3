/*
 * Checks the integer arithmetic that places one rectangle in another, with or without scaling it
 * to fit. Each test walks a table of cases and compares whole rectangles, so a rounding change of
 * a single pixel fails. The comparison and print operators at the top serve these checks and their
 * failure messages.
 */
#include "capture/RectFit.h"

#include <gtest/gtest.h>

#include <ostream>

// RECT has no comparison of its own. This and the print operator stand in the global namespace,
// where RECT lives, so that GoogleTest's templates find them by argument-dependent lookup.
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
struct RectCase
{
    const char* what;
    RECT outer, inner;
    int centre;
    RECT expected;
};
} // namespace

// Each size is halved on its own before subtracting: an inner width of 6 in an outer width of 3
// shifts by 1 - 3 = -2, where half the difference would give -1.
TEST(RectFit, PlaceRectMovesAndCentresWithTruncatingHalves)
{
    const RectCase cases[] = {
        {"moved by the outer corner", {10, 20, 110, 220}, {0, 0, 50, 40}, 0, {10, 20, 60, 60}},
        {"centred", {10, 20, 110, 220}, {0, 0, 50, 40}, 1, {35, 100, 85, 140}},
        {"only flag 1 centres", {10, 20, 110, 220}, {0, 0, 50, 40}, 2, {10, 20, 60, 60}},
        {"odd halves truncate", {0, 0, 5, 5}, {0, 0, 2, 2}, 1, {1, 1, 3, 3}},
        {"larger inner moves up and left", {0, 0, 3, 3}, {0, 0, 6, 6}, 1, {-2, -2, 4, 4}},
        // -5 / 2 is -2 toward zero (floor would give -3 and a shift of 8).
        {"negative width halves toward zero", {0, 0, 10, 10}, {5, 5, 0, 0}, 1, {12, 12, 7, 7}},
    };
    for (const RectCase& c : cases)
        EXPECT_EQ(PlaceRect(c.outer, c.inner, c.centre), c.expected) << c.what;
}

// The larger of the two ratios decides: 400 x 100 in 100 x 50 has ratios 4 and 2, so it becomes
// 100 x 25. Centred, its top is 25 - 12 = 13.
TEST(RectFit, ScaleRectToFitKeepsTheAspectRatioBothWays)
{
    const RectCase cases[] = {
        {"shrinks by the larger ratio", {0, 0, 100, 50}, {0, 0, 400, 100}, 0, {0, 0, 100, 25}},
        {"shrunk and centred", {0, 0, 100, 50}, {0, 0, 400, 100}, 1, {0, 13, 100, 38}},
        {"enlarges", {0, 0, 64, 64}, {0, 0, 8, 16}, 0, {0, 0, 32, 64}},
        {"placed in an outer rectangle off the origin", {10, 10, 74, 74}, {0, 0, 8, 16}, 0, {10, 10, 42, 74}},
        {"enlarged and centred", {10, 10, 74, 74}, {0, 0, 8, 16}, 1, {26, 10, 58, 74}},
        {"uses the inner right and bottom edges", {0, 0, 64, 64}, {4, 0, 12, 16}, 0, {0, 0, 48, 64}},
        {"truncates", {0, 0, 640, 480}, {0, 0, 641, 10}, 0, {0, 0, 640, 9}},
    };
    for (const RectCase& c : cases)
        EXPECT_EQ(ScaleRectToFit(c.outer, c.inner, c.centre), c.expected) << c.what;
}

// Emptiness goes by width and height, not by the edges: {3, 7, 30, 7} has a bottom of 7 but no
// height.
TEST(RectFit, EmptyInnerRectangleGivesAnEmptyPlacedRectangle)
{
    const RectCase cases[] = {
        {"no area", {0, 0, 64, 64}, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
        {"no area, centred", {0, 0, 64, 64}, {0, 0, 0, 0}, 1, {32, 32, 32, 32}},
        {"no width", {10, 20, 74, 84}, {0, 0, 0, 50}, 0, {10, 20, 10, 20}},
        {"no height", {0, 0, 64, 64}, {3, 7, 30, 7}, 0, {0, 0, 0, 0}},
        {"negative size", {0, 0, 64, 64}, {10, 10, 0, 0}, 0, {0, 0, 0, 0}},
        {"outer without area", {0, 0, 0, 0}, {0, 0, 10, 10}, 0, {0, 0, 0, 0}},
    };
    for (const RectCase& c : cases)
        EXPECT_EQ(ScaleRectToFit(c.outer, c.inner, c.centre), c.expected) << c.what;
}
