/*
 * Fills and saves an options page that picks an editing program for each image type, a preview
 * viewer and an overwrite-warning switch. Filling reads the ImageEditing children of the options,
 * finds the combo whose id is built from the type's name, gives it that type and its option path,
 * and lets it list the programs. Each combo keeps a current program, which follows the user's
 * choice, and a committed one, which saving renews and Cancel brings back; the options change only
 * on save. Program pairs and list entries must share positions, with the browse entry at 0.
 */
#include "ui/controls/ImageEditorPanel.h"

#include "ui/controls/OptionBinding.h"
#include "ui/controls/PanelLayout.h"

#include "capture/AddinPrograms.h"
#include "framework/OpenWithCommand.h"
#include "framework/OpenWithDlg.h"
#include "framework/OpenWithList.h"
#include "framework/ProgramInfo.h"
#include "framework/ProgramOptions.h"

#include "platform/com/ComUtil.h"
#include "platform/msxml/XmlDom.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/Path.h"

#include <algorithm>
#include <cwctype>

#include <wx/checkbox.h>
#include <wx/clntdata.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// The macro makes a factory that calls the class's default constructor, so these three classes
// must each keep one.
wxIMPLEMENT_DYNAMIC_CLASS(wxImageEditorComboBox, wxBaseComboBox);
wxIMPLEMENT_DYNAMIC_CLASS(wxImageEditorComboBoxXmlHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(wxImageEditorPanelXmlHandler, wxXmlResourceHandler);

namespace
{
constexpr const wchar_t* kEditingPath = L"//ToolOptions/ProgramOptions/ImageEditing";
constexpr const wchar_t* kViewerPath = L"//ToolOptions/HidedSection/VarnelPreviewExtViewer";
constexpr const wchar_t* kOverwriteWarningPath =
    L"//ToolOptions/HidedSection/ShowOwerwriteCapturesWarningDlg";

// Used for comparing names and for the file type; a program matched this way keeps the spelling of
// its list entry, and that spelling is what a later save writes.
std::wstring LowerCase(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

std::wstring UpperCase(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

// Resolves "." and ".." parts, so that "C:\App\..\Tools\v.exe" becomes "C:\Tools\v.exe".
// PathCanonicalizeW needs a buffer of MAX_PATH characters; when it fails, the path comes back
// unchanged.
std::wstring Canonical(const std::wstring& path)
{
    wchar_t out[MAX_PATH];
    return PathCanonicalizeW(out, path.c_str()) ? std::wstring(out) : path;
}
} // namespace

// ---- the program combo

wxImageEditorComboBox::wxImageEditorComboBox(wxWindow* parent, wxWindowID id, const std::wstring& path,
                                             const std::wstring& type, bool readOnly)
    : wxBaseComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                     readOnly ? wxCB_READONLY : 0, wxDefaultValidator, wxT("BaseComboBox")),
      optionPath(path), fileType(type), options(snap::BoundOptions()), languageManager(snap::BoundLanguage())
{
}

std::wstring wxImageEditorComboBox::GetBrowseText() const
{
    return snap::TranslateWith(languageManager, L"<Browse>");
}

// Adds only the pair. The caller must insert the list entry at the same position, or later lookups
// by position pick the wrong program.
void wxImageEditorComboBox::AddProgram(const std::wstring& description, const std::wstring& className)
{
    programs.emplace_back(description, className);
}

// The search starts after the browse pair, so 0 can mean "not found". The comparison is exact,
// unlike the one in SelectStored, which ignores case.
int wxImageEditorComboBox::FindProgramIndex(const std::wstring& className) const
{
    for (size_t i = 1; i < programs.size(); ++i)
        if (programs[i].second == className)
            return static_cast<int>(i);
    return 0;
}

// Unlike FindProgramIndex this includes the browse pair, so 0 is a real result and -1 means none.
// Of several pairs with the same description the first one wins.
int wxImageEditorComboBox::PairByDescription(const std::wstring& description) const
{
    for (size_t i = 0; i < programs.size(); ++i)
        if (programs[i].first == description)
            return static_cast<int>(i);
    return -1;
}

// Rebuilds pairs and entries together, then selects the stored program. Without a file type it
// does nothing, so SetFileType and SetOptionPath must come first.
void wxImageEditorComboBox::LoadPrograms()
{
    if (fileType.empty())
        return;
    QuietChange quiet(*this);
    Clear();
    programs.clear();
    // Clear has removed the unlisted program's entry too; with the flag left set, SelectStored
    // would try to rename an entry that is gone.
    m_unlistedShown = false;
    const COpenWithList list(CString(fileType.c_str()), FALSE);
    const std::wstring browse = GetBrowseText();
    // The browse pair uses its translated text as both description and class name, and takes
    // position 0, which the searches for a program skip.
    AddProgram(browse, browse);
    Insert(browse, 0);
    for (int i = 0; i < list.GetCount(); ++i)
    {
        // A program without a description gets neither pair nor entry, which keeps the two
        // sequences in step although the index in the source list runs ahead.
        const std::wstring description = list.GetDescription(i).str();
        if (description.empty())
            continue;
        AddProgram(description, list.GetClassName(i).str());
        Append(description);
    }
    SelectStored(snap::ReadValueText(options, optionPath));
}

// Makes the stored program current and committed, whether or not it is listed. The option itself
// is not written here, and the list is not read again.
void wxImageEditorComboBox::SelectStored(const std::wstring& stored)
{
    QuietChange quiet(*this);
    const std::wstring wanted = LowerCase(stored);
    int match = -1;
    for (size_t i = 1; i < programs.size() && match < 0; ++i)
        if (LowerCase(programs[i].second) == wanted)
            match = static_cast<int>(i);
    if (match > 0)
    {
        // An empty stored value that matches a listed program with an empty class name shows no
        // selection and leaves the current program empty.
        if (programs[match].second.empty())
        {
            currentDescription.clear();
            currentProgram.clear();
            SetSelection(-1);
        }
        else
            MakeCurrent(match);
    }
    else
    {
        // A program the type's list does not have: shown after the listed ones under its
        // friendly name, and written back as it was stored.
        const std::wstring name = FindFriendlyName(CString(stored.c_str())).str();
        // The unlisted program sits just past the pairs: with the browse pair and three programs
        // it is at position 4. A later call renames that entry instead of adding a second one.
        const int position = static_cast<int>(programs.size());
        if (m_unlistedShown)
            SetString(position, name);
        else
            Insert(name, position);
        m_unlistedShown = true;
        m_unlistedProgram = stored;
        SetSelection(position);
        currentDescription = name;
        currentProgram = stored;
    }
    Commit();
}

// Selects a position and takes over its program. Position 0, the browse entry, is selected without
// changing the current program, since it stands for none.
void wxImageEditorComboBox::MakeCurrent(int position)
{
    SetSelection(position);
    if (position > 0 && position < static_cast<int>(programs.size()))
    {
        currentDescription = programs[position].first;
        currentProgram = programs[position].second;
    }
    else if (m_unlistedShown && position == static_cast<int>(programs.size()))
    {
        currentDescription = GetString(position).ToStdWstring();
        currentProgram = m_unlistedProgram;
    }
}

// Records the state RevertProgram goes back to. Selection and program texts must be committed
// together, or a Cancel would show one program and save another.
void wxImageEditorComboBox::Commit()
{
    CommitSelection();
    m_committedDescription = currentDescription;
    m_committedProgram = currentProgram;
}

// Takes the program from the options again, dropping an unsaved choice; the list of programs stays
// as it was loaded.
void wxImageEditorComboBox::ReloadProgram()
{
    if (!fileType.empty())
        SelectStored(snap::ReadValueText(options, optionPath));
}

// Goes back to the last commit without reading the options. The texts are restored even when the
// selection has not moved, because the current program can change apart from it.
void wxImageEditorComboBox::RevertProgram()
{
    if (GetSelection() != GetCommittedSelection() || IsSelectionChanged())
        SetSelection(GetCommittedSelection());
    currentDescription = m_committedDescription;
    currentProgram = m_committedProgram;
}

// Writes the class name, not the description shown. Without options or a path nothing is written,
// but the choice still becomes the committed one.
void wxImageEditorComboBox::SaveProgram()
{
    if (options && !optionPath.empty())
        options->SetAttribute(optionPath.c_str(), L"Value", _variant_t(currentProgram.c_str()));
    Commit();
}

// Handles the unlisted entry first, then the listed programs, and last the browse entry or text
// that has no position of its own.
void wxImageEditorComboBox::OnSelectionChanged(wxCommandEvent& event)
{
    const std::wstring text = event.GetString().ToStdWstring();
    const int selection = GetSelection();
    const int pairs = static_cast<int>(programs.size());
    // Entries are told apart by position: the unlisted stored program may show the name of a
    // listed one, and choosing either must make that entry's own program current.
    if (m_unlistedShown && selection == pairs)
    {
        MakeCurrent(selection);
        return;
    }
    if (selection > 0 && selection < pairs)
    {
        currentDescription = programs[selection].first;
        currentProgram = programs[selection].second;
        m_selectionIndex = selection;
        return;
    }
    if (text == currentDescription)
        return;
    // Here the selection is usually 0 for the browse entry or -1 for text that is not a chosen
    // entry; such text counts only if it equals a known description.
    const int pair = selection == 0 ? 0 : PairByDescription(text);
    if (pair < 0)
        return;
    if (LowerCase(text) != LowerCase(GetBrowseText()))
    {
        MakeCurrent(pair);
        return;
    }
    // Only the browse text gets this far, so the chooser opens now.
    QuietChange quiet(*this);
    // Taken before the dialog opens, so that a cancelled choice can return to this entry; if it is
    // not above 0, the current description is looked up instead.
    const int previous = m_selectionIndex;
    OpenWithDlg chooser(fileType.c_str(), CWnd::FromHandle(snap::GetWindowHandle(this)),
                        snap::Translator(languageManager));
    int position = -1;
    if (chooser.DoModal() == IDOK)
    {
        ProgramEntry chosen;
        const std::wstring className = chooser.GetSelectedEntry(chosen) ? chosen.m_key.str() : std::wstring();
        const std::wstring name = FindFriendlyName(CString(className.c_str())).str();
        // An entry that already shows this friendly name is reused instead of added twice; the
        // program to be saved is still the class name chosen here.
        position = PairByDescription(name);
        if (position < 0)
        {
            // Before the unlisted program's entry, so that pair and list positions stay equal.
            AddProgram(name, className);
            // With 3 pairs and the unlisted entry at 3, the new pair gets position 3 and the
            // insertion moves the unlisted entry to 4, again the number of pairs.
            position = static_cast<int>(programs.size()) - 1;
            Insert(name, position);
        }
        currentDescription = name;
        currentProgram = className;
    }
    else if (previous > 0 && previous < static_cast<int>(GetCount()))
        position = previous;
    else
    {
        position = PairByDescription(currentDescription);
        if (position < 0)
            position = static_cast<int>(programs.size());
    }
    // The fallback to the number of pairs is valid only while an unlisted entry exists. With 4
    // pairs and 4 entries, position 4 is out of range and becomes "no selection".
    if (position >= static_cast<int>(GetCount()))
        position = -1;
    SetSelection(position);
}

// ---- the page

wxImageEditorPanel::wxImageEditorPanel(wxWindow* parent, wxWindowID id)
    : options(snap::BoundOptions()), languageManager(snap::BoundLanguage())
{
    // Until the page is filled editorCombos is empty, so Load and Save pass over the program
    // combos.
    snap::CreateLayoutPanel(*this, parent, id, "ID_IMAGE_EDITOR_PANEL");
    FillPageUnlessDelayed();
}

void wxImageEditorPanel::DoFillPage()
{
    if (!snap::FillPanelFromLayout(*this, L"OptionsImageEditorPanel.xrc", "ID_IMAGE_EDITOR_PANEL"))
        return;
    BuildCombos();
    // Must follow BuildCombos, which can hide controls and so change the space the others get.
    Layout();
}

// Deleting a wxWindow takes it off its parent's list of children, so the base class does not
// destroy these combos a second time.
wxImageEditorPanel::~wxImageEditorPanel()
{
    for (wxImageEditorComboBox* combo : editorCombos)
        delete combo;
    editorCombos.clear();
}

void wxImageEditorPanel::BuildCombos()
{
    std::vector<OptionEntryMap> children;
    // Without options, or when reading throws, the list stays empty and no combo is set up; the
    // viewer and the check box are still handled below.
    snap::Guarded([&] { children = options ? options->ReadChildValues(kEditingPath) : children; });
    editorCombos.clear();
    for (const OptionEntryMap& child : children)
        snap::Guarded(
            [&]
            {
                const auto name = child.find(CString(L"Name"));
                // This return ends the lambda, not the loop: an entry without a name, or without a
                // combo in the layout, is skipped and the next one is tried.
                if (name == child.end())
                    return;
                const std::wstring type = snap::TranslateWith(languageManager, name->second.str());
                std::wstring key;
                // A type ".png" gives the key "PNG", the control id "ID_PROGRAM_FOR_PNG_COMBO" and
                // the file type "png". The option path keeps the text with its dot.
                for (wchar_t c : type)
                    if (c != L'.')
                        key += c;
                key = UpperCase(key);
                const std::wstring id = L"ID_PROGRAM_FOR_" + key + L"_COMBO";
                auto* combo = dynamic_cast<wxImageEditorComboBox*>(FindWindow(wxXmlResource::GetXRCID(id)));
                if (!combo)
                    return;
                // The hidden text combo is not added to editorCombos, so Save leaves its stored
                // program as it is.
                if (id == L"ID_PROGRAM_FOR_TXT_COMBO" && !IsModiInstalled())
                {
                    combo->Hide();
                    if (wxWindow* label = FindWindow(XRCID("wxID_TXT_STATIC")))
                        label->Hide();
                    if (GetSizer())
                        GetSizer()->Fit(this);
                    return;
                }
                combo->SetFileType(LowerCase(key));
                combo->SetOptionPath(std::wstring(kEditingPath) + L"/ImageType[@Name = " +
                                     snap::XPathStringLiteral(type) + L"]");
                combo->LoadPrograms();
                // Added only after LoadPrograms has succeeded; a combo whose loading threw is not
                // saved, and its option keeps its value.
                editorCombos.push_back(combo);
            });
    snap::Guarded([this] { FillViewers(); });
    snap::Guarded(
        [this]
        {
            // The box shows the opposite of the option: a stored "show the warning" leaves it
            // unticked. Save turns the value round again.
            if (auto* check = snap::FindPageControl<wxCheckBox>(this, "ID_OWERWRITE_CAPTURES_CHECK"))
                check->SetValue(!snap::ReadOptionFlag(options, kOverwriteWarningPath));
        });
}

// Lists the viewers found for the program folder, or hides the combo and its label when there are
// none. Each entry carries its file path as client data, which the combo owns and deletes.
void wxImageEditorPanel::FillViewers()
{
    auto* viewers = snap::FindPageControl<wxComboBox>(this, "ID_PROGRAM_FOR_PREVIEW_COMBO");
    wxWindow* label = FindWindow(XRCID("wxID_PREVIEW_STATIC"));
    if (!viewers)
        return;
    const std::vector<CString> files = CollectAddinPrograms(CString(snap::PageProgramFolder().c_str()));
    viewers->Show(!files.empty());
    if (label)
        label->Show(!files.empty());
    if (files.empty())
        return;
    viewers->Clear();
    for (const CString& file : files)
        viewers->Append(wxString(GetAddinLabel(file).str()), new wxStringClientData(wxString(file.str())));
    SelectViewer();
}

// Finds the entry for the stored viewer by comparing full paths, and takes the first entry when
// none matches.
void wxImageEditorPanel::SelectViewer()
{
    auto* viewers = snap::FindPageControl<wxComboBox>(this, "ID_PROGRAM_FOR_PREVIEW_COMBO");
    if (!viewers || viewers->GetCount() == 0)
        return;
    const std::wstring stored = snap::ReadValueText(options, kViewerPath);
    // The stored path is relative to the program folder and is joined without a separator, so the
    // folder text must end in a backslash. "C:\App\" and ".\Addins\v.exe" give
    // "C:\App\Addins\v.exe".
    const std::wstring full = Canonical(snap::PageProgramFolder() + stored);
    int position = 0;
    for (unsigned int i = 0; i < viewers->GetCount(); ++i)
    {
        const auto* data = dynamic_cast<wxStringClientData*>(viewers->GetClientObject(i));
        if (data && data->GetData().ToStdWstring() == full)
        {
            position = static_cast<int>(i);
            break;
        }
    }
    viewers->SetSelection(position);
    // Kept for Load, which returns to this position on Cancel without comparing paths again.
    m_savedViewer = position;
}

// Runs each step under its own guard, so a failure with one program does not keep the others, the
// viewer or the check box from being saved.
void wxImageEditorPanel::Save()
{
    for (wxImageEditorComboBox* combo : editorCombos)
        snap::Guarded([combo] { combo->SaveProgram(); });
    snap::Guarded(
        [this]
        {
            auto* viewers = snap::FindPageControl<wxComboBox>(this, "ID_PROGRAM_FOR_PREVIEW_COMBO");
            const int selection = viewers ? viewers->GetSelection() : wxNOT_FOUND;
            if (selection == wxNOT_FOUND || !options)
                return;
            const auto* data = dynamic_cast<wxStringClientData*>(viewers->GetClientObject(selection));
            wchar_t relative[MAX_PATH];
            // No relative path exists between two drives, for example; the call then fails, and
            // both the option and the remembered position stay as they were.
            if (!data ||
                !PathRelativePathToW(relative, snap::PageProgramFolder().c_str(), FILE_ATTRIBUTE_DIRECTORY,
                                     data->GetData().wc_str(), FILE_ATTRIBUTE_NORMAL))
                return;
            options->SetAttribute(kViewerPath, L"Value", _variant_t(relative));
            m_savedViewer = selection;
        });
    snap::Guarded(
        [this]
        {
            if (auto* check = snap::FindPageControl<wxCheckBox>(this, "ID_OWERWRITE_CAPTURES_CHECK"))
                snap::WriteOptionFlag(options, kOverwriteWarningPath, !check->GetValue());
        });
}

// With reload, program combos and viewer are set from the options; without it they return to the
// last committed choice. The check box is read from the options either way.
void wxImageEditorPanel::Load(bool reload)
{
    for (wxImageEditorComboBox* combo : editorCombos)
        snap::Guarded(
            [combo, reload]
            {
                if (reload)
                    combo->ReloadProgram();
                else
                    combo->RevertProgram();
            });
    snap::Guarded(
        [this]
        {
            if (auto* check = snap::FindPageControl<wxCheckBox>(this, "ID_OWERWRITE_CAPTURES_CHECK"))
                check->SetValue(!snap::ReadOptionFlag(options, kOverwriteWarningPath));
        });
    // The viewer follows the options too: what a Cancel left or the defaults hold is what the
    // next OK writes.
    snap::Guarded(
        [this, reload]
        {
            auto* viewers = snap::FindPageControl<wxComboBox>(this, "ID_PROGRAM_FOR_PREVIEW_COMBO");
            if (!viewers || viewers->GetCount() == 0)
                return;
            if (reload)
                SelectViewer();
            else if (m_savedViewer >= 0 && m_savedViewer < static_cast<int>(viewers->GetCount()))
                viewers->SetSelection(m_savedViewer);
        });
}

// ---- creation from XRC

wxObject* wxImageEditorComboBoxXmlHandler::DoCreateResource()
{
    // A value containing the character 1 makes the combo read-only; a missing parameter leaves it
    // editable. Path and type start empty, so the combo lists nothing until BuildCombos sets them.
    const bool readOnly = GetParamValue(wxT("IsReadOnly")).Find(wxT('1')) != wxNOT_FOUND;
    return new wxImageEditorComboBox(m_parentAsWindow, GetID(), std::wstring(), std::wstring(), readOnly);
}

bool wxImageEditorComboBoxXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxImageEditorComboBox"));
}

wxObject* wxImageEditorPanelXmlHandler::DoCreateResource()
{
    return new wxImageEditorPanel(m_parentAsWindow, GetID());
}

bool wxImageEditorPanelXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxImageEditorPanel"));
}
