/*
 * Shows the collection as a grid of cells that the user can caption, tick and drag into another
 * order. The order lives in each cell's m_place; m_cells itself stays in collection order, and
 * GetOrder sorts a copy by place. Cells pass their presses and drag moves to the grid's
 * HandleMouse in grid coordinates, which steps m_dragState from press to drag to EndDrag.
 * LayoutCells turns places into window positions, so it has to run after a change of places or of
 * the drag target. Arrange must run once the grid has its size, since the constructor moves no
 * cell.
 */
#include "ui/window/ScrolledImagesControl.h"

#include "ui/controls/UiPictures.h"

#include "capture/RectFit.h"

#include <wx/accel.h>
#include <wx/dcbuffer.h>

namespace
{
using snap::grid::Place;

// One id for every cell's check box and one for every caption field, as the cells' event
// tables bind them.
const wxWindowID kCheckId = wxWindow::NewControlId();
const wxWindowID kCaptionId = wxWindow::NewControlId();

// The image of item fitted, aspect kept, into width x height; an empty bitmap without one.
wxBitmap FittedPicture(CImageItem* item, int width, int height)
{
    // LoadImage is paired with the ReleaseImage below, which also runs when the image is unusable.
    // The returned bitmap is a scaled copy, so it does not need the loaded image any more.
    CxImage* image = item ? item->LoadImage() : nullptr;
    wxBitmap bitmap;
    if (image && image->IsValid() && image->GetWidth() > 0 && image->GetHeight() > 0)
    {
        const RECT fit = ScaleRectToFit(RECT{0, 0, width, height},
                                        RECT{0, 0, LONG(image->GetWidth()), LONG(image->GetHeight())}, 0);
        // A long, thin image can shrink to less than a pixel on one side: 4000 x 20 fitted into
        // 100 x 100 comes to a height of half a pixel. At least 1 is kept because Scale needs
        // positive sizes.
        const int w = std::max<int>(1, int(fit.right - fit.left));
        const int h = std::max<int>(1, int(fit.bottom - fit.top));
        wxBitmap full = snap::ToBitmap(*image);
        if (full.IsOk())
            bitmap = wxBitmap(full.ConvertToImage().Scale(w, h, wxIMAGE_QUALITY_HIGH));
    }
    if (item)
        item->ReleaseImage();
    return bitmap;
}
} // namespace

// ---- caption field

wxVarnelTextCtrl::wxVarnelTextCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                   const wxSize& size)
    : wxTextCtrl(parent, id, wxEmptyString, position, size, wxTE_CENTRE | wxBORDER_NONE)
{
    Bind(wxEVT_SET_FOCUS, &wxVarnelTextCtrl::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &wxVarnelTextCtrl::OnKillFocus, this);
    Bind(wxEVT_LEFT_DOWN, &wxVarnelTextCtrl::OnLeftDown, this);
    // Before the cell's handler: the cell stores what this keeps.
    Bind(wxEVT_TEXT, &wxVarnelTextCtrl::OnText, this);
}

void wxVarnelTextCtrl::SetCaption(const wxString& caption)
{
    m_fullText = caption;
    ShowShortForm();
}

void wxVarnelTextCtrl::ShowShortForm()
{
    // While this is set, OnText leaves m_fullText alone, so the shortened text cannot replace the
    // whole caption.
    m_keepFullText = true;
    SetInsertionPoint(0);
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_NONE);
    // The field's parent is the cell and the cell's parent is the grid; with the grid's colour and
    // no border the field reads as a plain label.
    if (GetParent() && GetParent()->GetParent())
        SetBackgroundColour(GetParent()->GetParent()->GetBackgroundColour());
    ChangeValue(wxString(snap::grid::ShortCaption(m_fullText.ToStdWstring())));
    Refresh();
}

