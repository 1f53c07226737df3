/*
 * Works out, from pictures of a view before and after one scroll step, which rows stayed, which
 * moved up and which are new. The answer is a list of segments: shift 0 matched in place, a
 * positive shift s came from s rows lower, and -1 found no source. Measure first matches a column
 * of marker colours (LineCompare) and compares whole rows (RowSearch) when the markers leave
 * unmatched rows without a shift or contradict themselves. FindMovingBand and FindNewContentStrip
 * turn segments into rectangles. The column functions at the end find columns that do not scroll
 * along, and blacken, keep and restore pixels.
 */
#include "capture/ScrollSegments.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace
{
// A segment stores just its first row; the next one's y, or bottom for the last, ends it. Segments
// {0, 20} and {60, -1} with bottom 80 cover rows 0 to 59 and 60 to 79.
int SegmentEnd(const StepSegments& segments, size_t index, int bottom)
{
    return index + 1 < segments.size() ? segments[index + 1].y : bottom;
}

// Eight bytes at a time: rows are a few thousand bytes, hashed twice per step.
uint64_t HashRow(const BYTE* row, size_t bytes)
{
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8)
    {
        uint64_t word = 0;
        std::memcpy(&word, row + i, 8);
        h = (h ^ word) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < bytes; ++i)
        h = (h ^ row[i]) * 1099511628211ull;
    return h;
}

// Numbers the rows of both pictures so that equal rows (over bytes) get equal numbers.
class RowNumbering
{
public:
    explicit RowNumbering(size_t bytes) : m_bytes(bytes) {}
    // A hash hit is confirmed with memcmp, so rows that merely share a hash still get different
    // numbers. The table holds pointers into the pictures, not copies, so the pixels must stay in
    // place and unchanged while rows are being numbered.
    uint32_t Number(const BYTE* row)
    {
        std::vector<std::pair<const BYTE*, uint32_t>>& bucket = m_known[HashRow(row, m_bytes)];
        for (const auto& [known, id] : bucket)
            if (std::memcmp(known, row, m_bytes) == 0)
                return id;
        bucket.emplace_back(row, m_next);
        return m_next++;
    }

private:
    size_t m_bytes;
    uint32_t m_next = 0;
    std::unordered_map<uint64_t, std::vector<std::pair<const BYTE*, uint32_t>>> m_known;
};

// Leaves the last four bytes of a stored row out of the comparison; in a 32-bit picture that is
// the last column, so a difference there goes unnoticed. Rows of four bytes or fewer compare as
// empty, and hence as equal.
size_t RowBytes(const CxImage& image)
{
    const size_t stored = image.GetEffWidth();
    return stored > 4 ? stored - 4 : 0;
}
} // namespace

// CxImage stores its rows bottom-up, so row 0 from the top of a picture 100 rows high is stored
// row 99. y must lie inside the picture.
const BYTE* TopRow(const CxImage& image, int y)
{
    return image.GetBits(DWORD(int(image.GetHeight()) - 1 - y));
}

BYTE* TopRow(CxImage& image, int y)
{
    return image.GetBits(DWORD(int(image.GetHeight()) - 1 - y));
}

// Answers the positive shift that covers the most rows, 0 only for a single static segment, and -1
// when nothing moved but the list is not that single segment, which includes an empty list.
// Callers rely on telling 0 from -1.
int DominantShift(const StepSegments& segments, int viewBottom)
{
    if (segments.size() == 1 && segments[0].shift == 0)
        return 0;
    std::map<int, long long> rows;
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].shift > 0)
            rows[segments[i].shift] += SegmentEnd(segments, i, viewBottom) - segments[i].y;
    int best = -1;
    long long bestRows = -1;
    for (const auto& [shift, count] : rows) // ascending: the smaller shift wins a tie
        if (count > bestRows)
        {
            best = shift;
            bestRows = count;
        }
    return best;
}

