/*
 * Shows the captured images as a sideways-scrolling row of cells inside a painted border. The
 * outermost control builds the strip on the collection given to SetImageCache, so that call has to
 * come first. The strip listens to the collection and lets SyncCells bind item i to cell i; cells
 * hold plain pointers to items and read their pictures, texts and states while painting. Input
 * runs the other way: a cell changes the collection directly or raises a command event that climbs
 * to the strip. Geometry follows one chain, from window size to cell size, scroll range and cell
 * positions.
 */
#include "ui/window/VarnelThumbnails.h"

#include "ui/controls/OptionValue.h"
#include "ui/controls/ToolTipCtrl.h"
#include "ui/controls/UiPictures.h"

#include "capture/CaptureToolOptions.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>

wxDEFINE_EVENT(wxEVT_IMAGE_DCLICK, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_IMAGE_CTRL_CLICK, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_IMAGE_SHIFT_CLICK, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_IMAGE_CONTEXT_MENU, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_IMAGE_SELECTION_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_IMAGE_BEGIN_DRAG, wxCommandEvent);

namespace
{
// Not owned. Strips take a reference when they are built, so setting another collection later does
// not move an existing strip to it.
CImageCache* g_collection = nullptr;

const wxColour kCellGrey(204, 204, 204);
// One id for the check boxes of all cells.
const wxWindowID kCheckId = wxWindow::NewControlId();

// The image's size fitted into the box, aspect kept, never enlarged; centred in it.
wxRect FitCentred(int width, int height, const wxRect& box)
{
    // Scale stays 1 for an image that fits. A 200 x 100 image in a 100 x 80 box gets min(0.5, 0.8)
    // = 0.5, so it becomes 100 x 50 with 15 pixels free above and below.
    double scale = 1.0;
    if (width > box.width || height > box.height)
        scale = std::min(double(box.width) / width, double(box.height) / height);
    const int w = static_cast<int>(width * scale), h = static_cast<int>(height * scale);
    return wxRect(box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h);
}
} // namespace

CImageCache* GetImageCache()
{
    return g_collection;
}

void SetImageCache(CImageCache* collection)
{
    g_collection = collection;
}

// ---- one cell

wxVarnelThumbnail::wxVarnelThumbnail(wxVarnelThumbnails* strip, CImageCache& collection)
    : wxGenericStaticBitmap(strip, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                            wxCLIP_CHILDREN | wxCAPTION, "staticText"),
      m_collection(collection)
{
    // wxAutoBufferedPaintDC requires this style; together with the empty erase handler it keeps
    // the background from being wiped before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetWindowStyleFlag(GetWindowStyleFlag() | wxCLIP_CHILDREN);
    SetBackgroundColour(kCellGrey);
    m_check = new wxCheckBox(this, kCheckId, wxEmptyString, wxPoint(0, 0), wxDefaultSize, 0,
                             wxDefaultValidator, "check");
    m_check->Hide();
    // The tip control is deleted in the destructor, while the check box is a child window that
    // wxWidgets destroys with the cell.
    m_toolTip = new CToolTipCtrl(this);
    m_toolTip->SetMaxTipWidth(200);
    m_toolTip->SetDelayTime(CToolTipCtrl::TTDT_RESHOW, 50);
    m_toolTip->Activate(true);
    Bind(wxEVT_PAINT, &wxVarnelThumbnail::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &wxVarnelThumbnail::OnEraseBackground, this);
    // Every kind of mouse event goes to the one handler, because the tip control has to be given
    // them through RelayEvent as well as the cell acting on them.
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
          wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
          wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(type, &wxVarnelThumbnail::OnMouse, this);
    Bind(wxEVT_CONTEXT_MENU, &wxVarnelThumbnail::OnContextMenu, this);
    // Bound on the cell's own check box, so the id shared by all cells cannot mix up their events.
    m_check->Bind(wxEVT_CHECKBOX, &wxVarnelThumbnail::OnCheck, this, kCheckId);
}

wxVarnelThumbnail::~wxVarnelThumbnail()
{
    delete m_toolTip;
}

void wxVarnelThumbnail::SetItem(CImageItem* item)
{
    // Every paint of the strip binds its cells again: only a change repaints.
    const bool checked = item && item->GetState() != 0;
    // All three parts are compared because the check can change while the item stays the same.
    // Without this return, the strip's paint would refresh its cells on every pass.
    if (item == m_item && m_check->IsShown() == (item != nullptr) && m_check->GetValue() == checked)
        return;
    m_item = item;
    m_check->Show(item != nullptr);
    m_check->SetValue(checked);
    Refresh(false);
}

