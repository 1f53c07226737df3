/*
 * Binds wx controls to entries of the options document, so that a check box, a text field and a
 * list each know the XPath of their own setting. A handler reads the layout's parameters and
 * constructs the control; a bound control's constructor stores the path and loads the value at
 * once, and saving later goes back through the same path. No control caches what is stored: the
 * options object is fetched again at each load and save, so it must be bound before construction
 * for a control to start with its stored value.
 */
#include "ui/controls/DynamicControls.h"

#include "ui/controls/OptionBinding.h"

#include "framework/ProgramOptions.h"
#include "platform/msxml/XmlDom.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicCheckBox, wxCheckBox);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicText, wxTextCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicStaticText, wxStaticText);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicTable, wxListCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicTableHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicCheckBoxHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicTextHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicStaticTextHandler, wxXmlResourceHandler);

wxDynamicCheckBox::wxDynamicCheckBox(wxWindow* parent, wxWindowID id, const wxString& label,
                                     const wxSize& size, const std::wstring& optionPath)
    : wxCheckBox(parent, id, label, wxDefaultPosition, size, 0, wxDefaultValidator, wxT("check"))
{
    // LoadValue returns at once on an empty path, so the path has to be stored before the call
    // below.
    ControlXPath = optionPath;
    const std::wstring translated = snap::TranslateWith(snap::BoundLanguage(), label.ToStdWstring());
    if (!translated.empty())
        SetLabel(wxString(translated));
    LoadValue();
}

void wxDynamicCheckBox::LoadValue()
{
    CProgramOptions* options = snap::BoundOptions();
    if (ControlXPath.empty() || !options)
        return;
    bool checked = false;
    try
    {
        // An exception from the read or from the conversion to bool ends in an unchecked box, not
        // in the box keeping its earlier state.
        checked = static_cast<bool>(options->GetAttribute(ControlXPath.c_str(), L"Value"));
    }
    catch (...)
    {
        checked = false;
    }
    SetValue(checked);
}

void wxDynamicCheckBox::SaveValue()
{
    CProgramOptions* options = snap::BoundOptions();
    if (ControlXPath.empty() || !options)
        return;
    // The conditional makes the value an int; passing the bool itself would build a VT_BOOL
    // variant, whose true is -1 and not 1.
    options->SetAttribute(ControlXPath.c_str(), L"Value", _variant_t(GetValue() ? 1 : 0));
}

wxDynamicText::wxDynamicText(wxWindow* parent, wxWindowID id, const wxString& text,
                             const std::wstring& optionPath, const wxValidator& validator, long style,
                             const wxSize& size)
    : wxTextCtrl(parent, id, text, wxDefaultPosition, size, style, validator, wxT("text"))
{
    ControlXPath = optionPath;
    // With a path set, the loaded text replaces the text argument even when it is empty; without a
    // path the argument stays in the field.
    LoadValue();
}

void wxDynamicText::LoadValue()
{
    if (ControlXPath.empty())
        return;
    const std::wstring text = snap::ReadValueText(snap::BoundOptions(), ControlXPath);
    ChangeValue(wxEmptyString);
    AppendText(wxString(text));
}

void wxDynamicText::SaveValue()
{
    CProgramOptions* options = snap::BoundOptions();
    if (ControlXPath.empty() || !options)
        return;
    if (wxValidator* validator = GetValidator())
        if (!validator->Validate(GetParent()))
            return;
    options->SetAttribute(ControlXPath.c_str(), L"Value", _variant_t(GetValue().wc_str()));
}

