// ImagePreviewDialog: one plain scrolling window showing one image file at its natural size,
// titled with the file's path. The window is a top-level window with both scroll bars
// (ScrollBar.h); bars appear only on an axis where the image is larger than the client area.
// A file that cannot be decoded still gets its window, white and sized for an image of
// 0 x 0. Nothing is shown in message boxes, nothing is written.
//
// A picture still being decoded elsewhere (CPreviewDecoder) whose size its file's header
// announces does not hold the window up: it is made, sized and shown at once, white, and the
// picture is taken and painted when kPictureDecoded reaches it; a picture of another size than
// announced sizes the window again.
//
// Painting draws the visible part of the image on white into the window's DC, which is the
// layer's off-screen buffer of the client area (shown when the paint ends, so that scrolling
// and sizing do not flicker), through a strip of rows at a time, so that memory stays near the
// image's own size; when the strip cannot be made the window is painted white.
//
// The object belongs to its window: it is made with new, tells the manager when its window is
// destroyed (CPreviewManager::RemovePreview) and deletes itself after the window's last
// message. An object whose window was never made is deleted by its maker. GUI thread only.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/headless/CString.h"
#include "previewer/ScrollLayout.h"

#include <future>
#include <optional>

class ImagePreviewDialog : public CWnd
{
public:
    ImagePreviewDialog();
    ~ImagePreviewDialog() override;

    // Loads the image (its format found from the content) and creates, sizes, shows and
    // centres the window; FALSE when the window could not be made.
    BOOL OpenPreview(LPCWSTR path);
    // The same with the picture of path decoded elsewhere (CPreviewDecoder): the window is
    // made while it is not ready yet. Without an announced size it waits for the picture
    // before it is sized and shown; with one it is shown at once and the picture is taken
    // when kPictureDecoded is posted to it. An invalid future counts as an undecodable file.
    BOOL OpenPreview(LPCWSTR path, std::future<CxImage> picture,
                     std::optional<SIZE> announced = std::nullopt);
    // Posted (by any thread) when the picture that the window waits for is decoded.
    static constexpr UINT kPictureDecoded = WM_APP + 1;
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
    LRESULT OnPictureDecoded(WPARAM, LPARAM);
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    void Scroll(int bar, WPARAM wParam);
    void PaintClient(HDC hdc);
    // Shows, sets or hides each bar as the layout for the client area needs.
    void LayOutBars();
    // The picture's size, or while it is awaited the announced one.
    SIZE LayoutSize() const;

    int m_nVertPos = 0;
    int m_nHorzPos = 0;
    HICON m_hIcon = nullptr;
    CString m_path;
    CWnd* m_pParentWnd = nullptr;
    CxImage m_image;
    // The picture being decoded, and the size its file announced.
    std::future<CxImage> m_awaited;
    std::optional<SIZE> m_announced;
    // Which bars the size handler showed; their space is given back before each layout.
    bool m_bHorzShown = false;
    bool m_bVertShown = false;
    // OnSizeMessage is showing or hiding the bars.
    bool m_bLayingOutBars = false;
};
