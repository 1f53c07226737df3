// Times the TrueType subsetter on 200 glyphs (glyph indices 0 to 199) of a font, by
// default DejaVu Sans, and prints the median, fastest and slowest time of one subset in
// milliseconds and the subset's bytes: "MEDIAN MIN MAX BYTES".
//   bench_font_subset [font file] [runs]
// bench/compare-pyftsubset.sh runs it next to fontTools' subsetter on the same glyphs.
#include "bench/Stats.h"

#include "pdf/fonts/TrueTypeSubset.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 200;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (font.empty() || runs < 1)
    {
        std::fprintf(stderr, "bench_font_subset: cannot read %s\n", path);
        return 1;
    }
    size_t bytes = 0;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<uint16_t> glyphs(200);
        for (uint16_t g = 0; g < glyphs.size(); ++g)
            glyphs[g] = g;
        std::vector<uint8_t> out;
        bytes = PDFExport::SubsetTrueTypeFont(font.data(), font.size(), glyphs.data(), glyphs.size(), out);
        if (bytes == 0)
        {
            std::fprintf(stderr, "bench_font_subset: the subset failed\n");
            return 1;
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const RunSpread spread = Spread(times);
    std::printf("%.3f %.3f %.3f %zu\n", spread.median, spread.min, spread.max, bytes);
    return 0;
}
