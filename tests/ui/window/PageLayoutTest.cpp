/*
 * Checks how PageLayout turns images, a sheet, margins and header/footer settings into pages of
 * cells, and how it takes its settings from the options. The calculation tests go through Build,
 * which keeps the images and a PageLayout together and calls BuildPages; the cell rectangles are
 * then compared as text. Sheet margins are in inches and are scaled by the DPI, while cells and
 * boxes are in pixels. The options tests first put an options file in place, then construct
 * CProgramOptions, then PageLayout, which reads the attributes in its constructor.
 */
#include "ui/window/PageLayout.h"

#include "TestPaths.h"
#include "tests/framework/OptionsFolders.h"
#include "tests/ui/window/LayoutItems.h"

#include "framework/ProgramOptions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>

namespace
{
// The order is left, top, right, bottom, in inches.
constexpr SheetMargins kNoMargins{0.0, 0.0, 0.0, 0.0};

// Header and footer without text and with empty boxes, so the printable area is the sheet.
HeaderFooterSettings NoHeaderFooter()
{
    HeaderFooterSettings hf;
    // A box takes up room even when its text is empty, so both have to be set to zero explicitly.
    hf.SetHeaderRect(RECT{0, 0, 0, 0});
    hf.SetFooterRect(RECT{0, 0, 0, 0});
    return hf;
}

// RECT has no comparison operator of its own; comparing text also makes a failed check show all
// four edges.
std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Keeps the images alive beside the layout. The cells point to the images, so a test must keep its
// Build for as long as it uses a cell's Item.
struct Build
{
    LayoutItems items;
    PageLayout layout{nullptr};
    // Uses one DPI value for both directions. The layout member stays the same between calls, so
    // image margins set on it beforehand apply to each run.
    LayoutPages Run(const SheetSize& sheet, int sheetType, int imageLayout, int perPage, int dpi = 96,
                    const SheetMargins& margins = kNoMargins,
                    const HeaderFooterSettings& hf = NoHeaderFooter())
    {
        return layout.BuildPages(items.List(), sheet, margins, sheetType, imageLayout, perPage, hf, dpi, dpi);
    }
};
} // namespace

