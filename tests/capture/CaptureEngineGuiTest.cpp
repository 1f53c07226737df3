// The full-screen command on a real screen (Xvfb with openbox and another program's window
// painting a pattern): the capture equals the root window, lands in the collection with its
// capture mode and is written to the folder the dialog gave, in the profile's name and type.
// The window command over the same window, clicked as a hand would with xdotool; the monitor
// choice; a command pressed while another one's picker is open does nothing.
#include "TestPaths.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/CxImageEx.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"

#include "tests/fixtures/pattern-window/PatternPixel.h"
#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestApp.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ToolBarStub.h"
#include "tests/support/WxTestSuite.h"
#include "tests/support/Xclip.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/sound/Sound.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <wx/frame.h>
#include <wx/timer.h>

namespace fs = std::filesystem;

namespace
{
constexpr int kLeft = 30, kTop = 40, kWidth = 200, kHeight = 120;

// The root window as the X server has it, 0x00RRGGBB per pixel, top row first.
std::vector<unsigned long> RootPixels(int& width, int& height)
{
    std::vector<unsigned long> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

unsigned long Rgb(const CxImage& image, long x, long y)
{
    const RGBQUAD c = image.GetPixelColor(x, long(image.GetHeight()) - 1 - y, false);
    return (unsigned long)c.rgbRed << 16 | (unsigned long)c.rgbGreen << 8 | c.rgbBlue;
}

// The toolbar as a real window, saying what the engine asked of it.
class WindowToolBar : public snaptest::ToolBarStub
{
public:
    explicit WindowToolBar(wxFrame& frame) : m_frame(frame) {}
    bool Show(bool show) override
    {
        asked.push_back(show ? "show" : "hide");
        return m_frame.Show(show);
    }
    void EnableToolTips(bool enable) override { asked.push_back(enable ? "tips on" : "tips off"); }
    HWND GetHandle() override { return snap::GetWindowHandle(&m_frame); }

    std::vector<std::string> asked;

private:
    wxFrame& m_frame;
};

// Runs the loop until done() or two minutes pass; done()'s last answer.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The screen's geometry comes through wx, which runs for the whole suite.
struct WxRunning : snaptest::WxTestSuite
{
    using WxTestSuite::SetUpTestSuite;
    using WxTestSuite::TearDownTestSuite;
};

class FullScreenGuiTest : public OptionsFolders
{
protected:
    static void SetUpTestSuite() { WxRunning::SetUpTestSuite(); }
    static void TearDownTestSuite() { WxRunning::TearDownTestSuite(); }

    void SetUp() override
    {
        OptionsFolders::SetUp();
        fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
        m_app = std::make_unique<CTestApp>(L"Snapcrest");
        m_options = new CCaptureToolOptions(true);
        m_app->TakeOptions(m_options);
        m_collection = std::make_unique<CImageCache>(m_options);
        m_pictures = m_root / "pictures";
        fs::create_directories(m_pictures);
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
        snap::SetFileDialogHandler(
            [this](const snap::FileDialogRequest&, std::wstring& answer)
            {
                ++m_dialogs;
                answer = snap::WideFromUtf8(m_pictures.string());
                return snap::kDialogOk;
            });
        m_window = std::make_unique<snaptest::ChildProcess>(
            std::vector<std::string>{SNAP_PATTERN_WINDOW, std::to_string(kLeft), std::to_string(kTop),
                                     std::to_string(kWidth), std::to_string(kHeight)});
        ASSERT_EQ(m_window->ReadLine(), "ready");
    }
    void TearDown() override
    {
        if (m_window)
            kill(m_window->Pid(), SIGTERM);
        m_window.reset();
        snap::SetFileDialogHandler(nullptr);
        snap::SetMessageBoxHandler(nullptr);
        snap::SetSoundHook(nullptr);
        fs::remove_all(m_collection->GetFolder().str());
        m_collection.reset();
        m_app.reset();
        OptionsFolders::TearDown();
    }
    void SetMonitorMode(const wchar_t* mode)
    {
        m_options->SetValue(L"//ToolOptions/HidedSection/MultipleMonitorCapture", _variant_t(mode));
    }

    std::unique_ptr<CTestApp> m_app;
    CCaptureToolOptions* m_options = nullptr;
    std::unique_ptr<CImageCache> m_collection;
    std::unique_ptr<snaptest::ChildProcess> m_window;
    fs::path m_pictures;
    int m_sounds = 0;
    int m_dialogs = 0;
    std::vector<std::wstring> m_boxes;
};
} // namespace

TEST_F(FullScreenGuiTest, AllMonitorsAndTheCursorsMonitorEqualTheRootWindow)
{
    CCaptureEngine engine(m_options, m_collection.get());
    int width = 0, height = 0;
    const std::vector<unsigned long> root = RootPixels(width, height);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root[size_t(kTop + 7) * size_t(width) + size_t(kLeft + 9)], snaptest::PatternPixel(9, 7));