// Sends one image event from this cell. Client data is filled only on request, with the item bound
// at this moment, so a queued event still names the pressed item even if the cell is bound to
// another one before it is handled.
void wxVarnelThumbnail::Raise(const wxEventType& type, int value, bool withItem)
{
    wxCommandEvent event(type, GetId());
    event.SetInt(value);
    if (withItem)
        event.SetClientData(m_item);
    // GTK starts a drag only from inside the pointer event that asks for it: the drag-start
    // event is handled at once, within the motion. So is the context menu, within the press:
    // a menu opened later knows no press, and the button's release closes it at once.
    if (type == wxEVT_IMAGE_BEGIN_DRAG || type == wxEVT_IMAGE_CONTEXT_MENU)
        ProcessWindowEvent(event);
    else
        GetEventHandler()->AddPendingEvent(event);
}

void wxVarnelThumbnail::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    m_check->Move(0, 0);
    const wxSize client = GetClientSize();
    dc.SetPen(wxPen(kCellGrey, 2));
    dc.SetBrush(wxBrush(kCellGrey));
    dc.DrawRectangle(wxRect(client));
    wxRect frame = wxRect(client).Deflate(1);
    if (m_expanded)
    {
        // The frame gives up the check box's size at the right and bottom, and the strip freed at
        // the bottom holds the caption. With a 76 x 60 cell and a 16 x 16 box, the frame shrinks
        // from 74 x 58 to 58 x 42.
        const wxSize box = m_check->GetSize();
        frame.width -= box.x;
        frame.height -= box.y;
    }
    CImageItem* current = m_collection.GetCurrentItem();
    const bool isCurrent = m_item && m_item == current;
    // The frame depends on the number of checked items too, so checking a different cell can
    // change how the current one must look; OnSelectionChanged repaints it for that reason.
    if (isCurrent && m_collection.GetCheckedCount() == 0)
    {
        dc.SetPen(wxPen(wxColour(0, 0, 255), 2));
        dc.SetBrush(wxBrush(kCellGrey));
    }
    else
    {
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.SetBrush(wxBrush(isCurrent ? wxColour(192, 192, 192) : *wxWHITE));
    }
    dc.DrawRectangle(frame);
    // Runs before the return for an empty cell, so that a cell which lost its item also loses the
    // old tip text.
    m_toolTip->UpdateTipText(m_item ? wxString(m_item->GetText().GetString()) : wxString());
    if (!m_item)
        return;
    // Keeps the picture inside the two-pixel frame line. A 58 x 42 frame at (1, 1) gives left and
    // top 2, right 57 and bottom 41, so an area of 55 x 39.
    const int left = frame.x + 1, top = frame.y + 1;
    const int right = frame.x + frame.width - 2, bottom = frame.y + frame.height - 2;
    const wxRect area(left, top, right - left, bottom - top);
    CxImage* thumbnail = m_item->GetThumbnail(CImageItem::kThumbnailWidth, CImageItem::kThumbnailHeight);
    if (thumbnail && thumbnail->IsValid())
    {
        const wxRect at = FitCentred(static_cast<int>(thumbnail->GetWidth()),
                                     static_cast<int>(thumbnail->GetHeight()), area);
        snap::DrawImage(dc, *thumbnail, at.x, at.y, at.width, at.height);
    }
    if (m_expanded)
    {
        wxString caption(m_item->GetDescription().GetString());
        // Exactly nine characters are left whole; ten or more become nine plus the dots, so the
        // cut text can be longer than the original.
        if (caption.length() > 9)
            caption = caption.Left(9) + "...";
        dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
        dc.SetTextForeground(*wxBLACK);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const int width = dc.GetTextExtent(caption).x;
        // A caption as wide as the picture area or wider starts at the left edge and runs off to
        // the right, so that its beginning stays readable; a narrower one is centred.
        const int x = width >= area.width ? left : left + (right - left) / 2 + left / 2 - width / 2;
        dc.DrawText(caption, x, bottom + 3);
    }
}