void wxVarnelTextCtrl::ShowFullForm()
{
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_STATIC);
    SetBackgroundColour(*wxWHITE);
    // The whole caption goes in before the flag is cleared; from then on OnText takes the field's
    // text as the new caption.
    ChangeValue(m_fullText);
    m_keepFullText = false;
    SelectAll();
    Refresh();
}

void wxVarnelTextCtrl::OnSetFocus(wxFocusEvent& event)
{
    ShowFullForm();
    event.Skip();
}

void wxVarnelTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    ShowShortForm();
    event.Skip();
}

void wxVarnelTextCtrl::OnLeftDown(wxMouseEvent& event)
{
    // The first click only takes the focus. It is not skipped, because the control's own handling
    // would place the caret and undo the SelectAll of ShowFullForm. Later clicks place the caret
    // as usual.
    if (!HasFocus())
    {
        SetFocus();
        return;
    }
    event.Skip();
}

void wxVarnelTextCtrl::OnText(wxCommandEvent& event)
{
    // Only the user's edits arrive here (the shown forms are set with ChangeValue).
    if (!m_keepFullText)
        m_fullText = GetValue();
    event.Skip();
}

// ---- cell

wxImageThumbnail::wxImageThumbnail(wxScrolledImagesControl* grid, CImageItem* item)
    : wxGenericStaticBitmap(grid, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                            wxCLIP_CHILDREN | wxCAPTION),
      m_grid(grid), m_item(item)
{
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const int h = GetTextExtent("Text").y;
    // The height is one text line plus 113 pixels. With a line of 15 the cell is 128 high, and the
    // caption field, 17 high from 102, ends at 119.
    SetSize(wxSize(kWidth, h + 113));
    SetMinSize(GetSize());
    m_check = new wxCheckBox(this, kCheckId, wxEmptyString, wxPoint(0, 0), wxDefaultSize, 0,
                             wxDefaultValidator, "check");
    m_check->SetValue(item && item->GetState() == 1);
    m_caption = new wxVarnelTextCtrl(this, kCaptionId, wxPoint(kWidth / 2 - 80 / 2, 102), wxSize(80, h + 2));
    m_caption->SetBackgroundColour(grid->GetBackgroundColour());
    if (item)
        m_caption->SetCaption(wxString(item->GetDescription().GetString()));
    Bind(wxEVT_PAINT, &wxImageThumbnail::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &wxImageThumbnail::OnEraseBackground, this);
    Bind(wxEVT_LEFT_DOWN, &wxImageThumbnail::OnMouse, this);
    Bind(wxEVT_MOTION, &wxImageThumbnail::OnMouse, this);
    Bind(wxEVT_TEXT, &wxImageThumbnail::OnCaptionChanged, this, kCaptionId);
}

// Paints from back to front: the grid's colour, a grey square of 100 x 100, then a square of 94 x
// 94 over its top left, which leaves 6 pixels of grey at the right and bottom as the shadow.
// Without a valid preview the empty frame remains.
void wxImageThumbnail::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxColour back = GetParent()->GetBackgroundColour();
    dc.SetPen(wxPen(back));
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(wxRect(GetClientSize()));
    dc.SetBrush(*wxGREY_BRUSH);
    dc.SetPen(*wxLIGHT_GREY_PEN);
    dc.DrawRectangle(0, 0, 100, 100);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(0, 0, 94, 94);
    if (!m_item)
        return;
    CxImage* preview = m_item->GetPreview(370, 154);
    if (!preview || !preview->IsValid())
        return;
    // Starting at 1 and ending before 93 keeps the preview inside the black outline, whose lines
    // lie on pixels 0 and 93.
    const RECT at = ScaleRectToFit(RECT{1, 1, 93, 93},
                                   RECT{0, 0, LONG(preview->GetWidth()), LONG(preview->GetHeight())}, 1);
    snap::DrawImage(dc, *preview, int(at.left), int(at.top), int(at.right - at.left),
                    int(at.bottom - at.top));
}

