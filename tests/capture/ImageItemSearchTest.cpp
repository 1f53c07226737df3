/*
 * Checks a linear search over a range of item pointers, matched by what GetState returns, in a
 * form that takes two iterators and one that takes the container. A failed search is told by the
 * end of the range given, not by a null.
 */
#include "capture/ImageItemSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct StateItem
{
    long state;
    long GetState() const { return state; }
};
} // namespace

TEST(ImageItemSearch, FindsTheFirstItemInTheStateWithinTheRange)
{
    StateItem a{0}, b{1}, c{0}, d{1};
    // The null entry sits before the first item in state 1, so that search has to step over it to
    // reach index 2.
    std::vector<StateItem*> items{&a, nullptr, &b, &c, &d};

    EXPECT_EQ(FindFirstItemWithState(items.begin(), items.end(), 1L), items.begin() + 2);
    EXPECT_EQ(FindFirstItemWithState(items.begin(), items.end(), 0L), items.begin());
    // Starting at index 3 leaves b out, so d at index 4 is the first match.
    EXPECT_EQ(FindFirstItemWithState(items.begin() + 3, items.end(), 1L), items.begin() + 4);
    EXPECT_EQ(FindFirstItemWithState(items.begin(), items.begin() + 2, 1L), items.begin() + 2)
        << "the end of the range when no item in it matches";
    EXPECT_EQ(FindFirstItemWithState(items.begin(), items.end(), 7L), items.end());
    EXPECT_EQ(FindFirstItemWithState(items.end(), items.end(), 1L), items.end());
}

TEST(ImageItemSearch, IterFormPairsThePositionWithItsContainer)
{
    StateItem a{1}, b{1};
    std::vector<StateItem*> items{&a, &b};
    // Both items are in state 1, so nothing matches 0 and the pair holds the container's address
    // with its end.
    const auto unchecked = FindFirstItemWithStateIter(items, 0L);
    EXPECT_EQ(unchecked.first, &items);
    EXPECT_EQ(unchecked.second, unchecked.first->end());

    b.state = 0;
    const auto found = FindFirstItemWithStateIter(items, 0L);
    ASSERT_NE(found.second, found.first->end());
    EXPECT_EQ(*found.second, &b);
}