    for (const wchar_t* mode : {L"1", L"2"})
    {
        SCOPED_TRACE(snap::Utf8FromWide(mode));
        SetMonitorMode(mode);
        CxImage image;
        ASSERT_EQ(engine.CaptureFullScreen(image), 1);
        ASSERT_EQ(image.GetWidth(), DWORD(width));
        ASSERT_EQ(image.GetHeight(), DWORD(height));
        size_t differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += Rgb(image, x, y) != root[size_t(y) * size_t(width) + size_t(x)];
        EXPECT_EQ(differing, 0u);
        _variant_t captureMode;
        m_options->GetRuntimeValue(L"CaptureMode", &captureMode);
        EXPECT_EQ(captureMode.lVal, 132);
    }
    // Mode 0: the picker over the monitors; the click takes the one under the pointer (the whole
    // screen here), Esc takes none.
    SetMonitorMode(L"0");
    for (const char* key : {"click 1", "key Escape"})
    {
        SCOPED_TRACE(key);
        // Again and again until the picker has taken it: one before it shows goes elsewhere.
        wxTimer press;
        press.Bind(wxEVT_TIMER, [key](wxTimerEvent&)
                   { std::system((std::string("xdotool mousemove 300 300 ") + key).c_str()); });
        press.Start(700);
        CxImage image;
        const int result = engine.CaptureFullScreen(image);
        press.Stop();
        if (std::string(key) == "key Escape")
        {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(image.IsValid());
            continue;
        }
        ASSERT_EQ(result, 1);
        ASSERT_EQ(image.GetWidth(), DWORD(width));
        ASSERT_EQ(image.GetHeight(), DWORD(height));
        for (const POINT p : {POINT{kLeft + 9, kTop + 7}, POINT{0, 0}, POINT{width - 1, height - 1}})
            EXPECT_EQ(Rgb(image, p.x, p.y), root[size_t(p.y) * size_t(width) + size_t(p.x)])
                << p.x << "," << p.y;
    }
    for (const wchar_t* mode : {L"3", L"x"})
    {
        SetMonitorMode(mode);
        CxImage image;
        EXPECT_EQ(engine.CaptureFullScreen(image), 0) << snap::Utf8FromWide(mode);
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(FullScreenGuiTest, TheCommandAddsTheItemAndSavesItAsTheProfileSays)
{
    SetMonitorMode(L"1");
    m_options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"0"));
    m_options->SetValue(L"//Profiles/Profile[@Name='FullScreenProfile']/FileNameTemplatePrefix",
                        _variant_t(L"Whole"));
    m_options->SetValue(L"//Profiles/Profile[@Name='FullScreenProfile']/TargetType", _variant_t(L"bmp"));
    m_options->SetValue(L"//Profiles/Profile[@Name='FullScreenProfile']/BorderWeight", _variant_t(L"0"));
    CCaptureEngine engine(m_options, m_collection.get());
    ASSERT_TRUE(engine.CaptureFullScreenCommand());
    EXPECT_EQ(engine.GetActiveCommand(), CCaptureEngine::kIdle);

