/*
 * Looks up one warning entry by name in the options, shows its text when the value reads as true,
 * and writes the check box back on OK. Run sets m_text before Create and DoModal because
 * BuildTemplate copies it into the control tree. Reading and writing both take their path from
 * Path, so they address the same entry.
 */
#include "framework/WarningDlg.h"

#include "framework/InternationalControl.h"
#include "framework/ProgramOptions.h"

#include "platform/msxml/XmlDom.h"
#include "platform/win32/display/DialogBox.h"

CWarningDlg::CWarningDlg(LPCWSTR name, CWnd* parent, CProgramOptions* options)
    : CInternationalDialog(parent), m_name(name ? name : L""), m_options(options)
{
}

CString CWarningDlg::Path() const
{
    // The name goes in as an XPath literal, so quotes in it cannot change what is selected.
    return CString((L"//ToolOptions/ProgramOptions/Warnings/Warning[@Name = " +
                    snap::XPathStringLiteral(m_name.str()) + L"]")
                       .c_str());
}

int CWarningDlg::Run()
{
    CProgramOptions* options = m_options;
    if (!options)
        return 0;
    const CString path = Path();
    const _variant_t value = options->GetValue(path, false);
    if (value.vt == VT_EMPTY)
        return 0;
    bool show = false;
    // Converting a _variant_t to bool throws _com_error when the value cannot be converted, such
    // as a text that is no truth value; that counts as not shown.
    try
    {
        show = static_cast<bool>(value);
    }
    catch (const _com_error&)
    {
        show = false;
    }
    if (!show)
        return 0;
    m_text = OptionText(options->GetAttribute(path, L"WarningText"));
    Create(L"commonui.xml");
    DoModal();
    return 0;
}

void CWarningDlg::BuildTemplate()
{
    CInternationalControlContainer* first = GetRoot().GetFirstChild();
    CInternationalControlContainer* inner = first ? first->GetFirstChild() : nullptr;
    auto* message = inner ? dynamic_cast<CInternationalControl*>(inner->GetFirstChild()) : nullptr;
    // Must precede the base call, which builds from the tree as it then stands.
    if (message)
        message->SetText(m_text, true);
    CInternationalDialog::BuildTemplate();
}

void CWarningDlg::OnOK()
{
    // Read before the base OnOK ends the dialog. A missing box counts as not ticked, so 1 is
    // written and the warning stays on.
    const UINT id = GetControlId(L"DoNotShowState", false);
    const HWND box = id ? GetDlgItemHandle(id) : nullptr;
    const bool ticked = box && (SendMessageW(box, BM_GETCHECK, 0, 0) & 1);
    if (m_options)
        m_options->SetValue(Path(), _variant_t(ticked ? 0 : 1, VT_I4));
    CInternationalDialog::OnOK();
}
