// The previewer's two figures, each beside its reference in the same run:
// - start: from the exec of "peekwell IMAGE" (a 3840 x 2160 PNG) until its window shows the
//   image's pixels at every sample point of the client area, against the exec of
//   BARE_GTK_WINDOW (bare_gtk_window.cpp) on the same file until it shows the same: a bare
//   GTK window plus the bare libpng decode, the floor of a GUI viewer (goal: at most 1.2
//   times); and against the bare decode alone, inside this process (reported, no goal: a
//   process start and GTK's are in the previewer's figure and not in it); the image
//   layer's decode is printed beside the bare one;
// - memory: the peak resident size of the previewer while a 10000 x 10000 image is shown and
//   scrolled to its far corner and back, against the size of the decoded image's own pixels
//   (goal: at most 1.2 times).
// Times are medians of RUNS with the fastest and the slowest run. The images are generated
// into FOLDER first.
// Usage: bench_previewer PEEKWELL BARE_GTK_WINDOW FOLDER [RUNS]; needs $DISPLAY without
// other windows of the same titles (bench/previewer.sh sets up a private Xvfb).
#include "bench/BarePngDecode.h"
#include "platform/cximage/CxImage.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
// Last: X11's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

uint32_t PatternAt(int x, int y)
{
    return (uint32_t(x * 7 & 0xFF) << 16) | (uint32_t(y * 3 & 0xFF) << 8) | uint32_t((x + y) & 0xFF);
}

bool WriteImage(const std::string& path, int width, int height, int level)
{
    CxImage image;
    if (!image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, CXIMAGE_FORMAT_PNG))
        return false;
    // Rows of the kit are bottom-up.
    for (int y = 0; y < height; ++y)
    {
        BYTE* row = image.GetBits(static_cast<DWORD>(height - 1 - y));
        for (int x = 0; x < width; ++x)
        {
            const uint32_t c = PatternAt(x, y);
            row[x * 3] = static_cast<BYTE>(c);
            row[x * 3 + 1] = static_cast<BYTE>(c >> 8);
            row[x * 3 + 2] = static_cast<BYTE>(c >> 16);
        }
    }
    image.SetPngCompressionLevel(level);
    std::vector<BYTE> bytes;
    if (!image.Encode(bytes, CXIMAGE_FORMAT_PNG))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

pid_t Start(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// SIGTERM, as a log-out ends the previewer; SIGKILL when it is still there after 5 s, so
// that a previewer that ignores it cannot hold the benchmark.
void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 5000; waited += 10)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "the previewer did not end on SIGTERM; killed\n");
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

Window FindTitled(Display* d, Window parent, const std::string& title)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name)
        {
            if (title == name)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = FindTitled(d, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// Whether the window shows the image from its top-left at a grid of sample points inside
// the bars (read one by one, so that polling does not load the server).
bool ShowsImage(Display* d, Window w)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 100 || a.height < 100)
        return false;
    const int cw = a.width - 40, ch = a.height - 40;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
        {
            const int x = (cw - 1) * i / 4, y = (ch - 1) * j / 4;
            XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
            if (!image)
                return false;
            const bool same = (XGetPixel(image, 0, 0) & 0xFFFFFF) == PatternAt(x, y);
            XDestroyImage(image);
            if (!same)
                return false;
        }
    return true;
}

