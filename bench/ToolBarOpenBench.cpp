// How long the toolbar window takes to open with 100 captures in the collection: from the
// show request until the window is on the screen and painted, beside the same for a bare
// dialog of the same size (the toolkit's own cost). Run on a display, by hand:
//   build/release/bench/bench_toolbar_open [runs]
// The figure to hold: at most 300 ms.
#include "bench/BenchStart.h"

#include "ui/controls/OptionBinding.h"
#include "ui/controls/ScreenCaptureApp.h"
#include "ui/window/SnapcrestToolBar.h"
#include "ui/window/WindowXmlHandlers.h"

#include "capture/CaptureToolApp.h"
#include "capture/CaptureToolOptions.h"

#include "platform/com/ComUtil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/xrc/xmlres.h>

namespace
{
class BenchApp : public CCaptureToolApp
{
public:
    BenchApp() : CCaptureToolApp(CaptureWindowFactory{}) {}
    void TakeOptions(CProgramOptions* options) { m_pOptions = options; }
};

using Clock = std::chrono::steady_clock;

// Shows window and runs the loop until it is on the screen with nothing left to paint.
double OpenMs(wxWindow* window)
{
    const auto start = Clock::now();
    window->Show();
    while (!window->IsShownOnScreen())
    {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
    window->Update();
    wxYield();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    window->Hide();
    wxYield();
    return ms;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "snapcrest-toolbar-bench";
    UsePrivateFolders(home);
    if (!StartWx(argv, "bench_toolbar_open"))
        return 1;
    {
        BenchApp app;
        auto* options = new CCaptureToolOptions(true);
        app.TakeOptions(options);
        app.GetImageCache().SetOptions(options);
        options->SetAttribute(L"//ToolOptions/HidedSection/ImagesInFilmStrip", L"Value", _variant_t(L"100"));
        wxScreenCaptureApp::SetWindowHandlers(
            [](wxXmlResource& resources, wxScreenCaptureApp::WindowHandlerGroup group)
            {
                AddWindowXmlHandlers(resources, group,
                                     [] { return wxSnapcrestToolBar::LayoutSource(GetCaptureToolApp()); });
            });
        snap::SetBindingSources([]() -> CProgramOptions* { return GetCaptureToolApp()->GetOptions(); },
                                GetAppLanguageManager);
        wxScreenCaptureApp::AddXmlHandlers(*wxXmlResource::Get());
        for (int i = 0; i < 100; ++i)
        {
            CxImage image;
            image.Create(800, 600, 24);
            for (long y = 0; y < 600; y += 1)
                for (long x = 0; x < 800; x += 1)
                    image.SetPixelColor(x, y, RGB((x + i) & 255, (y * 3) & 255, (i * 7) & 255));
            app.GetImageCache().AddImage(&image, L".png");
        }
        auto* toolbar = new wxSnapcrestToolBar(app, app.GetImageCache());
        auto* bare = new wxDialog(nullptr, wxID_ANY, "bare", wxDefaultPosition, toolbar->GetSize());
        std::vector<double> ours, reference;
        for (int run = 0; run < runs; ++run)
        {
            ours.push_back(OpenMs(toolbar));
            reference.push_back(OpenMs(bare));
        }
        const double a = Median(ours), b = Median(reference);
        std::printf("toolbar window with %zu captures: %.1f ms (median of %d)\n",
                    app.GetImageCache().GetItems().size(), a, runs);
        std::printf("bare dialog of the same size:      %.1f ms\n", b);
        std::printf("ratio toolbar / bare: %.2f; limit 300 ms: %s\n", b > 0 ? a / b : 0.0,
                    a <= 300 ? "held" : "MISSED");
        toolbar->Destroy();
        bare->Destroy();
        wxYield();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    return 0;
}
