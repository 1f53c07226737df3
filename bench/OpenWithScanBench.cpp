// The "Open With" chooser's scan of the classes root (OpenWithDlg::ScanPrograms) over 300
// desktop files, beside one plain parse of the same files (each read and split into its
// keys), in one run on the same folders. Prints both times and their ratio; the goal is at
// most 2. Two first scans are printed beside them: the first of a fresh process, which also
// builds the registry's view of the desktop files, and the first after an open-with list was
// built, as the options dialog's image-editor page does before its "<Browse>" opens the chooser.
//
// Usage: bench_open_with_scan [files] [rounds]
#include "framework/OpenWithDlg.h"
#include "framework/OpenWithList.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
double Seconds(const std::chrono::steady_clock::duration& d)
{
    return std::chrono::duration<double>(d).count();
}

// The reference: every desktop file read once and split into its keys.
size_t ParseAll(const fs::path& folder)
{
    size_t keys = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(folder))
    {
        std::ifstream in(file.path());
        std::map<std::string, std::string> entry;
        std::string line;
        while (std::getline(in, line))
        {
            const size_t equals = line.find('=');
            if (equals != std::string::npos && line[0] != '#' && line[0] != '[')
                entry[line.substr(0, equals)] = line.substr(equals + 1);
        }
        keys += entry.size();
    }
    return keys;
}

double Best(int rounds, const std::function<void()>& run)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}
} // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp ? tmp : "/tmp") + "/openwith-bench.XXXXXX";
    if (!mkdtemp(templ.data()))
        return 1;
    const fs::path root = templ;
    const fs::path applications = root / "data/applications";
    fs::create_directories(applications);
    fs::create_directories(root / "data/mime");
    fs::create_directories(root / "config");
    fs::create_directories(root / "empty");
    std::ofstream(root / "data/mime/globs2") << "50:image/png:*.png\n50:text/plain:*.txt\n";
    for (int i = 0; i < files; ++i)
        std::ofstream(applications / ("program-" + std::to_string(i) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Program " << i
            << "\nComment=A program\nExec=/bin/true --open" << i
            << " %f\nMimeType=" << (i % 2 ? "image/png;" : "text/plain;") << "\nCategories=Graphics;\n";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "empty").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "empty").c_str(), 1);

    size_t programs = 0, keys = 0;
    auto scanOnce = [&]
    {
        OpenWithDlg chooser(L"picture.png");
        chooser.ScanPrograms();
        programs = chooser.GetProgramMap().size();
    };
    // The first scan also reads the desktop files into the registry's view of them; later
    // ones find the folders unchanged and read the view.
    const double first = Best(1, scanOnce);
    // The files renamed each round, so the view is built again: first by an open-with list, as
    // by the image-editor page, then met by the chooser.
    double list = 1e9, afterStart = 1e9;
    std::string name = "program-";
    for (int round = 0; round < rounds; ++round)
    {
        const std::string renamed = "round" + std::to_string(round) + "-";
        for (int i = 0; i < files; ++i)
            fs::rename(applications / (name + std::to_string(i) + ".desktop"),
                       applications / (renamed + std::to_string(i) + ".desktop"));
        name = renamed;
        list = std::min(list, Best(1, [] { COpenWithList start(L".png", FALSE); }));
        afterStart = std::min(afterStart, Best(1, scanOnce));
    }
    const double scan = Best(rounds, scanOnce);
    const double parse = Best(rounds, [&] { keys = ParseAll(applications); });
    std::printf("open-with scan: %d desktop files, %zu programs\n", files, programs);
    auto ratio = [&](double t) { return parse > 0 ? t / parse : 0.0; };
    std::printf("  first scan of a fresh process %.6f s (ratio %.2f)\n", first, ratio(first));
    std::printf("  open-with list %.6f s, then the chooser's first scan %.6f s (ratio %.2f)\n", list,
                afterStart, ratio(afterStart));
    std::printf("  scan  %.6f s\n  parse %.6f s (%zu keys)\n  ratio %.2f (goal at most 2)\n", scan, parse,
                keys, parse > 0 ? scan / parse : 0.0);
    fs::remove_all(root);
    return programs == static_cast<size_t>(files) ? 0 : 1;
}
