// The step detection's work per scroll on 1920x1080 frames (the goal: at most 20 ms a step),
// beside the least any comparison of two such frames costs: one pass of memcmp over two equal
// frames.
// Two cases: a window that moved its pixels by 40 rows (the marker column tells the shift)
// and one that repainted (the rows are searched). Prints the medians and their ratios.
// Usage: scroll_stitch_bench [rounds]
#include "capture/ScrollSegments.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int kWidth = 1920, kHeight = 1080, kShift = 40;

uint32_t DocumentPixel(int row, int x)
{
    return uint32_t((x * 3 + row * 5) & 0xFF) << 16 | (0x80u | uint32_t((row >> 8) & 0x7F)) << 8 |
           uint32_t(row & 0xFF);
}

CxImage Frame(int offset)
{
    CxImage image;
    image.Create(kWidth, kHeight, 32);
    for (int y = 0; y < kHeight; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(TopRow(image, y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = DocumentPixel(offset + y, x);
    }
    return image;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double MedianMs(int rounds, F f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(times);
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    CxImage before = Frame(0), after = Frame(kShift);
    scrollstep::BlackenMiddleColumn(before);
    scrollstep::BlackenMiddleColumn(after);
    std::vector<COLORREF> markers, copied, repainted = scrollstep::MiddleColumn(after);
    for (int i = 0; i < kHeight; ++i)
        markers.push_back(COLORREF(i + 2));
    for (int i = 0; i < kHeight; ++i)
        copied.push_back(i + kShift < kHeight ? markers[size_t(i + kShift)] : repainted[size_t(i)]);
    const scrollstep::View view{0, kHeight};

    volatile int sink = 0;
    const CxImage same = before;
    const double bare = MedianMs(rounds,
                                 [&] {
                                     sink = sink + std::memcmp(before.GetBits(), same.GetBits(),
                                                               size_t(before.GetEffWidth()) * kHeight);
                                 });
    bool searched = false;
    const double markersMs = MedianMs(
        rounds, [&] { sink = sink + int(scrollstep::Measure(markers, copied, before, after, view).size()); });
    const double searchMs = MedianMs(
        rounds,
        [&] {
            sink = sink + int(scrollstep::Measure(markers, repainted, before, after, view, &searched).size());
        });
    std::printf("frames %dx%d, shift %d, %d rounds (medians)\n", kWidth, kHeight, kShift, rounds);
    std::printf("memcmp of the two frames (reference): %8.2f ms\n", bare);
    std::printf("step by the markers (pixels copied):  %8.2f ms  ratio %.1f\n", markersMs, markersMs / bare);
    std::printf("step by the row search (repainted):   %8.2f ms  ratio %.1f%s\n", searchMs, searchMs / bare,
                searched ? "" : "  (row search did not run!)");
    return 0;
}
