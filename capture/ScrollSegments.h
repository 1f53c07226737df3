// The measurements of scrolling capture's step detection, on pictures alone: how the rows of a
// window's view moved between a picture taken before a scroll and one taken after it.
//
// A step is described by a list of StepSegment, ordered by y (screen rows); each segment
// reaches to the next one's y, the last one to the view's bottom. shift > 0: the rows show
// content that lay shift rows lower before the scroll; 0: the rows did not change; -1: no
// match (new content). The two measurements:
// - LineCompare reads back a marker column: before the scroll every row of the view's middle
//   column got a colour of its own (markers, as the screen took them); after it, column holds
//   what that column shows now. A window that scrolls by copying its pixels carries the
//   markers along, so each row tells which old row lies there.
// - RowSearch compares whole rows of the two pictures, for windows that repaint (markers
//   gone). Rows are compared over the picture's stored row length minus its last four bytes.
// Measure chooses between them and keeps the consistent answer.
//
// Pictures are CxImage of one size, 24 or 32 bits, the view's size; rows are counted from the
// top. Pure functions, any thread.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <vector>

struct StepSegment
{
    int y = 0;
    int shift = -1;
    bool operator==(const StepSegment& other) const { return y == other.y && shift == other.shift; }
};
using StepSegments = std::vector<StepSegment>;

// The shift that covers most rows (the smaller on equal sums); 0 for a list that is exactly
// one static segment; -1 when no segment moved.
int DominantShift(const StepSegments& segments, int viewBottom);
// One shift S throughout, and each moved run followed by exactly S unmatched rows.
bool IsConsistentStep(const StepSegments& segments, int viewBottom);
// Drops every segment whose shift equals the one before it.
void MergeEqualShifts(StepSegments& segments);
// The longest full-width band without a static segment (the first on equal length); empty
// for an empty list.
RECT FindMovingBand(const RECT& view, const StepSegments& segments);
// The one unmatched segment that starts inside band and reaches its bottom; empty when there
// is none or more than one (the step is ambiguous).
RECT FindNewContentStrip(const RECT& band, const StepSegments& segments);

// Rows of two pictures as numbers: equal numbers for equal rows (over the row byte count),
// so that the searches compare integers. Runs of at least 7 identical rows of one picture
// (flat bands) are matched as a whole against the other picture's bands of the same content.
class FlatBandIndex
{
public:
    struct FlatBand
    {
        int top = 0;
        int bottom = 0;              // inclusive
        std::vector<size_t> matches; // indexes into the other picture's bands
    };

    // a is the picture before the scroll, b the one after; the row byte count is a's.
    FlatBandIndex(const CxImage& a, const CxImage& b);

    int Rows() const { return m_rows; }
    // Row a of the first picture equals row b of the second.
    bool RowsMatch(int a, int b) const;
    // The number of equal row pairs from (a, b) going down; inside matching flat bands, the
    // rows left to the nearer band bottom, without comparing.
    int MatchLength(int a, int b) const;
    const std::vector<FlatBand>& BandsOfAfter() const { return m_bandsB; }
    const std::vector<FlatBand>& BandsOfBefore() const { return m_bandsA; }

private:
    static std::vector<FlatBand> FindBands(const std::vector<uint32_t>& ids);
    int m_rows = 0;
    std::vector<uint32_t> m_idsA, m_idsB;
    std::vector<FlatBand> m_bandsA, m_bandsB;
    // For each row, the index of its flat band + 1, or 0.
    std::vector<size_t> m_bandOfA, m_bandOfB;
};

// The picture's row y counted from the top.
const BYTE* TopRow(const CxImage& image, int y);
BYTE* TopRow(CxImage& image, int y);

