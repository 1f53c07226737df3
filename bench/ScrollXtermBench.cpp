// The scrolling capture of another program's window: xterm with its scroll bar showing 2000
// numbered lines, scrolled by wheel notches played through XTest (the stand-in's way with a
// window that publishes no scroll figures), beside the bare cost of the same road: the same
// notches, each followed by XShm grabs of the view (one segment, attached once) until the
// picture has changed, which is the earliest that any capture can have the scrolled picture.
// The road has two parts, timed apart: to the start (from the terminal's end, bursts of
// notches up until one moves nothing) and down to the end notch by notch. Every end is known
// only once a notch has moved nothing for the stand-in's no-move time, which the bare road
// waits as well. The capture's parts are the two that its Run calls in turn. Both on one xterm
// in one run; prints the times, the time per notch, and the ratios of the whole and of the
// work alone (both roads less their ends' waits).
// bench/scroll-capture.sh runs it on a private Xvfb.
// Usage: scroll_xterm_bench [lines]
#include "capture/ScrollCapture.h"
#include "framework/ProgramOptions.h"
#include "platform/win32/display/SimulatedInput.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WindowList.h"
#include "tests/support/ChildProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

namespace
{
// The stand-in's time after which a notch that changed nothing has met an end
// (kForeignNoMoveMs).
constexpr double kNoMoveSeconds = 0.5;
constexpr int kBurst = 25; // the stand-in's notches per look on the way to the start

class Shipped : public CProgramOptions
{
public:
    Shipped() : CProgramOptions(false) {}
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

// The bare steps: a shared image of the view, attached once.
class BareScroller
{
public:
    BareScroller(Display* d, const RECT& view) : m_d(d), m_view(view)
    {
        const int screen = DefaultScreen(d);
        m_image =
            XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr, &m_info,
                            unsigned(view.right - view.left), unsigned(view.bottom - view.top));
        m_bytes = size_t(m_image->bytes_per_line) * size_t(m_image->height);
        m_info.shmid = shmget(IPC_PRIVATE, m_bytes, IPC_CREAT | 0600);
        m_info.shmaddr = m_image->data = static_cast<char*>(shmat(m_info.shmid, nullptr, 0));
        m_info.readOnly = False;
        XShmAttach(d, &m_info);
        XSync(d, False);
        shmctl(m_info.shmid, IPC_RMID, nullptr);
        Grab();
        m_last.assign(m_image->data, m_image->data + m_bytes);
    }
    ~BareScroller()
    {
        XShmDetach(m_d, &m_info);
        XSync(m_d, False);
        shmdt(m_info.shmaddr);
        m_image->data = nullptr;
        XDestroyImage(m_image);
    }
    // Notches (button 4 up, 5 down) and grabs until the picture changed; false when it did not
    // within the no-move time.
    bool Step(unsigned button, int notches = 1)
    {
        for (int i = 0; i < notches; ++i)
        {
            XTestFakeButtonEvent(m_d, button, True, CurrentTime);
            XTestFakeButtonEvent(m_d, button, False, CurrentTime);
        }
        XSync(m_d, False);
        const auto start = std::chrono::steady_clock::now();
        while (Seconds(start) < kNoMoveSeconds)
        {
            Grab();
            if (std::memcmp(m_last.data(), m_image->data, m_bytes) != 0)
            {
                std::memcpy(m_last.data(), m_image->data, m_bytes);
                return true;
            }
        }
        return false;
    }

private:
    void Grab() { XShmGetImage(m_d, DefaultRootWindow(m_d), m_image, m_view.left, m_view.top, AllPlanes); }
    Display* m_d;
    RECT m_view;
    XShmSegmentInfo m_info{};
    XImage* m_image = nullptr;
    size_t m_bytes = 0;
    std::vector<char> m_last;
};
} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(100, std::atoi(argv[1])) : 2000;
    static char name[] = "scroll_xterm_bench";
    static char* args[] = {name, nullptr};
    int count = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(count, args) || !wxTheApp->CallOnInit())
        return 1;
    const std::string file = "/tmp/scroll_xterm_bench." + std::to_string(getpid());
    {
        std::ofstream out(file);
        for (int i = 1; i <= lines; ++i)
            out << "line " << i << "\n";
    }
    snaptest::ChildProcess xterm({"/usr/bin/xterm", "-sb", "-sl", "5000", "-T", "scroll bench", "-geometry",
                                  "80x40+0+0", "-fa", "DejaVu Sans Mono", "-fs", "11", "-e", "sh", "-c",
                                  "cat '" + file + "'; exec sleep 600"});
    // The terminal's text, once it shows its last line.
    HWND window = nullptr;
    for (int tries = 0; tries < 100 && !window; ++tries)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        wxTheApp->Yield(true);
        HWND inner = WindowFromPoint(POINT{200, 200}), top = inner;
        while (top && GetParent(top))
            top = GetParent(top);
        wchar_t title[64] = {};
        if (top && GetWindowTextW(top, title, 64) && std::wstring(title) == L"scroll bench")
            window = inner;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::remove(file.c_str());
    if (!window)
        return 1;
    Shipped options;
    ScrollCapture capture(&options);
    capture.SetWindow(window);
    if (capture.ChooseWrapper() != 1)
        return 1;
    const RECT view = capture.GetScrollAreaRect();
    // The pointer rests over the view, where the user's click picked the window, for the
    // capture as for the bare steps.
    const POINT centre{(view.left + view.right) / 2, (view.top + view.bottom) / 2};
    SetCursorPos(centre.x, centre.y);

    // Run's parts, each timed.
    auto start = std::chrono::steady_clock::now();
    capture.ScrollToStartIfAsked();
    const double toStart = Seconds(start);
    start = std::chrono::steady_clock::now();
    CxImage out;
    const int result = capture.CaptureByStepDetection(out);
    const double stepping = Seconds(start);
    capture.GetChosenWrapper()->Detach();

    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    int steps = 0;
    double bareToStart = 0, bareStepping = 0, bareSteps = 0;
    {
        BareScroller bare(d, view);
        // Back to the terminal's end, untimed, then the same road as the capture's.
        while (bare.Step(5, kBurst))
        {
        }
        start = std::chrono::steady_clock::now();
        while (bare.Step(4, kBurst))
        {
        }
        bareToStart = Seconds(start);
        start = std::chrono::steady_clock::now();
        while (bare.Step(5))
            ++steps;
        bareStepping = Seconds(start);
        bareSteps = bareStepping - kNoMoveSeconds;
    }
    XCloseDisplay(d);
    const double whole = toStart + stepping, bare = bareToStart + bareStepping;
    // The work: each road less its two ends' no-move waits (the start's and the end's), which
    // both sides wait alike and which would otherwise make up most of the figure.
    const double work = whole - 2 * kNoMoveSeconds, bareWork = bare - 2 * kNoMoveSeconds;
    const double notch = (stepping - kNoMoveSeconds) * 1000 / steps, bareNotch = bareSteps * 1000 / steps;
    std::printf("xterm with %d lines, view %ldx%ld, %d notches from the top to the end\n", lines,
                long(view.right - view.left), long(view.bottom - view.top), steps);
    std::printf("scrolling capture: %.2f s, result %d, %ux%u\n", whole, result, out.GetWidth(),
                out.GetHeight());
    std::printf("  to the start %.2f s; down to the end %.2f s (%.2f ms a notch without the end's wait)\n",
                toStart, stepping, notch);
    std::printf("notches with XShm grabs until changed (reference): %.2f s\n", bare);
    std::printf("  to the start %.2f s; down to the end %.2f s (%.2f ms a notch without the end's wait)\n",
                bareToStart, bareStepping, bareNotch);
    std::printf("work without the ends' waits: %.3f s against %.3f s, ratio %.2f; a notch down %.2f\n", work,
                bareWork, work / bareWork, notch / bareNotch);
    std::printf("whole ratio %.2f (to the start %.2f, down to the end %.2f)\n", whole / bare,
                toStart / bareToStart, stepping / bareStepping);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result == 1 ? 0 : 1;
}
