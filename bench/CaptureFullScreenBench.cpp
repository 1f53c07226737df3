// Full-screen capture of a 3840 x 2160 screen, in one run beside its references:
//   1. CCaptureEngine::CaptureFullScreenCommand until the film strip can show the new item,
//      that is until its thumbnail is made on the collection's worker, beside a steady bare
//      XShm grab of the root window into a segment attached once (the median of a round's
//      grabs); the collection has the shipped options, so its worker writes the program's
//      PNG files;
//   2. the same command until the PNG is on disk (action "0"), beside scrot writing the
//      same screen to a PNG.
// Each round starts with the worker idle, so that no round pays for the last one's files.
// The command's fixed settling waits (100 ms after hiding the toolbar, 100 ms before and after
// the repaint: 300 ms in all) are behaviour, not work: the work is printed without them, and
// the ratios are of the work. Needs $DISPLAY (see capture-full-screen.sh) and scrot.
// Usage: capture_full_screen <options.xml> [runs]
#include "bench/BenchApp.h"
#include "bench/ScreenshotLike.h"
#include "bench/Stats.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"
#include "capture/ImageItem.h"
#include "framework/LWApp.h"
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/gdi/Gdi.h"

#include <wx/app.h>
#include <wx/init.h>

#include "bench/BareShmGrab.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double kFixedWaitsMs = 300;
constexpr int kGrabsPerRound = 11;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The screen gets a desktop-like picture, so that the PNGs are of something.
bool PaintScreen(DWORD width, DWORD height)
{
    CxImage picture = MakeScreenshotLike(width, height);
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    const auto* info = static_cast<const BITMAPINFO*>(picture.GetDIB());
    const BYTE* bits = picture.GetBits(0);
    const int lines = StretchDIBits(screen, 0, 0, int(width), int(height), 0, 0, int(width), int(height),
                                    bits, info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return lines > 0;
}

// The median of a round of grabs into the segment that the reference attached at the start:
// the grab as a program that grabs often sees it, not the first one after other work.
double SteadyGrabMs(BareShmGrab& grab)
{
    std::vector<double> grabs;
    for (int i = 0; i < kGrabsPerRound; ++i)
    {
        const Clock::time_point start = Clock::now();
        if (!grab.Grab())
            return -1;
        grabs.push_back(Ms(Clock::now() - start));
    }
    return Median(grabs);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: capture_full_screen <options.xml> [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    namespace fs = std::filesystem;
    const fs::path root = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "capture-bench";
    fs::remove_all(root);
    fs::create_directories(root / "program");
    fs::create_directories(root / "config");
    fs::create_directories(root / "out");
    fs::create_directories(root / "data");
    fs::copy_file(argv[1], root / "program/options.xml");
    setenv("SNAPCREST_PROGRAM_DIR", (root / "program").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // The collection writes its files there.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1);

    // The engine reads the screen's geometry through wx, as in the program.
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "capture_full_screen: wx cannot start on this display\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    BareShmGrab bareGrab(display);
    if (!bareGrab.Ready())
    {
        std::fprintf(stderr, "capture_full_screen: no X server with MIT-SHM\n");
        return 1;
    }
    const DWORD width = DWORD(DisplayWidth(display, DefaultScreen(display)));
    const DWORD height = DWORD(DisplayHeight(display, DefaultScreen(display)));
    if (!PaintScreen(width, height))
    {
        std::fprintf(stderr, "capture_full_screen: the screen could not be painted\n");
        return 1;
    }

    BenchApp app;
    auto* options = new CCaptureToolOptions(true);
    app.TakeOptions(options);
    options->SetValue(L"//ToolOptions/HidedSection/MultipleMonitorCapture", _variant_t(L"1"));
    options->SetProgramOption(L"PlaySound", L"0", false);
    const std::wstring out = (root / "out").wstring();
    snap::SetFileDialogHandler(
        [&out](const snap::FileDialogRequest&, std::wstring& answer)
        {
            answer = out;
            return snap::kDialogOk;
        });
    CImageCache collection(options);
    CCaptureEngine engine(options, &collection);

    std::vector<double> grab, toReturn, toCollection, toDisk, scrot;
    for (int run = 0; run < runs; ++run)
    {
        collection.Worker().WaitIdle();
        grab.push_back(SteadyGrabMs(bareGrab));

        options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"none"));
        Clock::time_point start = Clock::now();
        if (!engine.CaptureFullScreenCommand())
            return 1;
        toReturn.push_back(Ms(Clock::now() - start) - kFixedWaitsMs);
        // What the film strip paints of the new item; it waits for the worker's copies.
        CImageItem* added = collection.GetCurrentItem();
        const CxImage* thumbnail =
            added ? added->GetThumbnail(CImageItem::kThumbnailWidth, CImageItem::kThumbnailHeight) : nullptr;
        toCollection.push_back(Ms(Clock::now() - start) - kFixedWaitsMs);
        if (!thumbnail || !thumbnail->IsValid())
        {
            std::fprintf(stderr, "capture_full_screen: the capture has no thumbnail\n");
            return 1;
        }
        added->ReleaseThumbnail();

        collection.Worker().WaitIdle();
        options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"0"));
        start = Clock::now();
        if (!engine.CaptureFullScreenCommand())
            return 1;
        toDisk.push_back(Ms(Clock::now() - start) - kFixedWaitsMs);

        const std::string file = (root / ("scrot" + std::to_string(run) + ".png")).string();
        start = Clock::now();
        if (std::system(("scrot -o " + file).c_str()) != 0)
        {
            std::fprintf(stderr, "capture_full_screen: scrot failed\n");
            return 1;
        }
        scrot.push_back(Ms(Clock::now() - start));
    }
    // The files side by side: the last capture saved and the last of scrot's.
    uintmax_t ours = 0, theirs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "out"))
        if (entry.is_regular_file())
            ours = entry.file_size();
    theirs = fs::file_size(root / ("scrot" + std::to_string(runs - 1) + ".png"));
    const double g = Median(grab), c = Median(toCollection), d = Median(toDisk), s = Median(scrot);
    std::printf("screen %lux%lu, %d runs, medians (fastest-slowest); the command's 300 ms of settling waits "
                "left out\n",
                static_cast<unsigned long>(width), static_cast<unsigned long>(height), runs);
    std::printf(
        "full screen until its thumbnail is in the film strip %s ms   steady bare XShm grab (median of "
        "%d a round) %s ms   ratio %.2f (goal <= 10)\n",
        SpreadText(toCollection).c_str(), kGrabsPerRound, SpreadText(grab, 2).c_str(), c / g);
    std::printf("  of which the command until it returns %s ms\n", SpreadText(toReturn).c_str());
    std::printf("full screen until the PNG is on disk %s ms   scrot %s ms   ratio %.2f (goal <= 0.5)\n",
                SpreadText(toDisk).c_str(), SpreadText(scrot).c_str(), d / s);
    std::printf("PNG files: the capture %ju bytes (level %d), scrot's %ju bytes\n", ours,
                CxImage().GetPngCompressionLevel(), theirs);
    fs::remove_all(root);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
