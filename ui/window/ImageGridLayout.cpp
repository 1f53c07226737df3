/*
 * Does the arithmetic of a grid filled row by row, in which an index and a Place convert into each
 * other for a given column count. HitTest finds the cell at a point, DropPlace turns a point into
 * an insertion place, and MoveCell renumbers the places for such a target.
 */
#include "ui/window/ImageGridLayout.h"

#include <cstdlib>

namespace snap::grid
{
int ColumnsFor(int clientWidth)
{
    const int columns = clientWidth / kCellStep;
    return columns > 0 ? columns : 4;
}

int RowsFor(int count, int columns)
{
    if (columns <= 0)
        columns = 4;
    // Rounds up: 9 cells in 4 columns give 12 / 4 = 3 rows.
    return count <= 0 ? 0 : (count + columns - 1) / columns;
}

Place PlaceOf(int index, int columns)
{
    return Place{index / columns, index % columns};
}

int IndexOf(const Place& place, int columns)
{
    return place.row * columns + place.column;
}

Place Next(const Place& place, int columns)
{
    return place.column + 1 >= columns ? Place{place.row + 1, 0} : Place{place.row, place.column + 1};
}

int HitTest(const std::vector<wxRect>& cells, const std::vector<Place>& places, int columns, int clientRight,
            const wxPoint& point)
{
    for (size_t i = 0; i < cells.size() && i < places.size(); ++i)
    {
        wxRect zone = cells[i];
        zone.x -= kMargin;
        zone.y -= kMargin;
        zone.width += kMargin;
        zone.height += kMargin;
        // The last column and the last cell also own the empty space to their right.
        if (places[i].column == columns - 1 || i + 1 == cells.size())
            zone.width = clientRight - zone.x;
        if (zone.Contains(point))
            return int(i);
    }
    return -1;
}

Place DropPlace(const wxRect& cell, const Place& place, int columns, const wxPoint& point)
{
    return point.x > cell.x + cell.width / 2 ? Next(place, columns) : place;
}

void MoveCell(std::vector<Place>& places, const Place& source, const Place& target, int columns)
{
    if (!source.IsSet() || !target.IsSet() || source == target || columns <= 0)
        return;
    const int s = IndexOf(source, columns);
    const int t = IndexOf(target, columns);
    for (Place& place : places)
    {
        const int p = IndexOf(place, columns);
        // The target means "insert before". Moving 1 to 4 puts the cell at 3, since 2 and 3 each
        // step back by one; moving 4 to 1 puts it at 1 and shifts 1 to 3 forward.
        if (p == s)
            place = PlaceOf(s < t ? t - 1 : t, columns);
        else if (s < t && p > s && p < t)
            place = PlaceOf(p - 1, columns);
        else if (s > t && p >= t && p < s)
            place = PlaceOf(p + 1, columns);
    }
}

bool StartsDrag(const wxPoint& from, const wxPoint& to)
{
    return std::abs(to.x - from.x) > 2 || std::abs(to.y - from.y) > 2;
}

std::wstring ShortCaption(const std::wstring& caption)
{
    return caption.size() > kShortCaption ? caption.substr(0, kShortCaption) + L"..." : caption;
}
} // namespace snap::grid
