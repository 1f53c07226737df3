// images_to_pdf_driver [COUNT [PAIRS]] [--driver-only]: the toolbar's images-to-PDF driver
// beside the bare form of the same work and beside img2pdf, on the same PNG files. COUNT
// (default 20) distinct screenshot-like captures of 3840 x 2160 pixels become captures of a
// collection in a private folder (their source files are PNG), laid out one per A4 page at
// 96 dpi with the larger-file choice; the driver writes them. The bare work decodes each file
// with bare libpng and encodes it with bare libjpeg at the driver's quality (75), on as many
// threads as the process may use processors, one file at a time each, and writes the JPEGs
// one after the other into a file; the driver's PDF is checked to hold a JPEG of every
// capture, so that both do the same work. img2pdf (started directly, no shell) writes the
// same source files one per A4 page; it copies the PNG data without encoding it again, so it
// is not the same work, and is printed beside for what a user would reach for. After one
// untimed run of each, PAIRS (default 5) timed rounds, the side that goes first alternating,
// so that a change of load falls on all. Prints the median and the spread (min-max) of the
// wall and CPU times (all the driver's threads; the bare work's; img2pdf's process), of the
// ratios of each round (driver / bare work: goal, on two cores, wall at most 1.5; driver /
// img2pdf: wall at most 1.0, CPU at most 1.5) and the file sizes; bench/images-to-pdf.sh
// runs it on two cores. Then the same pages with a header, a footer
// and a caption per page in Latin, CJK and Arabic beside the same pages without text, in
// alternating pairs, and that ratio (goal: at most 1.05). --driver-only runs the driver's
// conversion PAIRS times and nothing else (for a profiler). Exits 1 when a side fails.
#include "bench/BarePngDecode.h"
#include "bench/BenchStart.h"
#include "bench/CapturesOnPages.h"
#include "bench/ScreenshotLike.h"
#include "bench/Stats.h"

#include "ui/window/ImagesToPDF.h"

#include "capture/ImageCache.h"
#include "capture/ImageItem.h"

#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <jpeglib.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// User and system seconds of all threads of this process.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

struct Run
{
    double wall = 0;
    double cpu = 0;
    bool ok = false;
};

// img2pdf over the files into out, started without a shell; its CPU is its own process's.
Run RunReference(const std::vector<std::string>& files, const fs::path& out)
{
    std::vector<std::string> args{"img2pdf", "--pagesize", "A4", "-o", out.string()};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "img2pdf", nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.wall = Seconds(start);
    run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The driver's quality for the JPEG of a capture.
constexpr int kJpegQuality = 75;

// One decoded picture as bare libjpeg encodes it at quality, into bytes; false when it fails.
bool EncodeJpeg(const BarePngPicture& picture, int quality, std::vector<unsigned char>& bytes)
{
    // The captures' files are 8-bit RGB.
    if (picture.stride != picture.width * 3)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = picture.pixels.get() + size_t(cinfo.next_scanline) * picture.stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    bytes.assign(buffer, buffer + size);
    std::free(buffer);
    return size > 0;
}

// Processors this process may run on (two under bench/images-to-pdf.sh's taskset).
unsigned UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::max(1, CPU_COUNT(&set)));
}

