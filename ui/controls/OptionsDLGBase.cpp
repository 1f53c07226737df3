/*
 * Runs the option dialogs' buttons and moves values between option-bound controls and the options
 * through one recursive walk, which serves both saving and loading. The constructors bind the
 * handlers, and initialisation translates the buttons and records the language shown. That
 * recorded language is the baseline OnLanguageChanged compares with, both after a choice in the
 * combo and after a restore of the defaults. A confirmed language change saves the controls and
 * then ends the dialog through PressOK, which shares AcceptDialog with the OK button.
 */
#include "ui/controls/OptionsDLGBase.h"

#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/DynamicControls.h"
#include "ui/controls/OptionBinding.h"

#include "framework/LWApp.h"
#include "framework/LanguageManager.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

namespace
{
// The label the layout gave is itself the text item looked up. A button the layout lacks arrives
// as null and is passed over.
void TranslateLabel(wxWindow* window)
{
    if (window)
        window->SetLabel(
            wxString(snap::TranslateWith(snap::BoundLanguage(), window->GetLabel().ToStdWstring())));
}
} // namespace

wxSimpleOptionsDLG::wxSimpleOptionsDLG()
{
    for (wxClassInfo* info :
         {wxCLASSINFO(wxDinamicComboBox), wxCLASSINFO(wxDynamicCheckBox), wxCLASSINFO(wxBrowseComboBox),
          wxCLASSINFO(wxDynamicText), wxCLASSINFO(wxDynamicTable)})
        if (std::find(m_controlClasses.begin(), m_controlClasses.end(), info) == m_controlClasses.end())
            m_controlClasses.push_back(info);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) { OnInitDialog(event); });
    // GetXRCID gives a name the same id whenever it is asked, so these bindings hold although the
    // layout is loaded later.
    Bind(wxEVT_BUTTON, &wxSimpleOptionsDLG::OnOK, this, wxXmlResource::GetXRCID(wxT("wxID_OK")));
    Bind(wxEVT_BUTTON, &wxSimpleOptionsDLG::OnCancel, this, wxXmlResource::GetXRCID(wxT("wxID_CANCEL")));
}

bool wxSimpleOptionsDLG::RelayToolTipMessage(MSG*)
{
    return true;
}

bool wxSimpleOptionsDLG::IsBoundControl(wxWindow* window) const
{
    // The class list alone is not enough: the walk calls SaveValue and LoadValue through
    // wxCustomControlBase. This test guarantees that the cast in Walk is not null.
    if (!dynamic_cast<wxCustomControlBase*>(window))
        return false;
    return std::any_of(m_controlClasses.begin(), m_controlClasses.end(),
                       [window](wxClassInfo* info) { return window->IsKindOf(info); });
}

// Handles the descendants of window but not window itself. For a dialog holding a panel with a
// combo, the combo is handled first and the panel is tested after it.
void wxSimpleOptionsDLG::Walk(wxWindow* window, WalkOperation operation)
{
    for (wxWindow* child : window->GetChildren())
    {
        Walk(child, operation);
        if (!IsBoundControl(child))
            continue;
        auto* control = dynamic_cast<wxCustomControlBase*>(child);
        if (operation == WalkOperation::Save)
            control->SaveValue();
        else
            control->LoadValue();
    }
}

void wxSimpleOptionsDLG::SaveControls(wxWindow* window)
{
    Walk(window, WalkOperation::Save);
}

bool wxSimpleOptionsDLG::SaveAllControls()
{
    SaveControls(this);
    return true;
}

void wxSimpleOptionsDLG::OnInitDialog(wxInitDialogEvent&)
{
    wxToolTip::Enable(true);
    if (!snap::BoundLanguage())
        return;
    TranslateLabel(FindWindow(wxXmlResource::GetXRCID(wxT("wxID_OK"))));
    TranslateLabel(FindWindow(wxXmlResource::GetXRCID(wxT("wxID_CANCEL"))));
}

bool wxSimpleOptionsDLG::AcceptDialog()
{
    // Validation comes first; when it refuses, no data is transferred and the dialog stays open.
    if (!Validate() || !TransferDataFromWindow())
        return false;
    EndModal(wxID_OK);
    return true;
}

