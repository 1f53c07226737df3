// CWarningDlg: a named warning of the options that the user may switch off, shown in the
// dialog "warning_dlg" of commonui.xml. The entry is
// "//ToolOptions/ProgramOptions/Warnings/Warning[@Name = "<name>"]" (the name as an XPath
// literal, so any text is only a name); its Value says whether the warning is shown (a value
// that reads as true), its WarningText is the message (a text item, translated).
//
// Run shows the dialog when the entry exists and its Value is true, else nothing. The
// description's first control of the first container of the first container of the root
// shows the message; its check box "DoNotShowState" switches the warning off: OK writes
// Value 0 when it is ticked, 1 when not; Cancel, Esc and the close box write nothing. The
// choice lives in the options in memory and reaches options.xml when the options are saved.
// GUI thread only.
#pragma once

#include "framework/InternationalDialog.h"

#include "platform/win32/headless/CString.h"

class CProgramOptions;

class CWarningDlg : public CInternationalDialog
{
public:
    // The entry is read from and written to options; without options Run shows nothing.
    CWarningDlg(LPCWSTR name, CWnd* parent, CProgramOptions* options);
    // Shows the warning when its entry says so; 0 in every case.
    int Run();

    void OnOK() override;
    void BuildTemplate() override;
    CString GetTemplateName() override { return L"warning_dlg"; }

private:
    CString Path() const;

    CString m_name;
    CString m_text;
    CProgramOptions* m_options;
};
