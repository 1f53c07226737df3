// The ways of scrolling another program's window for the scrolling capture (ScrollCapture):
// one interface, IWindowWithScrollBarWrapper, and its three implementations, tried in this
// order:
// - CWindowWithScrollStyleWrapper (WindowWithScrollStyleWrapper.h): windows with a vertical
//   scroll bar of their own (WS_VSCROLL), scrolled by WM_VSCROLL;
// - CWindowWithNetBrowserWrapper (WindowWithNetBrowserWrapper.h): embedded browser views;
// - CWindowWithScrollBarWrapper (here): windows beside a separate "ScrollBar" control,
//   scrolled by clicks on its arrows.
//
// Every wrapper has a target window, set by Attach and cleared by Detach; Accepts tests a
// window without setting it. Without a target a rectangle result is empty and an int result
// is 0. Rectangles are the target's client coordinates. Each step down or up ends with the
// settle delay of the capture (ScrollCapture::WaitAfterScroll). A wrapper whose figures
// cannot be computed either answers neutral values or throws CScrollFigureError
// (ScrollFigures.h), as each class says. GUI thread.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ScrollCapture;
class CScrollFigures;

class IWindowWithScrollBarWrapper
{
public:
    explicit IWindowWithScrollBarWrapper(ScrollCapture& capture) : m_capture(capture) {}
    virtual ~IWindowWithScrollBarWrapper() = default;
    IWindowWithScrollBarWrapper(const IWindowWithScrollBarWrapper&) = delete;
    IWindowWithScrollBarWrapper& operator=(const IWindowWithScrollBarWrapper&) = delete;

    // 1 when this wrapper can drive the window; may prepare the wrapper's own state.
    virtual int Accepts(HWND window) = 0;
    virtual int ScrollToTop() = 0;
    virtual int ScrollDown() = 0;
    // Steps still needed to reach the end from the current position.
    virtual int GetStepCount() = 0;
    virtual RECT GetViewRect(RECT& out) = 0;
    // A rectangle as high as the whole document.
    virtual RECT GetDocumentRect(RECT& out) = 0;
    // The strip at the bottom of the view that one step uncovers.
    virtual RECT GetStepStrip(RECT& out) = 0;
    // The strip still to grab after the counted steps, or empty.
    virtual RECT GetLastStrip(RECT& out) = 0;
    virtual int ScrollUp() = 0;
    // Capture without scrolling: 0 for every wrapper here.
    virtual int CaptureDirect(CxImage& out) = 0;
    // Method 0 is step detection, 1 geometry.
    virtual int IsReady(int method) = 0;
    // Forgets the target; 1.
    virtual int Detach() = 0;

    // The previous target.
    HWND Attach(HWND window);
    HWND GetTarget() const { return m_target; }

protected:
    void Settle();
    HWND m_target = nullptr;
    ScrollCapture& m_capture;
};

// A window's visible descendants, each followed by its own (EnumChildWindows order).
std::vector<HWND> CollectVisibleChildWindows(HWND parent);
// rect (the target's client coordinates) without the child scroll bars of other programs
// that lie along its edges: a vertical bar at the left or right cuts that side, a horizontal
// one the top or the bottom. Windows of this program are never taken as bars.
RECT ExcludeChildScrollBars(HWND target, RECT rect);
// SBS_VERT, else a bar much higher than wide relative to the reference window.
bool IsVerticalScrollBar(HWND reference, HWND bar);
// The class name of a window ("" when it has none).
std::wstring WindowClassName(HWND window);
// The scroll probe: reads the bar (SB_VERT of a window, SB_CTL of a control) as first, scrolls
// one line down with scroll, reads the position again as pos1 and scrolls one line up. False
// when the bar cannot be read.
bool ProbeScrollBar(HWND owner, int bar, const std::function<void(WORD code)>& scroll, SCROLLINFO& first,
                    int& pos1);

// A window scrolled by a separate "ScrollBar" control beside it: the bar's own scroll
// information (SB_CTL), and clicks on its arrows posted to it while the pointer is confined
// to the arrow. Unusable figures throw CScrollFigureError.
class CWindowWithScrollBarWrapper : public IWindowWithScrollBarWrapper
{
public:
    using IWindowWithScrollBarWrapper::IWindowWithScrollBarWrapper;
    int Accepts(HWND window) override;
    int ScrollToTop() override;
    int ScrollDown() override;
    int GetStepCount() override;
    RECT GetViewRect(RECT& out) override;
    RECT GetDocumentRect(RECT& out) override;
    RECT GetStepStrip(RECT& out) override;
    RECT GetLastStrip(RECT& out) override;
    int ScrollUp() override;
    int CaptureDirect(CxImage&) override { return 0; }
    int IsReady(int) override { return m_target ? 1 : 0; }
    int Detach() override;

    HWND GetBar() const { return m_bar; }

private:
    void ScrollBar(WORD code);
    void ClickArrow(bool bottom);
    // The probe's figures over the view; CScrollFigureError when the bar cannot be read.
    CScrollFigures Figures();
    HWND m_bar = nullptr;
};
