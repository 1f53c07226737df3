// Images to PDF: 20 pages, each a 3840 x 2160 screenshot read from a PNG file, written by
// pdf_images (the program's own driver) in the clear and with AES-128 encryption in the
// same run; the ratio of the two times is the cost of encryption.
// Run by hand:
//   build/release/bench/bench_pdf_images
// With --write-screenshots DIR it only writes the 20 PNG files into DIR (for
// compare-img2pdf.sh) and exits.
#include "bench/ScreenshotLike.h"
#include "platform/win32/headless/TextConv.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kPages = 20;

// The screenshots differ in brightness, so that no two files are the same.
bool WriteScreenshots(const std::string& folder, std::vector<std::string>& files)
{
    const CxImage base = MakeScreenshotLike(3840, 2160);
    for (int i = 0; i < kPages; ++i)
    {
        CxImage shot = base;
        shot.Light(i - kPages / 2);
        char name[32];
        std::snprintf(name, sizeof name, "/screenshot-%02d.png", i + 1);
        files.push_back(folder + name);
        if (!shot.Save(snap::WideFromUtf8(files.back()).c_str(), CXIMAGE_FORMAT_PNG))
        {
            std::fprintf(stderr, "bench_pdf_images: %s: %s\n", files.back().c_str(), shot.GetLastError());
            return false;
        }
    }
    return true;
}

struct Screenshots
{
    std::string folder;
    std::vector<std::string> files;

    Screenshots()
    {
        char templ[] = "/tmp/snapbench.XXXXXX";
        if (mkdtemp(templ))
            folder = templ;
        if (folder.empty() || !WriteScreenshots(folder, files))
            files.clear();
    }
    ~Screenshots()
    {
        for (const std::string& file : files)
            unlink(file.c_str());
        unlink((folder + "/out.pdf").c_str());
        rmdir(folder.c_str());
    }
};

// Seconds of the last run of each benchmark, for the ratio printed at the end.
double g_seconds[2] = {0, 0};

void ImagesToPdf(benchmark::State& state, const std::string& options, double& seconds)
{
    static Screenshots shots;
    if (shots.files.size() != kPages)
    {
        state.SkipWithError("the screenshots cannot be written");
        return;
    }
    const std::string out = shots.folder + "/out.pdf";
    std::string command = std::string("'") + SNAP_PDF_IMAGES + "' " + options + " '" + out + "'";
    for (const std::string& file : shots.files)
        command += " '" + file + "'";
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("pdf_images failed");
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(state.iterations());
    FILE* pdf = std::fopen(out.c_str(), "rb");
    if (pdf)
    {
        std::fseek(pdf, 0, SEEK_END);
        state.counters["bytes"] = static_cast<double>(std::ftell(pdf));
        std::fclose(pdf);
    }
}

void BM_ImagesToPdf(benchmark::State& state)
{
    ImagesToPdf(state, "", g_seconds[0]);
}

void BM_ImagesToPdfAes128(benchmark::State& state)
{
    ImagesToPdf(state, "--encrypt aes-128 --user-password user --owner-password owner", g_seconds[1]);
}
} // namespace

BENCHMARK(BM_ImagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImagesToPdfAes128)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-screenshots") == 0)
    {
        std::vector<std::string> files;
        return WriteScreenshots(argv[2], files) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_seconds[0] > 0 && g_seconds[1] > 0)
        std::printf("AES-128 encryption: %.0f ms against %.0f ms in the clear, ratio %.3f\n",
                    g_seconds[1] * 1000, g_seconds[0] * 1000, g_seconds[1] / g_seconds[0]);
    return 0;
}
