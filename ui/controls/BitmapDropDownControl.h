// wxBitmapDropDownControl: the owner-drawn button of the toolbar window: a picture stretched
// into its image box, an optional label under it and an optional drop-down arrow (13 x 4) at
// its right edge, drawn over the right end of the body. The same class is the toolbar's thin
// separator (IsSeparator).
//
// A release of the left button on the body, after a press on the control, queues
// wxEVT_BITMAPDROPDOWN_CLICKED (id: the control's id, int: the current item) on the control,
// from where it travels up to the toolbar window as a command event; a release on the arrow
// part calls OnDropDown, which queues the same event here and shows a menu of modes in the
// capture controls (CaptureDropDownControls.h). A press captures the mouse until the release
// or the next leave; a lost capture clears the pressed state. A disabled control ignores the
// mouse and draws its label embossed.
//
// The picture is "wxWidgets/" + the bitmap name under the program folder (UiPictures.h);
// one that cannot be read leaves the image box 0 x 0. The toolbar sets m_imageWidth,
// m_imageHeight and m_showLabel for its compact and large looks and then FitToBestSize.
//
// The tool tip is ours (ToolTipCtrl.h): fed from the control's own motion events, hidden on
// leave, 200 pixels wide, 50 ms reshow delay. GUI thread only.
#pragma once

#include "platform/cximage/CxImage.h"

#include <wx/bitmap.h>
#include <wx/control.h>

namespace snap::ui
{
class CToolTipCtrl;
}
using snap::ui::CToolTipCtrl;

wxDECLARE_EVENT(wxEVT_BITMAPDROPDOWN_CLICKED, wxCommandEvent);

class wxBitmapDropDownControl : public wxControl
{
public:
    wxBitmapDropDownControl();
    // bitmap is not used; Create's result is not checked (a failed window loads nothing).
    wxBitmapDropDownControl(const wxString& bitmapName, wxWindow* parent, wxWindowID id,
                            const wxString& label, bool separator, const wxSize& size,
                            const wxBitmap& bitmap = wxNullBitmap,
                            const wxPoint& position = wxDefaultPosition, long style = 0);
    ~wxBitmapDropDownControl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxBitmap& bitmap,
                const wxPoint& position, const wxSize& size, long style);

    virtual CxImage GetDisplayImage();
    virtual void SetCurrentItem(int item);
    // Queues the click event with item.
    virtual void SendCommand(int item);
    virtual void OnDropDown();
    virtual void Reset();
    virtual void FitToBestSize();

    wxSize CalcBestSize();
    void ShowDropDownArrow(bool show);
    bool IsDropDownArrowShown() const { return m_showArrow; }
    int GetCurrentItem() const { return m_currentItem; }
    bool IsSeparator() const { return m_separator; }
    void SetSeparator(bool separator) { m_separator = separator; }
    void SetToolTipText(const wxString& text);
    const wxString& GetToolTipText() const { return m_toolTipText; }
    CToolTipCtrl* GetToolTipCtrl() const { return m_toolTip; }
    int GetArrowWidth();
    int GetArrowHeight();
    bool IsMouseInside();
    // Lit: entered and the pointer still over it (the toolbar hidden for a capture and a
    // modal dialog that the capture ran may have taken the leave).
    bool IsHovered() const;
    bool IsPressed() const { return m_pressed; }
    const wxString& GetBitmapName() const { return m_bitmapName; }

    bool Enable(bool enable = true) override;
    wxString GetLabel() const override { return m_label; }

    // Public: the toolbar's looks set them (see above).
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    bool m_showLabel = true;

protected:
    wxSize DoGetBestSize() const override;

    wxString m_bitmapName;
    CxImage m_image;
    CToolTipCtrl* m_toolTip = nullptr;
    wxString m_toolTipText;
    wxString m_label;
    bool m_hover = false;
    bool m_pressed = false;
    int m_border = 0;
    int m_margin = 2;
    wxBitmap m_arrowBitmap;
    int m_currentItem = 0;
    bool m_showArrow = true;
    bool m_separator = false;

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    wxSize LabelExtent();
    void ReleaseMouseIfHeld();

    wxDECLARE_DYNAMIC_CLASS(wxBitmapDropDownControl);
    wxDECLARE_EVENT_TABLE();
};
