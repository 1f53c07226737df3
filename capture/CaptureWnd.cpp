#include "capture/CaptureWnd.h"

#include "capture/CaptureToolOptions.h"
#include "framework/MeasureTime.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/WindowList.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/Keyboard.h"

namespace
{
// Registered when the first selection window is made: the message table may not exist before
// main.
UINT g_keepFocusMessage = 0;
} // namespace

BEGIN_MESSAGE_MAP(ICaptureWnd, CWnd)
ON_COMMAND(IDCANCEL, &ICaptureWnd::Cancel)
ON_MESSAGE(WM_KEYUP, &ICaptureWnd::OnKeyUp)
ON_MESSAGE(WM_KILLFOCUS, &ICaptureWnd::OnKillFocusMessage)
ON_MESSAGE(WM_HOTKEY, &ICaptureWnd::OnHotKey)
ON_REGISTERED_MESSAGE(g_keepFocusMessage, &ICaptureWnd::OnKeepFocus)
END_MESSAGE_MAP()

ICaptureWnd::~ICaptureWnd()
{
    if (m_hotKeyWindow)
        UnregisterHotKey(m_hotKeyWindow, kCaptureEscapeHotKey);
}

BOOL ICaptureWnd::PreCreateWindow(CREATESTRUCTW&)
{
    return TRUE;
}

BOOL ICaptureWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                           const RECT& rect, CWnd* parent, UINT id, LPVOID param)
{
    CREATESTRUCTW create{param,
                         nullptr,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                         SafeHwnd(parent),
                         rect.bottom - rect.top,
                         rect.right - rect.left,
                         rect.top,
                         rect.left,
                         static_cast<LONG>(style),
                         windowName,
                         className,
                         exStyle};
    if (!PreCreateWindow(create))
        return FALSE;
    g_keepFocusMessage = KeepFocusMessage();
    const RECT placed{create.x, create.y, create.x + create.cx, create.y + create.cy};
    // Shown only once Esc is taken: an Esc pressed as soon as the window shows ends it.
    const DWORD shownStyle = static_cast<DWORD>(create.style);
    const BOOL made = CWnd::CreateEx(create.dwExStyle, create.lpszClass, create.lpszName,
                                     shownStyle & ~WS_VISIBLE, placed, parent, id, param);
    // Esc then reaches the window wherever the keyboard focus is; another program may hold
    // the key, which leaves WM_KEYUP.
    if (m_hWnd && RegisterHotKey(m_hWnd, kCaptureEscapeHotKey, 0, VK_ESCAPE))
        m_hotKeyWindow = m_hWnd;
    if (made && (shownStyle & WS_VISIBLE) && m_hWnd)
        ShowWindow(SW_SHOW);
    return made;
}

void ICaptureWnd::Cancel()
{
    m_result = 2;
    EndModalLoop(2);
}

LRESULT ICaptureWnd::OnKeyUp(WPARAM key, LPARAM)
{
    if (key == VK_ESCAPE)
        Cancel();
    return Default();
}

LRESULT ICaptureWnd::OnKillFocusMessage(WPARAM next, LPARAM)
{
    const LRESULT result = Default();
    // A click on a child window of this one (the colour picker's lens) gives the child the
    // focus here, where Windows moves none: the selection goes on and takes the keyboard back
    // through the queue, so that a later loss still cancels. Owned windows (the capture
    // frame's ruler frame) are not inside: their taking the focus ends the selection.
    for (HWND child = reinterpret_cast<HWND>(next);
         child && (::GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD) != 0; child = ::GetParent(child))
        if (::GetParent(child) == m_hWnd)
        {
            PostMessage(KeepFocusMessage(), 0, 0);
            return result;
        }
    // Through the queue, so that the focus change is over when the selection ends.
    PostMessage(WM_KEYUP, VK_ESCAPE, 0);
    return result;
}

UINT ICaptureWnd::KeepFocusMessage()
{
    static const UINT message = RegisterWindowMessageW(L"SnapcrestSelectionKeepsFocus");
    return message;
}

LRESULT ICaptureWnd::OnKeepFocus(WPARAM, LPARAM)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    return 0;
}

