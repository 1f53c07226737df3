// DrawLayoutPages: draws one laid-out page (header, footer, captured images, captions) into
// a rectangle of a device context. The layout panel's preview draws page 1 into a memory
// DC that it copies to its window; printing passes its printer DC.
//
// The sheet is fitted into target keeping its aspect ratio (at target's top-left), filled
// white, and every box of the pages is scaled onto it. The header and footer are drawn in
// their fonts, scaled by the pages' DPI over the screen's, and clipped to their boxes; the
// page-number token is replaced by the page number. Previews draw the items' small
// pictures, printing (printing true) their full images; a picture that cannot be loaded
// draws nothing.
//
// The DC's state (font, colours, clip) is as it was on return. Pages and items are only
// read; any thread that owns the DC, one page at a time.
#pragma once

#include "ui/window/LayoutPages.h"

#include "platform/win32/gdi/Gdi.h"

// Draws page (1-based) of pages into target of dc. Null pages or an empty sheet draw
// nothing.
void DrawLayoutPages(HDC dc, const RECT& target, const LayoutPages* pages, int page, bool printing);
