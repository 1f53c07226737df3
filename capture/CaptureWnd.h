// The two bases of the capture engine's selection windows.
//
// ICaptureWnd is the contract between the engine and a selection window. While its window
// exists, Esc is a global hot key (id 2) of the window: pressing it anywhere ends the modal
// loop with 2. Releasing Esc in the window, WM_COMMAND IDCANCEL and the loss of the keyboard
// focus (another window activated; a window inside it taking the focus, as a click on the
// colour picker's lens does here, is none: it gets it back) cancel: the result becomes 2 and
// the modal loop ends. A
// failed hot-key registration (another program holds Esc) is ignored; Esc then still
// cancels through WM_KEYUP. Only a result of 1 means accepted; derived windows set it.
//
// BKImageCaptureWnd lies over a frozen snapshot of the whole virtual screen:
// - construction reads the monitors (in the system's order) and the virtual screen, their
//   union, in screen coordinates (the primary monitor's top-left is 0,0);
// - CaptureDesktop copies every monitor into m_BackGround, whose pixel (0,0) is the virtual
//   screen's top-left; what no monitor covers is white. With the program option
//   "HideCursor" exactly "0" the mouse cursor on the screen (whichever program shows it) is
//   drawn in once, at its hot spot, after all monitors are copied; absent or any other
//   value: no cursor. FALSE when no monitor could be copied; m_BackGround is then left as
//   it was. The snapshot is 32 bits per pixel at 96 dpi; its rows may be stored top-down
//   (CxImage::IsTopDown), in memory shared with the X server;
// - EnumTopLevelWindows lists the visible windows of the screen with their rectangles
//   clipped to the virtual screen and to each ancestor, each top-level window after its
//   descendants (when topLevelOnly is FALSE), top of the stacking order first, so that the
//   first record holding a point is the innermost window there. A window wholly outside is
//   kept with an empty rectangle, which no lookup finds;
// - the window's client coordinates are snapshot coordinates (it is made over the virtual
//   screen); GetWindowAtPoint and GetWindowRectAtPoint look points up in them;
// - WM_ERASEBKGND paints the snapshot at (0,0), unscaled; WM_PAINT draws nothing more.
//
// The engine constructs a window, takes the snapshot, optionally collects the windows,
// calls CreateEx (WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, the virtual
// screen), runs RunModalLoop and reads GetResult and GetSelectionRect. The options object
// is the one given to the constructor (the engine gives its own); without one "HideCursor"
// counts as absent. GUI thread only; objects live on the caller's stack for one selection.
#pragma once

#include "capture/MonitorInfo.h"

#include "platform/cximage/CxImage.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/Gdi.h"

#include <vector>

class CProgramOptions;

// The hot-key id of Esc while a selection window exists.
constexpr int kCaptureEscapeHotKey = 2;

struct WindowRecord
{
    RECT rect; // screen coordinates, clipped
    HWND window;
};

class ICaptureWnd : public CWnd
{
public:
    ICaptureWnd() = default;
    // Unregisters the Esc hot key of the window it was registered for.
    ~ICaptureWnd() override;

    virtual RECT GetSelectionRect() = 0;
    virtual int GetResult() = 0;

    using CWnd::CreateEx;
    // PreCreateWindow, the window through CWnd, then the Esc hot key on it.
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr) override;

    // Result 2, and the modal loop ends.
    void Cancel();

protected:
    // Called by CreateEx before the window is made; FALSE stops the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& create);

    LRESULT OnKeyUp(WPARAM key, LPARAM flags);
    LRESULT OnKillFocusMessage(WPARAM next, LPARAM);
    LRESULT OnHotKey(WPARAM id, LPARAM);
    LRESULT OnKeepFocus(WPARAM, LPARAM);
    // Posted to itself when the focus went to a window inside it.
    static UINT KeepFocusMessage();

    // 7 at first, 2 after a cancel, 1 when a derived window accepted.
    int m_result = 7;
    // The cursor when a derived window was made; derived windows set it again when they go.
    HCURSOR m_savedCursor = nullptr;
    // The cursor position (screen coordinates) when a derived window was made.
    POINT m_startPosition{};

    DECLARE_MESSAGE_MAP()

private:
    HWND m_hotKeyWindow = nullptr;
};

class BKImageCaptureWnd : public ICaptureWnd
{
public:
    explicit BKImageCaptureWnd(CProgramOptions* options = nullptr);
    ~BKImageCaptureWnd() override;

    virtual BOOL EnumTopLevelWindows(BOOL topLevelOnly);
    virtual BOOL CaptureDesktop();
    // Makes the window as every selection is made: a top-most tool popup over the whole
    // snapshot, of a class that saves what it covers. FALSE when it could not be made.
    BOOL CreateOverScreen();

    // x, y: client coordinates. NULL where no record holds the point.
    HWND GetWindowAtPoint(int x, int y) const;
    // The record's rectangle in client coordinates; empty where no record holds the point.
    RECT GetWindowRectAtPoint(int x, int y) const;

    const RECT& GetVirtualScreen() const { return m_virtualScreen; }
    const std::vector<MonitorRecord>& GetMonitors() const { return m_monitors; }
    const std::vector<WindowRecord>& GetWindows() const { return m_windows; }
    const CxImage& GetBackground() const { return m_BackGround; }

    // The union of all monitor rectangles; empty without monitors.
    static RECT GetVirtualScreenRect();

protected:
    LRESULT OnCreateMessage(WPARAM, LPARAM create);
    LRESULT OnEraseBkgndMessage(WPARAM dc, LPARAM);
    // Nothing of its own: the background is the picture.
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    // Paints the snapshot at (0,0); TRUE.
    BOOL OnEraseBkgnd(HDC dc);
    // The screen's cursor into the snapshot's memory DC, when "HideCursor" is "0".
    void DrawCursor(HDC memoryDc);

    std::vector<WindowRecord> m_windows;
    std::vector<MonitorRecord> m_monitors;
    CxImage m_BackGround;
    RECT m_virtualScreen{};

    DECLARE_MESSAGE_MAP()

private:
    CProgramOptions* Options() const;

    CProgramOptions* m_options;
};

namespace snap
{
// The cursor shown on the screen now, as a cursor (an icon with its hot spot) that the
// caller destroys, and the pointer's position in screen coordinates; null when it cannot be
// read. On X one cursor is shown, whichever program set it, so there is no thread to attach
// to: the image is the one on the screen.
HCURSOR GetCurrentCursor(POINT* position);
// StretchDIBits (SRCCOPY) of image's part (sx, sy, sw, sh), sy counted from its top row as on
// the screen, into (x, y, w, h) of dc, in whichever order the image stores its rows (a
// snapshot's are top-down). The lines copied; 0 for an invalid image or a failure.
int StretchImagePart(HDC dc, int x, int y, int w, int h, const CxImage& image, int sx, int sy, int sw,
                     int sh);
} // namespace snap
