// Captures in and out of the toolbar window as files: opening the files of the command line
// and of a second start, the drop target, the drag out of the film strip and the move of a
// capture dropped back onto it.
#include "ui/window/SnapcrestToolBar.h"

#include "ui/window/VarnelDropTarget.h"
#include "ui/window/VarnelThumbnails.h"

#include "ui/controls/UiPictures.h"

#include "capture/CaptureToolApp.h"
#include "capture/CxImageEx.h"
#include "capture/DataFolder.h"
#include "capture/HandOverBlock.h"

#include "framework/LWApp.h"

#include "platform/win32/display/DragIcon.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Resource.h"

#include <algorithm>
#include <cstdio>

#include <wx/image.h>

namespace
{
// The arguments reach WriteLog without a type check here, so each one must match its place in the
// format; callers cast flags and error codes to int for %d.
template <class... Args> void Log(CLWApp& app, const wchar_t* format, Args... args)
{
    app.WriteLog(format, args...);
}

// The picture of a cursor resource; false without one.
bool LoadDragPicture(const wchar_t* name, snap::ResourcePicture& picture)
{
    // AddThumbnail indexes rgba without bounds checks and relies on this size test: at four bytes
    // a pixel, a 32 by 32 cursor needs at least 4096.
    return snap::LoadResourcePicture(nullptr, name, RT_GROUP_CURSOR, 0, picture) && picture.width > 0 &&
           picture.height > 0 && picture.rgba.size() >= size_t(picture.width) * size_t(picture.height) * 4;
}

// The drag cursor's picture over the thumbnail of the first capture dragged, which shows
// below and right of the arrow at most 64 pixels large; the cursor alone without one.
void AddThumbnail(snap::ResourcePicture& picture, CImageItem& item)
{
    constexpr int kSide = 64, kOffset = 12;
    wxImage small;
    if (CxImage* thumbnail = item.GetThumbnail(CImageItem::kThumbnailWidth, CImageItem::kThumbnailHeight);
        thumbnail && thumbnail->IsValid())
        small = snap::ToBitmap(*thumbnail).ConvertToImage();
    // The pixels are already converted into small, so the thumbnail pointer is not used past this
    // point. The release also runs when no usable thumbnail came back.
    item.ReleaseThumbnail();
    if (!small.IsOk())
        return;
    // The longer side decides and small pictures are not enlarged: 128 by 96 gives 0.5 and so 64
    // by 48. The floor of 1 below keeps a very thin picture from rounding to a zero side, which
    // Rescale does not accept.
    const double scale = std::min(1.0, double(kSide) / std::max(small.GetWidth(), small.GetHeight()));
    small.Rescale(std::max(1, int(small.GetWidth() * scale)), std::max(1, int(small.GetHeight() * scale)),
                  wxIMAGE_QUALITY_HIGH);
    // The canvas holds both pictures. With a 32 by 32 cursor and a 64 by 48 thumbnail it is 76 by
    // 60. The cursor stays at the top left corner, so the caller's hot spot remains valid.
    const int width = std::max(picture.width, kOffset + small.GetWidth());
    const int height = std::max(picture.height, kOffset + small.GetHeight());
    std::vector<BYTE> rgba(size_t(width) * size_t(height) * 4, 0);
    for (int y = 0; y < small.GetHeight(); ++y)
        for (int x = 0; x < small.GetWidth(); ++x)
        {
            BYTE* p = &rgba[(size_t(y + kOffset) * size_t(width) + size_t(x + kOffset)) * 4];
            p[0] = small.GetRed(x, y);
            p[1] = small.GetGreen(x, y);
            p[2] = small.GetBlue(x, y);
            p[3] = small.HasAlpha() ? small.GetAlpha(x, y) : 255;
        }
    // The cursor over it, blended by its alpha.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const BYTE* c = &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
            BYTE* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // What shows through is the canvas alpha times the cursor's transparency. Cursor alpha
            // 128 over an opaque pixel gives below 127 and out 255, so a black cursor over the
            // value 200 yields 200 * 127 / 255 = 99. The colours are divided by out, hence the
            // skip when both layers are fully transparent.
            const int a = c[3], below = p[3] * (255 - a) / 255, out = a + below;
            if (out == 0)
                continue;
            for (int i = 0; i < 3; ++i)
                p[i] = BYTE((c[i] * a + p[i] * below) / out);
            p[3] = BYTE(out);
        }
    picture.width = width;
    picture.height = height;
    picture.rgba = std::move(rgba);
}
} // namespace