// A step adds up when each moved run is followed directly by a new run exactly as high as the
// shift. In a view of 100 rows, {0, 0}, {10, 20}, {70, -1}, {90, 0} passes: rows 10 to 69 moved by
// 20 and 70 to 89 are the 20 new ones. An empty list passes too.
bool IsConsistentStep(const StepSegments& segments, int viewBottom)
{
    int expected = -1; // unset
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const int shift = segments[i].shift;
        if (shift == 0)
            continue;
        if (shift == -1)
        {
            // A new run without a moved run before it sets the height that a later moved run must
            // have as its shift.
            expected = SegmentEnd(segments, i, viewBottom) - segments[i].y;
            continue;
        }
        if (shift < -1)
            return false;
        if (expected == -1)
            expected = shift;
        if (shift != expected || i + 1 >= segments.size() || segments[i + 1].shift != -1 ||
            SegmentEnd(segments, i + 1, viewBottom) - segments[i + 1].y != expected)
            return false;
        // The new run just checked belongs to this moved run, so it is skipped and not taken as a
        // run standing alone.
        ++i;
    }
    return true;
}

void MergeEqualShifts(StepSegments& segments)
{
    if (segments.empty())
        return;
    StepSegments merged{segments.front()};
    for (size_t i = 1; i < segments.size(); ++i)
        if (segments[i].shift != merged.back().shift)
            merged.push_back(segments[i]);
    segments.swap(merged);
}

// Joins neighbouring segments with a non-zero shift, moved or new, and answers the tallest such
// stretch at the view's full width. Static segments end a stretch, which keeps fixed headers and
// footers out. Of equally tall stretches the upper one wins; without any the rectangle is empty.
RECT FindMovingBand(const RECT& view, const StepSegments& segments)
{
    if (segments.empty())
        return RECT{};
    RECT best{};
    int bestHeight = -1;
    int start = segments.front().y;
    bool open = segments.front().shift != 0;
    auto consider = [&](int top, int bottom)
    {
        if (bottom - top > bestHeight)
        {
            bestHeight = bottom - top;
            best = RECT{view.left, top, view.right, bottom};
        }
    };
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (segments[i].shift == 0)
        {
            if (open)
                consider(start, segments[i].y);
            open = false;
        }
        else if (!open)
        {
            start = segments[i].y;
            open = true;
        }
    }
    if (open)
        consider(start, view.bottom);
    return bestHeight > 0 ? best : RECT{};
}

// The new rows must start inside the band and reach its bottom, because scrolling down uncovers
// content there. Unmatched rows higher up are passed over, and a second candidate makes the answer
// empty rather than a guess.
RECT FindNewContentStrip(const RECT& band, const StepSegments& segments)
{
    RECT found{};
    bool have = false;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (segments[i].shift != -1)
            continue;
        const int y = segments[i].y;
        const int end = SegmentEnd(segments, i, band.bottom);
        if (y < band.top || y >= band.bottom || end < band.bottom)
            continue;
        if (have)
            return RECT{};
        found = RECT{band.left, y, band.right, end};
        have = true;
    }
    return found;
}

// Replaces row comparisons by comparisons of numbers, shared by both pictures, and records runs of
// equal rows, so that blank areas can be crossed in one go. Only the rows that both pictures have
// take part, and the compared width never exceeds a stored row of b.
FlatBandIndex::FlatBandIndex(const CxImage& a, const CxImage& b)
{
    m_rows = int(std::min(a.GetHeight(), b.GetHeight()));
    const size_t bytes = std::min(RowBytes(a), size_t(b.GetEffWidth()));
    RowNumbering numbering(bytes);
    m_idsA.resize(size_t(m_rows));
    m_idsB.resize(size_t(m_rows));
    for (int y = 0; y < m_rows; ++y)
    {
        m_idsA[size_t(y)] = numbering.Number(TopRow(a, y));
        m_idsB[size_t(y)] = numbering.Number(TopRow(b, y));
    }
    m_bandsA = FindBands(m_idsA);
    m_bandsB = FindBands(m_idsB);
    // These tables hold the band's index plus one, so that 0 can mean a row outside any band.
    m_bandOfA.assign(size_t(m_rows), 0);
    m_bandOfB.assign(size_t(m_rows), 0);
    for (size_t i = 0; i < m_bandsA.size(); ++i)
        for (int y = m_bandsA[i].top; y <= m_bandsA[i].bottom; ++y)
            m_bandOfA[size_t(y)] = i + 1;
    for (size_t i = 0; i < m_bandsB.size(); ++i)
    {
        for (int y = m_bandsB[i].top; y <= m_bandsB[i].bottom; ++y)
            m_bandOfB[size_t(y)] = i + 1;
        // The rows of a band are all equal, so comparing the two top rows settles whether whole
        // bands match.
        for (size_t j = 0; j < m_bandsA.size(); ++j)
            if (m_idsA[size_t(m_bandsA[j].top)] == m_idsB[size_t(m_bandsB[i].top)])
                m_bandsB[i].matches.push_back(j);
    }
}

