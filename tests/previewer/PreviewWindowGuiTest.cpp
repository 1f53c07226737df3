// The previewer's window and the layer's scroll bars under it, in-process on the fixture's
// display: bars that take client space and report it, scrolled pixels that land where the
// position says, a tall capture scrolled to its last row and a paint whose buffer cannot be
// made. Pixels are read back from the window's own backing pixels (GetDC, GetPixel).
#include "platform/cximage/CxImage.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxEntry.h"
#include "platform/win32/gdi/Gdi.h"
#include "previewer/ImagePreviewDialog.h"
#include "previewer/PreviewDecoder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>

namespace
{
namespace fs = std::filesystem;

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

COLORREF PatternAt(int x, int y)
{
    return RGB(x & 0xFF, y & 0xFF, ((x / 256) * 37 + (y / 256) * 71 + 20) & 0xFF);
}

fs::path WritePattern(const std::string& name, int width, int height)
{
    std::vector<BYTE> pixels(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const COLORREF c = PatternAt(x, y);
            BYTE* p = &pixels[(size_t(y) * width + x) * 3];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    CxImage image;
    EXPECT_TRUE(image.CreateFromArray(pixels.data(), width, height, 24, width * 3, 24));
    std::vector<BYTE> bytes;
    EXPECT_TRUE(image.Encode(bytes, CXIMAGE_FORMAT_PNG));
    const fs::path path = fs::path(std::getenv("HOME")) / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

std::vector<POINT> g_sizes;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        g_sizes.push_back(POINT{LOWORD(lParam), HIWORD(lParam)});
    return DefWindowProcW(window, message, wParam, lParam);
}

class PreviewWindowGui : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(nullptr)) << "no wx application without a display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = L"ScrollBarTestWindow";
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
    static void TearDownTestSuite()
    {
        if (wxTheApp)
            wxTheApp->OnExit();
        wxEntryCleanup();
    }

    static RECT Client(HWND window)
    {
        RECT r{};
        GetClientRect(window, &r);
        return r;
    }

