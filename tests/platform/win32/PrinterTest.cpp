// Printer DCs and the CUPS catalogue against the private scheduler's CUPS-PDF queues: the
// geometry GDI reports, what the PDF pages hold (poppler's tools read them back), what
// reaches the spooler, and what fails.
#include "tests/support/FixtureFonts.h"
#include "tests/support/PrivateCups.h"

#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/print/Print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using snaptest::PrivateCups;

// Prints through GDI calls to real CUPS queues and checks the outcome from outside, with poppler's
// command-line tools, the scheduler's page log and the list of temporary files. The helpers build
// a DC from a queue's default settings, start a document that goes to a file, draw on it and read
// pixels or pictures back. Calls follow GDI's order: StartDocW, then StartPage and EndPage for the
// pages, then EndDoc, and the PDF is read after that. The unique_ptr made with this deleter calls
// DeleteDC when a test leaves early, so a failed assertion does not keep a DC open.
struct DcDeleter
{
    void operator()(HDC__* dc) const { DeleteDC(dc); }
};
using PrinterDc = std::unique_ptr<HDC__, DcDeleter>;

// Starts from the queue's own defaults and changes just what the caller names: 0 or null leaves a
// setting as it was. When there are no defaults, CreateDCW is still called, so the failure and its
// last error are those of CreateDCW.
PrinterDc MakeDc(const wchar_t* printer, short orientation = 0, short copies = 0,
                 const wchar_t* form = nullptr)
{
    DEVMODEW settings{};
    if (!snap::GetDefaultDevMode(printer, settings))
        return PrinterDc(CreateDCW(L"CUPS", printer, nullptr, nullptr));
    if (orientation)
        settings.dmOrientation = orientation;
    if (copies)
        settings.dmCopies = copies;
    // Copies at most CCHFORMNAME - 1 characters and fills the rest of that span with zeros, so a
    // longer old name leaves no tail behind a shorter one.
    if (form)
        wcsncpy(settings.dmFormName, form, CCHFORMNAME - 1);
    return PrinterDc(CreateDCW(L"CUPS", printer, nullptr, &settings));
}

std::string TempPath(const std::string& name)
{
    return snap::Utf8FromWide(snap::GetPrivateTempFolder()) + "/" + name;
}

// Lists the temporary documents by their name prefix. Tests use it both ways: a file must exist
// while a document is open and none may remain afterwards. With the error code, a folder that
// cannot be opened gives an empty list instead of an exception.
std::vector<std::string> LeftoverDocuments()
{
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(snap::Utf8FromWide(snap::GetPrivateTempFolder()), error))
        if (entry.path().filename().string().rfind("SnapcrestPrint-", 0) == 0)
            left.push_back(entry.path().string());
    return left;
}

// The RGB of page's pixel at (x, y) points, rendered at 72 dpi.
std::array<int, 3> PdfPixel(const std::string& pdf, int page, int x, int y)
{
    // At 72 dpi one rendered pixel is one point, so x and y serve directly as the corner of a 1 x
    // 1 crop.
    const std::string ppm = PrivateCups::Output("pdftoppm -r 72 -f " + std::to_string(page) + " -l " +
                                                std::to_string(page) + " -x " + std::to_string(x) + " -y " +
                                                std::to_string(y) + " -W 1 -H 1 '" + pdf + "'");
    if (ppm.size() < 3)
        return {-1, -1, -1};
    // The colour is the last three bytes of the PPM, so the text header before them need not be
    // parsed.
    const size_t n = ppm.size();
    return {static_cast<unsigned char>(ppm[n - 3]), static_cast<unsigned char>(ppm[n - 2]),
            static_cast<unsigned char>(ppm[n - 1])};
}

// The pictures of the document as "<page> <width>x<height> <colour space>", in order.
std::vector<std::string> PdfImages(const std::string& pdf)
{
    std::vector<std::string> images;
    std::istringstream list(PrivateCups::Output("pdfimages -list '" + pdf + "'"));
    std::string line;
    while (std::getline(list, line))
    {
        std::istringstream fields(line);
        std::string page, number, type, width, height, colour;
        // Asking for type "image" drops the table's heading, whose third word is "type"; the
        // dashed line under it has too few fields to be read.
        if (fields >> page >> number >> type >> width >> height >> colour && type == "image")
            images.push_back(page + " " + width + "x" + height + " " + colour);
    }
    return images;
}

