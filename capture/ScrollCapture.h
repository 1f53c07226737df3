// ScrollCapture: the scrolling capture of one window, as the window picker in scrolling mode
// uses it. The picker points it at the window under the mouse (SetWindow), asks whether one of
// the wrappers (WindowWithScrollBarWrapper.h) can scroll that window (ChooseWrapper) and, if
// so, frames the wrapper's view (GetScrollAreaRect); a click hands the image to Run.
//
// Run scrolls the window to its start (unless "//ToolOptions/HidedSection/
// StartScrollCaptureFrom" is a non-zero integer) and tries two methods:
// - step detection (VScrollStepDetector.h): scroll step by step, measure how far the content
//   moved and keep the new rows; at most 1000 steps;
// - geometry, when step detection found no usable movement: trust the wrapper's figures and
//   stack a fixed strip per step.
// A window that does not move when scrolled is not captured (Run answers 0 and the picker
// takes the visible part instead). Esc (pressed or tapped while the capture runs) ends either
// method; what was collected is still stitched. After each scroll the capture waits
// "//ToolOptions/HidedSection/ScrollCaptureDelay" milliseconds (an unsigned number, at most
// 5000; absent or not a number: no wait). The window stays where the capture left it.
//
// Composed pictures are at most 65500 rows high (and as high as a bitmap can be made: the
// height is lowered by a hundredth, at least one row, until one can be allocated). A wrapper
// whose figures fail (CScrollFigureError) or any other exception makes the method report 0.
//
// The options are not owned (null: none, the defaults serve). GUI thread; Run
// blocks it for the whole capture, and only the Esc watcher runs beside it.
#pragma once

#include "capture/ScrollLimits.h"
#include "capture/WindowWithScrollBarWrapper.h"
#include "platform/cximage/CxImage.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/WinTypes.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CProgramOptions;

class ScrollCapture
{
public:
    explicit ScrollCapture(CProgramOptions* options = nullptr);
    ~ScrollCapture();
    ScrollCapture(const ScrollCapture&) = delete;
    ScrollCapture& operator=(const ScrollCapture&) = delete;

    void SetOptions(CProgramOptions* options) { m_options = options; }
    // Makes window the target; the choice of ChooseWrapper stays until it is called again. 0.
    int SetWindow(HWND window);
    HWND GetWindow() const { return m_window; }
    // 1 when a wrapper accepts the target (it is then the chosen one and attached), else 0.
    int ChooseWrapper();
    // The chosen wrapper's view in screen coordinates; empty without one.
    RECT GetScrollAreaRect();
    // 1 when out holds the stitched capture; 0 on failure or when nothing was captured.
    int Run(CxImage& out);
    // Whether the last Run's capture stopped before the window's content did, and not at the
    // user's Esc: the steps ran out, or a step added nothing while the window's scroll bar
    // showed more below (it had not drawn what the step uncovered in time).
    bool EndedShort() const { return m_endedShort; }
    // The settle delay after a scroll.
    void WaitAfterScroll();

    // The steps of Run, for tests.
    IWindowWithScrollBarWrapper* GetChosenWrapper() const { return m_chosen; }
    // 1 captured, 0 nothing usable (geometry may try), 2 the window does not move.
    int CaptureByStepDetection(CxImage& out);
    int CaptureByGeometry(CxImage& out);
    // 1 when it scrolled to the top.
    int ScrollToStartIfAsked();
    int GrabRect(const RECT& screen);
    int CountGeometrySteps(int maxSteps);
    int ComposeFrames(CxImage& out);
    const std::vector<CxImage>& GetFrames() const { return m_frames; }
    // The delay that the option asks for, in milliseconds.
    DWORD ScrollDelay() const;

private:
    RECT ToScreen(RECT client) const;
    CProgramOptions* Options() const;

    CProgramOptions* m_options;
    HWND m_window = nullptr;
    std::vector<std::unique_ptr<IWindowWithScrollBarWrapper>> m_wrappers;
    IWindowWithScrollBarWrapper* m_chosen = nullptr;
    bool m_endedShort = false;
    std::vector<CxImage> m_frames;
};

// Watches the Esc key on a thread of its own (GetAsyncKeyState every 100 ms, which also sees a
// tap between two looks) from Start until Stop or destruction.
class EscapeWatcher
{
public:
    EscapeWatcher() = default;
    ~EscapeWatcher() { Stop(); }
    EscapeWatcher(const EscapeWatcher&) = delete;
    EscapeWatcher& operator=(const EscapeWatcher&) = delete;

    void Start();
    // Whether Esc was pressed since Start (the thread has ended).
    bool Pressed() const { return m_pressed.load(); }
    void Stop();

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pressed{false};
};

// A memory DC compatible with the screen for the time of one call.
class ScreenCompatibleDC
{
public:
    ScreenCompatibleDC();
    ~ScreenCompatibleDC();
    ScreenCompatibleDC(const ScreenCompatibleDC&) = delete;
    ScreenCompatibleDC& operator=(const ScreenCompatibleDC&) = delete;
    operator HDC() const { return m_dc; }

private:
    HDC m_dc;
};

// A bitmap compatible with the screen of width x height; height above kMaxComposedRows is
// lowered to it, and on failure by a hundredth (at least one row) until a bitmap can be made.
// height holds what was made; null when width or height is 0 (or comes down to 0).
HBITMAP CreateScreenBitmap(HDC screen, int width, int& height);
// Copies the screen rectangle into the bitmap at (x, y) and advances y by its height.
bool BlitScreenRect(HBITMAP bitmap, int x, int& y, const RECT& screen);
// image becomes a copy of the screen rectangle; its right and bottom are lowered to what could
// be allocated. False when no bitmap could be made.
bool GrabScreenRect(CxImage& image, RECT& screen);
// Pictures one below the other: rows rows of image from row sourceTop (counted from the top),
// width columns of it, drawn unscaled.
struct StackedPart
{
    CxImage* image;
    int sourceTop;
    int rows;
    int width;
};
// out becomes the parts stacked in a 32-bit picture width wide and as high as they are together
// (the height lowered as CreateScreenBitmap lowers it, here for the memory; rows below are cut
// off). The parts are 32-bit pictures; rows that none covers (a part of another depth or none,
// rows past its picture, columns past its width) are black. False when no picture could be made.
bool StackImages(const std::vector<StackedPart>& parts, int width, CxImage& out);
// A 32-bit picture of a bitmap's pixels, the fourth byte of each 0; false when they cannot be
// read.
bool ImageFromBitmap(HBITMAP bitmap, CxImage& image);
