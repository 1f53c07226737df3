// The whole scrolling capture of a document ten screens high (the fixture program of
// tests/fixtures/scroll-window, a 1920x1080 view that moves its pixels by lines of 60 rows),
// beside the bare work any scrolling capture of it needs: the same scrolls, sent one by one,
// and one screen grab of the view after each. Prints both times, the time per step and the
// ratio. bench/scroll-capture.sh runs it on a private 1920x1080 Xvfb.
// Usage: scroll_capture_bench <snap-scroll-window>
#include "capture/ScrollCapture.h"
#include "framework/ProgramOptions.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WindowList.h"
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <wx/app.h>
#include <wx/init.h>

namespace
{
constexpr int kWidth = 1920, kHeight = 1080, kLine = 60, kScreens = 10;

class NoDelay : public CProgramOptions
{
public:
    NoDelay() : CProgramOptions(false) {}
    _variant_t GetValue(LPCWSTR path, bool) override
    {
        return std::wstring(path) == L"//ToolOptions/HidedSection/ScrollCaptureDelay" ? _variant_t(L"0")
                                                                                      : _variant_t(L"");
    }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: scroll_capture_bench <snap-scroll-window>\n");
        return 2;
    }
    static char name[] = "scroll_capture_bench";
    static char* args[] = {name, nullptr};
    int count = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(count, args) || !wxTheApp->CallOnInit())
        return 1;
    snaptest::ChildProcess fixture({argv[1], "style", "copy", "0", "0", std::to_string(kWidth),
                                    std::to_string(kHeight), std::to_string(kHeight * kScreens),
                                    std::to_string(kLine), "0", "0", "scroll bench"});
    if (fixture.ReadLine().rfind("ready", 0) != 0)
        return 1;
    HWND window = WindowFromPoint(POINT{kWidth / 2, kHeight / 2});
    NoDelay options;
    ScrollCapture capture(&options);
    capture.SetWindow(window);
    if (capture.ChooseWrapper() != 1)
        return 1;

    auto start = std::chrono::steady_clock::now();
    CxImage out;
    const int result = capture.Run(out);
    const double whole = Seconds(start);

    const int steps = (kHeight * kScreens - kHeight) / kLine;
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
    {
        SendMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        CxImage grab;
        RECT view{0, 0, kWidth, kHeight};
        GrabScreenRect(grab, view);
    }
    const double bare = Seconds(start);
    std::printf("document %d rows in a %dx%d view, %d steps of %d rows\n", kHeight * kScreens, kWidth,
                kHeight, steps, kLine);
    std::printf("scrolling capture: %.2f s (%.1f ms a step), result %d, %ux%u\n", whole, whole * 1000 / steps,
                result, out.GetWidth(), out.GetHeight());
    std::printf("scrolls and one grab a step (reference): %.2f s (%.1f ms a step)\n", bare,
                bare * 1000 / steps);
    std::printf("ratio %.2f\n", whole / bare);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result == 1 ? 0 : 1;
}
