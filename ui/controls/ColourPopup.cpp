/*
 * Shows a grid of colour cells, with optional automatic and more-colours cells, and returns the
 * choice to the picker. Create measures the texts, has ColourPopupLayout::Make compute the
 * geometry and takes the mouse capture; painting, hit testing and arrow keys then all work from
 * that one layout. Mouse moves and arrows go through Highlight, which previews a colour to the
 * owner by message. Each way of ending but outside destruction goes through EndSelection, where
 * m_ended guards against a second end. The object is deleted with its window, so nothing may touch
 * its members after that.
 */
#include "ui/controls/ColourPopup.h"

#include "ui/controls/ColourPicker.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/Keyboard.h"

#include <algorithm>
#include <mutex>

#include <wx/colordlg.h>
#include <wx/display.h>
#include <wx/settings.h>

namespace
{
// Lets the table below be written red first while it stores COLORREF values: 0xFF6820 becomes
// 0x002068FF.
constexpr COLORREF Rgb(unsigned rgb)
{
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The index in this table is the cell number, counted row by row, so reordering entries moves them
// on screen. The names are passed to VarnelGetTranslation exactly as written, trailing space
// included, so changing one changes its lookup key.
const snap::PaletteColour kPalette[snap::kPaletteSize] = {
    {L"Black", Rgb(0x000000)},
    {L"Brown", Rgb(0xA52A00)},
    {L"Dark Olive Green", Rgb(0x004040)},
    {L"Dark Green", Rgb(0x005500)},
    {L"Dark Teal", Rgb(0x00005E)},
    {L"Dark blue", Rgb(0x00008B)},
    {L"Indigo", Rgb(0x4B0082)},
    {L"Dark grey", Rgb(0x282828)},
    {L"Dark red", Rgb(0x8B0000)},
    {L"Orange", Rgb(0xFF6820)},
    {L"Dark yellow", Rgb(0x8B8B00)},
    {L"Green", Rgb(0x009300)},
    {L"Teal", Rgb(0x388E8E)},
    {L"Blue", Rgb(0x0000FF)},
    {L"Blue-grey", Rgb(0x7B7BC0)},
    {L"Grey - 40", Rgb(0x666666)},
    {L"Red", Rgb(0xFF0000)},
    {L"Light orange", Rgb(0xFFAD5B)},
    {L"Lime", Rgb(0x32CD32)},
    {L"Sea green", Rgb(0x3CB371)},
    {L"Aqua", Rgb(0x7FFFD4)},
    {L"Light blue", Rgb(0x7D9EC0)},
    {L"Violet", Rgb(0x800080)},
    {L"Grey - 50", Rgb(0x7F7F7F)},
    {L"Pink", Rgb(0xFFC0CB)},
    {L"Gold", Rgb(0xFFD700)},
    {L"Yellow", Rgb(0xFFFF00)},
    {L"Bright green", Rgb(0x00FF00)},
    {L"Turquoise", Rgb(0x40E0D0)},
    {L"Skyblue", Rgb(0xC0FFFF)},
    {L"Plum", Rgb(0x480048)},
    {L"Light grey", Rgb(0xC0C0C0)},
    {L"Rose", Rgb(0xFFE4E1)},
    {L"Tan", Rgb(0xD2B48C)},
    {L"Light yellow", Rgb(0xFFFFE0)},
    {L"Pale green ", Rgb(0x98FB98)},
    {L"Pale turquoise", Rgb(0xAFEEEE)},
    {L"Pale blue", Rgb(0x68838B)},
    {L"Lavender", Rgb(0xE6E6FA)},
    {L"White", Rgb(0xFFFFFF)},
};

// Guards g_dialogHandler, which SetColorDialogHandler writes and CColorDialog::DoModal reads.
std::mutex g_dialogLock;
snap::ColorDialogHandler g_dialogHandler;

wxColour FromColorRef(COLORREF colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

int EdgeWidth()
{
    // GetMetric gives -1 where the platform has no such metric. The result is the layout's margin,
    // so a positive value has to come out.
    const int edge = wxSystemSettings::GetMetric(wxSYS_EDGE_X);
    return edge > 0 ? edge : 2;
}

// CS_CLASSDC (0x40) is not kept by the layer's classes: every window DC is its own.
constexpr UINT kPopupClassStyle = 0x0040 | CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW;

RECT RectOf(const snap::CellBox& r)
{
    return RECT{r.left, r.top, r.right, r.bottom};
}

void Fill(HDC dc, RECT r, int sysColour)
{
    const HBRUSH brush = CreateSolidBrush(GetSysColor(sysColour));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

RECT Shrunk(RECT r, int by)
{
    InflateRect(&r, -by, -by);
    return r;
}

// Inside the cell: a raised inner edge for the highlighted cell, a sunken outer one for the
// chosen cell.
void CellEdge(HDC dc, RECT r, bool lit, bool chosen)
{
    if (lit)
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    else if (chosen)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

// Translates Windows key codes to wx ones, so that keys reaching the popup's own window and keys
// forwarded by the label share HandleKey. Zero stands for a key the popup does not use; HandleKey
// refuses it and the message goes to the base class.
int KeyOf(WPARAM virtualKey)
{
    switch (virtualKey)
    {
    case VK_UP:
        return WXK_UP;
    case VK_DOWN:
        return WXK_DOWN;
    case VK_LEFT:
        return WXK_LEFT;
    case VK_RIGHT:
        return WXK_RIGHT;
    case VK_ESCAPE:
        return WXK_ESCAPE;
    case VK_RETURN:
        return WXK_RETURN;
    case VK_SPACE:
        return WXK_SPACE;
    default:
        return 0;
    }
}
} // namespace

namespace snap
{
const PaletteColour* GetPalette()
{
    return kPalette;
}

// Replaces the colour dialog with a callback; an empty handler brings the wx dialog back.
void SetColorDialogHandler(ColorDialogHandler handler)
{
    std::lock_guard<std::mutex> lock(g_dialogLock);
    g_dialogHandler = std::move(handler);
}

ColourPopupLayout ColourPopupLayout::Make(int parentWidth, int margin, int textWidth, int textHeight,
                                          bool hasAuto, bool hasMore)
{
    ColourPopupLayout l;
    l.margin = margin;
    // Keeps a swatch at least 5 pixels wide after the margins and borders. With margin 2 there are
    // 18 - 4 - 2 = 12 left, so the box stays 18; with margin 6 there would be 4, so it grows to
    // 19.
    l.box = 18 - 2 * margin - 2 < 5 ? 2 * margin + 7 : 18;
    l.hasAuto = hasAuto;
    l.hasMore = hasMore;
    int tw = 0, th = 0;
    if (hasAuto || hasMore)
    {
        tw = textWidth + 2 * margin;
        th = textHeight + 4 * margin + 2;
    }
    // A picker narrower than one cell still gets one column.
    l.columns = std::max(parentWidth / l.box, 1);
    // Rounds up, so a partly filled last row still counts. A parent 150 wide with margin 2 gives
    // 150 / 18 = 8 columns, so 40 colours take 5 rows and the grid alone is 148 by 94.
    l.rows = kPaletteSize / l.columns + (kPaletteSize % l.columns ? 1 : 0);
    l.width = l.columns * l.box + 2 * margin;
    l.height = l.rows * l.box + 2 * margin;
    if (hasAuto)
    {
        l.width = std::max(l.width, tw);
        const int wide = l.width - 2 * margin;
        // With margin 2 and text 13 high, th is 23 and this box runs from 2 to 27. Its 25 pixels
        // and two margins raise a height of 94 to 123.
        l.autoRect = {margin, margin, margin + wide, 2 * margin + th};
        l.height += l.autoRect.Height() + 2 * margin;
    }
    if (hasMore)
    {
        // tw already covers the wider of the two texts, so when both cells exist this cannot widen
        // the popup again and autoRect keeps the full width. Continuing the example, moreRect runs
        // from 123 to 148 and the popup ends up 152 high.
        l.width = std::max(l.width, tw);
        const int wide = l.width - 2 * margin;
        l.moreRect = {margin, l.height, margin + wide, l.height + margin + th};
        l.height += l.moreRect.Height() + 2 * margin;
    }
    return l;
}

bool ColourPopupLayout::CellRect(int cell, CellBox& rect) const
{
    // The two special cells are tested before the range check, and each counts only when the
    // layout has it. For the others, cell 9 in 8 columns is row 1, column 1: with box 18 and
    // margin 2 its corner is at 20, 20, moved down by the automatic cell's height and a margin
    // when there is one.
    if (cell == kMoreCell && hasMore)
    {
        rect = moreRect;
        return true;
    }
    if (cell == kAutoCell && hasAuto)
    {
        rect = autoRect;
        return true;
    }
    if (cell < 0 || cell >= kPaletteSize)
        return false;
    const int left = (cell % columns) * box + margin;
    int top = (cell / columns) * box + margin;
    if (hasAuto)
        top += autoRect.Height() + margin;
    rect = {left, top, left + box, top + box};
    return true;
}

int ColourPopupLayout::CellAt(int row, int column) const
{
    if ((row == kMoreCell || column == kMoreCell) && hasMore)
        return kMoreCell;
    if ((row == kAutoCell || column == kAutoCell) && hasAuto)
        return kAutoCell;
    // The last test covers a short final row: with 7 columns, 40 colours fill row 5 up to column
    // 4, and column 5 would be cell 40, which does not exist.
    if (row < 0 || column < 0 || row >= rows || column >= columns || row * columns + column >= kPaletteSize)
        return kNoCell;
    return row * columns + column;
}

int ColourPopupLayout::HitTest(int x, int y) const
{
    x -= margin;
    y -= margin;
    if (hasMore && moreRect.Contains(x, y))
        return kMoreCell;
    if (hasAuto && autoRect.Contains(x, y))
        return kAutoCell;
    if (hasAuto)
        y -= autoRect.Height();
    // Has to come before the division, which rounds toward zero: -1 / 18 is 0 and would count as
    // the first row or column.
    if (x < 0 || y < 0)
        return kNoCell;
    return CellAt(y / box, x / box);
}

// Arrow keys run in a ring: past the last colour comes the more cell, then the automatic cell,
// then colour 0, and backwards the other way round. Special cells that the layout lacks are left
// out.
int ColourPopupLayout::KeyTarget(int cell, int key) const
{
    const int last = kPaletteSize - 1;
    const int fallbackForward = hasMore ? kMoreCell : hasAuto ? kAutoCell : 0;
    const int fallbackBackward = hasAuto ? kAutoCell : hasMore ? kMoreCell : last;
    const int row = cell >= 0 ? cell / columns : kNoCell;
    const int column = cell >= 0 ? cell % columns : kNoCell;
    switch (key)
    {
    case WXK_DOWN:
        if (cell == kAutoCell)
            return 0;
        if (cell == kMoreCell)
            return hasAuto ? kAutoCell : 0;
        {
            // One row down in the same column. With 8 columns, cell 29 leads to 37, and from 37
            // there is no row left, so the move goes to the forward fallback.
            const int next = CellAt(row + 1, column);
            return next >= 0 ? next : fallbackForward;
        }
    case WXK_UP:
        if (cell == kAutoCell)
            return hasMore ? kMoreCell : last;
        if (cell == kMoreCell)
            return last;
        return row > 0 ? CellAt(row - 1, column) : fallbackBackward;
    case WXK_RIGHT:
        if (cell == kAutoCell)
            return 0;
        if (cell == kMoreCell)
            return hasAuto ? kAutoCell : 0;
        {
            // Right wraps to the start of the next row, so in 8 columns cell 7 leads to 8. Left
            // mirrors this and goes from 8 back to 7.
            const int next = column < columns - 1 ? CellAt(row, column + 1) : CellAt(row + 1, 0);
            return next >= 0 ? next : fallbackForward;
        }
    case WXK_LEFT:
        if (cell == kAutoCell)
            return hasMore ? kMoreCell : last;
        if (cell == kMoreCell)
            return last;
        if (column > 0)
            return CellAt(row, column - 1);
        if (row > 0)
            return CellAt(row - 1, columns - 1);
        return fallbackBackward;
    default:
        return cell;
    }
}

// Matches the exact COLORREF and takes the first hit. A colour outside the palette marks the more
// cell, if there is one, as the place it would have come from.
int ColourPopupLayout::ChosenFor(COLORREF colour) const
{
    if (colour == kColourDefault && hasAuto)
        return kAutoCell;
    for (int i = 0; i < kPaletteSize; ++i)
        if (kPalette[i].colour == colour)
            return i;
    return hasMore ? kMoreCell : kNoCell;
}
} // namespace snap

CColorDialog::CColorDialog(COLORREF initial, DWORD, wxWindow* owner) : m_colour(initial), m_owner(owner) {}

int CColorDialog::DoModal()
{
    // The handler is copied under the lock and called after it is released, so a handler that
    // calls SetColorDialogHandler does not deadlock.
    snap::ColorDialogHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_dialogLock);
        handler = g_dialogHandler;
    }
    if (handler)
    {
        COLORREF chosen = m_colour;
        const int result = handler(m_colour, chosen);
        // The colour changes on IDOK alone, and each other result counts as a cancel, so GetColor
        // still gives the initial colour then.
        if (result == IDOK)
            m_colour = chosen;
        return result == IDOK ? IDOK : IDCANCEL;
    }
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(FromColorRef(m_colour));
    wxColourDialog dialog(m_owner, &data);
    if (dialog.ShowModal() != wxID_OK)
        return IDCANCEL;
    const wxColour chosen = dialog.GetColourData().GetColour();
    m_colour = RGB(chosen.Red(), chosen.Green(), chosen.Blue());
    return IDOK;
}

CColourPopup::CColourPopup() = default;

bool CColourPopup::Create(int x, int y, COLORREF colour, wxColourPicker* picker,
                          const std::wstring& automaticText, const std::wstring& moreColoursText)
{
    m_picker = picker;
    m_owner = snap::GetWindowHandle(picker);
    m_initialColour = m_colour = colour;
    // Static, because the registered window class keeps using the brush after this popup is gone.
    static const HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // Owned, top-most and a tool window: the layer's popup over the screen, which no window
    // manager frames or focuses.
    if (!m_owner ||
        !CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, AfxRegisterWndClass(kPopupClassStyle, nullptr, face), L"",
                  WS_POPUP, x, y, 150, 150, m_owner, nullptr))
        return false;
    m_automaticText = automaticText;
    m_moreColoursText = moreColoursText;
    int textWidth = 0, textHeight = 0;
    if (const HDC dc = GetDC(m_hWnd))
    {
        // The same font that DrawCell uses, so the measured size fits the drawn text. An empty
        // text adds nothing here and leaves its cell out of the layout below.
        const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        for (const std::wstring& text : {m_automaticText, m_moreColoursText})
        {
            SIZE extent{};
            if (!text.empty() &&
                GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent))
            {
                textWidth = std::max<int>(textWidth, extent.cx);
                textHeight = std::max<int>(textHeight, extent.cy);
            }
        }
        SelectObject(dc, old);
        ReleaseDC(m_hWnd, dc);
    }
    RECT owner{};
    ::GetWindowRect(m_owner, &owner);
    m_layout = snap::ColourPopupLayout::Make(owner.right - owner.left, EdgeWidth(), textWidth, textHeight,
                                             !m_automaticText.empty(), !m_moreColoursText.empty());
    // The left edge is the picker's; a popup that would reach below the screen opens above.
    wxRect screen;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        screen.Union(wxDisplay(i).GetGeometry());
    // With y 1070, a popup 152 high, a picker 24 high and a screen height of 1080, the bottom
    // would be 1222. The top then moves to 1070 - 176 = 894, and the popup ends at 1046, where the
    // picker begins.
    int top = y;
    if (top + m_layout.height > screen.GetHeight())
        top -= m_layout.height + (owner.bottom - owner.top);
    (void)x;
    ::SetWindowPos(m_hWnd, nullptr, owner.left, top, m_layout.width, m_layout.height, SWP_NOZORDER);
    m_chosen = m_layout.ChosenFor(colour);
    // Shown without taking the focus: the picker keeps it and hands the popup its keys.
    ShowWindow(SW_SHOWNA);
    InvalidateRect(m_hWnd, nullptr, TRUE);
    // With the capture held, a press outside the popup arrives here too, which is how
    // WM_LBUTTONDOWN can cancel on it.
    SetCapture(m_hWnd);
    return true;
}

