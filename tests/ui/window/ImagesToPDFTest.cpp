// The images-to-PDF driver without a display: what the progress sink hears, the pages, text
// and images of the files it writes (read back with qpdf, pdffonts and pdftotext), and what
// a failed write leaves behind.
#include "ui/window/ImagesToPDF.h"

#include "capture/ImageCache.h"
#include "pdf/fonts/PdfFont.h"
#include "tests/pdf/writer/ExportTestSupport.h"
#include "tests/support/CaptionsInCells.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/ThreadGate.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/gdi/GdiFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using snap::test::Quote;
using snap::test::ReadFile;
using snap::test::Shell;
using VarnelImageToPDF::CImagesToPDF;

// The calls before the writer's first phase.
std::vector<std::string> BeforeWriter(const std::vector<std::string>& calls)
{
    std::vector<std::string> before;
    for (const std::string& call : calls)
    {
        if (call.rfind("SetInfoText ", 0) == 0 && call != "SetInfoText Adding images... 0")
            break;
        before.push_back(call);
    }
    return before;
}

// Captures of one colour in a collection of the test's own folders: the driver reads the
// full images from their files.
class Captures
{
public:
    CImageItem* Add(long width, long height, COLORREF colour = RGB(0, 0, 255))
    {
        CxImage image;
        image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                image.SetPixelColor(x, y, colour);
        return m_cache->AddImage(&image, L".png");
    }
    size_t Count() const { return m_cache->GetItems().size(); }
    void Start() { m_cache = std::make_unique<CImageCache>(); }
    void Stop() { m_cache.reset(); }

private:
    std::unique_ptr<CImageCache> m_cache;
};