// ---- opening files

CImageItem* wxSnapcrestToolBar::AddImageFile(const std::wstring& path)
{
    // An unknown type, a failed load and a collection that refuses the image all end in null, and
    // none of them shows a message here.
    const int type = GetImageTypeOfFile(path.c_str());
    if (type == -1)
        return nullptr;
    CxImage image;
    if (!image.Load(path.c_str(), static_cast<DWORD>(type)))
        return nullptr;
    CImageItem* item = m_collection.AddImage(&image, snap::PathExtension(path).c_str());
    // The capture is named after its file without folder and extension: "/tmp/shot.png" becomes
    // "shot".
    if (item)
        item->SetText(snap::PathFileName(snap::PathWithoutExtension(path)).c_str());
    return item;
}

void wxSnapcrestToolBar::OpenImageFiles(const wchar_t* text)
{
    if (text)
        OpenImageFiles(SplitHandOverText(text));
}

void wxSnapcrestToolBar::OpenImageFiles(const std::vector<std::wstring>& paths)
{
    // While a HandOverHold lives, paths are only queued, behind those already waiting. The
    // destructor of the last hold passes them back to this method.
    if (m_handOverHolds > 0)
    {
        m_heldHandOvers.insert(m_heldHandOvers.end(), paths.begin(), paths.end());
        return;
    }
    // Guards against re-entry: a call arriving while the loop below is adding files returns
    // without adding or queuing its paths.
    if (m_opening)
        return;
    m_opening = true;
    for (const std::wstring& path : paths)
        if (!path.empty())
            AddImageFile(path);
    m_opening = false;
    // One update serves the whole batch. It depends on a non-empty path having been given, not on
    // a file having loaded.
    if (std::any_of(paths.begin(), paths.end(), [](const std::wstring& path) { return !path.empty(); }))
        UpdateButtons();
}

wxSnapcrestToolBar::HandOverHold::HandOverHold(wxSnapcrestToolBar& window) : m_window(window)
{
    // Holds are counted so that they can nest; queued files wait until the outermost one ends.
    ++m_window.m_handOverHolds;
}

wxSnapcrestToolBar::HandOverHold::~HandOverHold()
{
    // The decrement comes first, so for the last hold the count is already zero and OpenImageFiles
    // opens the paths instead of queuing them again.
    if (--m_window.m_handOverHolds > 0 || m_window.m_heldHandOvers.empty())
        return;
    // The queue is emptied before anything is opened, so paths queued from then on start a fresh
    // list. The clear is needed because a moved-from vector has no guaranteed content.
    const std::vector<std::wstring> paths = std::move(m_window.m_heldHandOvers);
    m_window.m_heldHandOvers.clear();
    // A destructor, at the end of a command: what failed to open is said, nothing thrown on.
    try
    {
        m_window.OpenImageFiles(paths);
    }
    catch (...)
    {
        std::fputs("snapcrest: the files handed over during the command could not be opened\n", stderr);
    }
}

// ---- the move inside the film strip

bool wxSnapcrestToolBar::MoveCaptureTo(ImageItemList& items, CImageItem* moved, int p)
{
    // p is a gap between captures counted before the removal: 0 lies ahead of the first, n behind
    // the last. Outside that range, or with a capture not in the list, items stays untouched.
    const int n = int(items.size());
    const auto found = std::find(items.begin(), items.end(), moved);
    if (p < 0 || p > n || found == items.end())
        return false;
    const int from = int(found - items.begin());
    items.erase(found);
    // Removing a capture ahead of the gap shifts the gap down by one: in A B C D, moving A to gap
    // 2 inserts at 1 and gives B A C D. For p == n the clamp below does the same work, so A moved
    // to 4 gives B C D A.
    if (from < p && p < n)
        --p;
    items.insert(items.begin() + std::min<int>(p, int(items.size())), moved);
    return true;
}

