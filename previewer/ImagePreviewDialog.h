// ImagePreviewDialog: one plain scrolling window showing one image file at its natural size,
// titled with the file's path. The window is a top-level window with both scroll bars
// (ScrollBar.h); bars appear only on an axis where the image is larger than the client area.
// A file that cannot be decoded still gets its window, white and sized for an image of
// 0 x 0. Nothing is shown in message boxes, nothing is written.
//
// Painting goes through an off-screen buffer of the client area's size that holds the visible
// part of the image on white, so that scrolling and sizing do not flicker and memory stays
// near the image's own size; when the buffer cannot be made the window is painted white.
//
// The object belongs to its window: it is made with new, tells the manager when its window is
// destroyed (CPreviewManager::RemovePreview) and deletes itself after the window's last
// message. An object whose window was never made is deleted by its maker. GUI thread only.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/CString.h"
#include "previewer/ScrollLayout.h"

#include <future>

class ImagePreviewDialog : public CWnd
{
public:
    ImagePreviewDialog();
    ~ImagePreviewDialog() override;

    // Loads the image (its format found from the content) and creates, sizes, shows and
    // centres the window; FALSE when the window could not be made.
    BOOL OpenPreview(LPCWSTR path);
    // The same with the picture of path decoded elsewhere (CPreviewDecoder): the window is
    // made while it is not ready yet, and waits for it before it is sized and shown. An
    // invalid future counts as an undecodable file.
    BOOL OpenPreview(LPCWSTR path, std::future<CxImage> picture);
    virtual void FitWindowToImage();
    // The layout for the client area and bars as they are now.
    ScrollLayout ComputeScrollLayout() const;

    const CString& GetPath() const { return m_path; }
    const CxImage& GetImage() const { return m_image; }

protected:
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnDestroyMessage(WPARAM, LPARAM);
    LRESULT OnGetMinMaxInfo(WPARAM, LPARAM);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    LRESULT OnVScroll(WPARAM, LPARAM);
    LRESULT OnHScroll(WPARAM, LPARAM);
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    void Scroll(int bar, WPARAM wParam);
    void PaintClient(HDC hdc);

    int m_nVertPos = 0;
    int m_nHorzPos = 0;
    HICON m_hIcon = nullptr;
    CString m_path;
    CWnd* m_pParentWnd = nullptr;
    CxImage m_image;
    // Which bars the size handler showed; their space is given back before each layout.
    bool m_bHorzShown = false;
    bool m_bVertShown = false;
    // OnSizeMessage is showing or hiding the bars.
    bool m_bLayingOutBars = false;
};
