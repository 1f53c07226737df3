// ScrollCapture: the scrolling capture of one window, as the window picker in scrolling mode
// uses it. The picker points it at the window under the mouse (SetWindow), asks whether a way
// of scrolling that window is known (ChooseWrapper) and, if so, frames the area that scrolls
// (GetScrollAreaRect); a click hands the image to Run.
//
// What this version knows: a window with a vertical scroll bar of its own (style
// WS_VSCROLL, as the layer's windows report it); its scrolling area is its client area.
// Windows of other programs report no scroll bar, so they are never chosen. Run does not
// scroll yet: it captures nothing and returns 0, which the picker treats as a window that
// could not be scrolled.
//
// The target is not owned; a window that went away meanwhile is simply not chosen. GUI
// thread.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/win32/WinTypes.h"

class ScrollCapture
{
public:
    // Makes window the target; the choice of ChooseWrapper stays until it is called again. 0.
    int SetWindow(HWND window);
    HWND GetWindow() const { return m_window; }
    // 1 when a way of scrolling the target is known (it is then the chosen one), else 0.
    int ChooseWrapper();
    // The scrolling area of the chosen target in screen coordinates; empty without one.
    RECT GetScrollAreaRect() const;
    // 1 when out holds the whole content of the target; 0 here (see above).
    int Run(CxImage& out);

private:
    HWND m_window = nullptr;
    bool m_chosen = false;
};
