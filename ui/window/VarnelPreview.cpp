/*
 * Paints the collection's current capture over a stretched background, centred and shrunk if
 * needed, with a caption below it in expanded mode. The window listens to the collection and
 * repaints when the current capture changes; the paint handler fetches the item afresh, so no item
 * pointer is kept here. Each paint also sets the tooltip text and records where picture and
 * caption were drawn. Double clicks and context menu requests are passed on as command events.
 */
#include "ui/window/VarnelPreview.h"

#include "ui/window/VarnelThumbnails.h"

#include "ui/controls/ToolTipCtrl.h"
#include "ui/controls/UiPictures.h"

#include <algorithm>

#include <wx/dcbuffer.h>

wxVarnelPreview::wxVarnelPreview(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                                 const wxPoint& position, const wxSize& size, long style,
                                 const wxString& name)
    : wxGenericStaticBitmap(parent, id, bitmap, position, size, style, name), m_collection(GetImageCache())
{
    // wxAutoBufferedPaintDC requires this style, and it must be set before the first paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    snap::LoadUiImage(m_background, L"preview.bmp", true);
    // Without a collection the window still works and paints only its background; the destructor
    // and OnPaint make the same check.
    if (m_collection)
        m_collection->AddListener(this);
    m_toolTip = new CToolTipCtrl(this);
    m_toolTip->SetMaxTipWidth(200);
    m_toolTip->Activate(true);
    Bind(wxEVT_PAINT, &wxVarnelPreview::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &wxVarnelPreview::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &wxVarnelPreview::OnSize, this);
    Bind(wxEVT_CONTEXT_MENU, &wxVarnelPreview::OnContextMenu, this);
    Bind(wxEVT_LEFT_DCLICK, &wxVarnelPreview::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &wxVarnelPreview::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxVarnelPreview::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &wxVarnelPreview::OnMouse, this);
}

wxVarnelPreview::~wxVarnelPreview()
{
    // The collection outlives the window: it must not tell a destroyed preview anything.
    if (m_collection)
        m_collection->RemoveListener(this);
    delete m_toolTip;
}

void wxVarnelPreview::OnItemAdded(CImageItem*) {}

void wxVarnelPreview::OnCurrentChanged(CImageItem*)
{
    Refresh(false);
}

void wxVarnelPreview::OnItemRemoved(CImageItem*) {}

void wxVarnelPreview::OnItemStateChanged(CImageItem*) {}

void wxVarnelPreview::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Sizers go by the minimum size, so it follows the size just given.
    SetMinSize(GetSize());
    Refresh(false);
}

void wxVarnelPreview::OnContextMenu(wxContextMenuEvent&)
{
    wxCommandEvent event(wxEVT_IMAGE_CONTEXT_MENU, GetId());
    event.SetInt(0);
    // Within the press that asked for it: a menu opened later knows no press, and the
    // button's release closes it at once.
    ProcessWindowEvent(event);
}

void wxVarnelPreview::OnDoubleClick(wxMouseEvent&)
{
    wxCommandEvent event(wxEVT_IMAGE_DCLICK, GetId());
    // Queued rather than processed at once, so its handler runs after this mouse event has been
    // dealt with.
    GetEventHandler()->AddPendingEvent(event);
}

void wxVarnelPreview::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    // Moving() is true only for motion with no button held, so dragging does not reactivate the
    // tip.
    if (event.Moving())
    {
        m_toolTip->SetDelayTime(CToolTipCtrl::TTDT_AUTOPOP, 10000);
        m_toolTip->Activate(true);
    }
    m_toolTip->RelayEvent(event);
}

void wxVarnelPreview::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    const int w = client.x, h = client.y;
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    snap::DrawImage(dc, m_background, 0, 0, w, h);
    // Cleared first, so that each early return below leaves no picture area, caption or tip from
    // an earlier paint.
    m_pictureRect = wxRect();
    m_shownCaption.clear();
    m_toolTip->UpdateTipText(wxString());
    CImageItem* item = m_collection ? m_collection->GetCurrentItem() : nullptr;
    if (!item)
        return;
    m_toolTip->UpdateTipText(wxString(item->GetText().GetString()));
    CxImage* preview = item->GetPreview(CImageItem::kPreviewWidth, CImageItem::kPreviewHeight);
    if (!preview || !preview->IsValid())
        return;
    const int pw = static_cast<int>(preview->GetWidth()), ph = static_cast<int>(preview->GetHeight());
    int bottom = h - 10;
    if (m_expanded)
    {
        wxString caption(item->GetDescription().GetString());
        // Longer text is cut to 50 characters plus the dots, 53 in all.
        if (caption.length() > 50)
            caption = caption.Left(50) + "...";
        dc.SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Arial"));
        const wxSize text = dc.GetTextExtent(caption);
        // With h 300 and text 18 high, bottom is 267 and the caption starts at 270; the picture
        // area shrinks to match.
        bottom = h - 10 - 5 - text.y;
        const int x = std::max((w - 20) / 2 - text.x / 2 + 15, 10);
        dc.SetTextForeground(*wxBLACK);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(caption, x, bottom + 3);
        m_captionPosition = wxPoint(x, bottom + 3);
        m_shownCaption = caption;
    }
    // A margin of 10 on each side can leave nothing in a tiny window, where the caption may
    // already be drawn but the picture is skipped.
    const wxRect area(10, 10, w - 20, bottom - 10);
    if (area.width <= 0 || area.height <= 0)
        return;
    wxRect at;
    if (pw <= area.width && ph <= area.height)
        at = wxRect(area.x + (area.width - pw) / 2, area.y + (area.height - ph) / 2, pw, ph);
    else
    {
        // The tighter side decides, which keeps the aspect ratio: 800 by 400 in an area of 400 by
        // 280 takes 0.5, not 0.7, and becomes 400 by 200, 40 below the area's top.
        const double scale = std::min(double(area.width) / pw, double(area.height) / ph);
        const int sw = static_cast<int>(pw * scale), sh = static_cast<int>(ph * scale);
        at = wxRect(area.x + (area.width - sw) / 2, area.y + (area.height - sh) / 2, sw, sh);
    }
    snap::DrawImage(dc, *preview, at.x, at.y, at.width, at.height);
    m_pictureRect = at;
}
