// The monitor layout in Windows coordinates, made from the monitors that the X server reports
// in root-window coordinates. Windows puts the primary monitor's top-left at 0,0, so every
// rectangle is shifted by minus the primary monitor's X position; a monitor left of or above
// the primary gets negative coordinates. Pure data, no X11: the X side fills it
// (X11Monitors.h), Monitor_x11.cpp and SystemMetrics_x11.cpp read it.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <vector>

// The MonitorFrom* fallbacks for a point or rectangle on no monitor, which the layout decides.
constexpr DWORD MONITOR_DEFAULTTONULL = 0x00000000;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 0x00000001;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 0x00000002;

namespace snap::detail
{
// One monitor as the X server reports it: root-window coordinates.
struct XMonitor
{
    unsigned long id = 0; // stable while the monitor exists (its XRandR name atom); never 0
    RECT rect{};
    bool primary = false;
};

struct ScreenMonitor
{
    unsigned long id = 0;
    RECT rect{}; // Windows coordinates
    RECT work{}; // the part of rect inside the work area; rect itself where they do not meet
    bool primary = false;
};

struct MonitorLayout
{
    // In the server's order; exactly one is primary. Never empty.
    std::vector<ScreenMonitor> monitors;
    // Root-window coordinates of Windows' 0,0 (the primary monitor's top-left).
    POINT origin{};

    // The bounding rectangle of all monitors.
    RECT VirtualScreen() const;
    const ScreenMonitor& Primary() const;
    const ScreenMonitor* Find(unsigned long id) const;
    // Index in monitors, or -1.
    int IndexOf(unsigned long id) const;
    // MONITOR_DEFAULTTO* semantics: the monitor holding the point (right and bottom edges
    // excluded); else nullptr, the primary or the nearest one as flags say.
    const ScreenMonitor* FromPoint(POINT pt, DWORD flags) const;
    // The monitor with the largest intersection; else as FromPoint, nearest by distance.
    const ScreenMonitor* FromRect(const RECT& rect, DWORD flags) const;
};

// monitors: what the server reported (no usable monitor: one monitor covering the whole
// root window, id rootId); the first primary one is the primary, else the first.
// workArea: the window manager's work area in root coordinates, or nullptr when it names none.
MonitorLayout MakeMonitorLayout(const std::vector<XMonitor>& monitors, const RECT& root, unsigned long rootId,
                                const RECT* workArea);
} // namespace snap::detail
