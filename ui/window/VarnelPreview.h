// wxVarnelPreview: the large picture of the collection's current item in the toolbar window.
// Every paint asks the collection for the current item (it keeps none of its own), so it is a
// listener only to repaint when the current item changes; it leaves the collection's
// listeners when it is destroyed.
//
// Paint: the background picture "preview.bmp" stretched over the window; the item's preview
// (at most 370 x 154) centred in the area 10 pixels inside, scaled down to fit with its aspect
// kept when it is larger; in the large look (expanded) the caption in Arial 12 bold under it,
// cut to 50 characters and "...", never left of x = 10. The tip shows the item's text. A double
// click raises wxEVT_IMAGE_DCLICK and a context-menu request wxEVT_IMAGE_CONTEXT_MENU with int
// 0 (VarnelThumbnails.h), queued on the window. GUI thread only.
#pragma once

#include "capture/ImageCache.h"

#include "platform/cximage/CxImage.h"

#include <wx/generic/statbmpg.h>

namespace snap::ui
{
class CToolTipCtrl;
}
using snap::ui::CToolTipCtrl;

class wxVarnelPreview : public wxGenericStaticBitmap, public IImageCacheEventListener
{
public:
    wxVarnelPreview(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& position,
                    const wxSize& size, long style = 0, const wxString& name = "staticBitmap");
    ~wxVarnelPreview() override;

    void OnItemAdded(CImageItem* item) override;
    void OnCurrentChanged(CImageItem* item) override;
    void OnItemRemoved(CImageItem* item) override;
    void OnItemStateChanged(CImageItem* item) override;

    void SetExpanded(bool expanded) { m_expanded = expanded; }
    bool IsExpanded() const { return m_expanded; }
    CToolTipCtrl* GetToolTipCtrl() const { return m_toolTip; }
    // Where the last paint put the picture and the caption (empty when none was drawn).
    wxRect GetPictureRect() const { return m_pictureRect; }
    wxPoint GetCaptionPosition() const { return m_captionPosition; }
    wxString GetShownCaption() const { return m_shownCaption; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnMouse(wxMouseEvent& event);

    CImageCache* m_collection;
    CxImage m_background;
    CToolTipCtrl* m_toolTip = nullptr;
    bool m_expanded = false;
    wxRect m_pictureRect;
    wxPoint m_captionPosition;
    wxString m_shownCaption;
};
