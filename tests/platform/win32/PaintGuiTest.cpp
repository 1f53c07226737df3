// Window and screen DCs on the fixture's Xvfb: a window paints a known pattern through
// WM_PAINT, and a BitBlt from the screen DC equals the X server's own image of the root
// window pixel for pixel, over shared memory and over XGetImage.
#include "TestPaths.h"
#include "platform/win32/display/Caret.h"
#include "platform/win32/display/Monitor.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/gdi/GdiFont.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <optional>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
// Last: X11's macros (None, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// The window's place on the screen and its size. The tests add kLeft and kTop to turn a window
// point into a screen point, and each colour band is 160 / 4 = 40 pixels wide.
constexpr int kLeft = 40, kTop = 50, kWidth = 160, kHeight = 120;
// Counts WM_PAINT for every window of the pattern class, so a second window of that class adds to
// it too. SetUp sets it back to 0.
int g_paints = 0;

// Four colour bands, a white frame and an XOR-ed square: exact colours to look for.
LRESULT PatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    ++g_paints;
    PAINTSTRUCT ps{};
    // BeginPaint also marks the window as valid; without it the same WM_PAINT would keep coming
    // back.
    HDC dc = BeginPaint(window, &ps);
    const COLORREF bands[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(20, 40, 60)};
    for (int i = 0; i < 4; ++i)
    {
        HBRUSH brush = CreateSolidBrush(bands[i]);
        // Multiplying before dividing keeps the bands joined: band 1 runs from 1 * 160 / 4 = 40 up
        // to, but not including, 80.
        RECT r{i * kWidth / 4, 0, (i + 1) * kWidth / 4, kHeight};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    RECT frame{0, 0, kWidth, kHeight};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Covers x 60 to 89 and y 40 to 69, so it crosses from the green band into the blue one, which
    // starts at x 80.
    PatBlt(dc, 60, 40, 30, 30, DSTINVERT);
    // A label for the person looking at the screenshot.
    HFONT font = CreateFontW(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // Starts at row 76, below the inverted square, whose last row is 69, so the text does not
    // disturb the colours sampled there.
    TextOutW(dc, 6, 76, L"Snapcrest GDI", 13);
    // The font has to be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(window, &ps);
    return 0;
}

void Pump(int ms)
{
    // No main loop runs during the tests, so events such as WM_PAINT are handled only while
    // something pumps them. A steady clock keeps the wait right even if the system time is
    // changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        // With true, a call made while another yield is under way returns quietly instead of being
        // reported as an error.
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// The root window's pixels from the server itself, as 0x00RRGGBB.
std::vector<uint32_t> ServerImage(int x, int y, int w, int h)
{
    // A connection of its own keeps this picture independent of the GDI code it is compared with.
    // If the display cannot be opened or the image cannot be read, the result is empty, which
    // callers have to check.
    Display* d = XOpenDisplay(nullptr);
    std::vector<uint32_t> out;
    if (!d)
        return out;
    // The rectangle must lie within the root window, or the X server answers with an error instead
    // of an image.
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (image)
    {
        // Rows from the top, each from the left, so pixel (i, j) is at index j * w + i. The mask
        // drops the unused top byte.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

// Saves pixels as a PPM under build/<preset>/screenshots/ for a person to look at.
void SaveScreenshot(const std::string& name, const std::vector<uint32_t>& pixels, int w, int h)
{
    const std::filesystem::path folder = std::filesystem::path(SNAP_TEST_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (uint32_t p : pixels)
    {
        // PPM wants red, green and blue in that order, one byte each: 0x0014283C is written as
        // 0x14, 0x28, 0x3C.
        const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
    }
}

// Keeps one wx application for the whole suite and gives each test a new pattern window. TearDown
// undoes what would reach into the next test: the shared memory switch and the window.
class PaintGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Static, so the argument strings outlive this function, whatever the toolkit keeps of
        // them.
        static char name[] = "test_platform_win32_gui";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        // Set before wxEntryStart, so that wx starts with this object instead of creating one.
        // wxEntryCleanup deletes it.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PatternProc;
        wc.lpszClassName = L"SnapPaintPattern";
        // Registered once for the suite, since a second registration under the same name would
        // fail. The windows made in SetUp depend on it.
        ASSERT_NE(0, RegisterClassExW(&wc));
    }
    static void TearDownTestSuite()
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    void SetUp() override
    {
        g_paints = 0;
        // A popup without border or caption, so window point (x, y) is screen point (kLeft + x,
        // kTop + y). Topmost keeps other windows from covering the pixels under test.
        m_window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"SnapPaintPattern", L"pattern",
                                   WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth, kHeight, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_TRUE(m_window);
        // Gives the window time to be mapped and painted before the test looks at the screen.
        Pump(800);
    }
    void TearDown() override
    {
        snap::UseScreenSharedMemory(true);
        DestroyWindow(m_window);
        Pump(100);
    }

    // The whole screen through GetDC(NULL) and BitBlt into a 32-bit DIB.
    std::vector<uint32_t> ScreenThroughGdi(int& w, int& h)
    {
        HDC screen = GetDC(nullptr);
        EXPECT_TRUE(screen);
        w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        BITMAPINFO info{};
        // The negative height puts the top row first in memory, the order ServerImage uses. At 32
        // bits a pixel the rows have no padding, so both pictures can be compared index by index.
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, dib);
        // The source starts at the virtual screen's corner, which has negative coordinates when a
        // monitor lies left of or above the primary.
        EXPECT_TRUE(BitBlt(memory, 0, 0, w, h, screen, GetSystemMetrics(SM_XVIRTUALSCREEN),
                           GetSystemMetrics(SM_YVIRTUALSCREEN), SRCCOPY | CAPTUREBLT));
        // Copied out now, because deleting the DIB below frees the memory behind bits.
        std::vector<uint32_t> out(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(w) * h);
        for (uint32_t& p : out)
            p &= 0xFFFFFF;
        // The bitmap must be deselected before it is deleted.
        SelectObject(memory, old);
        DeleteObject(dib);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return out;
    }

    HWND m_window = nullptr;
};

TEST_F(PaintGui, WindowPaintsItsPatternAndTheScreenDcReadsWhatTheServerHas)
{
    ASSERT_GE(g_paints, 1);
    // Both ways of reading the screen must give the same picture, so a fault in one is not hidden
    // by the other.
    for (bool shm : {true, false})
    {
        SCOPED_TRACE(shm ? "XShmGetImage" : "XGetImage");
        snap::UseScreenSharedMemory(shm);
        int w = 0, h = 0;
        const std::vector<uint32_t> gdi = ScreenThroughGdi(w, h);
        const std::vector<uint32_t> server = ServerImage(0, 0, w, h);
        ASSERT_EQ(server.size(), gdi.size());
        // Counting gives one failure with a total instead of one for each wrong pixel.
        size_t differing = 0;
        for (size_t i = 0; i < gdi.size(); ++i)
            differing += gdi[i] != server[i];
        EXPECT_EQ(0u, differing);
        if (shm)
            SaveScreenshot("paint-pattern-screen", gdi, w, h);
        // The pattern is on the screen where the window is.
        auto at = [&](int x, int y) { return gdi[size_t(kTop + y) * w + size_t(kLeft + x)]; };
        // The bands begin at x 0, 40, 80 and 120. The points in row 10 lie above the square and
        // the label, and (90, 100) lies below both.
        EXPECT_EQ(0x00FFFFFFu, at(0, 0));                 // frame
        EXPECT_EQ(0x00FF0000u, at(10, 10));               // red band
        EXPECT_EQ(0x0000FF00u, at(50, 10));               // green band
        EXPECT_EQ(0x000000FFu, at(90, 100));              // blue band
        EXPECT_EQ(0x0014283Cu, at(130, 10));              // RGB(20, 40, 60)
        EXPECT_EQ(0x0000FF00u ^ 0x00FFFFFFu, at(65, 45)); // inverted green
    }
}

// Screen memory: whole rows land in it straight from the server, every other copy the
// ordinary way, each exactly the server's pixels and nothing outside what was copied; freed
// memory serves the next picture that fits.
TEST_F(PaintGui, ScreenMemoryTakesScreenReadsAndIsKeptForTheNextPicture)
{
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const size_t bytes = size_t(w) * h * 4;
    BYTE* memory = snap::AllocateScreenMemory(bytes);
    ASSERT_TRUE(memory);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // The bitmap draws into memory it was handed, so the block has to stay allocated until the
    // bitmap is deleted.
    HBITMAP dib = snap::CreateDIBSectionOnBits(&info, memory);
    ASSERT_TRUE(dib);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, dib);
    // One server picture serves all the cases: the copies write to memory only, and no events are
    // pumped in between that could change the screen.
    const std::vector<uint32_t> server = ServerImage(0, 0, w, h);
    ASSERT_EQ(server.size(), size_t(w) * h);
    auto pixel = [&](int x, int y)
    { return reinterpret_cast<const uint32_t*>(memory)[size_t(y) * w + x] & 0xFFFFFF; };
    // A clip is in bitmap coordinates, which equal screen coordinates here. The band leaves rows
    // 70 to 89 at full width; the box leaves x 40 to 89 and y 50 to 79, so its rows are no longer
    // whole.
    const struct
    {
        const char* what;
        RECT copied; // also where it lands: the screen's (0, 0) is the bitmap's
        std::optional<RECT> clip;
    } cases[] = {
        {"the whole screen", {0, 0, w, h}, std::nullopt},
        {"whole rows", {0, kTop, w, kTop + kHeight}, std::nullopt},
        {"part of the rows", {kLeft + 10, kTop + 5, kLeft + 90, kTop + 70}, std::nullopt},
        {"whole rows, clipped to a band", {0, 0, w, h}, RECT{0, kTop + 20, w, kTop + 40}},
        {"whole rows, clipped to a box", {0, 0, w, h}, RECT{kLeft, kTop, kLeft + 50, kTop + 30}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every pixel now reads 0x111111 once masked, so a pixel outside the copied part that
        // reads differently was written by mistake.
        std::memset(memory, 0x11, bytes);
        HRGN clip = c.clip ? CreateRectRgnIndirect(&*c.clip) : nullptr;
        // The DC takes a copy of the region, so the original stays ours to delete. A null region
        // means no clipping, which is also how the clip is removed after the copy.
        SelectClipRgn(dc, clip);
        const RECT& r = c.copied;
        EXPECT_TRUE(
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY));
        SelectClipRgn(dc, nullptr);
        if (clip)
            DeleteObject(clip);
        // Only the overlap of the copied rectangle and the clip may change. Right and bottom edges
        // are exclusive, as in the comparison below.
        RECT shown = r;
        if (c.clip)
            IntersectRect(&shown, &r, &*c.clip);
        int wrong = 0, touched = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const bool inside = x >= shown.left && x < shown.right && y >= shown.top && y < shown.bottom;
                wrong += inside && pixel(x, y) != server[size_t(y) * w + x];
                touched += !inside && pixel(x, y) != 0x111111;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(touched, 0);
        // This is screen point (50, 75), which lies inside every case: it is in the first column
        // of the partial copy, in rows 70 to 89 of the band and in the box.
        EXPECT_EQ(pixel(kLeft + 10, kTop + 25), 0xFF0000u) << "the pattern's red band";
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The bitmap goes before the memory it draws into is given back.
    DeleteObject(dib);

    snap::FreeScreenMemory(memory);
    // The same address shows that the freed block was handed out again.
    EXPECT_EQ(snap::AllocateScreenMemory(bytes), memory) << "kept for the next picture";
    BYTE* second = snap::AllocateScreenMemory(bytes / 2);
    ASSERT_TRUE(second);
    EXPECT_NE(second, memory) << "the kept block is lent already";
    snap::FreeScreenMemory(second);
    snap::FreeScreenMemory(memory);
    // Half the size is asked for, yet the full block comes back: a kept block serves smaller
    // requests too, and freeing the smaller one first did not push it out.
    EXPECT_EQ(snap::AllocateScreenMemory(bytes / 2), memory) << "the larger block stays";
    snap::FreeScreenMemory(memory);
    snap::FreeScreenMemory(memory); // a second time: ignored
    // Refusal must win even when a kept block could serve the request. TearDown switches shared
    // memory on again.
    snap::UseScreenSharedMemory(false);
    EXPECT_EQ(snap::AllocateScreenMemory(bytes), nullptr) << "shared memory refused";
}

TEST_F(PaintGui, DrawingOutsidePaintShowsAtOnceAndXorTwiceRestores)
{
    const int paints = g_paints;
    HDC dc = GetDC(m_window);
    ASSERT_TRUE(dc);
    // The new DC has a black pen, so this mode turns red 0xFF0000 into 0x00FFFF, and the same line
    // drawn again turns it back.
    SetROP2(dc, R2_NOTXORPEN);
    const POINT band[] = {{5, 5}, {150, 5}, {150, 110}, {5, 110}, {5, 5}};
    Polyline(dc, band, 5);
    Pump(300);
    const std::vector<uint32_t> once = ServerImage(kLeft, kTop, kWidth, kHeight);
    ASSERT_FALSE(once.empty());
    // Window point (10, 5) is on the top edge of the outline, inside the red band; its index is 5
    // * 160 + 10 = 810.
    EXPECT_EQ(0x0000FFFFu, once[5 * kWidth + 10]); // NOT (black XOR red)
    Polyline(dc, band, 5);
    Pump(300);
    const std::vector<uint32_t> twice = ServerImage(kLeft, kTop, kWidth, kHeight);
    EXPECT_EQ(0x00FF0000u, twice[5 * kWidth + 10]);
    ReleaseDC(m_window, dc);
    EXPECT_EQ(paints, g_paints) << "no WM_PAINT for drawing through GetDC";

    // Invalidation brings WM_PAINT back, synchronously with UpdateWindow.
    RECT part{0, 0, 20, 20};
    // This only marks the area. UpdateWindow then calls the window procedure before it returns, so
    // the count can be read without pumping.
    ASSERT_TRUE(InvalidateRect(m_window, &part, TRUE));
    ASSERT_TRUE(UpdateWindow(m_window));
    EXPECT_EQ(paints + 1, g_paints);
    ASSERT_TRUE(UpdateWindow(m_window));
    EXPECT_EQ(paints + 1, g_paints) << "a valid window is not painted again";
}

// The caret inverts what the window shows where it stands, never the window's own pixels;
// it shows once every HideCaret was undone, follows SetCaretPos, belongs to one window,
// blinks by the desktop's settings and goes with its window.
TEST_F(PaintGui, CaretInvertsWhatItCoversAndFollowsItsCalls)
{
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    // With blinking off the caret stands still, so a single reading of a pixel is enough.
    g_object_set(settings, "gtk-cursor-blink", FALSE, nullptr);
    auto pixelAt = [&](int x, int y)
    {
        // ServerImage masks its pixels to 24 bits, so 0xFF000000 can never equal a real colour and
        // marks a failed read.
        const std::vector<uint32_t> pixel = ServerImage(kLeft + x, kTop + y, 1, 1);
        return pixel.empty() ? 0xFF000000u : pixel[0];
    };
    // What the screen shows there once it is the colour wanted, or after 10 s (a loaded
    // machine shows late).
    auto shown = [&](int x, int y, uint32_t wanted)
    {
        uint32_t pixel = 0xFF000000u;
        // The condition reads the pixel anew on each round and stops at the first match. On a
        // timeout the last colour seen is returned, so the failure message shows it.
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             (pixel = pixelAt(x, y)) != wanted && std::chrono::steady_clock::now() < end;)
            Pump(50);
        return pixel;
    };
    // A caret over red shows cyan, since 0xFF0000 ^ 0xFFFFFF = 0x00FFFF; over green it shows
    // magenta.
    constexpr uint32_t red = 0x00FF0000u, cyan = 0x0000FFFFu, magenta = 0x00FF00FFu;
    POINT at{};
    // Until a caret exists, moving, showing and asking for its position all fail.
    EXPECT_FALSE(SetCaretPos(1, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ShowCaret(m_window));
    EXPECT_FALSE(GetCaretPos(&at));

    // No bitmap means a solid block of 4 x 20. At (10, 10) it covers x 10 to 13 and y 10 to 29,
    // which is why the first step tests (13, 29) as inside and (14, 15) and (11, 30) as outside.
    ASSERT_TRUE(CreateCaret(m_window, nullptr, 4, 20));
    ASSERT_TRUE(SetCaretPos(10, 10));
    Pump(300);
    EXPECT_EQ(pixelAt(11, 15), red) << "hidden until shown";
    // Each step goes on from the state the one before left, so their order matters. The last move
    // takes the caret into the green band, and its old place must be red again.
    const struct
    {
        std::function<void()> call;
        std::vector<std::pair<POINT, uint32_t>> expected;
    } steps[] = {
        {[&] { EXPECT_TRUE(ShowCaret(m_window)); },
         {{{10, 10}, cyan}, {{13, 29}, cyan}, {{14, 15}, red}, {{11, 30}, red}, {{9, 15}, red}}},
        {[&]
         {
             // Hides add up: two hides and one show leave one hide open, so the caret stays dark
             // until the next step shows it again. A null window means the one that owns the
             // caret.
             EXPECT_TRUE(HideCaret(nullptr));
             EXPECT_TRUE(HideCaret(m_window));
             EXPECT_TRUE(ShowCaret(m_window));
         },
         {{{11, 15}, red}}},
        {[&] { EXPECT_TRUE(ShowCaret(nullptr)); }, {{{11, 15}, cyan}}},
        {[&] { EXPECT_TRUE(SetCaretPos(50, 10)); }, {{{51, 15}, magenta}, {{11, 15}, red}}},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        steps[i].call();
        for (const auto& [point, colour] : steps[i].expected)
            EXPECT_EQ(shown(point.x, point.y, colour), colour)
                << "step " << i << " at " << point.x << "," << point.y;
    }
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, 50);
    EXPECT_EQ(at.y, 10);
    // The window's own pixels stay as it painted them.
    HDC dc = GetDC(m_window);
    // The window DC reads green where the screen shows magenta; a caret drawn into the window's
    // own pixels would be seen here too.
    EXPECT_EQ(GetPixel(dc, 51, 15), RGB(0, 255, 0));
    ReleaseDC(m_window, dc);
    EXPECT_EQ(shown(51, 15, magenta), magenta);

    // Another window cannot show or hide it.
    const HWND other = CreateWindowExW(0, L"SnapPaintPattern", L"other", WS_POPUP | WS_VISIBLE, 300, 300, 50,
                                       50, nullptr, nullptr, nullptr, nullptr);
    // This window starts at (300, 300), clear of the pattern window, which ends at (200, 170), so
    // it covers none of the sampled points.
    ASSERT_TRUE(other);
    EXPECT_FALSE(HideCaret(other));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Blinking: lit and dark in turn.
    g_object_set(settings, "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", 400, nullptr);
    // Back over the red band, so a lit caret reads cyan and a dark one red.
    ASSERT_TRUE(SetCaretPos(10, 10));
    bool lit = false, dark = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !(lit && dark) && std::chrono::steady_clock::now() < end;)
    {
        // Readings about 30 ms apart are close enough to catch both halves of a 400 ms blink.
        Pump(30);
        const uint32_t pixel = pixelAt(11, 15);
        lit = lit || pixel == cyan;
        dark = dark || pixel == red;
    }
    EXPECT_TRUE(lit && dark) << "lit " << lit << ", dark " << dark;
    // The setting belongs to the whole process, so it is switched off again before the next
    // checks.
    g_object_set(settings, "gtk-cursor-blink", FALSE, nullptr);

    EXPECT_TRUE(DestroyCaret());
    EXPECT_EQ(shown(11, 15, red), red);
    EXPECT_FALSE(GetCaretPos(&at));
    // A caret goes with its window.
    ASSERT_TRUE(CreateCaret(other, nullptr, 0, 0));
    EXPECT_TRUE(GetCaretPos(&at));
    // Nothing calls DestroyCaret this time; the loss of its window alone must end the caret.
    DestroyWindow(other);
    Pump(100);
    EXPECT_FALSE(GetCaretPos(&at));
}

