// 20 captures of 3840x2160, one per A4 page, drawn through a printer DC (StretchDIBits into
// the printable area, the document written as PDF) beside a bare program that paints the
// same pixels onto a cairo PDF surface, in one run on the same pictures. The printer DC's
// document goes to a file (the spooler's own work is the same for both and not timed).
// Needs a CUPS server with the printer named by the first argument (bench/print-dc.sh
// starts a private one). Prints the times and their ratio.
#include "bench/BareCairoPdf.h"
#include "bench/ScreenshotLike.h"
#include "bench/Stats.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/print/Print.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kPages = 20;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The picture fitted into the area, keeping its aspect ratio.
void Fit(int areaW, int areaH, int w, int h, int& outW, int& outH)
{
    outW = areaW;
    outH = static_cast<int>(static_cast<long long>(areaW) * h / w);
    if (outH > areaH)
    {
        outH = areaH;
        outW = static_cast<int>(static_cast<long long>(areaH) * w / h);
    }
}

double ThroughPrinterDc(const std::wstring& printer, const std::vector<CxImage>& images,
                        const std::string& out)
{
    const auto start = std::chrono::steady_clock::now();
    HDC dc = CreateDCW(L"CUPS", printer.c_str(), nullptr, nullptr);
    if (!dc)
        return -1;
    const std::wstring output(out.begin(), out.end());
    DOCINFOW info{sizeof(DOCINFOW), L"Print benchmark", output.c_str(), nullptr, 0};
    bool ok = StartDocW(dc, &info) > 0;
    const int areaW = GetDeviceCaps(dc, HORZRES), areaH = GetDeviceCaps(dc, VERTRES);
    for (const CxImage& image : images)
    {
        if (!ok || StartPage(dc) <= 0)
            return -1;
        int w = 0, h = 0;
        Fit(areaW, areaH, static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()), w, h);
        ok = StretchDIBits(dc, 0, 0, w, h, 0, 0, static_cast<int>(image.GetWidth()),
                           static_cast<int>(image.GetHeight()), image.GetBits(),
                           static_cast<const BITMAPINFO*>(image.GetDIB()), DIB_RGB_COLORS, SRCCOPY) > 0 &&
             EndPage(dc) > 0;
    }
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    return ok ? Seconds(start) : -1;
}

double BareCairo(const std::vector<CxImage>& images, const std::string& out)
{
    const auto start = std::chrono::steady_clock::now();
    const double pageW = 595.0, pageH = 842.0;
    BareCairoPdf pdf(out, pageW, pageH);
    for (const CxImage& image : images)
    {
        const int w = static_cast<int>(image.GetWidth()), h = static_cast<int>(image.GetHeight());
        int fw = 0, fh = 0;
        Fit(static_cast<int>(pageW * 600 / 72), static_cast<int>(pageH * 600 / 72), w, h, fw, fh);
        pdf.AddPage(image, 0, 0, 72.0 / 600 * fw / w);
    }
    return pdf.Finish() ? Seconds(start) : -1;
}
} // namespace

int main(int argc, char** argv)
{
    std::wstring printer;
    int rounds = 0;
    if (!PrinterBenchArguments(argc, argv, printer, rounds))
        return 2;
    std::vector<CxImage> images;
    for (int i = 0; i < kPages; ++i)
        images.push_back(MakeScreenshotLike(3840, 2160));
    const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::string ours = folder + "/print-dc-bench.pdf", bare = folder + "/print-dc-bare.pdf";
    std::vector<double> oursRuns, bareRuns;
    for (int r = 0; r < rounds; ++r)
    {
        const double o = ThroughPrinterDc(printer, images, ours);
        const double b = BareCairo(images, bare);
        if (o < 0 || b < 0)
        {
            std::fprintf(stderr, "print-dc-bench: a run failed (printer %ls)\n", printer.c_str());
            return 1;
        }
        oursRuns.push_back(o);
        bareRuns.push_back(b);
    }
    unlink(ours.c_str());
    unlink(bare.c_str());
    std::printf("%d rounds, medians (fastest-slowest)\n", rounds);
    std::printf("printer DC: %s s  bare cairo: %s s  ratio: %.2f (goal at most 1.3)\n",
                SpreadText(oursRuns, 3).c_str(), SpreadText(bareRuns, 3).c_str(),
                Median(oursRuns) / Median(bareRuns));
    return 0;
}
