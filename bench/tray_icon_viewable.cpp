// One start of a program with a tray icon, timed as the user sees it: from the exec of
// COMMAND until an embedded window (one with the _XEMBED_INFO of its client) becomes viewable
// inside the tray's window (the icon, docked and mapped), then SIGTERM to the program and a
// wait for its end and for its icon to go.
// The tray is the top-level window whose class is TRAY_CLASS (Debian's trayer: "trayer").
// Prints the microseconds; exits 1 when the tray is not there or no icon shows within 30 s.
// Usage: tray_icon_viewable TRAY_CLASS COMMAND [ARGUMENT...] (bench/tray-icon.sh runs it).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

Window FindByClass(Display* d, Window parent, const char* wanted)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        XClassHint hint{};
        if (XGetClassHint(d, children[i], &hint))
        {
            if ((hint.res_class && std::strcmp(hint.res_class, wanted) == 0) ||
                (hint.res_name && std::strcmp(hint.res_name, wanted) == 0))
                found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (!found)
            found = FindByClass(d, children[i], wanted);
    }
    if (children)
        XFree(children);
    return found;
}

// The viewable windows inside parent that a client embedded.
void EmbeddedViewable(Display* d, Window parent, Atom embedInfo, std::set<Window>& out)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], embedInfo, 0, 2, False, AnyPropertyType, &type, &format,
                                   &items, &left, &data) == Success &&
                type != None)
                out.insert(children[i]);
            if (data)
                XFree(data);
        }
        EmbeddedViewable(d, children[i], embedInfo, out);
    }
    if (children)
        XFree(children);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: tray_icon_viewable TRAY_CLASS COMMAND [ARGUMENT...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
    {
        std::fprintf(stderr, "tray_icon_viewable: no display\n");
        return 1;
    }
    // Windows come and go while the tree is read: one gone between two requests is no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window tray = FindByClass(d, DefaultRootWindow(d), argv[1]);
    if (!tray)
    {
        std::fprintf(stderr, "tray_icon_viewable: no window of class %s\n", argv[1]);
        return 1;
    }
    const Atom embedInfo = XInternAtom(d, "_XEMBED_INFO", False);
    std::set<Window> before;
    EmbeddedViewable(d, tray, embedInfo, before);

    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0)
    {
        std::fprintf(stderr, "tray_icon_viewable: %s cannot be started\n", argv[2]);
        return 1;
    }
    long long elapsed = -1;
    while (Clock::now() - start < std::chrono::seconds(30))
    {
        std::set<Window> now;
        EmbeddedViewable(d, tray, embedInfo, now);
        bool shown = false;
        for (Window w : now)
            shown = shown || !before.count(w);
        if (shown)
        {
            elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid > 0)
    {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    // The next start begins with the tray as it was.
    for (int waited = 0; waited < 5000; waited += 10)
    {
        std::set<Window> now;
        EmbeddedViewable(d, tray, embedInfo, now);
        if (now.size() <= before.size())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    if (elapsed < 0)
    {
        std::fprintf(stderr, "tray_icon_viewable: no icon of %s showed within 30 s\n", argv[2]);
        return 1;
    }
    std::printf("%lld\n", elapsed);
    return 0;
}