void wxImageThumbnail::OnMouse(wxMouseEvent& event)
{
    // HandleMouse expects the grid's client coordinates while the event has the cell's own, so the
    // point is converted by way of the screen.
    const wxPoint point = m_grid->ScreenToClient(ClientToScreen(event.GetPosition()));
    if (event.LeftDown())
    {
        m_grid->HandleMouse(event, point);
        event.Skip();
    }
    else if (event.Dragging())
        m_grid->HandleMouse(event, point);
    else
        event.Skip();
}

void wxImageThumbnail::OnCaptionChanged(wxCommandEvent& event)
{
    event.Skip();
    if (m_item)
        m_item->SetDescription(m_caption->GetFullText().wc_str());
}

// ---- drag picture

DragShape::DragShape(wxWindow* parent, CImageItem* item)
    : wxGenericStaticBitmap(parent, wxID_ANY, FittedPicture(item, 100, 100)), m_item(item)
{
    // It stays hidden until the grid has moved it to the pointer, so it does not flash up in the
    // corner first.
    Hide();
}

// ---- grid

wxScrolledImagesControl::wxScrolledImagesControl(wxWindow* parent, wxWindowID id, const ImageItemList& items,
                                                 const wxSize& size)
    : wxScrolledWindow(parent, id, wxDefaultPosition, size, wxSUNKEN_BORDER | wxVSCROLL, "panel"),
      m_items(items)
{
    SetScrollRate(0, 10);
    EnableScrolling(false, true);
    m_columns = snap::grid::ColumnsFor(GetClientSize().x);
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        auto* cell = new wxImageThumbnail(this, m_items[i]);
        // Only the place is set here; the cell's window is moved when LayoutCells runs.
        cell->m_place = snap::grid::PlaceOf(int(i), m_columns);
        m_cells.push_back(cell);
    }
    // An empty collection has no cell to measure, so the formula of the cell's constructor is
    // repeated here. The two must be changed together.
    m_cellHeight = m_cells.empty() ? GetTextExtent("Text").y + 113 : m_cells.front()->GetSize().y;
    const int events[] = {wxEVT_LEFT_DOWN,    wxEVT_LEFT_UP,       wxEVT_LEFT_DCLICK,  wxEVT_MIDDLE_DOWN,
                          wxEVT_MIDDLE_UP,    wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN,   wxEVT_RIGHT_UP,
                          wxEVT_RIGHT_DCLICK, wxEVT_MOTION,        wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
                          wxEVT_MOUSEWHEEL};
    for (int type : events)
        Bind(wxEventTypeTag<wxMouseEvent>(type), &wxScrolledImagesControl::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxScrolledImagesControl::OnCaptureLost, this);
    Bind(wxEVT_KILL_FOCUS, &wxScrolledImagesControl::OnKillFocus, this);
    // Esc reaches the grid as this menu command, sent by the accelerator table set below.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { CancelDrag(); }, kCancelDragCommand);
    wxAcceleratorEntry escape(wxACCEL_NORMAL, WXK_ESCAPE, kCancelDragCommand);
    SetAcceleratorTable(wxAcceleratorTable(1, &escape));
}

wxScrolledImagesControl::~wxScrolledImagesControl()
{
    // A window must not be destroyed while it holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
}

// Gives each cell the place of its index in m_cells, which is the collection order, so places
// changed by earlier drags are reset. Call it before the user starts to move cells, or accept that
// their order is lost.
void wxScrolledImagesControl::Arrange()
{
    m_columns = snap::grid::ColumnsFor(GetClientSize().x);
    const int rows = snap::grid::RowsFor(int(m_cells.size()), m_columns);
    SetVirtualSize(0, (m_cellHeight + snap::grid::kMargin) * rows);
    SetScrollRate(0, 10);
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i]->m_place = snap::grid::PlaceOf(int(i), m_columns);
    // HandleMouse aims at the place after this one when the pointer is below all cells.
    m_last = m_cells.empty() ? Place{} : m_cells.back()->m_place;
    LayoutCells();
}

