// The capture frame with rulers under Xvfb with openbox, over another client's window that
// paints a pattern: where it opens and what it shows, typing its size, sizing it by its border
// until its fields move onto the toolbar, moving it and where the next one opens, the ways it
// ends, and the frame command of the engine putting the inner rectangle into the collection.
// The frame's close button (SButton) is tested here too: its grey copy of the icon, its hover
// look, toggling and repainting. Screenshots of the wide and the narrow frame are saved.
#include "TestPaths.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureFrameWnd.h"
#include "capture/CaptureToolOptions.h"
#include "capture/ImageCache.h"
#include "capture/RulerFrame.h"
#include "capture/SButton.h"

#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestApp.h"
#include "tests/support/ProgramWindows.h"
#include "tests/support/RectPrint.h"
#include "tests/support/ToolBarStub.h"
#include "tests/support/WxTestSuite.h"

#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/VisualStyles.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/sound/Sound.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>
// Last: X11's macros would break the headers above.
#include "tests/support/PatternWindow.h"

namespace fs = std::filesystem;

namespace
{
constexpr int kPatternX = 40, kPatternY = 60, kPatternW = 1200, kPatternH = 900;

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

bool WaitFor(const std::function<bool()>& done, int ms = snaptest::kStateWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return true;
}

void Xdo(const std::string& arguments)
{
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// A left-button drag on the screen in steps, as a hand would move.
void Drag(int fromX, int fromY, int toX, int toY)
{
    Xdo("mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1");
    Pump(100);
    for (int step = 1; step <= 8; ++step)
    {
        Xdo("mousemove " + std::to_string(fromX + (toX - fromX) * step / 8) + " " +
            std::to_string(fromY + (toY - fromY) * step / 8));
        Pump(40);
    }
    Xdo("mouseup 1");
    Pump(200);
}

void Click(int x, int y)
{
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

std::wstring Text(CWnd& window)
{
    CString text;
    window.GetWindowText(text);
    return text.GetString();
}

RECT WindowRect(CWnd& window)
{
    RECT r{};
    window.GetWindowRect(&r);
    return r;
}

SIZE ClientSize(CWnd& window)
{
    RECT r{};
    window.GetClientRect(&r);
    return SIZE{r.right, r.bottom};
}

// The rectangle the engine's frame command opens at first.
RECT Centred400By300()
{
    const int left = GetSystemMetrics(SM_CXFULLSCREEN) / 2 - 200;
    const int top = GetSystemMetrics(SM_CYFULLSCREEN) / 2 - 150;
    return RECT{left, top, left + 400, top + 300};
}

struct WxRunning : snaptest::WxTestSuite
{
    using WxTestSuite::SetUpTestSuite;
    using WxTestSuite::TearDownTestSuite;
};

// Counts its paints.
class CountingButton : public SButton
{
public:
    void DrawItem(DRAWITEMSTRUCT* item) override
    {
        ++paints;
        SButton::DrawItem(item);
    }
    int paints = 0;
};

class CaptureFrameGui : public OptionsFolders
{
protected:
    static void SetUpTestSuite() { WxRunning::SetUpTestSuite(); }
    static void TearDownTestSuite() { WxRunning::TearDownTestSuite(); }

    void SetUp() override
    {
        OptionsFolders::SetUp();
        ASSERT_NE(m_foreign.Connection(), nullptr) << "run under the X11 fixture";
        m_pattern = std::make_unique<snaptest::PatternWindow>(m_foreign, kPatternX, kPatternY, kPatternW,
                                                              kPatternH, "pattern");
        Xdo("mousemove 5 5");
        Pump(200);
    }
    void TearDown() override
    {
        m_pattern.reset();
        Pump(50);
        OptionsFolders::TearDown();
    }

    // The X server's pixel at a screen point, 0xRRGGBB.
    uint32_t ScreenPixel(int x, int y)
    {
        return snaptest::ServerImage(m_foreign.Connection(), x, y, 1, 1)[0];
    }

    // The pattern's pixel at a screen point.
    static uint32_t Beneath(int x, int y) { return snaptest::PatternPixel(x - kPatternX, y - kPatternY); }

    void Screenshot(const std::string& name)
    {
        const RECT screen = BKImageCaptureWnd::GetVirtualScreenRect();
        const int w = screen.right - screen.left, h = screen.bottom - screen.top;
        snaptest::SaveScreenshot(name, snaptest::ServerImage(m_foreign.Connection(), 0, 0, w, h), w, h);
    }

    // The frame capture's selection window as the engine runs it; script runs once the frame
    // is shown with its fields filled in. The selection's result.
    int RunFrame(CCaptureFrameWnd& window, const std::function<void(CRulerFrame&)>& script)
    {
        EXPECT_TRUE(window.CaptureDesktop());
        EXPECT_TRUE(window.CreateOverScreen());
        // Looked at without waiting: a wait in here before the frame's loop runs would hold
        // that loop up inside it.
        wxTimer timer;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       CRulerFrame& frame = *window.GetFrame();
                       if (!frame.m_hWnd || !frame.IsWindowVisible() || Text(frame.m_widthField).empty())
                           return;
                       timer.Stop();
                       Pump(300);
                       script(frame);
                   });
        timer.Start(50);
        // A frame that nothing ends fails the test rather than hanging it.
        wxTimer guard;
        guard.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       ADD_FAILURE() << "the frame did not end";
                       if (window.GetFrame()->m_hWnd)
                           window.GetFrame()->EndModalLoop(99);
                       window.EndModalLoop(99);
                   });
        guard.StartOnce(snaptest::kStateWaitMs);
        window.RunModalLoop();
        const int result = window.GetResult();
        window.DestroyWindow();
        Pump(100);
        return result;
    }

    snaptest::ForeignWindows m_foreign;
    std::unique_ptr<snaptest::PatternWindow> m_pattern;
    snaptest::ToolBarStub m_toolbar;
};
} // namespace

