// wxIconicButton: the output buttons of the toolbar window: a frame picture stretched over
// the whole button (the default one, the selected one while the pointer is over it, the
// pressed one while it is pushed), the icon at its own size after the horizontal and vertical
// margins, and, when m_showLabel, the label right of the icon. Clicks are wxEVT_BUTTON with
// the button's id (OwnerDrawnButton.h).
//
// The label is drawn left-aligned and vertically centred in a plain font of the button
// font's size; the two characters "\n" (a backslash and n) in it break the line. When the
// whole label is wider than its room, each line that is too wide is shortened everywhere to
// its first 10 characters and "...", or fewer (at least one) where that is still too wide.
// The room ends at the button's right edge. Without a label the icon is centred. Disabled,
// the icon is drawn grey (its background colour kept) under the half-tone pattern and the
// label in the grey-text colour.
//
// The icon and frames are files of the program's "wxWidgets" folder (UiPictures.h); one that
// cannot be read is not drawn. The base bitmap decides whether there is an icon and gives the
// best size (bitmap + 2 margins each way; 0 x 0 without one); the label never counts. The
// tool tip is ours, fed from the button's motion events, 200 pixels wide, shown for 10 s.
// GUI thread only.
#pragma once

#include "ui/controls/OwnerDrawnButton.h"

#include "platform/cximage/CxImage.h"

#include <wx/arrstr.h>

namespace snap::ui
{
class CToolTipCtrl;
}
using snap::ui::CToolTipCtrl;

// The parts of text between the separators, empty parts left out.
wxArrayString SplitString(const wxString& text, const wxString& separator);

class wxIconicButton : public wxOwnerDrawnButton
{
public:
    wxIconicButton() = default;
    wxIconicButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxString& iconFile,
                   const wxString& defaultFrameFile, const wxString& pressedFrameFile,
                   const wxString& selectedFrameFile, const wxString& label,
                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = 0, const wxValidator& validator = wxDefaultValidator,
                   const wxString& name = "button");
    ~wxIconicButton() override;

    void SetToolTipText(const wxString& text);
    const wxString& GetToolTipText() const { return m_toolTipText; }
    CToolTipCtrl* GetToolTipCtrl() const { return m_toolTip; }
    wxString GetShownLabel() const;
    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }
    wxSize GetMinSize() const override { return DoGetBestSize(); }
    // Lit: entered and the pointer still over it (a modal dialog that the click opened may
    // have taken the leave).
    bool IsHovered() const;

    // Draws the frame for the state into rect.
    void DrawFrame(wxDC& dc, const wxRect& rect, bool pressed);
    // Draws text into rect in colour, shortened as said above.
    void FitLabel(wxDC& dc, const wxRect& rect, const wxString& text, const wxColour& colour);
    // The text FitLabel draws for a room of width pixels in dc's current font.
    static wxString FitLabelText(wxDC& dc, int width, const wxString& text);

    bool m_showLabel = true;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, bool pushed, bool disabled) override;
    wxSize DoGetBestSize() const override;

private:
    void OnMouse(wxMouseEvent& event);

    CxImage m_icon;
    CxImage m_defaultFrame;
    CxImage m_pressedFrame;
    CxImage m_selectedFrame;
    wxString m_label;
    int m_hover = 0;
    CToolTipCtrl* m_toolTip = nullptr;
    wxString m_toolTipText;

    wxDECLARE_DYNAMIC_CLASS(wxIconicButton);
};
