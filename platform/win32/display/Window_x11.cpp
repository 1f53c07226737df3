/*
 * Creates, names, gives icons to, activates and destroys X11 windows through plain Xlib requests,
 * and forces part of the screen to repaint. The exported functions fetch the shared connection,
 * give up early when there is none, and hold its mutex while they send requests. The id that
 * CreateHiddenWindow returns is what the later calls work on, until DestroyHiddenWindow ends it; 0
 * stands for no window.
 */
#include "platform/win32/display/detail/X11Windows.h"
#include "platform/win32/x11/detail/X11Display.h"

#include "platform/win32/headless/TextConv.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <vector>

namespace snap::x11
{
namespace
{
// Sends requests without locking or flushing: the caller already holds ConnectionMutex and flushes
// afterwards.
void SetTitle(Display* display, Window window, const std::wstring& title)
{
    const std::string utf8 = Utf8FromWide(title);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.c_str());
    // Format 8 counts bytes, so the length is that of the UTF-8 text without its final zero, not
    // the number of characters.
    const int length = static_cast<int>(utf8.size());
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8String, 8,
                    PropModeReplace, bytes, length);
    // WM_NAME as UTF-8 too: tools that read it (xdotool, xprop) show the text as given.
    XChangeProperty(display, window, XA_WM_NAME, utf8String, 8, PropModeReplace, bytes, length);
}
} // namespace

unsigned long CreateHiddenWindow(const std::wstring& title)
{
    Display* display = Connection();
    if (!display)
        return 0;
    std::lock_guard lock(ConnectionMutex());
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // An InputOnly window has no pixels and must have depth and border 0, or the server answers
    // BadMatch. It is not mapped here, so it exists as an id that carries properties.
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                      CopyFromParent, CWOverrideRedirect, &attributes);
    SetTitle(display, window, title);
    XClassHint hint{const_cast<char*>("snapcrest"), const_cast<char*>("Snapcrest")};
    XSetClassHint(display, window, &hint);
    // The owner's process, as EWMH names it, for those who wait for the owner to end.
    const unsigned long pid = static_cast<unsigned long>(getpid());
    // Xlib reads format 32 data as an array of longs, even where a long has 64 bits, so the pid is
    // widened first; passing a 4-byte pid_t would make it read past the variable.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XFlush(display);
    return window;
}

// Returns once the server has handled the map and the destroy; the programs below may still be
// repainting then.
bool ExposeArea(int x, int y, int width, int height)
{
    Display* display = Connection();
    if (!display || width <= 0 || height <= 0)
        return false;
    std::lock_guard lock(ConnectionMutex());
    // A window without a background changes no pixel when it is shown; taking it away again
    // exposes what lay below, and every window there repaints that part.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = 0;
    // The size check above keeps a negative width from turning into a huge unsigned one. The class
    // is InputOutput because an InputOnly window hides nothing, so removing it would expose
    // nothing.
    const Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width),
                                       unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixmap, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
    return true;
}

void SetHiddenWindowTitle(unsigned long window, const std::wstring& title)
{
    Display* display = Connection();
    if (!display || !window)
        return;
    std::lock_guard lock(ConnectionMutex());
    SetTitle(display, window, title);
    XFlush(display);
}

// Replaces the whole icon list with the usable images, packed one after another: a 16x16 and a
// 32x32 icon give 258 + 1026 = 1284 values. The packing needs no connection, so it runs before the
// lock is taken.
void SetWindowIcons(unsigned long window, const IconImage* icons, int count)
{
    Display* display = Connection();
    if (!display || !window)
        return;
    // CARDINAL/32 data travels as longs: width, height, then ARGB pixels row by row.
    std::vector<unsigned long> data;
    for (int i = 0; i < count; ++i)
    {
        const IconImage& icon = icons[i];
        if (icon.width <= 0 || icon.height <= 0 || !icon.rgba)
            continue;
        data.push_back(static_cast<unsigned long>(icon.width));
        data.push_back(static_cast<unsigned long>(icon.height));
        const size_t pixels = static_cast<size_t>(icon.width) * icon.height;
        for (size_t p = 0; p < pixels; ++p)
        {
            const unsigned char* c = icon.rgba + 4 * p;
            // RGBA bytes 10 20 30 FF (hex) become FF102030.
            data.push_back(static_cast<unsigned long>(c[3]) << 24 | static_cast<unsigned long>(c[0]) << 16 |
                           static_cast<unsigned long>(c[1]) << 8 | c[2]);
        }
    }
    std::lock_guard lock(ConnectionMutex());
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    // With no usable image the property is removed, so an earlier icon does not linger.
    if (data.empty())
        XDeleteProperty(display, window, property);
    else
        XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(display);
}

void DestroyHiddenWindow(unsigned long window)
{
    Display* display = Connection();
    if (!display || !window)
        return;
    std::lock_guard lock(ConnectionMutex());
    XDestroyWindow(display, window);
    XFlush(display);
}

bool RequestActivation(unsigned long window)
{
    Display* display = Connection();
    if (!display || !window)
        return false;
    std::lock_guard lock(ConnectionMutex());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    // The message goes to the root window with the substructure masks, which is how a window
    // manager receives it. A nonzero status means that the event was sent, not that the window
    // became active.
    const Status sent = XSendEvent(display, DefaultRootWindow(display), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return sent != 0;
}
} // namespace snap::x11