// At first the frame is 400 by 300 in the middle of the screen, its fields read the inner
// size, its strips are the desktop beneath XOR 0x0002E2 and its inner area the desktop
// itself; OK gives the inner area and keeps the frame's place.
TEST_F(CaptureFrameGui, OpensCentredShowingTheDesktopAndOkGivesTheInnerArea)
{
    CCaptureFrameWnd window(nullptr, &m_toolbar);
    RECT placed{};
    SIZE client{};
    std::wstring width, height;
    bool toolbarShown = true, fieldsShown = false;
    std::vector<std::pair<uint32_t, uint32_t>> pixels; // shown, expected
    const int result = RunFrame(
        window,
        [&](CRulerFrame& frame)
        {
            placed = WindowRect(frame);
            client = ClientSize(frame);
            width = Text(frame.m_widthField);
            height = Text(frame.m_heightField);
            toolbarShown = frame.GetToolbar()->IsWindowVisible();
            fieldsShown = frame.m_widthField.IsWindowVisible();
            const int l = placed.left, t = placed.top, r = placed.right, b = placed.bottom;
            constexpr uint32_t tint = 0xE20200; // COLORREF 0x0002E2
            for (const POINT p :
                 {POINT{l + 2, t + 45}, POINT{r - 5, t + 100}, POINT{l + 5, b - 5}, POINT{l + 200, t + 1}})
                pixels.emplace_back(ScreenPixel(p.x, p.y), Beneath(p.x, p.y) ^ tint);
            for (const POINT p : {POINT{l + 30, t + 30}, POINT{l + 200, t + 150}, POINT{r - 31, b - 31}})
                pixels.emplace_back(ScreenPixel(p.x, p.y), Beneath(p.x, p.y));
            Screenshot("capture-frame-wide");
            Click(r - 35, b - 15);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(placed, Centred400By300());
    EXPECT_EQ(client.cx, 400);
    EXPECT_EQ(client.cy, 300);
    EXPECT_EQ(width, L"340");
    EXPECT_EQ(height, L"240");
    EXPECT_TRUE(fieldsShown);
    EXPECT_FALSE(toolbarShown);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i].first, pixels[i].second) << "pixel " << i;
    EXPECT_EQ(window.GetSelectionRect(),
              (RECT{placed.left + 30, placed.top + 30, placed.right - 30, placed.bottom - 30}));
    EXPECT_EQ(m_toolbar.m_frame, placed);
}