std::vector<FlatBandIndex::FlatBand> FlatBandIndex::FindBands(const std::vector<uint32_t>& ids)
{
    std::vector<FlatBand> bands;
    int pairs = 0, runTop = 0;
    const int rows = int(ids.size());
    for (int y = 1; y <= rows; ++y)
    {
        if (y < rows && ids[size_t(y)] == ids[size_t(y - 1)])
        {
            ++pairs;
            continue;
        }
        // More than five equal neighbour pairs means at least seven equal rows; shorter runs are
        // compared row by row. The loop goes one past the last row so that a run reaching the end
        // is closed as well.
        if (pairs > 5)
            bands.push_back(FlatBand{runTop, y - 1, {}});
        pairs = 0;
        runTop = y;
    }
    return bands;
}

bool FlatBandIndex::RowsMatch(int a, int b) const
{
    return a >= 0 && b >= 0 && a < m_rows && b < m_rows && m_idsA[size_t(a)] == m_idsB[size_t(b)];
}

// Tells how many rows match from a and b downwards, but inside matching bands it stops at the
// nearer band end, even if the match goes on. With bands at 10 to 29 in A and 0 to 19 in B, a = 12
// and b = 5 give min(15, 18) = 15. A caller that wants the whole run must ask again from there, as
// RowSearch does.
int FlatBandIndex::MatchLength(int a, int b) const
{
    if (a < 0 || b < 0 || a >= m_rows || b >= m_rows)
        return 0;
    if (const size_t bandB = m_bandOfB[size_t(b)], bandA = m_bandOfA[size_t(a)]; bandB && bandA)
    {
        const FlatBand& inB = m_bandsB[bandB - 1];
        if (std::find(inB.matches.begin(), inB.matches.end(), bandA - 1) != inB.matches.end())
            return std::min(inB.bottom - b + 1, m_bandsA[bandA - 1].bottom - a + 1);
    }
    int count = 0;
    while (a + count < m_rows && b + count < m_rows && m_idsA[size_t(a + count)] == m_idsB[size_t(b + count)])
        ++count;
    return count;
}

namespace scrollstep
{
// y1 and y2 are in the view's coordinates and y2 is exclusive. A row outside either picture counts
// as different, while an empty range counts as equal.
bool RowsEqual(const CxImage& before, const CxImage& after, const View& view, int y1, int y2)
{
    const size_t bytes = RowBytes(before);
    const int rows = int(std::min(before.GetHeight(), after.GetHeight()));
    for (int y = y1; y < y2; ++y)
    {
        const int row = y - view.top;
        if (row < 0 || row >= rows || std::memcmp(TopRow(before, row), TopRow(after, row), bytes) != 0)
            return false;
    }
    return true;
}

// True when the rows taken for new look just as they did before the step, so nothing was
// uncovered. Segments without a new run also give true.
bool ShowsNoNewRows(const StepSegments& segments, const CxImage& before, const CxImage& after,
                    const View& view)
{
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].shift == -1 &&
            !RowsEqual(before, after, view, segments[i].y, SegmentEnd(segments, i, view.bottom)))
            return false;
    return true;
}

