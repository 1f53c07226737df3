/*
 * Lets the user pick windows on a snapshot of the desktop and turns the pick into an image or into
 * clipboard text. Mouse moves set m_current, Shift clicks collect rectangles in m_selection, and
 * an accepting release ends the modal loop; CaptureSelection then works from that stored state.
 * Drawing is shared by two handlers: the background handler puts back the snapshot with tint,
 * frame or label, while WM_PAINT only moves the frame. Both rely on m_lastDrawn being what is on
 * the screen, because an XOR frame is removed by drawing it again in the same place.
 */
#include "capture/CaptureWindow.h"

#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/ClipboardText.h"
#include "capture/DragFrame.h"
#include "capture/OutlineTextPainter.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/display/AccessibleText.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/WindowList.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/EditLines.h"
#include "platform/win32/headless/Resource.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace
{
// A COLORREF keeps blue in its highest colour byte and red in the lowest: 0xFFFF00 is blue 255,
// green 255, red 0.
constexpr COLORREF kCyan = 0xFFFF00;
constexpr COLORREF kPurple = 0x9B009B;
// PatBlt's destination OR pattern: the brush merged in as R2_MERGEPEN merges a pen.
constexpr DWORD kMergePattern = 0x00FA0089;
constexpr int kLabelHeight = 18;
// EM_GETLINE's buffer size is a WORD.
constexpr LRESULT kMaxLineLength = 0xFFFF;

// The halves are signed. Without the casts to short, x = -5, packed as 0xFFFB, would come out as
// 65531.
POINT PointOf(LPARAM point)
{
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(point))),
                 static_cast<short>(HIWORD(static_cast<DWORD_PTR>(point)))};
}

bool IsEditClass(const std::wstring& name)
{
    return name == L"Edit" || name == L"RichEdit20A" || name == L"RichEdit20W" || name == L"RICHEDIT";
}

// Every line of an edit that answers the line messages through ask, each preceded by "\n".
std::wstring EditLines(const std::function<LRESULT(UINT, WPARAM, LPARAM)>& ask)
{
    std::wstring lines;
    const LRESULT count = ask(EM_GETLINECOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
    {
        // The line messages mix two units: EM_LINELENGTH wants a character index, EM_GETLINE a
        // line number. A negative index means there is no such line, as when the text shrinks
        // while it is being read.
        const LRESULT index = ask(EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        if (index < 0)
            break;
        const LRESULT length =
            std::clamp<LRESULT>(ask(EM_LINELENGTH, static_cast<WPARAM>(index), 0), 0, kMaxLineLength);
        // Room for the size WORD even for an empty line.
        std::wstring line(static_cast<size_t>(std::max<LRESULT>(length, 1)), L'\0');
        // EM_GETLINE takes the buffer's capacity from its first WORD and adds no terminating null,
        // so the reply's count, held within 0 to length, decides where the line ends. The lines
        // "ab" and "c" give "\nab\nc".
        const WORD size = static_cast<WORD>(length);
        std::memcpy(line.data(), &size, sizeof size);
        const LRESULT copied = ask(EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
        line.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
        lines += L'\n';
        lines += line;
    }
    return lines;
}
} // namespace

BEGIN_MESSAGE_MAP(CCaptureWindow, BKImageCaptureWnd)
ON_MESSAGE(WM_MOUSEMOVE, &CCaptureWindow::OnMouseMove)
ON_MESSAGE(WM_LBUTTONDOWN, &CCaptureWindow::OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, &CCaptureWindow::OnLButtonUp)
ON_MESSAGE(WM_RBUTTONUP, &CCaptureWindow::OnRButtonUp)
ON_MESSAGE(WM_ERASEBKGND, &CCaptureWindow::OnEraseBkgndMessage)
ON_MESSAGE(WM_PAINT, &CCaptureWindow::OnPaintMessage)
END_MESSAGE_MAP()

CCaptureWindow::CCaptureWindow(CProgramOptions* options) : BKImageCaptureWnd(options)
{
    GetCursorPos(&m_startPosition);
    // Taken before PreCreateWindow sets the pick cursor, so that the destructor can put back what
    // was there.
    m_savedCursor = GetCursor();
    m_scrollCapture.SetOptions(options);
    m_mode = options ? CCaptureEngine::IntegerOption(
                           options->GetValue(L"//ToolOptions/HidedSection/CaptureScrollWindow", false), 0)
                     : 0;
    m_pickCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CAPTURE_WINDOW));
    m_scrollCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CAPTURE_SCROLL));
    m_textCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CAPTURE_TEXT));
    m_frameBrush = CreateSolidBrush(kCyan);
}

