// The capture window's snapshot of the whole screen (BKImageCaptureWnd::CaptureDesktop into
// m_BackGround) beside one bare XShmGetImage of the same root window, taken in turns in one
// run on the same screen; prints the medians and their ratio. bench/snapshot.sh runs it on a
// private 3840x2160 Xvfb. Usage: snapshot_bench [rounds]
#include "bench/Stats.h"
#include "capture/CaptureWnd.h"
#include "framework/ProgramOptions.h"
#include "platform/win32/display/SystemMetrics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
// Last: X11's macros would break the headers above.
#include "bench/BareShmGrab.h"

namespace
{
class NoOptions : public CProgramOptions
{
public:
    NoOptions() : CProgramOptions(false) {}
    _variant_t GetProgramOption(LPCWSTR, bool) override { return _variant_t(L"1"); }
};

class Snapshot : public BKImageCaptureWnd
{
public:
    using BKImageCaptureWnd::BKImageCaptureWnd;
    RECT GetSelectionRect() override { return RECT{}; }
    int GetResult() override { return m_result; }
};

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    Display* d = XOpenDisplay(nullptr);
    BareShmGrab grab(d);
    if (!grab.Ready())
    {
        std::fprintf(stderr, "snapshot_bench: no X server with MIT-SHM\n");
        return 1;
    }
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));

    NoOptions options;
    std::vector<double> bare, snapshot;
    for (int i = 0; i < rounds + 1; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        grab.Grab();
        const double b = Ms(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        Snapshot window(&options);
        const bool ok = window.CaptureDesktop();
        const double s = Ms(std::chrono::steady_clock::now() - start);
        if (!ok || window.GetBackground().GetWidth() != unsigned(w))
        {
            std::fprintf(stderr, "snapshot_bench: the snapshot failed\n");
            return 1;
        }
        // The first round warms both up (the layer's segment, page faults of the heap).
        if (i > 0)
        {
            bare.push_back(b);
            snapshot.push_back(s);
        }
    }
    const double b = Median(bare), s = Median(snapshot);
    std::printf("screen %dx%d, %d rounds\n", w, h, rounds);
    std::printf("bare XShmGetImage:        %s ms\n", SpreadText(bare, 2).c_str());
    std::printf("capture-window snapshot:  %s ms\n", SpreadText(snapshot, 2).c_str());
    const int monitors = GetSystemMetrics(SM_CMONITORS);
    std::printf("ratio snapshot / bare:    %8.2f (goal <= %s with %d monitor%s)\n", s / b,
                monitors == 1 ? "1.2" : "1.5", monitors, monitors == 1 ? "" : "s");
    return 0;
}
