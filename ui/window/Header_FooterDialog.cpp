/*
 * Edits a private copy of the pages and their header and footer settings, so the caller sees
 * changes only by reading them from the dialog. Control events run through small handlers that
 * update m_settings and then call UpdatePreview, which recomputes the text boxes and has the
 * parent panel rebuild the pages. The constructor binds the handlers first and then fills the
 * controls, since filling them triggers the first preview. OnOK commits the settings and closes
 * the dialog.
 */
#include "ui/window/Header_FooterDialog.h"

#include "ui/window/LayoutFontDialog.h"
#include "ui/window/LayoutPreview.h"
#include "ui/window/LayoutPreviewPanel.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/headless/TextConv.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

namespace
{
const std::string kToken = "[PAGE_NUMBER]";

wxString SizeLabel(int points)
{
    // The translated text serves as the format string, so each translation must keep exactly one
    // %d.
    return wxString::Format(wxString(VarnelGetTranslation(L"%d pt")), points);
}
} // namespace

wxHeader_FooterDialog::wxHeader_FooterDialog(wxLayoutPreviewPanel* parent, const LayoutPages& pages,
                                             CProgramOptions* options, const wxString& programFolder)
    : m_panel(parent), m_pages(pages), m_settings(pages.GetHeaderFooter()), m_options(options)
{
    // The folder is joined without a separator, so programFolder must end with one.
    const wxString layoutFile = programFolder + wxT("wxWidgets/Header_FooterDialog.xrc");
    // On failure no handler is bound and m_preview stays null.
    if (!wxFileExists(layoutFile) || !wxXmlResource::Get()->Load(layoutFile) ||
        !wxXmlResource::Get()->LoadDialog(this, parent, wxT("ID_HEADER_FOOTER_DIALOG")))
        return;
    // Remembered before the user can change the flag: the commit needs it to notice that a stored
    // default was switched off.
    m_wasDefault = m_settings.IsSaveAsDefault();
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_DEFAULT_SETTINGS_CHECKBOX"))))
    {
        box->SetValue(m_settings.IsSaveAsDefault());
        box->Bind(wxEVT_CHECKBOX,
                  [this, box](wxCommandEvent&) { m_settings.SetSaveAsDefault(box->GetValue()); });
    }
    m_preview = dynamic_cast<wxLayoutPreview*>(FindWindow(XRCID("ID_LAYOUT_PREVIEW")));
    // The preview is given the address of m_pages, which therefore has to live as long as the
    // preview uses it.
    if (m_preview)
        m_preview->SetPages(&m_pages);
    m_settings.SetPageNumberToken(kToken);
    snap::CentreOnOwner(*this);
    for (const bool header : {true, false})
    {
        if (wxWindow* w = Control(header, "ID_INSERT_%s_CHECKBOX"))
            w->Bind(wxEVT_CHECKBOX, [this, header](wxCommandEvent&) { OnInsert(header); });
        // Just the edited side is recomputed: (true, false) for the header, (false, true) for the
        // footer.
        if (wxWindow* w = Control(header, "ID_%s_TEXTCTRL"))
            w->Bind(wxEVT_TEXT, [this, header](wxCommandEvent&) { UpdatePreview(header, !header); });
        if (wxWindow* w = Control(header, "ID_%s_PAGE_BUTTON"))
            w->Bind(wxEVT_BUTTON, [this, header](wxCommandEvent&) { OnPageButton(header); });
        if (wxWindow* w = Control(header, "ID_%s_ALIGNMENT_COMBOBOX"))
            w->Bind(wxEVT_COMBOBOX,
                    [this, header](wxCommandEvent& e) { OnAlignment(header, e.GetSelection()); });
        if (wxWindow* w = Control(header, "ID_%s_FONT_SIZE_BUTTON"))
            w->Bind(wxEVT_BUTTON, [this, header](wxCommandEvent&) { OnFont(header); });
    }
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    // Runs after the binding above, because LoadControls sends a combo box event that must reach
    // OnAlignment to build the preview.
    LoadControls(true);
    LoadControls(false);
}

