// The grid of the images-selection dialog: wxScrolledImagesControl, a vertically scrolling
// window with one wxImageThumbnail cell per item of the collection, in collection order,
// row by row (ImageGridLayout.h has its geometry and rules).
//
// A cell shows the item's preview on a grey-shadowed square, a check box at its top left
// (set when the item was checked) and a caption field under it (wxVarnelTextCtrl). Caption
// edits are the item's caption at once; ticks and the new order are only read by the dialog
// on OK (GetOrder, the cells' check boxes).
//
// Dragging: a press on a cell and a move of more than 2 pixels start a drag; a picture of
// the item (DragShape, its preview fitted into 100 x 100) follows the pointer, and a gap
// opens at the place the cell would go. The release moves the cell there; releasing below
// the last cell moves it to the end. Esc, a lost mouse capture or a lost focus cancel the
// drag and nothing moves.
//
// Items are borrowed from the collection, which outlives the dialog. GUI thread only.
#pragma once

#include "ui/window/ImageGridLayout.h"

#include "capture/ImageCache.h"

#include <vector>
#include <wx/checkbox.h>
#include <wx/generic/statbmpg.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

class wxScrolledImagesControl;

// The caption field of a cell. It keeps the whole caption; without the focus it shows the
// short form (ShortCaption), set with ChangeValue so that it never reaches the text-changed
// handler and is never stored; with the focus it shows, and edits, the whole caption.
class wxVarnelTextCtrl : public wxTextCtrl
{
public:
    wxVarnelTextCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    // The program's value: the whole caption, shown as without the focus.
    void SetCaption(const wxString& caption);
    const wxString& GetFullText() const { return m_fullText; }

private:
    void ShowShortForm();
    void ShowFullForm();
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnText(wxCommandEvent& event);

    wxString m_fullText;
    bool m_keepFullText = true;
};

class wxImageThumbnail : public wxGenericStaticBitmap
{
public:
    static constexpr int kWidth = snap::grid::kCellWidth;

    wxImageThumbnail(wxScrolledImagesControl* grid, CImageItem* item);

    CImageItem* GetItem() const { return m_item; }
    wxCheckBox* GetCheckBox() const { return m_check; }
    wxVarnelTextCtrl* GetCaptionField() const { return m_caption; }
    snap::grid::Place m_place;

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnMouse(wxMouseEvent& event);
    void OnCaptionChanged(wxCommandEvent& event);

    wxScrolledImagesControl* m_grid;
    CImageItem* m_item;
    wxCheckBox* m_check;
    wxVarnelTextCtrl* m_caption;
};

// The picture that follows the pointer during a drag; a child of the grid.
class DragShape : public wxGenericStaticBitmap
{
public:
    DragShape(wxWindow* parent, CImageItem* item);
    CImageItem* GetItem() const { return m_item; }

private:
    CImageItem* m_item;
};

class wxScrolledImagesControl : public wxScrolledWindow
{
public:
    // The command that Esc sends.
    static constexpr int kCancelDragCommand = 0;

    wxScrolledImagesControl(wxWindow* parent, wxWindowID id, const ImageItemList& items,
                            const wxSize& size = wxDefaultSize);
    ~wxScrolledImagesControl() override;

    // Columns, rows and virtual size for the present client size; every cell's place again.
    void Arrange();
    // Moves every cell to its place (with the drag gap in the target row).
    void LayoutCells();
    // Handles a mouse event at point (grid client coordinates); true when it was consumed.
    bool HandleMouse(const wxMouseEvent& event, const wxPoint& point);
    void CancelDrag();

    // The items in the order of the cells' places.
    ImageItemList GetOrder() const;
    int GetColumns() const { return m_columns; }
    const std::vector<wxImageThumbnail*>& GetCells() const { return m_cells; }
    int GetCellHeight() const { return m_cellHeight; }
    // 0 none, 1 pressed on a cell, 2 dragging.
    int GetDragState() const { return m_dragState; }
    DragShape* GetDragShape() const { return m_dragShape; }
    snap::grid::Place GetTarget() const { return m_target; }

private:
    int HitTest(const wxPoint& point) const;
    void EndDrag(bool move);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    ImageItemList m_items;
    std::vector<wxImageThumbnail*> m_cells;
    int m_columns = 4;
    int m_cellHeight = 0;
    snap::grid::Place m_last;
    int m_dragState = 0;
    wxPoint m_press;
    snap::grid::Place m_source;
    snap::grid::Place m_target;
    DragShape* m_dragShape = nullptr;
};
