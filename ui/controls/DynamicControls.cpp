#include "ui/controls/DynamicControls.h"

#include "ui/controls/OptionBinding.h"

#include "framework/ProgramOptions.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicCheckBox, wxCheckBox);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicText, wxTextCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicStaticText, wxStaticText);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicCheckBoxHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicTextHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicStaticTextHandler, wxXmlResourceHandler);

wxDynamicCheckBox::wxDynamicCheckBox(wxWindow* parent, wxWindowID id, const wxString& label,
                                     const wxSize& size, const std::wstring& optionPath)
    : wxCheckBox(parent, id, label, wxDefaultPosition, size, 0, wxDefaultValidator, wxT("check"))
{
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
    options->SetAttribute(ControlXPath.c_str(), L"Value", _variant_t(GetValue() ? 1 : 0));
}

wxDynamicText::wxDynamicText(wxWindow* parent, wxWindowID id, const wxString& text,
                             const std::wstring& optionPath, const wxValidator& validator, long style,
                             const wxSize& size)
    : wxTextCtrl(parent, id, text, wxDefaultPosition, size, style, validator, wxT("text"))
{
    ControlXPath = optionPath;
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

namespace snap
{
wxIntegerValidator::wxIntegerValidator() : wxIntegerValidator(wxT("0123456789")) {}

wxIntegerValidator::wxIntegerValidator(const wxString& allowed) : wxTextValidator(wxFILTER_INCLUDE_CHAR_LIST)
{
    SetCharIncludes(allowed);
}

wxFloatValidator::wxFloatValidator() : wxIntegerValidator(wxT("0123456789.")) {}
} // namespace snap

wxObject* wxDynamicCheckBoxHandler::DoCreateResource()
{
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