// Makes a cell current and sends the owner its colour as a preview. The automatic flag is cleared
// first and set again just for the automatic cell, so it always describes the latest highlight.
// The more cell previews the initial colour and leaves m_colour alone, since its colour is known
// only after the dialog.
void CColourPopup::Highlight(int cell)
{
    m_automaticChosen = false;
    if (cell > snap::kPaletteSize)
        cell = snap::kMoreCell;
    m_highlighted = cell;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    if (cell == snap::kMoreCell)
        ::SendMessageW(m_owner, kHighlightMessage, m_initialColour, 0);
    else if (cell == snap::kAutoCell)
    {
        m_colour = kColourNone;
        m_automaticChosen = true;
        ::SendMessageW(m_owner, kHighlightMessage, kColourDefault, 0);
    }
    else if (cell >= 0 && cell < snap::kPaletteSize)
    {
        m_colour = snap::GetPalette()[cell].colour;
        m_tip = VarnelGetTranslation(snap::GetPalette()[cell].name);
        snap::SetWindowToolTip(m_hWnd, m_tip.c_str());
        ::SendMessageW(m_owner, kHighlightMessage, m_colour, 0);
    }
}

// Returns whether the key was used; the label lets unused keys continue. Escape, Enter and Space
// end the popup and may delete this object, so each of those cases returns a constant and reads no
// member afterwards.
bool CColourPopup::HandleKey(int keyCode)
{
    switch (keyCode)
    {
    case WXK_UP:
    case WXK_DOWN:
    case WXK_LEFT:
    case WXK_RIGHT:
        Highlight(m_layout.KeyTarget(m_highlighted, keyCode));
        return true;
    case WXK_ESCAPE:
        m_colour = m_initialColour;
        EndSelection(false);
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        EndSelection(true);
        return true;
    default:
        return false;
    }
}