// Each digit typed sizes the frame at once, also while the fields are on the toolbar (the
// first digit makes the frame narrow); a fifth digit and letters cannot be typed; Esc (the
// selection window's hot key) cancels and the size is kept for the next frame.
TEST_F(CaptureFrameGui, TypingTheWidthSizesTheFrameAtOnce)
{
    CCaptureFrameWnd window(nullptr, &m_toolbar);
    SIZE typed{}, afterMore{};
    std::wstring textAfterMore;
    bool sawToolbar = false;
    const int result = RunFrame(window,
                                [&](CRulerFrame& frame)
                                {
                                    // Into the field, all of its text selected.
                                    const RECT field = WindowRect(frame.m_widthField);
                                    Click(field.left + 5, field.top + 5);
                                    Pump(300);
                                    Xdo("key ctrl+a");
                                    Pump(200);
                                    for (const char digit : std::string("1000"))
                                    {
                                        Xdo(std::string("type ") + digit);
                                        Pump(400);
                                        sawToolbar = sawToolbar || frame.FieldsInToolbar();
                                    }
                                    WaitFor([&] { return ClientSize(frame).cx == 1060; });
                                    typed = ClientSize(frame);
                                    Xdo("type 5x");
                                    Pump(500);
                                    afterMore = ClientSize(frame);
                                    textAfterMore = Text(frame.m_widthField);
                                    Xdo("key Escape");
                                });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(typed.cx - 60, 1000);
    EXPECT_EQ(typed.cy, 300);
    EXPECT_TRUE(sawToolbar) << "\"1\" is an inner width of 1: the fields go onto the toolbar";
    EXPECT_EQ(textAfterMore, L"1000");
    EXPECT_EQ(afterMore.cx, 1060);
    EXPECT_EQ(m_toolbar.m_frame.right - m_toolbar.m_frame.left, 1060);
}

// Dragging the right border narrows the frame; at 240 pixels or less its fields are hidden
// and the toolbar beside it shows the same values; it never gets smaller than an inner
// area of 1 by 1; widened again its own fields come back. The close button cancels.
TEST_F(CaptureFrameGui, NarrowedByItsBorderTheFieldsMoveOntoTheToolbar)
{
    CCaptureFrameWnd window(nullptr, &m_toolbar);
    struct Seen
    {
        SIZE client;
        bool inToolbar, toolbarShown, frameFieldShown;
        std::wstring toolbarWidth, toolbarHeight;
        RECT toolbar;
    };
    std::vector<Seen> seen;
    RECT frameAtNarrow{};
    const int result = RunFrame(
        window,
        [&](CRulerFrame& frame)
        {
            auto look = [&]
            {
                CRulerFrameToolbar& bar = *frame.GetToolbar();
                seen.push_back({ClientSize(frame), frame.FieldsInToolbar() != FALSE,
                                bar.IsWindowVisible() != FALSE, frame.m_widthField.IsWindowVisible() != FALSE,
                                Text(bar.m_widthField), Text(bar.m_heightField), WindowRect(bar)});
            };
            const RECT r = WindowRect(frame);
            const int y = (r.top + r.bottom) / 2;
            Drag(r.right - 2, y, r.right - 2 - 238, y); // client width 162
            WaitFor([&] { return frame.GetToolbar()->IsWindowVisible(); });
            Pump(300);
            look();
            frameAtNarrow = WindowRect(frame);
            Screenshot("capture-frame-narrow");
            Drag(r.left + 160, y, r.left - 300, y); // past the left edge
            look();
            Drag(r.left + 59, y, r.left + 500, y); // wide again
            WaitFor([&] { return !frame.GetToolbar()->IsWindowVisible(); });
            look();
            const RECT now = WindowRect(frame);
            Click(now.right - 10, now.top + 10);
        });
    EXPECT_EQ(result, 2);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].client.cx, 162);
    EXPECT_TRUE(seen[0].inToolbar);
    EXPECT_TRUE(seen[0].toolbarShown);
    EXPECT_FALSE(seen[0].frameFieldShown);
    EXPECT_EQ(seen[0].toolbarWidth, L"102");
    EXPECT_EQ(seen[0].toolbarHeight, L"240");
    // Beside the frame: 10 pixels right of it, its bottom 30 pixels above the frame's.
    EXPECT_EQ(seen[0].toolbar, (RECT{frameAtNarrow.right + 10, frameAtNarrow.bottom - 30,
                                     frameAtNarrow.right + 190, frameAtNarrow.bottom + 15}));
    EXPECT_EQ(seen[1].client.cx, 61) << "an inner area of at least 1 pixel";
    EXPECT_EQ(seen[1].toolbarWidth, L"1");
    EXPECT_EQ(seen[2].client.cx, 61 + 441);
    EXPECT_FALSE(seen[2].inToolbar);
    EXPECT_FALSE(seen[2].toolbarShown);
    EXPECT_TRUE(seen[2].frameFieldShown);
}

