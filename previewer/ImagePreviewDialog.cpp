#include "previewer/ImagePreviewDialog.h"

#include "capture/CxImageEx.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/display/Icon.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/BitmapTypes.h"
#include "previewer/PreviewManager.h"
#include "previewer/SNPreviewerApp.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace
{
constexpr DWORD kPreviewStyle = 0x00FF0000; // WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL
constexpr WORD kIconId = 128;
// Rows drawn at a time when painting.
constexpr int kStripRows = 64;

SIZE ImageSize(const CxImage& image)
{
    if (!image.IsValid())
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(image.GetWidth()), static_cast<LONG>(image.GetHeight())};
}
} // namespace

BEGIN_MESSAGE_MAP(ImagePreviewDialog, CWnd)
ON_MESSAGE(WM_ERASEBKGND, &ImagePreviewDialog::OnEraseBkgnd)
ON_MESSAGE(WM_PAINT, &ImagePreviewDialog::OnPaint)
ON_MESSAGE(WM_DESTROY, &ImagePreviewDialog::OnDestroyMessage)
ON_MESSAGE(WM_GETMINMAXINFO, &ImagePreviewDialog::OnGetMinMaxInfo)
ON_MESSAGE(WM_SIZE, &ImagePreviewDialog::OnSizeMessage)
ON_MESSAGE(WM_VSCROLL, &ImagePreviewDialog::OnVScroll)
ON_MESSAGE(WM_HSCROLL, &ImagePreviewDialog::OnHScroll)
ON_MESSAGE(ImagePreviewDialog::kPictureDecoded, &ImagePreviewDialog::OnPictureDecoded)
END_MESSAGE_MAP()

ImagePreviewDialog::ImagePreviewDialog()
    : m_hIcon(static_cast<HICON>(
          LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR)))
{
}