// Turns raw mouse input into image events. m_mouseState goes from 0 to 1 at a left press, to 2
// once the pointer has moved far enough, and back to 0 at the release. The order of the tests
// matters: leaving and double clicks are dealt with before presses and drags.
void wxVarnelThumbnail::OnMouse(wxMouseEvent& event)
{
    if (!m_item)
    {
        event.Skip();
        return;
    }
    m_toolTip->RelayEvent(event);
    if (event.Leaving())
    {
        m_toolTip->Pop();
        event.Skip();
    }
    else if (event.LeftDClick())
    {
        Raise(wxEVT_IMAGE_DCLICK);
        event.Skip();
    }
    else if (event.LeftDown())
    {
        m_pressPoint = event.GetPosition();
        m_mouseState = 1;
        if (event.ControlDown())
        {
            // Both events are queued, so they are handled in this order: the strip has flipped the
            // check before anything hears that the selection changed.
            Raise(wxEVT_IMAGE_CTRL_CLICK, 0, true);
            Raise(wxEVT_IMAGE_SELECTION_CHANGED);
        }
        else if (event.ShiftDown())
        {
            Raise(wxEVT_IMAGE_SHIFT_CLICK, 0, true);
            Raise(wxEVT_IMAGE_SELECTION_CHANGED);
        }
        else
        {
            // Only a plain press arms the drag; Ctrl and Shift presses are for choosing items.
            m_dragArmed = true;
            m_collection.SetCurrentItem(m_item);
            Raise(wxEVT_IMAGE_SELECTION_CHANGED);
            event.Skip();
        }
    }
    else if (event.RightUp())
    {
        // Set at once rather than through the queued event, so the collection already has the new
        // current item when handlers run.
        m_collection.SetCurrentItem(m_item);
        Raise(wxEVT_IMAGE_SELECTION_CHANGED);
        event.Skip();
    }
    else if (event.LeftUp() && m_mouseState != 0)
    {
        m_mouseState = 0;
        event.Skip();
    }
    else if (event.Dragging() && m_mouseState == 1)
    {
        const wxPoint moved = event.GetPosition() - m_pressPoint;
        // Movement must reach the limit on one axis: (2, 2) is still a click, (3, 0) is a drag.
        if (std::abs(moved.x) < kDragDistance && std::abs(moved.y) < kDragDistance)
            return;
        // Leaving state 1 even when no drag is raised means that further motion during this press
        // cannot start one.
        m_mouseState = 2;
        if (m_dragArmed && !event.ControlDown() && !event.ShiftDown())
        {
            m_dragArmed = false;
            Raise(wxEVT_IMAGE_BEGIN_DRAG);
        }
        event.Skip();
    }
    else
        event.Skip();
}

void wxVarnelThumbnail::OnContextMenu(wxContextMenuEvent& event)
{
    if (!m_item)
        return;
    // GTK asks for the menu at the press, and the open menu takes the release: the clicked
    // capture becomes the current one here, as its release would make it.
    if (event.GetPosition() != wxDefaultPosition)
    {
        m_collection.SetCurrentItem(m_item);
        Raise(wxEVT_IMAGE_SELECTION_CHANGED);
    }
    // Handled before this call returns, and so ahead of the selection event queued above. The menu
    // still sees the right item because SetCurrentItem was called directly.
    Raise(wxEVT_IMAGE_CONTEXT_MENU, 1);
}

void wxVarnelThumbnail::OnCheck(wxCommandEvent&)
{
    if (!m_item)
        return;
    // The state is stored before the count is read, so the number sent includes this change:
    // checking a third item sends 3.
    m_collection.SetItemState(m_item, m_check->GetValue() ? 1 : 0);
    Raise(wxEVT_IMAGE_SELECTION_CHANGED, m_collection.GetCheckedCount());
}

// ---- the strip