// The toolbar of a narrow frame sits right of it, or left of it where it would pass the
// virtual screen's right edge.
TEST_F(CaptureFrameGui, TheToolbarGoesLeftOfAFrameNearTheRightEdge)
{
    const RECT screen = BKImageCaptureWnd::GetVirtualScreenRect();
    struct Case
    {
        RECT frame;
        LONG toolbarLeft;
    };
    const Case cases[] = {{{100, 100, 300, 400}, 310},
                          {{screen.right - 240, 100, screen.right - 40, 400}, screen.right - 430}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.toolbarLeft);
        m_toolbar.m_frame = c.frame;
        CCaptureFrameWnd window(nullptr, &m_toolbar);
        RECT toolbar{};
        RunFrame(window,
                 [&](CRulerFrame& frame)
                 {
                     WaitFor([&] { return frame.GetToolbar()->IsWindowVisible(); });
                     toolbar = WindowRect(*frame.GetToolbar());
                     Xdo("key Escape");
                 });
        EXPECT_EQ(toolbar, (RECT{c.toolbarLeft, 370, c.toolbarLeft + 180, 415}));
    }
}

// Dragged by its inner area the frame moves; a click on the desktop outside it cancels, and
// the next frame opens where this one was left.
TEST_F(CaptureFrameGui, TheNextFrameOpensWhereTheLastWasLeft)
{
    RECT moved{};
    {
        CCaptureFrameWnd window(nullptr, &m_toolbar);
        const int result = RunFrame(window,
                                    [&](CRulerFrame& frame)
                                    {
                                        const RECT r = WindowRect(frame);
                                        Drag(r.left + 150, r.top + 150, r.left - 50, r.top + 50);
                                        moved = WindowRect(frame);
                                        Click(1200, 1000);
                                    });
        EXPECT_EQ(result, 2);
    }
    const RECT first = Centred400By300();
    EXPECT_EQ(moved, (RECT{first.left - 200, first.top - 100, first.right - 200, first.bottom - 100}));
    EXPECT_EQ(m_toolbar.m_frame, moved);
    RECT reopened{};
    CCaptureFrameWnd again(nullptr, &m_toolbar);
    EXPECT_EQ(RunFrame(again,
                       [&](CRulerFrame& frame)
                       {
                           reopened = WindowRect(frame);
                           // Enter in a field accepts.
                           const RECT field = WindowRect(frame.m_heightField);
                           Click(field.left + 5, field.top + 5);
                           Pump(300);
                           Xdo("key Return");
                       }),
              1);
    EXPECT_EQ(reopened, moved);
}

