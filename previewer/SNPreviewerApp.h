// CSNPreviewerApp: the previewer program. Its arguments are image paths or wildcard patterns
// (relative ones taken from the working folder); each existing file opens in its own
// ImagePreviewDialog. Switches are accepted and do nothing. With no file to show the program
// ends at once (InitInstance FALSE) without a window; otherwise it runs until the last
// image window is closed. No message box is shown on any path.
// The one application object of the process; GUI thread only.
#pragma once

#include "framework/SNCommandLineInfo.h"
#include "platform/mfc/WinApp.h"
#include "previewer/PreviewDecoder.h"
#include "previewer/PreviewManager.h"

#include <memory>

class CSNPreviewerApp : public CWinApp
{
public:
    CSNPreviewerApp();
    ~CSNPreviewerApp() override;

    // TRUE when at least one image window was opened.
    BOOL InitInstance() override;
    int ExitInstance() override;

    CPreviewManager* GetManager() { return &m_manager; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    CSNCommandLineInfo m_cmdInfo;
    CPreviewManager m_manager;
    // The pictures, decoded while the windows are made and shown; until the program ends.
    std::unique_ptr<CPreviewDecoder> m_decoder;
    bool m_wxStarted = false;
};