// Pixels of the printer (600 dpi) as points.
int Pt(int pixels)
{
    // For example, 1350 pixels are 1350 * 72 / 600 = 162 points.
    return static_cast<int>(std::lround(pixels * 72.0 / 600.0));
}

void Fill(HDC dc, RECT r, COLORREF colour)
{
    // The brush is gone before the page ends, so the page must not need it any more once FillRect
    // has returned.
    HBRUSH brush = CreateSolidBrush(colour);
    EXPECT_EQ(FillRect(dc, &r, brush), 1);
    DeleteObject(brush);
}

void Text(HDC dc, const wchar_t* text, int x, int y)
{
    // A negative height asks for the em size, here 120 pixels or 14.4 points at 600 dpi.
    HFONT font = CreateFontW(-120, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    EXPECT_TRUE(TextOutW(dc, x, y, text, static_cast<int>(wcslen(text))));
    // The old font goes back in first, because a font should not be deleted while a DC has it
    // selected.
    SelectObject(dc, old);
    DeleteObject(font);
}

// A printer DC of printer whose document (title) goes to the file path instead of the
// spooler, with its first page started.
PrinterDc StartToFile(const wchar_t* printer, const wchar_t* title, const std::string& path)
{
    // Removes the result of an earlier run, which could otherwise be read back as this one's.
    std::filesystem::remove(path);
    PrinterDc dc = MakeDc(printer);
    if (!dc)
        return dc;
    const std::wstring output = snap::WideFromUtf8(path);
    DOCINFOW info{sizeof(DOCINFOW), title, output.c_str(), nullptr, 0};
    // If either step fails, the DC is deleted and an empty pointer returned, so callers have one
    // thing to test. On success page one is already open and the caller must not start it again.
    if (StartDocW(dc.get(), &info) <= 0 || StartPage(dc.get()) <= 0)
        dc.reset();
    return dc;
}

class PrinterTest : public ::testing::Test
{
protected:
    // Stands in SetUp because a skip or fatal failure there keeps the test body from running. The
    // paper number test needs no queue and so does not use this fixture.
    void SetUp() override { SNAP_REQUIRE_CUPS(); }
};

TEST_F(PrinterTest, CatalogueListsTheQueuesWithTheirDescriptions)
{
    std::vector<snap::PrinterInfo> printers;
    ASSERT_TRUE(snap::EnumeratePrinters(printers));
    ASSERT_EQ(printers.size(), 2u);
    for (const snap::PrinterInfo& p : printers)
    {
        // Compares the flag with the name, so the loop proves both that this queue is the default
        // and that the other one is not.
        EXPECT_EQ(p.isDefault, p.name == L"SnapcrestPDF") << snap::Utf8FromWide(p.name);
        EXPECT_EQ(p.location, L"Test room");
        EXPECT_NE(p.makeAndModel.find(L"CUPS-PDF"), std::wstring::npos);
        EXPECT_EQ(p.deviceUri, L"cups-pdf:/");
        EXPECT_EQ(p.state, 3);
        EXPECT_TRUE(p.accepting);
    }
    std::vector<snap::PrinterMedia> media;
    // Starts out of range for a short list, so a call that forgets to set the index fails the
    // check below instead of passing as entry 0.
    size_t index = 99;
    ASSERT_TRUE(snap::GetPrinterMedia(L"SnapcrestPDF", media, index));
    ASSERT_LT(index, media.size());
    EXPECT_EQ(snap::PaperNumberOfSize(media[index].width, media[index].length), DMPAPER_A4);
    EXPECT_FALSE(snap::GetPrinterMedia(L"NoSuchQueue", media, index));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST(PaperNumber, KnownSizesWithinAMillimetre)
{
    const struct
    {
        // Sizes are in hundredths of a millimetre: A4 is 21000 x 29700. The second row is off by
        // 0.1 and 0.04 mm and still counts as A4; 21200 is 2 mm too wide and falls to
        // DMPAPER_USER.
        int width, length;
        short number;
    } cases[] = {{21000, 29700, DMPAPER_A4},    {20990, 29704, DMPAPER_A4},  {21590, 27940, DMPAPER_LETTER},
                 {21590, 35560, DMPAPER_LEGAL}, {29700, 42000, DMPAPER_A3},  {14800, 21000, DMPAPER_A5},
                 {21200, 29700, DMPAPER_USER},  {10000, 15000, DMPAPER_USER}};
    for (const auto& c : cases)
        EXPECT_EQ(snap::PaperNumberOfSize(c.width, c.length), c.number) << c.width << "x" << c.length;
}

TEST_F(PrinterTest, GeometryIsThePapersAt600DpiInTheSettingsOrientation)
{
    // A4 of the PPD: 595 x 842 points; the margins queue keeps 18 points (150 pixels) free.
    const int paperW = static_cast<int>(std::lround(595 * 600 / 72.0));
    // 842 points give 7016.67, rounded to 7017 pixels; the width of 595 points gives 4958.33,
    // rounded to 4958.
    const int paperH = static_cast<int>(std::lround(842 * 600 / 72.0));
    const struct
    {
        const wchar_t* printer;
        short orientation;
        // Landscape swaps width and height, while the offset stays 150 because the margin is the
        // same on all sides.
        int width, height, offset;
    } cases[] = {{L"SnapcrestPDF", DMORIENT_PORTRAIT, paperW, paperH, 0},
                 {L"SnapcrestPDF", DMORIENT_LANDSCAPE, paperH, paperW, 0},
                 {L"SnapcrestMargins", DMORIENT_PORTRAIT, paperW, paperH, 150},
                 {L"SnapcrestMargins", DMORIENT_LANDSCAPE, paperH, paperW, 150}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(snap::Utf8FromWide(c.printer) + " orientation " + std::to_string(c.orientation));
        PrinterDc dc = MakeDc(c.printer, c.orientation);
        ASSERT_TRUE(dc);
        EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 600);
        EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSY), 600);
        EXPECT_EQ(GetDeviceCaps(dc.get(), TECHNOLOGY), DT_RASPRINTER);
        // Two pixels of slack allow for rounding between points and pixels; the offsets below must
        // match exactly.
        EXPECT_NEAR(GetDeviceCaps(dc.get(), PHYSICALWIDTH), c.width, 2);
        EXPECT_NEAR(GetDeviceCaps(dc.get(), PHYSICALHEIGHT), c.height, 2);
        EXPECT_EQ(GetDeviceCaps(dc.get(), PHYSICALOFFSETX), c.offset);
        EXPECT_EQ(GetDeviceCaps(dc.get(), PHYSICALOFFSETY), c.offset);
        // The printable area is the paper less the margin on both sides, so 4958 pixels of width
        // leave 4658 with an offset of 150.
        EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), GetDeviceCaps(dc.get(), PHYSICALWIDTH) - 2 * c.offset);
        EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), GetDeviceCaps(dc.get(), PHYSICALHEIGHT) - 2 * c.offset);
    }
}

