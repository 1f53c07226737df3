// Captured-image items of a given size and colour for the page-layout tests: items without a
// collection, so nothing is written to disk.
#pragma once

#include "capture/ImageItem.h"

#include "platform/cximage/CxImage.h"

#include <memory>
#include <vector>

class LayoutItems
{
public:
    // caption: what the caption dialog edits; recognised: the item's recognised text.
    CImageItem* Add(long width, long height, COLORREF colour = RGB(0, 0, 255), const wchar_t* caption = L"",
                    const wchar_t* recognised = L"")
    {
        CxImage image;
        image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                image.SetPixelColor(x, y, colour);
        auto item = std::make_unique<CImageItem>(&image, nullptr, L".png");
        item->SetDescription(caption);
        item->SetCaption(recognised);
        m_items.push_back(std::move(item));
        m_list.push_back(m_items.back().get());
        return m_list.back();
    }
    void AddMany(int count, long width, long height)
    {
        for (int i = 0; i < count; ++i)
            Add(width, height);
    }
    const std::vector<CImageItem*>& List() const { return m_list; }

private:
    std::vector<std::unique_ptr<CImageItem>> m_items;
    std::vector<CImageItem*> m_list;
};
