/*
 * Fills combo boxes from an options list and turns the shown text back into the value to store.
 * LoadItems rebuilds the list and a map of records keyed by stored value, then calls the virtual
 * ReadValue, which finds the record of the stored value and selects its text. Saving goes the
 * other way: the shown text is looked up in the same map and its key is written. In the prompt and
 * browse combos a value without a record travels through a posted event to SelectPrompt, which
 * adds it to the list after the current load or selection event is done.
 */
#include "ui/controls/DinamicComboBox.h"

#include "ui/controls/BrowseDialog.h"
#include "ui/controls/OptionBinding.h"

#include "framework/LanguageManager.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/headless/Locale.h"

wxDEFINE_EVENT(wxEVT_COMBO_PROMPT, wxCommandEvent);

// Creation by class name runs the default constructors, which leave ControlXPath empty, so such a
// combo stays unbound until a path is set.
wxIMPLEMENT_DYNAMIC_CLASS(wxDinamicComboBox, wxBaseComboBox);
wxIMPLEMENT_DYNAMIC_CLASS(wxComboBoxWithPrompt, wxDinamicComboBox);
wxIMPLEMENT_DYNAMIC_CLASS(wxBrowseComboBox, wxComboBoxWithPrompt);
wxIMPLEMENT_DYNAMIC_CLASS(wxDinamicComboBoxXmlHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(wxBrowseComboBoxXmlHandler, wxXmlResourceHandler);

// clang-format off
wxBEGIN_EVENT_TABLE(wxComboBoxWithPrompt, wxDinamicComboBox)
    EVT_COMMAND(wxID_ANY, wxEVT_COMBO_PROMPT, wxComboBoxWithPrompt::DispatchPrompt)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace
{
    // Reports a missing attribute through found, because an attribute that is present but empty
    // gives the same empty string.
    std::wstring Attribute(const OptionEntryMap& entry, const wchar_t* name, bool& found)
    {
        const auto it = entry.find(CString(name));
        found = it != entry.end();
        return found ? std::wstring(static_cast<const wchar_t*>(it->second)) : std::wstring();
    }
} // namespace

// A virtual call made here reaches this class's ReadValue, not an override. Derived classes
// therefore pass an empty path, which skips the load, and load in their own constructors.
wxDinamicComboBox::wxDinamicComboBox(wxWindow* parent, wxWindowID id, const std::wstring& optionPath,
                                     bool readOnly, const wxSize& size)
    : wxBaseComboBox(parent, id, wxEmptyString, wxDefaultPosition, size, 0, nullptr,
                     readOnly ? wxCB_READONLY : 0, wxDefaultValidator, wxT("BaseComboBox"))
{
    SetSize(size);
    // Both pointers must be set before LoadItems, which reads the entries through one and
    // translates their names with the other.
    m_options = snap::BoundOptions();
    m_language = snap::BoundLanguage();
    ControlXPath = optionPath;
    if (!ControlXPath.empty())
        LoadItems(true);
}

void wxDinamicComboBox::LoadItems(bool loadValue)
{
    if (ControlXPath.empty())
        return;
    QuietChange quiet(*this);
    Clear();
    const std::vector<OptionEntryMap> children =
        m_options ? m_options->ReadChildValues(ControlXPath.c_str()) : std::vector<OptionEntryMap>();
    // Counts listed entries, not children, so an entry skipped for lack of a Name or Value leaves
    // no gap in the insert positions.
    unsigned int inserted = 0;
    for (const OptionEntryMap& child : children)
    {
        bool hasName = false, hasValue = false;
        const std::wstring name = Attribute(child, L"Name", hasName);
        if (!hasName)
            continue;
        const std::wstring text = snap::TranslateWith(m_language, name);
        const std::wstring value = Attribute(child, L"Value", hasValue);
        if (!hasValue)
            continue;
        // emplace keeps the first record when a Value repeats. With fixed items the records stay
        // as they were and just the visible list is refilled.
        if (!m_fixedItems)
            m_values.emplace(value, ComboItemRecord{value, name, text});
        Insert(wxString(text), inserted++);
    }
    if (loadValue)
        ReadValue();
    // Must follow ReadValue, so that the committed selection is the one just loaded.
    CommitSelection();
}

// Goes from value to record to text to list index, because the map is sorted by value while the
// list keeps the order of the options file. If "b" (Beta) is listed before "a" (Alpha), the value
// "a" selects index 1. The text search is case-sensitive.
bool wxDinamicComboBox::SelectRecordOf(const std::wstring& value)
{
    const auto found = m_values.find(value);
    if (found == m_values.end())
        return false;
    SetSelection(FindString(wxString(found->second.Text), true));
    return true;
}

void wxDinamicComboBox::ReadValue()
{
    const std::wstring value = snap::ReadValueText(m_options, ControlXPath);
    if (SelectRecordOf(value))
        return;
    QuietChange quiet(*this);
    if (HasFlag(wxCB_READONLY))
        SetSelection(FindString(wxString(value), true));
    else
    {
        // The qualified call bypasses the overrides of this class family. ChangeValue then sets
        // the text without sending a text event.
        wxComboBox::SetSelection(wxNOT_FOUND);
        ChangeValue(wxString(value));
        m_selectionIndex = -1;
    }
}

void wxDinamicComboBox::SaveValue()
{
    SaveValueTo(ControlXPath);
}

void wxDinamicComboBox::SaveValueTo(const std::wstring& path)
{
    if (path.empty())
        return;
    // Without options nothing is written, but the committed selection still moves to the current
    // one.
    if (m_options)
        m_options->SetAttribute(path.c_str(), L"Value", _variant_t(GetSelectedValue().c_str()));
    m_committedSelection = GetSelection();
}

void wxDinamicComboBox::Clear()
{
    QuietChange quiet(*this);
    wxBaseComboBox::Clear();
    if (!m_fixedItems)
        m_values.clear();
}

std::wstring wxDinamicComboBox::GetSelectedValue() const
{
    return FindValueByText(GetValue().ToStdWstring());
}

// Searches in value order, so if "1" and "2" both show "On", the result is "1". A typed "Custom"
// without a record comes back as "Custom" and is stored like that.
std::wstring wxDinamicComboBox::FindValueByText(const std::wstring& text) const
{
    for (const auto& [value, record] : m_values)
        if (record.Text == text)
            return value;
    return text;
}

ComboItemRecord wxDinamicComboBox::GetItemRecord(const std::wstring& text) const
{
    const std::wstring wanted = text.empty() ? GetValue().ToStdWstring() : text;
    for (const auto& entry : m_values)
        if (entry.second.Text == wanted)
            return entry.second;
    return ComboItemRecord{};
}

void wxDinamicComboBox::SetFixedItems(bool fixed)
{
    if (fixed)
        m_rememberedIndex = GetSelection();
    m_fixedItems = fixed;
}

bool wxDinamicComboBox::RestoreItems()
{
    QuietChange quiet(*this);
    wxBaseComboBox::Clear();
    unsigned int position = 0;
    for (const auto& entry : m_values)
        Insert(wxString(entry.second.Text), position++);
    // The cast keeps the comparison signed: a remembered -1 passes and clears the selection, where
    // an unsigned comparison would reject it. With three records, 2 is selected and 3 is ignored.
    if (m_rememberedIndex < int(m_values.size()))
        SetSelection(m_rememberedIndex);
    return true;
}

wxComboBoxWithPrompt::wxComboBoxWithPrompt(wxWindow* parent, wxWindowID id, const std::wstring& optionPath)
    : wxDinamicComboBox(parent, id, std::wstring(), true, wxDefaultSize)
{
    // Set only now, so that loading runs with this class's ReadValue.
    ControlXPath = optionPath;
    if (!ControlXPath.empty())
        LoadItems(true);
}

// An empty stored value without a record also posts a prompt; SelectPrompt then adds nothing and
// just reselects the selection index.
void wxComboBoxWithPrompt::ReadValue()
{
    const std::wstring value = snap::ReadValueText(m_options, ControlXPath);
    if (!SelectRecordOf(value))
        PostPrompt(value);
}

void wxComboBoxWithPrompt::PostPrompt(const std::wstring& text)
{
    wxCommandEvent prompt(wxEVT_COMBO_PROMPT, 0);
    prompt.SetString(wxString(text));
    prompt.SetEventObject(this);
    // The queue keeps its own copy of the event, so the local one may go out of scope here.
    GetEventHandler()->AddPendingEvent(prompt);
}

void wxComboBoxWithPrompt::OnSelectionChanged(wxCommandEvent& event)
{
    event.Skip();
}

void wxComboBoxWithPrompt::OnTextChanged(wxCommandEvent& event)
{
    event.Skip();
}

void wxComboBoxWithPrompt::SelectPrompt(wxCommandEvent& event)
{
    const std::wstring text = event.GetString().ToStdWstring();
    QuietChange quiet(*this);
    if (!text.empty())
    {
        // The record's Value is empty, but its key is the text, and FindValueByText returns the
        // key, so saving writes the text. With fixed items no record is added and the lookup falls
        // back to the same text.
        if (!m_fixedItems)
            m_values.emplace(text, ComboItemRecord{std::wstring(), text, text});
        Insert(wxString(text), 0);
        // What a read-only combo's SetValue does with a listed text: select it.
        SetSelection(0);
    }
    SetSelection(m_selectionIndex);
}

wxBrowseComboBox::wxBrowseComboBox(wxWindow* parent, wxWindowID id, const std::wstring& optionPath)
    : wxComboBoxWithPrompt(parent, id, std::wstring())
{
    ControlXPath = optionPath;
    if (!ControlXPath.empty())
        LoadItems(true);
}

void wxBrowseComboBox::OnSelectionChanged(wxCommandEvent& event)
{
    // The list holds translated names, so the entry is recognised by the same translation rather
    // than by the raw "<Browse>".
    const std::wstring browse = snap::TranslateWith(m_language, L"<Browse>");
    if (event.GetString().ToStdWstring() != browse)
    {
        event.Skip();
        return;
    }
    // Only the program moves the selection index of this class, so it names the entry
    // selected last by loading or browsing, not the one the user just left.
    const std::wstring current = m_selectionIndex >= 0 && m_selectionIndex < int(GetCount())
                                     ? GetString(m_selectionIndex).ToStdWstring()
                                     : std::wstring();
    // The title speaks the user's own language, not the program's.
    std::wstring title = L"SelectFolder";
    if (m_language)
    {
        const CString translated =
            m_language->TranslateForLanguage(GetUserDefaultUILanguage(), L"SelectFolder", true);
        if (!translated.IsEmpty())
            title = static_cast<const wchar_t*>(translated);
    }
    wxBrowseDialog dialog(this, wxString(title), wxString(current), wxDD_DEFAULT_STYLE, wxDefaultPosition,
                          wxDefaultSize, wxT("wxDirCtrl"));
    if (dialog.ShowModal() == wxID_OK)
    {
        // "/data/in" becomes "/data/in/", while a path already ending in "/" is kept.
        std::wstring folder = dialog.GetPath().ToStdWstring();
        if (folder.empty() || folder.back() != L'/')
            folder += L'/';
        // Deselects "<Browse>" at once, so that it is not the current choice while the posted
        // folder waits to be added.
        SetSelection(-1);
        PostPrompt(folder);
    }
    else
        PostPrompt(std::wstring());
}

wxDinamicComboBoxXmlHandler::wxDinamicComboBoxXmlHandler() = default;

wxObject* wxDinamicComboBoxXmlHandler::DoCreateResource()
{
    // Looks for a "1" anywhere in the text: "1" and "10" give a read-only combo, "true" an
    // editable one.
    const bool readOnly = Text(wxT("IsReadOnly")).find(L'1') != std::wstring::npos;
    auto* combo = new wxDinamicComboBox(m_parentAsWindow, GetID(), Text(wxT("ControlXPath")), readOnly,
                                        GetSize(wxT("size")));
    SetupBound(combo);
    return combo;
}

bool wxDinamicComboBoxXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxDinamicComboBox"));
}

wxBrowseComboBoxXmlHandler::wxBrowseComboBoxXmlHandler() = default;

wxObject* wxBrowseComboBoxXmlHandler::DoCreateResource()
{
    auto* combo = new wxBrowseComboBox(m_parentAsWindow, GetID(), Text(wxT("ControlXPath")));
    // The constructor takes no size, so the resource's size is applied afterwards.
    combo->SetSize(GetSize(wxT("size")));
    SetupBound(combo);
    return combo;
}

bool wxBrowseComboBoxXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxBrowseComboBox"));
}
