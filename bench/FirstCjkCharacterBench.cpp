// The cost of the first CJK character: a one-page document with one line in "Arial" written
// by a process of its own, as the images-to-PDF tools write one, alternately a Latin line and
// a line that also holds CJK (which links to WenQuanYi Zen Hei, a face of a 17 MB collection
// file). Each document is timed inside its process from its creation until its file is
// written (fontconfig's start and the font files' first reads included), and each process
// from its start to its exit; the processor time of the document is printed beside its wall
// time, as it moves less with the machine's load. Fonts are the system's, through fontconfig's own
// configuration and caches (WenQuanYi Zen Hei is Debian's fonts-wqy-zenhei).
//   bench_first_cjk_character [ROUNDS]      ROUNDS (default 11) of each kind
// Output: medians with the fastest and the slowest run, in milliseconds:
//   "document: latin M (MIN-MAX) cjk M (MIN-MAX) ms, cjk - latin D ms", then the same for
//   "cpu:" and "process:".
#include "bench/Stats.h"

#include "pdf/fonts/PdfFont.h"
#include "pdf/writer/PdfDocPage.h"
#include "platform/win32/gdi/GdiFont.h"
#include "tests/support/EmbeddingFontCreator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

using namespace PDFExport;

namespace
{
double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Milliseconds to make and save the page, or a negative value when it failed; cpu receives
// the processor time the process spent on it.
double WriteDocument(const std::wstring& path, const char16_t* text, double& cpu)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMilliseconds();
    {
        CPdfExport doc;
        CPdfDocPageExp* page = doc.AddPage();
        SnapTestFonts::EmbeddingFontCreator creator(doc);
        const std::string name = SnapTestFonts::EmbedArial(creator);
        double x = 72, y = 760;
        if (!page || name.empty() || !page->SetFont(name.c_str()) ||
            page->ShowText(&x, &y, text, 0, 100, 0, 0, 0, 0, 0) != 1 || doc.Save(path.c_str(), nullptr) != 0)
            return -1;
    }
    cpu = CpuMilliseconds() - cpuStart;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs this program for one document of the kind given and returns the milliseconds it
// printed, with its processor time in cpu and the wall time of the whole run in wall;
// negative when it failed.
double RunOne(const char* self, const char* kind, const std::string& out, double& cpu, double& wall)
{
    const std::string command = std::string("'") + self + "' --one " + kind + " '" + out + "'";
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    double ms = -1;
    if (!pipe || std::fscanf(pipe, "%lf %lf", &ms, &cpu) != 2)
        ms = -1;
    if (pipe && pclose(pipe) != 0)
        ms = -1;
    wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    const char16_t* const latin = u"Fox caption Grüße, café";
    const char16_t* const cjk = u"Fox caption 日本語 你好世界";
    if (argc == 4 && std::string(argv[1]) == "--one")
    {
        const std::string out = argv[3];
        double cpu = 0;
        const double ms = WriteDocument(std::wstring(out.begin(), out.end()),
                                        std::string(argv[2]) == "cjk" ? cjk : latin, cpu);
        if (ms < 0)
            return 1;
        std::printf("%.3f %.3f\n", ms, cpu);
        return 0;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
    if (rounds < 1)
    {
        std::fprintf(stderr, "usage: bench_first_cjk_character [ROUNDS]\n");
        return 2;
    }
    char folder[] = "/tmp/snapcjkbench.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string out = std::string(folder) + "/page.pdf";
    std::vector<double> latinTimes, cjkTimes, latinCpus, cjkCpus, latinWalls, cjkWalls;
    bool failed = false;
    for (int round = 0; round < rounds && !failed; ++round)
    {
        // Alternating which kind goes first, so that neither always finds the files cached.
        for (int side = 0; side < 2; ++side)
        {
            const bool isCjk = (round + side) % 2 == 1;
            double cpu = 0, wall = 0;
            const double ms = RunOne(argv[0], isCjk ? "cjk" : "latin", out, cpu, wall);
            failed = failed || ms < 0;
            (isCjk ? cjkTimes : latinTimes).push_back(ms);
            (isCjk ? cjkCpus : latinCpus).push_back(cpu);
            (isCjk ? cjkWalls : latinWalls).push_back(wall);
        }
    }
    unlink(out.c_str());
    rmdir(folder);
    if (failed)
    {
        std::fprintf(stderr, "bench_first_cjk_character: a document cannot be written\n");
        return 1;
    }
    std::printf("document: latin %s cjk %s ms, cjk - latin %.1f ms\n", SpreadText(latinTimes).c_str(),
                SpreadText(cjkTimes).c_str(), Median(cjkTimes) - Median(latinTimes));
    std::printf("cpu:      latin %s cjk %s ms, cjk - latin %.1f ms\n", SpreadText(latinCpus).c_str(),
                SpreadText(cjkCpus).c_str(), Median(cjkCpus) - Median(latinCpus));
    std::printf("process:  latin %s cjk %s ms, cjk - latin %.1f ms\n", SpreadText(latinWalls).c_str(),
                SpreadText(cjkWalls).c_str(), Median(cjkWalls) - Median(latinWalls));
    return 0;
}
