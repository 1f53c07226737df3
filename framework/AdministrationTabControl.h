// CAdministrationTabControl: the administration sheet with the support-information page.
// Until the sheet and its page are built from their dialog descriptions, Run shows the
// product, its version and the support address in a message box, closed with its one button.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/CString.h"

class CAdministrationTabControl
{
public:
    CAdministrationTabControl(CWnd* parent, LPCWSTR caption, int startPage);
    virtual ~CAdministrationTabControl() = default;
    // TRUE when closed with OK; the sheet has only its Close button, so FALSE.
    BOOL Run();

private:
    CWnd* m_parent;
    CString m_caption;
};
