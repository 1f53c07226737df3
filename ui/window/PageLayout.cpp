/*
 * Reads the stored layout and computes where each image goes on pages of a given size and
 * resolution. BuildPages turns margins into pixels, reserves the header and footer, and divides
 * what is left into a grid, once for the sheet as given and once for the sheet turned. The sheet
 * type, or a vote among the images, picks one of the two, and each image is then fitted into its
 * cell and moved to its slot. The image margins and the caption flag come from the options read at
 * construction, the other settings from the caller.
 */
#include "ui/window/PageLayout.h"

#include "capture/ImageItem.h"
#include "capture/RectFit.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/TextConv.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace
{
constexpr const wchar_t* kBuilderPath = L"//ToolOptions/HidedSection/LayoutBuilder";
constexpr const wchar_t* kSheetSizePath = L"//ToolOptions/HidedSection/LayoutBuilder/SheetSize";
constexpr const wchar_t* kSheetMarginPath = L"//ToolOptions/HidedSection/LayoutBuilder/SheetMargin";
constexpr const wchar_t* kImageMarginPath = L"//ToolOptions/HidedSection/LayoutBuilder/ImageMargin";
// The order is a contract: index 0 to 3 means left, top, right, bottom in both margin arrays, and
// BuildPages picks them by number.
constexpr const wchar_t* kSides[] = {L"Left", L"Top", L"Right", L"Bottom"};

// The leading decimal number of a stored text, "." as its point whatever the locale; 0.0
// when the text does not begin with one.
double LeadingNumber(const _variant_t& value)
{
    const std::string text = snap::Utf8FromWide(OptionText(value).GetString());
    double number = 0.0;
    // Parsing stops at the first character that does not fit: "0.5in" gives 0.5 and "0,5" gives 0.
    // A leading blank or plus sign, or a number out of range, gives 0.0.
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc())
        return 0.0;
    return number;
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

struct Margins
{
    double left, top, right, bottom;
};

// The image rectangle, at (0, 0), of an image of w x h in a cell of cw x ch, centred in it
// unless it keeps its own size.
RECT ImageInCell(int imageLayout, LONG w, LONG h, int cw, int ch, int dpiY)
{
    const RECT cell{0, 0, cw, ch};
    const RECT image{0, 0, w, h};
    RECT r;
    // Layout 1 scales to the cell and 0 keeps the actual size where it fits; another value returns
    // the image unscaled at (0, 0), without centring.
    if (imageLayout == 1)
        r = ScaleRectToFit(cell, image, 0);
    else if (imageLayout == 0)
    {
        r = ScaleRectToFit(cell, image, 0);
        if (w < cw && h < ch)
        {
            // As a double, so a target of lower resolution than the screen still shrinks
            // the image instead of making it vanish.
            const double s = static_cast<double>(dpiY) / ScreenDpiY();
            // Example: at 300 dpi on a 96 dpi screen the factor is 3.125, so 400 x 300 becomes
            // 1250 x 937. It is taken in a cell of 2000 x 2500 and lands at (375, 782); in a cell
            // 1000 wide the fitted rectangle stays.
            const RECT scaled{0, 0, static_cast<LONG>(w * s), static_cast<LONG>(h * s)};
            if (Width(scaled) <= cw && Height(scaled) <= ch)
                r = scaled;
        }
    }
    else
        return image;
    OffsetRect(&r, cw / 2 - Width(r) / 2, ch / 2 - Height(r) / 2);
    return r;
}
} // namespace

PageLayout::PageLayout(CProgramOptions* options) : m_dpiX(ScreenDpiX()), m_dpiY(ScreenDpiY())
{
    if (!options)
        return;
    try
    {
        ReadOptions(*options);
    }
    catch (const std::exception&)
    {
        // The fields read before the failing value keep what was read.
        snap::LogCaughtException(L"Page layout");
    }
}

void PageLayout::ReadOptions(CProgramOptions& options)
{
    m_imageLayout = static_cast<int>(options.GetAttribute(kBuilderPath, L"ImageLayout"));
    m_imagesPerPage = static_cast<int>(options.GetAttribute(kBuilderPath, L"ImagesPerPage"));
    m_sheetType = static_cast<int>(options.GetAttribute(kBuilderPath, L"SheetType"));
    m_sheet.SetWidth(static_cast<int>(options.GetAttribute(kSheetSizePath, L"Width")));
    m_sheet.SetHeight(static_cast<int>(options.GetAttribute(kSheetSizePath, L"Height")));
    for (size_t i = 0; i < 4; ++i)
        m_sheetMargins[i] = LeadingNumber(options.GetAttribute(kSheetMarginPath, kSides[i]));
    for (size_t i = 0; i < 4; ++i)
        m_imageMargins[i] = static_cast<int>(options.GetAttribute(kImageMarginPath, kSides[i]));
    m_displayCaptions = static_cast<bool>(options.GetAttribute(kBuilderPath, L"IsDisplayCaptions"));
}