class ImagesToPDF : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/imagestopdf.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        fs::create_directories(m_root / "config");
        fs::create_directories(m_root / "cache");
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root / "cache").c_str(), 1);
        m_items.Start();
        m_pages.SetSheet(SheetSize("A4", 793, 1122));
        m_pages.SetDpi(96, 96);
        m_pages.SetDisplayCaptions(false);
        HeaderFooterSettings none;
        none.SetHeaderInsert(false);
        none.SetFooterInsert(false);
        m_pages.SetHeaderFooter(none);
    }
    void TearDown() override
    {
        if (std::getenv("KEEP"))
            return;
        m_items.Stop();
        chmod(m_root.c_str(), 0700);
        fs::remove_all(m_root);
    }

    void SetText(const std::string& header, const std::string& footer, COLORREF colour = 0)
    {
        HeaderFooterSettings settings;
        settings.SetPageNumberToken("[PAGE_NUMBER]");
        settings.SetHeaderInsert(true);
        settings.SetHeaderText(header);
        settings.SetHeaderRect(RECT{40, 20, 753, 60});
        settings.SetHeaderAlignment(0);
        settings.SetHeaderColour(colour);
        settings.SetHeaderFontFaceName(L"Arial");
        settings.SetFooterInsert(true);
        settings.SetFooterText(footer);
        settings.SetFooterRect(RECT{40, 1060, 753, 1100});
        settings.SetFooterAlignment(2);
        settings.SetFooterFontFaceName(L"Arial");
        m_pages.SetHeaderFooter(settings);
    }

    void AddCell(int page, RECT rect, CImageItem* item, const std::string& caption = "")
    {
        m_pages.AddCell(LayoutCell{page, rect, item, caption});
    }

    // Converts into out.pdf; the result, with the file checked by qpdf when one was written.
    int Convert(const std::string& name = "out.pdf")
    {
        const fs::path out = m_root / name;
        CImagesToPDF driver(out.wstring(), &m_pages, "Snapcrest ");
        driver.SetProgress(&m_sink);
        const int result = driver.ConvertImages(nullptr);
        m_reason = driver.GetFailureReason();
        if (result == 0)
        {
            const auto check = Shell("qpdf --check " + Quote(out.string()));
            EXPECT_EQ(check.status, 0) << check.text;
        }
        return result;
    }

    // Each page of out.pdf, as poppler renders it, has the colour of its own at its centre.
    template <size_t N> void ExpectPageCentres(const COLORREF (&colours)[N])
    {
        const auto rendered = Shell("pdftoppm -r 12 " + Quote((m_root / "out.pdf").string()) + " " +
                                    Quote((m_root / "page").string()));
        ASSERT_EQ(rendered.status, 0) << rendered.text;
        for (size_t i = 0; i < N; ++i)
        {
            CxImage shown;
            const fs::path file = m_root / ("page-" + std::to_string(i + 1) + ".ppm");
            ASSERT_TRUE(shown.Load(file.wstring().c_str(), CXIMAGE_FORMAT_PNM)) << file;
            const RGBQUAD centre =
                shown.GetPixelColor(long(shown.GetWidth() / 2), long(shown.GetHeight() / 2));
            EXPECT_EQ(RGB(centre.rgbRed, centre.rgbGreen, centre.rgbBlue), colours[i]) << "page " << i + 1;
        }
    }

    // Every stream of the file decompressed, objects one by one.
    std::string Expanded(const std::string& name = "out.pdf")
    {
        const fs::path qdf = m_root / (name + ".qdf");
        const auto made = Shell("qpdf --qdf --object-streams=disable " + Quote((m_root / name).string()) +
                                " " + Quote(qdf.string()));
        EXPECT_EQ(made.status, 0) << made.text;
        // One blank for every run of white space: arrays read as written on one line.
        return std::regex_replace(ReadFile(qdf.string()), std::regex("[ \\t\\r\\n]+"), " ");
    }

    // A page of the driver's own document with its "Arial" of height pixels selected, for
    // measuring; null when either cannot be made.
    static PDFExport::CPdfDocPageExp* PageInArial(CImagesToPDF& driver, int height)
    {
        auto* exp = dynamic_cast<PDFExport::CPdfExport*>(driver.GetFontExport());
        PDFExport::CPdfDocPageExp* page = exp ? exp->AddPage(nullptr) : nullptr;
        LOGFONTW request{};
        request.lfHeight = height;
        request.lfCharSet = 204;
        std::wcscpy(request.lfFaceName, L"Arial");
        const std::string name = driver.GetFontInfo(request, 1).name;
        return page && !name.empty() && page->SetFont(name.c_str()) ? page : nullptr;
    }

    std::string Text(const std::string& name = "out.pdf")
    {
        return Shell("pdftotext -layout " + Quote((m_root / name).string()) + " -").text;
    }

    fs::path m_root;
    LayoutPages m_pages;
    Captures m_items;
    PdfTestSupport::RecordingProgress m_sink;
    std::string m_reason;
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(ImagesToPDF, AnEmptyLayoutIsOnePageWithHeaderAndFooterAndNoImageProgress)
{
    SetText("Top of page [PAGE_NUMBER]", "Bottom");
    ASSERT_EQ(Convert(), 0);
    const std::vector<std::string> before = BeforeWriter(m_sink.calls);
    EXPECT_TRUE(before.empty()) << before.front();
    ASSERT_FALSE(m_sink.calls.empty());
    EXPECT_EQ(m_sink.calls.back(), "Finish 0 0");
    const std::string pdf = Expanded();
    EXPECT_EQ(Count(pdf, "/Type /Page "), 1u);
    const std::string text = Text();
    EXPECT_NE(text.find("Top of page 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Bottom"), std::string::npos) << text;
    EXPECT_NE(pdf.find("/Producer <feff0053006e00610070006300720065007300740020>"), std::string::npos);
}

TEST_F(ImagesToPDF, ThreeCellsReportARangeOfFourAndAStepEachBeforeTheWriter)
{
    for (int i = 0; i < 3; ++i)
        AddCell(1, RECT{40 + i * 200, 100, 220 + i * 200, 250}, m_items.Add(60, 40, RGB(200, 10 * i, 30)));
    ASSERT_EQ(Convert(), 0);
    const std::vector<std::string> expected = {"SetInfoText Adding images... 0",
                                               "SetRange 0 4",
                                               "SetStepSize 1",
                                               "SetPosition 0",
                                               "Step",
                                               "Step",
                                               "Step",
                                               "Step"};
    EXPECT_EQ(BeforeWriter(m_sink.calls), expected);
    EXPECT_EQ(m_sink.calls.back(), "Finish 0 0");

    EXPECT_EQ(Count(Expanded(), "/Subtype /Image"), 3u);
}