TEST_F(PaintGui, LockWindowUpdateHoldsDrawingBack)
{
    ASSERT_TRUE(LockWindowUpdate(m_window));
    EXPECT_FALSE(LockWindowUpdate(m_window)) << "one window at a time";
    HDC dc = GetDC(m_window);
    RECT r{10, 10, 30, 30};
    // The rectangle lies in the red band, so the sampled pixel stays red for as long as the
    // drawing is held back.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    Pump(300);
    EXPECT_EQ(0x00FF0000u, ServerImage(kLeft + 15, kTop + 15, 1, 1).at(0));
    // Null releases the lock. The black square must then appear without being drawn again, which
    // shows that the drawing was kept and not dropped.
    ASSERT_TRUE(LockWindowUpdate(nullptr));
    Pump(300);
    EXPECT_EQ(0x00000000u, ServerImage(kLeft + 15, kTop + 15, 1, 1).at(0));
    ReleaseDC(m_window, dc);
}

TEST_F(PaintGui, MonitorDcStartsAtTheMonitorAndScreenDcsWrite)
{
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    // The primary contains (0, 0), and its device name from here is what opens the monitor DC.
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    HDC monitor = CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, GetDeviceCaps(monitor, HORZRES));
    EXPECT_EQ(RGB(255, 0, 0),
              GetPixel(monitor, kLeft + 10, kTop + 10)); // the primary's (0, 0) is the screen's
    // An unknown monitor name and a driver other than DISPLAY both give no DC.
    EXPECT_EQ(nullptr, CreateDCW(L"DISPLAY", L"\\\\.\\DISPLAY9", nullptr, nullptr));
    EXPECT_EQ(nullptr, CreateDCW(L"WINSPOOL", nullptr, nullptr, nullptr));
    DeleteDC(monitor);

    // Marker pixels straight onto the screen, over every window.
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(RGB(1, 2, 3), SetPixel(screen, kLeft + 20, kTop + 20, RGB(1, 2, 3)));
    // Read without pumping, so the pixel must have reached the server already. A COLORREF keeps
    // red in its low byte, while the server's value has red on top: RGB(1, 2, 3) is 0x00030201
    // there and 0x00010203 here.
    EXPECT_EQ(0x00010203u, ServerImage(kLeft + 20, kTop + 20, 1, 1).at(0));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(screen, kLeft + 20, kTop + 20));
    ReleaseDC(nullptr, screen);
}

