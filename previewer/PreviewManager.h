// CPreviewManager: the previewer's hidden main window ("VarnelPreviewManager") and the list of
// its open image windows in opening order. When the last of them goes, the manager destroys
// its own window, and as the application's main window that ends the message loop.
// The windows of the list own themselves (ImagePreviewDialog.h). GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"

#include <vector>

class ImagePreviewDialog;

class CPreviewManager : public CWnd
{
public:
    void AddPreview(ImagePreviewDialog* window);
    // Forgets window; destroys the manager's window when the list is empty afterwards.
    void RemovePreview(ImagePreviewDialog* window);
    size_t GetPreviewCount() const { return m_previews.size(); }

protected:
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    std::vector<ImagePreviewDialog*> m_previews;
};
