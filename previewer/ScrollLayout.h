// The previewer's scroll arithmetic, apart from any window: where the image sits in the
// client area, which bars it needs with their ranges, steps and pages, where a scroll
// message moves a bar, and the window size that fits an image on the desktop.
// Sizes and positions are pixels, 32-bit: images are at most 65,535 pixels on a side
// (platform/cximage/CxImage.h), so a bar's position never needs more.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <optional>

struct ScrollLayout
{
    // The image in client coordinates: centred on an axis where it is smaller than the
    // client, else from 0 at its natural size.
    RECT image{};
    bool needsHorz = false;
    bool needsVert = false;
    // Per axis with a bar: range = image size, line = a hundredth of it (at least 1),
    // page = client size + 1; 0 on an axis without a bar.
    int horzRange = 0;
    int horzLine = 0;
    int horzPage = 0;
    int vertRange = 0;
    int vertLine = 0;
    int vertPage = 0;
    // The client area once the bars that are needed take their space.
    SIZE client{};
};

// client is the client size now, with the bars that are shown now (shownHorz, shownVert)
// already taking their space; bar is the width of a vertical bar and the height of a
// horizontal one. The layout does not depend on which bars happen to be shown: their space
// is given back first, then each bar is tested once, the vertical bar able to force the
// horizontal one and the horizontal one then the vertical one.
ScrollLayout ComputeScrollLayout(SIZE client, bool shownHorz, bool shownVert, SIZE image, SIZE bar);

// The highest position of an axis: image size - client size, never below 0.
int ScrollLimit(int range, int page);

// The position that a WM_HSCROLL / WM_VSCROLL code (SB_LINEUP ... SB_BOTTOM) moves the bar
// to from current, within 0 .. ScrollLimit; track is the thumb's position for
// SB_THUMBTRACK and SB_THUMBPOSITION. Nothing for SB_ENDSCROLL and any higher code.
std::optional<int> ScrollPosition(UINT code, int current, int track, int range, int line, int page);

// The window size for an image on a desktop whose client area is desktop:
// min(desktop, image + 60) - 1 on each axis.
SIZE FitWindowSize(SIZE desktop, SIZE image);
