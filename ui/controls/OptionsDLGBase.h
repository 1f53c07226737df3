// The bases of the options dialogs.
//
// wxSimpleOptionsDLG walks every window inside the dialog and makes the option-bound
// controls save their values: a window counts when it is of one of the control classes
// (wxDinamicComboBox, wxDynamicCheckBox, wxBrowseComboBox, wxDynamicText, wxDynamicTable, or
// derived from one) and is a wxCustomControlBase. The walk goes through the child lists in
// order and handles a window's descendants before the window itself. At initialisation it
// translates the labels of the buttons "wxID_OK" and "wxID_CANCEL". OK saves every control
// first, then asks the validators and ends with wxID_OK; Cancel runs RefreshPages and ends
// with wxID_CANCEL. A SaveAllControls that returns false keeps the dialog open.
//
// wxOptionsDLGBase adds the loading walk, the button "ID_RESTOREDEFAULT" (after a Yes to
// "OverwriteOptions" the shipped options replace the user's and every control reloads) and
// the language combo "ID_LANG_COMBO": a language other than the one at initialisation asks
// "_RestartApplication"; OK there saves every control and ends the dialog with 1000, the
// code for a restart. The questions go through MessageBoxW (its answer hook in tests).
//
// The subclass loads its layout into the dialog and overrides the hooks. Runs modally on
// the GUI thread.
#pragma once

#include "platform/win32/display/Window.h"

#include <string>
#include <vector>

#include <wx/dialog.h>

class CLWApp;

class wxSimpleOptionsDLG : public wxDialog
{
public:
    static constexpr int kRestartResult = 1000;

    wxSimpleOptionsDLG();

    // GTK's tool tips are native and need no mouse moves relayed: true.
    virtual bool RelayToolTipMessage(MSG* msg);
    // Called before the dialog is cancelled; nothing here.
    virtual void RefreshPages() {}
    // SaveControls on the dialog; true.
    virtual bool SaveAllControls();
    virtual void SaveControls(wxWindow* window);

    // Whether the walk applies to window.
    bool IsBoundControl(wxWindow* window) const;

protected:
    enum class WalkOperation
    {
        Save,
        Load
    };
    void Walk(wxWindow* window, WalkOperation operation);

    virtual void OnInitDialog(wxInitDialogEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // What wx 2.6's wxDialog::OnOK did: when the validators accept and the data transfer
    // succeeds, the dialog ends with wxID_OK. True when it ended.
    bool AcceptDialog();

    std::vector<wxClassInfo*> m_controlClasses;
};

class wxOptionsDLGBase : public wxSimpleOptionsDLG
{
public:
    // app: whose shipped options a restore brings back and whose name the questions carry;
    // without one a restore only reloads the controls.
    explicit wxOptionsDLGBase(CLWApp* app);

    // LoadControls on the dialog.
    virtual void LoadAllControls();
    // Ends the dialog as OK does, then makes ShowModal return 1000.
    virtual void PressOK();
    // Whether the newly chosen language may be used; true here.
    virtual bool ApplyLanguage() { return true; }
    virtual void LoadControls(wxWindow* window);

    const std::wstring& GetInitialLanguage() const { return m_initialLanguage; }
    void SetInitialLanguage(const std::wstring& language) { m_initialLanguage = language; }

protected:
    void OnInitDialog(wxInitDialogEvent& event) override;
    void OnRestoreDefault(wxCommandEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);
    // The language combo's text; empty without the combo.
    std::wstring CurrentLanguage();
    // The product name for the questions' title; empty without an application.
    std::wstring ProductCaption() const;

    std::wstring m_initialLanguage;

private:
    CLWApp* m_app;
};
