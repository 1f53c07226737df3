// wxSnapcrestToolBar: the main toolbar window, a wxWidgets dialog that listens to the
// captured-image collection. Made once at start-up with no parent and hidden at once; it has a
// window handle from its construction on (WxWindowHandle.h).
//
// Holds so far: the count label (the items in state 1), the last frame rectangle, and the
// operations the application and the capture side call. The toolbar's buttons, film strip,
// preview, menus and file watchers come with the toolbar itself; the screen ruler with the
// rulers.
//
// OpenImageFiles takes a text of paths, each followed by ","; each path whose content is an
// image the image-format layer knows is read and added to the collection with its file
// extension, the new item's text set to the file's name; other paths are skipped. A call while
// one runs returns at once. GUI thread only.
#pragma once

#include "capture/CaptureWindows.h"
#include "capture/ImageCache.h"

#include <wx/dialog.h>

class wxStaticText;

class wxSnapcrestToolBar : public wxDialog, public IImageCacheEventListener, public IToolBarWindow
{
public:
    explicit wxSnapcrestToolBar(CImageCache& collection);
    ~wxSnapcrestToolBar() override;

    bool Show(bool show = true) override;
    using wxDialog::Refresh;
    void Refresh() override;
    void Update() override;
    bool Destroy() override;
    void OpenImageFiles(const wchar_t* text) override;
    void UpdateButtons() override;
    void EnableToolTips(bool enable) override;
    int ShowColourDialog(COLORREF& colour) override;
    BOOL MessageHook(MSG* msg) override;
    HWND GetHandle() override;

    void OnItemAdded(CImageItem* item) override;
    void OnCurrentChanged(CImageItem* item) override;
    void OnItemRemoved(CImageItem* item) override;
    void OnItemStateChanged(CImageItem* item) override;

    // left, top, width, height of the last capture frame.
    int m_lastFrameRect[4];

private:
    void UpdateCountLabel();

    CImageCache& m_collection;
    wxStaticText* m_countLabel = nullptr;
    bool m_opening = false;
    bool m_toolTips = true;
};