// Lets each image vote for the cell in which it leaves less area unused. A tie votes for neither,
// and equal counts give 0, the sheet as it is; one vote each and one tie is therefore 0. The items
// are used without a null check, so the list must not hold null.
int PageLayout::ChooseOrientation(const std::vector<CImageItem*>& images, const RECT& cell1,
                                  const RECT& cell2)
{
    const auto wasted = [](const RECT& cell, const RECT& image)
    {
        const RECT fitted = ScaleRectToFit(cell, image, 0);
        return static_cast<double>(Width(cell)) * Height(cell) -
               static_cast<double>(Width(fitted)) * Height(fitted);
    };
    int c1 = 0;
    int c2 = 0;
    for (CImageItem* item : images)
    {
        const RECT image{0, 0, item->GetWidth(), item->GetHeight()};
        const double e1 = wasted(cell1, image);
        const double e2 = wasted(cell2, image);
        if (e1 < e2)
            ++c1;
        else if (e2 < e1)
            ++c2;
    }
    return c1 < c2 ? 1 : 0;
}

LayoutPages PageLayout::BuildPages(const std::vector<CImageItem*>& images, const SheetSize& sheetIn,
                                   const SheetMargins& sheetMargins, int sheetType, int imageLayout, int n,
                                   const HeaderFooterSettings& headerFooter, int dpiX, int dpiY)
{
    // Inches become pixels, sideways with dpiX and up and down with dpiY: 0.5 inch at 300 dpi is
    // 150. Fractions are kept until a rectangle is made.
    const Margins px{sheetMargins[0] * dpiX, sheetMargins[1] * dpiY, sheetMargins[2] * dpiX,
                     sheetMargins[3] * dpiY};
    // Negative counts have no grid; they are refused as 0 is.
    if (n <= 0)
        return LayoutPages();
    m_dpiX = dpiX;
    m_dpiY = dpiY;

    // The rectangles are written into a copy, so the caller's settings stay unchanged.
    HeaderFooterSettings hf = headerFooter;
    SheetSize sheet = sheetIn;
    const bool hasHeader = !hf.GetHeaderText().empty();
    const bool hasFooter = !hf.GetFooterText().empty();
    const int headerHeight =
        hasHeader ? TextBoxHeight(hf.GetHeaderText(), hf.GetFontPixelHeight(true), dpiY) : 0;
    const int footerHeight =
        hasFooter ? TextBoxHeight(hf.GetFooterText(), hf.GetFontPixelHeight(false), dpiY) : 0;
    const auto placeHeader = [&](int width)
    {
        hf.SetHeaderRect(RECT{static_cast<LONG>(px.left), static_cast<LONG>(px.top),
                              static_cast<LONG>(width - px.right), static_cast<LONG>(px.top) + headerHeight});
    };
    const auto placeFooter = [&](int width, int height)
    {
        hf.SetFooterRect(RECT{static_cast<LONG>(px.left),
                              static_cast<LONG>(height - px.bottom - footerHeight),
                              static_cast<LONG>(width - px.right), static_cast<LONG>(height - px.bottom)});
    };
    // Placed before area is first called, because area takes the header and footer heights from
    // hf.
    if (hasHeader)
        placeHeader(sheet.GetWidth());
    if (hasFooter)
        placeFooter(sheet.GetWidth(), sheet.GetHeight());

    // a divides the longer side of the printable area and b the shorter: 2 images give 2 x 1, 4
    // give 2 x 2, 8 give 4 x 2. The division rounds up, so 10 images give b = 3 and a = 4, with
    // two slots left over.
    int a = 1;
    int b = 1;
    if (n == 2)
        a = 2;
    else if (n > 2)
    {
        b = n / 10 + 2;
        a = n / b + (n % b ? 1 : 0);
    }

    const auto area = [&](int width, int height)
    {
        return SIZE{
            static_cast<LONG>(width - px.left - px.right),
            static_cast<LONG>(height - px.top - px.bottom - hf.GetHeaderHeight() - hf.GetFooterHeight())};
    };
    const auto cellOf = [&](SIZE printable)
    {
        // Eight images on a printable area of 2000 x 2800 make 2 columns and 4 rows, cells of 1000
        // x 700.
        return printable.cx > printable.cy ? SIZE{printable.cx / a, printable.cy / b}
                                           : SIZE{printable.cx / b, printable.cy / a};
    };
    const SheetMargins& im = m_imageMargins;
    const auto shrunk = [&](SIZE cell)
    {
        // A single image gets the whole cell. Otherwise half of each margin comes off, halved as
        // integers: margins of 10 on both sides turn 1000 into 990.
        if (images.size() != 1)
        {
            cell.cx -= static_cast<int>(im[0]) / 2 + static_cast<int>(im[2]) / 2;
            cell.cy -= static_cast<int>(im[1]) / 2 + static_cast<int>(im[3]) / 2;
        }
        return RECT{0, 0, cell.cx, cell.cy};
    };
    const RECT cell1 = shrunk(cellOf(area(sheet.GetWidth(), sheet.GetHeight())));
    const RECT cell2 = shrunk(cellOf(area(sheet.GetHeight(), sheet.GetWidth())));

    if (sheetType == 2)
        sheetType = ChooseOrientation(images, cell1, cell2);
    RECT cell = cell1;
    if (sheetType != 0)
    {
        cell = cell2;
        // Width and height change places, so header and footer are placed again for the new width
        // and bottom edge.
        sheet.Set(sheet.GetName(), sheet.GetHeight(), sheet.GetWidth());
        if (hasHeader)
            placeHeader(sheet.GetWidth());
        if (hasFooter)
            placeFooter(sheet.GetWidth(), sheet.GetHeight());
    }
    const SIZE printable = area(sheet.GetWidth(), sheet.GetHeight());

    LayoutPages pages;
    pages.SetSheetType(sheetType == 0 ? 0 : 1);
    pages.SetSheet(sheet);
    pages.SetDpi(dpiX, dpiY);
    pages.SetImagesPerPage(n);
    pages.SetSheetMargins(sheetMargins);
    pages.SetDisplayCaptions(m_displayCaptions);
    const SIZE whole = cellOf(printable);
    // Without room for a cell the pages go back with no cells and no header or footer; the PDF
    // dialog refuses such pages.
    if (whole.cx <= 0 || whole.cy <= 0)
        return pages;

    pages.SetHeaderFooter(hf);
    // Rounds up: 9 images at 4 per page are (9 + 3) / 4 = 3 pages.
    pages.SetPageCount(
        static_cast<int>((images.size() + static_cast<size_t>(n) - 1) / static_cast<size_t>(n)));
    // Has to use the same comparison as cellOf, or the slots would not match the shape of the
    // cells.
    const int columns = printable.cx > printable.cy ? a : b;
    const int cw = Width(cell);
    const int ch = Height(cell);
    const int mr = static_cast<int>(im[2]);
    const int mt = static_cast<int>(im[1]);
    for (size_t i = 0; i < images.size(); ++i)
    {
        CImageItem* item = images[i];
        // With 4 per page the image at index 5 gets slot 1 on page 2.
        const int slot = static_cast<int>(i % static_cast<size_t>(n));
        const int c = slot % columns;
        const int r = slot / columns;
        RECT rect = ImageInCell(imageLayout, item->GetWidth(), item->GetHeight(), cw, ch, dpiY);
        // With a right margin of 10, column 0 starts 5 after the sheet margin and column 1 at one
        // cell width plus 15, which leaves 10 between the cells.
        const int x = static_cast<int>(px.left + c * cw + ((c + 1) * mr) / 2 + (c * mr) / 2);
        int y = hf.GetHeaderRect().bottom + ((r + 1) * mt) / 2 + (r * mt) / 2 + r * ch;
        // The bottom of a placed header already includes the top margin, so it is added only when
        // there is no header.
        if (!hasHeader)
            y = static_cast<int>(y + px.top);
        OffsetRect(&rect, x, y);
        LayoutCell placed;
        placed.PageNumber = static_cast<int>(i / static_cast<size_t>(n)) + 1;
        placed.Rect = rect;
        placed.Item = item;
        // The caption the user typed, not the recognised text.
        placed.Caption = snap::Utf8FromWide(item->GetDescription().GetString());
        pages.AddCell(placed);
    }
    return pages;
}