CCaptureWindow::~CCaptureWindow()
{
    // Comes first so that none of the three cursors is still the current one when it is destroyed.
    SetCursor(m_savedCursor);
    for (HCURSOR cursor : {m_pickCursor, m_scrollCursor, m_textCursor})
        if (cursor)
            DestroyCursor(cursor);
    DeleteObject(m_frameBrush);
    m_selection.clear();
    m_windowText.Empty();
}

BOOL CCaptureWindow::PreCreateWindow(CREATESTRUCTW& create)
{
    // Set before the window exists, so the sign does not wait for a first mouse move.
    SetCursor(m_pickCursor);
    return BKImageCaptureWnd::PreCreateWindow(create);
}

// Tries three sources in turn, each only while text is still empty: the edit messages, the
// accessibility bus, the titles. An empty standard edit still reports one line and so gives "\n",
// which counts as text and keeps the later sources from being asked.
void CCaptureWindow::GetControlText(HWND window, CString& text, snap::AccessibleWait wait)
{
    text.Empty();
    if (!window || !IsWindow(window))
        return;
    // A class name has at most 256 characters, so it fits with its terminating null.
    wchar_t name[261] = {};
    GetClassNameW(window, name, 261);
    if (IsEditClass(name))
        text = EditLines([window](UINT message, WPARAM wParam, LPARAM lParam)
                         { return SendMessageW(window, message, wParam, lParam); })
                   .c_str();
    // Another program's text views and entries have no windows of their own: the one under
    // the pointer is read on the accessibility bus and gives its lines as an edit would.
    std::wstring foreign;
    POINT pointer{};
    if (text.IsEmpty() && GetCursorPos(&pointer) && snap::GetAccessibleText(window, pointer, foreign, wait))
        text = EditLines([&foreign](UINT message, WPARAM wParam, LPARAM lParam)
                         { return snap::AnswerEditLineMessage(foreign, 0, message, wParam, lParam); })
                   .c_str();
    // Otherwise the title: of the window, or of the first window around it that has one (the
    // part of another program's window under the pointer, xterm's text area for one, has none).
    for (HWND titled = window; text.IsEmpty() && titled; titled = ::GetParent(titled))
    {
        const int length = GetWindowTextLengthW(titled);
        if (length > 0)
        {
            std::wstring title(static_cast<size_t>(length) + 1, L'\0');
            // GetWindowTextLengthW may report more than the text really has, so the string is cut
            // to the count actually copied. If that is 0, text stays empty and the loop goes on to
            // the parent.
            title.resize(static_cast<size_t>(GetWindowTextW(titled, title.data(), length + 1)));
            text = title.c_str();
        }
    }
}