// The engine's frame command: OK puts the inner rectangle of the frozen desktop into the
// collection as a rectangle capture.
TEST_F(CaptureFrameGui, OkCapturesTheInnerRectangleIntoTheCollection)
{
    fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
    CTestApp app(L"Snapcrest");
    auto* options = new CCaptureToolOptions(true);
    app.TakeOptions(options);
    options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"0"));
    options->SetValue(L"//Profiles/Profile[@Name='RectangleProfile']/BorderWeight", _variant_t(L"0"));
    options->SetValue(L"//Profiles/Profile[@Name='RectangleProfile']/TargetType", _variant_t(L"png"));
    const fs::path pictures = m_root / "pictures";
    fs::create_directories(pictures);
    snap::SetSoundHook([](const snap::SoundRequest&) { return TRUE; });
    snap::SetFileDialogHandler(
        [&](const snap::FileDialogRequest&, std::wstring& answer)
        {
            answer = snap::WideFromUtf8(pictures.string());
            return snap::kDialogOk;
        });
    std::vector<std::wstring> boxes;
    snap::SetMessageBoxHandler(
        [&](const snap::MessageBoxRequest& box)
        {
            boxes.push_back(box.text);
            return IDOK;
        });
    CImageCache collection;
    CCaptureEngine engine(options, &collection, &m_toolbar);
    const RECT frame = Centred400By300();
    wxTimer click;
    click.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   // The frame is up once it (or one of its fields) holds the keyboard focus;
                   // looked at without waiting, as RunFrame does.
                   for (HWND w = GetFocus(); w; w = GetParent(w))
                       if (auto* shown = dynamic_cast<CRulerFrame*>(CWnd::FromHandlePermanent(w));
                           shown && shown->IsWindowVisible())
                       {
                           click.Stop();
                           Pump(500);
                           Click(frame.right - 35, frame.bottom - 15);
                           return;
                       }
               });
    click.Start(50);
    // A frame that nothing ends fails the test rather than hanging it: a click outside it.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   ADD_FAILURE() << "the frame did not end";
                   Click(5, 1015);
               });
    guard.StartOnce(snaptest::kStateWaitMs);
    EXPECT_EQ(engine.CaptureWithFrame(), 1);
    ASSERT_EQ(collection.GetItems().size(), 1u);
    CImageItem* item = collection.GetItems()[0];
    EXPECT_EQ(item->GetCaptureMode(), 135);
    CxImage* image = item->LoadImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 340u);
    EXPECT_EQ(image->GetHeight(), 240u);
    for (const POINT p : {POINT{0, 0}, POINT{339, 0}, POINT{170, 120}, POINT{339, 239}})
    {
        const RGBQUAD c = image->GetPixelColor(p.x, 239 - p.y, false);
        EXPECT_EQ(uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue,
                  Beneath(frame.left + 30 + p.x, frame.top + 30 + p.y))
            << p.x << "," << p.y;
    }
    item->ReleaseImage();
    EXPECT_TRUE(boxes.empty());
    snap::SetMessageBoxHandler(nullptr);
    snap::SetFileDialogHandler(nullptr);
    snap::SetSoundHook(nullptr);
    // The capture's file is written on a worker: waited for, and gone, before its folder goes.
    EXPECT_TRUE(item->DeleteSourceFile());
    fs::remove_all(collection.GetFolder().str());
}

// ---- the close button

// The grey value of every pixel format: (green x 59 + red x 30 + blue x 11) / 100.
TEST_F(CaptureFrameGui, ButtonGreyCopiesEveryPixelFormat)
{
    // A 24-bit pixel of red 200, green 100, blue 50 through a real bitmap.
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(colour);
    static_cast<BYTE*>(bits)[0] = 50;
    static_cast<BYTE*>(bits)[1] = 100;
    static_cast<BYTE*>(bits)[2] = 200;
    HBITMAP grey = SButton::CreateGrayscaleBitmap(colour, &info.bmiHeader);
    ASSERT_TRUE(grey);
    ASSERT_NE(grey, colour);
    BYTE read[4]{};
    BITMAPINFO back = info;
    ASSERT_EQ(GetDIBits(nullptr, grey, 0, 1, read, &back, DIB_RGB_COLORS), 1);
    EXPECT_EQ(read[0], 124);
    EXPECT_EQ(read[1], 124);
    EXPECT_EQ(read[2], 124);
    DeleteObject(grey);
    // Formats it cannot convert give the bitmap back.
    for (WORD bitCount : {0, 2, 48})
    {
        BITMAPINFOHEADER odd = info.bmiHeader;
        odd.biBitCount = bitCount;
        EXPECT_EQ(SButton::CreateGrayscaleBitmap(colour, &odd), colour) << bitCount;
    }
    DeleteObject(colour);

    // 32 bits keep the fourth byte; 16 bits are 5-5-5 (red 31: grey 9); colour tables change
    // their non-zero entries only.
    BYTE pixel32[4] = {50, 100, 200, 77};
    ASSERT_TRUE(SButton::GrayPixels(32, pixel32, 1, 1, nullptr));
    EXPECT_EQ(std::vector<BYTE>(pixel32, pixel32 + 4), (std::vector<BYTE>{124, 124, 124, 77}));
    uint16_t pixel16[2] = {0x7C00, 0};
    ASSERT_TRUE(SButton::GrayPixels(16, reinterpret_cast<BYTE*>(pixel16), 1, 1, nullptr));
    EXPECT_EQ(pixel16[0], 9 << 10 | 9 << 5 | 9);
    RGBQUAD table[2] = {{0, 0, 0, 0}, {50, 100, 200, 0}};
    ASSERT_TRUE(SButton::GrayPixels(1, nullptr, 1, 1, table));
    EXPECT_EQ(table[0].rgbRed, 0);
    EXPECT_EQ(table[1].rgbRed, 124);
    EXPECT_EQ(table[1].rgbBlue, 124);
    EXPECT_FALSE(SButton::GrayPixels(12, pixel32, 1, 1, nullptr));
}