// Matches the colours in the after picture's column against the marker colours, looking from the
// same row downwards since content moves up. The draft is then repaired where a static area below
// the new rows was swallowed by them. It may still be inconsistent on return; MeasureFrom checks
// that.
StepSegments LineCompare(const std::vector<COLORREF>& markers, const std::vector<COLORREF>& column,
                         const CxImage& before, const CxImage& after, const View& view)
{
    StepSegments segments;
    const size_t n = std::min(markers.size(), column.size());
    // The rows of each marker colour in order, so that a row is matched only against the rows
    // of its colour (one each, but a display of fewer colours may repeat them), not with every
    // row below it.
    std::vector<std::pair<COLORREF, size_t>> rowsOf(markers.size());
    for (size_t j = 0; j < markers.size(); ++j)
        rowsOf[j] = {markers[j], j};
    std::sort(rowsOf.begin(), rowsOf.end());
    // Each row's matches (old rows j of its colour, from the row itself down, in order of j)
    // with the length of the run of rows that match from there on, found from the bottom up: a
    // run is one longer than the next row's on the same shift, so that no run is walked again
    // for every row that it holds.
    struct Match
    {
        size_t j;
        int run;
    };
    std::vector<Match> matches;
    std::vector<std::pair<size_t, size_t>> matchesOf(n); // each row's range in matches
    // Going upwards means the next row's matches are already complete. With markers A B C D and a
    // column starting C D, row 1 finds D at 3 with run 1, and row 0 then finds C at 2 with run 2.
    for (size_t i = n; i-- > 0;)
    {
        const auto [nextBegin, nextEnd] = i + 1 < n ? matchesOf[i + 1] : std::pair<size_t, size_t>{0, 0};
        const size_t begin = matches.size();
        for (auto at = std::lower_bound(rowsOf.begin(), rowsOf.end(), std::pair{column[i], i});
             at != rowsOf.end() && at->first == column[i]; ++at)
        {
            const size_t j = at->second;
            int run = 1;
            for (size_t k = nextBegin; k < nextEnd && matches[k].j <= j + 1; ++k)
                if (matches[k].j == j + 1)
                    run += matches[k].run;
            matches.push_back(Match{j, run});
        }
        matchesOf[i] = {begin, matches.size()};
    }
    for (size_t i = 0; i < n; ++i)
    {
        int best = 0, shift = -1;
        for (size_t k = matchesOf[i].first; k < matchesOf[i].second; ++k)
        {
            const size_t j = matches[k].j;
            const int run = matches[k].run;
            // A lone matching row counts only if it continues the shift of the row above;
            // otherwise a chance colour match would split a run. The strict comparison leaves the
            // smaller shift in place on a tie, since matches come in ascending order of j.
            if (run > best && (run > 1 || (!segments.empty() && segments.back().shift == int(j - i))))
            {
                best = run;
                shift = int(j - i);
            }
        }
        segments.push_back(StepSegment{view.top + int(i), shift});
    }
    MergeEqualShifts(segments);

    // Without a moved run there is no shift to repair by, and a consistent result needs no repair.
    const int s = DominantShift(segments, view.bottom);
    if (s <= 0 || IsConsistentStep(segments, view.bottom))
        return segments;
    // Rows that did not change are static; an unmatched run longer than s right below a moved
    // or static run is its first s rows of new content and an unchanged rest.
    size_t k = 0;
    while (k < segments.size())
    {
        const int shift = segments[k].shift;
        if (shift == -1)
        {
            if (RowsEqual(before, after, view, segments[k].y, SegmentEnd(segments, k, view.bottom)))
                segments[k].shift = 0;
            ++k;
            continue;
        }
        if (shift != s && shift != 0)
        {
            ++k;
            continue;
        }
        const size_t next = k + 1;
        if (next >= segments.size() || segments[next].shift != -1)
        {
            if (shift == s)
                break;
            ++k;
            continue;
        }
        const int end = SegmentEnd(segments, next, view.bottom);
        const int d = end - segments[next].y;
        if (d == s)
        {
            k = next + 1;
            continue;
        }
        // Fewer than s new rows below a moved run cannot be mended here, so the repair stops;
        // below a static run they are left for the next pass, which tests whether they are static
        // as well.
        if (d < s)
        {
            if (shift == s)
                break;
            ++k;
            continue;
        }
        if (!RowsEqual(before, after, view, segments[next].y + s, end))
            break;
        // With s = 20, rows 0 to 49 moved and 50 to 99 unmatched, an unchanged part from 70 on
        // splits the run into new rows 50 to 69 and static rows 70 to 99. The list then adds up.
        segments.insert(segments.begin() + std::ptrdiff_t(next + 1), StepSegment{segments[next].y + s, 0});
        k = next + 1;
    }
    return segments;
}

// Reports the dominant shift only if it covers more than half of the view, otherwise 0. In a view
// of 400 rows, 200 moved rows are not enough and 201 are.
int MovedBy(const StepSegments& segments, const View& view)
{
    const int s = DominantShift(segments, view.bottom);
    if (s <= 0)
        return 0;
    long long rows = 0;
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].shift == s)
            rows += SegmentEnd(segments, i, view.bottom) - segments[i].y;
    return 2 * rows > view.bottom - view.top ? s : 0;
}