    ASSERT_EQ(m_collection->GetItems().size(), 1u);
    CImageItem* item = m_collection->GetItems()[0];
    EXPECT_EQ(item->GetCaptureMode(), 132);
    EXPECT_EQ(m_sounds, 1);
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_TRUE(m_boxes.empty());

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(m_pictures))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("Whole", 0), 0u) << files[0];
    EXPECT_EQ(files[0].extension(), ".bmp");
    CxImage written;
    ASSERT_TRUE(written.Load(snap::WideFromUtf8(files[0].string()).c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(written.GetBpp(), 24u);
    EXPECT_EQ(Rgb(written, kLeft + 50, kTop + 20), snaptest::PatternPixel(50, 20));
    CxImage* held = item->LoadImage();
    EXPECT_EQ(Rgb(*held, kLeft + 50, kTop + 20), snaptest::PatternPixel(50, 20));
    EXPECT_EQ(held->GetWidth(), written.GetWidth());
    item->ReleaseImage();
}

// The toolbar the engine was given is out of the way while the screen is taken (the shutter
// sounds after the capture) and comes back as it was: shown in front, or still hidden.
TEST_F(FullScreenGuiTest, TheCommandHidesItsToolbarWhileItTakesTheScreen)
{
    SetMonitorMode(L"1");
    m_options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"0"));
    struct Case
    {
        bool shownBefore;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {true, {"hide", "tips off", "tips on", "show"}},
        {false, {"hide", "tips off", "tips on", "hide"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shownBefore ? "shown" : "hidden");
        wxFrame frame(nullptr, wxID_ANY, "toolbar", wxPoint(kLeft + 20, kTop + 20), wxSize(120, 60));
        if (c.shownBefore)
        {
            frame.Show();
            ASSERT_TRUE(PumpUntil([&] { return frame.IsShownOnScreen(); }));
        }
        WindowToolBar toolbar(frame);
        std::vector<bool> shownAtTheShutter;
        snap::SetSoundHook(
            [&](const snap::SoundRequest&)
            {
                shownAtTheShutter.push_back(frame.IsShown());
                return TRUE;
            });
        CCaptureEngine engine(m_options, m_collection.get(), &toolbar);
        ASSERT_TRUE(engine.CaptureFullScreenCommand());
        EXPECT_EQ(shownAtTheShutter, std::vector<bool>{false});
        EXPECT_EQ(toolbar.asked, c.asked);
        EXPECT_EQ(frame.IsShown(), c.shownBefore);
        frame.Hide();
    }
}

// A PNG save of the capture is the collection's source file, byte for byte (one encoding);
// a colour depth that changes the saved picture leaves the collection's copy as captured.
TEST_F(FullScreenGuiTest, TheSavedPngIsTheSourceFileUnlessTheColourDepthChangesIt)
{
    SetMonitorMode(L"1");
    m_options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"0"));
    const std::wstring profile = L"//Profiles/Profile[@Name='FullScreenProfile']/";
    m_options->SetValue((profile + L"FileNameTemplatePrefix").c_str(), _variant_t(L"Whole"));
    m_options->SetValue((profile + L"TargetType").c_str(), _variant_t(L"png"));
    m_options->SetValue((profile + L"BorderWeight").c_str(), _variant_t(L"0"));
    CCaptureEngine engine(m_options, m_collection.get());
    auto bytes = [](const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // "24" is the shipped 24 bits per pixel, "2" the grey scale.
    for (const wchar_t* depth : {L"24", L"2"})
    {
        SCOPED_TRACE(snap::Utf8FromWide(depth));
        fs::remove_all(m_pictures);
        fs::create_directories(m_pictures);
        m_options->SetValue((profile + L"ColorDepth").c_str(), _variant_t(depth));
        ASSERT_TRUE(engine.CaptureFullScreenCommand());
        m_collection->Worker().WaitIdle();
        CImageItem* item = m_collection->GetItems().back();
        const fs::path source = snap::Utf8FromWide(item->GetSourceFilePath().str());
        std::vector<fs::path> saved;
        for (const auto& entry : fs::directory_iterator(m_pictures))
            saved.push_back(entry.path());
        ASSERT_EQ(saved.size(), 1u);
        ASSERT_FALSE(bytes(source).empty());
        const bool grey = std::wstring(depth) == L"2";
        EXPECT_EQ(bytes(saved[0]) == bytes(source), !grey);
        CxImage written;
        ASSERT_TRUE(written.Load(snap::WideFromUtf8(saved[0].string()).c_str(), CXIMAGE_FORMAT_PNG));
        EXPECT_EQ(written.GetBpp(), grey ? 8u : 24u);
        CxImage* held = item->LoadImage();
        EXPECT_EQ(held->GetBpp(), 24u);
        EXPECT_EQ(Rgb(*held, kLeft + 50, kTop + 20), snaptest::PatternPixel(50, 20));
        item->ReleaseImage();
    }
    EXPECT_TRUE(m_boxes.empty());
}

