/*
 * Turns an edit control into a path field with a browse button drawn in its non-client area.
 * OnNcCalcSize cuts the button's strip from the client area and records m_buttonRect, which hit
 * testing, painting and the press tracking rely on. A click or Ctrl+period leads to OnBrowse,
 * which asks the parent through Notify, runs the folder or file dialog that SetFlags prepared and
 * writes the answer back as text. Text changes mark m_modified, and FillBuffers parses the text
 * again when GetStartPosition or GetNextPath next needs the list.
 */
#include "framework/FileEditCtrl.h"

#include "platform/com/DropFiles.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/display/AcceptFiles.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Input.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/headless/Path.h"

#include <algorithm>

namespace
{
// Bits of the button's look. The first three exclude one another and flat is added to one of them:
// a disabled flat button is 4 + 8 = 12.
constexpr int kLookNormal = 1, kLookPressed = 2, kLookDisabled = 4, kLookFlat = 8;

bool IsAbsolute(const CString& path)
{
    return !path.IsEmpty() && path[0] == L'/';
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives an empty text. The root is its own
// folder, so a loop that climbs with this must stop at "/" itself.
CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind(L'/');
    if (slash < 0)
        return CString();
    return slash == 0 ? CString(L"/") : path.Left(slash);
}

CString NameOf(const CString& path)
{
    // Without a slash ReverseFind gives -1, so Mid starts at 0 and the whole text is the name.
    return path.Mid(path.ReverseFind(L'/') + 1);
}

CString Join(const CString& folder, const CString& name)
{
    if (folder.IsEmpty())
        return name;
    return folder.Right(1) == L"/" ? folder + name : folder + L"/" + name;
}

bool HasWildcard(const CString& name)
{
    return name.Find(L'*') >= 0 || name.Find(L'?') >= 0;
}

// The files (not folders) that a pattern matches, in the order the folder lists them.
std::vector<CString> Matches(const CString& pattern)
{
    std::vector<CString> files;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.GetString(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    // The search reports bare names, so the pattern's folder is put back in front of each.
    const CString folder = FolderOf(pattern);
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(Join(folder, found.cFileName));
    while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

void FillColour(HDC dc, const RECT& r, COLORREF colour)
{
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void FrameColour(HDC dc, const RECT& r, COLORREF colour)
{
    const HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

COLORREF GreyOf(COLORREF c)
{
    // The weights add up to 100, which keeps the result within 0 to 255; pure red gives 30 × 255 /
    // 100 = 76.
    const int grey = (30 * GetRValue(c) + 59 * GetGValue(c) + 11 * GetBValue(c)) / 100;
    return RGB(grey, grey, grey);
}

POINT PointOf(LPARAM l)
{
    // The casts to short keep the sign: a pointer left of or above the origin arrives as 0xFFFF,
    // for instance, and must become -1, not 65535.
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))),
                 static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l)))};
}
} // namespace

// A double click on the button goes to the same handler as a press, so the second of two quick
// clicks also counts as a press.
BEGIN_MESSAGE_MAP(CFileEditCtrl, CEdit)
ON_MESSAGE(WM_KEYDOWN, &CFileEditCtrl::OnKeyDown)
ON_MESSAGE(WM_NCCALCSIZE, &CFileEditCtrl::OnNcCalcSize)
ON_MESSAGE(WM_NCHITTEST, &CFileEditCtrl::OnNcHitTest)
ON_MESSAGE(WM_NCPAINT, &CFileEditCtrl::OnNcPaint)
ON_MESSAGE(WM_NCLBUTTONDOWN, &CFileEditCtrl::OnNcLButtonDown)
ON_MESSAGE(WM_NCLBUTTONDBLCLK, &CFileEditCtrl::OnNcLButtonDown)
ON_MESSAGE(WM_NCMOUSEMOVE, &CFileEditCtrl::OnNcMouseMove)
ON_MESSAGE(WM_MOUSEMOVE, &CFileEditCtrl::OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, &CFileEditCtrl::OnLButtonUp)
ON_MESSAGE(WM_MOUSELEAVE, &CFileEditCtrl::OnMouseLeave)
ON_MESSAGE(WM_ENABLE, &CFileEditCtrl::OnEnable)
ON_MESSAGE(WM_SETTEXT, &CFileEditCtrl::OnSetText)
ON_MESSAGE(EM_SETREADONLY, &CFileEditCtrl::OnSetReadOnly)
ON_MESSAGE(WM_REFLECT_BASE + WM_COMMAND, &CFileEditCtrl::OnReflectedCommand)
ON_MESSAGE(WM_DROPFILES, &CFileEditCtrl::OnDropFiles)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFileEditCtrl::CFileEditCtrl(BOOL autoDelete, const snap::Translator& translate)
    : m_autoDelete(autoDelete), m_translate(translate)
{
    m_dialogTitle = m_translate(L"Browse for File");
}

