// CWarningDlg: a named warning of the options that the user may switch off. The entry is
// "//ToolOptions/ProgramOptions/Warnings/Warning[@Name = "<name>"]" (the name as an XPath
// literal, so any text is only a name); its Value says whether the warning is shown, its
// WarningText is the message (a text item). Until the dialog with its "do not show again"
// box is built, the message is shown in a message box and the entry is left as it is.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/CString.h"

class CWarningDlg
{
public:
    // A null parent means the application's main window.
    CWarningDlg(LPCWSTR name, CWnd* parent);
    // Shows the warning when its entry exists and its Value is true; 0.
    int Run();

private:
    CString m_name;
    CString m_text;
    CWnd* m_parent;
};
