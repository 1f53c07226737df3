// The print thread's document on a recording printer: the steps in their order for 3 pages
// and for none, each page drawn onto the whole sheet, and the first failing step ending the
// document (a page step aborts it) with the system's words for the reason.
#include "ui/window/PrintProgressDlg.h"

#include "tests/support/ThreadGate.h"
#include "tests/ui/window/RecordingPrinter.h"

#include "capture/ImageCache.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Captures of one colour each in a collection of a folder of its own: printing reads the
// full images from their files.
class LayoutItems
{
public:
    LayoutItems()
    {
        char folder[] = "/tmp/printpages.XXXXXX";
        m_root = mkdtemp(folder) ? folder : "";
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root / "cache").c_str(), 1);
        m_cache = std::make_unique<CImageCache>();
    }
    ~LayoutItems()
    {
        m_cache.reset();
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    CImageItem* Add(long width, long height, COLORREF colour)
    {
        CxImage image;
        image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                image.SetPixelColor(x, y, colour);
        return m_cache->AddImage(&image, L".png");
    }
    size_t Count() const { return m_cache->GetItems().size(); }

private:
    fs::path m_root;
    std::unique_ptr<CImageCache> m_cache;
};

const COLORREF kColours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};

// The printer's sheet, one capture a page at (100, 100)-(500, 400) of it.
LayoutPages Pages(LayoutItems& items, int count)
{
    LayoutPages pages;
    pages.SetSheet(SheetSize("A4", RecordingPrinter::kWidth, RecordingPrinter::kHeight));
    pages.SetDpi(600, 600);
    pages.SetDisplayCaptions(false);
    HeaderFooterSettings hf;
    hf.SetHeaderRect(RECT{0, 0, 0, 0});
    hf.SetFooterRect(RECT{0, 0, 0, 0});
    pages.SetHeaderFooter(hf);
    for (int page = 1; page <= count; ++page)
        pages.AddCell(
            LayoutCell{page, RECT{100, 100, 500, 400}, items.Add(400, 300, kColours[(page - 1) % 3]), ""});
    pages.SetPageCount(count);
    return pages;
}

