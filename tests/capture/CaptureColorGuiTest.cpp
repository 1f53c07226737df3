// The colour picker on a real screen (Xvfb with openbox), driven by xdotool: a click on a
// window of another program painted (255, 128, 0) puts the colour's text and its 8 x 8
// swatch on the clipboard (as xclip pastes them) and adds a colour item that shows, keeps
// and saves the same colour; the lens follows the pointer with the desktop magnified inside
// its shape and unmagnified outside, the wheel and "+" / "-" step its zoom within 1 to 5,
// and the border-shape and zoom options choose the lens. Screenshots of the lens are kept
// for a person to look at.
#include "TestPaths.h"
#include "capture/CaptureColor.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/ClipboardText.h"
#include "capture/ImageCache.h"

#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestApp.h"
#include "tests/support/StateWait.h"
#include "tests/support/WxTestSuite.h"
#include "tests/support/Xclip.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/sound/Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>
// Last: X11's macros would break the headers above.
#include "tests/support/PatternWindow.h"

namespace fs = std::filesystem;

namespace
{
constexpr int kOrangeX = 600, kOrangeY = 500, kOrangeW = 120, kOrangeH = 90;
constexpr uint32_t kOrange = 0xFF8000;
constexpr int kPatternX = 100, kPatternY = 80, kPatternW = 300, kPatternH = 240;
constexpr int kScreenW = 1280, kScreenH = 1024;

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

void Xdotool(const std::string& args)
{
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
}

// One xdotool command at a time, each handled before the next.
void Steps(const std::vector<std::string>& steps)
{
    for (const std::string& step : steps)
    {
        Xdotool(step);
        Pump(150);
    }
}

// Pumps until done says so, at most 3 s (a loaded machine handles input late); done's last
// answer.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done() && std::chrono::steady_clock::now() < end)
        Pump(20);
    return done();
}

// How many ShowCursor(FALSE) are outstanding now (0 when the cursor shows).
int HiddenCursorCount()
{
    const int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return -(count - 1);
}

struct WxRunning : snaptest::WxTestSuite
{
    using WxTestSuite::SetUpTestSuite;
    using WxTestSuite::TearDownTestSuite;
};

class ColourPickerGui : public OptionsFolders
{
protected:
    static void SetUpTestSuite() { WxRunning::SetUpTestSuite(); }
    static void TearDownTestSuite() { WxRunning::TearDownTestSuite(); }