void wxSnapcrestToolBar::MoveDraggedCapture()
{
    ImageItemList items = m_collection.GetItems();
    CImageItem* current = m_collection.GetCurrentItem();
    // The move is made on a copy of the list and takes effect only through SetOrder. A drop
    // position of -1, meaning no cell was hit, fails in MoveCaptureTo.
    if (!MoveCaptureTo(items, current, m_dropPosition) || !m_collection.SetOrder(items))
        return;
    m_dropPosition = -1;
    if (m_filmStrip)
    {
        m_filmStrip->LayoutCells();
        m_filmStrip->Refresh();
    }
    m_reordered = true;
}

bool wxSnapcrestToolBar::TrackDropPoint(const wxPoint& point)
{
    if (!m_filmStrip)
        return false;
    // The point is in this window's client coordinates, so the strip's area is built from its
    // position and client size in the same system.
    const wxRect strip(0, m_filmStrip->GetPosition().y, m_filmStrip->GetClientSize().x,
                       m_filmStrip->GetClientSize().y);
    if (!strip.Contains(point))
        return false;
    wxVarnelThumbnails* cells = m_filmStrip->GetStrip();
    // For others' data only the hit test counts. The return value says whether the point lies on
    // the strip, even when no cell is under it; m_dropPosition then keeps its last value.
    if (!m_ownDrag || !cells)
        return true;
    const wxPoint screen = ClientToScreen(point);
    for (wxVarnelThumbnail* cell : cells->GetCells())
    {
        if (!cell->GetItem() || !cell->IsShown())
            continue;
        const wxRect rect = cell->GetScreenRect();
        if (!rect.Contains(screen))
            continue;
        const int i = m_collection.IndexOf(cell->GetItem());
        if (i < 0)
            continue;
        const int middle = rect.x + rect.width / 2;
        // The right half of a cell means the gap behind it. A cell at x 100 and 80 wide has its
        // middle at 140: 140 gives i, 141 gives i + 1.
        m_dropPosition = screen.x > middle && screen.x <= rect.GetRight() ? i + 1 : i;
        break;
    }
    return true;
}

// ---- the drag out

const wchar_t* wxSnapcrestToolBar::DragIconName(size_t count)
{
    return count == 1 ? L"IDC_DRAG_ONE" : L"IDC_DRAG_PIC";
}

void wxSnapcrestToolBar::DragFilesFromApp(wxCommandEvent&)
{
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    wxFileDataObject files;
    Log(m_app, L"DragFilesFromApp function. Create temporary files.\n");
    for (CImageItem* item : chosen)
    {
        const CString path = MakeTempPathOfKind(item->GetFileExtension());
        CxImage* image = path.IsEmpty() ? nullptr : item->LoadImage();
        const bool saved =
            image && image->IsValid() && image->Save(path, static_cast<DWORD>(GetImageTypeFromName(path)));
        // Pairs with LoadImage above, which is called only when there is a path, and runs whether
        // or not the save succeeded.
        if (!path.IsEmpty())
            item->ReleaseImage();
        // One capture that cannot be saved cancels the whole drag, so the receiver does not get a
        // partial selection.
        if (!saved)
        {
            if (const DWORD error = GetLastError())
                Log(m_app, L"Could not create temporary image file. Error code: %d.\n", int(error));
            return;
        }
        files.AddFile(wxString(path.GetString()));
        Log(m_app, L"Create file: %s. Result: %d\n", path.GetString(), 1);
    }
    const size_t count = files.GetFilenames().size();
    if (count == 0)
        return;
    Log(m_app, L"Start draging.\n");
    m_lastDragIcon = DragIconName(count);
    snap::ResourcePicture picture;
    if (LoadDragPicture(m_lastDragIcon.wc_str(), picture))
    {
        // Reaching this point with a non-zero count means chosen has a first item, since each file
        // name added came from one of its items.
        AddThumbnail(picture, *chosen.front());
        snap::SetNextDragIcon(this, picture.rgba, picture.width, picture.height, picture.hotX, picture.hotY);
    }
    wxDropSource source(files, this);
    // DoDragDrop returns only when the drag is over, and this window's own drop target is called
    // meanwhile. The flag must be set beforehand so that a drop on the strip reorders instead of
    // importing the files.
    m_ownDrag = true;
    m_reordered = false;
    const wxDragResult result = source.DoDragDrop(wxDrag_AllowMove);
    m_ownDrag = false;
    // Cleared for drags that ended without a reorder, so that the next drag does not start with an
    // old position.
    m_dropPosition = -1;
    // The files stay where they are for the receiving program (and the daily clean-up): there
    // is nothing to wait for here.
    if ((result == wxDragNone || result == wxDragCancel) && m_filmStrip)
        m_filmStrip->LayoutCells();
    Log(m_app, L"Stop draging.\n");
}

