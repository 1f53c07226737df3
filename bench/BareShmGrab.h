// The reference of the screen benchmarks: XShmGetImage of the whole root window into one
// shared-memory segment made and attached once, as the cheapest grab a program can do.
// Include it after every header that X11's macros would break.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

class BareShmGrab
{
public:
    // Ready() is false when the server has no MIT-SHM or the segment cannot be made.
    explicit BareShmGrab(Display* display) : m_display(display)
    {
        if (!display || !XShmQueryExtension(display))
            return;
        const int screen = DefaultScreen(display);
        m_image =
            XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                            ZPixmap, nullptr, &m_info, unsigned(DisplayWidth(display, screen)),
                            unsigned(DisplayHeight(display, screen)));
        if (!m_image)
            return;
        m_info.shmid =
            shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_image->height), IPC_CREAT | 0600);
        if (m_info.shmid < 0)
            return;
        m_info.shmaddr = m_image->data = static_cast<char*>(shmat(m_info.shmid, nullptr, 0));
        shmctl(m_info.shmid, IPC_RMID, nullptr);
        m_info.readOnly = False;
        m_attached = m_info.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &m_info);
        XSync(display, False);
    }
    ~BareShmGrab()
    {
        if (m_attached)
        {
            XShmDetach(m_display, &m_info);
            XSync(m_display, False);
            shmdt(m_info.shmaddr);
        }
        if (m_image)
        {
            m_image->data = nullptr;
            XDestroyImage(m_image);
        }
    }
    BareShmGrab(const BareShmGrab&) = delete;
    BareShmGrab& operator=(const BareShmGrab&) = delete;

    bool Ready() const { return m_attached; }
    // One grab of the root window; XShmGetImage waits for the server's reply.
    bool Grab()
    {
        return m_attached && XShmGetImage(m_display, DefaultRootWindow(m_display), m_image, 0, 0, AllPlanes);
    }

private:
    Display* m_display;
    XShmSegmentInfo m_info{};
    XImage* m_image = nullptr;
    bool m_attached = false;
};