CFileEditCtrl::~CFileEditCtrl() = default;

BOOL CFileEditCtrl::Create(DWORD flags, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CEdit::Create(style, rect, parent, id))
        return FALSE;
    // Applied once the window exists, so that the dialogs get it as their owner and the frame is
    // laid out at once.
    if (!SetFlags(flags))
    {
        // With auto-delete, destroying the window ends in PostNcDestroy, which deletes this
        // object; nothing of it may be touched afterwards.
        DestroyWindow();
        return FALSE;
    }
    if (parent)
        if (const HFONT font = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT)))
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return TRUE;
}

void CFileEditCtrl::PostNcDestroy()
{
    CEdit::PostNcDestroy();
    // Must stay the last step, and such a control must have been made with new.
    if (m_autoDelete)
        delete this;
}

void CFileEditCtrl::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    // Files dropped from other programs arrive as WM_DROPFILES.
    DragAcceptFiles(m_hWnd, TRUE);
    // A rectangle from an earlier window must not be used for this one. When no flags are set yet,
    // the layout is left to SetFlags, which lays out the frame while it is unknown.
    m_frameKnown = false;
    if (m_flags)
        RecalculateFrame();
}

wchar_t CFileEditCtrl::Separator() const
{
    const CString separator = m_translate(L";");
    // Only the first character of the translation counts; an empty translation falls back to the
    // semicolon.
    return separator.IsEmpty() ? L';' : separator[0];
}

// Splits at separators, dropping empty entries and the blanks around each but keeping blanks
// inside names: "a.txt; ;b c.txt " gives "a.txt" and "b c.txt". No entry returned is empty,
// because each starts at a character that is neither blank nor separator.
std::vector<CString> CFileEditCtrl::SplitEntries(const CString& text, wchar_t separator)
{
    std::vector<CString> entries;
    const int length = text.GetLength();
    int at = 0;
    while (at < length)
    {
        while (at < length && (text[at] == separator || text[at] == L' '))
            ++at;
        if (at >= length)
            break;
        int end = text.Find(separator, at);
        if (end < 0)
            end = length;
        CString entry = text.Mid(at, end - at);
        entry.TrimRight(L" ");
        entries.push_back(entry);
        at = end;
    }
    return entries;
}

