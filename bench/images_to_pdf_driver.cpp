// images_to_pdf_driver [COUNT]: the toolbar's images-to-PDF driver beside img2pdf on the
// same PNG files, in one run. COUNT (default 20) screenshot-like captures of 3840 x 2160
// pixels become captures of a collection in a private folder (their source files are PNG),
// laid out one per A4 page at 96 dpi with the larger-file choice; the driver writes them,
// then img2pdf writes the same source files one per A4 page. Each is run once untimed
// first, so both read the files from the page cache. Prints both wall and CPU times (the
// driver's threads; img2pdf and its shell), their ratios (driver / img2pdf; the goals, on
// two cores: wall at most 1.0, CPU at most 1.5) and both file sizes; bench/images-to-pdf.sh
// runs it on two cores. Then the same pages with a header, a footer and a caption per page in
// Latin, CJK and Arabic beside the same pages without text, runs alternating, and that ratio
// (goal: at most 1.05). Exits 1 when a side fails.
#include "bench/BenchStart.h"
#include "bench/CapturesOnPages.h"
#include "bench/ScreenshotLike.h"

#include "ui/window/ImagesToPDF.h"

#include "capture/ImageCache.h"
#include "capture/ImageItem.h"

#include "platform/win32/TextConv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User and system seconds of this process (who = RUSAGE_SELF) or of its waited-for
// children (RUSAGE_CHILDREN).
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A4 at 96 dpi with half-inch margins; each capture fitted into the printable area.
LayoutPages OnePerPage(const std::vector<CImageItem*>& items)
{
    LayoutPages pages;
    pages.SetSheet(SheetSize("A4", 793, 1122));
    pages.SetDpi(96, 96);
    pages.SetDisplayCaptions(false);
    pages.SetCompression(0);
    HeaderFooterSettings none;
    none.SetHeaderInsert(false);
    none.SetFooterInsert(false);
    pages.SetHeaderFooter(none);
    const RECT printable{48, 48, 793 - 48, 1122 - 48};
    AddOnePerPage(pages, items, printable);
    return pages;
}

// The pages with header, footer and captions in three scripts, as the user's layout has them.
LayoutPages WithText(const LayoutPages& pages)
{
    HeaderFooterSettings text;
    text.SetPageNumberToken("[PAGE_NUMBER]");
    text.SetHeaderInsert(true);
    text.SetHeaderText("Screenshots, page [PAGE_NUMBER] \u2014 \u622a\u56fe\u7b2c[PAGE_NUMBER]\u9875 \u2014 "
                       "\u0644\u0642\u0637\u0629 \u0627\u0644\u0634\u0627\u0634\u0629");
    text.SetHeaderRect(RECT{48, 12, 745, 44});
    text.SetHeaderAlignment(1);
    text.SetHeaderFontFaceName(L"DejaVu Sans");
    text.SetFooterInsert(true);
    text.SetFooterText("Printed [PAGE_NUMBER]/20 \u2014 \u6253\u5370 \u2014 \u0637\u0628\u0627\u0639\u0629");
    text.SetFooterRect(RECT{48, 1078, 745, 1110});
    text.SetFooterAlignment(2);
    text.SetFooterFontFaceName(L"DejaVu Sans");
    LayoutPages captioned;
    captioned.SetSheet(pages.GetSheet());
    captioned.SetDpi(pages.GetDpiX(), pages.GetDpiY());
    captioned.SetCompression(pages.GetCompression());
    captioned.SetDisplayCaptions(true);
    captioned.SetHeaderFooter(text);
    for (LayoutCell cell : pages.GetCells())
    {
        cell.Caption =
            "Capture " + std::to_string(cell.PageNumber) +
            " \u5c4f\u5e55\u622a\u56fe \u0635\u0648\u0631\u0629 \u0627\u0644\u0634\u0627\u0634\u0629";
        captioned.AddCell(cell);
    }
    captioned.SetPageCount(pages.GetPageCount());
    return captioned;
}