wxVarnelThumbnails::wxVarnelThumbnails(wxWindow* parent, CImageCache& collection, const wxPoint& position,
                                       const wxSize& size)
    : wxScrolledWindow(parent, wxID_ANY, position, size, wxCLIP_CHILDREN | wxCAPTION | wxHSCROLL, "panel"),
      m_collection(collection)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    snap::LoadUiImage(m_tile, L"film_strip_.bmp", true);
    EnableScrolling(true, false);
    const int height = GetClientSize().y;
    // Gives square cells until the first size event. It has to precede CreateCells, whose layout
    // uses the cell width for the spacing.
    m_cellWidth = m_cellHeight = height;
    m_collection.AddListener(this);
    CreateCells(snap::ReadOptionInt(m_collection.GetOptions(),
                                    L"//ToolOptions/HidedSection/ImagesInFilmStrip",
                                    CImageCache::kDefaultMaxItems));
    m_expanded = true;
    Bind(wxEVT_PAINT, &wxVarnelThumbnails::OnPaint, this);
    Bind(wxEVT_SIZE, &wxVarnelThumbnails::OnSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &wxVarnelThumbnails::OnEraseBackground, this);
    Bind(wxEVT_SCROLLWIN_TOP, &wxVarnelThumbnails::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &wxVarnelThumbnails::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &wxVarnelThumbnails::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &wxVarnelThumbnails::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &wxVarnelThumbnails::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &wxVarnelThumbnails::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &wxVarnelThumbnails::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &wxVarnelThumbnails::OnScroll, this);
    Bind(wxEVT_IMAGE_CTRL_CLICK, &wxVarnelThumbnails::OnCtrlClick, this);
    Bind(wxEVT_IMAGE_SHIFT_CLICK, &wxVarnelThumbnails::OnShiftClick, this);
    Bind(wxEVT_IMAGE_SELECTION_CHANGED, &wxVarnelThumbnails::OnSelectionChanged, this);
}

wxVarnelThumbnails::~wxVarnelThumbnails()
{
    // The collection outlives the window: it must not tell a destroyed strip anything.
    m_collection.RemoveListener(this);
}

// The cells are children of the strip, which destroys them; m_cells only lists them. They start
// without an item, so callers need SyncCells to fill them. A count of zero or less adds none.
void wxVarnelThumbnails::CreateCells(int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto* cell = new wxVarnelThumbnail(this, m_collection);
        cell->SetExpanded(m_expanded);
        m_cells.push_back(cell);
    }
    LayoutCells();
}

void wxVarnelThumbnails::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const int h = GetClientSize().y;
    if (m_expanded)
    {
        // For a client height of 90, large cells are 76 x 60 with a top margin of 19; in the small
        // look below they are 64 x 52 with a margin of 18. The fractions are cut off, not rounded.
        m_topMargin = static_cast<int>((h - 0.67 * h) * 0.5 + 5);
        SetCellSize(static_cast<int>(0.67 * h + 16.08), static_cast<int>(0.67 * h));
    }
    else
    {
        m_topMargin = static_cast<int>((h - 0.58 * h) * 0.5);
        SetCellSize(static_cast<int>(0.58 * h + 12.06), static_cast<int>(0.58 * h));
    }
}

void wxVarnelThumbnails::SetCellSize(int width, int height)
{
    m_cellWidth = width;
    m_cellHeight = height;
    // The range comes before the layout because changing it can move the scroll position, from
    // which LayoutCells works out where the cells go.
    UpdateScrollRange();
    LayoutCells();
    SyncCells();
    Refresh(false);
}

void wxVarnelThumbnails::UpdateScrollRange()
{
    const wxSize client = GetClientSize();
    // Counts items, not cells, so unused cells at the end add nothing to scroll through. Ten items
    // at a step of 95 need 950 pixels.
    const int total = GetStep() * static_cast<int>(m_collection.GetItems().size());
    if (total > client.x - 10)
    {
        // One scroll unit is half a cell, and never 0, which would turn scrolling off.
        SetScrollRate(std::max(1, m_cellWidth / 2), 0);
        SetVirtualSize(total, client.y);
    }
    else
    {
        // Everything fits, so the virtual width is just one pixel more than the window, leaving a
        // range of a single one-pixel unit.
        SetVirtualSize(client.x + 1, client.y);
        SetScrollRate(1, 0);
    }
}

void wxVarnelThumbnails::LayoutCells()
{
    // Cells are real child windows placed in window coordinates, so the scrolled distance is
    // subtracted. Positions are worked out afresh, not shifted, so repeated calls do no harm. With
    // a step of 95 and 38 pixels scrolled, cell 2 lands at 190 - 38 + 6 = 158.
    const int s = CalcUnscrolledPosition(wxPoint(0, 0)).x;
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i]->SetSize(GetStep() * static_cast<int>(i) - s + 6, m_topMargin, m_cellWidth, m_cellHeight);
}

// Binds cells to items by position and empties the cells past the end of the list. It adds no
// cells; items beyond the last cell stay unshown until OnItemAdded creates more.
void wxVarnelThumbnails::SyncCells()
{
    const ImageItemList& items = m_collection.GetItems();
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i]->SetItem(i < items.size() ? items[i] : nullptr);
}