LRESULT CCaptureWindow::OnMouseMove(WPARAM flags, LPARAM lParam)
{
    const POINT point = PointOf(lParam);
    // Tells OnLButtonUp that m_current and m_lastMouse already describe a real pointer position.
    m_moved = true;
    switch (m_mode)
    {
    case kWindowMode:
        m_current = GetWindowRectAtPoint(point.x, point.y);
        break;
    case kScrollingMode:
        // Must come before ChooseWrapper, which takes no argument and judges the window set here.
        m_scrollCapture.SetWindow(GetWindowAtPoint(point.x, point.y));
        // With Shift down or something collected, the user is gathering several windows, which a
        // scrolling capture cannot take; the plain window frame is shown then.
        if (!(flags & MK_SHIFT) && m_selection.empty() && m_scrollCapture.ChooseWrapper() == 1)
        {
            SetCursor(m_scrollCursor);
            m_current = m_scrollCapture.GetScrollAreaRect();
            // From screen to client coordinates. With a monitor to the left of the primary one the
            // origin may be -1920, and a screen x of -1800 becomes -1800 + 1920 = 120.
            OffsetRect(&m_current, -m_virtualScreen.left, -m_virtualScreen.top);
        }
        else
        {
            SetCursor(m_pickCursor);
            m_current = GetWindowRectAtPoint(point.x, point.y);
        }
        break;
    case kTextMode:
        GetControlText(GetWindowAtPoint(point.x, point.y), m_windowText);
        m_current = GetWindowRectAtPoint(point.x, point.y);
        // The label goes with this point: it is where the cursor is now.
        m_lastMouse = point;
        if (m_windowText.IsEmpty())
        {
            SetCursor(m_pickCursor);
            m_current = RECT{};
        }
        else
            SetCursor(m_textCursor);
        // Erasing is asked for because the label is painted by the background handler; WM_PAINT
        // draws nothing in text mode. UpdateWindow has it done at once, so the label keeps up with
        // the pointer.
        InvalidateRect(m_hWnd, nullptr, TRUE);
        UpdateWindow(m_hWnd);
        break;
    default:
        break;
    }
    m_lastMouse = point;
    // No erasing here: the frame is moved by WM_PAINT alone, without repainting the snapshot at
    // each move.
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

LRESULT CCaptureWindow::OnLButtonDown(WPARAM flags, LPARAM lParam)
{
    if (flags & MK_SHIFT)
    {
        const POINT point = PointOf(lParam);
        const RECT rect = GetWindowRectAtPoint(point.x, point.y);
        // Nothing under the mouse is nothing to collect: an empty rectangle would only
        // stand in for the window of the accepting click.
        if (!IsRectEmpty(&rect))
        {
            // A second Shift click on a window takes it out again. Windows are known only by their
            // rectangle, so two with the same four edges count as one.
            const auto same = std::find_if(m_selection.begin(), m_selection.end(),
                                           [&rect](const RECT& r) { return EqualRect(&r, &rect) != FALSE; });
            if (same != m_selection.end())
                m_selection.erase(same);
            else
                m_selection.push_back(rect);
            // Needs the erase: the tint belongs to the background, and that of a window taken out
            // goes away only when the snapshot is painted over it.
            InvalidateRect(m_hWnd, nullptr, TRUE);
        }
    }
    return Default();
}

void CCaptureWindow::AcceptOnRelease(WPARAM flags)
{
    // An exact comparison, not a bit test: Shift alone (4) goes on collecting, while Shift with
    // Ctrl (4 + 8 = 12) accepts.
    if (flags == MK_SHIFT)
    {
        Default();
        return;
    }
    // Set before the loop ends, since the starting value -1 reads as cancelled.
    m_windowResult = 1;
    Default();
    // The current rectangle is added even when it is empty; CaptureVisible then finds a box
    // without size and makes no image.
    if (m_selection.empty())
        m_selection.push_back(m_current);
    EndModalLoop(1);
}

// Without a move, m_current, m_lastMouse and the text would still be empty, so the move handler is
// run with the click's point before accepting. A release with Shift alone accepts nothing and
// needs no such step.
LRESULT CCaptureWindow::OnLButtonUp(WPARAM flags, LPARAM point)
{
    // A picker that appeared under a still pointer has seen no move yet: the click is where
    // the pointer is, and picks what lies there.
    if (flags != MK_SHIFT && !m_moved)
        OnMouseMove(flags, point);
    AcceptOnRelease(flags);
    return 0;
}

LRESULT CCaptureWindow::OnRButtonUp(WPARAM, LPARAM)
{
    Default();
    Cancel();
    return 0;
}

LRESULT CCaptureWindow::OnEraseBkgndMessage(WPARAM dc, LPARAM)
{
    return OnEraseBkgnd(reinterpret_cast<HDC>(dc));
}

// The order of painting counts: the snapshot first, which wipes everything drawn before, then the
// tint, and the frame last, so that it lies over both. With a text to show, PaintTextLabel does
// the whole job instead and repaints only around the label.
BOOL CCaptureWindow::OnEraseBkgnd(HDC dc)
{
    if (m_mode == kTextMode && !m_windowText.IsEmpty())
    {
        PaintTextLabel(dc);
        return TRUE;
    }
    const BOOL painted = BKImageCaptureWnd::OnEraseBkgnd(dc);
    if (m_mode != kWindowMode && m_mode != kScrollingMode)
        return painted;
    if (!m_selection.empty())
    {
        HRGN collected = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : m_selection)
        {
            HRGN one = CreateRectRgnIndirect(&r);
            CombineRgn(collected, collected, one, RGN_OR);
            DeleteObject(one);
        }
        RECT box{};
        if (GetRgnBox(collected, &box) != NULLREGION)
        {
            HBRUSH purple = CreateSolidBrush(kPurple);
            const int saved = SaveDC(dc);
            // PatBlt fills the whole bounding box; the clip region keeps the gaps between the
            // collected windows untinted.
            SelectClipRgn(dc, collected);
            SelectObject(dc, purple);
            // The OR lifts red and blue and leaves green alone: black becomes 0x9B009B, green
            // 0x00FF00 becomes 0x9BFF9B, white stays white.
            PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, kMergePattern);
            // Puts the former brush back and drops the clipping. It must precede DeleteObject, as
            // a brush still selected into a DC must not be deleted, and the frame below must not
            // be clipped to the collected windows.
            RestoreDC(dc, saved);
            DeleteObject(purple);
        }
        DeleteObject(collected);
    }
    if (!IsRectEmpty(&m_current))
        snap::DrawBrushDragRect(dc, &m_current, m_frameSize, nullptr, m_frameSize, m_frameBrush);
    // The snapshot has covered the frame drawn before: the one on the screen now is this one.
    m_lastDrawn = m_current;
    return painted;
}