LRESULT ICaptureWnd::OnHotKey(WPARAM id, LPARAM)
{
    if (static_cast<int>(id) == kCaptureEscapeHotKey)
        EndModalLoop(2);
    return 0;
}

BEGIN_MESSAGE_MAP(BKImageCaptureWnd, ICaptureWnd)
ON_MESSAGE(WM_CREATE, &BKImageCaptureWnd::OnCreateMessage)
ON_MESSAGE(WM_ERASEBKGND, &BKImageCaptureWnd::OnEraseBkgndMessage)
ON_MESSAGE(WM_PAINT, &BKImageCaptureWnd::OnPaintMessage)
END_MESSAGE_MAP()

namespace
{
std::vector<MonitorRecord> Monitors()
{
    std::vector<MonitorRecord> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitorInfo, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

RECT UnionOfMonitors(const std::vector<MonitorRecord>& monitors)
{
    RECT all{};
    for (const MonitorRecord& m : monitors)
        UnionRect(&all, &all, &m.info.rcMonitor);
    return all;
}

struct CollectContext
{
    std::vector<WindowRecord>* list;
    RECT clip;
    BOOL topLevelOnly;
};

BOOL CollectVisibleWindows(HWND window, LPARAM data)
{
    auto* context = reinterpret_cast<CollectContext*>(data);
    RECT rect{};
    if (!GetWindowRect(window, &rect) || IsWindowVisible(window) != TRUE || IsRectEmpty(&rect) ||
        !context->list)
        return TRUE;
    HRGN own = CreateRectRgnIndirect(&rect);
    HRGN clip = CreateRectRgnIndirect(&context->clip);
    const int kind = own && clip ? CombineRgn(own, own, clip, RGN_AND) : RGN_ERROR;
    RECT box{};
    if (kind != RGN_ERROR)
        GetRgnBox(own, &box);
    DeleteObject(own);
    DeleteObject(clip);
    if (kind == RGN_ERROR)
        return TRUE;
    if (!context->topLevelOnly)
    {
        CollectContext children{context->list, box, FALSE};
        EnumChildWindows(window, CollectVisibleWindows, reinterpret_cast<LPARAM>(&children));
    }
    context->list->push_back(WindowRecord{box, window});
    return TRUE;
}
} // namespace

BKImageCaptureWnd::BKImageCaptureWnd(CProgramOptions* options) : m_options(options)
{
    // One look at the monitors: each asks the X server several questions.
    m_monitors = Monitors();
    m_virtualScreen = UnionOfMonitors(m_monitors);
}

BKImageCaptureWnd::~BKImageCaptureWnd()
{
    m_BackGround.Destroy();
    m_windows.clear();
    m_monitors.clear();
}

RECT BKImageCaptureWnd::GetVirtualScreenRect()
{
    return UnionOfMonitors(Monitors());
}

CProgramOptions* BKImageCaptureWnd::Options() const
{
    return m_options;
}

BOOL BKImageCaptureWnd::EnumTopLevelWindows(BOOL topLevelOnly)
{
    try
    {
        m_windows.clear();
        CollectContext context{&m_windows, m_virtualScreen, topLevelOnly};
        EnumWindows(CollectVisibleWindows, reinterpret_cast<LPARAM>(&context));
        return m_windows.empty() ? FALSE : TRUE;
    }
    catch (...)
    {
        return FALSE;
    }
}

BOOL BKImageCaptureWnd::CreateOverScreen()
{
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AfxRegisterWndClass(CS_SAVEBITS), L"",
                    WS_POPUP | WS_VISIBLE, m_virtualScreen, nullptr, 0);
}

