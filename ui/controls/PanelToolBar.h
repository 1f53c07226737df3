// wxPanelToolBar: the tool bar of the toolbar window's capture buttons. wxWidgets' native
// tool bar on GTK cannot host our owner-drawn controls as the window moves them, so this is a
// panel whose child controls are its tools, with the part of wxToolBar's interface that the
// window uses: the tool bitmap size, the tool size (bitmap + 7 x 7), the tool margins, the
// tool count (child windows, shown or not), the layout style bits and Realize.
//
// Realize puts the shown tools in a row from the left margin, 1 pixel apart, each at the top
// margin, and sizes the bar to hold them (at least one tool high); the window then moves some
// of them by hand. GUI thread only.
#pragma once

#include <wx/panel.h>

class wxPanelToolBar : public wxPanel
{
public:
    wxPanelToolBar() = default;
    wxPanelToolBar(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "toolBar");

    void SetToolBitmapSize(const wxSize& size) { m_bitmapSize = size; }
    wxSize GetToolBitmapSize() const { return m_bitmapSize; }
    wxSize GetToolSize() const { return m_bitmapSize + wxSize(7, 7); }
    wxSize GetToolMargins() const { return m_margins; }
    void SetMargins(int x, int y) { m_margins = wxSize(x, y); }
    int GetToolsCount() const { return static_cast<int>(GetChildren().GetCount()); }
    // The wxTB_ layout bits live with the other style bits.
    bool Realize();

private:
    wxSize m_bitmapSize = wxSize(16, 15);
    wxSize m_margins = wxSize(4, 4);

    wxDECLARE_DYNAMIC_CLASS(wxPanelToolBar);
};