// Draws through a window DC and not the one handed in. Its origin is the window's corner, so the
// client coordinates used here fit only a window without border or caption.
void CCaptureWindow::PaintTextLabel(HDC)
{
    HDC dc = GetWindowDC(m_hWnd);
    if (!dc)
        return;
    const std::wstring text = m_windowText.str();
    const SIZE size = g_OutlineTextPainter.MeasureText(dc, text, kLabelHeight, 0);
    // In text mode m_lastDrawn is the last label's place. The margin also wipes what was drawn up
    // to 20 pixels beside it or 10 above and below. Before the first label the rectangle is all
    // zero and only the top left corner is repainted.
    RECT oldArea = m_lastDrawn;
    InflateRect(&oldArea, 20, 10);

    const RECT label = PlaceTextLabel(
        m_lastMouse, size,
        SIZE{m_virtualScreen.right - m_virtualScreen.left, m_virtualScreen.bottom - m_virtualScreen.top});
    m_lastDrawn = label;

    // The old label goes back to the snapshot, the new one is drawn over the snapshot.
    HRGN uncovered = CreateRectRgnIndirect(&oldArea);
    HRGN fresh = CreateRectRgnIndirect(&label);
    // The old area without the new label, so that pixels in both are not restored twice and the
    // new label's ground is painted just before its text.
    CombineRgn(uncovered, uncovered, fresh, RGN_DIFF);
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, uncovered);
    BKImageCaptureWnd::OnEraseBkgnd(dc);
    // Replaces the former clipping, it does not narrow it. The DC works on a copy of the region,
    // so both regions can be deleted at the end.
    SelectClipRgn(dc, fresh);
    BKImageCaptureWnd::OnEraseBkgnd(dc);
    SetBkMode(dc, TRANSPARENT);
    g_OutlineTextPainter.DrawMultilineText(dc, label.left, label.top, text, kLabelHeight);
    RestoreDC(dc, saved);
    DeleteObject(uncovered);
    DeleteObject(fresh);
    ReleaseDC(m_hWnd, dc);
}

RECT CCaptureWindow::PlaceTextLabel(POINT cursor, SIZE text, SIZE screen)
{
    // On a 1920 x 1080 screen, a 100 x 30 text at cursor (1900, 1070) starts as 1900..2000 by
    // 1090..1120. It is too far right, so it moves left by 100 to 1800..1900; too far down, so it
    // moves up by 30 + 20 to 1040..1070. Each direction is settled by itself, and a move that
    // still does not fit is undone.
    RECT label{cursor.x, cursor.y + 20, cursor.x + text.cx, cursor.y + 20 + text.cy};
    auto outsideAcross = [&] { return label.left < 0 || label.right > screen.cx; };
    auto outsideDown = [&] { return label.top < 0 || label.bottom > screen.cy; };
    if (outsideAcross())
    {
        OffsetRect(&label, -text.cx, 0);
        if (outsideAcross())
            OffsetRect(&label, text.cx, 0);
    }
    if (outsideDown())
    {
        OffsetRect(&label, 0, -(text.cy + 20));
        if (outsideDown())
            OffsetRect(&label, 0, text.cy + 20);
    }
    return label;
}

LRESULT CCaptureWindow::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT paint{};
    // Sends WM_ERASEBKGND first when erasing is due. The background handler then draws the current
    // frame and sets m_lastDrawn, so PaintFrame finds both rectangles equal and does not draw it a
    // second time. Without the BeginPaint and EndPaint pair the area would stay invalid and
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (dc && (m_mode == kWindowMode || m_mode == kScrollingMode))
        PaintFrame(dc);
    EndPaint(m_hWnd, &paint);
    return 0;
}

