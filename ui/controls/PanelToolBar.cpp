/*
 * Lays out the visible children of a panel in one left-to-right row and fits the panel around
 * them. Nothing here reacts to a child being added, hidden or resized, so Realize has to be called
 * again afterwards.
 */
#include "ui/controls/PanelToolBar.h"

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(wxPanelToolBar, wxPanel);

wxPanelToolBar::wxPanelToolBar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style, const wxString& name)
    : wxPanel(parent, id, position, size, style | wxTAB_TRAVERSAL, name)
{
}

bool wxPanelToolBar::Realize()
{
    int x = m_margins.x;
    int height = GetToolSize().y;
    for (wxWindow* tool : GetChildren())
    {
        if (!tool->IsShown())
            continue;
        const wxSize size = tool->GetSize();
        tool->Move(x, m_margins.y);
        x += size.x + 1;
        height = std::max(height, size.y);
    }
    const wxSize best(x + m_margins.x, height + 2 * m_margins.y);
    // The minimum is taken from the width before SetSize widens the bar: a bar 50 wide whose row
    // needs 80 gets minimum 50 and size 80.
    SetMinSize(wxSize(GetSize().x > 0 ? std::min(GetSize().x, best.x) : best.x, best.y));
    SetSize(wxSize(std::max(GetSize().x, best.x), best.y));
    return true;
}