namespace scrollstep
{
// The view's rows: view.top .. view.bottom - 1 are the pictures' rows 0 .. height - 1.
struct View
{
    int top = 0;
    int bottom = 0;
};

// Rows y1 .. y2 - 1 (screen rows) of before and after are equal; true for an empty range.
bool RowsEqual(const CxImage& before, const CxImage& after, const View& view, int y1, int y2);
// Whether the step shows no new rows: it has no unmatched rows, or every one of them shows what
// was there before, as a window that copied its pixels shows them until it has drawn the
// uncovered rows (or new content that happens to repeat the old).
bool ShowsNoNewRows(const StepSegments& segments, const CxImage& before, const CxImage& after,
                    const View& view);
// The marker comparison and its refining pass (see the header comment).
StepSegments LineCompare(const std::vector<COLORREF>& markers, const std::vector<COLORREF>& column,
                         const CxImage& before, const CxImage& after, const View& view);
// The shift by which most of the view moved: the dominant shift where its rows are more than
// half of the view's, else 0 (nothing moved, or only a part such as a blinking caret matched
// rows elsewhere).
int MovedBy(const StepSegments& segments, const View& view);
// The row search; empty when before has no rows or the result is not consistent. movedBy, when
// given, becomes MovedBy of what the search found before that check.
StepSegments RowSearch(const CxImage& before, const CxImage& after, const View& view, int* movedBy = nullptr);
// The step as one list: the markers when they give a consistent answer, else the row search;
// segments of any other shift than the chosen one (or 0) become unmatched. rowSearched, when
// given, tells whether the row search ran.
StepSegments Measure(const std::vector<COLORREF>& markers, const std::vector<COLORREF>& column,
                     const CxImage& before, const CxImage& after, const View& view,
                     bool* rowSearched = nullptr);
// As Measure, from the marker comparison's answer line (LineCompare of the same pictures).
// movedBy, when given, becomes the larger MovedBy that the markers or the row search saw, also
// where the answer is empty: the content moved, but not so that the step could be told.
StepSegments MeasureFrom(StepSegments line, const CxImage& before, const CxImage& after, const View& view,
                         bool* rowSearched = nullptr, int* movedBy = nullptr);
// The step as the markers tell it, where the window went on drawing rows of the last strip
// after they were read (the markers painted over them are gone there): the unmatched rows
// where those rows are now, lastTop .. lastBottom - 1 (screen rows before the scroll) moved up
// by the step's dominant shift, moved with the content; so do rows found unchanged there (a
// blank row drawn again where a blank one lay). A list without a positive shift comes back as
// it is.
StepSegments WithRedrawnRowsMoved(StepSegments line, int lastTop, int lastBottom, int viewBottom);
// Blackens the middle column (width / 2) of every row, so that markers take no part in row
// comparisons.
void BlackenMiddleColumn(CxImage& image);
// The columns (true at x) that do not move with the content between before and after:
// another program's scroll bar or overlay indicator drawn inside the view, whose thumb moves
// against the content or stays. Found in strips of kContentStrip columns: the content's shift
// is the one most changed strip rows agree on; a strip is off the content when none of its
// changed rows shows a row of before (one that differs from both its neighbours) that lay
// that shift lower, and some row does not show what lay that shift lower. So static parts
// are left out too, which changes no comparison of rows. None when nothing moved.
constexpr int kContentStrip = 4;
std::vector<bool> ColumnsOffTheContent(const CxImage& before, const CxImage& after);
// Blackens the columns marked true, so that they take no part in row comparisons.
void BlackenColumns(CxImage& image, const std::vector<bool>& columns);
// The colours of the columns marked true, row by row, as BlackenColumns is about to overwrite
// them; RestoreColumns puts them back into the picture they were kept from.
std::vector<BYTE> KeepColumns(const CxImage& image, const std::vector<bool>& columns);
void RestoreColumns(CxImage& image, const std::vector<bool>& columns, const std::vector<BYTE>& kept);
// The colours of the middle column, top to bottom, as COLORREF (red lowest).
std::vector<COLORREF> MiddleColumn(const CxImage& image);
} // namespace scrollstep
