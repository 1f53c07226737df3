// The capture window's snapshot of the whole screen (BKImageCaptureWnd::CaptureDesktop into
// m_BackGround) beside one bare XShmGetImage of the same root window, taken in turns in one
// run on the same screen; prints the medians and their ratio. bench/snapshot.sh runs it on a
// private 3840x2160 Xvfb. Usage: snapshot_bench [rounds]
#include "capture/CaptureWnd.h"
#include "framework/ProgramOptions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
// Last: X11's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    Display* d = XOpenDisplay(nullptr);
    if (!d || !XShmQueryExtension(d))
    {
        std::fprintf(stderr, "snapshot_bench: no X server with MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap,
                                    nullptr, &info, unsigned(w), unsigned(h));
    info.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * h, IPC_CREAT | 0600);
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    shmctl(info.shmid, IPC_RMID, nullptr);
    info.readOnly = False;
    XShmAttach(d, &info);
    XSync(d, False);

    NoOptions options;
    std::vector<double> bare, snapshot;
    for (int i = 0; i < rounds + 1; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        XShmGetImage(d, DefaultRootWindow(d), image, 0, 0, AllPlanes);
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
    std::printf("bare XShmGetImage:        %8.2f ms\n", b);
    std::printf("capture-window snapshot:  %8.2f ms\n", s);
    std::printf("ratio snapshot / bare:    %8.2f (goal <= 1.5)\n", s / b);
    XShmDetach(d, &info);
    shmdt(info.shmaddr);
    XCloseDisplay(d);
    return 0;
}