TEST_F(ImagesToPDF, EveryPageShowsItsOwnCaptureThoughSeveralAreDecodedAtOnce)
{
    // More pages than captures decoded ahead, so that the queue refills several times.
    const COLORREF colours[] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};
    int page = 0;
    for (COLORREF colour : colours)
        AddCell(++page, RECT{100, 100, 693, 1022}, m_items.Add(40, 30, colour));
    ASSERT_EQ(Convert(), 0);
    ExpectPageCentres(colours);
}

TEST_F(ImagesToPDF, CellsOnPagesOneAndThreeMakeTwoPagesTheSecondNumberedTwo)
{
    SetText("Page [PAGE_NUMBER] of the captures", "");
    AddCell(1, RECT{40, 100, 240, 300}, m_items.Add(50, 50));
    AddCell(3, RECT{40, 100, 240, 300}, m_items.Add(50, 50));
    ASSERT_EQ(Convert(), 0);
    EXPECT_EQ(Count(Expanded(), "/Type /Page "), 2u);
    const std::string text = Text();
    EXPECT_NE(text.find("Page 1 of the captures"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2 of the captures"), std::string::npos) << text;
    EXPECT_EQ(text.find("Page 3"), std::string::npos) << text;
}

TEST_F(ImagesToPDF, PageSizeColourAndTheTokenTwiceOnPageSeven)
{
    SetText("[PAGE_NUMBER]/[PAGE_NUMBER]", "", RGB(255, 0, 128));
    // Six cells on pages 1 to 6 and one on page 7 give page 7 its header.
    for (int page = 1; page <= 7; ++page)
        AddCell(page, RECT{40, 100, 140, 200}, m_items.Add(20, 20));
    ASSERT_EQ(Convert(), 0);
    const std::string pdf = Expanded();
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 594 841 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/CropBox [ 0 0 594 841 ]"), std::string::npos);
    EXPECT_NE(pdf.find("0.99609375 0 0.5 rg"), std::string::npos);
    EXPECT_NE(Text().find("7/7"), std::string::npos) << Text();
}

// The text lines of a content stream: "x y Td"-style positions of each text object.
std::vector<std::pair<double, double>> TextPositions(const std::string& pdf)
{
    std::vector<std::pair<double, double>> positions;
    const std::regex matrix(R"(1 0 0 1 ([-0-9.]+) ([-0-9.]+) Tm)");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), matrix); it != std::sregex_iterator(); ++it)
        positions.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return positions;
}

TEST_F(ImagesToPDF, TabsVanishAndEveryLineFeedStartsALine)
{
    SetText("Al\tpha\n\nOmega\n", "");
    ASSERT_EQ(Convert(), 0);
    const std::string text = Text();
    EXPECT_NE(text.find("Alpha"), std::string::npos) << text;
    const std::vector<std::pair<double, double>> at = TextPositions(Expanded());
    ASSERT_EQ(at.size(), 2u) << "two lines with text; the empty ones write nothing";
    // Header font 12 points: a line is 12 + trunc(3) = 15 points; Omega is two lines lower.
    EXPECT_DOUBLE_EQ(at[0].second - at[1].second, 30.0);
    EXPECT_DOUBLE_EQ(at[0].first, at[1].first) << "left-aligned lines start where the first did";
}

TEST_F(ImagesToPDF, ACaptionCellDrawsItsImageAboveTheBand)
{
    m_pages.SetDisplayCaptions(true);
    // 200 x 100 pixels at (96, 192): the image takes 180 x 90 of it, from the left edge.
    AddCell(1, RECT{96, 192, 296, 292}, m_items.Add(20, 10), "Caption é Привет");
    ASSERT_EQ(Convert(), 0);
    const std::string pdf = Expanded();
    // x 72; y = 841 - 144 - 75 + 7 (10 pixels) = 629; 180 px = 135 pt, 90 px = 67.5 pt.
    EXPECT_NE(pdf.find("135 0 0 67.5 72 629 cm"), std::string::npos);
    const std::string text = Text();
    EXPECT_NE(text.find("Caption é Привет"), std::string::npos) << text;
    const auto fonts = Shell("pdffonts " + Quote((m_root / "out.pdf").string()));
    EXPECT_NE(fonts.text.find("CID TrueType"), std::string::npos) << fonts.text;
    EXPECT_NE(fonts.text.find("yes yes yes"), std::string::npos)
        << "embedded, subset, Unicode: " << fonts.text;
}