wxWindow* wxHeader_FooterDialog::Control(bool header, const char* name) const
{
    wxString id(name);
    // One name pattern serves both sides: "ID_INSERT_%s_CHECKBOX" becomes
    // ID_INSERT_HEADER_CHECKBOX or ID_INSERT_FOOTER_CHECKBOX. The result is null when the layout
    // lacks the control, so callers check it.
    id.Replace(wxT("%s"), header ? wxT("HEADER") : wxT("FOOTER"));
    return FindWindow(XRCID(id.c_str()));
}

void wxHeader_FooterDialog::ShowFontLabels(bool header)
{
    const LayoutFont& font = header ? m_settings.GetHeaderFont() : m_settings.GetFooterFont();
    if (auto* face = dynamic_cast<wxStaticText*>(Control(header, "wxID_%s_FONT_STATIC")))
        face->SetLabel(font.faceName);
    if (auto* size = dynamic_cast<wxStaticText*>(Control(header, "wxID_%s_FONT_SIZE_STATIC")))
        size->SetLabel(SizeLabel(font.pointSize));
}

void wxHeader_FooterDialog::LoadControls(bool header)
{
    const bool checked = header ? m_settings.IsHeaderChecked() : m_settings.IsFooterChecked();
    if (auto* box = dynamic_cast<wxCheckBox*>(Control(header, "ID_INSERT_%s_CHECKBOX")))
        box->SetValue(checked);
    EnableControls(header, checked);
    ShowFontLabels(header);
    if (auto* text = dynamic_cast<wxTextCtrl*>(Control(header, "ID_%s_TEXTCTRL")))
        text->ChangeValue(
            wxString::FromUTF8(header ? m_settings.GetHeaderText() : m_settings.GetFooterText()));
    const int choice = header ? m_settings.GetHeaderAlignmentChoice() : m_settings.GetFooterAlignmentChoice();
    if (auto* combo = dynamic_cast<wxComboBox*>(Control(header, "ID_%s_ALIGNMENT_COMBOBOX")))
    {
        if (choice >= 0 && choice < static_cast<int>(combo->GetCount()))
            combo->SetSelection(choice);
        // Setting a selection in code sends no event, so one is made by hand. It carries the
        // stored choice even when that is outside the list, and OnAlignment then draws it centred.
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetInt(choice);
        event.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(event);
    }
}

void wxHeader_FooterDialog::EnableControls(bool header, bool enable)
{
    for (const char* name : {"wxID_%s_FONT_STATIC", "wxID_%s_FONT_SIZE_STATIC", "ID_%s_TEXTCTRL",
                             "ID_%s_PAGE_BUTTON", "ID_%s_FONT_SIZE_BUTTON", "ID_%s_ALIGNMENT_COMBOBOX"})
        if (wxWindow* w = Control(header, name))
            w->Enable(enable);
}

// Takes the texts from the controls, not from m_settings. A side must not be passed as true before
// its control is filled: while the header is being loaded, the footer control is still empty and
// would wipe a checked footer's stored text.
void wxHeader_FooterDialog::UpdatePreview(bool header, bool footer)
{
    const int dpiY = m_pages.GetDpiY();
    if (header)
    {
        RECT box = m_settings.GetHeaderRect();
        if (m_settings.IsHeaderChecked())
        {
            auto* control = dynamic_cast<wxTextCtrl*>(Control(true, "ID_%s_TEXTCTRL"));
            std::string text = control ? std::string(control->GetValue().utf8_str()) : std::string();
            // Tabs are dropped from the stored copy; the control still shows them.
            text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
            m_settings.SetHeaderText(text);
            box.bottom =
                text.empty() ? 0 : box.top + TextBoxHeight(text, m_settings.GetFontPixelHeight(true), dpiY);
        }
        else
        {
            // The control keeps its text while the side is off, so checking the box again brings
            // the text back.
            m_settings.SetHeaderText(std::string());
            box.top = box.bottom = 0;
        }
        m_settings.SetHeaderRect(box);
    }
    if (footer)
    {
        RECT box = m_settings.GetFooterRect();
        if (m_settings.IsFooterChecked())
        {
            auto* control = dynamic_cast<wxTextCtrl*>(Control(false, "ID_%s_TEXTCTRL"));
            const std::string text = control ? std::string(control->GetValue().utf8_str()) : std::string();
            m_settings.SetFooterText(text);
            if (text.empty())
                box.top = box.bottom;
            else
            {
                // The bottom is taken from the sheet each time and the top follows from it: with a
                // sheet of 1000 and a text height of 42, the top is 958.
                box.bottom = m_pages.GetSheet().GetHeight();
                box.top = box.bottom - TextBoxHeight(text, m_settings.GetFontPixelHeight(false), dpiY);
            }
        }
        else
        {
            m_settings.SetFooterText(std::string());
            box.top = box.bottom;
        }
        m_settings.SetFooterRect(box);
    }
    if (header || footer)
    {
        if (m_panel)
            m_pages = m_panel->BuildPreviewPages(m_settings);
        if (m_preview)
        {
            m_preview->SetPages(&m_pages);
            m_preview->Refresh(true);
        }
        Refresh();
    }
}

