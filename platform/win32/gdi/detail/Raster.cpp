/*
 * Turns shapes into sets of pixels and mixes paint into pixel memory. RoundRect and Polygon test
 * each row at its centre and pass spans to AppendRow, WideLine builds on both, and Combine
 * supplies the set algebra for joining and clipping. FillRegion ends that path: it cuts a region
 * to the view and the clip, asks the Paint for each remaining pixel and writes what Rop2 makes of
 * it. LinePixels stays apart and reports its pixels to a callback.
 */
#include "platform/win32/gdi/detail/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace snap::gdi
{
namespace
{
// All ones where the truth table's bit is set, for each of the minterms.
constexpr uint32_t Term(unsigned table, int index)
{
    return (table >> index & 1) ? 0xFFFFFFFFu : 0u;
}

// Each edge toggles its list's bit in state, and op decides from the two bits whether the pixels
// to the right belong to the result. After the last edge both bits are clear, which no op accepts,
// so an open span is closed there.
std::vector<std::pair<int, int>> CombineSpans(const std::vector<std::pair<int, int>>& a,
                                              const std::vector<std::pair<int, int>>& b, Region::Op op)
{
    // Sweep over the edges of both span lists.
    std::vector<std::pair<int, int>> edges; // x, +1 toggles a (1) or b (2)
    edges.reserve(2 * (a.size() + b.size()));
    for (const auto& [x0, x1] : a)
    {
        edges.emplace_back(x0, 1);
        edges.emplace_back(x1, 1);
    }
    for (const auto& [x0, x1] : b)
    {
        edges.emplace_back(x0, 2);
        edges.emplace_back(x1, 2);
    }
    std::sort(edges.begin(), edges.end());
    std::vector<std::pair<int, int>> out;
    int state = 0;
    bool inside = false;
    int start = 0;
    for (size_t i = 0; i < edges.size();)
    {
        const int x = edges[i].first;
        // All edges at one x are taken before deciding, so touching spans join: Or of [0, 5) and
        // [5, 9) stays inside at 5 and gives [0, 9).
        while (i < edges.size() && edges[i].first == x)
            state ^= edges[i++].second;
        const bool inA = state & 1, inB = state & 2;
        bool now = false;
        switch (op)
        {
        case Region::Op::And:
            now = inA && inB;
            break;
        case Region::Op::Or:
            now = inA || inB;
            break;
        case Region::Op::Xor:
            now = inA != inB;
            break;
        case Region::Op::Diff:
            now = inA && !inB;
            break;
        }
        if (now && !inside)
            start = x;
        else if (!now && inside && x > start)
            out.emplace_back(start, x);
        inside = now;
    }
    return out;
}

// The cursor only moves forward, which saves searching from the start for every strip but requires
// calls sharing a cursor to come in increasing y. Null when no band holds y.
const std::vector<std::pair<int, int>>* SpansAt(const std::vector<Region::Band>& bands, size_t& cursor, int y)
{
    while (cursor < bands.size() && bands[cursor].bottom <= y)
        ++cursor;
    if (cursor < bands.size() && bands[cursor].top <= y)
        return &bands[cursor].spans;
    return nullptr;
}
} // namespace

uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst)
{
    // Codes start at 1, so the truth table is the code less one: R2_COPYPEN 13 gives 12, binary
    // 1100, the two minterms with the pen bit set.
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
    switch (table)
    {
    case 12: // R2_COPYPEN
        return pen;
    case 6: // R2_XORPEN
        return pen ^ dst;
    default:
        // Minterm index: pen bit * 2 + destination bit.
        return (~pen & ~dst & Term(table, 0)) | (~pen & dst & Term(table, 1)) |
               (pen & ~dst & Term(table, 2)) | (pen & dst & Term(table, 3));
    }
}

