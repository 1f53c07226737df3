// CCaptureWindow: the picking of a window over the frozen desktop.
//
// As the mouse moves, the window under it (the innermost of the window list, so a button
// inside a dialog rather than the dialog) is framed with a 3-pixel XOR frame of cyan; a click
// takes it. The mode is read once, at construction, from
// "//ToolOptions/HidedSection/CaptureScrollWindow" (a text that is no number counts as 0):
// - 0 window: CaptureSelection cuts the selection out of the snapshot (CaptureVisible);
// - 1 scrolling window: over a window that ScrollCapture knows how to scroll (and with Shift
//   up and nothing collected) the frame shows its scrolling area and the cursor gets the
//   scroll sign (174); CaptureScrolling then runs the scrolling capture, and falls back to
//   CaptureVisible when that yields nothing (a window that did not move), with a line
//   saying so on the debugger output (DebugOutput.h) and DidNotScroll true, for the engine to
//   tell the user; a capture that stopped before the window's content did (ScrollCapture's
//   EndedShort) is said the same way, with EndedShort true;
// - 2 text: over an edit control the cursor says "Text" (190) and the control's lines show
//   as a label 20 pixels below the cursor (above it, or left of it, near the bottom or right
//   edge of the virtual screen); CaptureSelection puts that text on the clipboard.
// Other values frame nothing and capture nothing.
//
// In modes 0 and 1, Shift+click adds the window under the mouse to the selection, or takes it
// out again when it is there already (a click over no window collects nothing); collected
// windows are tinted purple (OR 0x9B009B). A click without Shift (or a release with more keys
// than Shift) accepts: GetResult 1, and the selection holds the collected windows, or the
// window under the mouse when none was collected (the window under the click, when the
// picker saw no move before it). Esc, IDCANCEL, the right button's release
// and the loss of the focus cancel (GetResult stays -1).
//
// CaptureVisible makes the image of the selection's bounding box at the snapshot's
// resolution: each selected rectangle as it was in the snapshot, the rest in the system's
// window colour (COLOR_WINDOW). An empty selection gives no image (out untouched).
//
// GetControlText is the text of a window: for the classes "Edit", "RichEdit20A",
// "RichEdit20W" and "RICHEDIT" each of its lines preceded by "\n" (EditLines.h); for another
// program's window, the lines of its text view or entry under the pointer, read on the
// accessibility bus (AccessibleText.h), split and preceded alike; for any other window, or
// where neither gives text (no bus, no text object there), its window text, or the text of
// the nearest window around it that has one (another program's title also over an inner
// window of its own, as xterm's text area is).
//
// Rectangles are client coordinates of the picker, which are snapshot coordinates. Cursors:
// 161 from creation on; the cursor found at construction is set again when the object goes.
// The options are those given to the constructor (the engine gives its own); without any the
// mode is 0. GUI thread; objects live on the engine's stack for one selection.
#pragma once

#include "capture/CaptureWnd.h"
#include "capture/ScrollCapture.h"
#include "platform/win32/display/AccessibleText.h"

#include "platform/win32/headless/CString.h"

#include <vector>

class CCaptureWindow : public BKImageCaptureWnd
{
public:
    enum Mode
    {
        kWindowMode = 0,
        kScrollingMode = 1,
        kTextMode = 2,
    };

    explicit CCaptureWindow(CProgramOptions* options = nullptr);
    ~CCaptureWindow() override;

    RECT GetSelectionRect() override { return m_current; }
    int GetResult() override { return m_windowResult; }

    // By mode: CaptureVisible (TRUE), CaptureScrolling's result, CopyWindowText's result;
    // TRUE for any other mode.
    virtual BOOL CaptureSelection(CxImage& out);
    virtual void CaptureVisible(CxImage& out);
    // The scrolling capture when the selection is one window that can be scrolled and it
    // yields an image, else CaptureVisible; TRUE.
    virtual BOOL CaptureScrolling(CxImage& out);
    // The text found under the mouse onto the clipboard, read again with a patient look on
    // the accessibility bus; FALSE when there is none, or the clipboard refused it.
    virtual BOOL CopyWindowText();

    static void GetControlText(HWND window, CString& text,
                               snap::AccessibleWait wait = snap::AccessibleWait::Brief);
    // Where the text label of a text of that size goes for the cursor (client coordinates of a
    // virtual screen of that size): 20 pixels below the cursor, starting at it; left of it
    // (ending at it) when it would reach past the right edge, above it (ending at its height)
    // when it would reach past the bottom; where neither fits, the first place.
    static RECT PlaceTextLabel(POINT cursor, SIZE text, SIZE screen);

    // Open to the engine, whose monitor choice reuses this window.
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    std::vector<RECT>& GetSelection() { return m_selection; }
    std::vector<WindowRecord>& GetWindowList() { return m_windows; }
    const CString& GetWindowText() const { return m_windowText; }
    // Whether CaptureScrolling would scroll: one window at most, and a way to scroll it.
    bool WouldScroll();
    // Whether CaptureScrolling was to scroll a window that then did not move, and took its
    // visible part instead.
    bool DidNotScroll() const { return m_didNotScroll; }
    // Set when the scrolling capture stopped before the window's content did.
    bool EndedShort() const { return m_endedShort; }

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& create) override;

    LRESULT OnMouseMove(WPARAM flags, LPARAM point);
    LRESULT OnLButtonDown(WPARAM flags, LPARAM point);
    LRESULT OnLButtonUp(WPARAM flags, LPARAM point);
    LRESULT OnRButtonUp(WPARAM flags, LPARAM point);
    LRESULT OnEraseBkgndMessage(WPARAM dc, LPARAM);
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    BOOL OnEraseBkgnd(HDC dc);
    // The frame of the current rectangle, moved from where it was drawn last.
    virtual void PaintFrame(HDC dc);
    // The release's handling: accepts unless the flags are exactly MK_SHIFT.
    void AcceptOnRelease(WPARAM flags);

    // The label of the text under the cursor, over the snapshot.
    void PaintTextLabel(HDC dc);

    ScrollCapture m_scrollCapture;
    CString m_windowText;
    int m_mode = kWindowMode;
    std::vector<RECT> m_selection;
    RECT m_lastDrawn{};
    POINT m_lastMouse{};
    RECT m_current{};
    int m_windowResult = -1;
    // Whether a mouse move came since the window was made.
    bool m_moved = false;
    bool m_didNotScroll = false;
    bool m_endedShort = false;
    HCURSOR m_pickCursor = nullptr;
    HCURSOR m_scrollCursor = nullptr;
    HCURSOR m_textCursor = nullptr;
    HBRUSH m_frameBrush = nullptr;
    SIZE m_frameSize{3, 3};

    DECLARE_MESSAGE_MAP()
};

// The program's cursor resources of the window pickers.
constexpr WORD IDC_CAPTURE_WINDOW = 161;
constexpr WORD IDC_CAPTURE_RESIZE = 162;
constexpr WORD IDC_CAPTURE_SCROLL = 174;
constexpr WORD IDC_CAPTURE_TEXT = 190;
