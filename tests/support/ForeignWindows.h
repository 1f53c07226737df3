// Windows of "another program" for window-list tests: plain X windows made on a connection of
// the test's own, so the layer meets them only through the X server. Include after GoogleTest
// (X11's macros None, Bool and Status would break its templates).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace snaptest
{
class ForeignWindows
{
public:
    ForeignWindows() : m_display(XOpenDisplay(nullptr)) {}
    // The window manager is let see its windows go before the connection closes: the next
    // connection's windows may get the same ids, and a manager still holding one would take
    // the new window for the old (its size, its frame).
    ~ForeignWindows()
    {
        if (!m_display)
            return;
        for (Window w : m_managed)
            XDestroyWindow(m_display, w);
        XSync(m_display, False);
        for (int waited = 0; waited < 2000 && StillManaged(); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XCloseDisplay(m_display);
    }
    ForeignWindows(const ForeignWindows&) = delete;
    ForeignWindows& operator=(const ForeignWindows&) = delete;

    Display* Connection() const { return m_display; }

    // A mapped (or unmapped) window with _NET_WM_NAME set to title (UTF-8). Top-level windows
    // with managed false are override-redirect, placed exactly where asked; managed ones go
    // through the window manager.
    Window Make(Window parent, int x, int y, int width, int height, const std::string& title,
                bool mapped = true, bool managed = false)
    {
        if (!parent)
            parent = DefaultRootWindow(m_display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = managed ? False : True;
        attributes.background_pixel = WhitePixel(m_display, DefaultScreen(m_display));
        const Window w = XCreateWindow(m_display, parent, x, y, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        SetUtf8Title(w, title);
        if (managed && parent == DefaultRootWindow(m_display))
            m_managed.push_back(w);
        if (mapped)
            XMapRaised(m_display, w);
        XSync(m_display, False);
        return w;
    }

    void SetUtf8Title(Window w, const std::string& title)
    {
        XChangeProperty(m_display, w, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XSync(m_display, False);
    }

    // WM_NAME alone, as a Latin-1 STRING.
    void SetLatin1Name(Window w, const std::string& latin1)
    {
        XDeleteProperty(m_display, w, XInternAtom(m_display, "_NET_WM_NAME", False));
        XChangeProperty(m_display, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()),
                        static_cast<int>(latin1.size()));
        XSync(m_display, False);
    }

    void SetClass(Window w, const char* name, const char* className)
    {
        XClassHint hint{const_cast<char*>(name), const_cast<char*>(className)};
        XSetClassHint(m_display, w, &hint);
        XSync(m_display, False);
    }

    // Waits until a managed window has the window manager's frame (WM_STATE and
    // _NET_FRAME_EXTENTS); false after about two seconds.
    bool WaitManaged(Window w)
    {
        const Atom state = XInternAtom(m_display, "WM_STATE", False);
        const Atom extents = XInternAtom(m_display, "_NET_FRAME_EXTENTS", False);
        for (int i = 0; i < 100; ++i)
        {
            if (Has(w, state) && Has(w, extents))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // left, right, top, bottom of the window manager's frame.
    bool FrameExtents(Window w, long extents[4])
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ok =
            XGetWindowProperty(m_display, w, XInternAtom(m_display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == 0 &&
            data && count == 4;
        if (ok)
            for (int i = 0; i < 4; ++i)
                extents[i] = reinterpret_cast<long*>(data)[i];
        if (data)
            XFree(data);
        return ok;
    }

private:
    bool Has(Window w, Atom property)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_display, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count,
                           &after, &data);
        if (data)
            XFree(data);
        return type != 0;
    }

    // Whether the window manager's client list still names one of the managed windows made here.
    bool StillManaged()
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display),
                               XInternAtom(m_display, "_NET_CLIENT_LIST", False), 0, 4096, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) == 0 &&
            data && format == 32)
        {
            const auto* clients = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count && !found; ++i)
                for (Window w : m_managed)
                    found = found || clients[i] == w;
        }
        if (data)
            XFree(data);
        return found;
    }

    Display* m_display;
    std::vector<Window> m_managed;
};
} // namespace snaptest