wxDynamicStaticText::wxDynamicStaticText(wxWindow* parent, wxWindowID id, const wxString& label,
                                         const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
    : wxStaticText(parent, id, label, pos, size, style, name)
{
    SetLabel(wxString(snap::TranslateWith(snap::BoundLanguage(), label.ToStdWstring())));
}

namespace
{
// Collects the child elements in document order and skips text and comment nodes, so an index into
// the result counts elements only. The table relies on that: the position is the list column, or
// the row within a column.
std::vector<MSXML2::IXMLDOMNodePtr> ElementChildren(const MSXML2::IXMLDOMNodePtr& node)
{
    std::vector<MSXML2::IXMLDOMNodePtr> elements;
    const MSXML2::IXMLDOMNodeListPtr children = node->GetchildNodes();
    for (long i = 0; i < children->Getlength(); ++i)
        if (MSXML2::IXMLDOMNodePtr child = children->Getitem(i); child->GetnodeType() == MSXML2::NODE_ELEMENT)
            elements.push_back(child);
    return elements;
}

// The column elements below the node at path, when they make a grid of columns columns:
// all of equal length. Empty otherwise.
std::vector<MSXML2::IXMLDOMNodePtr> StoredColumns(CProgramOptions* options, const std::wstring& path,
                                                  int columns)
{
    // A count of zero has to be refused here: a node without child elements would match it, and
    // found.front() below would then read an empty vector.
    if (!options || path.empty() || columns <= 0)
        return {};
    try
    {
        const MSXML2::IXMLDOMDocumentPtr document = options->GetDocument();
        const MSXML2::IXMLDOMNodePtr node = document ? document->selectSingleNode(path.c_str()) : nullptr;
        if (!node)
            return {};
        std::vector<MSXML2::IXMLDOMNodePtr> found = ElementChildren(node);
        if (found.size() != static_cast<size_t>(columns))
            return {};
        // The first column sets the row count for the rest: stored columns of 3 and 3 cells pass,
        // 3 and 2 give an empty result.
        const size_t rows = ElementChildren(found.front()).size();
        for (const MSXML2::IXMLDOMNodePtr& column : found)
            if (ElementChildren(column).size() != rows)
                return {};
        return found;
    }
    catch (const _com_error&)
    {
        return {};
    }
}
} // namespace

wxDynamicTable::wxDynamicTable(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               const std::wstring& optionPath, const std::vector<std::wstring>& columnNames)
    : wxListCtrl(parent, id, pos, size, wxLC_REPORT, wxDefaultValidator, wxT("listCtrl"))
{
    ControlXPath = optionPath;
    // The columns must exist before LoadValue runs, because a stored grid is accepted only when
    // its number of column elements equals GetColumnCount(). With three names and two stored
    // columns the list stays empty.
    for (const std::wstring& name : columnNames)
        AppendColumn(wxString(snap::TranslateWith(snap::BoundLanguage(), name)), wxLIST_FORMAT_LEFT,
                     wxLIST_AUTOSIZE_USEHEADER);
    LoadValue();
}

void wxDynamicTable::LoadValue()
{
    if (ControlXPath.empty())
        return;
    // The rows go first, so a grid refused below leaves an empty list and not the rows of an
    // earlier load.
    DeleteAllItems();
    const std::vector<MSXML2::IXMLDOMNodePtr> columns =
        StoredColumns(snap::BoundOptions(), ControlXPath, GetColumnCount());
    if (columns.empty())
        return;
    // Indexed as cells[column][row]. StoredColumns has ensured at least one column and equal
    // lengths, so front() gives the row count for all of them.
    std::vector<std::vector<MSXML2::IXMLDOMNodePtr>> cells;
    for (const MSXML2::IXMLDOMNodePtr& column : columns)
        cells.push_back(ElementChildren(column));
    for (size_t row = 0; row < cells.front().size(); ++row)
    {
        const long item = InsertItem(static_cast<long>(row), wxEmptyString);
        for (size_t column = 0; column < cells.size(); ++column)
        {
            const MSXML2::IXMLDOMNamedNodeMapPtr attributes = cells[column][row]->Getattributes();
            const MSXML2::IXMLDOMNodePtr value = attributes ? attributes->getNamedItem(L"Value") : nullptr;
            SetItem(item, static_cast<int>(column),
                    value ? wxString(std::wstring(value->Gettext().view())) : wxString());
        }
    }
}

void wxDynamicTable::SaveValue()
{
    CProgramOptions* options = snap::BoundOptions();
    // This checks the grid as it is stored, not the list's rows: the row count may have changed
    // since loading, but a node without the right columns is left alone.
    const std::vector<MSXML2::IXMLDOMNodePtr> columns =
        StoredColumns(options, ControlXPath, GetColumnCount());
    if (columns.empty())
        return;
    try
    {
        const MSXML2::IXMLDOMDocumentPtr document = options->GetDocument();
        for (size_t column = 0; column < columns.size(); ++column)
        {
            // The child list is live, so item 0 is the next remaining child after each removal,
            // and Getitem gives null once none is left. Text and comments between the cells go as
            // well.
            while (const MSXML2::IXMLDOMNodePtr child = columns[column]->GetchildNodes()->Getitem(0))
                columns[column]->removeChild(child);
            // Each column receives one cell per list row, which keeps them equally long and so
            // loadable again. An empty list leaves empty columns, a valid grid of zero rows.
            for (long row = 0; row < GetItemCount(); ++row)
            {
                const MSXML2::IXMLDOMElementPtr cell = document->createElement(L"ColumnItem");
                cell->setAttribute(L"Value", _variant_t(GetItemText(row, static_cast<int>(column)).wc_str()));
                columns[column]->appendChild(cell);
            }
        }
    }
    catch (const _com_error&)
    {
        // The working document keeps what was written so far; the file is only written
        // when the application saves its options.
    }
}

namespace snap
{
std::vector<std::wstring> SplitColumnNames(const std::wstring& text)
{
    std::vector<std::wstring> names;
    if (text.empty())
        return names;
    size_t start = 0;
    // For "a|b|" the loop adds "a" (start becomes 2) and "b" (start becomes 4). Now start equals
    // the length, find gives npos, and the substr after the loop adds the empty last name.
    for (size_t bar = text.find(L'|'); bar != std::wstring::npos; bar = text.find(L'|', start))
    {
        names.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    names.push_back(text.substr(start));
    return names;
}

wxIntegerValidator::wxIntegerValidator() : wxIntegerValidator(wxT("0123456789")) {}

wxIntegerValidator::wxIntegerValidator(const wxString& allowed) : wxTextValidator(wxFILTER_INCLUDE_CHAR_LIST)
{
    SetCharIncludes(allowed);
}

wxFloatValidator::wxFloatValidator() : wxIntegerValidator(wxT("0123456789.")) {}
} // namespace snap

wxObject* wxDynamicCheckBoxHandler::DoCreateResource()
{
    // GetParamValue passes the label on without the escape conversion that GetText does, so the
    // control looks up its translation by the raw layout text.
    auto* box = new wxDynamicCheckBox(m_parentAsWindow, GetID(), GetParamValue(wxT("label")),
                                      GetSize(wxT("size")), Text(wxT("ControlXPath")));
    SetupBound(box);
    return box;
}

bool wxDynamicCheckBoxHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxDynamicCheckBox"));
}

wxDynamicTextHandler::wxDynamicTextHandler()
{
    XRC_ADD_STYLE(wxTE_PASSWORD);
    XRC_ADD_STYLE(wxTE_READONLY);
    XRC_ADD_STYLE(wxTE_PROCESS_TAB);
    XRC_ADD_STYLE(wxTE_PROCESS_ENTER);
}

wxObject* wxDynamicTextHandler::DoCreateResource()
{
    const std::wstring kind = Text(wxT("validator"));
    const snap::wxIntegerValidator integer;
    const snap::wxFloatValidator decimal;
    // The validators are locals of this call. The control keeps a copy made through Clone, and the
    // Clone overrides preserve the derived type in that copy.
    const wxValidator& validator = kind == L"Integer" ? static_cast<const wxValidator&>(integer)
                                   : kind == L"float" ? static_cast<const wxValidator&>(decimal)
                                                      : wxDefaultValidator;
    auto* text =
        new wxDynamicText(m_parentAsWindow, GetID(), GetParamValue(wxT("value")), Text(wxT("ControlXPath")),
                          validator, GetStyle(wxT("style"), 0), GetSize(wxT("size")));
    SetupBound(text);
    return text;
}

bool wxDynamicTextHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxDynamicText"));
}

wxObject* wxDynamicStaticTextHandler::DoCreateResource()
{
    auto* text =
        new wxDynamicStaticText(m_parentAsWindow, GetID(), GetParamValue(wxT("label")), GetPosition(),
                                GetSize(wxT("size")), GetStyle(wxT("style"), 0), GetName());
    SetupBound(text);
    return text;
}

bool wxDynamicStaticTextHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxDynamicStaticText"));
}

wxObject* wxDynamicTableHandler::DoCreateResource()
{
    // An empty namesArray gives no columns, and StoredColumns refuses a column count of zero: such
    // a table neither loads nor saves.
    auto* table =
        new wxDynamicTable(m_parentAsWindow, GetID(), GetPosition(), GetSize(wxT("size")),
                           Text(wxT("ControlXPath")), snap::SplitColumnNames(Text(wxT("namesArray"))));
    SetupBound(table);
    return table;
}

bool wxDynamicTableHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxDynamicTable"));
}