    void SetUp() override
    {
        OptionsFolders::SetUp();
        ASSERT_NE(m_foreign.Connection(), nullptr) << "run under the X11 fixture";
        setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1);
        fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
        m_app = std::make_unique<CTestApp>(L"Snapcrest");
        m_options = new CCaptureToolOptions(true);
        m_app->TakeOptions(m_options);
        m_collection = std::make_unique<CImageCache>(m_options);
        snap::SetSoundHook(
            [this](const snap::SoundRequest&)
            {
                ++m_sounds;
                return TRUE;
            });
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& box)
            {
                m_boxes.push_back(box.text);
                return IDOK;
            });
        Display* d = m_foreign.Connection();
        m_orange = m_foreign.Make(0, kOrangeX, kOrangeY, kOrangeW, kOrangeH, "orange");
        XSetWindowBackground(d, m_orange, kOrange);
        XClearWindow(d, m_orange);
        m_pattern = std::make_unique<snaptest::PatternWindow>(m_foreign, kPatternX, kPatternY, kPatternW,
                                                              kPatternH, "pattern");
        XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, 900, 300);
        XSync(d, False);
        Pump(200);
    }
    void TearDown() override
    {
        m_pattern.reset();
        if (m_orange)
            XDestroyWindow(m_foreign.Connection(), m_orange);
        XSync(m_foreign.Connection(), False);
        snap::SetMessageBoxHandler(nullptr);
        snap::SetSoundHook(nullptr);
        fs::remove_all(m_collection->GetFolder().str());
        m_collection.reset();
        m_app.reset();
        Pump(50);
        OptionsFolders::TearDown();
    }

    void SetOption(const wchar_t* name, const wchar_t* value)
    {
        ASSERT_TRUE(m_options->SetProgramOption(name, value, false)) << snap::Utf8FromWide(name);
    }

    // The engine's colour command with act run once the picker is up (the default lens is the
    // circle); Esc ends a pick that act left open, so that a fault fails the test instead of
    // hanging it.
    BOOL RunCommand(std::function<void()> act)
    {
        m_options->SetValue(L"//ToolOptions/HidedSection/ColorCapture", _variant_t(L"0"));
        CCaptureEngine engine(m_options, m_collection.get());
        wxTimer timer;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       // Input goes to the picker only once the server shows it: the lens's blue
                       // ring above the pointer, which SetUp put over the black root.
                       PumpUntil(
                           [this]
                           {
                               const uint32_t ring =
                                   snaptest::ServerImage(m_foreign.Connection(), 901, 254, 1, 1).at(0);
                               return (ring & 0xFF) > (ring >> 16) + 60;
                           });
                       act();
                   });
        // As soon as the command's loop runs: the wait above is for the picker itself.
        timer.StartOnce(1);
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) { Xdotool("key Escape"); });
        guard.StartOnce(3 * snaptest::kStateWaitMs);
        const BOOL result = engine.CaptureColorCommand();
        EXPECT_EQ(engine.GetActiveCommand(), CCaptureEngine::kIdle);
        Pump(50);
        return result;
    }

    // The picker as the engine makes it, with the program options set before, and act run
    // while it is up.
    void RunPicker(std::function<void(CCaptureColor&)> act)
    {
        CCaptureColor picker(m_options);
        ASSERT_TRUE(picker.CaptureDesktop());
        ASSERT_TRUE(picker.CreateOverScreen());
        auto option = [this](const wchar_t* name)
        { return std::stoi(OptionText(m_options->GetProgramOption(name, false)).str()); };
        ASSERT_TRUE(picker.Show(option(L"ShowZoomWindow"), option(L"BorderShape"), option(L"ColorFormat"),
                                option(L"ScaleValue")));
        wxTimer timer;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       act(picker);
                       picker.EndModalLoop(3);
                   });
        timer.StartOnce(400);
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { picker.EndModalLoop(99); });
        guard.StartOnce(3 * snaptest::kStateWaitMs);
        EXPECT_EQ(picker.RunModalLoop(), 3);
        picker.DestroyWindow();
        Pump(50);
    }

    std::vector<uint32_t> Screen()
    {
        return snaptest::ServerImage(m_foreign.Connection(), 0, 0, kScreenW, kScreenH);
    }

    static RECT LensRect(CCaptureColor& picker)
    {
        RECT r{};
        GetWindowRect(picker.GetLens().m_hWnd, &r);
        return r;
    }

    snaptest::ForeignWindows m_foreign;
    Window m_orange = 0;
    std::unique_ptr<snaptest::PatternWindow> m_pattern;
    std::unique_ptr<CTestApp> m_app;
    CCaptureToolOptions* m_options = nullptr;
    std::unique_ptr<CImageCache> m_collection;
    int m_sounds = 0;
    std::vector<std::wstring> m_boxes;
};

uint32_t At(const std::vector<uint32_t>& pixels, int x, int y)
{
    return pixels[size_t(y) * kScreenW + size_t(x)];
}

uint32_t SnapshotPixel(const CxImage& image, int x, int y)
{
    const RGBQUAD q = image.GetPixelColor(x, long(image.GetHeight()) - 1 - y, false);
    return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}
} // namespace

