// The rules of the images-selection grid and of the film strip's own drop, without windows:
// columns for a width, the hit test, the moves of a cell and of a dropped capture, the drag
// start and the short caption.
#include "ui/window/ImageGridLayout.h"
#include "ui/window/SnapcrestToolBar.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace snap::grid;

// The count is the width divided by 126, rounded down: 656 / 126 gives 5 and 1000 / 126 gives 7.
// Widths too small for one column, zero and negative ones included, yield 4 instead of 0, which
// keeps later divisions by the count valid.
TEST(ImageGrid, ColumnsComeFromTheWidthAndNeverFromNothing)
{
    const struct
    {
        int width, columns;
    } cases[] = {{0, 4}, {-5, 4}, {125, 4}, {126, 1}, {251, 1}, {252, 2}, {656, 5}, {1000, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(ColumnsFor(c.width), c.columns) << c.width;
    // Rows are rounded up, so 9 cells in 4 columns need 3. A column count of 0 is taken as 4,
    // which puts 5 cells in 2 rows.
    EXPECT_EQ(RowsFor(9, ColumnsFor(100)), 3);
    EXPECT_EQ(RowsFor(8, 4), 2);
    EXPECT_EQ(RowsFor(0, 4), 0);
    EXPECT_EQ(RowsFor(5, 0), 2);
}

namespace
{
// Cells of a grid of k columns as Arrange places them: 100 x 130, 126 apart, 26 in.
struct Grid
{
    // Fills places and cells in step, so index i means the same cell in both. With 4 columns, cell
    // 5 has row 1 and column 1, and its rectangle starts at (152, 182).
    Grid(int count, int k) : columns(k)
    {
        for (int i = 0; i < count; ++i)
        {
            const Place p = PlaceOf(i, k);
            places.push_back(p);
            cells.emplace_back(p.column * kCellStep + kMargin, p.row * (130 + kMargin) + kMargin, 100, 130);
        }
    }
    std::vector<Place> places;
    std::vector<wxRect> cells;
    int columns;
};

// Turns the place of each cell into a sequence that can be compared. The places must all lie
// within the count; if two cells shared one, another entry would stay -1 and the comparison would
// fail.
std::vector<int> Order(const std::vector<Place>& places, int columns)
{
    // Cell numbers in the order of their places.
    std::vector<int> order(places.size(), -1);
    for (size_t i = 0; i < places.size(); ++i)
        order[size_t(IndexOf(places[i], columns))] = int(i);
    return order;
}
} // namespace

TEST(ImageGrid, HitZonesReachLeftAndUpAndTheRowEndsToTheEdge)
{
    // Two rows of 4 and 2 cells; the last column's and the last cell's zones reach the edge.
    const Grid grid(6, 4);
    // 544, which is 40 pixels past the four column steps, so the zone of the last column has to
    // stretch beyond its usual width.
    const int right = 4 * kCellStep + 40;
    const struct
    {
        wxPoint point;
        int hit;
    } cases[] = {
        {{26, 26}, 0},   {{0, 0}, 0},          {{125, 100}, 0},   {{126, 100}, 1},
        {{151, 100}, 1}, {{right - 1, 60}, 3}, {{right, 60}, -1}, {{30, 155}, 0},
        {{30, 156}, 4},  {{500, 200}, 5},      {{300, 330}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTest(grid.cells, grid.places, grid.columns, right, c.point), c.hit)
            << c.point.x << "," << c.point.y;
}

TEST(ImageGrid, APointerRightOfACellsMiddleDropsAfterIt)
{
    const wxRect cell(26, 26, 100, 130);
    // The middle is at 26 + 100 / 2 = 76. A pointer exactly on it still drops before the cell.
    EXPECT_EQ(DropPlace(cell, Place{0, 0}, 4, wxPoint(76, 50)), (Place{0, 0}));
    EXPECT_EQ(DropPlace(cell, Place{0, 0}, 4, wxPoint(77, 50)), (Place{0, 1}));
    // After the last column of a row comes the next row's first.
    EXPECT_EQ(DropPlace(cell, Place{0, 3}, 4, wxPoint(120, 50)), (Place{1, 0}));
}

TEST(ImageGrid, MovedCellsLandBetweenTheirNeighbours)
{
    const struct
    {
        const char* what;
        int count, columns;
        Place source, target;
        std::vector<int> order;
    } cases[] = {
        {"first onto the third place of a row of four", 4, 4, {0, 0}, {0, 2}, {1, 0, 2, 3}},
        {"fourth onto the first place", 4, 4, {0, 3}, {0, 0}, {3, 0, 1, 2}},
        {"onto its own place", 4, 4, {0, 1}, {0, 1}, {0, 1, 2, 3}},
        {"to the place after the last", 6, 4, {0, 1}, {1, 2}, {0, 2, 3, 4, 5, 1}},
        {"over a row end, backwards", 6, 4, {1, 1}, {0, 2}, {0, 1, 5, 2, 3, 4}},
        {"over a row end, forwards, before column 0", 6, 4, {0, 2}, {1, 0}, {0, 1, 3, 2, 4, 5}},
        {"unset target", 4, 4, {0, 1}, {}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        Grid grid(c.count, c.columns);
        MoveCell(grid.places, c.source, c.target, c.columns);
        EXPECT_EQ(Order(grid.places, c.columns), c.order) << c.what;
    }
}

TEST(ImageGrid, ADragStartsBeyondTwoPixels)
{
    const wxPoint press(50, 50);
    // The axes are judged separately: (52, 52) is about 2.8 pixels away in a straight line, yet it
    // starts no drag because neither axis exceeds 2.
    for (const wxPoint& still : {wxPoint(52, 50), wxPoint(48, 52), wxPoint(50, 48), wxPoint(52, 52)})
        EXPECT_FALSE(StartsDrag(press, still)) << still.x << "," << still.y;
    for (const wxPoint& moved : {wxPoint(53, 50), wxPoint(50, 47), wxPoint(47, 53)})
        EXPECT_TRUE(StartsDrag(press, moved)) << moved.x << "," << moved.y;
}

TEST(ImageGrid, CaptionsLongerThanFourteenCharactersAreShortened)
{
    const struct
    {
        std::wstring caption, shown;
    } cases[] = {
        {L"", L""},
        {L"fourteen chars", L"fourteen chars"},
        {L"fifteen chars!!", L"fifteen chars!..."},
        {L"\u00e9t\u00e9 \U0001F600 in the mountains", L"\u00e9t\u00e9 \U0001F600 in the m..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortCaption(c.caption), c.shown);
}

TEST(FilmStripDrop, ADroppedCaptureLandsInTheGapBetweenItsNeighbours)
{
    // Made-up addresses serve as identities. They point at no object, so the function under test
    // may compare them but must not dereference them.
    CImageItem* const a = reinterpret_cast<CImageItem*>(0x10);
    CImageItem* const b = reinterpret_cast<CImageItem*>(0x20);
    CImageItem* const c = reinterpret_cast<CImageItem*>(0x30);
    CImageItem* const d = reinterpret_cast<CImageItem*>(0x40);
    CImageItem* const e = reinterpret_cast<CImageItem*>(0x50);
    const ImageItemList five{a, b, c, d, e};
    const struct
    {
        const char* what;
        CImageItem* moved;
        int position;
        bool moves;
        ImageItemList order;
    } cases[] = {
        {"last between the second and the third", e, 2, true, {a, b, e, c, d}},
        {"first between the second and the third", a, 2, true, {b, a, c, d, e}},
        {"behind the last", b, 5, true, {a, c, d, e, b}},
        {"before the first", d, 0, true, {d, a, b, c, e}},
        {"onto its own place, left half", c, 2, true, five},
        {"onto its own place, right half", c, 3, true, five},
        {"last behind the last", e, 5, true, five},
        {"past the end", a, 6, false, five},
        {"before the start", a, -1, false, five},
        {"not in the strip", reinterpret_cast<CImageItem*>(0x60), 1, false, five},
    };
    for (const auto& row : cases)
    {
        ImageItemList items = five;
        EXPECT_EQ(wxSnapcrestToolBar::MoveCaptureTo(items, row.moved, row.position), row.moves) << row.what;
        EXPECT_EQ(items, row.order) << row.what;
    }
}