// Finds for each row of after the source in before that gives the longest run of equal rows, then
// forces the result into the pattern of one step. Returns an empty list if that fails or a picture
// is unusable. movedBy, when given, is set from the raw matches, so it can tell of movement even
// when the list comes back empty.
StepSegments RowSearch(const CxImage& before, const CxImage& after, const View& view, int* movedBy)
{
    if (movedBy)
        *movedBy = 0;
    StepSegments segments;
    if (!before.IsValid() || before.GetHeight() == 0 || !after.IsValid())
        return segments;
    const FlatBandIndex index(before, after);
    const int rows = index.Rows();
    for (int b = 0; b < rows; ++b)
    {
        const int y = view.top + b;
        int best = 0, bestShift = -1;
        for (int a = b; a < rows; ++a)
        {
            if (!index.RowsMatch(a, b))
                continue;
            const int shift = a - b;
            int count = 1;
            for (int pa = a + 1, pb = b + 1; pa < rows && pb < rows;)
            {
                const int length = index.MatchLength(pa, pb);
                if (length == 0)
                    break;
                count += length;
                pa += length;
                pb += length;
            }
            // A shift that continues the current run is credited with the rows already in it.
            // Otherwise a repeated pattern further down could take over in the middle of a long
            // run.
            const bool continues = !segments.empty() && segments.back().shift == shift;
            if (continues)
                count += y - segments.back().y;
            if (count > best && (count > 1 || continues))
            {
                best = count;
                bestShift = shift;
            }
        }
        if (segments.empty() || segments.back().shift != bestShift)
            segments.push_back(StepSegment{y, bestShift});
    }
    MergeEqualShifts(segments);
    if (movedBy)
        *movedBy = MovedBy(segments, view);

    const int s = DominantShift(segments, view.bottom);
    if (s > 0)
    {
        // Moved rows come from above a static footer: a match inside it (its blank rows, where
        // new rows are blank after the document's end) is a coincidence.
        const int footer = segments.back().shift == 0 ? segments.back().y : view.bottom;
        // With s = 20 and a footer from row 90, a run starting at row 75 would have its source at
        // row 95, inside the footer, so it becomes new. Shifts other than s go the same way, which
        // leaves just 0, s and -1 for the loop below.
        for (StepSegment& segment : segments)
            if (segment.shift != 0 && (segment.shift != s || segment.y + s >= footer))
                segment.shift = -1;
        MergeEqualShifts(segments);
        size_t k = 0;
        while (k < segments.size())
        {
            const int shift = segments[k].shift;
            if (shift == 0)
            {
                ++k;
                continue;
            }
            if (shift == s)
            {
                // Directly below moved rows lies new content, even where it happens to equal what
                // was there. With s = 20, moved rows up to 59, a static match at 60 to 64 and new
                // rows 65 to 79, the match becomes new and is then joined with the rest.
                if (k + 1 < segments.size())
                    segments[k + 1].shift = -1;
                ++k;
                continue;
            }
            const int y0 = segments[k].y;
            const int length = SegmentEnd(segments, k, view.bottom) - y0;
            if (length == s)
            {
                ++k;
                continue;
            }
            if (length > s)
                break;
            // The new run is too short. Look for the segment that starts exactly s rows below its
            // top, passing over new runs and static ones starting no further down than that; a
            // moved run in between ends the search.
            size_t m = k + 1;
            while (m < segments.size() && segments[m].y != y0 + s)
            {
                if (segments[m].shift == -1 || (segments[m].shift == 0 && segments[m].y - y0 <= s))
                    ++m;
                else
                    break;
            }
            const int place = m < segments.size() ? segments[m].y : view.bottom;
            // The new rows' last ones may equal what lay there (blank rows above a static
            // footer): the static run they were taken into starts where the new rows end.
            if (place > y0 + s && m > k + 1 && segments[m - 1].shift == 0)
            {
                // With s = 20, new rows from 60 and a static run from 75 to the view's bottom at
                // 100, the static start moves to 80, giving 20 new rows. The segments in between
                // are dropped.
                segments[m - 1].y = y0 + s;
                segments.erase(segments.begin() + std::ptrdiff_t(k + 1),
                               segments.begin() + std::ptrdiff_t(m - 1));
                ++k;
                continue;
            }
            if (place != y0 + s)
                break;
            // The pieces between fill the new run to exactly s rows, so removing their entries
            // extends it over them.
            segments.erase(segments.begin() + std::ptrdiff_t(k + 1), segments.begin() + std::ptrdiff_t(m));
            ++k;
        }
    }
    // A list that still contradicts itself is dropped, so callers get either a consistent step or
    // nothing.
    if (!IsConsistentStep(segments, view.bottom))
        segments.clear();
    return segments;
}