void wxHeader_FooterDialog::OnInsert(bool header)
{
    auto* box = dynamic_cast<wxCheckBox*>(Control(header, "ID_INSERT_%s_CHECKBOX"));
    const bool value = box && box->GetValue();
    EnableControls(header, value);
    // The flag must be set before UpdatePreview, which reads it to choose between the control's
    // text and an empty one.
    header ? m_settings.SetHeaderChecked(value) : m_settings.SetFooterChecked(value);
    UpdatePreview(true, true);
}

void wxHeader_FooterDialog::OnPageButton(bool header)
{
    auto* text = dynamic_cast<wxTextCtrl*>(Control(header, "ID_%s_TEXTCTRL"));
    if (!text)
        return;
    const long at = text->GetInsertionPoint();
    // Setting the insertion point drops any selection, so the token is inserted and does not
    // replace selected text.
    text->SetInsertionPoint(at);
    // The text event this raises updates the preview.
    text->WriteText(wxString::FromUTF8(kToken));
    text->SetFocus();
    // The token is plain ASCII, so its byte count equals its characters: a caret at 5 ends at 18,
    // just behind the 13 characters.
    text->SetInsertionPoint(at + static_cast<long>(kToken.size()));
}

void wxHeader_FooterDialog::OnAlignment(bool header, int choice)
{
    if (header)
    {
        m_settings.SetHeaderAlignment(1);
        m_settings.SetHeaderAlignmentChoice(choice);
        m_settings.SetHeaderAlignment(AlignmentFromChoice(choice));
    }
    else
    {
        m_settings.SetFooterAlignment(1);
        m_settings.SetFooterAlignmentChoice(choice);
        m_settings.SetFooterAlignment(AlignmentFromChoice(choice));
    }
    UpdatePreview(header, !header);
}

void wxHeader_FooterDialog::OnFont(bool header)
{
    LayoutFont font = header ? m_settings.GetHeaderFont() : m_settings.GetFooterFont();
    COLORREF colour = header ? m_settings.GetHeaderColour() : m_settings.GetFooterColour();
    // The font dialog works on local copies, so leaving it without a choice changes nothing in
    // m_settings.
    if (!ChooseLayoutFont(this, font, colour))
        return;
    if (header)
    {
        m_settings.SetHeaderFont(font);
        m_settings.SetHeaderColour(colour);
    }
    else
    {
        m_settings.SetFooterFont(font);
        m_settings.SetFooterColour(colour);
    }
    ShowFontLabels(header);
    UpdatePreview(true, true);
}

void wxHeader_FooterDialog::OnOK()
{
    try
    {
        if (m_options)
        {
            // A failed save leaves the dialog open with the edits intact, so the user can try
            // again or cancel.
            if (!CommitHeaderFooterSettings(*m_options, m_settings, m_wasDefault))
                return;
        }
        else
        {
            // Without an options store the commit does not run, so its first step is done here;
            // otherwise GetSettings would return the old insert flags.
            m_settings.SetHeaderInsert(m_settings.IsHeaderChecked());
            m_settings.SetFooterInsert(m_settings.IsFooterChecked());
        }
    }
    catch (...)
    {
        // What was written stays written; the dialog stays open.
        return;
    }
    EndModal(wxID_OK);
}