void wxSimpleOptionsDLG::OnOK(wxCommandEvent&)
{
    if (SaveAllControls())
        AcceptDialog();
}

void wxSimpleOptionsDLG::OnCancel(wxCommandEvent&)
{
    RefreshPages();
    EndModal(wxID_CANCEL);
}

wxOptionsDLGBase::wxOptionsDLGBase(CLWApp* app) : m_app(app)
{
    Bind(wxEVT_BUTTON, &wxOptionsDLGBase::OnRestoreDefault, this,
         wxXmlResource::GetXRCID(wxT("ID_RESTOREDEFAULT")));
    Bind(wxEVT_COMBOBOX, &wxOptionsDLGBase::OnLanguageChanged, this,
         wxXmlResource::GetXRCID(wxT("ID_LANG_COMBO")));
}

void wxOptionsDLGBase::LoadControls(wxWindow* window)
{
    Walk(window, WalkOperation::Load);
}

void wxOptionsDLGBase::LoadAllControls()
{
    LoadControls(this);
}

void wxOptionsDLGBase::PressOK()
{
    // EndModal stores wxID_OK as the return code, so the restart code must be set after it. When
    // the validators refuse, the code is left alone.
    if (AcceptDialog())
        SetReturnCode(kRestartResult);
}

std::wstring wxOptionsDLGBase::CurrentLanguage()
{
    auto* combo = wxDynamicCast(FindWindow(wxXmlResource::GetXRCID(wxT("ID_LANG_COMBO"))), wxComboBox);
    return combo ? combo->GetValue().ToStdWstring() : std::wstring();
}

void wxOptionsDLGBase::OnInitDialog(wxInitDialogEvent& event)
{
    wxSimpleOptionsDLG::OnInitDialog(event);
    // Without the combo, a language given through SetInitialLanguage is kept.
    if (FindWindow(wxXmlResource::GetXRCID(wxT("ID_LANG_COMBO"))))
        m_initialLanguage = CurrentLanguage();
    if (snap::BoundLanguage())
        TranslateLabel(FindWindow(wxXmlResource::GetXRCID(wxT("ID_RESTOREDEFAULT"))));
}

std::wstring wxOptionsDLGBase::ProductCaption() const
{
    return m_app ? std::wstring(static_cast<const wchar_t*>(m_app->GetProductName(false))) : std::wstring();
}

void wxOptionsDLGBase::OnRestoreDefault(wxCommandEvent&)
{
    CLanguageManager* language = snap::BoundLanguage();
    const std::wstring text = snap::TranslateWith(language, L"OverwriteOptions");
    if (MessageBoxW(snap::GetWindowHandle(this), text.c_str(), ProductCaption().c_str(), MB_YESNO) != IDYES)
        return;
    if (m_app)
        m_app->RestoreDefaultOptions();
    if (language)
        language->GetLanguageXmlFile(false);
    // The controls read the options, so they reload after the restore has replaced them.
    LoadAllControls();
    wxCommandEvent empty;
    // wxWidgets sends no wxEVT_COMBOBOX for a selection made by code, so the language check is
    // called by hand in case the reload changed the combo.
    OnLanguageChanged(empty);
}

void wxOptionsDLGBase::OnLanguageChanged(wxCommandEvent&)
{
    const std::wstring current = CurrentLanguage();
    // An empty text means there is no combo, no choice or no baseline to compare with, so nothing
    // is asked.
    if (current.empty() || m_initialLanguage.empty() || current == m_initialLanguage)
        return;
    if (!ApplyLanguage())
        return;
    const std::wstring text = snap::TranslateWith(snap::BoundLanguage(), L"_RestartApplication");
    const int answer =
        MessageBoxW(snap::GetWindowHandle(this), text.c_str(), ProductCaption().c_str(), MB_OKCANCEL);
    // The baseline moves whatever the answer. After a change from "English" to "German" and a
    // Cancel, choosing "German" again asks nothing, while going back to "English" asks anew. A
    // language that ApplyLanguage refuses leaves the baseline as it was.
    m_initialLanguage = current;
    if (answer == IDOK)
    {
        // PressOK does not save, so the controls must be saved before it.
        SaveAllControls();
        PressOK();
    }
}