TEST_F(ImagesToPDF, SmallImagesKeepTheirSizeLargeOnesBecomeTheCellAtTheResolution)
{
    const struct
    {
        int compression;
        long width, height;
        const char* expected;
    } cases[] = {
        {0, 40, 30, "/Height 30 "},     // smaller than 96 x 48 pixels at 600 dpi
        {0, 1000, 800, "/Height 400 "}, // 48 px * 600 / 72
        {1, 1000, 800, "/Height 100 "}, // 48 px * 150 / 72
        {2, 1000, 800, "/Height 200 "}, // 300 dpi otherwise
    };
    for (const auto& c : cases)
    {
        LayoutPages pages = m_pages;
        m_pages.SetCompression(c.compression);
        AddCell(1, RECT{0, 0, 96, 48}, m_items.Add(c.width, c.height));
        m_sink.calls.clear();
        ASSERT_EQ(Convert(), 0);
        const std::string pdf = Expanded();
        EXPECT_NE(pdf.find(c.expected), std::string::npos) << c.compression << " " << c.width;
        if (c.width == 1000)
        {
            const std::string width = "/Width " +
                                      std::to_string(96 *
                                                     (c.compression == 0   ? 600
                                                      : c.compression == 1 ? 150
                                                                           : 300) /
                                                     72) +
                                      " ";
            EXPECT_NE(pdf.find(width), std::string::npos) << width;
        }
        m_pages = pages;
    }
}

TEST_F(ImagesToPDF, ImageKinds)
{
    CxImage colour, grey, twoColour, blackWhite;
    colour.Create(4, 4, 24);
    grey.Create(4, 4, 8);
    grey.SetGrayPalette();
    twoColour.Create(4, 4, 1);
    const RGBQUAD palette[2] = {{0, 0, 255, 0}, {255, 255, 0, 0}};
    twoColour.SetPalette(palette, 2);
    blackWhite.Create(4, 4, 1);
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    blackWhite.SetPalette(bw, 2);
    const struct
    {
        int toGray, toMonochrome;
        const CxImage& image;
        int kind;
    } cases[] = {
        {0, 0, colour, 1}, {1, 0, colour, 2},    {1, 1, colour, 3},     {0, 0, grey, 2},
        {0, 1, grey, 3},   {0, 0, twoColour, 3}, {0, 0, blackWhite, 2}, {0, 1, blackWhite, 3},
    };
    for (const auto& c : cases)
    {
        PDFExport::CPdfExportOptions options;
        options.SetConvertColorToGray(c.toGray);
        options.SetConvertToMonochrome(c.toMonochrome);
        EXPECT_EQ(CImagesToPDF::GetImageKind(&options, c.image), c.kind)
            << c.toGray << c.toMonochrome << " bpp " << c.image.GetBpp();
    }
}

TEST_F(ImagesToPDF, PointsAreWholeAfterTruncation)
{
    EXPECT_EQ(CImagesToPDF::PixelsToPoints(793, 96), 594.0);
    EXPECT_EQ(CImagesToPDF::PixelsToPoints(1122, 96), 841.0);
    EXPECT_EQ(CImagesToPDF::PixelsToPoints(10, 96), 7.0);
    EXPECT_EQ(CImagesToPDF::PixelsToPoints(-10, 96), -7.0);
}

TEST_F(ImagesToPDF, LongLinesAreCutOnlyWhereTheyWouldLeaveThePage)
{
    HeaderFooterSettings settings;
    settings.SetPageNumberToken("[PAGE_NUMBER]");
    settings.SetHeaderInsert(true);
    settings.SetHeaderFontFaceName(L"Arial");
    const std::string wide(90, 'W');
    settings.SetHeaderText("short\n" + wide);
    // A box in the middle of the page, much narrower than the long line.
    settings.SetHeaderRect(RECT{300, 20, 500, 80});
    settings.SetHeaderAlignment(0);
    settings.SetFooterInsert(true);
    settings.SetFooterFontFaceName(L"Arial");
    settings.SetFooterText("Ünïcödé " + std::string(20, 'M'));
    settings.SetFooterRect(RECT{40, 1060, 400, 1100});
    settings.SetFooterAlignment(0);
    m_pages.SetHeaderFooter(settings);
    ASSERT_EQ(Convert(), 0);
    const std::string text = Text();
    // The long line starting mid-page runs off the right edge: cut to its box with "...".
    EXPECT_EQ(text.find(wide), std::string::npos) << text;
    EXPECT_NE(text.find("WWW..."), std::string::npos) << text;
    // The footer is wider than its box but ends on the page: it keeps its length.
    EXPECT_NE(text.find("Ünïcödé " + std::string(20, 'M')), std::string::npos) << text;
}