// Scrolls just far enough to bring the current item into view. It finds the item through the
// cells' bindings, so SyncCells must have run after any change to the list.
void wxVarnelThumbnails::ScrollToCurrent()
{
    CImageItem* current = m_collection.GetCurrentItem();
    if (!current)
        return;
    int k = 0;
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i]->GetItem() == current)
        {
            k = static_cast<int>(i) + 1;
            break;
        }
    if (k == 0)
        return;
    int ppuX = 1, ppuY = 1;
    GetScrollPixelsPerUnit(&ppuX, &ppuY);
    // Scroll units per cell step, as a fraction: cells 76 wide with 38-pixel units give 95 / 38 =
    // 2.5.
    const float u = (float(m_cellWidth) + 0.25f * float(m_cellWidth)) / float(std::max(1, ppuX));
    if (u <= 0)
        return;
    int startX = 0, startY = 0;
    GetViewStart(&startX, &startY);
    const int visible = static_cast<int>(float(GetScrollPageSize(wxHORIZONTAL)) / u);
    // Cell numbers count from 1 here, and k = 0 above means not found. The start is rounded to the
    // nearest cell, so one scrolled less than half away still counts as the first visible.
    const int first = static_cast<int>(float(startX) / u + 0.5f) + 1;
    int x = startX;
    if (k < first)
        x = static_cast<int>(float(k - 1) * u);
    else if (k > first + visible - 1)
        x = static_cast<int>(float(k - visible) * u);
    Scroll(x, -1);
    LayoutCells();
}

void wxVarnelThumbnails::RefreshItem(CImageItem* item)
{
    for (wxVarnelThumbnail* cell : m_cells)
        if (cell->GetItem() == item)
            cell->Refresh(false);
}

void wxVarnelThumbnails::SetExpanded(bool expanded)
{
    m_expanded = expanded;
    for (wxVarnelThumbnail* cell : m_cells)
        cell->SetExpanded(expanded);
    // The window keeps its size, so no real size event would come; this one makes OnSize recompute
    // cells and margin for the new look.
    wxSizeEvent size(GetSize(), GetId());
    OnSize(size);
}

void wxVarnelThumbnails::OnItemAdded(CImageItem*)
{
    const int items = static_cast<int>(m_collection.GetItems().size());
    // Cells are added before binding so that the new item has one, and the range grows before
    // ScrollToCurrent, since a scroll cannot go past the virtual size.
    if (items > static_cast<int>(m_cells.size()))
        CreateCells(items - static_cast<int>(m_cells.size()));
    SyncCells();
    UpdateScrollRange();
    ScrollToCurrent();
}

void wxVarnelThumbnails::OnCurrentChanged(CImageItem*)
{
    // The cell that was current and the one that becomes so both need a new frame; repainting all
    // avoids remembering the old one.
    for (wxVarnelThumbnail* cell : m_cells)
        cell->Refresh(false);
    ScrollToCurrent();
}

void wxVarnelThumbnails::OnItemRemoved(CImageItem*)
{
    // Rebinding comes first because the cells hold plain item pointers, which the repaint and the
    // search for the current cell use. Surplus cells stay and become empty.
    SyncCells();
    OnCurrentChanged(nullptr);
    ScrollToCurrent();
    // A shorter range can pull the scroll position back, so the cells are placed again after it.
    UpdateScrollRange();
    LayoutCells();
    UpdateScrollRange();
}

// Nothing is repainted here; a changed check reaches its box at the next SyncCells, which each
// paint of the strip also calls.
void wxVarnelThumbnails::OnItemStateChanged(CImageItem*) {}

void wxVarnelThumbnails::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    const wxSize virt = GetVirtualSize();
    const wxSize area = virt.x >= client.x && virt.y >= client.y ? virt : client;
    // Moves the origin by the scrolled distance, so the tiles are drawn in virtual coordinates and
    // travel with the cells.
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(wxColour(60, 60, 60)));
    dc.Clear();
    if (m_tile.IsValid() && m_tile.GetHeight() > 0)
    {
        const double scale = double(area.y) / m_tile.GetHeight();
        // The picture is stretched to the full height with its aspect kept: 40 x 50 in a height of
        // 100 becomes 80 wide. The minimum of 1 keeps the loop below advancing.
        const int tileWidth = std::max(1, static_cast<int>(m_tile.GetWidth() * scale));
        wxBitmap tile = snap::ToBitmap(m_tile);
        tile = wxBitmap(tile.ConvertToImage().Scale(tileWidth, area.y));
        for (int x = 0; x < area.x; x += tileWidth)
            dc.DrawBitmap(tile, x, 0);
    }
    SyncCells();
}