    // The backing pixel of the window at (x, y), as COLORREF.
    static COLORREF Pixel(HWND window, int x, int y)
    {
        HDC dc = GetDC(window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }
};

TEST_F(PreviewWindowGui, BarsTakeClientSpaceAndReportIt)
{
    HWND window = CreateWindowExW(0, L"ScrollBarTestWindow", L"bars", 0x00FF0000, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    Pump(300);
    const RECT full = Client(window);
    ASSERT_GT(full.right, 100);

    // The values stay in range: maximum - page + 1 at most.
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 401, 5000, 0};
    EXPECT_EQ(SetScrollInfo(window, SB_HORZ, &info, TRUE), 599);
    info.nPos = -20;
    info.fMask = SIF_POS;
    EXPECT_EQ(SetScrollInfo(window, SB_HORZ, &info, TRUE), 0);
    EXPECT_EQ(Client(window).bottom, full.bottom) << "SetScrollInfo alone shows no bar";

    g_sizes.clear();
    ASSERT_TRUE(ShowScrollBar(window, SB_HORZ, TRUE));
    const RECT withH = Client(window);
    EXPECT_EQ(withH.right, full.right);
    EXPECT_EQ(withH.bottom, full.bottom - GetSystemMetrics(SM_CYHSCROLL));
    ASSERT_FALSE(g_sizes.empty());
    EXPECT_EQ(g_sizes.back().y, withH.bottom) << "showing a bar sends WM_SIZE with the smaller area";

    info = SCROLLINFO{sizeof(info), SIF_ALL, 0, 5000, 100, 0, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    ASSERT_TRUE(ShowScrollBar(window, SB_VERT, TRUE));
    EXPECT_EQ(Client(window).right, full.right - GetSystemMetrics(SM_CXVSCROLL));
    ASSERT_TRUE(ShowScrollBar(window, SB_BOTH, FALSE));
    EXPECT_EQ(Client(window).right, full.right);
    EXPECT_EQ(Client(window).bottom, full.bottom);
    EXPECT_EQ(g_sizes.back().x, full.right);
    EXPECT_EQ(g_sizes.back().y, full.bottom);

    // Values above 16 bits are kept whole.
    info = SCROLLINFO{sizeof(info), SIF_ALL, 0, 200000, 1000, 150000, 0};
    EXPECT_EQ(SetScrollInfo(window, SB_VERT, &info, TRUE), 150000);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
    EXPECT_EQ(info.nMax, 200000);
    EXPECT_EQ(info.nPos, 150000);
    DestroyWindow(window);

    // A window without the scroll-bar style has no bars.
    HWND plain = CreateWindowExW(0, L"ScrollBarTestWindow", L"plain", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    SetLastError(0);
    EXPECT_EQ(SetScrollInfo(plain, SB_HORZ, &info, TRUE), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);
    EXPECT_FALSE(ShowScrollBar(plain, SB_VERT, TRUE));
    DestroyWindow(plain);
}

TEST_F(PreviewWindowGui, ScrollWindowExMovesPixelsAndInvalidatesTheRest)
{
    HWND window = CreateWindowExW(0, L"ScrollBarTestWindow", L"scroll", 0x00FF0000, 0, 0, 200, 150, nullptr,
                                  nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    Pump(300);
    const auto drawPattern = [window]
    {
        HDC dc = GetDC(window);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                SetPixel(dc, x, y, PatternAt(x, y));
        ReleaseDC(window, dc);
        ValidateRect(window, nullptr);
    };
    drawPattern();

    // Only what lies in the clip rectangle changes; with the whole client as the source, the
    // rows that move in from below the clip rectangle are painted, so nothing is uncovered.
    const RECT clip{10, 10, 90, 90};
    RECT update{1, 1, 1, 1};
    EXPECT_EQ(ScrollWindowEx(window, 0, -7, nullptr, &clip, nullptr, &update, SW_INVALIDATE), NULLREGION);
    EXPECT_TRUE(IsRectEmpty(&update));
    for (const POINT p : {POINT{10, 10}, POINT{50, 40}, POINT{89, 89}})
        EXPECT_EQ(Pixel(window, p.x, p.y), PatternAt(p.x, p.y + 7)) << p.x << "," << p.y;
    EXPECT_EQ(Pixel(window, 5, 5), PatternAt(5, 5)) << "outside the clip rectangle nothing moves";
    EXPECT_EQ(Pixel(window, 50, 95), PatternAt(50, 95));

    // With the clip rectangle as the source too, its last rows have nothing to take.
    drawPattern();
    EXPECT_EQ(ScrollWindowEx(window, 0, -7, &clip, &clip, nullptr, &update, SW_INVALIDATE | SW_ERASE),
              SIMPLEREGION);
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 83);
    EXPECT_EQ(update.right, 90);
    EXPECT_EQ(update.bottom, 90);
    EXPECT_EQ(Pixel(window, 50, 40), PatternAt(50, 47));
    EXPECT_EQ(Pixel(window, 89, 82), PatternAt(89, 89));

    EXPECT_EQ(ScrollWindowEx(window, 4, 0, nullptr, &clip, nullptr, &update, 0), NULLREGION);
    EXPECT_EQ(Pixel(window, 30, 20), PatternAt(26, 27));

    // Down and to the left: each row is taken before another is moved over it.
    drawPattern();
    EXPECT_EQ(ScrollWindowEx(window, -3, 5, nullptr, &clip, nullptr, &update, 0), NULLREGION);
    for (const POINT p : {POINT{10, 10}, POINT{50, 40}, POINT{86, 89}, POINT{89, 15}})
        EXPECT_EQ(Pixel(window, p.x, p.y), PatternAt(p.x + 3, p.y - 5)) << p.x << "," << p.y;
    EXPECT_EQ(ScrollWindowEx(window, 500, 0, nullptr, nullptr, nullptr, &update, SW_INVALIDATE),
              SIMPLEREGION);
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, Client(window).right);
    EXPECT_EQ(ScrollWindowEx(window, 1, 0, nullptr, nullptr, nullptr, nullptr, 0), SIMPLEREGION);
    EXPECT_EQ(ScrollWindowEx(nullptr, 1, 0, nullptr, nullptr, nullptr, nullptr, 0), RGN_ERROR);
    DestroyWindow(window);
}

// The backing pixels follow the client size in one buffer: what was drawn stays where the
// window still has room for it, and what a smaller size cut off does not come back.
TEST_F(PreviewWindowGui, ASizeChangeKeepsWhatFitsAndNothingElse)
{
    HWND window = CreateWindowExW(0, L"ScrollBarTestWindow", L"sizes", WS_OVERLAPPEDWINDOW, 0, 0, 220, 160,
                                  nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    Pump(300);
    HDC dc = GetDC(window);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            SetPixel(dc, x, y, PatternAt(x, y));
    ReleaseDC(window, dc);
    ValidateRect(window, nullptr);
    const RECT first = Client(window);
    const int frameX = 220 - first.right, frameY = 160 - first.bottom;
    const COLORREF blank = Pixel(window, 150, 120);
    // Narrower and lower, wider, then taller than at first.
    for (const SIZE client : {SIZE{60, 50}, SIZE{300, 50}, SIZE{300, 240}})
    {
        SetWindowPos(window, nullptr, 0, 0, client.cx + frameX, client.cy + frameY,
                     SWP_NOMOVE | SWP_NOZORDER);
        Pump(300);
        const RECT now = Client(window);
        ASSERT_EQ(now.right, client.cx);
        ASSERT_EQ(now.bottom, client.cy);
        for (const POINT p : {POINT{0, 0}, POINT{59, 7}, POINT{33, 49}, POINT{5, 30}})
            EXPECT_EQ(Pixel(window, p.x, p.y), PatternAt(p.x, p.y)) << client.cx << "x" << client.cy;
        for (const POINT p : {POINT{60, 10}, POINT{99, 49}, POINT{10, 50}, POINT{299, 239}})
            if (p.x < now.right && p.y < now.bottom)
            {
                EXPECT_EQ(Pixel(window, p.x, p.y), blank)
                    << p.x << "," << p.y << " at " << client.cx << "x" << client.cy;
            }
    }
    DestroyWindow(window);
}

// A picture still being decoded whose file announces its size: the window shows at once at
// the size for it, white, and the picture comes when the decoder says so; one that turns out
// of another size (here none: undecodable) sizes the window again.
TEST_F(PreviewWindowGui, AnAnnouncedPictureShowsItsWindowBeforeItIsDecoded)
{
    const fs::path path = WritePattern("announced.png", 120, 80);
    RECT desktop{};
    GetClientRect(GetDesktopWindow(), &desktop);
    for (const bool decodable : {true, false})
    {
        std::promise<CxImage> decoded;
        auto* preview = new ImagePreviewDialog;
        ASSERT_TRUE(preview->OpenPreview(path.wstring().c_str(), decoded.get_future(), SIZE{120, 80}));
        const HWND window = preview->m_hWnd;
        Pump(300);
        RECT frame{};
        GetWindowRect(window, &frame);
        EXPECT_EQ(frame.right - frame.left, 179);
        EXPECT_EQ(frame.bottom - frame.top, 139);
        const ScrollLayout layout = preview->ComputeScrollLayout();
        const int x = layout.image.left + 10, y = layout.image.top + 10;
        EXPECT_EQ(Pixel(window, x, y), RGB(255, 255, 255)) << "white while the picture is awaited";

        CxImage picture;
        if (decodable)
        {
            ASSERT_TRUE(picture.Load(path.wstring().c_str(), CXIMAGE_FORMAT_PNG));
        }
        decoded.set_value(std::move(picture));
        PostMessageW(window, ImagePreviewDialog::kPictureDecoded, 0, 0);
        Pump(300);
        GetWindowRect(window, &frame);
        if (decodable)
        {
            EXPECT_EQ(Pixel(window, x, y), PatternAt(10, 10));
            EXPECT_EQ(frame.right - frame.left, 179);
        }
        else
        {
            // Sized for an image of 0 x 0: 59 x 59, which the minimum tracking size raises.
            EXPECT_EQ(frame.right - frame.left, 2 * GetSystemMetrics(SM_CXFRAME) + 100);
            EXPECT_EQ(frame.bottom - frame.top,
                      GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME) + 100);
            EXPECT_FALSE(preview->GetImage().IsValid());
        }
        preview->DestroyWindow();
        Pump(100);
    }
}

bool g_markerSeen = false;

LRESULT MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP + 9)
        g_markerSeen = true;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The previewer's start with the decoder held between handing the picture over and counting
// it decoded: the window is made and asks to be told, as the program does, and whatever it is
// told in that moment is handled before the decoder goes on. The picture is painted all the
// same, not left white for good.
TEST_F(PreviewWindowGui, APictureDecodedWhileTheWindowIsMadeIsPainted)
{
    const fs::path path = WritePattern("held.png", 120, 80);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = MarkerProc;
    wc.lpszClassName = L"PreviewMarkerWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    const HWND marker = CreateWindowExW(0, L"PreviewMarkerWindow", L"marker", 0, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(marker, nullptr);
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    CPreviewDecoder decoder({CString(path.wstring().c_str())},
                            [&](size_t)
                            {
                                held.set_value();
                                released.wait();
                            });
    const bool reached = held.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    auto* preview = new ImagePreviewDialog;
    const BOOL opened = preview->OpenPreview(path.wstring().c_str(), decoder.Take(0),
                                             CPreviewDecoder::AnnouncedSize(path.wstring().c_str()));
    const HWND window = preview->m_hWnd;
    decoder.WhenDecoded(0, [window] { PostMessageW(window, ImagePreviewDialog::kPictureDecoded, 0, 0); });
    // Whatever was posted to the window so far is handled before the marker.
    g_markerSeen = false;
    PostMessageW(marker, WM_APP + 9, 0, 0);
    for (int waited = 0; !g_markerSeen && waited < 20000; waited += 10)
        Pump(10);
    release.set_value();
    ASSERT_TRUE(reached) << "the decoder never reached the hand-over";
    ASSERT_TRUE(opened);
    EXPECT_TRUE(g_markerSeen);
    const ScrollLayout layout = preview->ComputeScrollLayout();
    const int x = layout.image.left + 10, y = layout.image.top + 10;
    for (int waited = 0; Pixel(window, x, y) != PatternAt(10, 10) && waited < 20000; waited += 50)
        Pump(50);
    EXPECT_EQ(Pixel(window, x, y), PatternAt(10, 10)) << "the picture is painted";
    EXPECT_TRUE(preview->GetImage().IsValid());
    preview->DestroyWindow();
    DestroyWindow(marker);
    Pump(100);
}

// A capture taller than 16 bits of rows at its largest: every way to the end reaches the
// last row, drawn where it belongs.
TEST_F(PreviewWindowGui, TallCaptureScrollsToItsLastRow)
{
    const fs::path path = WritePattern("tall.png", 64, 65000);
    auto* preview = new ImagePreviewDialog;
    ASSERT_TRUE(preview->OpenPreview(path.wstring().c_str()));
    const HWND window = preview->m_hWnd;
    Pump(500);
    const RECT client = Client(window);
    const ScrollLayout layout = preview->ComputeScrollLayout();
    ASSERT_TRUE(layout.needsVert);
    EXPECT_FALSE(layout.needsHorz);
    EXPECT_EQ(layout.client.cy, client.bottom);
    const int left = layout.image.left;
    EXPECT_EQ(left, (client.right - 64) / 2);

    SendMessageW(window, WM_VSCROLL, SB_BOTTOM, 0);
    Pump(300);
    const int end = 65000 - client.bottom;
    EXPECT_EQ(GetScrollPos(window, SB_VERT), end);
    for (int y : {0, client.bottom / 2, client.bottom - 1})
        EXPECT_EQ(Pixel(window, left + 5, y), PatternAt(5, end + y)) << "row " << y;
    EXPECT_EQ(Pixel(window, left - 1, 0), RGB(255, 255, 255));

    SendMessageW(window, WM_VSCROLL, SB_LINEUP, 0);
    Pump(200);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), end - 650);
    EXPECT_EQ(Pixel(window, left + 7, 3), PatternAt(7, end - 650 + 3));
    SendMessageW(window, WM_VSCROLL, SB_TOP, 0);
    Pump(200);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
    EXPECT_EQ(Pixel(window, left + 9, 9), PatternAt(9, 9));
    preview->DestroyWindow();
}

// A paint whose off-screen buffer cannot be made leaves white, never the old picture.
TEST_F(PreviewWindowGui, PaintWithoutItsBufferIsWhite)
{
    const fs::path path = WritePattern("small.png", 120, 80);
    auto* preview = new ImagePreviewDialog;
    ASSERT_TRUE(preview->OpenPreview(path.wstring().c_str()));
    const HWND window = preview->m_hWnd;
    Pump(500);
    const ScrollLayout layout = preview->ComputeScrollLayout();
    const int x = layout.image.left + 10, y = layout.image.top + 10;
    ASSERT_EQ(Pixel(window, x, y), PatternAt(10, 10));

    snap::FailNextGdiCreation(snap::GdiCreation::CompatibleDC);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    snap::FailNextGdiCreation(snap::GdiCreation::CompatibleDC, 0);
    EXPECT_EQ(Pixel(window, x, y), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(window, 0, 0), RGB(255, 255, 255));

    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(Pixel(window, x, y), PatternAt(10, 10));
    preview->DestroyWindow();
}
} // namespace
