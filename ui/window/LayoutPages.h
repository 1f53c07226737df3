// SheetSize, LayoutCell and LayoutPages: the laid-out pages that PageLayout::BuildPages
// makes from a list of captured images, the one input of printing, PDF creation and the
// page previews.
//
// Units: every rectangle and size in LayoutPages is in device pixels of the target the
// pages were built for (DpiX, DpiY), origin at the sheet's top-left corner; SheetMargins
// stay in inches. A SheetSize is in millimetres in the settings and in device pixels here.
// Captions are narrow strings in the ANSI code page (UTF-8).
//
// Cells borrow their CImageItem, and the pages keep it from being destroyed while they live:
// AddCell pins it in its collection (CImageCache::Pin), and copies share the pins. An item the
// collection removes meanwhile (a hand-over at the limit pushes out the oldest) stays readable
// for the print and PDF workers, and goes with its file when the last copy of the pages does.
// The lists of items that pages are still to be built from are not pinned: the toolbar's output
// commands hold hand-overs back until they end.
// Copyable values; one thread at a time, made and destroyed on the main thread.
#pragma once

#include "ui/window/HeaderFooterSettings.h"

#include "platform/win32/headless/WinTypes.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CImageItem;

class SheetSize
{
public:
    SheetSize() = default;
    SheetSize(const std::string& name, int width, int height) : m_name(name), m_width(width), m_height(height)
    {
    }
    const std::string& GetName() const { return m_name; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    void Set(const std::string& name, int width, int height)
    {
        m_name = name;
        m_width = width;
        m_height = height;
    }
    bool operator==(const SheetSize&) const = default;

private:
    std::string m_name = "A4";
    int m_width = 210;
    int m_height = 297;
};

// Left, top, right, bottom.
using SheetMargins = std::array<double, 4>;

struct LayoutCell
{
    int PageNumber = 0;
    RECT Rect{};
    CImageItem* Item = nullptr;
    std::string Caption;
};

class LayoutPages
{
public:
    LayoutPages();

    const std::vector<LayoutCell>& GetCells() const { return m_cells; }
    // Appends cell and pins its capture when that belongs to a collection.
    void AddCell(const LayoutCell& cell);
    int GetSheetType() const { return m_sheetType; }
    void SetSheetType(int type) { m_sheetType = type; }
    const SheetSize& GetSheet() const { return m_sheet; }
    void SetSheet(const SheetSize& sheet) { m_sheet = sheet; }
    const HeaderFooterSettings& GetHeaderFooter() const { return m_headerFooter; }
    void SetHeaderFooter(const HeaderFooterSettings& settings) { m_headerFooter = settings; }
    int GetDpiX() const { return m_dpiX; }
    int GetDpiY() const { return m_dpiY; }
    void SetDpi(int dpiX, int dpiY)
    {
        m_dpiX = dpiX;
        m_dpiY = dpiY;
    }
    int GetImagesPerPage() const { return m_imagesPerPage; }
    void SetImagesPerPage(int count) { m_imagesPerPage = count; }
    int GetPageCount() const { return m_pageCount; }
    void SetPageCount(int count) { m_pageCount = count; }
    int GetCompression() const { return m_compression; }
    void SetCompression(int compression) { m_compression = compression; }
    int GetReducePreset() const { return m_reducePreset; }
    void SetReducePreset(int preset) { m_reducePreset = preset; }
    const SheetMargins& GetSheetMargins() const { return m_sheetMargins; }
    void SetSheetMargins(const SheetMargins& margins) { m_sheetMargins = margins; }
    bool IsDisplayCaptions() const { return m_displayCaptions; }
    void SetDisplayCaptions(bool on) { m_displayCaptions = on; }

private:
    int m_reducePreset = 0;
    std::vector<LayoutCell> m_cells;
    std::vector<std::shared_ptr<const void>> m_pins;
    int m_sheetType = 0;
    SheetSize m_sheet;
    HeaderFooterSettings m_headerFooter;
    int m_dpiX = 96;
    int m_dpiY = 96;
    int m_imagesPerPage = 0;
    int m_pageCount = 0;
    int m_compression = 0;
    SheetMargins m_sheetMargins{};
    bool m_displayCaptions = true;
};