// ---- the drop target

bool wxDataObjectCompositeEx::SetData(const wxDataFormat& format, size_t length, const void* buffer)
{
    // Set before the data is stored, so an unknown format clears what an earlier drop left behind.
    m_received = dynamic_cast<wxDataObjectSimple*>(GetObject(format));
    if (!m_received)
        return false;
    return m_received->SetData(length, buffer);
}

wxVarnelDropTarget::wxVarnelDropTarget(wxSnapcrestToolBar* window)
    : m_window(window), m_composite(new wxDataObjectCompositeEx),
      m_bitmap(new wxBitmapDataObject(wxNullBitmap)), m_files(new wxFileDataObject)
{
    // The composite takes ownership of both objects, and SetDataObject gives the composite to the
    // base class. The three members are therefore plain pointers that this class must not delete.
    m_composite->Add(m_bitmap);
    m_composite->Add(m_files);
    SetDataObject(m_composite);
}

wxDragResult wxVarnelDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult defaultResult)
{
    Log(m_window->GetApp(), L"DragOver function. ");
    wxDragResult result = defaultResult == wxDragMove ? wxDragCopy : defaultResult;
    Log(m_window->GetApp(), L"IsOurDragAndDropImage=%d. ", int(m_window->m_ownDrag));
    // The call also records the gap under the pointer as the drag moves, besides deciding whether
    // the drop is refused.
    if (m_window->m_ownDrag && !m_window->TrackDropPoint(wxPoint(x, y)))
        result = wxDragNone;
    Log(m_window->GetApp(), L"wxDragResult=%d\n", int(result));
    return result;
}

wxDragResult wxVarnelDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult defaultResult)
{
    // The data is not fetched here: the dragged files come from captures already in the
    // collection, and reading them would add duplicates.
    if (m_window->m_ownDrag)
    {
        m_window->TrackDropPoint(wxPoint(x, y));
        m_window->MoveDraggedCapture();
        return defaultResult;
    }
    wxDragResult result = wxDragNone;
    if (GetData())
    {
        wxDataObjectSimple* received = m_composite->GetReceivedObject();
        if (received == m_bitmap)
            result = OnDropBitmap(x, y, m_bitmap->GetBitmap()) ? defaultResult : wxDragNone;
        else if (received == m_files)
            result = OnDropFiles(x, y, m_files->GetFilenames()) ? defaultResult : wxDragNone;
    }
    m_window->UpdateButtons();
    return result == wxDragMove ? wxDragCopy : result;
}

bool wxVarnelDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names)
{
    for (const wxString& name : names)
        m_window->AddImageFile(name.ToStdWstring());
    // The drop counts as accepted even if some or all files could not be loaded.
    return true;
}

bool wxVarnelDropTarget::OnDropBitmap(wxCoord, wxCoord, const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return false;
    const wxImage picture = bitmap.ConvertToImage();
    if (!picture.IsOk())
        return false;
    CxImage image;
    image.Create(DWORD(picture.GetWidth()), DWORD(picture.GetHeight()), 24);
    // CxImage counts rows from the bottom and wxImage from the top, so in a picture 10 high row 0
    // is written to row 9. At 24 bits a pixel, transparency is not carried over.
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            image.SetPixelColor(x, picture.GetHeight() - 1 - y,
                                RGB(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)));
    return m_window->GetCollection().AddImage(&image, L"") != nullptr;
}