// A capture copied to the clipboard is encoded once: the collection's file is the PNG that
// another program pastes, the very bytes.
TEST_F(FullScreenGuiTest, ACopiedCapturesFileIsThePastedPng)
{
    setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1);
    SetMonitorMode(L"1");
    m_options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"2"));
    const std::wstring profile = L"//Profiles/Profile[@Name='FullScreenProfile']/";
    m_options->SetValue((profile + L"TargetType").c_str(), _variant_t(L"png"));
    m_options->SetValue((profile + L"ColorDepth").c_str(), _variant_t(L"24"));
    CCaptureEngine engine(m_options, m_collection.get());
    // The worker starts on the capture only once the copy is out, as when it is busy.
    std::promise<void> copied;
    m_collection->Worker().Post([wait = copied.get_future().share()] { wait.wait(); });
    const bool captured = engine.CaptureFullScreenCommand();
    copied.set_value();
    ASSERT_TRUE(captured);
    const auto png = snap::OwnedClipboardPng();
    ASSERT_TRUE(png.valid());
    CImageItem* item = m_collection->GetItems().back();
    ASSERT_NE(png.get(), nullptr);
    EXPECT_EQ(item->EncodedSourceFile(), png.get()) << "one encoding for both";
    m_collection->Worker().WaitIdle();
    std::ifstream in(snap::Utf8FromWide(item->GetSourceFilePath().str()), std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(snaptest::PasteTarget("image/png"), file);
    CxImage pasted;
    ASSERT_TRUE(pasted.Decode(reinterpret_cast<const BYTE*>(file.data()), static_cast<DWORD>(file.size()),
                              CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(Rgb(pasted, kLeft + 50, kTop + 20), snaptest::PatternPixel(50, 20));
    EXPECT_TRUE(m_boxes.empty());
}

// The window command: the click on the pattern window captures that window, which lands in
// the collection under the window mode; in text mode the same click finds no text (the window
// has no title) and adds nothing.
TEST_F(FullScreenGuiTest, TheWindowCommandCapturesTheClickedWindow)
{
    m_options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"0"));
    m_options->SetValue(L"//Profiles/Profile[@Name='WindowProfile']/BorderWeight", _variant_t(L"0"));
    CCaptureEngine engine(m_options, m_collection.get());
    struct Case
    {
        const wchar_t* mode;
        BOOL result;
        size_t items;
    };
    const Case cases[] = {{L"0", TRUE, 1}, {L"2", FALSE, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.mode)));
        m_options->SetValue(L"//ToolOptions/HidedSection/CaptureScrollWindow", _variant_t(c.mode));
        // Again and again until the picker has taken one: a click before it shows goes to the
        // pattern window and changes nothing.
        wxTimer click;
        click.Bind(wxEVT_TIMER, [](wxTimerEvent&) { std::system("xdotool mousemove 80 90 click 1"); });
        click.Start(700);
        EXPECT_EQ(engine.CaptureWindowCommand(), c.result);
        click.Stop();
        EXPECT_EQ(engine.GetActiveCommand(), CCaptureEngine::kIdle);
        ASSERT_EQ(m_collection->GetItems().size(), c.items);
    }
    CImageItem* item = m_collection->GetItems()[0];
    EXPECT_EQ(item->GetCaptureMode(), 133);
    CxImage* held = item->LoadImage();
    ASSERT_TRUE(held && held->IsValid());
    EXPECT_EQ(held->GetWidth(), DWORD(kWidth));
    EXPECT_EQ(held->GetHeight(), DWORD(kHeight));
    for (const POINT p : {POINT{0, 0}, POINT{50, 20}, POINT{kWidth - 1, kHeight - 1}})
        EXPECT_EQ(Rgb(*held, p.x, p.y), snaptest::PatternPixel(p.x, p.y)) << p.x << "," << p.y;
    item->ReleaseImage();
    EXPECT_EQ(m_sounds, 1) << "only the window capture has a shutter";
    EXPECT_TRUE(m_boxes.empty());
}

// The resize picker is open (the hot key's command runs): every command pressed then, a hot key
// repeating, returns at once and changes nothing; Esc ends the picker, nothing resized.
TEST_F(FullScreenGuiTest, ASecondCommandWhileOneRunsDoesNothing)
{
    CCaptureEngine engine(m_options, m_collection.get());
    std::vector<BOOL> inner;
    std::vector<LONG> active;
    wxTimer during;
    during.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    if (active.empty())
                    {
                        active.push_back(engine.GetActiveCommand());
                        inner.push_back(engine.CaptureFullScreenCommand());
                        inner.push_back(engine.CaptureRectangleCommand());
                        inner.push_back(engine.CaptureWindowCommand());
                        inner.push_back(engine.ResizeApplicationCommand());
                        active.push_back(engine.GetActiveCommand());
                    }
                    std::system("xdotool key Escape");
                });
    during.Start(700);
    EXPECT_TRUE(engine.ResizeApplicationCommand());
    during.Stop();
    EXPECT_EQ(active,
              (std::vector<LONG>{CCaptureEngine::kResizeApplication, CCaptureEngine::kResizeApplication}));
    EXPECT_EQ(inner, (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE}));
    EXPECT_EQ(engine.GetActiveCommand(), CCaptureEngine::kIdle);
    EXPECT_TRUE(m_collection->GetItems().empty());
    EXPECT_EQ(m_sounds, 0);
    EXPECT_TRUE(m_boxes.empty());
}