// On its window: a themed close button is the desktop theme's title-bar button (never the
// classic face with its icon), hot while the pointer is over it; with visual styles off it
// turns classic at its first paint, for good. Classic: grey icon until the pointer is over
// it, then the red one; a toggle flips on every press; SetCheck repaints only on a change.
TEST_F(CaptureFrameGui, ButtonHoverToggleAndRepaint)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), L"",
                              WS_POPUP | WS_VISIBLE, RECT{300, 300, 400, 360}, nullptr, 0));
    CountingButton button;
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 30, 30}, &host, 7));
    ASSERT_TRUE(button.SetImage(271, 0, true, 1));
    button.SetDrawOptions(true, 18);
    Pump(300);
    ASSERT_TRUE(WaitFor([&] { return button.paints > 0; }));
    EXPECT_TRUE(button.IsThemed());
    EXPECT_EQ(button.GetThemePart(), 18);
    auto shot = [&](const std::string& name)
    {
        const std::vector<uint32_t> pixels = snaptest::ServerImage(m_foreign.Connection(), 310, 310, 20, 20);
        snaptest::SaveScreenshot(name, pixels, 20, 20);
        return pixels;
    };
    auto hasRed = [](const std::vector<uint32_t>& pixels)
    {
        return std::any_of(pixels.begin(), pixels.end(),
                           [](uint32_t p) { return (p >> 16) > ((p >> 8) & 0xFF) + 80; });
    };
    const std::vector<uint32_t> themed = shot("sbutton-themed");
    Xdo("mousemove 320 320");
    ASSERT_TRUE(WaitFor([&] { return button.IsHovered(); }));
    Pump(200);
    const std::vector<uint32_t> hot = shot("sbutton-themed-hot");
    EXPECT_NE(hot, themed) << "the hot look";
    EXPECT_FALSE(hasRed(hot)) << "no icon on a themed button";
    Xdo("mousedown 1");
    Pump(200);
    EXPECT_NE(shot("sbutton-themed-pushed"), hot) << "the pushed look";
    Xdo("mouseup 1");
    Pump(700);
    Xdo("mousemove 200 200");
    ASSERT_TRUE(WaitFor([&] { return !button.IsHovered(); }));
    Pump(200);
    EXPECT_EQ(shot("sbutton-themed"), themed);

    {
        // Visual styles off: the next paint turns the button classic, and it stays so.
        struct StylesOff
        {
            StylesOff() { SetThemeAppProperties(0); }
            ~StylesOff()
            {
                SetThemeAppProperties(STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT);
            }
        } off;
        button.SetDrawOptions(true, 18);
        InvalidateRect(button.m_hWnd, nullptr, TRUE);
        ASSERT_TRUE(WaitFor([&] { return !button.IsThemed(); }));
    }
    EXPECT_EQ(button.GetThemePart(), 13);
    Pump(300);
    EXPECT_NE(shot("sbutton-classic"), themed);
    // The icon's red at its corner, grey while the pointer is away.
    const uint32_t away = ScreenPixel(313, 320);
    EXPECT_EQ(away >> 16, (away >> 8) & 0xFF) << std::hex << away;
    Xdo("mousemove 320 320");
    ASSERT_TRUE(WaitFor([&] { return button.IsHovered(); }));
    Pump(200);
    const uint32_t over = ScreenPixel(313, 320);
    EXPECT_GT(over >> 16, (over >> 8) & 0xFF) << std::hex << over;
    Xdo("mousemove 200 200");
    EXPECT_TRUE(WaitFor([&] { return !button.IsHovered(); }));

    button.SetToggleMode(true);
    for (const bool expected : {true, false, true})
    {
        Click(320, 320);
        // Apart by more than a double click's time: the second press of a double click is
        // no press of this button (WM_LBUTTONDBLCLK).
        Pump(700);
        EXPECT_EQ(button.GetCheck(), expected);
    }
    button.SetToggleMode(true);
    EXPECT_FALSE(button.GetCheck());

    Xdo("mousemove 200 200");
    Pump(300);
    const int before = button.paints;
    button.SetCheck(false);
    Pump(300);
    EXPECT_EQ(button.paints, before) << "the same state: no paint";
    button.SetCheck(true);
    EXPECT_TRUE(WaitFor([&] { return button.paints > before; }));
    button.DestroyWindow();
    host.DestroyWindow();
}
