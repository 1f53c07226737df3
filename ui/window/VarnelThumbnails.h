// The film strip of the toolbar window: one cell per item of the captured-image collection in
// a row that scrolls sideways, each with a check box that chooses the item for the output
// commands.
//
// wxVarnelThumbnailsWithBorder is the control of the layout: it paints the border picture
// and holds the strip 5 pixels inside. wxVarnelThumbnails is the strip, a listener of the
// collection; it owns its cells (as many as "//ToolOptions/HidedSection/ImagesInFilmStrip"
// at first, more whenever the collection holds more items; never fewer) and leaves the
// collection's listeners when it is destroyed. wxVarnelThumbnail is one cell, bound to item i
// of the collection or to none (then it has no check box and ignores the mouse).
//
// Mouse actions on a cell become the six image events below, queued on the cell (the drag
// start is handled at once, inside its motion: GTK starts drags only from within a pointer
// event) and travelling up to the toolbar window as command events: a double click (IMAGE_DCLICK), Ctrl +
// press (IMAGE_CTRL_CLICK: the strip flips the item's check), Shift + press (IMAGE_SHIFT_CLICK: the strip
// checks the run from the current item to the clicked one, both ends included), a context-menu request
// (IMAGE_CONTEXT_MENU, int 1; the preview sends int 0), a press, a right-button release or a check box change
// (IMAGE_SELECTION_CHANGED; from the check box with int = the number of checked items), and a drag of 3
// pixels or more after a plain press (IMAGE_BEGIN_DRAG, once per press). A plain press or a right release
// also makes the item current. The items in client data are the collection's; a handler that gets one after
// it left the collection ignores it.
//
// Painting: cells are framed blue on grey when current while nothing is checked, black on
// light grey when current otherwise, black on white else; the thumbnail is centred, scaled
// down to fit; in the expanded (large) look the caption, cut to 9 characters and "...", is
// drawn under it. Cell tips show the item's text. GUI thread only.
#pragma once

#include "capture/ImageCache.h"

#include "platform/cximage/CxImage.h"

#include <vector>
#include <wx/checkbox.h>
#include <wx/generic/statbmpg.h>
#include <wx/scrolwin.h>

namespace snap::ui
{
class CToolTipCtrl;
}
using snap::ui::CToolTipCtrl;
class wxVarnelThumbnails;

wxDECLARE_EVENT(wxEVT_IMAGE_DCLICK, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_IMAGE_CTRL_CLICK, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_IMAGE_SHIFT_CLICK, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_IMAGE_CONTEXT_MENU, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_IMAGE_SELECTION_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_IMAGE_BEGIN_DRAG, wxCommandEvent);

// The collection that the film strip and the preview show: the one set here (the toolbar
// window sets its own before it loads its layout); null without one.
CImageCache* GetImageCache();
void SetImageCache(CImageCache* collection);

class wxVarnelThumbnail : public wxGenericStaticBitmap
{
public:
    static constexpr int kDragDistance = 3;

    wxVarnelThumbnail(wxVarnelThumbnails* strip, CImageCache& collection);
    ~wxVarnelThumbnail() override;

    void SetItem(CImageItem* item);
    CImageItem* GetItem() const { return m_item; }
    void SetExpanded(bool expanded) { m_expanded = expanded; }
    wxCheckBox* GetCheckBox() const { return m_check; }
    CToolTipCtrl* GetToolTipCtrl() const { return m_toolTip; }
    // 0 idle, 1 pressed, 2 dragging.
    int GetMouseState() const { return m_mouseState; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnMouse(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCheck(wxCommandEvent& event);
    void Raise(const wxEventType& type, int value = 0, bool withItem = false);

    CImageCache& m_collection;
    CImageItem* m_item = nullptr;
    wxCheckBox* m_check = nullptr;
    CToolTipCtrl* m_toolTip = nullptr;
    bool m_expanded = true;
    int m_mouseState = 0;
    wxPoint m_pressPoint;
    bool m_dragArmed = false;
};

class wxVarnelThumbnails : public wxScrolledWindow, public IImageCacheEventListener
{
public:
    wxVarnelThumbnails(wxWindow* parent, CImageCache& collection, const wxPoint& position,
                       const wxSize& size);
    ~wxVarnelThumbnails() override;

    void OnItemAdded(CImageItem* item) override;
    void OnCurrentChanged(CImageItem* item) override;
    void OnItemRemoved(CImageItem* item) override;
    void OnItemStateChanged(CImageItem* item) override;

    // Appends count empty cells, then LayoutCells.
    void CreateCells(int count);
    void SetCellSize(int width, int height);
    void UpdateScrollRange();
    void LayoutCells();
    void SyncCells();
    void ScrollToCurrent();
    void RefreshItem(CImageItem* item);
    void SetExpanded(bool expanded);
    bool IsExpanded() const { return m_expanded; }

    const std::vector<wxVarnelThumbnail*>& GetCells() const { return m_cells; }
    wxSize GetCellSize() const { return wxSize(m_cellWidth, m_cellHeight); }
    int GetTopMargin() const { return m_topMargin; }
    // The distance from one cell's left edge to the next one's.
    int GetStep() const { return m_cellWidth + m_cellWidth / 4; }
    CImageCache& GetCollection() { return m_collection; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnScroll(wxScrollWinEvent& event);
    void OnCtrlClick(wxCommandEvent& event);
    void OnShiftClick(wxCommandEvent& event);
    void OnSelectionChanged(wxCommandEvent& event);

    CImageCache& m_collection;
    std::vector<wxVarnelThumbnail*> m_cells;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_topMargin = 0;
    bool m_expanded = true;
    CxImage m_tile;
};

class wxVarnelThumbnailsWithBorder : public wxGenericStaticBitmap
{
public:
    wxVarnelThumbnailsWithBorder(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style = 0, const wxString& name = "staticBitmap");

    void RefreshItem(CImageItem* item);
    void LayoutCells();
    void SetExpanded(bool expanded);
    // The inner strip; null when there is no collection.
    wxVarnelThumbnails* GetStrip() const { return m_strip; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}

    wxVarnelThumbnails* m_strip = nullptr;
    CxImage m_border;
};