void CCaptureWindow::PaintFrame(HDC dc)
{
    // When nothing is under the mouse, the old frame stays on the screen and m_lastDrawn still
    // holds it, so the next move can remove it.
    if (IsRectEmpty(&m_current) || EqualRect(&m_current, &m_lastDrawn))
        return;
    // The old rectangle is passed along so that one call removes its frame and draws the new one;
    // null says that no frame is on the screen.
    snap::DrawBrushDragRect(dc, &m_current, m_frameSize, IsRectEmpty(&m_lastDrawn) ? nullptr : &m_lastDrawn,
                            m_frameSize, m_frameBrush);
    m_lastDrawn = m_current;
}

BOOL CCaptureWindow::CaptureSelection(CxImage& out)
{
    switch (m_mode)
    {
    case kWindowMode:
        CaptureVisible(out);
        return TRUE;
    case kScrollingMode:
        return CaptureScrolling(out);
    case kTextMode:
        return CopyWindowText();
    default:
        return TRUE;
    }
}

void CCaptureWindow::CaptureVisible(CxImage& out)
{
    // UnionRect ignores an empty rectangle, so the zero box takes on the first selected one
    // instead of stretching to the origin. With nothing selected, the width stays 0.
    RECT box{};
    for (const RECT& r : m_selection)
        UnionRect(&box, &box, &r);
    const int width = box.right - box.left, height = box.bottom - box.top;
    CxImage image;
    if (width <= 0 || height <= 0 ||
        !CCaptureEngine::CropFromSnapshot(box.left, box.top, width, height, m_BackGround, image))
        return;
    // What no selected window covers takes the window colour.
    std::vector<bool> covered(static_cast<size_t>(width) * static_cast<size_t>(height), false);
    // The mask runs row by row from the box's corner. For a box at (100, 50) that is 300 wide, the
    // snapshot pixel (110, 52) has the index 2 * 300 + 10 = 610.
    for (const RECT& r : m_selection)
        for (LONG y = std::max(r.top, box.top); y < std::min(r.bottom, box.bottom); ++y)
            for (LONG x = std::max(r.left, box.left); x < std::min(r.right, box.right); ++x)
                covered[static_cast<size_t>(y - box.top) * static_cast<size_t>(width) +
                        static_cast<size_t>(x - box.left)] = true;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // RGBQUAD lists blue, green, red, the reverse of the RGB macro's order.
    const RGBQUAD fill{GetBValue(window), GetGValue(window), GetRValue(window), 0};
    // CxImage counts rows from the bottom, the mask from the top: in an image 100 high, mask row 0
    // is image row 99.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!covered[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])
                image.SetPixelColor(x, height - 1 - y, fill, false);
    // Hands the pixels over without copying them. It is the only place that touches out, so the
    // early return leaves the caller's image as it was.
    out.Transfer(image);
}

// Asks about the window last given to m_scrollCapture by OnMouseMove, not about the rectangle in
// m_selection. An accepted click has put one entry there itself, hence one is allowed, while two
// or more are taken as they are visible.
bool CCaptureWindow::WouldScroll()
{
    return m_selection.size() <= 1 && m_scrollCapture.ChooseWrapper() == 1;
}

BOOL CCaptureWindow::CaptureScrolling(CxImage& out)
{
    if (WouldScroll())
    {
        // Zero means that there is no image, and the visible part is cut from the snapshot below;
        // any other result is returned as it is.
        const int result = m_scrollCapture.Run(out);
        if (result != 0)
        {
            if (m_scrollCapture.EndedShort())
            {
                OutputDebugStringW(
                    L"Scrolling capture: the window was still scrolling when the capture stopped\n");
                m_endedShort = true;
            }
            return result;
        }
        // The difference from what was asked is said, not left to be guessed from the image.
        OutputDebugStringW(L"Scrolling capture: the window did not scroll; its visible part is captured\n");
        m_didNotScroll = true;
    }
    CaptureVisible(out);
    return TRUE;
}

BOOL CCaptureWindow::CopyWindowText()
{
    // The looks while the pointer moved give up soon on a program slow to answer (a loaded
    // machine's), which then shows its title: the click's look waits for the program.
    CString text;
    // Reads into a local, so that a second look that finds nothing keeps the text the label has
    // shown. The place is that of the last move handled, the same one the label was drawn for.
    GetControlText(GetWindowAtPoint(m_lastMouse.x, m_lastMouse.y), text, snap::AccessibleWait::Patient);
    if (!text.IsEmpty())
        m_windowText = text;
    // Leaves before the clipboard is touched, so its content survives a pick without text.
    if (m_windowText.IsEmpty())
        return FALSE;
    return PutTextOnClipboard(m_windowText);
}
