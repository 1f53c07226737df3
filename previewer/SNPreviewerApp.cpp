/*
 * Carries the previewer from its command line to shutdown. InitInstance turns the arguments into a
 * list of existing files, starts decoding them, brings up wx, makes the hidden manager window and
 * then one image window per file, each joined to its picture by index. ExitInstance takes things
 * down in the opposite order, and copes with a start that stopped halfway.
 */
#include "previewer/SNPreviewerApp.h"

#include "capture/CommandLineFiles.h"
#include "platform/win32/display/MessageLoop.h"
#include "platform/win32/display/WxEntry.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/Path.h"
#include "previewer/ImagePreviewDialog.h"
#include "previewer/PreviewDecoder.h"

#include <cstdio>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace
{
constexpr wchar_t kManagerTitle[] = L"VarnelPreviewManager";
}

BEGIN_MESSAGE_MAP(CSNPreviewerApp, CWinApp)
END_MESSAGE_MAP()

CSNPreviewerApp::CSNPreviewerApp() = default;

CSNPreviewerApp::~CSNPreviewerApp() = default;

BOOL CSNPreviewerApp::InitInstance()
{
    CWinApp::InitInstance();
    ParseCommandLine(m_cmdInfo);
    std::vector<FileListEntry> files;
    if (const CSNCommandLineInfo::ValueList* values = m_cmdInfo.FindSwitch(L"unknown"))
        for (const CString& value : *values)
            ExpandCommandLineFiles(value, files);
    std::vector<CString> paths;
    // Missing files are dropped before the decoder is made, so one index means the same file in
    // paths, in the decoder and in the window loop.
    for (const FileListEntry& file : files)
        if (PathFileExistsW(file.path))
            paths.push_back(file.path);
    if (paths.empty())
        return FALSE;
    // Decoded meanwhile: a large picture takes about as long as starting wx and making and
    // showing the windows.
    m_decoder = std::make_unique<CPreviewDecoder>(paths);

    m_wxStarted = wxEntryStart(m_hInstance, nullptr, nullptr, SW_SHOWNORMAL) && wxTheApp;
    if (!m_wxStarted)
    {
        std::fprintf(stderr, "peekwell: cannot show the images: no X display could be opened "
                             "(is DISPLAY set?)\n");
        return FALSE;
    }
    // SetActiveTarget returns the previous target, which the caller then owns and has to delete.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->OnInit();
    // There are files to show, so the loop follows: a log-out while the windows are made
    // waits for it.
    snap::WatchSessionEnd();

    LPCWSTR className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr,
                                            static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (!m_manager.CreateEx(0, className, kManagerTitle, 0, RECT{}, nullptr, 0))
        return FALSE;
    // The manager compares itself with m_pMainWnd when its window is destroyed and posts the quit
    // message only on a match; without this line, closing the last image would leave the loop
    // running.
    m_pMainWnd = &m_manager;

    for (size_t i = 0; i < paths.size(); ++i)
    {
        auto* preview = new ImagePreviewDialog;
        if (preview->OpenPreview(paths[i], m_decoder->Take(i), CPreviewDecoder::AnnouncedSize(paths[i])))
        {
            m_manager.AddPreview(preview);
            // The callback keeps the handle and not the object, which may have deleted itself by
            // the time the worker runs it.
            const HWND window = preview->m_hWnd;
            // Registered only now because it needs the window's handle. A picture that is decoded
            // already has its message posted at once, so none is missed.
            m_decoder->WhenDecoded(i, [window]
                                   { ::PostMessageW(window, ImagePreviewDialog::kPictureDecoded, 0, 0); });
        }
        else if (!preview->m_hWnd)
            delete preview;
    }
    // One open window is enough to go on; files whose windows failed are passed over.
    return m_manager.GetPreviewCount() > 0 ? TRUE : FALSE;
}

int CSNPreviewerApp::ExitInstance()
{
    // Before wx goes: its worker posts to the windows.
    m_decoder.reset();
    if (m_wxStarted)
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
        m_wxStarted = false;
    }
    return CWinApp::ExitInstance();
}