BOOL BKImageCaptureWnd::CaptureDesktop()
{
    CMeasureTime timer(L"BKImageCaptureWnd::CaptureDesktop");
    HDC screen = GetWindowDC(nullptr);
    if (!screen)
        return FALSE;
    const int width = m_virtualScreen.right - m_virtualScreen.left;
    const int height = m_virtualScreen.bottom - m_virtualScreen.top;
    // The monitors are copied straight into the snapshot's own rows, through a bitmap over
    // them: a bitmap of its own would be a second screen-sized buffer and one more copy.
    // The rows are memory that the X server writes itself, top row first as it reads them, so
    // a monitor that spans the snapshot's width is read into place without any copy of ours;
    // without shared memory they are the image's own. Every pixel is written below (a
    // monitor's copy or white), so nothing is cleared first.
    CxImage made;
    HBITMAP bitmap = nullptr;
    if (width > 0 && height > 0)
    {
        const size_t bytes = CxImage::DibSizeOver(DWORD(width), DWORD(height));
        if (BYTE* shared = bytes ? snap::AllocateScreenMemory(bytes) : nullptr)
            made.CreateOver(DWORD(width), DWORD(height),
                            CxImageMemory{shared, bytes, snap::FreeScreenMemory});
        if (!made.IsValid())
            made.CreateForOverwrite(DWORD(width), DWORD(height), 32);
        if (made.IsValid())
            bitmap = snap::CreateDIBSectionOnBits(static_cast<const BITMAPINFO*>(made.GetDIB()),
                                                  made.GetDIBBits());
    }
    HDC memory = bitmap ? CreateCompatibleDC(screen) : nullptr;
    if (!memory)
    {
        if (bitmap)
            DeleteObject(bitmap);
        ReleaseDC(nullptr, screen);
        return FALSE;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    // White where no monitor shows: the monitors' copies cover the rest, so only that part
    // is filled, which spares a pass over the whole bitmap.
    HRGN uncovered = CreateRectRgn(0, 0, width, height);
    int left = m_monitors.empty() ? SIMPLEREGION : NULLREGION;
    for (const MonitorRecord& m : m_monitors)
    {
        RECT r = m.info.rcMonitor;
        OffsetRect(&r, -m_virtualScreen.left, -m_virtualScreen.top);
        HRGN part = CreateRectRgnIndirect(&r);
        left = CombineRgn(uncovered, uncovered, part, RGN_DIFF);
        DeleteObject(part);
    }
    FillRgn(memory, uncovered, white);
    DeleteObject(uncovered);

    // Monitors that leave nothing of the snapshot uncovered (side by side, of one height) are
    // read in one piece, straight into its rows: read one by one, each monitor narrower than
    // the snapshot would come through a copy of its own.
    InvalidateRect(::GetDesktopWindow(), nullptr, TRUE);
    bool copied = left == NULLREGION && BitBlt(memory, 0, 0, width, height, screen, m_virtualScreen.left,
                                               m_virtualScreen.top, SRCCOPY);
    if (!copied)
        for (const MonitorRecord& m : m_monitors)
        {
            const RECT& r = m.info.rcMonitor;
            const int w = r.right - r.left, h = r.bottom - r.top;
            const int x = r.left - m_virtualScreen.left, y = r.top - m_virtualScreen.top;
            HDC monitorDc = CreateDCW(L"DISPLAY", m.info.szDevice, nullptr, nullptr);
            if (!monitorDc)
            {
                const RECT part{x, y, x + w, y + h};
                FillRect(memory, &part, white);
                continue;
            }
            // The monitor's DC has its (0,0) at the monitor's top-left.
            if (BitBlt(memory, x, y, w, h, monitorDc, 0, 0, SRCCOPY))
                copied = true;
            else
            {
                const RECT part{x, y, x + w, y + h};
                FillRect(memory, &part, white);
            }
            DeleteDC(monitorDc);
        }
    // Once, over the whole snapshot: drawn per monitor, a cursor's shadow would be blended
    // as often as there are monitors.
    if (copied)
        DrawCursor(memory);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(white);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    if (copied)
    {
        CMeasureTime conversion(L"m_BackGround.CreateFromHBITMAP");
        made.SetXDPI(96);
        made.SetYDPI(96);
        m_BackGround.Transfer(made);
    }
    return copied ? TRUE : FALSE;
}

void BKImageCaptureWnd::DrawCursor(HDC memoryDc)
{
    try
    {
        CProgramOptions* options = Options();
        if (!options || OptionText(options->GetProgramOption(L"HideCursor", false)) != L"0")
            return;
        POINT at{};
        HCURSOR cursor = snap::GetCurrentCursor(&at);
        if (!cursor)
            return;
        at.x -= m_virtualScreen.left;
        at.y -= m_virtualScreen.top;
        HICON icon = reinterpret_cast<HICON>(cursor);
        ICONINFO info{};
        if (GetIconInfo(icon, &info))
        {
            at.x -= static_cast<LONG>(info.xHotspot);
            at.y -= static_cast<LONG>(info.yHotspot);
            DrawIcon(memoryDc, at.x, at.y, icon);
            DeleteObject(info.hbmMask);
            DeleteObject(info.hbmColor);
        }
        DestroyIcon(icon);
    }
    catch (const std::exception&)
    {
        // The capture goes without the cursor.
        snap::LogCaughtException(L"Cursor");
    }
}

HWND BKImageCaptureWnd::GetWindowAtPoint(int x, int y) const
{
    const POINT at{x, y};
    for (const WindowRecord& record : m_windows)
    {
        RECT r = record.rect;
        OffsetRect(&r, -m_virtualScreen.left, -m_virtualScreen.top);
        if (PtInRect(&r, at))
            return record.window;
    }
    return nullptr;
}

RECT BKImageCaptureWnd::GetWindowRectAtPoint(int x, int y) const
{
    const POINT at{x + m_virtualScreen.left, y + m_virtualScreen.top};
    for (const WindowRecord& record : m_windows)
        if (PtInRect(&record.rect, at))
        {
            RECT r = record.rect;
            OffsetRect(&r, -m_virtualScreen.left, -m_virtualScreen.top);
            return r;
        }
    return RECT{};
}

LRESULT BKImageCaptureWnd::OnCreateMessage(WPARAM, LPARAM)
{
    return Default() == -1 ? -1 : 0;
}

LRESULT BKImageCaptureWnd::OnPaintMessage(WPARAM, LPARAM)
{
    // Windows' default painting: BeginPaint erases the invalid part with the snapshot.
    PAINTSTRUCT paint{};
    if (BeginPaint(m_hWnd, &paint))
        EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT BKImageCaptureWnd::OnEraseBkgndMessage(WPARAM dc, LPARAM)
{
    return OnEraseBkgnd(reinterpret_cast<HDC>(dc));
}

BOOL BKImageCaptureWnd::OnEraseBkgnd(HDC dc)
{
    if (m_BackGround.IsValid())
    {
        const int w = static_cast<int>(m_BackGround.GetWidth()),
                  h = static_cast<int>(m_BackGround.GetHeight());
        snap::StretchImagePart(dc, 0, 0, w, h, m_BackGround, 0, 0, w, h);
    }
    return TRUE;
}

namespace snap
{
int StretchImagePart(HDC dc, int x, int y, int w, int h, const CxImage& image, int sx, int sy, int sw, int sh)
{
    if (!image.IsValid())
        return 0;
    // A bottom-up DIB counts its source rows from the bottom.
    const int dibY = image.IsTopDown() ? sy : static_cast<int>(image.GetHeight()) - sy - sh;
    return StretchDIBits(dc, x, y, w, h, sx, dibY, sw, sh, image.GetDIBBits(),
                         static_cast<const BITMAPINFO*>(image.GetDIB()), DIB_RGB_COLORS, SRCCOPY);
}

HCURSOR GetCurrentCursor(POINT* position)
{
    CursorImage image;
    if (!GetCursorImage(&image) || image.width <= 0 || image.height <= 0)
        return nullptr;
    std::vector<BYTE> rgba(image.argb.size() * 4);
    for (size_t i = 0; i < image.argb.size(); ++i)
    {
        const uint32_t p = image.argb[i];
        rgba[i * 4] = BYTE(p >> 16);
        rgba[i * 4 + 1] = BYTE(p >> 8);
        rgba[i * 4 + 2] = BYTE(p);
        rgba[i * 4 + 3] = BYTE(p >> 24);
    }
    if (position)
        *position = image.position;
    return reinterpret_cast<HCURSOR>(
        CreateIconFromRgba(image.width, image.height, rgba.data(), image.hotSpot));
}

} // namespace snap
