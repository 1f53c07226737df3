// Counts the bells of the test's display (XkbBellNotify) from a connection of its own, so a
// test sees the beep a refused key gives. Include only from tests that link X11.
#pragma once

// X last in the includer's list: its macros (None, Bool, Status) break many headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace snaptest
{
class BellWatch
{
public:
    BellWatch()
    {
        int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0, reason = 0;
        m_display = XkbOpenDisplay(nullptr, &m_event, &error, &major, &minor, &reason);
        if (m_display)
        {
            XkbSelectEvents(m_display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
            XSync(m_display, False);
        }
    }
    ~BellWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    BellWatch(const BellWatch&) = delete;
    BellWatch& operator=(const BellWatch&) = delete;

    bool Ready() const { return m_display != nullptr; }
    // The bells heard so far.
    int Count()
    {
        while (m_display && XPending(m_display))
        {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_event && reinterpret_cast<XkbAnyEvent&>(event).xkb_type == XkbBellNotify)
                ++m_bells;
        }
        return m_bells;
    }

private:
    Display* m_display = nullptr;
    int m_event = 0;
    int m_bells = 0;
};
} // namespace snaptest