void wxScrolledImagesControl::LayoutCells()
{
    // Child windows are positioned relative to the visible area, so the scrolled distance is taken
    // off: scrolled down by 50, sy is 50 and each cell sits 50 pixels higher.
    int sx = 0, sy = 0;
    CalcUnscrolledPosition(0, 0, &sx, &sy);
    for (wxImageThumbnail* cell : m_cells)
    {
        int gap = 0;
        // Opens the drop gap. With the target in column 2, the cells of that row in columns 0 and
        // 1 move 25 pixels left and those from column 2 on move 25 right, 50 pixels in all. Other
        // rows stay put.
        if (m_dragState == 2 && m_target.IsSet() && cell->m_place.row == m_target.row)
            gap = cell->m_place.column < m_target.column ? -25 : 25;
        const wxPoint at(cell->m_place.column * snap::grid::kCellStep + snap::grid::kMargin + gap,
                         (m_cellHeight + snap::grid::kMargin) * cell->m_place.row - sy + snap::grid::kMargin);
        if (cell->GetPosition() != at)
            cell->Move(at);
    }
}

// Gives the index in m_cells of the cell hit, or -1. The geometry helper needs the cells in visual
// order, which differs from m_cells after a move, hence the sorted copy.
int wxScrolledImagesControl::HitTest(const wxPoint& point) const
{
    std::vector<wxRect> rects;
    std::vector<Place> places;
    // The last cell in the places' order is the one whose zone reaches the right edge.
    std::vector<const wxImageThumbnail*> ordered(m_cells.begin(), m_cells.end());
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [this](const wxImageThumbnail* a, const wxImageThumbnail* b)
        { return snap::grid::IndexOf(a->m_place, m_columns) < snap::grid::IndexOf(b->m_place, m_columns); });
    for (const wxImageThumbnail* cell : ordered)
    {
        rects.push_back(cell->GetRect());
        places.push_back(cell->m_place);
    }
    const int hit = snap::grid::HitTest(rects, places, m_columns, GetClientSize().x, point);
    if (hit < 0)
        return -1;
    // The hit counts in the sorted copy, so it is translated back to the position in m_cells.
    const auto found = std::find(m_cells.begin(), m_cells.end(), ordered[size_t(hit)]);
    return int(found - m_cells.begin());
}

