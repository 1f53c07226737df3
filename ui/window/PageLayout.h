// PageLayout: the user's page-layout settings and the computation that lays a list of
// captured images out on pages (BuildPages).
//
// Units: the sheet in whole millimetres (portrait), sheet margins in inches, image margins
// in device pixels of the target (used unscaled); everything BuildPages returns is in
// device pixels of the DPI it is given. Every double-to-integer conversion truncates and
// every halving is a signed division truncating toward zero.
//
// The settings are read from "//ToolOptions/HidedSection/LayoutBuilder" at construction,
// attribute by attribute; the first error of the store or of a conversion ends the reading
// and the fields read so far keep their values. Nothing is reported. The header/footer
// settings keep their built-in defaults; the layout panel loads them.
//
// Images per page 0 or less, no images, or a printable area too small for a cell give an
// empty page set (no cells, page count 0).
//
// Items are borrowed; main thread, or the print thread with its own copy.
#pragma once

#include "ui/window/LayoutPages.h"

#include <vector>

class CImageItem;
class CProgramOptions;

class PageLayout
{
public:
    // Defaults and the screen's DPI, then the options when given.
    explicit PageLayout(CProgramOptions* options);

    int GetImageLayout() const { return m_imageLayout; }
    void SetImageLayout(int layout) { m_imageLayout = layout; }
    int GetImagesPerPage() const { return m_imagesPerPage; }
    void SetImagesPerPage(int count) { m_imagesPerPage = count; }
    int GetSheetType() const { return m_sheetType; }
    void SetSheetType(int type) { m_sheetType = type; }
    SheetSize GetSheet() const { return m_sheet; }
    void SetSheet(const SheetSize& sheet) { m_sheet = sheet; }
    const SheetMargins& GetSheetMargins() const { return m_sheetMargins; }
    void SetSheetMargins(const SheetMargins& margins) { m_sheetMargins = margins; }
    const SheetMargins& GetImageMargins() const { return m_imageMargins; }
    void SetImageMargins(const SheetMargins& margins) { m_imageMargins = margins; }
    int GetDpiX() const { return m_dpiX; }
    int GetDpiY() const { return m_dpiY; }
    void SetDpi(int dpiX, int dpiY)
    {
        m_dpiX = dpiX;
        m_dpiY = dpiY;
    }
    HeaderFooterSettings GetHeaderFooter() const { return m_headerFooter; }
    void SetHeaderFooter(const HeaderFooterSettings& settings) { m_headerFooter = settings; }
    bool IsDisplayCaptions() const { return m_displayCaptions; }
    void SetDisplayCaptions(bool on) { m_displayCaptions = on; }

    // Lays images out on sheets of sheet (device pixels) at dpiX x dpiY; stores the DPI into
    // this layout and uses its image margins and caption flag.
    LayoutPages BuildPages(const std::vector<CImageItem*>& images, const SheetSize& sheet,
                           const SheetMargins& sheetMargins, int sheetType, int imageLayout,
                           int imagesPerPage, const HeaderFooterSettings& headerFooter, int dpiX, int dpiY);

    // 1 when more images waste less area in cell2 than in cell1, else 0.
    static int ChooseOrientation(const std::vector<CImageItem*>& images, const RECT& cell1,
                                 const RECT& cell2);

private:
    void ReadOptions(CProgramOptions& options);

    int m_imageLayout = 1;
    int m_imagesPerPage = 1;
    SheetSize m_sheet;
    int m_sheetType = 0;
    SheetMargins m_sheetMargins{};
    SheetMargins m_imageMargins{};
    HeaderFooterSettings m_headerFooter;
    bool m_displayCaptions = false;
    int m_dpiX = 96;
    int m_dpiY = 96;
};