ImagePreviewDialog::~ImagePreviewDialog()
{
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

BOOL ImagePreviewDialog::OpenPreview(LPCWSTR path)
{
    // The content decides the format: temporary files of the program may carry any name.
    // The decoder that recognises the file keeps its picture, so the file is read once.
    CxImage image;
    LoadImageOfFile(image, path);
    std::promise<CxImage> decoded;
    decoded.set_value(std::move(image));
    return OpenPreview(path, decoded.get_future());
}

BOOL ImagePreviewDialog::OpenPreview(LPCWSTR path, std::future<CxImage> picture,
                                     std::optional<SIZE> announced)
{
    m_path = path;
    m_pParentWnd = CWnd::GetDesktopWindow();
    const auto take = [&]
    {
        if (picture.valid())
            m_image = picture.get();
    };
    if (picture.valid() && picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        take();
    else if (picture.valid() && announced)
    {
        m_awaited = std::move(picture);
        m_announced = announced;
    }
    LPCWSTR className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    // Made at the size FitWindowToImage gives it (or, while the picture is being decoded
    // without a size announced, at that of an empty one): made at the image's size first, a
    // large image's window would get backing pixels of that size before it shrinks.
    RECT desktop{};
    ::GetClientRect(::GetDesktopWindow(), &desktop);
    const SIZE fitted =
        FitWindowSize(SIZE{desktop.right - desktop.left, desktop.bottom - desktop.top}, LayoutSize());
    const BOOL made =
        CreateEx(0, className, L"", kPreviewStyle, RECT{0, 0, fitted.cx, fitted.cy}, m_pParentWnd, 0);
    // A picture still being decoded is waited for only once the window is made.
    take();
    if (!made)
        return FALSE;
    SetWindowText(m_path);
    FitWindowToImage();
    ShowWindow(SW_SHOW);
    // A picture still awaited has only white to paint: the window is painted when it is
    // exposed, and again when the picture comes.
    if (!m_awaited.valid())
        ::UpdateWindow(m_hWnd);
    CenterWindow();
    return TRUE;
}

LRESULT ImagePreviewDialog::OnPictureDecoded(WPARAM, LPARAM)
{
    if (!m_awaited.valid() || m_awaited.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return 0;
    const SIZE announced = LayoutSize();
    m_image = m_awaited.get();
    m_announced.reset();
    const SIZE decoded = ImageSize(m_image);
    if (decoded.cx != announced.cx || decoded.cy != announced.cy)
    {
        FitWindowToImage();
        CenterWindow();
        // The window may keep its size (both larger than the desktop): the bars follow the
        // picture all the same.
        LayOutBars();
    }
    // Painted with the window's next paint, at once when it is on the screen: a picture
    // decoded before the window is first exposed is painted once, not also before.
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

SIZE ImagePreviewDialog::LayoutSize() const
{
    return m_announced ? *m_announced : ImageSize(m_image);
}

void ImagePreviewDialog::FitWindowToImage()
{
    RECT desktop{};
    ::GetClientRect(::GetDesktopWindow(), &desktop);
    const SIZE image = LayoutSize();
    const SIZE size = FitWindowSize(SIZE{desktop.right - desktop.left, desktop.bottom - desktop.top}, image);
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER);
    // Replaced by the size handler's ranges as soon as the window has its size.
    SetScrollRange(m_hWnd, SB_HORZ, 1, image.cx + 60, TRUE);
    SetScrollRange(m_hWnd, SB_VERT, 1, image.cy + 60, TRUE);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
}

ScrollLayout ImagePreviewDialog::ComputeScrollLayout() const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    return ::ComputeScrollLayout(SIZE{client.right, client.bottom}, m_bHorzShown, m_bVertShown, LayoutSize(),
                                 SIZE{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)});
}

LRESULT ImagePreviewDialog::OnSizeMessage(WPARAM, LPARAM)
{
    Default();
    LayOutBars();
    return 0;
}

void ImagePreviewDialog::LayOutBars()
{
    // Showing or hiding a bar sends WM_SIZE again, from inside this handler. A client area
    // smaller than a bar never settles (with the bar the image no longer seems to need it,
    // without it it does), so the nested message leaves the bars as this one decides them.
    if (m_bLayingOutBars)
        return;
    m_bLayingOutBars = true;
    const ScrollLayout layout = ComputeScrollLayout();
    const struct
    {
        int bar;
        bool needed;
        int range, page;
        int& position;
        bool& shown;
    } axes[] = {{SB_HORZ, layout.needsHorz, layout.horzRange, layout.horzPage, m_nHorzPos, m_bHorzShown},
                {SB_VERT, layout.needsVert, layout.vertRange, layout.vertPage, m_nVertPos, m_bVertShown}};
    for (const auto& axis : axes)
    {
        // The flag changes first: showing a bar sends WM_SIZE again, whose layout must see it.
        if (axis.needed)
        {
            SCROLLINFO info{sizeof(info),
                            SIF_RANGE | SIF_PAGE | SIF_POS,
                            0,
                            axis.range,
                            static_cast<UINT>(axis.page),
                            axis.position,
                            0};
            axis.position = ::SetScrollInfo(m_hWnd, axis.bar, &info, TRUE);
            axis.shown = true;
            ::ShowScrollBar(m_hWnd, axis.bar, TRUE);
        }
        else
        {
            axis.shown = false;
            ::ShowScrollBar(m_hWnd, axis.bar, FALSE);
        }
    }
    m_bLayingOutBars = false;
}

LRESULT ImagePreviewDialog::OnVScroll(WPARAM wParam, LPARAM)
{
    Scroll(SB_VERT, wParam);
    return 0;
}

LRESULT ImagePreviewDialog::OnHScroll(WPARAM wParam, LPARAM)
{
    Scroll(SB_HORZ, wParam);
    return 0;
}

void ImagePreviewDialog::Scroll(int bar, WPARAM wParam)
{
    const ScrollLayout layout = ComputeScrollLayout();
    const bool horizontal = bar == SB_HORZ;
    SCROLLINFO info{sizeof(info), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, bar, &info);
    const int current = info.nPos;
    // The message's 16-bit thumb position would cut off images taller than 65,535 rows; the
    // bar's own track position is whole.
    const std::optional<int> next = ScrollPosition(
        LOWORD(wParam), current, info.nTrackPos, horizontal ? layout.horzRange : layout.vertRange,
        horizontal ? layout.horzLine : layout.vertLine, horizontal ? layout.horzPage : layout.vertPage);
    if (!next)
        return;
    ::SetScrollPos(m_hWnd, bar, *next, TRUE);
    (horizontal ? m_nHorzPos : m_nVertPos) = *next;
    if (*next != current)
    {
        const int delta = current - *next;
        ::ScrollWindowEx(m_hWnd, horizontal ? delta : 0, horizontal ? 0 : delta, nullptr, &layout.image,
                         nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    }
}

LRESULT ImagePreviewDialog::OnEraseBkgnd(WPARAM, LPARAM)
{
    // The paint handler covers the whole client area; erasing first would only flicker.
    return 1;
}

LRESULT ImagePreviewDialog::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint{};
    if (HDC hdc = ::BeginPaint(m_hWnd, &paint))
    {
        PaintClient(hdc);
        ::EndPaint(m_hWnd, &paint);
    }
    return 0;
}

void ImagePreviewDialog::PaintClient(HDC hdc)
{
    const ScrollLayout layout = ComputeScrollLayout();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    const int h = layout.needsHorz ? ::GetScrollPos(m_hWnd, SB_HORZ) : 0;
    const int v = layout.needsVert ? ::GetScrollPos(m_hWnd, SB_VERT) : 0;

    // The window's DC is itself an off-screen buffer, shown once the paint ends, so the
    // visible part is drawn through a strip of rows at a time: a buffer of the whole image
    // would be a gigabyte for a large capture, and even one of the client's size adds to the
    // memory that a large picture needs.
    const int strip = std::min(height, kStripRows);
    HDC memory = CreateCompatibleDC(hdc);
    BITMAPINFO info = snap::TopDownDibInfo(width, strip);
    void* bits = nullptr;
    HBITMAP buffer = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!buffer || !bits)
    {
        FillRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (buffer)
            DeleteObject(buffer);
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ previous = SelectObject(memory, buffer);
    for (int top = 0; top < height; top += strip)
    {
        const int rows = std::min(strip, height - top);
        std::memset(bits, 0xFF, size_t(width) * rows * 4);
        if (m_image.IsValid())
            m_image.Draw(CxDrawTarget{static_cast<BYTE*>(bits), width, rows, long(width) * 4},
                         layout.image.left - h, layout.image.top - v - top);
        BitBlt(hdc, 0, top, width, rows, memory, 0, 0, SRCCOPY);
    }
    SelectObject(memory, previous);
    DeleteObject(buffer);
    DeleteDC(memory);
}

LRESULT ImagePreviewDialog::OnGetMinMaxInfo(WPARAM, LPARAM lParam)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = 2 * GetSystemMetrics(SM_CXFRAME) + 100;
    info->ptMinTrackSize.y = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME) + 100;
    Default();
    return 0;
}

LRESULT ImagePreviewDialog::OnDestroyMessage(WPARAM, LPARAM)
{
    Default();
    if (auto* app = dynamic_cast<CSNPreviewerApp*>(AfxGetApp()))
        app->GetManager()->RemovePreview(this);
    return 0;
}

void ImagePreviewDialog::PostNcDestroy()
{
    delete this;
}