BOOL CColourPopup::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The casts to short keep the sign. Under capture the pointer can be left of or above the
    // window, and a low word of 0xFFFB has to read as -5, not 65531.
    const POINT at{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                   static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    switch (message)
    {
    case WM_PAINT:
        Paint();
        break;
    case WM_MOUSEMOVE:
    {
        // Takes the capture back if something else released it, but not once the popup is ending,
        // when the colour dialog may need the mouse.
        if (!m_ended && GetCapture() != m_hWnd)
            SetCapture(m_hWnd);
        const int cell = m_layout.HitTest(at.x, at.y);
        // Off the cells the last highlight stays, and an unchanged cell is not announced to the
        // owner again.
        if (cell != snap::kNoCell && cell != m_highlighted)
            Highlight(cell);
        break;
    }
    case WM_LBUTTONDOWN:
    {
        POINT screen = at;
        ClientToScreen(m_hWnd, &screen);
        RECT window{};
        GetWindowRect(&window);
        // A press inside accepts the highlighted cell, and one outside cancels. After EndSelection
        // the object may be gone, so the rest of the way out uses only locals and the result
        // pointer.
        EndSelection(PtInRect(&window, screen) != FALSE);
        break;
    }
    case WM_KEYDOWN:
        if (!HandleKey(KeyOf(wParam)))
            return CWnd::OnWndMsg(message, wParam, lParam, result);
        break;
    case WM_ACTIVATEAPP:
        // Switching to another application cancels the popup, except while the colour dialog is
        // up.
        if (!wParam && !m_childDialogVisible)
            EndSelection(false);
        break;
    case WM_DESTROY:
        // Closed from outside (its picker or its window going): the pointer goes free and
        // the picker forgets the popup, whose object goes with its window.
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
        // After EndSelection m_ended is already set, so PopupGone is called once whichever way the
        // window closes.
        if (!m_ended && m_picker)
        {
            m_ended = true;
            m_picker->PopupGone(this);
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    case WM_KILLFOCUS:
        Default();
        if (GetCapture() == m_hWnd && !m_childDialogVisible)
            ReleaseCapture();
        break;
    default:
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    *result = 0;
    return TRUE;
}

void CColourPopup::EndSelection(bool choice)
{
    if (m_ended)
        return;
    // Set before anything else, because releasing the capture, hiding the window and running the
    // dialog can all send messages that lead back here.
    m_ended = true;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    if (choice && m_highlighted == snap::kMoreCell)
    {
        m_childDialogVisible = true;
        // Hidden but not destroyed: the dialog's result is still needed in this object's members.
        // Cancelling the dialog cancels the whole selection.
        ShowWindow(SW_HIDE);
        CColorDialog dialog(m_initialColour, 258, m_picker);
        if (dialog.DoModal() == IDOK)
            m_colour = dialog.GetColor();
        else
            choice = false;
        m_childDialogVisible = false;
    }
    // Highlighting has already overwritten m_colour with previews, so a cancel restores the
    // initial colour before the owner is told.
    if (!choice)
        m_colour = m_initialColour;
    ::SendMessageW(m_owner, choice ? kChosenMessage : kCancelledMessage, m_colour, 0);
    if (m_picker && choice)
    {
        // A palette cell passes its translated name. The automatic and more cells pass an empty
        // one, and SetColour then works out what to show.
        const std::wstring name =
            m_highlighted >= 0 && m_highlighted < snap::kPaletteSize
                ? std::wstring(VarnelGetTranslation(snap::GetPalette()[m_highlighted].name))
                : std::wstring();
        m_picker->SetAutomatic(m_automaticChosen);
        m_picker->SetColour(m_colour, name);
    }
    // The picker drops its pointer before the window goes, as WM_DESTROY skips that step once
    // m_ended is set. DestroyWindow has to stay last, because it deletes this object.
    if (m_picker)
        m_picker->PopupGone(this);
    DestroyWindow();
}

void CColourPopup::DrawCell(HDC dc, int cell)
{
    snap::CellBox box{};
    // A special cell that the layout lacks has no rectangle, so Paint can ask for both without
    // checking.
    if (!m_layout.CellRect(cell, box))
        return;
    const int margin = m_layout.margin;
    const bool lit = cell == m_highlighted;
    const bool chosen = cell == m_chosen;
    const RECT r = RectOf(box);
    if (cell == snap::kMoreCell || cell == snap::kAutoCell)
    {
        RECT area = r;
        if (cell == snap::kMoreCell)
        {
            // The top strip of the more cell is left for a separator: a shadow line with a
            // highlight line under it, which looks engraved. With margin 2 the strip is 4 pixels
            // high and the lines take the first two.
            area.top += 2 * margin;
            Fill(dc, area, COLOR_3DFACE);
            Fill(dc, RECT{r.left + 2 * margin, r.top, r.right - 2 * margin, r.top + 1}, COLOR_3DSHADOW);
            Fill(dc, RECT{r.left + 2 * margin, r.top + 1, r.right - 2 * margin, r.top + 2}, COLOR_3DHILIGHT);
        }
        else
            Fill(dc, area, COLOR_3DFACE);
        area = Shrunk(area, 1);
        Fill(dc, area, chosen && !lit ? COLOR_3DLIGHT : COLOR_3DFACE);
        if (cell == snap::kAutoCell)
        {
            const RECT inner = Shrunk(area, 2 * margin);
            const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
            const HGDIOBJ oldPen = SelectObject(dc, pen);
            const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, inner.left, inner.top, inner.right, inner.bottom);
            // The old objects are selected back before the pen is deleted, since GDI objects must
            // not be deleted while a device context holds them.
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        CellEdge(dc, area, lit, chosen);
        const std::wstring& text = cell == snap::kMoreCell ? m_moreColoursText : m_automaticText;
        const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, oldFont);
        return;
    }
    Fill(dc, r, chosen && !lit ? COLOR_3DHILIGHT : COLOR_3DFACE);
    CellEdge(dc, r, lit, chosen);
    // Leaves room for the cell edge around the colour: a box of 18 with margin 2 loses 3 pixels on
    // each side and keeps a swatch of 12.
    const RECT swatch = Shrunk(r, margin + 1);
    const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    const HBRUSH brush = CreateSolidBrush(snap::GetPalette()[cell].colour);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, swatch.left, swatch.top, swatch.right, swatch.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void CColourPopup::Paint()
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(&client);
    // The whole client area is filled on each paint, which is why Highlight can invalidate without
    // an erase.
    Fill(dc, client, COLOR_BTNFACE);
    DrawCell(dc, snap::kAutoCell);
    for (int i = 0; i < snap::kPaletteSize; ++i)
        DrawCell(dc, i);
    DrawCell(dc, snap::kMoreCell);
    // Drawn last, so that neither the fill nor a cell covers the popup's raised border.
    DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
    EndPaint(m_hWnd, &paint);
}
