// Rectangle placement and aspect-keeping fitting, shared by the collection's small copies,
// image reduction and the window module's layout, film strip and previews.
//
// Rectangles are left, top, right, bottom (right and bottom exclusive); width and height
// are right - left and bottom - top. Results are clamped to the LONG range.
#pragma once

#include "platform/win32/headless/WinTypes.h"

// inner moved by outer's top-left corner. With centre 1 it is moved further by
// (outer width / 2 - inner width / 2, outer height / 2 - inner height / 2), each half a
// signed division truncating toward zero; any other flag leaves it at the corner.
RECT PlaceRect(const RECT& outer, const RECT& inner, int centre);

// inner scaled into outer keeping its aspect ratio, then placed with PlaceRect: the ratio is
// the larger of inner width / outer width and inner height / outer height; the result is
// (0, 0, inner right / ratio, inner bottom / ratio), truncated. It enlarges as well as
// shrinks. An empty inner rectangle (width or height 0 or less) gives the empty rectangle
// (0, 0, 0, 0) placed the same way. Callers pass an outer rectangle of positive width and
// height; for one without, a non-empty inner gives an empty rectangle too.
RECT ScaleRectToFit(const RECT& outer, const RECT& inner, int centre);