// The words of a file's first page as pdftotext -bbox sees them, joined into lines: the
// left and right end of each line by its top, in points from the top of the page.
std::map<int, std::pair<double, double>> LineExtents(const std::string& bbox)
{
    std::map<int, std::pair<double, double>> lines;
    const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)")re");
    for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator(); ++it)
    {
        const int top = static_cast<int>(std::lround(std::stod((*it)[2])));
        const double left = std::stod((*it)[1]), right = std::stod((*it)[3]);
        auto [line, added] = lines.try_emplace(top, left, right);
        if (!added)
            line->second = {std::min(line->second.first, left), std::max(line->second.second, right)};
    }
    return lines;
}

TEST_F(ImagesToPDF, AlignedLinesEndWhereTheirBoxSaysInEveryScript)
{
    // Letters, blanks, joined Arabic and Hebrew: measured as they are drawn, so a
    // right-aligned line ends at the box's edge and a centred one stands in its middle.
    const std::string lines = "Right aligned header, Ünïcode and more words\n"
                              "Καλημέρα κόσμε, γειά σου\n"
                              "مرحبا بالعالم الجميل\n"
                              "שלום עולם ומלואו";
    SetText(lines, lines);
    HeaderFooterSettings settings = m_pages.GetHeaderFooter();
    settings.SetHeaderAlignment(2);
    settings.SetFooterAlignment(1);
    settings.SetFooterRect(RECT{40, 980, 753, 1100});
    m_pages.SetHeaderFooter(settings);
    ASSERT_EQ(Convert(), 0);
    const auto bbox = Shell("pdftotext -bbox " + Quote((m_root / "out.pdf").string()) + " -");
    ASSERT_EQ(bbox.status, 0) << bbox.text;
    // Both boxes run from 40 to 753 pixels: 30 to 564 points.
    const double left = 30.0, right = 564.0;
    const std::map<int, std::pair<double, double>> extents = LineExtents(bbox.text);
    ASSERT_EQ(extents.size(), 8u) << bbox.text;
    for (const auto& [top, extent] : extents)
    {
        if (top < 400)
            EXPECT_NEAR(extent.second, right, 1.0) << "header line at " << top << "\n" << bbox.text;
        else
            EXPECT_NEAR((extent.first + extent.second) / 2, (left + right) / 2, 1.0)
                << "footer line at " << top << "\n"
                << bbox.text;
    }
}

// Sixteen cells a page, four by four, with captions much wider than a cell in Latin, German
// and Greek: each is cut to its cell with "...", so that no word reaches into a neighbour.
TEST_F(ImagesToPDF, CaptionsWiderThanTheirCellsEndInDotsInsideThem)
{
    m_pages.SetDisplayCaptions(true);
    const std::vector<std::string> captions = {
        "The quick brown fox jumps over the lazy dog beside the river bank",
        "Donaudampfschifffahrtsgesellschaftskapit\u00e4n \u00fcber Stra\u00dfenbahnhaltestelle",
        "\u039e\u03b5\u03c3\u03ba\u03b5\u03c0\u03ac\u03b6\u03c9 \u03c4\u03b7\u03bd "
        "\u03c8\u03c5\u03c7\u03bf\u03c6\u03b8\u03cc\u03c1\u03b1 "
        "\u03b2\u03b4\u03b5\u03bb\u03c5\u03b3\u03bc\u03af\u03b1 \u03c4\u03b7\u03c2"};
    std::vector<RECT> cells;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const RECT cell{40 + column * 180, 60 + row * 260, 40 + column * 180 + 176, 60 + row * 260 + 240};
            cells.push_back(cell);
            AddCell(1, cell, m_items.Add(40, 30), captions[(row * 4 + column) % 3]);
        }
    ASSERT_EQ(Convert(), 0);
    const auto points = [](LONG pixels)
    { return CImagesToPDF::PixelsToPoints(static_cast<int>(pixels), 96); };
    std::vector<snaptest::PointBox> boxes;
    for (const RECT& cell : cells)
        boxes.push_back({points(cell.left), points(cell.top), points(cell.right), points(cell.bottom)});
    snaptest::ExpectCaptionsCutInTheirCells(snaptest::PdfWordsOf((m_root / "out.pdf").string()), boxes,
                                            captions, 12);
}

