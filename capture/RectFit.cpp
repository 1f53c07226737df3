/*
 * Works in 64-bit integers and doubles and narrows to LONG only in the last step, so extreme
 * coordinates saturate instead of wrapping. ScaleRectToFit computes a size at the origin and hands
 * it to PlaceRect, which does the moving and centring.
 */
#include "capture/RectFit.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
LONG ClampToLong(int64_t v)
{
    if (v > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    if (v < std::numeric_limits<LONG>::min())
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(v);
}

LONG TruncToLong(double v)
{
    if (!(v == v)) // NaN
        return 0;
    // Inclusive, because casting a double beyond the LONG range is undefined; infinities end here
    // or in the next test.
    if (v >= static_cast<double>(std::numeric_limits<LONG>::max()))
        return std::numeric_limits<LONG>::max();
    if (v <= static_cast<double>(std::numeric_limits<LONG>::min()))
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(std::trunc(v));
}

int64_t Width(const RECT& r)
{
    // Widened before subtracting: left -2000000000 and right 2000000000 give 4000000000, more than
    // a 32-bit LONG holds.
    return int64_t(r.right) - r.left;
}
int64_t Height(const RECT& r)
{
    return int64_t(r.bottom) - r.top;
}
} // namespace

RECT PlaceRect(const RECT& outer, const RECT& inner, int centre)
{
    int64_t dx = outer.left, dy = outer.top;
    if (centre == 1)
    {
        // C++ division truncates toward zero, as each half must.
        dx += Width(outer) / 2 - Width(inner) / 2;
        dy += Height(outer) / 2 - Height(inner) / 2;
    }
    return RECT{ClampToLong(inner.left + dx), ClampToLong(inner.top + dy), ClampToLong(inner.right + dx),
                ClampToLong(inner.bottom + dy)};
}

RECT ScaleRectToFit(const RECT& outer, const RECT& inner, int centre)
{
    RECT fitted{0, 0, 0, 0};
    // An empty inner rectangle would make the ratio 0 and the division below infinite.
    if (Width(inner) > 0 && Height(inner) > 0 && Width(outer) > 0 && Height(outer) > 0)
    {
        const double rx = double(Width(inner)) / double(Width(outer));
        const double ry = double(Height(inner)) / double(Height(outer));
        // The larger ratio belongs to the tighter side: 1600 x 900 into 800 x 600 gives 2 and 1.5,
        // and dividing by 2 yields 800 x 450.
        const double ratio = rx > ry ? rx : ry;
        fitted = RECT{0, 0, TruncToLong(inner.right / ratio), TruncToLong(inner.bottom / ratio)};
    }
    return PlaceRect(outer, fitted, centre);
}
