// CCommandLineInfo and the argument walk of CWinApp::ParseCommandLine.
// ParseCommandLineArguments hands each argument (argv[1] onwards) to ParseParam in order,
// with the switch flag set and the leading character removed when the argument is a switch:
// "-x" always; "/x" only when x holds no further "/" and "/x" is not an existing path, so
// that absolute Linux paths stay plain arguments while "/Info" remains a switch.
// The standard handling (ParseParamFlag) knows MFC's own switches "p", "pt", "dde",
// "Embedding", "Automation", "Register"/"Regserver", "Unregister"/"Unregserver"; plain
// arguments go to the file name and, after "pt", to the printer, driver and port names.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/headless/CString.h"

#include <string>
#include <vector>

class CCommandLineInfo : public CObject
{
public:
    enum
    {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    } m_nShellCommand = FileNew;

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

    // Wide form: what the application's parser overrides. The default converts to the
    // narrow (UTF-8) form below.
    virtual void ParseParam(const wchar_t* param, BOOL isFlag, BOOL isLast);
    // Narrow form: MFC's standard handling.
    virtual void ParseParam(const char* param, BOOL isFlag, BOOL isLast);

protected:
    void ParseParamFlag(const char* param);
    void ParseParamNotFlag(const char* param);
    void ParseLast(BOOL isLast);
};

// Whether one argument is a switch by the rule above; sets text to the argument without
// its leading switch character when it is, else to the whole argument.
bool IsCommandLineSwitch(const std::wstring& argument, std::wstring& text);

void ParseCommandLineArguments(const std::vector<std::wstring>& arguments, CCommandLineInfo& info);
// From main's argv (UTF-8), skipping argv[0].
void ParseCommandLineArguments(int argc, const char* const* argv, CCommandLineInfo& info);