CString CFileEditCtrl::FolderEntry(const CString& entry, DWORD flags)
{
    CString folder = entry;
    if (flags & FEC_TRAILINGSLASH)
    {
        if (folder.Right(1) != L"/")
            folder += L"/";
    }
    else
        while (folder.GetLength() > 1 && folder.Right(1) == L"/")
            folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

// Writes the first file as a full path and later ones of the same folder by name alone:
// "/d/a.txt", "/d/b.txt" and "/e/c.txt" become "/d/a.txt; b.txt; /e/c.txt". FillBuffers and
// GetNextPath read it back by the same rule, so both sides must change together.
CString CFileEditCtrl::FilesText(const std::vector<CString>& files, wchar_t separator)
{
    if (files.empty())
        return CString();
    CString text = files.front();
    const CString folder = FolderOf(files.front());
    for (size_t i = 1; i < files.size(); ++i)
    {
        text += separator;
        text += L" ";
        text += FolderOf(files[i]) == folder ? NameOf(files[i]) : files[i];
    }
    return text;
}

bool CFileEditCtrl::SetFlags(DWORD flags)
{
    const bool folder = (flags & FEC_FOLDER) != 0;
    const bool open = (flags & FEC_FILEOPEN) != 0, save = (flags & FEC_FILESAVEAS) != 0;
    // A folder field takes neither file flag, and a file field exactly one of the two. The test
    // comes before any change, so refused flags leave the control as it was.
    if (folder ? (open || save) : (open == save))
        return false;
    if (folder)
    {
        m_fileDialog.reset();
        if (!m_browseInfo)
        {
            m_browseInfo = std::make_unique<BROWSEINFOW>();
            *m_browseInfo = BROWSEINFOW{};
            m_browseInfo->ulFlags = BIF_RETURNONLYFSDIRS;
            m_browseInfo->lpfn = &CFileEditCtrl::BrowseCallback;
        }
        m_browseInfo->hwndOwner = m_hWnd;
        m_browseInfo->lParam = reinterpret_cast<LPARAM>(this);
    }
    else
    {
        m_browseInfo.reset();
        // The dialog is made anew only when it changes between opening and saving; otherwise it
        // stays and just the options below are set again.
        if (!m_fileDialog || (m_fileDialog->IsOpenDialog() != FALSE) != open)
            m_fileDialog =
                std::make_unique<CFECFileDialog>(open, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                                                 m_translate(L"All Files (*.*)|*.*||"));
        DWORD& options = m_fileDialog->m_ofn.Flags;
        // Cleared first, so that an option whose flag is no longer given does not linger from the
        // previous call.
        options &= ~(OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT | OFN_NODEREFERENCELINKS);
        options |= open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT;
        if (flags & FEC_MULTIPLE)
            options |= OFN_ALLOWMULTISELECT;
        if (flags & FEC_NODEREFERENCELINKS)
            options |= OFN_NODEREFERENCELINKS;
        m_fileDialog->m_ofn.hwndOwner = m_hWnd;
        m_fileDialog->SetTitle(m_dialogTitle);
    }
    // Compared before m_flags is overwritten, while m_flags must be stored before
    // RecalculateFrame, since OnNcCalcSize reads the button's side from it.
    const bool sideChanged = ((m_flags ^ flags) & FEC_BUTTONLEFT) != 0;
    const bool lookChanged = ((m_flags ^ flags) & FEC_FLAT) != 0;
    m_flags = flags;
    if (m_hWnd && (sideChanged || !m_frameKnown))
        RecalculateFrame();
    if (m_hWnd && lookChanged)
        Redraw();
    UpdateTips();
    return true;
}

DWORD CFileEditCtrl::GetFlags() const
{
    DWORD flags = m_flags;
    if (m_fileDialog)
    {
        const DWORD options = m_fileDialog->m_ofn.Flags;
        // For these two bits the dialog's own options win over m_flags.
        flags = (flags & ~(FEC_MULTIPLE | FEC_NODEREFERENCELINKS)) |
                ((options & OFN_ALLOWMULTISELECT) ? FEC_MULTIPLE : 0) |
                ((options & OFN_NODEREFERENCELINKS) ? FEC_NODEREFERENCELINKS : 0);
    }
    return flags;
}

int CFileEditCtrl::SetButtonWidth(int width)
{
    const int previous = m_buttonWidth;
    // Any negative width is stored as -1, which means automatic, so the value returned here may be
    // -1 as well.
    m_buttonWidth = width < 0 ? -1 : width;
    if (m_hWnd)
        RecalculateFrame();
    return previous;
}

int CFileEditCtrl::GetButtonWidth() const
{
    // The laid-out width comes first because OnNcCalcSize may have cut the requested one down to
    // fit. Before a layout the answer is the request or, for an automatic width, one worked out
    // from the window's height.
    if (m_frameKnown)
        return m_buttonRect.right - m_buttonRect.left;
    if (m_buttonWidth >= 0)
        return m_buttonWidth;
    RECT window{};
    return m_hWnd && ::GetWindowRect(m_hWnd, &window) ? AutomaticButtonWidth(window.bottom - window.top) : 0;
}

void CFileEditCtrl::RecalculateFrame()
{
    // The layer asks for the frame again (WM_NCCALCSIZE) and paints it anew.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Both calls use m_buttonRect, so they come after the frame change that sets it.
    UpdateTips();
    Redraw();
}

LRESULT CFileEditCtrl::OnNcCalcSize(WPARAM calculate, LPARAM params)
{
    // Without the calculate flag the parameter points to a single RECT, not to NCCALCSIZE_PARAMS,
    // and there is no strip to cut.
    if (!calculate || !params)
        return Default();
    auto* sizes = reinterpret_cast<NCCALCSIZE_PARAMS*>(params);
    // Copied before Default(), which replaces the window rectangle in rgrc[0] with the client
    // rectangle.
    const RECT window = sizes->rgrc[0];
    const LRESULT result = Default();
    // The button takes its width from one end of what the edit would have as its client area.
    RECT& client = sizes->rgrc[0];
    const int width = std::max(0, static_cast<int>(client.right - client.left));
    // The button gets at most the whole client width: a request of 150 in a client area 100 wide
    // gives 100 and leaves the text no room.
    const int button = std::clamp(
        m_buttonWidth >= 0 ? m_buttonWidth : AutomaticButtonWidth(window.bottom - window.top), 0, width);
    RECT r = client;
    if (m_flags & FEC_BUTTONLEFT)
    {
        r.right = r.left + button;
        client.left += button;
    }
    else
    {
        r.left = r.right - button;
        client.right -= button;
    }
    // Stored relative to the window's corner, as the window DC and the hit tests use it. For a
    // window at (200, 100) with the client area (202, 102, 318, 122) and a button 20 wide on the
    // right, the text ends at 298 and m_buttonRect is (98, 2, 118, 22).
    OffsetRect(&r, -window.left, -window.top);
    m_buttonRect = r;
    m_frameKnown = true;
    return result;
}

LRESULT CFileEditCtrl::OnNcHitTest(WPARAM, LPARAM at)
{
    // Over the button the edit hears of no click of its own.
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    POINT inWindow = PointOf(at);
    inWindow.x -= window.left;
    inWindow.y -= window.top;
    // This answer makes a click arrive as WM_NCLBUTTONDOWN with HTBORDER, which is what
    // OnNcLButtonDown tests for.
    if (m_frameKnown && PtInRect(&m_buttonRect, inWindow))
        return HTBORDER;
    return Default();
}

LRESULT CFileEditCtrl::OnNcPaint(WPARAM, LPARAM)
{
    // The default draws the frame first; the button goes on top of it.
    const LRESULT result = Default();
    Redraw();
    return result;
}

bool CFileEditCtrl::IsRaised() const
{
    // An ordinary button is always raised. A flat one is raised under the pointer or while the
    // field has the focus, unless OnSetReadOnly has lowered it since the focus came.
    return !(m_flags & FEC_FLAT) || m_hover || (!m_lowered && ::GetFocus() == m_hWnd);
}

void CFileEditCtrl::DrawButton(HDC target, const RECT& place)
{
    const int width = place.right - place.left, height = place.bottom - place.top;
    // The edges need two pixels on the right and below, and a bitmap needs a size above zero.
    if (width < 3 || height < 3)
        return;
    const bool disabled = !::IsWindowEnabled(m_hWnd);
    int look = disabled ? kLookDisabled : (m_pressed ? kLookPressed : kLookNormal);
    if (!IsRaised())
        look |= kLookFlat;
    m_look = look;
    // Drawn off-screen and copied in one step, so that it never flickers.
    const HDC dc = CreateCompatibleDC(target);
    const HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    FillColour(dc, all, GetSysColor(COLOR_BTNFACE));
    const int offset = (look & kLookPressed) ? 1 : 0;
    if (look & kLookPressed)
        FrameColour(dc, all, GetSysColor(COLOR_BTNSHADOW));
    else if (look & kLookFlat)
        FrameColour(dc, all, GetSysColor(COLOR_WINDOW));
    else
    {
        // A raised edge: light above and left, dark below and right.
        FillColour(dc, RECT{0, 0, width, 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
        FillColour(dc, RECT{0, 0, 1, height}, GetSysColor(COLOR_BTNHIGHLIGHT));
        FillColour(dc, RECT{0, height - 1, width, height}, GetSysColor(COLOR_WINDOWTEXT));
        FillColour(dc, RECT{width - 1, 0, width, height}, GetSysColor(COLOR_WINDOWTEXT));
        FillColour(dc, RECT{1, height - 2, width - 1, height - 1}, GetSysColor(COLOR_BTNSHADOW));
        FillColour(dc, RECT{width - 2, 1, width - 1, height - 1}, GetSysColor(COLOR_BTNSHADOW));
    }
    const int dot = std::max(1, width / 10);
    const int gap = width / 4;
    // Centres three dots on the button. At 20 by 20 pixels a dot is 2 wide and the gap 5, so the
    // dots start at x = 4, 9 and 14 with y = 9; a pressed button moves them one pixel right and
    // down.
    const int x0 = width / 2 - gap - dot / 2 + offset, y0 = height / 2 - dot / 2 + offset;
    auto dots = [&](int dx, int dy, COLORREF colour)
    {
        for (int i = 0; i < 3; ++i)
            FillColour(dc, RECT{x0 + i * gap + dx, y0 + dy, x0 + i * gap + dx + dot, y0 + dy + dot}, colour);
    };
    if (look & kLookDisabled)
    {
        // The light copy lies one pixel lower and to the right and is drawn first, so the dark
        // dots cover it and the pair looks engraved.
        dots(1, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        dots(0, 0, GetSysColor(COLOR_BTNSHADOW));
    }
    else
    {
        const COLORREF text = GetSysColor(COLOR_BTNTEXT);
        dots(0, 0, (look & kLookFlat) && (m_flags & FEC_GRAYSCALE) ? GreyOf(text) : text);
    }
    BitBlt(target, place.left, place.top, width, height, dc, 0, 0, SRCCOPY);
    // The old bitmap goes back in first, because a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void CFileEditCtrl::Redraw()
{
    if (!m_hWnd || !m_frameKnown)
        return;
    // Only an edit with a strip has a DC over its frame; without one nothing shows a button.
    if (const HDC dc = ::GetWindowDC(m_hWnd))
    {
        DrawButton(dc, m_buttonRect);
        ::ReleaseDC(m_hWnd, dc);
    }
}

POINT CFileEditCtrl::WindowPointOfClient(LPARAM at) const
{
    // Goes through screen coordinates because the button lies outside the client area: with the
    // button on the left its client x is negative, while m_buttonRect counts from the window's
    // corner.
    POINT p = PointOf(at);
    ::ClientToScreen(m_hWnd, &p);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    return POINT{p.x - window.left, p.y - window.top};
}

void CFileEditCtrl::SetHover(bool hover)
{
    // Mouse moves call this again and again; only a change asks for the leave message and
    // repaints.
    if (m_hover == hover)
        return;
    m_hover = hover;
    if (hover)
    {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
    }
    Redraw();
}

LRESULT CFileEditCtrl::OnMouseMove(WPARAM, LPARAM at)
{
    if (m_tracking)
    {
        // The capture brings the moves here wherever the pointer is.
        const POINT p = WindowPointOfClient(at);
        const bool inside = PtInRect(&m_buttonRect, p) != FALSE;
        if (inside != m_pressed)
        {
            // Sliding off the button lets it up and sliding back presses it again, while the press
            // itself goes on until the mouse button is released.
            m_pressed = inside;
            Redraw();
        }
        // The edit does not get the move, so it cannot select text during a press on the button.
        return 0;
    }
    if (m_flags & FEC_FLAT)
        SetHover(true);
    return Default();
}

LRESULT CFileEditCtrl::OnNcMouseMove(WPARAM, LPARAM)
{
    if (m_flags & FEC_FLAT)
        SetHover(true);
    return Default();
}

LRESULT CFileEditCtrl::OnMouseLeave(WPARAM, LPARAM)
{
    // The pointer still inside the field (gone from the text to the button or back) has not
    // left it.
    POINT at{};
    GetCursorPos(&at);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    if (PtInRect(&window, at))
    {
        // TrackMouseEvent reports a leave once and then stops. Clearing m_hover gets SetHover past
        // its early return, so that it asks for the next one.
        m_hover = false;
        SetHover(true);
    }
    else
        SetHover(false);
    return 0;
}

LRESULT CFileEditCtrl::OnNcLButtonDown(WPARAM hit, LPARAM at)
{
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    POINT p = PointOf(at);
    p.x -= window.left;
    p.y -= window.top;
    // The real border may answer HTBORDER too, so the point is tested against the button as well.
    if (hit != HTBORDER || !m_frameKnown || !PtInRect(&m_buttonRect, p))
        return Default();
    if (!::IsWindowEnabled(m_hWnd))
        return 0;
    ::SetFocus(m_hWnd);
    // The press is tracked here: the capture may be taken away (the focus moving on the
    // press may end the pointer grab) while the button is still held.
    m_tracking = true;
    m_pressed = true;
    ::SetCapture(m_hWnd);
    Redraw();
    return 0;
}

LRESULT CFileEditCtrl::OnLButtonUp(WPARAM, LPARAM at)
{
    if (!m_tracking)
        return Default();
    // The press is ended and the capture given up before OnBrowse, which can run a modal dialog;
    // otherwise the button would stay down and the mouse captured while that is open.
    m_tracking = false;
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    m_pressed = false;
    Redraw();
    const POINT p = WindowPointOfClient(at);
    // Releasing the mouse away from the button cancels the click.
    if (PtInRect(&m_buttonRect, p))
        OnBrowse();
    return 0;
}

LRESULT CFileEditCtrl::OnEnable(WPARAM, LPARAM)
{
    // DrawButton asks the window whether it is enabled, so the default runs first.
    const LRESULT result = Default();
    Redraw();
    return result;
}

void CFileEditCtrl::OnSetFocus(CWnd* previous)
{
    CEdit::OnSetFocus(previous);
    m_lowered = false;
    // Selects the whole text, so that typing replaces the path.
    SetSel(0, -1);
    Redraw();
}

void CFileEditCtrl::OnKillFocus(CWnd* next)
{
    CEdit::OnKillFocus(next);
    // A tracked press outlives the loss of focus and is ended by OnLButtonUp; only an untracked
    // one is dropped here.
    if (m_pressed && !m_tracking)
    {
        m_pressed = false;
        if (::GetCapture() == m_hWnd)
            ReleaseCapture();
    }
    m_hover = false;
    Redraw();
}

LRESULT CFileEditCtrl::OnSetReadOnly(WPARAM readOnly, LPARAM)
{
    const LRESULT result = Default();
    if (result && readOnly && (m_flags & FEC_FLAT))
    {
        m_hover = false;
        // Keeps a flat button flat although the field has the focus; OnSetFocus lifts this again.
        m_lowered = true;
        Redraw();
    }
    return result;
}

void CFileEditCtrl::OnDestroy()
{
    // Stops Redraw and the hit tests from using the rectangle of a window that is going away.
    m_frameKnown = false;
    CEdit::OnDestroy();
}

LRESULT CFileEditCtrl::OnKeyDown(WPARAM key, LPARAM)
{
    // GetKeyState is negative while the key is held. The key press is used up here and not passed
    // to the edit.
    if ((key == VK_OEM_PERIOD || key == VK_DECIMAL) && GetKeyState(VK_CONTROL) < 0)
    {
        OnBrowse();
        return 0;
    }
    return Default();
}

LRESULT CFileEditCtrl::OnSetText(WPARAM, LPARAM)
{
    // Marks the parsed list as out of date; the text is parsed only when a path is next asked for.
    m_modified = true;
    const LRESULT result = Default();
    UpdateTips();
    return result;
}

LRESULT CFileEditCtrl::OnReflectedCommand(WPARAM wParam, LPARAM)
{
    // The high word of wParam is the notification code; this is how typed changes mark the list
    // out of date.
    if (HIWORD(wParam) == EN_CHANGE)
    {
        m_modified = true;
        UpdateTips();
    }
    // The parent still hears of the change.
    return 0;
}

BOOL CFileEditCtrl::PreTranslateMessage(MSG* msg)
{
    // Makes the tips here if the flags ask for them and none exist yet.
    if (!m_tips && (m_flags & (FEC_BUTTONTIP | FEC_CLIENTTIP)))
        UpdateTips();
    return CEdit::PreTranslateMessage(msg);
}

void CFileEditCtrl::UpdateTips()
{
    if (!m_hWnd || !(m_flags & (FEC_BUTTONTIP | FEC_CLIENTTIP)))
    {
        if (m_tips)
            m_tips->Activate(FALSE);
        return;
    }
    if (!m_tips)
    {
        m_tips = std::make_unique<CToolTipCtrl>();
        // A new tip control holds no tools, so the text tip has to be added to it again.
        m_clientTip = false;
        m_tips->Create(this);
    }
    // Tool 1 is the button and tool 2 the text. An empty text for tool 1 means that it has not
    // been added yet.
    if ((m_flags & FEC_BUTTONTIP) && m_frameKnown && m_tips->GetToolText(this, 1).empty())
    {
        // The button's rectangle in client coordinates: beside the text, outside it.
        RECT button = m_buttonRect;
        POINT origin{0, 0};
        ::ClientToScreen(m_hWnd, &origin);
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        // Shifts from the window's corner to the client's: with the window at x = 200 and the
        // client area at 202, a button starting at 98 moves to 96, just where a text area 96 wide
        // ends.
        OffsetRect(&button, window.left - origin.x, window.top - origin.y);
        m_tips->AddTool(this, m_translate(L"Browse"), &button, 1);
    }
    if (m_flags & FEC_CLIENTTIP)
    {
        // The whole text, however long.
        GetWindowText(m_tipText);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // The tool is added once; later calls only give it the current text.
        if (!m_clientTip)
            m_clientTip = m_tips->AddTool(this, m_tipText, &client, 2) != FALSE;
        else
            m_tips->UpdateTipText(m_tipText, this, 2);
    }
    m_tips->Activate(TRUE);
}

// Asks the parent through WM_NOTIFY and returns its answer; the callers take anything but 0 as a
// request to leave out their own step. Without a parent the answer is 0, so they go ahead. The
// text pointer belongs to the caller's string and is meant for the duration of the message.
LRESULT CFileEditCtrl::Notify(UINT code, const CString& text)
{
    const HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return 0;
    FEC_NOTIFY notice{};
    notice.hdr = NMHDR{m_hWnd, static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd)), code};
    notice.pszText = text.GetString();
    return ::SendMessageW(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

void CFileEditCtrl::OnBrowse()
{
    CString text;
    GetWindowText(text);
    if (Notify(FEC_NM_PREBROWSE, text))
        return;
    if (m_flags & FEC_FOLDER)
        BrowseFolder();
    else if (m_fileDialog)
        BrowseFile();
}

int CFileEditCtrl::BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data)
{
    // SetFlags put the control's own pointer into lParam, which the folder dialog passes back
    // here.
    auto* self = reinterpret_cast<CFileEditCtrl*>(data);
    if (message != BFFM_INITIALIZED || !self)
        return 0;
    FECPosition position = self->GetStartPosition();
    if (!position)
        return 0;
    CString start = self->GetNextPath(position);
    // A network path ("//server/share") is not preselected.
    if (start.Left(2) == L"//")
        return 0;
    // Flags of 0 take trailing slashes off whatever the field's own flags say; TRUE in the message
    // below means that a path is passed, not an item list.
    start = FolderEntry(start, 0);
    ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start.GetString()));
    return 0;
}

void CFileEditCtrl::BrowseFolder()
{
    if (!m_browseInfo)
        return;
    wchar_t name[MAX_PATH] = {};
    m_browseInfo->pszDisplayName = name;
    m_browseInfo->hwndOwner = m_hWnd;
    const LPITEMIDLIST chosen = SHBrowseForFolderW(m_browseInfo.get());
    // The buffer is local to this call, so the pointer must not stay in the structure that is
    // kept.
    m_browseInfo->pszDisplayName = nullptr;
    CString text;
    GetWindowText(text);
    if (!chosen)
    {
        // After a cancelled dialog the parent gets the unchanged text, and its answer makes no
        // difference.
        Notify(FEC_NM_POSTBROWSE, text);
        return;
    }
    wchar_t path[MAX_PATH] = {};
    const BOOL read = SHGetPathFromIDListW(chosen, path);
    // The item list is the caller's to free; doing it before the result is tested covers both
    // outcomes.
    ILFree(chosen);
    if (!read)
    {
        Notify(FEC_NM_POSTBROWSE, text);
        return;
    }
    CString folder(path);
    if ((m_flags & FEC_TRAILINGSLASH) && folder.Right(1) != L"/")
        folder += L"/";
    if (!Notify(FEC_NM_POSTBROWSE, folder))
        SetWindowText(folder);
}

void CFileEditCtrl::BrowseFile()
{
    // The first file chooses where the dialog starts: an existing folder itself, else the
    // nearest existing folder above it, with the rest of the name proposed.
    CString start, proposed;
    FECPosition position = GetStartPosition();
    if (position)
    {
        const CString first = GetNextPath(position);
        if (PathIsDirectoryW(first.GetString()))
            start = first;
        else
        {
            CString folder = FolderOf(first);
            proposed = NameOf(first);
            // Climbs one folder at a time: for "/d/new/x.txt" with only "/d" present, it starts in
            // "/d" and proposes "x.txt". The test for "/" ends the loop, since FolderOf gives the
            // root for the root; a relative name ends it with an empty folder.
            while (!folder.IsEmpty() && !PathIsDirectoryW(folder.GetString()) && folder != L"/")
                folder = FolderOf(folder);
            start = folder;
        }
    }
    // Both are set on each run, even when empty, so that nothing remains from the run before.
    m_fileDialog->SetStartFolder(start);
    m_fileDialog->SetProposedName(proposed);
    m_fileDialog->m_ofn.hwndOwner = m_hWnd;
    CString text;
    GetWindowText(text);
    if (m_fileDialog->DoModal() != IDOK)
    {
        Notify(FEC_NM_POSTBROWSE, text);
        return;
    }
    text = FilesText(m_fileDialog->GetFiles(), Separator());
    if (!Notify(FEC_NM_POSTBROWSE, text))
        SetWindowText(text);
}

void CFileEditCtrl::TakeDroppedFiles(const std::vector<CString>& dropped)
{
    if (dropped.empty())
        return;
    std::vector<CString> files = dropped;
    // A folder field or one for a single file takes just the first file; the list is known not to
    // be empty here.
    if (!(m_flags & FEC_MULTIPLE) || (m_flags & FEC_FOLDER))
        files.resize(1);
    const CString text = FilesText(files, Separator());
    if (!Notify(FEC_NM_DROP, text))
        SetWindowText(text);
}

LRESULT CFileEditCtrl::OnDropFiles(WPARAM drop, LPARAM)
{
    const auto handle = reinterpret_cast<HDROP>(drop);
    std::vector<CString> files;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(handle, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i)
    {
        const UINT length = DragQueryFileW(handle, i, nullptr, 0);
        // The length reported leaves out the closing null, so the buffer gets one character more
        // and is cut back after the call.
        std::wstring name(length + 1, L'\0');
        DragQueryFileW(handle, i, name.data(), length + 1);
        name.resize(length);
        files.emplace_back(name.c_str());
    }
    TakeDroppedFiles(files);
    return 0;
}

void CFileEditCtrl::FillBuffers()
{
    // Without a window the text stays empty and the list is simply cleared.
    CString text;
    if (m_hWnd)
        GetWindowText(text);
    FillBuffers(text);
}

// Parses the text into m_files and m_firstFolder. Plain entries are stored as typed and joined to
// the first folder in GetNextPath: "/d/a.txt; b.txt" keeps "b.txt" and later gives "/d/b.txt".
// Patterns need the joined path at once, because the search runs here.
void CFileEditCtrl::FillBuffers(const CString& text)
{
    m_files.clear();
    m_firstFolder.Empty();
    const std::vector<CString> entries = SplitEntries(text, Separator());
    m_modified = false;
    if (entries.empty())
        return;
    // A folder field uses the first entry only.
    if (m_flags & FEC_FOLDER)
    {
        m_files.push_back(FolderEntry(entries.front(), m_flags));
        return;
    }
    m_firstFolder = FolderOf(entries.front());
    for (const CString& entry : entries)
    {
        const CString path =
            IsAbsolute(entry) || m_firstFolder.IsEmpty() ? entry : Join(m_firstFolder, entry);
        if ((m_flags & FEC_WILDCARDS) && HasWildcard(NameOf(entry)))
        {
            // A pattern without a match adds nothing, so the list can be empty although the field
            // has text.
            std::vector<CString> matches = Matches(path);
            if (!(m_flags & FEC_MULTIPLE) && matches.size() > 1)
                matches.resize(1);
            m_files.insert(m_files.end(), matches.begin(), matches.end());
        }
        else
            m_files.push_back(entry);
        // Without FEC_MULTIPLE the first entry alone counts, even if it was a pattern that matched
        // nothing.
        if (!(m_flags & FEC_MULTIPLE))
            break;
    }
}

FECPosition CFileEditCtrl::GetStartPosition()
{
    if (m_modified)
        FillBuffers();
    // A position is an index counted from 1, with 0 for no path.
    return m_files.empty() ? 0 : 1;
}

CString CFileEditCtrl::GetNextPath(FECPosition& position)
{
    // A change of text between two calls means a new list, to which the old position is then
    // applied; past its end the walk stops with an empty text.
    if (m_modified)
        FillBuffers();
    if (position == 0 || position > m_files.size())
    {
        position = 0;
        return CString();
    }
    const CString entry = m_files[position - 1];
    // With two files the position goes from 1 to 2 and then to 0, which tells the caller that the
    // path returned was the last.
    position = position < m_files.size() ? position + 1 : 0;
    if (m_flags & FEC_FOLDER)
        return entry;
    if (entry.IsEmpty())
        return m_firstFolder;
    return IsAbsolute(entry) || m_firstFolder.IsEmpty() ? entry : Join(m_firstFolder, entry);
}

void ExchangeFileEditCtrl(CDataExchange* dx, int id, CFileEditCtrl& control, DWORD flags)
{
    if (!dx)
        return;
    // Only the first exchange attaches the control and applies the flags; later ones find its
    // window and leave both alone.
    if (!control.m_hWnd)
    {
        CWnd* dialog = dx->m_pDlgWnd;
        if (!dialog || !control.SubclassDlgItem(static_cast<UINT>(id), dialog) || !control.SetFlags(flags))
        {
            dx->Fail();
            return;
        }
    }
    // On the way out of the dialog the text is parsed now, so the paths can still be read once the
    // window is gone.
    if (dx->m_bSaveAndValidate)
        control.FillBuffers();
}