// The bare form of the driver's work: every file decoded and encoded as JPEG, a file at a time
// on each of the usable processors, the JPEGs then written one after the other into out.
Run RunBare(const std::vector<std::string>& files, const fs::path& out)
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    std::vector<std::vector<unsigned char>> jpegs(files.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&]
    {
        for (size_t i = next++; i < files.size(); i = next++)
        {
            BarePngPicture picture;
            if (!DecodeWithLibpng(files[i], picture) || !EncodeJpeg(picture, kJpegQuality, jpegs[i]))
                failed = true;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < std::min<size_t>(UsableProcessors(), files.size()); ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    std::ofstream file(out, std::ios::binary);
    for (const std::vector<unsigned char>& jpeg : jpegs)
        file.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    file.close();
    run.wall = Seconds(start);
    run.cpu = CpuSeconds() - cpu;
    run.ok = !failed && bool(file);
    return run;
}

// How many images of the PDF file are JPEGs (their dictionaries name DCTDecode; the writer
// does not compress them again).
size_t JpegImages(const fs::path& pdf)
{
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t count = 0;
    for (size_t at = bytes.find("/DCTDecode"); at != std::string::npos; at = bytes.find("/DCTDecode", at + 1))
        ++count;
    return count;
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

Run RunDriver(const LayoutPages& pages, const fs::path& out)
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    run.ok = Convert(pages, out) == 0;
    run.wall = Seconds(start);
    run.cpu = CpuSeconds() - cpu;
    return run;
}

uintmax_t FileSize(const fs::path& file)
{
    std::error_code ignored;
    const uintmax_t size = fs::file_size(file, ignored);
    return size == uintmax_t(-1) ? 0 : size;
}

// pairs pairs of a and b, a first in the even ones; false when a run failed.
template <typename A, typename B>
bool TimePairs(int pairs, A a, B b, std::vector<Run>& as, std::vector<Run>& bs)
{
    for (int pair = 0; pair < pairs; ++pair)
    {
        Run first, second;
        if (pair % 2 == 0)
            first = a(), second = b();
        else
            second = b(), first = a();
        if (!first.ok || !second.ok)
            return false;
        as.push_back(first);
        bs.push_back(second);
    }
    return true;
}

std::vector<double> Walls(const std::vector<Run>& runs)
{
    std::vector<double> walls;
    for (const Run& run : runs)
        walls.push_back(run.wall);
    return walls;
}

std::vector<double> Cpus(const std::vector<Run>& runs)
{
    std::vector<double> cpus;
    for (const Run& run : runs)
        cpus.push_back(run.cpu);
    return cpus;
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return ratios;
}

int TimeText(const LayoutPages& plain, const fs::path& root, int pairs)
{
    const LayoutPages texted = WithText(plain);
    if (Convert(texted, root / "texted.pdf") != 0)
    {
        std::fprintf(stderr, "images_to_pdf_driver: the pages with text failed\n");
        return 1;
    }
    std::vector<Run> plainRuns, textRuns;
    if (!TimePairs(
            pairs, [&] { return RunDriver(plain, root / "plain.pdf"); },
            [&] { return RunDriver(texted, root / "texted.pdf"); }, plainRuns, textRuns))
        return 1;
    std::printf("without text: %s s, %ju bytes\n", SpreadText(Walls(plainRuns), 3).c_str(),
                FileSize(root / "plain.pdf"));
    std::printf("header, footer, captions (Latin, CJK, Arabic): %s s, %ju bytes\n",
                SpreadText(Walls(textRuns), 3).c_str(), FileSize(root / "texted.pdf"));
    std::printf("ratio (text / no text): %s (goal: at most 1.05)\n",
                SpreadText(Ratios(Walls(textRuns), Walls(plainRuns)), 3).c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    bool driverOnly = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--driver-only")
            driverOnly = true;
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    // At most the collection's default size, which a fresh collection keeps.
    const int count = std::clamp(numbers.size() > 0 ? numbers[0] : 20, 1, CImageCache::kDefaultMaxItems);
    const int pairs = std::max(numbers.size() > 1 ? numbers[1] : 5, 1);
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
            CxImage shot = MakeScreenshotLike(3840, 2160, uint32_t(i));
            if (CImageItem* item = collection->AddImage(&shot, L".png"))
                items.push_back(item);
        }
        std::vector<std::string> sources;
        for (CImageItem* item : items)
            sources.push_back(snap::Utf8FromWide(item->GetSourceFilePath().GetString()));
        const LayoutPages pages = OnePerPage(items);
        const auto ours = [&] { return RunDriver(pages, root / "driver.pdf"); };
        const auto theirs = [&] { return RunReference(sources, root / "img2pdf.pdf"); };
        const auto bare = [&] { return RunBare(sources, root / "bare.jpegs"); };

        std::vector<Run> driverRuns, bareRuns, driverToo, referenceRuns;
        if (items.size() != size_t(count))
            std::fprintf(stderr, "images_to_pdf_driver: the captures cannot be kept\n");
        else if (driverOnly)
        {
            for (int run = 0; run < pairs; ++run)
                driverRuns.push_back(ours());
            std::printf("driver: %s s wall, %s s CPU\n", SpreadText(Walls(driverRuns), 3).c_str(),
                        SpreadText(Cpus(driverRuns), 3).c_str());
            status = 0;
        }
        else if (!ours().ok || !bare().ok || !theirs().ok)
            std::fprintf(stderr,
                         "images_to_pdf_driver: a side failed on the warm-up (driver %d, bare work %d, "
                         "img2pdf %d)\n",
                         int(ours().ok), int(bare().ok), int(theirs().ok));
        else if (JpegImages(root / "driver.pdf") != items.size())
            std::fprintf(stderr,
                         "images_to_pdf_driver: the driver wrote %zu of the %zu captures as JPEG, so the "
                         "bare work is not the same work\n",
                         JpegImages(root / "driver.pdf"), items.size());
        else if (!TimePairs(pairs, ours, bare, driverRuns, bareRuns) ||
                 !TimePairs(pairs, ours, theirs, driverToo, referenceRuns))
            std::fprintf(stderr, "images_to_pdf_driver: a side failed\n");
        else
        {
            std::printf("captures: %d distinct of %d x %d, every one a JPEG in the PDF; %d pairs of each, "
                        "medians (min-max); %u processors\n",
                        count, 3840, 2160, pairs, UsableProcessors());
            std::printf("driver:    %s s wall, %s s CPU, %ju bytes\n",
                        SpreadText(Walls(driverRuns), 3).c_str(), SpreadText(Cpus(driverRuns), 3).c_str(),
                        FileSize(root / "driver.pdf"));
            std::printf("bare work: %s s wall, %s s CPU, %ju bytes (libpng decode, libjpeg at quality %d)\n",
                        SpreadText(Walls(bareRuns), 3).c_str(), SpreadText(Cpus(bareRuns), 3).c_str(),
                        FileSize(root / "bare.jpegs"), kJpegQuality);
            std::printf("ratio (driver / bare work): wall %s (goal: at most 1.5), CPU %s\n",
                        SpreadText(Ratios(Walls(driverRuns), Walls(bareRuns)), 2).c_str(),
                        SpreadText(Ratios(Cpus(driverRuns), Cpus(bareRuns)), 2).c_str());
            std::printf(
                "img2pdf:   %s s wall, %s s CPU, %ju bytes (the PNG data copied, not encoded again)\n",
                SpreadText(Walls(referenceRuns), 3).c_str(), SpreadText(Cpus(referenceRuns), 3).c_str(),
                FileSize(root / "img2pdf.pdf"));
            std::printf("ratio (driver / img2pdf): wall %s (goal: at most 1.0), CPU %s (goal: at most 1.5)\n",
                        SpreadText(Ratios(Walls(driverToo), Walls(referenceRuns)), 2).c_str(),
                        SpreadText(Ratios(Cpus(driverToo), Cpus(referenceRuns)), 2).c_str());
            status = TimeText(pages, root, pairs);
        }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