// Microseconds from the exec of args until a window titled title shows the pattern; -1 when
// none does within 30 s.
long long ExecToPicture(Display* d, const std::vector<std::string>& args, const std::string& title)
{
    const auto exec = Clock::now();
    const pid_t pid = Start(args);
    long long elapsed = -1;
    // The tree is searched until the window is there, then only its pixels are read.
    Window w = 0;
    while (pid > 0 && Clock::now() - exec < std::chrono::seconds(30))
    {
        if (!w)
            w = FindTitled(d, DefaultRootWindow(d), title);
        if (w && ShowsImage(d, w))
        {
            elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - exec).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (pid > 0)
        Stop(pid);
    return elapsed;
}

long long Median(std::vector<long long> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// "MEDIAN ms (FASTEST-SLOWEST)".
std::string Spread(const std::vector<long long>& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.1f ms (%.1f-%.1f)", Median(v) / 1000.0,
                  *std::min_element(v.begin(), v.end()) / 1000.0,
                  *std::max_element(v.begin(), v.end()) / 1000.0);
    return text;
}

// Peak resident size in bytes (VmHWM), 0 when it cannot be read.
long long PeakResident(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

void Click(int x, int y)
{
    std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s PEEKWELL BARE_GTK_WINDOW FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1], bare = argv[2], folder = argv[3];
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const std::string screen = folder + "/screen.png", big = folder + "/big.png";
    if (!WriteImage(screen, 3840, 2160, 6) || !WriteImage(big, 10000, 10000, 1))
    {
        std::fprintf(stderr, "cannot write the test images into %s\n", folder.c_str());
        return 1;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
    {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // Windows come and go while the tree is searched (the previous run's, GTK's own): a
    // window gone between two requests is no reason to end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    std::vector<long long> decode, layer, shown, gtk;
    for (int i = 0; i < runs; ++i)
    {
        const auto libpng = Clock::now();
        {
            BarePngPicture picture;
            if (!DecodeWithLibpng(screen, picture))
            {
                std::fprintf(stderr, "libpng cannot decode %s\n", screen.c_str());
                return 1;
            }
        }
        decode.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - libpng).count());
        const auto start = Clock::now();
        CxImage image;
        if (!image.Load(std::wstring(screen.begin(), screen.end()).c_str(), CXIMAGE_FORMAT_PNG))
        {
            std::fprintf(stderr, "the image layer cannot decode %s: %s\n", screen.c_str(),
                         image.GetLastError());
            return 1;
        }
        layer.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());

        // The two sides take turns going first, so that a change of load falls on both.
        const auto ours = [&] { return ExecToPicture(d, {program, screen}, screen); };
        const auto floor = [&] {
            return ExecToPicture(d, {bare, "bare " + screen, screen}, "bare " + screen);
        };
        long long elapsed = 0, bareRun = 0;
        if (i % 2 == 0)
            elapsed = ours(), bareRun = floor();
        else
            bareRun = floor(), elapsed = ours();
        if (elapsed < 0 || bareRun < 0)
        {
            std::fprintf(stderr, "%s did not show the image within 30 s\n",
                         elapsed < 0 ? "the previewer" : "the bare GTK window");
            return 1;
        }
        shown.push_back(elapsed);
        gtk.push_back(bareRun);
    }
    const auto ratio = [](const std::vector<long long>& a, const std::vector<long long>& b)
    { return double(Median(a)) / double(Median(b)); };
    std::printf("runs: %d (medians, fastest-slowest)\n", runs);
    std::printf("start: exec to first complete paint %s, a bare GTK window with the bare libpng decode %s, "
                "ratio %.2f (goal <= 1.2)\n",
                Spread(shown).c_str(), Spread(gtk).c_str(), ratio(shown, gtk));
    std::printf("start: the bare libpng decode alone (in this process) %s, ratio %.2f to it; the image "
                "layer's decode %s, ratio %.2f to the bare one\n",
                Spread(decode).c_str(), ratio(shown, decode), Spread(layer).c_str(), ratio(layer, decode));

    const pid_t pid = Start({program, big});
    // Found once it is on the screen: the window exists some time before it is mapped.
    Window w = 0;
    XWindowAttributes a{};
    for (int waited = 0; waited < 60000; waited += 50)
    {
        w = FindTitled(d, DefaultRootWindow(d), big);
        if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            break;
        w = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!w)
    {
        std::fprintf(stderr, "the previewer did not show the large image within 60 s\n");
        Stop(pid);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(d, w, &a) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
    {
        std::fprintf(stderr, "the large image's window went away\n");
        Stop(pid);
        return 1;
    }
    // The far ends of both troughs, their middles, then back to the start.
    Click(x + a.width - 6, y + a.height - 24);
    Click(x + a.width - 24, y + a.height - 6);
    Click(x + a.width - 6, y + a.height / 2);
    Click(x + a.width / 2, y + a.height - 6);
    Click(x + a.width - 6, y + 3);
    Click(x + 3, y + a.height - 6);
    const long long peak = PeakResident(pid);
    Stop(pid);
    const long long own = 10000LL * 10000 * 3;
    std::printf("memory: peak resident %.1f MB while shown and scrolled, decoded image %.1f MB, ratio %.2f "
                "(goal <= 1.2)\n",
                peak / 1048576.0, own / 1048576.0, double(peak) / double(own));
    XCloseDisplay(d);
    return 0;
}
