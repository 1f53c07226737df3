// Encoding time of a 3840 x 2160 capture: PNG at the kit's defaults and at other levels
// and filters (to choose the defaults), JPEG at its default quality. Run by hand:
//   build/release/bench/bench_image_encode
#include "bench/ScreenshotLike.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <vector>

namespace
{
const CxImage& Capture()
{
    static const CxImage image = MakeScreenshotLike(3840, 2160);
    return image;
}

void EncodeAs(benchmark::State& state, CxImage image, DWORD type)
{
    std::vector<BYTE> out;
    for (auto _ : state)
    {
        if (!image.Encode(out, type))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_PngDefault(benchmark::State& state)
{
    EncodeAs(state, Capture(), CXIMAGE_FORMAT_PNG);
}

void BM_PngLevelFilter(benchmark::State& state)
{
    CxImage image = Capture();
    image.SetPngCompressionLevel(static_cast<int>(state.range(0)));
    image.SetPngFilters(static_cast<int>(state.range(1)));
    EncodeAs(state, image, CXIMAGE_FORMAT_PNG);
}

void BM_JpegDefault(benchmark::State& state)
{
    EncodeAs(state, Capture(), CXIMAGE_FORMAT_JPG);
}
} // namespace

BENCHMARK(BM_PngDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLevelFilter)
    ->ArgsProduct({{1, 3, 6},
                   {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_PAETH, PNG_ALL_FILTERS}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDefault)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