StepSegments Measure(const std::vector<COLORREF>& markers, const std::vector<COLORREF>& column,
                     const CxImage& before, const CxImage& after, const View& view, bool* rowSearched)
{
    return MeasureFrom(LineCompare(markers, column, before, after, view), before, after, view, rowSearched);
}

// Judges the marker result a and runs the slower row search only if a has no usable shift or is
// inconsistent. An empty result means that no trustworthy step was found, or that the row search
// saw the whole picture unchanged. movedBy receives the larger estimate of the searches carried
// out, whatever becomes of the segments. Both out pointers may be null.
StepSegments MeasureFrom(StepSegments a, const CxImage& before, const CxImage& after, const View& view,
                         bool* rowSearched, int* movedBy)
{
    if (rowSearched)
        *rowSearched = false;
    if (movedBy)
        *movedBy = MovedBy(a, view);
    const int r = DominantShift(a, view.bottom);
    StepSegments result;
    int s = -1;
    auto search = [&]
    {
        if (rowSearched)
            *rowSearched = true;
        int searched = 0;
        StepSegments found = RowSearch(before, after, view, &searched);
        if (movedBy)
            *movedBy = std::max(*movedBy, searched);
        return found;
    };
    if (r == -1)
    {
        StepSegments b = search();
        const int r2 = DominantShift(b, view.bottom);
        // Neither search found a moved run, so the marker result is kept with its static and
        // unmatched rows. If the row search finds everything static (0), the result stays empty.
        if (r2 == -1)
            result = std::move(a);
        else if (r2 > 0)
        {
            result = std::move(b);
            s = r2;
        }
    }
    else if (IsConsistentStep(a, view.bottom))
    {
        result = std::move(a);
        s = r;
    }
    else
    {
        StepSegments b = search();
        const int r2 = DominantShift(b, view.bottom);
        if (IsConsistentStep(b, view.bottom))
        {
            result = std::move(b);
            s = r2;
        }
    }
    // After this the result holds no shifts but 0, the accepted s and -1, so a stray match counts
    // as new content.
    for (StepSegment& segment : result)
        if (segment.shift != 0 && segment.shift != s)
            segment.shift = -1;
    return result;
}

// Treats rows that lay at lastTop to lastBottom before the step as moved along with the rest,
// although their pixels did not match. With s = 20 and the range 80 to 100, they now lie at 60 to
// 80: {0, 20}, {60, -1} becomes {0, 20}, {80, -1}. Rows that already have a positive shift keep
// it. Without a dominant shift the list is returned unchanged.
StepSegments WithRedrawnRowsMoved(StepSegments line, int lastTop, int lastBottom, int viewBottom)
{
    const int s = DominantShift(line, viewBottom);
    const int top = lastTop - s, bottom = lastBottom - s;
    if (s <= 0 || line.empty() || bottom <= top)
        return line;
    // Row by row: a run of the new rows' may reach into the place, or start there.
    const int first = line.front().y;
    std::vector<int> shifts(size_t(std::max(viewBottom - first, 0)));
    for (size_t i = 0; i < line.size(); ++i)
        for (int y = line[i].y; y < SegmentEnd(line, i, viewBottom) && y < viewBottom; ++y)
            shifts[size_t(y - first)] = y >= top && y < bottom && line[i].shift <= 0 ? s : line[i].shift;
    StepSegments moved;
    for (int y = first; y < viewBottom; ++y)
        if (moved.empty() || moved.back().shift != shifts[size_t(y - first)])
            moved.push_back(StepSegment{y, shifts[size_t(y - first)]});
    return moved;
}