int Convert(const LayoutPages& pages, const fs::path& out)
{
    VarnelImageToPDF::CImagesToPDF driver(out.wstring(), &pages, "Snapcrest ");
    return driver.ConvertImages(nullptr);
}
// Three runs of each, alternating, so that a change of load falls on both sides.
int TimeText(const LayoutPages& plain, const fs::path& root)
{
    const LayoutPages texted = WithText(plain);
    if (Convert(texted, root / "texted.pdf") != 0)
    {
        std::fprintf(stderr, "images_to_pdf_driver: the pages with text failed\n");
        return 1;
    }
    double plainTime = 0, textTime = 0;
    for (int run = 0; run < 3; ++run)
    {
        auto start = std::chrono::steady_clock::now();
        const int a = Convert(plain, root / "plain.pdf");
        plainTime += Seconds(start);
        start = std::chrono::steady_clock::now();
        const int b = Convert(texted, root / "texted.pdf");
        textTime += Seconds(start);
        if (a != 0 || b != 0)
            return 1;
    }
    std::printf("without text: %.3f s, %ju bytes\n", plainTime / 3,
                uintmax_t(fs::file_size(root / "plain.pdf")));
    std::printf("header, footer, captions (Latin, CJK, Arabic): %.3f s, %ju bytes\n", textTime / 3,
                uintmax_t(fs::file_size(root / "texted.pdf")));
    std::printf("ratio (text / no text): %.3f (goal: at most 1.05)\n", textTime / plainTime);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // At most the collection's default size, which a fresh collection keeps.
    const int count = std::min(argc > 1 ? std::atoi(argv[1]) : 20, CImageCache::kDefaultMaxItems);
    char folder[] = "/tmp/images-to-pdf-bench.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const fs::path root = folder;
    UsePrivateFolders(root);

    int status = 1;
    {
        auto collection = std::make_unique<CImageCache>();
        std::vector<CImageItem*> items;
        for (int i = 0; i < count; ++i)
        {
            CxImage shot = MakeScreenshotLike(3840, 2160);
            if (CImageItem* item = collection->AddImage(&shot, L".png"))
                items.push_back(item);
        }
        std::string sources;
        for (CImageItem* item : items)
            sources += " '" + snap::Utf8FromWide(item->GetSourceFilePath().GetString()) + "'";
        const LayoutPages pages = OnePerPage(items);
        const std::string reference =
            "img2pdf --pagesize A4 -o '" + (root / "img2pdf.pdf").string() + "'" + sources;

        // Warm-up of both.
        if (items.size() != size_t(count) || Convert(pages, root / "warm.pdf") != 0 ||
            std::system(reference.c_str()) != 0)
        {
            std::fprintf(stderr, "images_to_pdf_driver: a side failed on the warm-up\n");
        }
        else
        {
            auto start = std::chrono::steady_clock::now();
            double cpu = CpuSeconds(RUSAGE_SELF);
            const int ours = Convert(pages, root / "driver.pdf");
            const double driverTime = Seconds(start);
            const double driverCpu = CpuSeconds(RUSAGE_SELF) - cpu;
            start = std::chrono::steady_clock::now();
            cpu = CpuSeconds(RUSAGE_CHILDREN);
            const int theirs = std::system(reference.c_str());
            const double referenceTime = Seconds(start);
            const double referenceCpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
            if (ours == 0 && theirs == 0)
            {
                std::printf("captures: %d of %d x %d\n", count, 3840, 2160);
                std::printf("driver:  %.3f s wall, %.3f s CPU, %ju bytes\n", driverTime, driverCpu,
                            uintmax_t(fs::file_size(root / "driver.pdf")));
                std::printf("img2pdf: %.3f s wall, %.3f s CPU, %ju bytes\n", referenceTime, referenceCpu,
                            uintmax_t(fs::file_size(root / "img2pdf.pdf")));
                std::printf(
                    "ratio (driver / img2pdf): wall %.2f (goal: at most 1.0), CPU %.2f (goal: at most "
                    "1.5)\n",
                    driverTime / referenceTime, driverCpu / referenceCpu);
                status = TimeText(pages, root);
            }
            else
                std::fprintf(stderr, "images_to_pdf_driver: a side failed\n");
        }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
