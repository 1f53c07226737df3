/*
 * Draws by inverting only the pixels in which the new frame and the previous one differ: both
 * become GDI regions, and their XOR is the clip for one PatBlt over its bounding box.
 */
#include "capture/DragFrame.h"

namespace
{
// The frame of thickness size inside rect; an empty region for no rectangle.
HRGN FrameRegion(const RECT* rect, SIZE size)
{
    if (!rect || IsRectEmpty(rect))
        return CreateRectRgn(0, 0, 0, 0);
    HRGN frame = CreateRectRgnIndirect(rect);
    RECT inside = *rect;
    InflateRect(&inside, -size.cx, -size.cy);
    // A 10 x 10 rect with thickness 5 shrinks to nothing, so no hole is cut and the frame is the
    // whole rect.
    if (!IsRectEmpty(&inside))
    {
        HRGN hole = CreateRectRgnIndirect(&inside);
        CombineRgn(frame, frame, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    return frame;
}
} // namespace

namespace snap
{
void DrawBrushDragRect(HDC dc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize, HBRUSH brush)
{
    HRGN change = FrameRegion(rect, size);
    HRGN old = FrameRegion(last, lastSize);
    CombineRgn(change, change, old, RGN_XOR);
    DeleteObject(old);
    RECT box{};
    if (GetRgnBox(change, &box) != NULLREGION && !IsRectEmpty(&box))
    {
        const int saved = SaveDC(dc);
        SelectClipRgn(dc, change);
        SelectObject(dc, brush);
        PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
        RestoreDC(dc, saved);
    }
    DeleteObject(change);
}
} // namespace snap