// Blackens the column that MiddleColumn reads, at half the width, so both must keep using the same
// x. The fourth byte of a 32-bit pixel is left alone, and pictures below 24 bits are not touched.
void BlackenMiddleColumn(CxImage& image)
{
    if (!image.IsValid())
        return;
    const DWORD bytesPerPixel = image.GetBpp() / 8;
    const DWORD x = image.GetWidth() / 2;
    if (bytesPerPixel < 3 || x >= image.GetWidth())
        return;
    for (DWORD row = 0; row < image.GetHeight(); ++row)
    {
        BYTE* p = image.GetBits(row) + size_t(x) * bytesPerPixel;
        p[0] = p[1] = p[2] = 0;
    }
}

// Lists the colours from the top row down. Pixels are stored blue, green, red while a COLORREF has
// red in its lowest byte, so the bytes 0x10, 0x20, 0x30 become 0x102030. The list is empty for an
// invalid picture or one below 24 bits.
std::vector<COLORREF> MiddleColumn(const CxImage& image)
{
    std::vector<COLORREF> column;
    if (!image.IsValid())
        return column;
    const DWORD bytesPerPixel = image.GetBpp() / 8;
    const DWORD x = image.GetWidth() / 2;
    if (bytesPerPixel < 3)
        return column;
    column.reserve(image.GetHeight());
    for (int y = 0; y < int(image.GetHeight()); ++y)
    {
        const BYTE* p = TopRow(image, y) + size_t(x) * bytesPerPixel;
        column.push_back(COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16);
    }
    return column;
}

namespace
{
// The hash of each strip row of a picture: strips of kContentStrip columns, rows from the top.
std::vector<std::vector<uint64_t>> StripRows(const CxImage& image, int strips)
{
    const int rows = int(image.GetHeight()), width = int(image.GetWidth());
    const size_t bytesPerPixel = image.GetBpp() / 8;
    std::vector<std::vector<uint64_t>> hashes(static_cast<size_t>(strips),
                                              std::vector<uint64_t>(static_cast<size_t>(rows)));
    for (int y = 0; y < rows; ++y)
    {
        const BYTE* row = TopRow(image, y);
        for (int k = 0; k < strips; ++k)
        {
            const int left = k * kContentStrip, right = std::min(width, left + kContentStrip);
            hashes[size_t(k)][size_t(y)] =
                HashRow(row + size_t(left) * bytesPerPixel, size_t(right - left) * bytesPerPixel);
        }
    }
    return hashes;
}

// A row that differs from both its neighbours tells where it came from.
bool Distinct(const std::vector<uint64_t>& rows, int y)
{
    const int n = int(rows.size());
    return (y == 0 || rows[size_t(y - 1)] != rows[size_t(y)]) &&
           (y + 1 >= n || rows[size_t(y + 1)] != rows[size_t(y)]);
}
} // namespace

