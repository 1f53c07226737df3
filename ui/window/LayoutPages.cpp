/*
 * Collects laid-out cells and keeps a pin for those whose item has an owning collection that
 * returns one.
 */
#include "ui/window/LayoutPages.h"

#include "capture/ImageCache.h"

LayoutPages::LayoutPages() : m_dpiX(ScreenDpiX()), m_dpiY(ScreenDpiY()) {}

void LayoutPages::AddCell(const LayoutCell& cell)
{
    m_cells.push_back(cell);
    if (CImageCache* collection = cell.Item ? cell.Item->GetOwner() : nullptr)
        if (std::shared_ptr<const void> pin = collection->Pin(cell.Item))
            m_pins.push_back(std::move(pin));
}