TEST(PrintPages, OneDocumentWithAPairOfStepsForEveryPage)
{
    const struct
    {
        int pages;
        Calls calls;
    } cases[] = {
        {3,
         {"StartDoc untitled", "StartPage", "EndPage", "StartPage", "EndPage", "StartPage", "EndPage",
          "EndDoc"}},
        {0, {"StartDoc untitled", "EndDoc"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pages);
        LayoutItems items;
        const LayoutPages pages = Pages(items, c.pages);
        RecordingPrinter printer;
        std::wstring reason = L"left over";
        EXPECT_TRUE(wxPrintProgressDlg::PrintPages(printer, pages, reason));
        EXPECT_EQ(printer.Calls(), c.calls);
        EXPECT_EQ(reason, L"");
        EXPECT_NE(printer.m_hDC, nullptr) << "the DC is the caller's to delete";
    }
}

TEST(PrintPages, EveryPageCoversTheWholeSheet)
{
    LayoutItems items;
    const LayoutPages pages = Pages(items, 3);
    RecordingPrinter printer;
    std::wstring reason;
    ASSERT_TRUE(wxPrintProgressDlg::PrintPages(printer, pages, reason));
    // The DC's (0, 0) is the printable area's corner, 30 and 40 pixels into the sheet: the
    // capture's box starts at (70, 60) there. The last page holds the third capture.
    const int left = 100 - RecordingPrinter::kOffsetX, top = 100 - RecordingPrinter::kOffsetY;
    EXPECT_EQ(printer.At(left + 200, top + 150), kColours[2]);
    EXPECT_EQ(printer.At(left + 1, top + 1), kColours[2]);
    EXPECT_EQ(printer.At(left - 1, top - 1), RGB(255, 255, 255));
    EXPECT_EQ(printer.At(5, 5), RGB(255, 255, 255)) << "the sheet is white";
}

TEST(PrintPages, FirstFailingStepEndsTheDocument)
{
    const struct
    {
        const char* step;
        int count;
        Calls calls;
    } cases[] = {
        {"StartDoc", 1, {"StartDoc untitled"}},
        {"StartPage", 2, {"StartDoc untitled", "StartPage", "EndPage", "StartPage", "AbortDoc"}},
        {"EndPage", 1, {"StartDoc untitled", "StartPage", "EndPage", "AbortDoc"}},
        {"EndDoc", 1, {"StartDoc untitled", "StartPage", "EndPage", "StartPage", "EndPage", "EndDoc"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        LayoutItems items;
        const LayoutPages pages = Pages(items, 2);
        RecordingPrinter printer;
        printer.FailAt(c.step, c.count);
        std::wstring reason;
        EXPECT_FALSE(wxPrintProgressDlg::PrintPages(printer, pages, reason));
        EXPECT_EQ(printer.Calls(), c.calls);
        // Without the spooler's words, the system's for the last error, without its line end.
        EXPECT_EQ(reason, L"Access is denied.");
    }
}

// A printer that holds the print thread in StartDoc, before any page is drawn, until the test
// opens its gate.
class HeldPrinter : public RecordingPrinter
{
public:
    int StartDoc(const DOCINFOW* info) override
    {
        gate.Pass();
        return RecordingPrinter::StartDoc(info);
    }
    snaptest::ThreadGate gate;
};

TEST(PrintPages, CapturesPushedOutAtTheLimitWhileThePrintThreadRunsArePrintedAndTheirFilesGoAfterwards)
{
    LayoutItems items;
    std::vector<fs::path> laidOut;
    {
        // The three oldest of a full collection, one a page; as many captures more (a hand-over
        // at the limit) push them out while the thread is about to draw them.
        const LayoutPages pages = Pages(items, 3);
        for (const LayoutCell& cell : pages.GetCells())
            laidOut.push_back(cell.Item->GetSourceFilePath().str());
        while (items.Add(20, 20, RGB(9, 9, 9)) && items.Count() < CImageCache::kDefaultMaxItems)
        {
        }
        ASSERT_EQ(items.Count(), CImageCache::kDefaultMaxItems);

        HeldPrinter printer;
        std::wstring reason;
        bool printed = false;
        std::thread thread([&] { printed = wxPrintProgressDlg::PrintPages(printer, pages, reason); });
        const bool reached = printer.gate.Arrived();
        for (int i = 0; i < 3; ++i)
            items.Add(20, 20, RGB(255, 255, 255));
        printer.gate.Open();
        thread.join();
        ASSERT_TRUE(reached);
        EXPECT_TRUE(printed) << snap::Utf8FromWide(reason);
        EXPECT_EQ(items.Count(), CImageCache::kDefaultMaxItems);
        const int left = 100 - RecordingPrinter::kOffsetX, top = 100 - RecordingPrinter::kOffsetY;
        EXPECT_EQ(printer.At(left + 200, top + 150), kColours[2]) << "the last page shows its own capture";
        for (const fs::path& file : laidOut)
            EXPECT_TRUE(fs::exists(file)) << file << " is kept while pages show its capture";
    }
    // Once no pages show them, the pushed-out captures go as the limit asked.
    for (const fs::path& file : laidOut)
        EXPECT_FALSE(fs::exists(file)) << file;
}

TEST(PrintSettings, LockedWithTheFieldsMaskAndTheLayoutsOrientation)
{
    const struct
    {
        int sheetType;
        short before, after;
    } cases[] = {{0, DMORIENT_LANDSCAPE, DMORIENT_PORTRAIT},
                 {1, DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE},
                 {2, DMORIENT_LANDSCAPE, DMORIENT_LANDSCAPE},
                 {2, DMORIENT_PORTRAIT, DMORIENT_PORTRAIT},
                 {5, DMORIENT_LANDSCAPE, DMORIENT_PORTRAIT}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sheetType);
        DEVMODEW settings{};
        settings.dmFields = DM_ORIENTATION | DM_COLLATE;
        settings.dmOrientation = c.before;
        LockSettingsToLayout(settings, c.sheetType);
        EXPECT_EQ(settings.dmFields, 0x1030Fu);
        EXPECT_EQ(settings.dmOrientation, c.after);
    }
}
} // namespace