TEST_F(ImagesToPDF, FitTextCountsWholeCharacters)
{
    CImagesToPDF driver((m_root / "x.pdf").wstring(), &m_pages, "");
    PDFExport::CPdfDocPageExp* own = PageInArial(driver, 12);
    ASSERT_NE(own, nullptr);
    const std::string text = "éééé";
    const double one = driver.GetTextWidth("é", own);
    const double two = driver.GetTextWidth("éé", own);
    ASSERT_GT(one, 0.0);
    // Each character is its glyph, with no spacing between characters.
    EXPECT_NEAR(two, 2 * one, 1e-9);
    for (const auto& [maximum, expected] : std::vector<std::pair<double, std::string>>{
             {0.0, ""}, {one, "é"}, {two - 0.01, "é"}, {two, "éé"}, {1000.0, "éééé"}})
        EXPECT_EQ(driver.FitTextToWidth(text, maximum, own), expected) << maximum;
    // A blank is its glyph; trailing blanks are not drawn.
    double blank = 0.0;
    dynamic_cast<PDFExport::CPdfFont*>(own->GetFont())->GetCharWidth(' ', blank);
    EXPECT_NEAR(driver.GetTextWidth("é é", own) - driver.GetTextWidth("éé", own), 12.0 * blank, 1e-3);
    EXPECT_DOUBLE_EQ(driver.GetTextWidth("éé  ", own), two);
}

TEST_F(ImagesToPDF, LinesOfOtherScriptsAreMeasuredAsTheyAreLaidOut)
{
    CImagesToPDF driver((m_root / "x.pdf").wstring(), &m_pages, "");
    PDFExport::CPdfDocPageExp* own = PageInArial(driver, 10);
    ASSERT_NE(own, nullptr);
    const double size = 10.0;
    own->SetFontSize(&size);
    // Arial has no Chinese: the ideographs take the width of the linked font's glyphs.
    const double ideograph = driver.GetTextWidth("\u4e2d", own);
    EXPECT_GT(ideograph, size / 2);
    EXPECT_NEAR(driver.GetTextWidth("\u4e2d\u6587", own), 2 * ideograph, 1e-9);
    // Lam and alef join into one ligature, narrower than the two letters apart.
    const double lam = driver.GetTextWidth("\u0644", own), alef = driver.GetTextWidth("\u0627", own);
    const double joined = driver.GetTextWidth("\u0644\u0627", own);
    EXPECT_GT(lam, 0.0);
    EXPECT_GT(alef, 0.0);
    EXPECT_LT(joined, lam + alef);
    EXPECT_GT(joined, 0.0);
}

TEST_F(ImagesToPDF, AFailedWriteLeavesTheOlderFileAndReportsFailure)
{
    AddCell(1, RECT{40, 100, 240, 300}, m_items.Add(50, 50));
    const fs::path locked = m_root / "locked";
    fs::create_directories(locked);
    std::ofstream(locked / "out.pdf") << "older";
    chmod(locked.c_str(), 0500);
    // Root writes into any folder; the full disk below still fails for it.
    if (access(locked.c_str(), W_OK) != 0)
    {
        EXPECT_EQ(Convert("locked/out.pdf"), 2);
        EXPECT_EQ(m_sink.calls.back(), "Finish 2 0");
        EXPECT_EQ(m_reason, (locked / "out.pdf").string() + ": the file cannot be made: Access is denied.");
        EXPECT_EQ(ReadFile((locked / "out.pdf").string()), "older");
        EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
    }
    // A file limit below the document's size: the write fails part way.
    m_sink.calls.clear();
    struct rlimit saved
    {
    };
    getrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::ofstream(m_root / "full.pdf") << "older";
    const int result = Convert("full.pdf");
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(m_reason, (m_root / "full.pdf").string() +
                            ": the file cannot be completed: There is not enough space on the disk.");
    EXPECT_EQ(m_sink.calls.back(), "Finish 2 0");
    EXPECT_EQ(ReadFile((m_root / "full.pdf").string()), "older");
}

