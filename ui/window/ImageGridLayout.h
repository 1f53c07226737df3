// The geometry and the rules of the images-selection dialog's grid, apart from its windows:
// columns for a width, cell places, the hit test, the move of a cell, the drag start and the
// short form of a caption. Cells are 100 pixels wide and stand 126 pixels apart, 26 pixels
// in from the left and the top; a place is a row and a column, read in row-major order.
// Pure functions; any thread.
#pragma once

#include <string>
#include <vector>
#include <wx/gdicmn.h>

namespace snap::grid
{
constexpr int kCellWidth = 100;
constexpr int kCellStep = 126;
constexpr int kMargin = 26;
// Characters of a caption shown while its field has no focus; longer ones get "...".
constexpr size_t kShortCaption = 14;

struct Place
{
    int row = -1;
    int column = -1;
    bool IsSet() const { return row >= 0 && column >= 0; }
    bool operator==(const Place& other) const { return row == other.row && column == other.column; }
};

// clientWidth / 126, or 4 when that is 0 (a grid narrower than one cell, or not yet sized).
int ColumnsFor(int clientWidth);
// Rows for count cells, rounded up; columns as ColumnsFor gives them (never 0).
int RowsFor(int count, int columns);
Place PlaceOf(int index, int columns);
int IndexOf(const Place& place, int columns);
// The place after place (after the last column of a row comes column 0 of the next row).
Place Next(const Place& place, int columns);

// The first cell (in cell order) whose zone holds point: its rectangle grown by 26 pixels to
// the left and the top, and for a cell in the last column and for the last cell reaching to
// clientRight. -1 for none.
int HitTest(const std::vector<wxRect>& cells, const std::vector<Place>& places, int columns, int clientRight,
            const wxPoint& point);

// The drop place for a pointer over cell hit: its place, or the next one when the pointer
// is right of the cell's middle.
Place DropPlace(const wxRect& cell, const Place& place, int columns, const wxPoint& point);

// Moves the cell at source to target among places (one per cell, every place taken at most
// once): between them every other cell moves one place towards the source's side, and the
// moved cell lands on target when it came from behind it, one place before target when it
// came from before it. Nothing happens when source equals target or either is unset.
void MoveCell(std::vector<Place>& places, const Place& source, const Place& target, int columns);

// Whether a press at from moved to to starts a drag: more than 2 pixels in x or in y.
bool StartsDrag(const wxPoint& from, const wxPoint& to);

// The caption as a field without the focus shows it: whole up to 14 characters, otherwise
// its first 14 characters and "...".
std::wstring ShortCaption(const std::wstring& caption);
} // namespace snap::grid