// Drives the drag: a press on a cell goes from state 0 to 1, a move that is far enough goes to 2,
// and the release returns to 0 through EndDrag. A press beside the cells is consumed too but
// starts nothing.
bool wxScrolledImagesControl::HandleMouse(const wxMouseEvent& event, const wxPoint& point)
{
    if (event.LeftDown())
    {
        const int hit = HitTest(point);
        if (hit >= 0)
        {
            m_source = m_cells[size_t(hit)]->m_place;
            m_press = point;
            m_dragState = 1;
        }
        return true;
    }
    if (event.Dragging() && m_dragState == 1)
    {
        if (!snap::grid::StartsDrag(m_press, point))
            return true;
        const auto source =
            std::find_if(m_cells.begin(), m_cells.end(),
                         [this](const wxImageThumbnail* c) { return c->m_place == m_source; });
        if (source == m_cells.end())
            return true;
        m_dragShape = new DragShape(this, (*source)->GetItem());
        SetCursor(wxCursor(wxCURSOR_HAND));
        // The capture keeps moves and the release coming to the grid when the pointer leaves it;
        // without it a release outside would leave the drag hanging.
        if (!HasCapture())
            CaptureMouse();
        m_dragState = 2;
        m_dragShape->Move(point);
        m_dragShape->Show();
        m_dragShape->Raise();
        return true;
    }
    if (event.Dragging() && m_dragState == 2)
    {
        // Kept to tell whether the target changed; the repaint of all cells is spared while the
        // pointer stays over the same place.
        const Place before = m_target;
        const int hit = HitTest(point);
        if (hit >= 0)
        {
            const wxImageThumbnail* cell = m_cells[size_t(hit)];
            m_target = snap::grid::DropPlace(cell->GetRect(), cell->m_place, m_columns, point);
            LayoutCells();
        }
        else if (!m_cells.empty())
        {
            int bottom = 0;
            for (const wxImageThumbnail* cell : m_cells)
                bottom = std::max(bottom, cell->GetRect().GetBottom());
            // Only a point below all cells means the end of the grid. A miss elsewhere keeps the
            // last target, so the gap does not close.
            if (point.y > bottom)
                m_target = snap::grid::Next(m_last, m_columns);
        }
        if (!(m_target == before))
        {
            LayoutCells();
            for (wxImageThumbnail* cell : m_cells)
                cell->Refresh();
        }
        if (m_dragShape)
        {
            m_dragShape->Move(point);
            m_dragShape->Raise();
        }
        return true;
    }
    // A plain click also ends here, in state 1: it has no shape and no target, so EndDrag just
    // resets the state.
    if (event.LeftUp() && (m_dragState == 1 || m_dragState == 2))
    {
        EndDrag(true);
        return true;
    }
    if (event.Leaving() && (point.x < 0 || point.x > GetClientSize().x))
        return true;
    return false;
}

void wxScrolledImagesControl::EndDrag(bool move)
{
    if (HasCapture())
        ReleaseMouse();
    if (move && m_dragShape && m_source.IsSet() && m_target.IsSet())
    {
        // MoveCell works on a list of places parallel to m_cells; the results go back by the same
        // index, so the cells themselves never change position in m_cells.
        std::vector<Place> places;
        for (const wxImageThumbnail* cell : m_cells)
            places.push_back(cell->m_place);
        snap::grid::MoveCell(places, m_source, m_target, m_columns);
        for (size_t i = 0; i < m_cells.size(); ++i)
            m_cells[i]->m_place = places[i];
    }
    // State and target are cleared before LayoutCells, which would otherwise keep the gap open.
    m_dragState = 0;
    m_source = Place{};
    m_target = Place{};
    SetCursor(wxCursor(wxCURSOR_ARROW));
    LayoutCells();
    Refresh();
    if (m_dragShape)
    {
        m_dragShape->Destroy();
        m_dragShape = nullptr;
    }
}

void wxScrolledImagesControl::CancelDrag()
{
    if (m_dragShape || m_dragState != 0)
        EndDrag(false);
}

// The stable sort works on a copy of the pointers, so asking for the order leaves m_cells and the
// windows as they are.
ImageItemList wxScrolledImagesControl::GetOrder() const
{
    std::vector<const wxImageThumbnail*> ordered(m_cells.begin(), m_cells.end());
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [this](const wxImageThumbnail* a, const wxImageThumbnail* b)
        { return snap::grid::IndexOf(a->m_place, m_columns) < snap::grid::IndexOf(b->m_place, m_columns); });
    ImageItemList order;
    for (const wxImageThumbnail* cell : ordered)
        order.push_back(cell->GetItem());
    return order;
}

void wxScrolledImagesControl::OnMouse(wxMouseEvent& event)
{
    if (!HandleMouse(event, event.GetPosition()))
        event.Skip();
}

// wx requires a window that captures the mouse to handle this event. The capture is already gone,
// so the drag ends without a move.
void wxScrolledImagesControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    EndDrag(false);
}

void wxScrolledImagesControl::OnKillFocus(wxFocusEvent& event)
{
    // While the grid holds the capture a lost focus does not end the drag; a shape left without
    // the capture does.
    if (m_dragShape && !HasCapture())
        EndDrag(false);
    event.Skip();
}