TEST_F(ImagesToPDF, ACellWithoutACaptureFailsTheConversionWithoutAFile)
{
    AddCell(1, RECT{40, 100, 240, 300}, nullptr);
    EXPECT_EQ(Convert(), 2);
    EXPECT_EQ(m_reason, "a cell without a capture");
    EXPECT_EQ(m_sink.calls.back(), "Finish 2 0");
    EXPECT_FALSE(fs::exists(m_root / "out.pdf"));
}

TEST_F(ImagesToPDF, ACaptureWhoseFileIsGoneFailsTheConversionWithTheReason)
{
    CImageItem* first = m_items.Add(20, 20);
    CImageItem* gone = m_items.Add(20, 20);
    AddCell(1, RECT{40, 100, 240, 300}, first);
    AddCell(2, RECT{40, 100, 240, 300}, gone);
    ASSERT_TRUE(fs::remove(fs::path(gone->GetSourceFilePath().str())));
    EXPECT_EQ(Convert(), 2);
    EXPECT_EQ(m_reason, "the capture cannot be read: cannot open the file for reading");
    EXPECT_EQ(m_sink.calls.back(), "Finish 2 0");
    EXPECT_FALSE(fs::exists(m_root / "out.pdf"));
}

// A sink that holds the worker where it starts on the images until the test opens its gate.
class HeldAtTheImages : public PdfTestSupport::RecordingProgress
{
public:
    int SetInfoText(const std::wstring& text, int32_t reserved) override
    {
        gate.Pass();
        return RecordingProgress::SetInfoText(text, reserved);
    }
    snaptest::ThreadGate gate;
};

TEST_F(ImagesToPDF, CapturesPushedOutAtTheLimitDuringARunAreStillWrittenAndTheirFilesGoAfterwards)
{
    // The three oldest of a full collection, one a page; three captures more (a hand-over at
    // the limit) push them out while the worker is about to read them.
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    std::vector<fs::path> laidOut;
    int page = 0;
    for (COLORREF colour : colours)
    {
        CImageItem* item = m_items.Add(40, 30, colour);
        laidOut.push_back(item->GetSourceFilePath().str());
        AddCell(++page, RECT{100, 100, 693, 1022}, item);
    }
    while (m_items.Add(20, 20) && m_items.Count() < CImageCache::kDefaultMaxItems)
    {
    }
    ASSERT_EQ(m_items.Count(), CImageCache::kDefaultMaxItems);

    HeldAtTheImages sink;
    {
        CImagesToPDF driver((m_root / "out.pdf").wstring(), &m_pages, "Snapcrest ");
        driver.SetProgress(&sink);
        ASSERT_TRUE(driver.StartThread());
        const bool reached = sink.gate.Arrived();
        for (int i = 0; i < 3; ++i)
            m_items.Add(20, 20, RGB(255, 255, 255));
        sink.gate.Open();
        ASSERT_TRUE(reached);
        EXPECT_EQ(driver.JoinThread(), 0) << driver.GetFailureReason();
    }
    EXPECT_EQ(m_items.Count(), CImageCache::kDefaultMaxItems);
    for (const fs::path& file : laidOut)
        EXPECT_TRUE(fs::exists(file)) << file << " is kept while pages show its capture";

    ExpectPageCentres(colours);

    // Once no pages show them, the pushed-out captures go as the limit asked.
    m_pages = LayoutPages();
    for (const fs::path& file : laidOut)
        EXPECT_FALSE(fs::exists(file)) << file;
}

TEST(ImagesToPDFText, InternalErrorBoxText)
{
    EXPECT_EQ(CImagesToPDF::InternalErrorText(L"unknown", 0x1234, 0, 0xC0000005u),
              L"Internal Error in Module unknown at 1234. \n\tBase Address is 0. \n\tReason is c0000005.");
}
} // namespace
