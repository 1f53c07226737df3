#include "previewer/PreviewManager.h"

#include "platform/mfc/WinApp.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPreviewManager, CWnd)
END_MESSAGE_MAP()

void CPreviewManager::AddPreview(ImagePreviewDialog* window)
{
    m_previews.push_back(window);
}

void CPreviewManager::RemovePreview(ImagePreviewDialog* window)
{
    m_previews.erase(std::remove(m_previews.begin(), m_previews.end(), window), m_previews.end());
    if (m_previews.empty() && m_hWnd)
        DestroyWindow();
}

void CPreviewManager::PostNcDestroy()
{
    // The main window's end is the program's end, as MFC's message loop has it.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
    {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}