uint32_t Rop3(BYTE rop3, uint32_t p, uint32_t s, uint32_t d)
{
    switch (rop3)
    {
    case 0xCC: // SRCCOPY
        return s;
    case 0x66: // SRCINVERT
        return s ^ d;
    case 0x88: // SRCAND
        return s & d;
    case 0xF0: // PATCOPY
        return p;
    case 0x5A: // PATINVERT
        return p ^ d;
    case 0x55: // DSTINVERT
        return ~d;
    default:
    {
        // Minterm index: pattern bit * 4 + source bit * 2 + destination bit.
        uint32_t r = 0;
        // Joins the minterms whose bit is set in the code: 0xEE has bits 1, 2, 3, 5, 6 and 7,
        // those with source or destination set, and yields s | d.
        for (int i = 0; i < 8; ++i)
            if (rop3 >> i & 1)
                r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        return r;
    }
    }
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsEmpty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Normalised(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

Region::Region(const RECT& r)
{
    // Swapped corners describe the same pixels; an empty rectangle adds no band, because a band
    // must not be empty.
    const RECT n = Normalised(r);
    if (!IsEmpty(n))
        m_bands.push_back(Band{n.top, n.bottom, {{n.left, n.right}}});
}

void Region::AppendRow(int y, std::vector<std::pair<int, int>> spans)
{
    if (spans.empty())
        return;
    // A row equal to the one directly above lengthens its band. Combine merges in the same way,
    // and operator== depends on it, since it compares bands and not pixels.
    if (!m_bands.empty() && m_bands.back().bottom == y && m_bands.back().spans == spans)
    {
        ++m_bands.back().bottom;
        return;
    }
    m_bands.push_back(Band{y, y + 1, std::move(spans)});
}

Region Region::RoundRect(const RECT& box, int ew, int eh)
{
    const RECT b = Normalised(box);
    Region out;
    const int w = b.right - b.left, h = b.bottom - b.top;
    if (w <= 0 || h <= 0)
        return out;
    // Sizes may be negative. Limiting them to the box keeps each radius within half of it, so
    // opposite corners do not overlap.
    ew = std::clamp(std::abs(ew), 0, w);
    eh = std::clamp(std::abs(eh), 0, h);
    if (ew < 2 || eh < 2)
        return Region(b);
    const double rx = ew / 2.0, ry = eh / 2.0;
    for (int y = b.top; y < b.bottom; ++y)
    {
        // Distance of the row's centre into a corner zone, measured from the corner
        // ellipse's centre.
        const double cy = y + 0.5;
        double dy = 0;
        if (cy < b.top + ry)
            dy = b.top + ry - cy;
        else if (cy > b.bottom - ry)
            dy = cy - (b.bottom - ry);
        // The ellipse's half width at this row gives the inset. In a 4x4 ellipse row 0 has dy 1.5,
        // t 0.75, half about 1.32 and inset 1, so [1, 3); row 1 has t 0.25 and inset 0, so [0, 4).
        int inset = 0;
        if (dy > 0)
        {
            const double t = std::min(1.0, dy / ry);
            const double half = rx * std::sqrt(std::max(0.0, 1.0 - t * t));
            inset = static_cast<int>(std::lround(rx - half));
        }
        if (b.left + inset < b.right - inset)
            out.AppendRow(y, {{b.left + inset, b.right - inset}});
    }
    return out;
}

Region Region::Polygon(const std::vector<std::pair<double, double>>& points)
{
    Region out;
    if (points.size() < 3)
        return out;
    double minY = points[0].second, maxY = minY;
    for (const auto& p : points)
    {
        minY = std::min(minY, p.second);
        maxY = std::max(maxY, p.second);
    }
    const int y0 = static_cast<int>(std::floor(minY)), y1 = static_cast<int>(std::ceil(maxY));
    std::vector<double> xs;
    for (int y = y0; y < y1; ++y)
    {
        const double cy = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto& [ax, ay] = points[i];
            const auto& [bx, by] = points[(i + 1) % points.size()];
            // The end with the smaller y belongs to the edge and the other does not, so an outline
            // passing through a vertex at cy is crossed once there. Horizontal edges never match,
            // which keeps by - ay from being zero.
            if ((ay <= cy && by > cy) || (by <= cy && ay > cy))
                xs.push_back(ax + (cy - ay) * (bx - ax) / (by - ay));
        }
        std::sort(xs.begin(), xs.end());
        std::vector<std::pair<int, int>> row;
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
        {
            // Takes the pixels whose centre lies from one crossing up to, but not on, the next:
            // crossings 1.2 and 3.5 give x0 1 and x1 3, leaving out pixel 3 with its centre at
            // 3.5.
            const int x0 = static_cast<int>(std::ceil(xs[i] - 0.5)),
                      x1 = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
            if (x1 > x0)
                row.emplace_back(x0, x1);
        }
        // After rounding, one span may end where the next starts; Combine joins them, because the
        // spans of a band must not touch. All lie in row y, so line has at most one band.
        Region line;
        for (const auto& span : row)
            line = Combine(line, Region(RECT{span.first, y, span.second, y + 1}), Op::Or);
        if (!line.Empty())
            out.AppendRow(y, line.m_bands.front().spans);
    }
    return out;
}

// The tops and bottoms of both regions cut the rows into strips within which neither changes, so
// one span sweep per strip is enough. Diff of {0, 0, 10, 10} and {2, 4, 8, 6} has strips 0-4, 4-6
// and 6-10, the middle one with spans [0, 2) and [8, 10).
Region Region::Combine(const Region& a, const Region& b, Op op)
{
    std::vector<int> ys;
    ys.reserve(2 * (a.m_bands.size() + b.m_bands.size()));
    for (const Band& band : a.m_bands)
    {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b.m_bands)
    {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    static const std::vector<std::pair<int, int>> none;
    size_t ca = 0, cb = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i)
    {
        const int top = ys[i], bottom = ys[i + 1];
        const auto* sa = SpansAt(a.m_bands, ca, top);
        const auto* sb = SpansAt(b.m_bands, cb, top);
        std::vector<std::pair<int, int>> spans = CombineSpans(sa ? *sa : none, sb ? *sb : none, op);
        if (spans.empty())
            continue;
        if (!out.m_bands.empty() && out.m_bands.back().bottom == top && out.m_bands.back().spans == spans)
            out.m_bands.back().bottom = bottom;
        else
            out.m_bands.push_back(Band{top, bottom, std::move(spans)});
    }
    return out;
}

// One shift for every edge keeps bands and spans sorted and apart, so nothing has to be rebuilt.
void Region::Offset(int dx, int dy)
{
    for (Band& band : m_bands)
    {
        band.top += dy;
        band.bottom += dy;
        for (auto& span : band.spans)
        {
            span.first += dx;
            span.second += dx;
        }
    }
}

bool Region::Contains(int x, int y) const
{
    for (const Band& band : m_bands)
    {
        if (y < band.top)
            return false;
        if (y >= band.bottom)
            continue;
        for (const auto& [x0, x1] : band.spans)
            if (x >= x0 && x < x1)
                return true;
        return false;
    }
    return false;
}

RECT Region::Box() const
{
    if (m_bands.empty())
        return RECT{0, 0, 0, 0};
    RECT r{m_bands.front().spans.front().first, m_bands.front().top, m_bands.front().spans.back().second,
           m_bands.back().bottom};
    // Sorting fixes the top and bottom, but the outermost left and right edges may lie in any
    // band.
    for (const Band& band : m_bands)
    {
        r.left = std::min(r.left, band.spans.front().first);
        r.right = std::max(r.right, band.spans.back().second);
    }
    return r;
}

int Region::Complexity() const
{
    if (m_bands.empty())
        return 1;
    return m_bands.size() == 1 && m_bands.front().spans.size() == 1 ? 2 : 3;
}

std::vector<RECT> Region::Rects() const
{
    std::vector<RECT> out;
    for (const Band& band : m_bands)
        for (const auto& [x0, x1] : band.spans)
            out.push_back(RECT{x0, band.top, x1, band.bottom});
    return out;
}

bool Region::operator==(const Region& other) const
{
    if (m_bands.size() != other.m_bands.size())
        return false;
    for (size_t i = 0; i < m_bands.size(); ++i)
        if (m_bands[i].top != other.m_bands[i].top || m_bands[i].bottom != other.m_bands[i].bottom ||
            m_bands[i].spans != other.m_bands[i].spans)
            return false;
    return true;
}

// The value in pixel counts only when the answer is true: a clear mask bit stores the background
// even when it is not to be painted. The & 7 also continues the tile to negative coordinates,
// where -1 becomes 7.
bool Paint::At(int x, int y, uint32_t& pixel) const
{
    switch (kind)
    {
    case Kind::None:
        return false;
    case Kind::Solid:
        pixel = color;
        return true;
    case Kind::Pattern:
        pixel = pattern[(y & 7) * 8 + (x & 7)];
        return true;
    case Kind::Mask:
        if (bits[y & 7] & (0x80 >> (x & 7)))
        {
            pixel = color;
            return true;
        }
        pixel = background;
        return opaqueBackground;
    }
    return false;
}

// Lengths come in on and off pairs, so a list can be repeated without the two changing places.
std::vector<int> DashPattern(int style)
{
    switch (style)
    {
    case 1: // PS_DASH
        return {18, 6};
    case 2: // PS_DOT
        return {3, 3};
    case 3: // PS_DASHDOT
        return {9, 6, 3, 6};
    case 4: // PS_DASHDOTDOT
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

void LinePixels(POINT a, POINT b, const std::function<void(int, int)>& plot)
{
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // Bresenham's error term, with dy kept negative. From (0, 0) to (3, 1) err starts at 2 and the
    // pixels are (0, 0), (1, 0) and (2, 1); equal end points plot nothing.
    int err = dx + dy;
    while (x != b.x || y != b.y)
    {
        plot(x, y);
        // Taken once, before either step changes err, so both tests judge the same position and a
        // diagonal move stays possible.
        const int e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            x += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y += sy;
        }
    }
}

Region WideLine(POINT a, POINT b, int width)
{
    const double r = width / 2.0;
    // Pixel centres lie at +0.5; the pen is centred on the pixel of each end point.
    const double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
    Region out;
    const double len = std::hypot(bx - ax, by - ay);
    // Coinciding points have no direction and would divide by zero; the round ends alone then make
    // a dot.
    if (len > 0)
    {
        const double nx = -(by - ay) / len * r, ny = (bx - ax) / len * r;
        out =
            Region::Polygon({{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}});
    }
    for (const POINT& p : {a, b})
    {
        // At x 10 a width of 3 covers [9, 12) and a width of 4 covers [8, 12), so even pens reach
        // one pixel further left and up. floor keeps this the same for negative coordinates, where
        // a plain cast would round towards zero.
        const int lo = static_cast<int>(std::floor(p.x + 0.5 - r)),
                  to = static_cast<int>(std::floor(p.y + 0.5 - r));
        out = Region::Combine(out, Region::Ellipse(RECT{lo, to, lo + width, to + width}), Region::Op::Or);
    }
    return out;
}

void FillRegion(const PixelView& view, const Region& region, const Region* clip, const Paint& paint, int rop2)
{
    if (paint.kind == Paint::Kind::None)
        return;
    // Row and row[x] check no bounds, so the region is cut to the view first; the clip can only
    // shrink it further. Region, clip and paint are all read in the view's coordinates.
    Region area = Region::Combine(region, Region(RECT{0, 0, view.width, view.height}), Region::Op::And);
    if (clip)
        area = Region::Combine(area, *clip, Region::Op::And);
    for (const Region::Band& band : area.Bands())
        for (int y = band.top; y < band.bottom; ++y)
        {
            uint32_t* row = view.Row(y);
            for (const auto& [x0, x1] : band.spans)
                for (int x = x0; x < x1; ++x)
                {
                    uint32_t pixel;
                    // Where the paint has no pixel, the destination keeps its value whatever the
                    // operation.
                    if (paint.At(x, y, pixel))
                        row[x] = Rop2(rop2, pixel, row[x]);
                }
        }
}
} // namespace snap::gdi