void wxVarnelThumbnails::OnScroll(wxScrollWinEvent& event)
{
    event.Skip();
    // The event arrives before the base class has scrolled. Skip lets it do so, and the deferred
    // layout then reads the new position.
    CallAfter([this] { LayoutCells(); });
}

void wxVarnelThumbnails::OnCtrlClick(wxCommandEvent& event)
{
    auto* item = static_cast<CImageItem*>(event.GetClientData());
    // The event was queued, so the item may have left the collection since the press; the pointer
    // must not be followed until it has been found there.
    if (m_collection.IndexOf(item) < 0)
        return;
    m_collection.SetItemState(item, item->GetState() == 0 ? 1 : 0);
    SyncCells();
}

void wxVarnelThumbnails::OnShiftClick(wxCommandEvent& event)
{
    event.Skip();
    auto* clicked = static_cast<CImageItem*>(event.GetClientData());
    if (m_collection.IndexOf(clicked) < 0)
        return;
    CImageItem* current = m_collection.GetCurrentItem();
    // A copy, so the loops do not depend on the collection's own list staying unchanged while
    // SetItemState is called.
    const ImageItemList items = m_collection.GetItems();
    for (CImageItem* item : items)
        m_collection.SetItemState(item, 0);
    // Handled apart because the loop below looks for two ends; with one item being both, it would
    // never count to 2 and would check everything after it.
    if (clicked == current)
        m_collection.SetItemState(clicked, 1);
    else
    {
        int ends = 0;
        // Works whichever end comes first. With items A to E, current B and clicked D, the count
        // is 1 at B, C is checked in between, and D makes it 2, is checked and ends the loop.
        for (CImageItem* item : items)
        {
            const bool end = item == current || item == clicked;
            if (end)
                ++ends;
            if (ends >= 1)
                m_collection.SetItemState(item, 1);
            if (end && ends == 2)
                break;
        }
    }
    SyncCells();
}

void wxVarnelThumbnails::OnSelectionChanged(wxCommandEvent& event)
{
    event.Skip();
    // Only the current cell's frame depends on whether anything is checked, so repainting that one
    // is enough.
    RefreshItem(m_collection.GetCurrentItem());
}

// ---- the control of the layout

wxVarnelThumbnailsWithBorder::wxVarnelThumbnailsWithBorder(wxWindow* parent, wxWindowID id,
                                                           const wxPoint& position, const wxSize& size,
                                                           long style, const wxString& name)
    : wxGenericStaticBitmap(parent, id, wxNullBitmap, position, size, style, name)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    snap::LoadUiImage(m_border, L"film_strip_border.bmp", true);
    // Without a collection the strip stays null for the control's whole life, which is why the
    // forwarding methods test it. The lower limit of 1 covers a size of 10 or less, including the
    // default -1.
    if (CImageCache* collection = GetImageCache())
        m_strip = new wxVarnelThumbnails(this, *collection, wxPoint(5, 5),
                                         wxSize(std::max(1, size.x - 10), std::max(1, size.y - 10)));
    Bind(wxEVT_PAINT, &wxVarnelThumbnailsWithBorder::OnPaint, this);
    Bind(wxEVT_SIZE, &wxVarnelThumbnailsWithBorder::OnSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &wxVarnelThumbnailsWithBorder::OnEraseBackground, this);
}

void wxVarnelThumbnailsWithBorder::RefreshItem(CImageItem* item)
{
    if (m_strip)
        m_strip->RefreshItem(item);
}

void wxVarnelThumbnailsWithBorder::LayoutCells()
{
    if (m_strip)
        m_strip->LayoutCells();
}

void wxVarnelThumbnailsWithBorder::SetExpanded(bool expanded)
{
    if (m_strip)
        m_strip->SetExpanded(expanded);
}

void wxVarnelThumbnailsWithBorder::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The minimum follows each new size, so a sizer that honours it will not make the control
    // smaller than it last was.
    SetMinSize(GetSize());
    if (m_strip)
        m_strip->SetSize(wxRect(GetClientSize()).Deflate(5));
}

void wxVarnelThumbnailsWithBorder::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    const wxSize client = GetClientSize();
    snap::DrawImage(dc, m_border, 0, 0, client.x, client.y);
}
