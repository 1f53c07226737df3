/*
 * Shows the about box, the administration dialog and configured warnings as plain message boxes.
 * Texts, options and the main window come from the application object, which may be absent, so
 * each user of it checks for null first. A warning appears only if its option exists and is
 * switched on.
 */
#include "framework/AboutDialog.h"
#include "framework/AdministrationTabControl.h"
#include "framework/LWApp.h"
#include "framework/LanguageManager.h"
#include "framework/ProgramOptions.h"
#include "framework/VersionInfo.h"
#include "framework/WarningDlg.h"

#include "platform/msxml/XmlDom.h"
#include "platform/win32/MessageBox.h"

namespace
{
CString ProductTitle()
{
    CLWApp* app = GetLWApp();
    return app ? app->GetProductName(false) : CString();
}

// The given parent wins; otherwise the main window owns the box, so that the box stays in front of
// it.
HWND OwnerOf(CWnd* parent)
{
    CLWApp* app = GetLWApp();
    return SafeHwnd(parent ? parent : (app ? app->m_pMainWnd : nullptr));
}
} // namespace

int CAboutDialog::DoModal()
{
    const CString text = ProductTitle() + L" " + GetVersionText();
    MessageBoxW(OwnerOf(m_parent), text, ProductTitle(), MB_OK | MB_ICONINFORMATION);
    return IDOK;
}

CAdministrationTabControl::CAdministrationTabControl(CWnd* parent, LPCWSTR caption, int)
    : m_parent(parent), m_caption(caption ? caption : L"")
{
}

BOOL CAdministrationTabControl::Run()
{
    CLWApp* app = GetLWApp();
    CString text = ProductTitle() + L" " + GetVersionText();
    if (app)
        text += L"\n" + TranslateTextItem(L"_support") + L": " + app->GetSupportEmail();
    MessageBoxW(OwnerOf(m_parent), text,
                m_caption.IsEmpty() ? TranslateTextItem(L"_tabdialogcaption") : m_caption, MB_OK);
    return FALSE;
}

CWarningDlg::CWarningDlg(LPCWSTR name, CWnd* parent) : m_name(name ? name : L""), m_parent(parent) {}

int CWarningDlg::Run()
{
    // Returns 0 whether or not a box was shown, so the result does not tell a caller if the user
    // saw the warning.
    CLWApp* app = GetLWApp();
    CProgramOptions* options = app ? app->GetOptions() : nullptr;
    if (!options)
        return 0;
    // The name goes in as an XPath literal, so quotes in it cannot change what is selected.
    const CString path((L"//ToolOptions/ProgramOptions/Warnings/Warning[@Name = " +
                        snap::XPathStringLiteral(m_name.str()) + L"]")
                           .c_str());
    const _variant_t value = options->GetValue(path, false);
    // An empty value means the options have no such warning, which is treated like one switched
    // off.
    if (value.vt == VT_EMPTY)
        return 0;
    bool show = false;
    try
    {
        // The conversion throws _com_error for a value that cannot be read as true or false; such
        // a warning stays hidden.
        show = static_cast<bool>(value);
    }
    catch (const _com_error&)
    {
        show = false;
    }
    if (!show)
        return 0;
    // The attribute holds a text item, which is translated only when the box is shown.
    m_text = OptionText(options->GetAttribute(path, L"WarningText"));
    MessageBoxW(OwnerOf(m_parent), TranslateTextItem(m_text), ProductTitle(), MB_OK | MB_ICONWARNING);
    return 0;
}
