// The benchmarks' layout of captures: one per page, each fitted into the printable area
// and centred, as the layout panel places a single capture.
#pragma once

#include "ui/window/LayoutPages.h"

#include "capture/ImageItem.h"
#include "capture/RectFit.h"

#include <string>
#include <vector>

// caption: the text under every capture (empty for none).
inline void AddOnePerPage(LayoutPages& pages, const std::vector<CImageItem*>& items, const RECT& printable,
                          const std::string& caption = {})
{
    int page = 0;
    for (CImageItem* item : items)
    {
        const RECT fitted = ScaleRectToFit(printable, RECT{0, 0, item->GetWidth(), item->GetHeight()}, 1);
        pages.AddCell(LayoutCell{++page, fitted, item, caption});
    }
    pages.SetPageCount(page);
}