TEST_F(PrinterTest, UnknownPrinterOrPaperMakesNoDc)
{
    // Cleared so that the code read afterwards must have been set by this call.
    SetLastError(0);
    EXPECT_FALSE(CreateDCW(L"CUPS", L"NoSuchQueue", nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    SetLastError(0);
    // The queue exists here, so its defaults load and just the form name is wrong. That has to be
    // told apart from an unknown printer by the error code.
    EXPECT_FALSE(MakeDc(L"SnapcrestPDF", 0, 0, L"no_such_paper"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PrinterTest, PagesHoldTheirFillsPicturesAndTextClipped)
{
    const std::string pdf = TempPath("drawn.pdf");
    PrinterDc dc = StartToFile(L"SnapcrestMargins", L"Drawn pages", pdf);
    ASSERT_TRUE(dc);
    // Page one is open already, since StartToFile started it.
    Fill(dc.get(), RECT{600, 600, 1800, 1800}, RGB(255, 0, 0));
    // Four quadrants of 16 x 16 pixels, bottom-up rows: blue, green below; red, white above.
    std::vector<BYTE> pixels(32 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool top = y >= 16, right = x >= 16;
            const COLORREF c = top ? (right ? RGB(255, 255, 255) : RGB(255, 0, 0))
                                   : (right ? RGB(0, 255, 0) : RGB(0, 0, 255));
            BYTE* p = &pixels[size_t(y * 32 + x) * 3];
            // A 24-bit DIB stores blue first, then green and red.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 32;
    bmi.bmiHeader.biHeight = 32;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    // The result counts source rows, not the 1200 pixels they are stretched to.
    EXPECT_EQ(StretchDIBits(dc.get(), 2400, 600, 1200, 1200, 0, 0, 32, 32, pixels.data(), &bmi,
                            DIB_RGB_COLORS, SRCCOPY),
              32);
    // Clipped: only the left half of the green box is drawn.
    const int saved = SaveDC(dc.get());
    // The clip spans x 600 to 1200 and y 2400 to 3600, so the fill, which runs to x 1800, should
    // stop at 1200.
    IntersectClipRect(dc.get(), 600, 2400, 1200, 3600);
    Fill(dc.get(), RECT{600, 2400, 1800, 3000}, RGB(0, 160, 0));
    // Lifts the clip again; the text at y 4200 lies below it and would otherwise be cut away.
    RestoreDC(dc.get(), saved);
    Text(dc.get(), L"Page one", 600, 4200);
    ASSERT_GT(EndPage(dc.get()), 0);

    ASSERT_GT(StartPage(dc.get()), 0);
    Fill(dc.get(), RECT{0, 0, 600, 600}, RGB(0, 0, 255));
    // 90 x 60 pixels, rows of 270 bytes padded to 272, off the device's point grid and smaller
    // than a point each: blocks of 30 x 30, red, green and blue above, black below.
    std::vector<BYTE> small(272 * 60, 0);
    // Sets one colour byte per pixel: x / 30 is 0, 1 or 2, which picks byte 2 (red), 1 (green) or
    // 0 (blue). Rows run bottom-up, so y from 30 is the upper half and the zeros below stay black.
    for (int x = 0; x < 90; ++x)
        for (int y = 30; y < 60; ++y)
            small[size_t(y) * 272 + size_t(x) * 3 + 2 - size_t(x / 30)] = 255;
    bmi.bmiHeader.biWidth = 90;
    bmi.bmiHeader.biHeight = 60;
    // Each source pixel covers 5 x 5 device pixels, which is 0.6 of a point.
    EXPECT_EQ(StretchDIBits(dc.get(), 1801, 1803, 450, 300, 0, 0, 90, 60, small.data(), &bmi, DIB_RGB_COLORS,
                            SRCCOPY),
              60);
    Text(dc.get(), L"Page two", 600, 4200);
    ASSERT_GT(EndPage(dc.get()), 0);
    // Finishes the document; the tools below read the file, so this has to come first.
    ASSERT_GT(EndDoc(dc.get()), 0);

    const std::string meta = PrivateCups::Output("pdfinfo '" + pdf + "'");
    EXPECT_NE(meta.find("Pages:           2"), std::string::npos) << meta;
    EXPECT_NE(meta.find("(A4)"), std::string::npos) << meta;
    EXPECT_NE(meta.find("Drawn pages"), std::string::npos) << meta;
    EXPECT_NE(PrivateCups::Output("pdftotext -f 1 -l 1 '" + pdf + "' -").find("Page one"), std::string::npos);
    EXPECT_NE(PrivateCups::Output("pdftotext -f 2 -l 2 '" + pdf + "' -").find("Page two"), std::string::npos);
    // The DC's (0, 0) is the printable area's corner, 150 pixels into the paper.
    const int o = 150;
    const struct
    {
        // The points lie well inside their areas. On page two the first block spans 150 pixels
        // from (1801, 1803), so its middle is (1876, 1878). The white probe at (1500, 2700) is the
        // clipped half of the green box, and the one at (1200, 1200) on page two shows that the
        // red fill of page one was not carried over.
        int page, x, y;
        std::array<int, 3> rgb;
    } probes[] = {
        {1, Pt(o + 1200), Pt(o + 1200), {255, 0, 0}},     {1, Pt(o + 2700), Pt(o + 900), {255, 0, 0}},
        {1, Pt(o + 3300), Pt(o + 900), {255, 255, 255}},  {1, Pt(o + 2700), Pt(o + 1500), {0, 0, 255}},
        {1, Pt(o + 3300), Pt(o + 1500), {0, 255, 0}},     {1, Pt(o + 900), Pt(o + 2700), {0, 160, 0}},
        {1, Pt(o + 1500), Pt(o + 2700), {255, 255, 255}}, {2, Pt(o + 300), Pt(o + 300), {0, 0, 255}},
        {2, Pt(o + 1200), Pt(o + 1200), {255, 255, 255}}, {2, Pt(o + 1876), Pt(o + 1878), {255, 0, 0}},
        {2, Pt(o + 2026), Pt(o + 1878), {0, 255, 0}},     {2, Pt(o + 2176), Pt(o + 1878), {0, 0, 255}},
        {2, Pt(o + 2026), Pt(o + 2028), {0, 0, 0}},
    };
    for (const auto& p : probes)
    {
        const auto rgb = PdfPixel(pdf, p.page, p.x, p.y);
        // Allows each channel to be off by up to 8, so slight colour changes in rendering do not
        // fail the test.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], p.rgb[k], 8) << "page " << p.page << " at " << p.x << "," << p.y;
    }
    // Each picture is in the document once, at its own size.
    EXPECT_EQ(PdfImages(pdf), (std::vector<std::string>{"1 32x32 rgb", "2 90x60 rgb"}));
    EXPECT_TRUE(LeftoverDocuments().empty());
}

TEST_F(PrinterTest, TextIsPrintedWhereItsExtentSaysItEnds)
{
    const std::string pdf = TempPath("extent.pdf");
    PrinterDc dc = StartToFile(L"SnapcrestPDF", L"Extent", pdf);
    ASSERT_TRUE(dc);
    HFONT font = CreateFontW(-200, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"DejaVu Sans");
    SelectObject(dc.get(), font);
    // Without blanks the text is one word, so a single box from pdftotext covers all of it.
    const std::wstring text = L"WWWWWWWWWW";
    SIZE extent{};
    // Measured on the printer DC with the font selected, so the extent and the drawing below use
    // the same font and resolution.
    ASSERT_TRUE(GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent));
    TextOutW(dc.get(), 1200, 1200, text.c_str(), static_cast<int>(text.size()));
    // Selecting a stock font frees the created one for deletion while the DC lives on.
    SelectObject(dc.get(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    ASSERT_GT(EndPage(dc.get()), 0);
    ASSERT_GT(EndDoc(dc.get()), 0);
    // pdftotext's word box: xMin and xMax in points.
    const std::string box = PrivateCups::Output("pdftotext -bbox '" + pdf + "' -");
    const size_t word = box.find("<word xMin=\"");
    ASSERT_NE(word, std::string::npos) << box;
    // 12 is the length of the searched text up to its quote, and atof stops at the closing quote.
    const double xMin = std::atof(box.c_str() + word + 12);
    // The search starts at the word found, so the value belongs to the same box.
    const size_t maxAt = box.find("xMax=\"", word);
    const double xMax = std::atof(box.c_str() + maxAt + 6);
    // 1200 pixels at 600 dpi are 144 points.
    EXPECT_NEAR(xMin, 1200 * 72.0 / 600, 1.0);
    EXPECT_NEAR(xMax - xMin, extent.cx * 72.0 / 600, 1.5);
}

// A line of several scripts is laid out as one, as on the screen: the Arabic (which Liberation
// Sans lacks) set in a face linked to it, its letters joined, the right-to-left words in
// their visual order. The page's text reads back in the order it was written, and each line
// ends where its extent says.
TEST_F(PrinterTest, ScriptsPrintInTheirOrderWithLinkedFaces)
{
    const std::string pdf = TempPath("scripts.pdf");
    PrinterDc dc = StartToFile(L"SnapcrestPDF", L"Scripts", pdf);
    ASSERT_TRUE(dc);
    HFONT font =
        CreateFontW(-150, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Liberation Sans");
    SelectObject(dc.get(), font);
    SetBkMode(dc.get(), TRANSPARENT);
    const struct
    {
        const wchar_t* text;
        // The text that must be found in the extracted page. For the mixed line this is just its
        // Arabic word.
        const char* reads;
    } lines[] = {
        {L"Fox \u00DCn\u00EFcode", "Fox \u00DCn\u00EFcode"},
        {L"\u0645\u0631\u062D\u0628\u0627", "\u0645\u0631\u062D\u0628\u0627"},
        {L"\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD"},
        // Both right to left with the blank between them: one run of two faces.
        {L"Fox \u0645\u0631\u062d\u0628\u0627 \u05e9\u05dc\u05d5\u05dd", "\u0645\u0631\u062d\u0628\u0627"},
    };
    std::vector<SIZE> extents;
    int y = 600;
    for (const auto& line : lines)
    {
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc.get(), line.text, static_cast<int>(wcslen(line.text)), &extent));
        // Kept in the order of the lines, because the loop over the word boxes finds a line's
        // position from its index.
        extents.push_back(extent);
        // Boxes are 300 pixels high and 600 apart, so neighbouring lines do not overlap.
        RECT box{600, y, 4000, y + 300};
        EXPECT_GT(DrawTextW(dc.get(), line.text, -1, &box, DT_SINGLELINE | DT_NOPREFIX), 0);
        y += 600;
    }
    SelectObject(dc.get(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    ASSERT_GT(EndPage(dc.get()), 0);
    ASSERT_GT(EndDoc(dc.get()), 0);

    const std::string text = PrivateCups::Output("pdftotext '" + pdf + "' -");
    for (const auto& line : lines)
        EXPECT_NE(text.find(line.reads), std::string::npos) << line.reads << " in\n" << text;
    EXPECT_NE(PrivateCups::Output("pdffonts '" + pdf + "'").find("DejaVuSans"), std::string::npos)
        << "the Arabic comes from the linked face";
    // Each line's words run from the box's left edge over its extent.
    const std::string boxes = PrivateCups::Output("pdftotext -bbox '" + pdf + "' -");
    for (size_t i = 0; i < extents.size(); ++i)
    {
        // Line i starts at 72 + 72 * i points, the same step of 600 pixels used when drawing.
        const double top = (600 + 600 * double(i)) * 72.0 / 600;
        // Start values beyond any page: if no word falls on the line, they stay and both checks
        // below fail.
        double left = 1e9, right = -1e9;
        for (size_t at = boxes.find("<word xMin=\""); at != std::string::npos;
             at = boxes.find("<word xMin=\"", at + 1))
        {
            const double xMin = std::atof(boxes.c_str() + at + 12);
            const double yMin = std::atof(boxes.c_str() + boxes.find("yMin=\"", at) + 6);
            const double xMax = std::atof(boxes.c_str() + boxes.find("xMax=\"", at) + 6);
            // The window runs from 5 points above the top to 40 below it. As lines are 72 points
            // apart, a word can count for one line at most.
            if (yMin >= top - 5 && yMin < top + 40)
            {
                left = std::min(left, xMin);
                right = std::max(right, xMax);
            }
        }
        EXPECT_NEAR(left, 72.0, 1.5) << i;
        EXPECT_NEAR(right - left, extents[i].cx * 72.0 / 600, 2.0) << i;
    }
}

TEST_F(PrinterTest, ThreadsPrintTheirOwnDocumentsAtOnce)
{
    // Each thread owns its DC; pages finish without the drawing lock, fonts are shared.
    const int kThreads = 3;
    std::vector<std::string> paths;
    // Zero stands until a thread finishes, so an early return shows as a failure. Each thread
    // writes its own element, which needs no lock.
    std::vector<int> results(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        paths.push_back(TempPath("thread" + std::to_string(t) + ".pdf"));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                PrinterDc dc = StartToFile(L"SnapcrestPDF", L"Threaded", paths[size_t(t)]);
                if (!dc)
                    return;
                int pages = 0;
                for (int page = 1; page <= 3; ++page)
                {
                    // The first page was started by StartToFile; starting it here again would be
                    // one call too many.
                    if (page > 1 && StartPage(dc.get()) <= 0)
                        return;
                    const std::wstring text =
                        L"Thread " + std::to_wstring(t) + L" page " + std::to_wstring(page);
                    Text(dc.get(), text.c_str(), 600, 600);
                    pages += EndPage(dc.get()) > 0;
                }
                // Gives 3 when all pages and the document ended well, and -1 when EndDoc failed.
                results[size_t(t)] = EndDoc(dc.get()) > 0 ? pages : -1;
            });
    // Joined before the results are read and the files opened.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(results[size_t(t)], 3) << t;
        const std::string text = PrivateCups::Output("pdftotext '" + paths[size_t(t)] + "' -");
        for (int page = 1; page <= 3; ++page)
            EXPECT_NE(text.find("Thread " + std::to_string(t) + " page " + std::to_string(page)),
                      std::string::npos)
                << text;
    }
}

TEST_F(PrinterTest, SpoolerGetsTheJobWithItsCopies)
{
    PrinterDc dc = MakeDc(L"SnapcrestPDF", DMORIENT_PORTRAIT, 2);
    ASSERT_TRUE(dc);
    // With no output path the document goes to the spooler instead of a file.
    DOCINFOW info{sizeof(DOCINFOW), L"Spooled copies", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc.get(), &info), 0);
    ASSERT_GT(StartPage(dc.get()), 0);
    Fill(dc.get(), RECT{600, 600, 1200, 1200}, RGB(0, 0, 0));
    ASSERT_GT(EndPage(dc.get()), 0);
    // A positive result is the job's number, which finds its line in the page log below.
    const int job = EndDoc(dc.get());
    ASSERT_GT(job, 0) << snap::Utf8FromWide(snap::GetLastPrintError());
    // The job is done once the queue is empty; CUPS-PDF has then written its file.
    ASSERT_TRUE(PrivateCups::WaitIdle("SnapcrestPDF"));
    const std::string pdf = PrivateCups::Get().WaitForOutput("Spooled_copies");
    ASSERT_FALSE(pdf.empty()) << PrivateCups::Output("ls " + PrivateCups::Get().OutFolder());
    // One page, two copies: CUPS-PDF's file holds both.
    EXPECT_NE(PrivateCups::Output("pdfinfo '" + pdf + "'").find("Pages:           2"), std::string::npos)
        << PrivateCups::Output("pdfinfo '" + pdf + "'") << pdf;
    const std::string log = PrivateCups::Get().PageLog();
    // The blank at the end keeps job 1 from matching job 12.
    const std::string line = "SnapcrestPDF root " + std::to_string(job) + " ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    // Cuts the log to this job's line, so a total from another job cannot satisfy the check.
    EXPECT_NE(log.substr(at, log.find('\n', at) - at).find("total 2"), std::string::npos) << log;
    EXPECT_TRUE(LeftoverDocuments().empty());
}

TEST_F(PrinterTest, QueueThatRefusesJobsGivesTheSpoolersMessage)
{
    ASSERT_EQ(PrivateCups::Admin("cupsreject SnapcrestPDF"), 0);
    struct Accept
    {
        // Opens the queue again when the test is left, also through a failed ASSERT; otherwise
        // later tests would find it still refusing jobs.
        ~Accept() { PrivateCups::Admin("cupsaccept SnapcrestPDF"); }
    } accept;
    // The full job list is taken beforehand, so an equal list afterwards shows that no job was
    // added.
    const std::string before = PrivateCups::Output("lpstat -W all -o SnapcrestPDF");
    PrinterDc dc = MakeDc(L"SnapcrestPDF");
    ASSERT_TRUE(dc);
    DOCINFOW info{sizeof(DOCINFOW), L"Refused", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc.get(), &info), 0);
    ASSERT_GT(StartPage(dc.get()), 0);
    ASSERT_GT(EndPage(dc.get()), 0);
    // The refusal shows here and not earlier: the document and its page are made without error,
    // and the job is handed over at the end.
    EXPECT_EQ(EndDoc(dc.get()), SP_ERROR);
    EXPECT_NE(snap::GetLastPrintError().find(L"not accepting"), std::wstring::npos)
        << snap::Utf8FromWide(snap::GetLastPrintError());
    EXPECT_EQ(PrivateCups::Output("lpstat -W all -o SnapcrestPDF"), before);
    EXPECT_TRUE(LeftoverDocuments().empty());
}

TEST_F(PrinterTest, AbortedOrDeletedDocumentsSubmitNothing)
{
    const std::string before = PrivateCups::Output("lpstat -W all -o SnapcrestPDF");
    // The second ending does nothing, so that deleting the DC alone has to drop the open document.
    const std::function<void(HDC)> endings[] = {[](HDC dc) { EXPECT_GT(AbortDoc(dc), 0); }, [](HDC) {}};
    for (const auto& end : endings)
    {
        PrinterDc dc = MakeDc(L"SnapcrestPDF");
        ASSERT_TRUE(dc);
        DOCINFOW info{sizeof(DOCINFOW), L"Abandoned", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc.get(), &info), 0);
        ASSERT_GT(StartPage(dc.get()), 0);
        Fill(dc.get(), RECT{0, 0, 100, 100}, RGB(0, 0, 0));
        // A picture the unfinished page still holds.
        const BYTE pixel[4] = {0, 0, 255, 0};
        BITMAPINFO bmi{};
        bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(StretchDIBits(dc.get(), 0, 0, 90, 70, 0, 0, 1, 1, pixel, &bmi, DIB_RGB_COLORS, SRCCOPY), 1);
        // Shows that a temporary file exists by now; without this, the empty list after the reset
        // would prove nothing.
        EXPECT_FALSE(LeftoverDocuments().empty());
        end(dc.get());
        dc.reset();
        EXPECT_TRUE(LeftoverDocuments().empty());
    }
    EXPECT_EQ(PrivateCups::Output("lpstat -W all -o SnapcrestPDF"), before);
}

TEST_F(PrinterTest, CallsOutsideAPageOrOnPixelsFail)
{
    PrinterDc dc = MakeDc(L"SnapcrestPDF");
    ASSERT_TRUE(dc);
    HDC p = dc.get();
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(StartPage(p), SP_ERROR) << "no document";
    DOCINFOW info{sizeof(DOCINFOW), L"Refused calls", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(p, &info), 0);
    EXPECT_EQ(EndPage(p), SP_ERROR) << "no page";
    // A second DC with its own document goes on to an open page, while the first stays without
    // one.
    PrinterDc other = MakeDc(L"SnapcrestPDF");
    ASSERT_GT(StartDocW(other.get(), &info), 0);
    EXPECT_EQ(FillRect(other.get(), &r, brush), 0) << "outside a page";
    ASSERT_GT(StartPage(other.get()), 0);
    HDC memory = CreateCompatibleDC(nullptr);
    const struct
    {
        // The calls report failure in different ways (FALSE, 0 or CLR_INVALID), so each is wrapped
        // to return true if it succeeded.
        const char* name;
        std::function<bool()> call;
    } refused[] = {
        {"BitBlt", [&] { return BitBlt(other.get(), 0, 0, 5, 5, memory, 0, 0, SRCCOPY) != FALSE; }},
        {"PatBlt", [&] { return PatBlt(other.get(), 0, 0, 5, 5, PATCOPY) != FALSE; }},
        {"SetPixel", [&] { return SetPixel(other.get(), 1, 1, 0) != CLR_INVALID; }},
        {"GetPixel", [&] { return GetPixel(other.get(), 1, 1) != CLR_INVALID; }},
        {"LineTo", [&] { return LineTo(other.get(), 5, 5) != FALSE; }},
        {"Rectangle", [&] { return Rectangle(other.get(), 0, 0, 5, 5) != FALSE; }},
        {"InvertRect", [&] { return InvertRect(other.get(), &r) != FALSE; }},
        {"FrameRect", [&] { return FrameRect(other.get(), &r, brush) != 0; }},
        {"a hatched fill",
         [&]
         {
             HBRUSH hatch = CreateHatchBrush(HS_CROSS, 0);
             const bool drawn = FillRect(other.get(), &r, hatch) != 0;
             DeleteObject(hatch);
             return drawn;
         }},
    };
    for (const auto& c : refused)
    {
        // Cleared on each round, or the error of the call before could pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED) << c.name;
    }
    // A solid fill still works on the same open page, so the refusals came from the calls
    // themselves and did not spoil the DC.
    EXPECT_EQ(FillRect(other.get(), &r, brush), 1);
    // Aborts both documents, so that this test sends nothing to the queue.
    AbortDoc(other.get());
    AbortDoc(p);
    DeleteDC(memory);
    DeleteObject(brush);
}
} // namespace