TEST_F(PaintGui, WindowRegionShapesTopLevelWindows)
{
    // The ellipse fills the window's rectangle from edge to edge, which leaves the corner (0, 0)
    // outside it.
    HRGN round = CreateEllipticRgn(0, 0, kWidth, kHeight);
    EXPECT_EQ(1, SetWindowRgn(m_window, round, TRUE));
    EXPECT_EQ(0u, GetObjectType(round)) << "the region belongs to the system now";
    Pump(300);
    // The corner shows what is under the window now (the root's black), the centre the
    // window.
    EXPECT_NE(0x00FFFFFFu, ServerImage(kLeft, kTop, 1, 1).at(0));
    // A point left of the centre, because the centre (80, 60) lies in the inverted square; (50,
    // 60) is plain green.
    EXPECT_EQ(0x0000FF00u, ServerImage(kLeft + 50, kTop + 60, 1, 1).at(0));
    // A null region gives the window its full rectangle back.
    EXPECT_EQ(1, SetWindowRgn(m_window, nullptr, TRUE));
}
} // namespace

TEST_F(PaintGui, DrawEdgeShadesEachRingAndAdjusts)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 6;
    // Negative, so row 0 is the top and pixel (x, y) is at index y * 6 + x.
    info.bmiHeader.biHeight = -6;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    auto at = [&](int x, int y)
    {
        const uint32_t p = static_cast<const uint32_t*>(bits)[y * 6 + x];
        // The bitmap holds 0x00RRGGBB and a COLORREF 0x00BBGGRR, so the channels have to be taken
        // apart before comparing with GetSysColor.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    struct Case
    {
        UINT edge;
        // System colour indexes, not colours. An edge has two rings of one pixel, and each ring
        // has one shade for left and top and another for right and bottom.
        int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    const Case cases[] = {
        {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW},
        {EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.edge);
        // Fills all 6 x 6 = 36 pixels with a marker colour that shows later which ones were left
        // alone.
        std::fill_n(static_cast<uint32_t*>(bits), 36, 0x00123456u);
        RECT r{0, 0, 6, 6};
        // Adjusting moves each side in by one pixel for each ring drawn: 0 becomes 2 and 6 becomes
        // 4, leaving a 2 x 2 inside.
        ASSERT_TRUE(DrawEdge(dc, &r, c.edge, BF_RECT | BF_ADJUST));
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.top, 2);
        EXPECT_EQ(r.right, 4);
        EXPECT_EQ(r.bottom, 4);
        // The points are taken along the sides, away from the corners, where the two shades of a
        // ring meet.
        EXPECT_EQ(at(0, 3), GetSysColor(c.outerTopLeft));
        EXPECT_EQ(at(3, 0), GetSysColor(c.outerTopLeft));
        EXPECT_EQ(at(5, 3), GetSysColor(c.outerBottomRight));
        EXPECT_EQ(at(3, 5), GetSysColor(c.outerBottomRight));
        EXPECT_EQ(at(1, 3), GetSysColor(c.innerTopLeft));
        EXPECT_EQ(at(4, 3), GetSysColor(c.innerBottomRight));
        EXPECT_EQ(at(2, 2), RGB(0x12, 0x34, 0x56)) << "the inside stays";
    }
    // One side only, and no adjusting.
    std::fill_n(static_cast<uint32_t*>(bits), 36, 0x00123456u);
    RECT r{0, 0, 6, 6};
    // With only the inner ring asked for, it is drawn at the rectangle's very edge, so row 0 gets
    // its highlight. The left column keeps the marker colour, and without BF_ADJUST the rectangle
    // stays as it was.
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_TOP);
    EXPECT_EQ(r.bottom, 6);
    EXPECT_EQ(at(3, 0), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(at(0, 3), RGB(0x12, 0x34, 0x56));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}
