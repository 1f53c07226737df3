/*
 * Shows a collection as a modal grid, with its controls taken from a layout file and a live grid
 * put where the layout has a placeholder window. While the dialog runs, ticks and order live in
 * the grid's cells; the button handlers change the check boxes there, and OnOK carries the result
 * back into the collection. A layout that fails to load ends the constructor early, with no grid
 * and no handlers bound, and ShowModal then reports the missing layout instead of opening.
 */
#include "ui/window/ImagesSelectionDialog.h"

#include "platform/win32/display/DialogBox.h"

#include "ui/window/DialogLayout.h"
#include "ui/window/HelpTopic.h"
#include "ui/window/ScrolledImagesControl.h"

#include "capture/SnapcrestLocaleManager.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"ImagesSelectionDialog.xrc";
} // namespace

wxImagesSelectionDialog::wxImagesSelectionDialog(wxWindow* parent, CImageCache& collection,
                                                 CHelpController* help, wxWindowID, const wxPoint& position,
                                                 const wxSize&)
    : m_collection(collection), m_owner(parent)
{
    m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_DIALOG");
    if (!m_loaded)
        return;
    SetTitle(snap::ProductDisplayName() + wxString(VarnelGetTranslation(L" - All Captures")));
    wxWindow* placeholder = FindWindow(XRCID("ID_SCROLLEDWINDOW"));
    m_grid = new wxScrolledImagesControl(this, wxID_ANY, collection.GetItems(),
                                         placeholder ? placeholder->GetSize() : wxSize(656, 420));
    if (placeholder)
    {
        // The id is looked up again after the attach, which gives the grid a new parent, and the
        // window found then takes the initial focus.
        wxXmlResource::Get()->AttachUnknownControl("ID_SCROLLEDWINDOW", m_grid, this);
        placeholder = FindWindow(XRCID("ID_SCROLLEDWINDOW"));
        if (placeholder)
            placeholder->SetFocus();
    }
    Layout();
    Fit();
    if (position != wxDefaultPosition)
        Move(position);
    else
        snap::CentreOnOwner(*this);
    // Placed after Layout and Fit, so that the cells are arranged in the size the grid ends up
    // with.
    m_grid->Arrange();
    Bind(wxEVT_BUTTON, &wxImagesSelectionDialog::OnOK, this, XRCID("ID_BUTTON_OK"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, XRCID("ID_BUTTON_CANCEL"));
    Bind(wxEVT_BUTTON, &wxImagesSelectionDialog::OnSelectAll, this, XRCID("ID_BUTTON_SELECT_ALL"));
    Bind(wxEVT_BUTTON, &wxImagesSelectionDialog::OnClearAll, this, XRCID("ID_BUTTON_CLEAR_ALL"));
    Bind(wxEVT_CHAR_HOOK, &wxImagesSelectionDialog::OnCharHook, this);
    snap::BindHelpTopic(*this, 218, help);
    // The layout has its own Cancel id, so Esc must be tied to that button explicitly.
    SetEscapeId(XRCID("ID_BUTTON_CANCEL"));
    // A virtual call from a constructor runs this class's version, not that of a derived class.
    UpdateClearAllButton();
}

int wxImagesSelectionDialog::ShowModal()
{
    return m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(m_owner, kFile);
}

void wxImagesSelectionDialog::UpdateClearAllButton()
{
    bool any = false;
    if (m_grid)
        for (const wxImageThumbnail* cell : m_grid->GetCells())
            any = any || cell->GetCheckBox()->GetValue();
    if (wxWindow* clear = FindWindow(XRCID("ID_BUTTON_CLEAR_ALL")))
        clear->Enable(any);
}

void wxImagesSelectionDialog::OnSelectAll(wxCommandEvent&)
{
    for (const wxImageThumbnail* cell : m_grid->GetCells())
        cell->GetCheckBox()->SetValue(true);
    if (wxWindow* clear = FindWindow(XRCID("ID_BUTTON_CLEAR_ALL")))
        clear->Enable(true);
}

void wxImagesSelectionDialog::OnClearAll(wxCommandEvent&)
{
    for (const wxImageThumbnail* cell : m_grid->GetCells())
        cell->GetCheckBox()->SetValue(false);
    // This button usually holds the focus here, and a disabled window would leave the keyboard
    // without a target, so the focus moves to select all.
    if (wxWindow* clear = FindWindow(XRCID("ID_BUTTON_CLEAR_ALL")))
        clear->Enable(false);
    if (wxWindow* select = FindWindow(XRCID("ID_BUTTON_SELECT_ALL")))
        select->SetFocus();
}

void wxImagesSelectionDialog::OnCharHook(wxKeyEvent& event)
{
    // Esc during a drag ends the drag, not the dialog.
    if (event.GetKeyCode() == WXK_ESCAPE && m_grid && m_grid->GetDragState() != 0)
    {
        m_grid->CancelDrag();
        return;
    }
    // Without Skip the hook would swallow every other key, including the Esc that presses Cancel.
    event.Skip();
}

void wxImagesSelectionDialog::OnOK(wxCommandEvent&)
{
    if (m_grid)
    {
        // The ticks are written whatever becomes of the order.
        m_collection.SetOrder(m_grid->GetOrder());
        for (const wxImageThumbnail* cell : m_grid->GetCells())
            m_collection.SetItemState(cell->GetItem(), cell->GetCheckBox()->GetValue() ? 1 : 0);
    }
    EndModal(wxID_OK);
}
