// CWinApp as the framework's application base builds on it: the one application object of
// the process (AfxGetApp), its name, instance handle and main-window pointer, the
// InitInstance / ExitInstance pair that the program's start-up and exit run, and
// ParseCommandLine over the process's own arguments (/proc/self/cmdline).
// The object belongs to the GUI thread; one exists at a time.
#pragma once

#include "platform/mfc/CommandLineInfo.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/CString.h"

class CCmdTarget : public CObject
{
};

class CWinThread : public CCmdTarget
{
public:
    // Not owned: the window's owner destroys it.
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
};

class CWinApp : public CWinThread
{
public:
    // A null name takes the program file's name without its folder.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    BOOL InitInstance() override;
    // The exit code of the run: 0.
    int ExitInstance() override;

    // Hands every argument after the program's own name to info (ParseCommandLineArguments).
    void ParseCommandLine(CCommandLineInfo& info);

    const wchar_t* m_pszAppName;
    HINSTANCE m_hInstance;

private:
    CString m_appName;
};

// The application object, or nullptr before it is constructed and after it is destroyed.
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
