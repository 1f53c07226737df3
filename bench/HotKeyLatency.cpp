// Time from a key press (XTest) to the start of the program's command for it, beside the
// time the same press takes to reach a bare key grab of this process (the X server's own
// part of the way), each the median of many presses, printed with their ratio.
// The program must run on $DISPLAY with SNAPCREST_MESSAGE_BOX_LOG=<log> and Ctrl+Shift+C as
// its colour key: the command's box is its start, seen as the log's next line.
// Usage: hotkey_latency <box log> [presses]
#include "bench/Stats.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

void Press(Display* display, const std::vector<KeyCode>& keys)
{
    for (KeyCode key : keys)
        XTestFakeKeyEvent(display, key, True, CurrentTime);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
}

long LogSize(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

double Microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: hotkey_latency <box log> [presses]\n");
        return 2;
    }
    const std::string log = argv[1];
    const int presses = argc > 2 ? std::atoi(argv[2]) : 30;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode c = XKeysymToKeycode(display, XK_c);
    const KeyCode f9 = XKeysymToKeycode(display, XK_F9);
    const Window root = DefaultRootWindow(display);

    // The reference: Ctrl+Shift+F9 grabbed here, the press until its KeyPress arrives.
    XGrabKey(display, f9, ControlMask | ShiftMask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    std::vector<double> reference, program;
    for (int i = 0; i < presses; ++i)
    {
        const auto start = Clock::now();
        Press(display, {control, shift, f9});
        for (XEvent event;;)
        {
            XNextEvent(display, &event);
            if (event.type == KeyPress)
                break;
        }
        reference.push_back(Microseconds(Clock::now() - start));
        XSync(display, True);
    }

    for (int i = 0; i < presses; ++i)
    {
        const long before = LogSize(log);
        const auto start = Clock::now();
        Press(display, {control, shift, c});
        const auto limit = start + std::chrono::seconds(5);
        while (LogSize(log) == before && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (LogSize(log) == before)
        {
            std::fprintf(stderr, "hotkey_latency: the program did not answer the key\n");
            return 1;
        }
        program.push_back(Microseconds(Clock::now() - start));
        // The program puts its tray icon back after the command: let it settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double r = Median(reference), p = Median(program);
    std::printf("%d presses, medians (fastest-slowest)\n", presses);
    std::printf("key press to a bare grab (reference): %s us\n", SpreadText(reference, 0).c_str());
    std::printf("key press to the command's start:     %s us  (%.1f x reference)\n",
                SpreadText(program, 0).c_str(), r > 0 ? p / r : 0);
    return 0;
}
