/*
 * Computes scroll geometry purely from the sizes passed in, keeping no state and calling no
 * window. ComputeScrollLayout decides on the bars and fills in their ranges and pages, which
 * ScrollPosition later takes back to turn a scroll code into a new position. A page is the client
 * size plus 1 throughout, and ScrollLimit relies on that.
 */
#include "previewer/ScrollLayout.h"

#include "platform/win32/display/ScrollBar.h"

#include <algorithm>

namespace
{
// Client 800 and image 301 give start 249 and end 550; the odd spare pixel falls after the image.
void PlaceAxis(int client, int image, LONG& start, LONG& end)
{
    const int d = std::min(client, image);
    start = d < client ? (client - d) / 2 : 0;
    end = start + d;
}
} // namespace

ScrollLayout ComputeScrollLayout(SIZE client, bool shownHorz, bool shownVert, SIZE image, SIZE bar)
{
    // Testing a bar against a client area that already lacks it would find bars that are
    // not needed; the whole area is what the tests start from.
    const int fullW = client.cx + (shownVert ? bar.cx : 0);
    const int fullH = client.cy + (shownHorz ? bar.cy : 0);
    ScrollLayout layout;
    layout.needsHorz = image.cx > fullW;
    layout.needsVert = image.cy > fullH;
    // Each bar narrows the other axis. With an 800 x 600 area, bars of 17 and an image of 790 x
    // 700, the vertical bar leaves 783 columns, so the horizontal one is needed too. The limits
    // only shrink, so these tests can add a bar but never drop one.
    if (layout.needsVert)
        layout.needsHorz = image.cx > fullW - bar.cx;
    if (layout.needsHorz)
        layout.needsVert = image.cy > fullH - bar.cy;
    const int cw = std::max(0, fullW - (layout.needsVert ? static_cast<int>(bar.cx) : 0));
    const int ch = std::max(0, fullH - (layout.needsHorz ? static_cast<int>(bar.cy) : 0));
    layout.client = SIZE{cw, ch};
    if (layout.needsHorz)
    {
        layout.horzRange = image.cx;
        layout.horzLine = std::max(image.cx / 100, 1);
        layout.horzPage = cw + 1;
    }
    if (layout.needsVert)
    {
        layout.vertRange = image.cy;
        layout.vertLine = std::max(image.cy / 100, 1);
        layout.vertPage = ch + 1;
    }
    PlaceAxis(cw, image.cx, layout.image.left, layout.image.right);
    PlaceAxis(ch, image.cy, layout.image.top, layout.image.bottom);
    return layout;
}

int ScrollLimit(int range, int page)
{
    // Range 1000 with a client of 600 has page 601, so the limit is 1000 - 601 + 1 = 400.
    return range > 0 ? std::max(0, range - page + 1) : 0;
}

std::optional<int> ScrollPosition(UINT code, int current, int track, int range, int line, int page)
{
    // Wider than int so that current + step cannot overflow before it is clamped.
    long long step = 0;
    switch (code)
    {
    case SB_LINEUP:
        step = -line;
        break;
    case SB_LINEDOWN:
        step = line;
        break;
    case SB_PAGEUP:
        step = -page;
        break;
    case SB_PAGEDOWN:
        step = page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        step = static_cast<long long>(track) - current;
        break;
    case SB_TOP:
        // A step of the whole range overshoots from any valid position, and the clamp brings it to
        // 0; SB_BOTTOM reaches the limit likewise.
        step = -static_cast<long long>(range);
        break;
    case SB_BOTTOM:
        step = range;
        break;
    default:
        return std::nullopt;
    }
    return static_cast<int>(std::clamp<long long>(current + step, 0, ScrollLimit(range, page)));
}

// On a 1920 x 1080 desktop an 800 x 1200 image gives 859 x 1079.
SIZE FitWindowSize(SIZE desktop, SIZE image)
{
    return SIZE{std::min<LONG>(desktop.cx, image.cx + 60) - 1, std::min<LONG>(desktop.cy, image.cy + 60) - 1};
}
