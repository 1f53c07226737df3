/*
 * Edits a caption in a modal dialog: the constructor loads the layout and ties the text field to
 * m_caption, and ShowModal runs only a loaded dialog.
 */
#include "ui/window/CaptionDlg.h"

#include "ui/window/DialogLayout.h"

#include "capture/SnapcrestLocaleManager.h"

#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"CaptionDialog.xrc";
} // namespace

wxCaptionDlg::wxCaptionDlg(wxWindow* parent, const wxString& caption) : m_owner(parent)
{
    m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_CAPTION_DIALOG");
    if (!m_loaded)
        return;
    CentreOnScreen(wxBOTH);
    SetTitle(snap::ProductDisplayName() + wxString(VarnelGetTranslation(L" - Caption Dialog")));
    m_caption = caption;
    if (auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID("ID_CAPTION"))))
    {
        // SetValue sends wxEVT_TEXT, so with the handler bound first m_caption takes the field's
        // own value from the start.
        text->Bind(wxEVT_TEXT, [this, text](wxCommandEvent&) { m_caption = text->GetValue(); });
        text->SetValue(caption);
    }
}

int wxCaptionDlg::ShowModal()
{
    return m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(m_owner, kFile);
}