TEST_F(ColourPickerGui, ClickPutsTextAndSwatchOnTheClipboardAndAddsTheSameColour)
{
    const struct
    {
        const wchar_t* format;
        const char* text;
        const wchar_t* caption;
    } cases[] = {
        {L"0", "#FF8000", L"#FF8000"},
        {L"6", "0x00FF8000", L"0x00FF8000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SetOption(L"ColorFormat", c.format);
        m_sounds = 0;
        int hiddenWhilePicking = 0;
        const size_t before = m_collection->GetItems().size();
        const BOOL result = RunCommand(
            [&]
            {
                hiddenWhilePicking = HiddenCursorCount();
                Steps({"mousemove " + std::to_string(kOrangeX + 40) + " " + std::to_string(kOrangeY + 30),
                       "click 1"});
            });
        ASSERT_TRUE(result);
        EXPECT_EQ(hiddenWhilePicking, 1) << "the cursor is hidden while the lens shows";
        EXPECT_EQ(HiddenCursorCount(), 0) << "and shown again afterwards";
        EXPECT_EQ(m_sounds, 1);
        EXPECT_TRUE(m_boxes.empty());

        // The clipboard as another program pastes it: the text, and the swatch beside it.
        EXPECT_EQ(snaptest::PasteTarget("UTF8_STRING"), std::string(c.text));
        const std::optional<std::string> bmp = snaptest::PasteTarget("image/bmp");
        ASSERT_TRUE(bmp.has_value());
        ASSERT_EQ(bmp->size(), 14u + 108u);
        const std::vector<uint8_t> dib = snap::ColorSwatchDib(kOrange);
        EXPECT_EQ(bmp->substr(14), std::string(dib.begin(), dib.end()));
        EXPECT_EQ(bmp->substr(14 + 40, 4), std::string("\x00\x80\xFF\x00", 4)) << "palette entry B, G, R, 0";

        // The item: the same colour in its caption, its swatch and what the file keeps.
        ASSERT_EQ(m_collection->GetItems().size(), before + 1);
        auto* item = dynamic_cast<CColorItem*>(m_collection->GetItems().back());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetColor(), RGB(255, 128, 0));
        EXPECT_EQ(item->GetCaption().str(), c.caption);
        EXPECT_EQ(item->GetCaptureMode(), 143);
        const CxImage* swatch = item->LoadImage();
        ASSERT_TRUE(swatch && swatch->IsValid());
        const RGBQUAD pixel = swatch->GetPixelColor(20, 20);
        EXPECT_EQ((uint32_t(pixel.rgbRed) << 16) | (uint32_t(pixel.rgbGreen) << 8) | pixel.rgbBlue, kOrange);
        item->ReleaseImage();
    }
    m_collection->Save();
    CImageCache loaded(m_options);
    loaded.Load();
    ASSERT_EQ(loaded.GetItems().size(), 2u);
    auto* back = dynamic_cast<CColorItem*>(loaded.GetItems()[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetColor(), RGB(255, 128, 0));
    EXPECT_EQ(back->GetCaption().str(), L"0x00FF8000") << "in the format of the moment";
}

TEST_F(ColourPickerGui, RightButtonAndEscCancelWithoutAnItem)
{
    for (const char* how : {"click 3", "key Escape"})
    {
        SCOPED_TRACE(how);
        ASSERT_TRUE(PutTextOnClipboard(L"kept"));
        m_sounds = 0;
        const BOOL result = RunCommand(
            [&] {
                Steps({"mousemove " + std::to_string(kOrangeX + 10) + " " + std::to_string(kOrangeY + 10),
                       how});
            });
        EXPECT_FALSE(result);
        EXPECT_TRUE(m_collection->GetItems().empty());
        EXPECT_EQ(m_sounds, 0);
        EXPECT_EQ(HiddenCursorCount(), 0);
        EXPECT_EQ(snaptest::PasteTarget("UTF8_STRING"), std::string("kept"));
    }
}

// The circular lens centred on the pointer: at zoom 1 the desktop unmagnified inside with the
// cross inverting the pixels around the picked one, the blue ring, the desktop in the corners
// outside the ring, the two text lines below; it follows the pointer; the wheel, "+" and "-"
// step the zoom one level a notch, kept within 1 to 5; at zoom 5 the view holds only the
// pixels next to the pointer, magnified.
TEST_F(ColourPickerGui, LensFollowsThePointerAndZooms)
{
    SetOption(L"BorderShape", L"1");
    SetOption(L"ScaleValue", L"0");
    SetOption(L"ColorFormat", L"10");
    const int px = kPatternX + 120, py = kPatternY + 100;
    Xdotool("mousemove " + std::to_string(px - 20) + " " + std::to_string(py - 10));
    RunPicker(
        [&](CCaptureColor& picker)
        {
            RatioAndColor& lens = picker.GetLens();
            EXPECT_EQ(lens.GetFlags(), 0xFF);
            EXPECT_EQ(lens.GetZoom(), 1);
            Steps({"mousemove " + std::to_string(px) + " " + std::to_string(py)});
            PumpUntil([&] { return LensRect(picker).left == px - 50 && LensRect(picker).top == py - 50; });
            Pump(150);
            const std::vector<uint32_t> shown = Screen();
            snaptest::SaveScreenshot("colour-picker-circle-zoom-1", shown, kScreenW, kScreenH);
            const CxImage& snapshot = picker.GetBackground();
            const RECT r = LensRect(picker);
            EXPECT_EQ(r.left, px - 50);
            EXPECT_EQ(r.top, py - 50);
            EXPECT_GE(r.right - r.left, 101);
            EXPECT_GT(r.bottom - r.top, 101 + 20) << "two text lines below the zoom area";

            // Inside the ring: the desktop as it is, but for the cross around the picked pixel.
            EXPECT_EQ(At(shown, px, py), SnapshotPixel(snapshot, px, py)) << "the picked pixel itself shows";
            for (int d : {-3, -1, 1, 3})
            {
                EXPECT_EQ(At(shown, px + d, py), ~SnapshotPixel(snapshot, px + d, py) & 0xFFFFFF) << d;
                EXPECT_EQ(At(shown, px, py + d), ~SnapshotPixel(snapshot, px, py + d) & 0xFFFFFF) << d;
            }
            for (const POINT p : {POINT{px - 20, py + 10}, POINT{px + 25, py - 30}, POINT{px + 5, py + 5}})
                EXPECT_EQ(At(shown, p.x, p.y), SnapshotPixel(snapshot, p.x, p.y)) << p.x << "," << p.y;
            // The ring is blue; the corners outside it show the desktop.
            const uint32_t ring = At(shown, r.left + 50, r.top + 4);
            EXPECT_GT(ring & 0xFF, (ring >> 16) + 60) << std::hex << ring;
            for (const POINT p : {POINT{r.left + 1, r.top + 1}, POINT{r.left + 99, r.top + 99}})
                EXPECT_EQ(At(shown, p.x, p.y), SnapshotPixel(snapshot, p.x, p.y)) << p.x << "," << p.y;
            // The text lines ("RGB" and the colour as RGB(r,g,b)): black letters below the ring.
            int black = 0;
            for (int y = r.top + 101; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    black += At(shown, x, y) == 0;
            EXPECT_GT(black, 40);

            // It follows the pointer.
            Steps({"mousemove " + std::to_string(px + 40) + " " + std::to_string(py + 30)});
            PumpUntil([&] { return LensRect(picker).left == px + 40 - 50; });
            const RECT moved = LensRect(picker);
            EXPECT_EQ(moved.left, px + 40 - 50);
            EXPECT_EQ(moved.top, py + 30 - 50);

            // One level a notch or a key, within 1 to 5.
            const struct
            {
                const char* step;
                int level;
            } zooms[] = {{"click 4", 2}, {"click 4", 3},   {"key plus", 4},  {"click 4", 5}, {"key plus", 5},
                         {"click 4", 5}, {"click 5", 4},   {"key minus", 3}, {"click 5", 2}, {"key minus", 1},
                         {"click 5", 1}, {"key minus", 1}, {"key KP_Add", 2}};
            for (const auto& z : zooms)
            {
                Steps({z.step});
                EXPECT_TRUE(PumpUntil([&] { return lens.GetZoom() == z.level; }))
                    << z.step << ": " << lens.GetZoom() << " for " << z.level;
                // A step that changes nothing has nothing to wait for.
                Pump(100);
                EXPECT_EQ(lens.GetZoom(), z.level) << z.step;
            }
            Steps({"mousemove " + std::to_string(px) + " " + std::to_string(py), "click 4", "click 4",
                   "click 4"});
            ASSERT_TRUE(PumpUntil([&] { return lens.GetZoom() == 5; }));
            ASSERT_TRUE(PumpUntil([&] { return LensRect(picker).left == px - 50; }));
            Pump(150);
            const std::vector<uint32_t> zoomed = Screen();
            snaptest::SaveScreenshot("colour-picker-circle-zoom-5", zoomed, kScreenW, kScreenH);
            // Eight times: inside the ring only pattern pixels within 7 of the pointer, in
            // blocks.
            std::set<uint32_t> near;
            for (int y = py - 8; y <= py + 8; ++y)
                for (int x = px - 8; x <= px + 8; ++x)
                    near.insert(snaptest::PatternPixel(x - kPatternX, y - kPatternY));
            std::set<uint32_t> seen;
            int stranger = 0;
            for (int y = py - 25; y <= py + 25; ++y)
                for (int x = px - 25; x <= px + 25; ++x)
                {
                    if (x >= px - 3 && x <= px + 8 && y >= py - 3 && y <= py + 8)
                        continue; // the cross, moved by 4 at this level
                    const uint32_t v = At(zoomed, x, y);
                    seen.insert(v);
                    stranger += near.count(v) == 0;
                }
            EXPECT_EQ(stranger, 0);
            EXPECT_GE(seen.size(), 16u);
            EXPECT_LE(seen.size(), 100u) << "blocks of 8 pixels, not the desktop 1:1";
        });
}

// Border shape and zoom options choose the lens: its flags, its size and its place.
TEST_F(ColourPickerGui, OptionsChooseTheLens)
{
    const int px = kPatternX + 150, py = kPatternY + 120;
    const struct
    {
        const wchar_t* showZoom;
        const wchar_t* shape;
        const char* name;
        int flags;
    } cases[] = {
        {L"1", L"2", "colour-picker-square-framed", 0xEF},
        {L"1", L"0", "colour-picker-square-plain", 0xCF},
        {L"1", L"9", "", 0xCF},
        {L"0", L"1", "colour-picker-text-only", 0x8F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(snap::Utf8FromWide(c.shape) + " zoom " + snap::Utf8FromWide(c.showZoom));
        SetOption(L"ShowZoomWindow", c.showZoom);
        SetOption(L"BorderShape", c.shape);
        SetOption(L"ScaleValue", L"2");
        SetOption(L"ColorFormat", L"3");
        Xdotool("mousemove " + std::to_string(px) + " " + std::to_string(py));
        RunPicker(
            [&](CCaptureColor& picker)
            {
                Steps({"mousemove " + std::to_string(px + 1) + " " + std::to_string(py + 1)});
                RatioAndColor& lens = picker.GetLens();
                const LONG wanted = c.flags & 0x40 ? px + 1 - 50 : px + 1;
                PumpUntil([&] { return LensRect(picker).left == wanted; });
                EXPECT_EQ(lens.GetFlags(), c.flags);
                EXPECT_EQ(lens.GetZoom(), 3);
                const RECT r = LensRect(picker);
                const bool zoom = c.flags & 0x40;
                EXPECT_EQ(r.left, zoom ? px + 1 - 50 : px + 1);
                EXPECT_EQ(r.top, zoom ? py + 1 - 50 : py + 1);
                EXPECT_EQ(lens.GetZoomSize().cx, zoom ? 101 : 0);
                // The texts: the format's name and "Color.Argb(r,g,b)" of the pointer's pixel.
                EXPECT_GT(r.right - r.left, zoom ? 101 : 150);
                EXPECT_GT(r.bottom - r.top, zoom ? 101 + 20 : 20);
                if (*c.name)
                    snaptest::SaveScreenshot(c.name, Screen(), kScreenW, kScreenH);
            });
    }
}