// Marks columns that did not take part in the scroll, judged in strips of kContentStrip columns;
// the last strip may be narrower. The strips first vote on one common shift, then each is tested
// against it. Pictures that differ in size or depth, or show no movement, give no marked column.
std::vector<bool> ColumnsOffTheContent(const CxImage& before, const CxImage& after)
{
    const int width = int(before.GetWidth()), rows = int(before.GetHeight());
    std::vector<bool> off(size_t(std::max(width, 0)), false);
    if (!before.IsValid() || !after.IsValid() || before.GetWidth() != after.GetWidth() ||
        before.GetHeight() != after.GetHeight() || before.GetBpp() != after.GetBpp() ||
        before.GetBpp() < 24 || rows < 2)
        return off;
    const int strips = (width + kContentStrip - 1) / kContentStrip;
    const auto a = StripRows(before, strips), b = StripRows(after, strips);
    // Where each distinct strip row of before lay; a row seen too often tells nothing.
    constexpr size_t kMaxPlaces = 4;
    std::vector<std::unordered_map<uint64_t, std::vector<int>>> places(static_cast<size_t>(strips));
    for (int k = 0; k < strips; ++k)
        for (int y = 0; y < rows; ++y)
            if (Distinct(a[size_t(k)], y))
                places[size_t(k)][a[size_t(k)][size_t(y)]].push_back(y);
    std::vector<int> votes(size_t(rows), 0);
    for (int k = 0; k < strips; ++k)
        for (int y = 0; y < rows; ++y)
        {
            const uint64_t h = b[size_t(k)][size_t(y)];
            // A row that equals what was there before says nothing about movement and gets no
            // vote.
            if (h == a[size_t(k)][size_t(y)])
                continue;
            const auto found = places[size_t(k)].find(h);
            if (found == places[size_t(k)].end() || found->second.size() > kMaxPlaces)
                continue;
            // Only sources further down count. A strip row now at 10 that lay at 30 votes for a
            // shift of 20, and one with several possible places votes for each of them.
            for (int from : found->second)
                if (from > y)
                    ++votes[size_t(from - y)];
        }
    const auto best = std::max_element(votes.begin(), votes.end());
    if (*best == 0)
        return off;
    // On a tie the first maximum is taken, which is the smaller shift.
    const int shift = int(best - votes.begin());
    for (int k = 0; k < strips; ++k)
    {
        const std::vector<uint64_t>&from = a[size_t(k)], &to = b[size_t(k)];
        bool against = false, moved = false;
        for (int y = 0; y + shift < rows && !moved; ++y)
        {
            // A match proves movement only if the row also changed in place and its source was
            // distinct; blank rows fit any shift. A mismatch alone may just be a redrawn spot.
            if (to[size_t(y)] == from[size_t(y + shift)])
                moved = to[size_t(y)] != from[size_t(y)] && Distinct(from, y + shift);
            else
                against = true;
        }
        // A strip is marked only if it contradicts the shift and nothing in it moved. A patterned
        // strip that stood still is marked, while a blank one fits the shift and stays unmarked.
        if (against && !moved)
            for (int x = k * kContentStrip; x < std::min(width, (k + 1) * kContentStrip); ++x)
                off[size_t(x)] = true;
    }
    return off;
}

namespace
{
// The byte offsets in a row of the columns marked true; none for pictures of fewer bits.
std::vector<size_t> MarkedOffsets(const CxImage& image, const std::vector<bool>& columns)
{
    std::vector<size_t> marked;
    if (!image.IsValid() || image.GetBpp() < 24)
        return marked;
    const size_t bytesPerPixel = image.GetBpp() / 8;
    const size_t width = std::min<size_t>(image.GetWidth(), columns.size());
    for (size_t x = 0; x < width; ++x)
        if (columns[x])
            marked.push_back(x * bytesPerPixel);
    return marked;
}
} // namespace

// Overwrites three bytes per marked pixel for good, so KeepColumns has to run first if the picture
// is to be restored.
void BlackenColumns(CxImage& image, const std::vector<bool>& columns)
{
    const std::vector<size_t> marked = MarkedOffsets(image, columns);
    if (marked.empty())
        return;
    for (DWORD row = 0; row < image.GetHeight(); ++row)
    {
        BYTE* p = image.GetBits(row);
        for (size_t at : marked)
            std::memset(p + at, 0, 3);
    }
}

// Saves the marked pixels row by row in storage order, three bytes each: two marked columns in 100
// rows give 600 bytes. RestoreColumns reads them back in the same order and needs the same column
// marks.
std::vector<BYTE> KeepColumns(const CxImage& image, const std::vector<bool>& columns)
{
    const std::vector<size_t> marked = MarkedOffsets(image, columns);
    std::vector<BYTE> kept;
    kept.reserve(marked.size() * 3 * image.GetHeight());
    for (DWORD row = 0; row < image.GetHeight() && !marked.empty(); ++row)
    {
        const BYTE* p = image.GetBits(row);
        for (size_t at : marked)
            kept.insert(kept.end(), p + at, p + at + 3);
    }
    return kept;
}

void RestoreColumns(CxImage& image, const std::vector<bool>& columns, const std::vector<BYTE>& kept)
{
    const std::vector<size_t> marked = MarkedOffsets(image, columns);
    // A size that does not fit this picture and these marks means the bytes belong elsewhere;
    // nothing is written then, and the copy below cannot run past the end of kept.
    if (kept.size() != marked.size() * 3 * image.GetHeight())
        return;
    const BYTE* from = kept.data();
    for (DWORD row = 0; row < image.GetHeight() && !marked.empty(); ++row)
    {
        BYTE* p = image.GetBits(row);
        for (size_t at : marked)
        {
            std::memcpy(p + at, from, 3);
            from += 3;
        }
    }
}
} // namespace scrollstep