// The grid follows the shape of the area: 8 images give 4 x 2 cells on a wide area and 2 x 4 on a
// tall one, and a square counts as tall. Three per page use a 2 x 2 grid but fill only three
// cells, so the fourth image starts page 2.
TEST(PageLayoutTest, LaysOutGridsRowByRow)
{
    struct Case
    {
        const char* name;
        int perPage;
        int width, height;
        int images;
        int columns, rows; // of the cells used on page 1
        int pageCount;
    } cases[] = {
        {"1 per page", 1, 1000, 600, 2, 1, 1, 2},
        {"2 on a wide area", 2, 1000, 600, 2, 2, 1, 1},
        {"2 on a tall area", 2, 600, 1000, 2, 1, 2, 1},
        {"2 on a square area", 2, 800, 800, 2, 1, 2, 1},
        {"3: 2 x 2 with the fourth cell empty", 3, 1000, 600, 4, 2, 2, 2},
        {"4 on a wide area", 4, 1000, 600, 4, 2, 2, 1},
        {"8 on a wide area", 8, 1000, 600, 8, 4, 2, 1},
        {"8 on a tall area", 8, 600, 1000, 8, 2, 4, 1},
        {"16: 6 x 3, two cells empty", 16, 1200, 600, 16, 6, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build b;
        b.items.AddMany(c.images, 10, 10);
        // Image layout 2 keeps each image's size at its cell's top-left corner.
        const LayoutPages pages = b.Run(SheetSize("px", c.width, c.height), 0, 2, c.perPage);
        EXPECT_EQ(pages.GetPageCount(), c.pageCount);
        ASSERT_EQ(pages.GetCells().size(), size_t(c.images));
        const int cw = c.width / c.columns;
        const int ch = c.height / c.rows;
        std::set<LONG> xs, ys;
        for (size_t i = 0; i < pages.GetCells().size(); ++i)
        {
            const LayoutCell& cell = pages.GetCells()[i];
            // The position within the page: at three per page, image 3 has slot 0 and page 3 / 3 +
            // 1 = 2.
            const int slot = static_cast<int>(i) % c.perPage;
            EXPECT_EQ(cell.PageNumber, static_cast<int>(i) / c.perPage + 1) << i;
            EXPECT_EQ(Text(cell.Rect), Text(RECT{(slot % c.columns) * cw, (slot / c.columns) * ch,
                                                 (slot % c.columns) * cw + 10, (slot / c.columns) * ch + 10}))
                << "image " << i;
            // Counting the different left and top edges of page 1 gives the columns and rows
            // really used. 16 images on 6 x 3 cells fill rows of 6, 6 and 4.
            if (cell.PageNumber == 1)
                xs.insert(cell.Rect.left), ys.insert(cell.Rect.top);
        }
        EXPECT_EQ(xs.size(), size_t(c.columns));
        EXPECT_EQ(ys.size(), size_t(c.rows));
    }
}

// Sheet type 2 picks the orientation from the images. The result reports the choice, 1 for
// landscape or 0 for portrait, and the sheet's sides are swapped to match.
TEST(PageLayoutTest, SmartOrientationTurnsA4ForLandscapeCaptures)
{
    Build b;
    b.items.AddMany(3, 1920, 1080);
    const SheetSize a4("A4", 793, 1122); // 210 x 297 mm at 96 DPI
    const LayoutPages pages = b.Run(a4, 2, 1, 1);
    EXPECT_EQ(pages.GetSheetType(), 1);
    EXPECT_EQ(pages.GetSheet().GetWidth(), 1122);
    EXPECT_EQ(pages.GetSheet().GetHeight(), 793);
    ASSERT_EQ(pages.GetCells().size(), 3u);
    // 1920 x 1080 fitted into 1122 x 793: 1122 x 631, centred vertically.
    EXPECT_EQ(Text(pages.GetCells()[0].Rect), Text(RECT{0, 81, 1122, 712}));

    Build portrait;
    portrait.items.AddMany(2, 1080, 1920);
    EXPECT_EQ(portrait.Run(a4, 2, 1, 1).GetSheetType(), 0);
    // With no images to judge by, the sheet stays portrait.
    Build none;
    EXPECT_EQ(none.Run(a4, 2, 1, 1).GetSheetType(), 0);
}

// Image margins count in pixels, unlike the sheet margins in inches. A single image keeps the full
// size of the area and is only moved; with two images the cells shrink as well.
TEST(PageLayoutTest, ImageMarginsShrinkCellsOnlyForSeveralImages)
{
    Build one;
    one.layout.SetImageMargins({10.0, 20.0, 30.0, 40.0});
    one.items.Add(1000, 600);
    // The whole area, moved by half the right and half the top margin.
    EXPECT_EQ(Text(one.Run(SheetSize("px", 1000, 600), 0, 1, 1).GetCells()[0].Rect),
              Text(RECT{15, 10, 1015, 610}));

    Build two;
    two.layout.SetImageMargins({10.0, 20.0, 30.0, 40.0});
    // Small images in layout 2 sit at the corner of their cell, so their position shows where the
    // cell starts.
    two.items.AddMany(2, 10, 10);
    const LayoutPages pages = two.Run(SheetSize("px", 1000, 600), 0, 2, 2);
    // Cells of 500 - (5 + 15) = 480 by 600 - (10 + 20) = 570; the second column at
    // 480 + (2 * 30) / 2 + 30 / 2 = 525.
    EXPECT_EQ(Text(pages.GetCells()[0].Rect), Text(RECT{15, 10, 25, 20}));
    EXPECT_EQ(Text(pages.GetCells()[1].Rect), Text(RECT{525, 10, 535, 20}));
}

// Layout 1 fits the image into the cell, layout 0 scales it by DPI / 96, and another value such as
// 7 leaves it unscaled at the corner. At 600 DPI, 100 x 50 becomes 625 x 312.5; centred in 5000 x
// 5000 it starts at 2187.5, 2343.75, rounded to 2188, 2344. In a 300 x 300 cell it is too large,
// so it is fitted to 300 x 150 and centred at 75.
TEST(PageLayoutTest, SizesImagesByLayout)
{
    struct Case
    {
        const char* name;
        int imageLayout;
        int dpi;
        long width, height;
        int sheetW, sheetH;
        RECT expected;
    } cases[] = {
        {"fit enlarges a small image", 1, 96, 10, 5, 1000, 600, {0, 50, 1000, 550}},
        {"fit shrinks a large image", 1, 96, 4000, 1000, 1000, 600, {0, 175, 1000, 425}},
        {"actual size at 600 DPI: 6.25 times", 0, 600, 100, 50, 5000, 5000, {2188, 2344, 2813, 2656}},
        {"actual size below the screen's DPI shrinks", 0, 48, 100, 50, 1000, 600, {475, 288, 525, 313}},
        {"actual size too large for the cell is fitted", 0, 600, 100, 50, 300, 300, {0, 75, 300, 225}},
        {"actual size of an image as large as the cell is fitted",
         0,
         96,
         1000,
         600,
         1000,
         600,
         {0, 0, 1000, 600}},
        {"another layout keeps the size at the corner", 7, 96, 100, 50, 1000, 600, {0, 0, 100, 50}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build b;
        b.items.Add(c.width, c.height);
        const LayoutPages pages = b.Run(SheetSize("px", c.sheetW, c.sheetH), 0, c.imageLayout, 1, c.dpi);
        ASSERT_EQ(pages.GetCells().size(), 1u);
        EXPECT_EQ(Text(pages.GetCells()[0].Rect), Text(c.expected));
        // BuildPages must leave the DPI it was given in the layout.
        EXPECT_EQ(b.layout.GetDpiY(), c.dpi);
    }
}

// A box with text gets its place from the margins and its height from the number of lines. One
// line of 16 pixels takes 16 x 96 / 72, cut to 21, so two lines take 42.
TEST(PageLayoutTest, HeaderAndFooterBoxesTakeTheirLines)
{
    Build b;
    b.items.Add(10, 10);
    HeaderFooterSettings hf = NoHeaderFooter();
    hf.SetHeaderText("first line\nsecond line"); // 12 points: 16 pixels at 96 DPI
    hf.SetFooterText("footer");
    const SheetMargins margins{0.5, 0.25, 1.0, 0.5}; // 48, 24, 96, 48 pixels
    const LayoutPages pages = b.Run(SheetSize("px", 800, 1000), 0, 2, 1, 96, margins, hf);
    // The right edge is 800 - 96 = 704, and the header runs from the top margin of 24 to 66.
    EXPECT_EQ(Text(pages.GetHeaderFooter().GetHeaderRect()), Text(RECT{48, 24, 704, 24 + 42}));
    EXPECT_EQ(pages.GetHeaderFooter().GetHeaderHeight(), 42);
    EXPECT_EQ(Text(pages.GetHeaderFooter().GetFooterRect()), Text(RECT{48, 1000 - 48 - 21, 704, 952}));
    // The first row starts below the header box.
    EXPECT_EQ(Text(pages.GetCells()[0].Rect), Text(RECT{48, 66, 58, 76}));

    // Turned to landscape, the boxes follow the new sheet.
    const LayoutPages turned = b.Run(SheetSize("px", 800, 1000), 1, 2, 1, 96, margins, hf);
    // Type 1 turns 800 x 1000 into 1000 x 800, so the right edge moves to 1000 - 96 = 904 and the
    // footer ends at 800 - 48 = 752. The heights stay.
    EXPECT_EQ(Text(turned.GetHeaderFooter().GetHeaderRect()), Text(RECT{48, 24, 904, 66}));
    EXPECT_EQ(Text(turned.GetHeaderFooter().GetFooterRect()), Text(RECT{48, 800 - 48 - 21, 904, 752}));
}

// Without text the header box is not calculated: it stays as passed, and the cells still start
// below it.
TEST(PageLayoutTest, EmptyHeaderTextKeepsThePassedBox)
{
    Build b;
    b.items.Add(10, 10);
    HeaderFooterSettings hf = NoHeaderFooter();
    hf.SetHeaderRect(RECT{0, 0, 0, 30});
    const LayoutPages pages =
        b.Run(SheetSize("px", 800, 1000), 0, 2, 1, 96, SheetMargins{0.0, 0.5, 0.0, 0.0}, hf);
    // Top margin 48 plus the box's bottom 30.
    EXPECT_EQ(pages.GetCells()[0].Rect.top, 78);
    EXPECT_EQ(Text(pages.GetHeaderFooter().GetHeaderRect()), Text(RECT{0, 0, 0, 30}));
}

// None of these cases may yield a cell or a page. The reported images per page still differ: zero
// or a negative request gives 0, the others keep the number asked for.
TEST(PageLayoutTest, GivesEmptyPagesWhenNothingCanBePlaced)
{
    struct Case
    {
        const char* name;
        int perPage;
        int width, height;
        int images;
        int imagesPerPage; // of the result
    } cases[] = {
        {"0 per page", 0, 1000, 600, 3, 0},
        {"-1 per page", -1, 1000, 600, 3, 0},
        {"an area too small for a cell", 16, 5, 5, 3, 16},
        {"no images", 4, 1000, 600, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build b;
        b.items.AddMany(c.images, 10, 10);
        HeaderFooterSettings hf = NoHeaderFooter();
        // One header line takes 21 pixels, which is already more than the 5 pixel high sheet has.
        hf.SetHeaderText("header");
        const LayoutPages pages =
            b.Run(SheetSize("px", c.width, c.height), 0, 1, c.perPage, 96, kNoMargins, hf);
        EXPECT_TRUE(pages.GetCells().empty());
        EXPECT_EQ(pages.GetPageCount(), 0);
        EXPECT_EQ(pages.GetImagesPerPage(), c.imagesPerPage);
    }
    // The too small area keeps the default header/footer settings.
    Build small;
    small.items.Add(10, 10);
    HeaderFooterSettings hf = NoHeaderFooter();
    hf.SetHeaderText("header");
    EXPECT_TRUE(small.Run(SheetSize("px", 5, 5), 0, 1, 16, 96, kNoMargins, hf)
                    .GetHeaderFooter()
                    .GetHeaderText()
                    .empty());
}

// Each cell points to the item it was made from and carries the item's caption as UTF-8.
TEST(PageLayoutTest, CellsCarryTheirItemsAndCaptions)
{
    Build b;
    // The caption is the one the user typed, never the recognised text.
    CImageItem* first = b.items.Add(10, 10, RGB(0, 0, 255), L"Grüße", L"recognised text");
    b.items.Add(10, 10, RGB(0, 0, 255), L"", L"recognised text");
    const LayoutPages pages = b.Run(SheetSize("px", 1000, 600), 0, 1, 1);
    ASSERT_EQ(pages.GetCells().size(), 2u);
    EXPECT_EQ(pages.GetCells()[0].Item, first);
    // The literal is split because a hex escape takes as many hex digits as follow: joined, the
    // "e" would be read as part of \x9f.
    EXPECT_EQ(pages.GetCells()[0].Caption, "Gr\xc3\xbc\xc3\x9f"
                                           "e");
    EXPECT_EQ(pages.GetCells()[1].PageNumber, 2);
    // An empty caption stays empty and is not filled with the recognised text.
    EXPECT_EQ(pages.GetCells()[1].Caption, "");
}

namespace
{
class PageLayoutOptionsTest : public OptionsFolders
{
protected:
    // Writes an options file around the given LayoutBuilder element. The file must be complete
    // before CProgramOptions is constructed, which happens last.
    std::unique_ptr<CProgramOptions> Options(const std::string& builder)
    {
        // A fresh working copy: an older one would be merged with the new shipped file.
        std::filesystem::remove(DataFile());
        Write(ProgramFile(), "<?xml version=\"1.0\"?>\n<ToolOptions><ProgramOptions/><HidedSection>" +
                                 builder + "</HidedSection></ToolOptions>\n");
        return std::make_unique<CProgramOptions>(true);
    }
};
} // namespace

// A margin takes the number at the start of its text: "0.5abc" gives 0.5, and "x", which has none,
// gives 0.
TEST_F(PageLayoutOptionsTest, ReadsTheLayoutAttributes)
{
    auto options =
        Options(R"(<LayoutBuilder ImageLayout="0" ImagesPerPage="4" SheetType="2" IsDisplayCaptions="1">
        <SheetSize Name="Letter" Width="216" Height="279"/>
        <SheetMargin Left="0.75" Top="1" Right="0.5abc" Bottom="x"/>
        <ImageMargin Left="1" Top="2" Right="3" Bottom="4"/></LayoutBuilder>)");
    // The margins are read with "." as decimal point whatever the locale says.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    PageLayout layout(options.get());
    // setlocale returns null when the locale is not installed. The locale is then unchanged, so
    // there is nothing to set back.
    if (previous)
        std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(layout.GetImageLayout(), 0);
    EXPECT_EQ(layout.GetImagesPerPage(), 4);
    EXPECT_EQ(layout.GetSheetType(), 2);
    // The file calls the sheet Letter, yet it must equal one made as A4 with the file's width and
    // height.
    EXPECT_EQ(layout.GetSheet(), SheetSize("A4", 216, 279));
    EXPECT_EQ(layout.GetSheetMargins(), (SheetMargins{0.75, 1.0, 0.5, 0.0}));
    EXPECT_EQ(layout.GetImageMargins(), (SheetMargins{1.0, 2.0, 3.0, 4.0}));
    EXPECT_TRUE(layout.IsDisplayCaptions());
}

// Reading ends at SheetType, where "smart" is not a number. The values read before it are kept,
// while the sheet size and the caption flag keep their defaults although the file gives usable
// ones.
TEST_F(PageLayoutOptionsTest, StopsAtTheFirstValueThatDoesNotConvert)
{
    auto options =
        Options(R"(<LayoutBuilder ImageLayout="0" ImagesPerPage="8" SheetType="smart" IsDisplayCaptions="1">
        <SheetSize Width="216" Height="279"/></LayoutBuilder>)");
    PageLayout layout(options.get());
    EXPECT_EQ(layout.GetImageLayout(), 0);
    EXPECT_EQ(layout.GetImagesPerPage(), 8);
    EXPECT_EQ(layout.GetSheetType(), 0);
    EXPECT_EQ(layout.GetSheet(), SheetSize());
    EXPECT_FALSE(layout.IsDisplayCaptions());
}

// Ties the options file in the resources to the values a fresh installation starts with; changing
// the file means changing these numbers too.
TEST_F(PageLayoutOptionsTest, ShippedOptionsCarryTheLayout)
{
    std::filesystem::copy_file(std::filesystem::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
    CProgramOptions options(true);
    PageLayout layout(&options);
    EXPECT_EQ(layout.GetImageLayout(), 1);
    EXPECT_EQ(layout.GetImagesPerPage(), 1);
    EXPECT_EQ(layout.GetSheetType(), 2);
    EXPECT_EQ(layout.GetSheet(), SheetSize("A4", 210, 297));
    EXPECT_EQ(layout.GetSheetMargins(), (SheetMargins{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(layout.GetImageMargins(), (SheetMargins{10.0, 10.0, 10.0, 10.0}));
    EXPECT_FALSE(layout.IsDisplayCaptions());
    // The compression and the sheet's name are checked as raw attributes in the options, not
    // through PageLayout.
    EXPECT_EQ(OptionText(options.GetAttribute(L"//ToolOptions/HidedSection/LayoutBuilder", L"Compression")),
              L"0");
    EXPECT_EQ(
        OptionText(options.GetAttribute(L"//ToolOptions/HidedSection/LayoutBuilder/SheetSize", L"Name")),
        L"A4");
}
