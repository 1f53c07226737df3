// The image-editor page of the options dialog and its program combo.
//
// wxImageEditorComboBox: the program that opens one file type's captures for editing. Its
// entries are the programs the classes root registers for the type (COpenWithList), after a
// first entry "<Browse>" (translated) that runs the Open-With chooser. The option (the node
// "ImageType" of the type under "//ToolOptions/ProgramOptions/ImageEditing") stores the
// chosen program's registry class as text. A stored class that no listed program has stays:
// it is shown as the last entry under its friendly name and written back unchanged. A stored
// class that differs from a listed one only in case selects that program, and saving writes
// the registered form. Entries are told apart by their position (the unlisted program may
// show a listed one's name); a program chosen in the chooser that is not listed yet goes
// before the unlisted entry, so each listed entry's position is that of its program. The
// binding slots of wxCustomControlBase do nothing: the page loads and saves the combo.
//
// wxImageEditorPanel: one such combo per file type of the options list (layout ids
// "ID_PROGRAM_FOR_" + the type without dots, upper-cased, + "_COMBO"; a type the layout has no
// combo for is skipped, and the text row is hidden without text recognition), the external
// viewer (one of the add-in programs, stored as a path relative to the program folder, "./"
// first, in "//ToolOptions/HidedSection/VarnelPreviewExtViewer") and the overwrite warning's
// check box (checked = warn; "ShowOwerwriteCapturesWarningDlg" is 1 when suppressed).
//
// The dialog calls Load(false) each time it is shown and on Cancel, Load(true) after the
// shipped defaults replaced the user's options, and Save on OK. Load brings back what each
// combo saves (its shown entry and its current program) and the external viewer too: a
// revert shows and saves what was last saved, a reload what the options now hold. Every
// operation runs under a catch-all guard: a failure ends it and keeps what it has done.
// GUI thread only.
#pragma once

#include "ui/controls/BaseComboBox.h"
#include "ui/controls/PanelLayout.h"

#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

class CLanguageManager;
class CProgramOptions;

class wxImageEditorComboBox : public wxBaseComboBox
{
public:
    wxImageEditorComboBox() = default;
    wxImageEditorComboBox(wxWindow* parent, wxWindowID id, const std::wstring& optionPath,
                          const std::wstring& fileType, bool readOnly);

    const std::wstring& GetCurrentDescription() const { return currentDescription; }
    void SetCurrentDescription(const std::wstring& text) { currentDescription = text; }
    const std::wstring& GetCurrentProgram() const { return currentProgram; }
    void SetCurrentProgram(const std::wstring& text) { currentProgram = text; }
    const std::wstring& GetOptionPath() const { return optionPath; }
    void SetOptionPath(const std::wstring& path) { optionPath = path; }
    // The type without dots, lower case ("bmp").
    const std::wstring& GetFileType() const { return fileType; }
    void SetFileType(const std::wstring& type) { fileType = type; }

    // Lists "<Browse>" and the type's programs and selects the stored one (nothing without a
    // file type).
    void LoadPrograms();
    // Selects the stored program again among the entries listed (no new scan): the entry of
    // the program whose class matches the stored text without regard to case, else the entry
    // that shows an unlisted stored program (added when missing). The current program follows.
    void ReloadProgram();
    // Selects the committed entry again, and its program becomes the current one.
    void RevertProgram();
    // Writes currentProgram as text at the option path; the selection becomes committed.
    void SaveProgram();
    // The first listed program whose class is exactly className; 0 ("<Browse>") when none.
    int FindProgramIndex(const std::wstring& className) const;
    std::wstring GetBrowseText() const;
    void AddProgram(const std::wstring& description, const std::wstring& className);
    const std::vector<std::pair<std::wstring, std::wstring>>& GetPrograms() const { return programs; }

    // The user's selection (the base routes it here): "<Browse>" runs the chooser; a program
    // entry becomes current. Not passed on.
    void OnSelectionChanged(wxCommandEvent& event) override;
    void SaveValue() override {}
    void LoadValue() override {}

private:
    // Selects by the stored text: the listed program matched without case, else the unlisted
    // entry (added when there is none yet).
    void SelectStored(const std::wstring& stored);
    int PairByDescription(const std::wstring& description) const;
    // Selects the position; a program entry, or the unlisted one, becomes current.
    void MakeCurrent(int position);
    // The selection and the current program become the committed ones.
    void Commit();

    std::wstring currentDescription;
    std::wstring currentProgram;
    // (description, class) per entry in list order; pair 0 is "<Browse>".
    std::vector<std::pair<std::wstring, std::wstring>> programs;
    std::wstring optionPath;
    std::wstring fileType;
    CProgramOptions* options = nullptr;
    CLanguageManager* languageManager = nullptr;
    // The entry after the last pair shows a stored program that the list lacks.
    bool m_unlistedShown = false;
    std::wstring m_unlistedProgram;
    std::wstring m_committedDescription;
    std::wstring m_committedProgram;

    wxDECLARE_DYNAMIC_CLASS(wxImageEditorComboBox);
};

class wxImageEditorPanel : public wxPanel, public snap::DelayedPage
{
public:
    wxImageEditorPanel() = default;
    // Loads "wxWidgets/OptionsImageEditorPanel.xrc" of the program folder and makes this
    // panel from "ID_IMAGE_EDITOR_PANEL"; without the file the panel stays empty. Made while a
    // snap::PageFillDelay is alive, the panel stays empty until its FillPage: its lists are
    // then those of that moment.
    wxImageEditorPanel(wxWindow* parent, wxWindowID id);
    ~wxImageEditorPanel() override;

    // The first fill: the programs of every listed type, the add-ins, the check box.
    void BuildCombos();
    void Load(bool reload);
    void Save();

    const std::vector<wxImageEditorComboBox*>& GetEditorCombos() const { return editorCombos; }

private:
    void DoFillPage() override;
    // Lists the add-ins (hidden without any) and selects the stored one.
    void FillViewers();
    // Selects the add-in whose full path is the stored viewer's, else the first.
    void SelectViewer();

    CProgramOptions* options = nullptr;
    CLanguageManager* languageManager = nullptr;
    std::vector<wxImageEditorComboBox*> editorCombos;
    // The viewer entry last loaded or saved.
    int m_savedViewer = -1;
};

// XRC object class "wxImageEditorComboBox": read-only when "IsReadOnly" holds a "1"; made
// with no option path and no file type (the page sets them).
class wxImageEditorComboBoxXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxImageEditorComboBoxXmlHandler);
};

// XRC object class "wxImageEditorPanel": no properties.
class wxImageEditorPanelXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxImageEditorPanelXmlHandler);
};
