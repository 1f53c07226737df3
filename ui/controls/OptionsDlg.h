// wxOptionsDlg: the program's options dialog, made once at start-up with the toolbar window
// as its parent and shown modally by the application's options command many times.
//
// "OptionsDlg.xrc" holds the dialog "ID_OPTIONS_DLG": the notebook ID_OPTIONS_NOTEBOOK with the
// general page (its controls are the dialog's own) and the pages ID_IMAGE_CAPTURE_CONTROL,
// ID_COLOR_CAPTURE_CONTROL, ID_IMAGE_EDITOR_CONTROL and ID_KEYBOARD_SHORTCUTS_CONTROL, made by
// their XRC handlers while the layout loads. The keyboard page is looked up at construction;
// the others when their tab is first selected, and only a page looked up is reloaded and saved.
// The general and keyboard pages are filled at construction; the other three pages are made
// empty then and filled from the options when the dialog is first shown (or a page is looked
// up before that), so that start-up does not wait for them; the dialog is then fitted to its
// filled pages before it appears.
//
// General page: ID_LANG_COMBO and ID_SAVETO_COMBO (bound combos, paths from the layout); the
// radio buttons of "ToolbarButtons" (0 large, 1 small; another value checks neither, and is
// saved as 1 unless large is checked); the checks "AddProgrammToStartup", "PlaySound",
// "Cursor" (1 when checked) and the hidden section's "ReduceImageSizeDlg" and
// "ShowEditWarningDlg", which are suppression flags: checked when the question is asked
// (value 0), written inverted. Values are written as 32-bit integers.
//
// OK saves the general page, then each page looked up (each in its own guard), then the
// options file. Cancel hides the dialog and brings every control back to the stored values
// (the defaults, after a restore during this showing) and drops the hot-key fields' test
// registrations. A restore of defaults reloads the application's editors, saves the options
// and reloads every control through its own load. A language whose locale cannot be set up
// here is undone at once: the entry showing the language kept by the base is selected again.
// Each showing reloads the keyboard and image-editor pages and both suppression checks. F1
// (or a help event) shows help context 200 + the tab's index.
//
// The constructor checks that the dialog's layout and the layouts of its pages can be read
// before it loads any; when one cannot, the dialog has no window and GetMissingLayout names
// the file: such a dialog must not be shown. GUI thread only.
#pragma once

#include "ui/controls/OptionsDLGBase.h"

#include <string>

#include <wx/bookctrl.h>

class CProgramOptions;
class wxColorCapturePanel;
class wxDinamicComboBox;
class wxImageCapturePanel;
class CCaptureToolApp;
class wxImageEditorPanel;
class wxKeyboardShortcutsPanel;

class wxOptionsDlg : public wxOptionsDLGBase
{
public:
    static constexpr int kHelpContext = 200;

    // app: the application whose options, image editors and help the dialog serves.
    wxOptionsDlg(wxWindow* parent, CCaptureToolApp& app);
    ~wxOptionsDlg() override;

    bool Show(bool show = true) override;
    bool SaveAllControls() override;
    void RefreshPages() override;
    void LoadAllControls() override;
    bool ApplyLanguage() override;

    // The layout file that could not be read; empty when the dialog has its window.
    const std::wstring& GetMissingLayout() const { return m_missingLayout; }
    // The tabs' width: per page its label with the dialog's font, + the image's width + 5
    // when it has one, + 20.
    int GetNotebookWidth() const;
    // The help context of the selected tab.
    int GetHelpContext() const;

    wxImageCapturePanel* GetImageCapturePage() const { return imageCapturePage; }
    wxColorCapturePanel* GetColorCapturePage() const { return colorCapturePage; }
    wxImageEditorPanel* GetImageEditorPage() const { return imageEditorPage; }
    wxKeyboardShortcutsPanel* GetKeyboardShortcutsPage() const { return keyboardShortcutsPage; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void InitProgramOptions();
    void LoadProgramOptions(bool reload);
    void SaveProgramOptions();
    void LoadPages(bool reload);
    // Sets the check boxes and radio buttons of the general page from the options; the edit
    // warning's check only with editWarning.
    void LoadChecks(bool editWarning);
    void FindImageCapturePage();
    void FindColorCapturePage();
    void FindImageEditorPage();
    void FindKeyboardShortcutsPage();
    // Fills the pages made empty at construction and fits the dialog to them, once.
    void FillPages();

    void OnShow(wxShowEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnHelp(wxHelpEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void ShowHelp();
    // Grows the dialog to the size its pages and tabs need.
    void FitToPages();

    CCaptureToolApp& m_app;
    wxImageCapturePanel* imageCapturePage = nullptr;
    wxColorCapturePanel* colorCapturePage = nullptr;
    wxImageEditorPanel* imageEditorPage = nullptr;
    wxKeyboardShortcutsPanel* keyboardShortcutsPage = nullptr;
    CProgramOptions* options = nullptr;
    wxDinamicComboBox* languageCombo = nullptr;
    wxDinamicComboBox* saveToCombo = nullptr;
    bool reloaded = false;
    bool m_pagesFilled = false;
    std::wstring m_missingLayout;
};
