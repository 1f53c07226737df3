// PNG encoding of three 3840 x 2160 screenshots with the kit's defaults, beside bare libpng at
// zlib level 6 with its default filter choice writing the same pixels to memory (the RGB
// rows made before the clock starts), in one run: on one processor (this process pinned to
// the one it runs on) and on all it may use. The pictures: two real desktops captured under
// Xvfb (bench/fixtures, made by bench/make-desktop-fixture.sh), a flat one and a dense one (a
// photo-like picture and dense terminal text), and the synthetic one of ScreenshotLike.h. Prints the medians
// of RUNS (wall and CPU time) with min-max, the ratios ours / libpng (goal: at most 0.1 on one processor) and
// the ratio of the file sizes (goal: at most 1.15). Usage: bench_png_encode [RUNS], or bench_png_encode
// --once ours|libpng [desktop|dense] to encode once on one processor (for callgrind's instruction counts,
// which the load of a shared machine does not change); bench/png-encode.sh runs both.
#include "bench/ScreenshotLike.h"

#include <png.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kWidth = 3840, kHeight = 2160;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void Append(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

// Bare libpng: level 6, its own filter choice, rows from the top.
bool EncodeWithLibpng(const std::vector<BYTE>& rgb, std::vector<BYTE>& out)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (DWORD y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * kWidth * 3]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The kit's defaults; a function of its own, for callgrind to count.
[[gnu::noinline]] bool EncodeWithTheKit(CxImage& image, std::vector<BYTE>& out)
{
    return image.Encode(out, CXIMAGE_FORMAT_PNG);
}

struct Figures
{
    std::vector<double> wall, cpu;
    size_t bytes = 0;
};

template <class F> bool Measure(Figures& figures, F&& encode)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    const size_t bytes = encode();
    figures.cpu.push_back(CpuSeconds() - cpu);
    figures.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    figures.bytes = bytes;
    return bytes > 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Min(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

// The pixels as PNG rows from the top: red, green, blue.
std::vector<BYTE> RgbRows(const CxImage& capture)
{
    std::vector<BYTE> rgb(size_t(kWidth) * kHeight * 3);
    for (DWORD y = 0; y < kHeight; ++y)
    {
        const BYTE* bgr = capture.GetBits(kHeight - 1 - y);
        BYTE* out = &rgb[size_t(y) * kWidth * 3];
        for (DWORD x = 0; x < kWidth; ++x)
        {
            out[3 * x] = bgr[3 * x + 2];
            out[3 * x + 1] = bgr[3 * x + 1];
            out[3 * x + 2] = bgr[3 * x];
        }
    }
    return rgb;
}

struct Picture
{
    const char* name;
    CxImage capture;
    std::vector<BYTE> rgb;
};

bool LoadDesktop(const char* path, CxImage& image)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!image.Decode(file.data(), static_cast<DWORD>(file.size()), CXIMAGE_FORMAT_PNG) ||
        image.GetWidth() != kWidth || image.GetHeight() != kHeight || image.GetBpp() != 24 ||
        image.AlphaIsValid())
    {
        std::fprintf(stderr, "cannot read the 3840 x 2160 RGB picture %s: %s\n", path, image.GetLastError());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string once = argc > 2 && std::string(argv[1]) == "--once" ? argv[2] : "";
    const int runs = argc > 1 && once.empty() ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<Picture> pictures(3);
    pictures[0].name = "desktop";
    pictures[1].name = "dense";
    pictures[2].name = "synthetic";
    if (!LoadDesktop(SNAP_DESKTOP_FIXTURE, pictures[0].capture) ||
        !LoadDesktop(SNAP_DENSE_DESKTOP_FIXTURE, pictures[1].capture))
        return 1;
    pictures[2].capture = MakeScreenshotLike(kWidth, kHeight);
    for (Picture& picture : pictures)
        picture.rgb = RgbRows(picture.capture);
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) != 0)
    {
        std::perror("sched_getaffinity");
        return 1;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const struct
    {
        const char* name;
        const cpu_set_t* set;
    } settings[] = {{"one processor", &one}, {"all processors", &all}};
    if (!once.empty())
    {
        const std::string name = argc > 3 ? argv[3] : "synthetic";
        const Picture& picture = pictures[name == "desktop" ? 0 : name == "dense" ? 1 : 2];
        std::vector<BYTE> bytes;
        CxImage image = picture.capture;
        sched_setaffinity(0, sizeof one, &one);
        const bool done =
            once == "libpng" ? EncodeWithLibpng(picture.rgb, bytes) : EncodeWithTheKit(image, bytes);
        return done ? 0 : 1;
    }
    for (const Picture& picture : pictures)
        for (const auto& setting : settings)
        {
            if (sched_setaffinity(0, sizeof *setting.set, setting.set) != 0)
            {
                std::perror("sched_setaffinity");
                return 1;
            }
            Figures ours, libpng;
            std::vector<BYTE> bytes;
            CxImage image = picture.capture;
            for (int i = 0; i < runs; ++i)
            {
                // Interleaved, so that a change of load falls on both.
                const bool done =
                    Measure(libpng,
                            [&] { return EncodeWithLibpng(picture.rgb, bytes) ? bytes.size() : 0; }) &&
                    Measure(ours, [&] { return EncodeWithTheKit(image, bytes) ? bytes.size() : 0; });
                if (!done)
                {
                    std::fprintf(stderr, "an encoder failed\n");
                    return 1;
                }
            }
            const std::string where = std::string(picture.name) + ", " + setting.name;
            std::printf("%s (%d processors): libpng z6 %.1f ms (%.1f-%.1f), CPU %.1f ms, %zu bytes\n",
                        where.c_str(), CPU_COUNT(setting.set), Median(libpng.wall) * 1e3,
                        Min(libpng.wall) * 1e3, Max(libpng.wall) * 1e3, Median(libpng.cpu) * 1e3,
                        libpng.bytes);
            std::printf("%s: ours %.1f ms (%.1f-%.1f), CPU %.1f ms, %zu bytes\n", where.c_str(),
                        Median(ours.wall) * 1e3, Min(ours.wall) * 1e3, Max(ours.wall) * 1e3,
                        Median(ours.cpu) * 1e3, ours.bytes);
            std::printf("%s: ratio ours / libpng: wall %.3f, CPU %.3f (goal on one processor: at most 0.1); "
                        "size %.3f (goal: at most 1.15)\n",
                        where.c_str(), Median(ours.wall) / Median(libpng.wall),
                        Median(ours.cpu) / Median(libpng.cpu), double(ours.bytes) / double(libpng.bytes));
        }
    return 0;
}
