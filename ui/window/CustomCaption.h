// The window chrome of the toolbar window: extra caption buttons and the vertical gradient of
// its background.
//
// Caption buttons. On X11 the title bar belongs to the window manager, so the buttons cannot
// live in it: InstallCustomCaption hosts them in a small child window of ours at the top right
// of the window's client area (wxCaptionButtonHost), which keeps the buttons' state machine
// of a title-bar button: a press on a button pushes it and captures the mouse; while held the
// pushed look follows the pointer; a release on the same button flips its toggled flag (its
// picture turns by 180 degrees) and sends the window, at once, wxEVT_MENU with the button's
// command id; a release elsewhere sends nothing. The button under the pointer is hot and
// shows its tip. Buttons are added right to left, each spacing pixels left of the one before,
// at most 8 per window (a ninth is refused); each is the size of a caption button (small for
// wxFRAME_TOOL_WINDOW). With visual styles a button is the theme's minimize caption button
// with its picture on it; without them a classic push button with its picture's glyph (what
// differs from the picture's top-left colour) flattened dark.
// RemoveCustomCaption takes the last button away, and the host window with the last one.
//
// GradientFill paints rows from the top colour to the bottom one: row y of h has
// t = y / h and each channel trunc(top * (1 - t) + bottom * t). GUI thread only.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/WinTypes.h"

#include <vector>
#include <wx/window.h>

namespace snap::ui
{
class CToolTipCtrl;
}
using snap::ui::CToolTipCtrl;
class wxDC;

void GradientFill(wxDC& dc, const wxRect& rect, COLORREF top, COLORREF bottom);

class wxCaptionButtonHost : public wxWindow
{
public:
    static constexpr int kMaxButtons = 8;

    struct Button
    {
        int command = 0;
        int spacing = 0;
        CxImage picture;
        CToolTipCtrl* toolTip = nullptr;
        int pressed = 0;
        BYTE toggled = 0;
        BYTE hot = 0;
    };

    explicit wxCaptionButtonHost(wxWindow* window);
    ~wxCaptionButtonHost() override;

    // False when the window has kMaxButtons already.
    bool AddButton(int command, int spacing, const wxString& pictureFile, const wxString& tip);
    // False without buttons.
    bool RemoveLastButton();
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    const Button& GetButton(int index) const { return m_buttons[static_cast<size_t>(index)]; }
    // Button i's rectangle in the host's client coordinates.
    wxRect GetButtonRect(int index) const;
    // The button under a client point, or -1.
    int HitTest(const wxPoint& point) const;
    bool IsTracking() const { return m_tracking != 0; }
    // Puts the host at the top right of its window's client area, above its siblings.
    void Place();
    wxSize GetButtonSize() const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnParentSize(wxSizeEvent& event);
    void Fit();

    wxWindow* m_window;
    std::vector<Button> m_buttons;
    int m_tracking = 0;
    int m_lastHit = -1;
};

// The owner's record of its caption buttons: the host window while there is one.
struct CCustomCaptionState
{
    wxCaptionButtonHost* host = nullptr;
};

// 1 when the button was added, 0 when it could not be (a full set).
int InstallCustomCaption(CCustomCaptionState& owner, wxWindow* window, int command, int spacing,
                         const wxString& pictureFile, const wxString& tip);
// 1 when the window had caption buttons (the last is removed), else 0.
int RemoveCustomCaption(CCustomCaptionState& owner, wxWindow* window);
