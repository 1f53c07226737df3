// The capture commands of the real program, as a person uses them: under Xvfb with openbox,
// another program's window painting a known pattern, the keys and the mouse from xdotool.
// The folder dialog is answered from a file (SNAPCREST_FILE_DIALOG_ANSWERS), boxes and
// sounds go to logs. The profile (in the user's options) names captures "Shot", as 8-bit
// grey BMP files, and the action is "save".
#include "TestPaths.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"
#include "tests/app/ProgramWorld.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/ShellCommand.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include "tests/fixtures/pattern-window/PatternPixel.h"
#include "tests/support/Xclip.h"

#include <optional>

namespace
{
using namespace snaptest;
using snap::test::ReadLines;
using snap::test::Succeeds;

constexpr int kLeft = 0, kTop = 0, kWidth = 300, kHeight = 200;

unsigned long Rgb(const CxImage& image, long x, long y)
{
    const RGBQUAD c = image.GetPixelColor(x, long(image.GetHeight()) - 1 - y, false);
    return (unsigned long)c.rgbRed << 16 | (unsigned long)c.rgbGreen << 8 | c.rgbBlue;
}

class CaptureProgram : public ProgramWorld
{
protected:
    CaptureProgram() : ProgramWorld("capture") {}

    void SetUp() override
    {
        ProgramWorld::SetUp();
        Answers(std::vector<std::string>(4, (m_root / "pictures").string()));
        WriteOptions(
            [](std::string& text)
            {
                SetCaptureAction(text, 0);
                Replace(text, "Name=\"FileNameTemplatePrefix\" Value=\"Capture\"",
                        "Name=\"FileNameTemplatePrefix\" Value=\"Shot\"");
                Replace(text, "<TargetType Name=\"TargetType\" Value=\"png\">",
                        "<TargetType Name=\"TargetType\" Value=\"bmp\">");
                Replace(text, "<ColorDepth Name=\"ColorDepth\" Value=\"24\">",
                        "<ColorDepth Name=\"ColorDepth\" Value=\"2\">");
            });

        StartOther({SNAP_PATTERN_WINDOW, std::to_string(kLeft), std::to_string(kTop), std::to_string(kWidth),
                    std::to_string(kHeight)});
        ASSERT_EQ(m_other->ReadLine(), "ready");
    }

    // The collection as the program left it at its end.
    std::unique_ptr<CImageCache> EndProgram()
    {
        ProgramWorld::EndProgram();
        auto collection = std::make_unique<CImageCache>();
        collection->Load();
        return collection;
    }

    // The rubber band of a capture key is up (open) or gone: it is the program's one visible
    // window without a title.
    void WaitForBand(bool open) const
    {
        const pid_t pid = m_program->Pid();
        ASSERT_TRUE(WaitFor([&] { return WindowOf(pid, "").empty() != open; }, kStateWaitMs))
            << (open ? "the rubber band opens" : "the rubber band closes");
    }

    std::vector<fs::path> Pictures() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_root / "pictures"))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    bool WaitForPictures(size_t count, int milliseconds) const
    {
        for (int waited = 0; waited <= milliseconds; waited += 50)
        {
            if (Pictures().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Each a step of its own, as a hand moves.
    static void Steps(const std::vector<std::string>& steps)
    {
        for (const std::string& step : steps)
        {
            ASSERT_TRUE(Succeeds("xdotool " + step)) << step;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    static void Screenshot(const std::string& name) { SaveRootScreenshot(name); }
};
} // namespace

TEST_F(CaptureProgram, PrintTakesTheWholeScreenIntoTheCollectionAndTheProfilesFile)
{
    StartProgramWithKeys();
    ASSERT_TRUE(Succeeds("xdotool key Print"));
    ASSERT_TRUE(WaitForPictures(1, kStateWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Screenshot("capture-full-screen-after");

    const std::vector<fs::path> files = Pictures();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("Shot", 0), 0u) << files[0];
    EXPECT_EQ(files[0].extension(), ".bmp");
    CxImage file;
    ASSERT_TRUE(file.Load(snap::WideFromUtf8(files[0].string()).c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(file.GetBpp(), 8u);
    EXPECT_TRUE(file.IsGrayScale());
    EXPECT_EQ(ReadLines(m_root / "sounds.log"), std::vector<std::string>{"TAKE_PHOTO_WAV"});
    EXPECT_EQ(ReadLines(m_root / "dialogs.log").size(), 1u);
    EXPECT_TRUE(ReadLines(m_root / "boxes.log").empty());

    const std::unique_ptr<CImageCache> collection = EndProgram();
    ASSERT_EQ(collection->GetItems().size(), 1u);
    CImageItem* item = collection->GetItems()[0];
    EXPECT_EQ(item->GetCaptureMode(), 132);
    CxImage* image = item->LoadImage();
    ASSERT_TRUE(image->IsValid());
    EXPECT_EQ(image->GetWidth(), file.GetWidth());
    EXPECT_EQ(image->GetBpp(), 24u) << "the collection keeps the capture as it was taken";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{123, 45}, std::pair{299, 199}})
        EXPECT_EQ(Rgb(*image, kLeft + x, kTop + y), snaptest::PatternPixel(x, y)) << x << "," << y;
    item->ReleaseImage();
}

// Each move is its own xdotool process, made while the program may still paint the band of
// the move before: the last move of the drag must reach the band all the same.
TEST_F(CaptureProgram, RegionKeyDragsTheRectangleEitherWay)
{
    StartProgramWithKeys();
    const auto waitForBand = [this] { WaitForBand(true); };
    const std::vector<std::string> drags[] = {
        {"mousemove 10 10", "mousedown 1", "mousemove 60 30", "mousemove 110 60", "mouseup 1"},
        {"mousemove 110 60", "mousedown 1", "mousemove 60 30", "mousemove 10 10", "mouseup 1"}};
    size_t count = 0;
    for (const auto& drag : drags)
    {
        ASSERT_TRUE(Succeeds("xdotool key ctrl+Print"));
        waitForBand();
        Steps(drag);
        ASSERT_TRUE(WaitForPictures(++count, kStateWaitMs));
        WaitForBand(false);
    }
    EXPECT_EQ(ReadLines(m_root / "sounds.log"),
              (std::vector<std::string>{"TAKE_PHOTO_WAV", "TAKE_PHOTO_WAV"}));
    for (const fs::path& file : Pictures())
    {
        EXPECT_EQ(file.filename().string().rfind("Shot", 0), 0u) << file;
        EXPECT_EQ(file.extension(), ".bmp");
        CxImage written;
        ASSERT_TRUE(written.Load(snap::WideFromUtf8(file.string()).c_str(), CXIMAGE_FORMAT_BMP));
        EXPECT_EQ(written.GetWidth(), 100u);
        EXPECT_EQ(written.GetHeight(), 50u);
        EXPECT_TRUE(written.IsGrayScale());
    }
    const std::unique_ptr<CImageCache> collection = EndProgram();
    ASSERT_EQ(collection->GetItems().size(), 2u);
    for (CImageItem* item : collection->GetItems())
    {
        EXPECT_EQ(item->GetCaptureMode(), 135);
        CxImage* image = item->LoadImage();
        ASSERT_EQ(image->GetWidth(), 100u);
        ASSERT_EQ(image->GetHeight(), 50u);
        size_t differing = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                differing += Rgb(*image, x, y) != snaptest::PatternPixel(10 + x, 10 + y);
        EXPECT_EQ(differing, 0u);
        item->ReleaseImage();
    }
}

// The key pressed again while the band is open is refused (the running selection goes on);
// a click without a drag, Esc and a right click during a drag each cancel: no item, file,
// sound or dialog. One drag afterwards still captures, with the rectangle mode.
TEST_F(CaptureProgram, RegionKeyCancelsAddNothingAndASecondKeyIsRefused)
{
    StartProgramWithKeys();
    const auto waitForBand = [this] { WaitForBand(true); };
    ASSERT_TRUE(Succeeds("xdotool key ctrl+Print"));
    waitForBand();
    ASSERT_TRUE(Succeeds("xdotool key ctrl+Print"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screenshot("capture-rubber-band-open");
    for (const char* cancel : {"mousemove 200 150 click 1", "key Escape",
                               "mousemove 20 20 mousedown 1 mousemove 80 80 click 3 mouseup 1"})
    {
        if (std::string(cancel) != "mousemove 200 150 click 1")
        {
            ASSERT_TRUE(Succeeds("xdotool key ctrl+Print"));
            waitForBand();
        }
        ASSERT_TRUE(Succeeds(std::string("xdotool ") + cancel)) << cancel;
        WaitForBand(false);
    }
    EXPECT_TRUE(Pictures().empty());
    EXPECT_TRUE(ReadLines(m_root / "sounds.log").empty());
    EXPECT_TRUE(ReadLines(m_root / "dialogs.log").empty());
    EXPECT_TRUE(ReadLines(m_root / "boxes.log").empty());

    ASSERT_TRUE(Succeeds("xdotool key ctrl+Print"));
    waitForBand();
    Steps({"mousemove 10 10", "mousedown 1", "mousemove 60 30", "mousemove 110 60", "mouseup 1"});
    ASSERT_TRUE(WaitForPictures(1, kStateWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ReadLines(m_root / "sounds.log").size(), 1u);
    const std::unique_ptr<CImageCache> collection = EndProgram();
    ASSERT_EQ(collection->GetItems().size(), 1u);
    EXPECT_EQ(collection->GetItems()[0]->GetCaptureMode(), 135);
}

// The toolbar's keys in the real program, on a full-screen and a rectangle capture: Ctrl+C
// hands the current capture to another program, Delete asks about one capture (the box log
// answers Yes) and removes it, Ctrl+S runs the reduce dialog (Return is its OK) and saves the
// capture that is current then under its own profile; the hot keys work again afterwards.
TEST_F(CaptureProgram, ToolbarKeysCopyDeleteAndSaveTheCaptures)
{
    StartProgramWithKeys();
    ASSERT_TRUE(Succeeds("xdotool key Print"));
    ASSERT_TRUE(WaitForPictures(1, kStateWaitMs));
    ASSERT_TRUE(Succeeds("xdotool key ctrl+Print"));
    WaitForBand(true);
    Steps({"mousemove 10 10", "mousedown 1", "mousemove 60 30", "mousemove 110 60", "mouseup 1"});
    ASSERT_TRUE(WaitForPictures(2, kStateWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    const std::string toolbar = "xdotool search --sync --onlyvisible --pid " +
                                std::to_string(m_program->Pid()) + " --name '^Snapcrest$' | tail -n1";
    ASSERT_TRUE(Succeeds("xdotool key ctrl+shift+t"));
    ASSERT_TRUE(Succeeds("timeout 120 " + toolbar + " >/dev/null"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Screenshot("program-toolbar-two-captures");

    ASSERT_TRUE(Succeeds("xdotool key ctrl+c"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::optional<std::string> png = snaptest::PasteTarget("image/png");
    ASSERT_TRUE(png) << "Ctrl+C put the capture on the clipboard";
    CxImage copied;
    ASSERT_TRUE(
        copied.Decode(reinterpret_cast<const BYTE*>(png->data()), DWORD(png->size()), CXIMAGE_FORMAT_PNG));
    ASSERT_EQ(copied.GetWidth(), 100u) << "the rectangle capture is the current one";
    ASSERT_EQ(copied.GetHeight(), 50u);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{57, 21}, std::pair{99, 49}})
        EXPECT_EQ(Rgb(copied, x, y), snaptest::PatternPixel(10 + x, 10 + y)) << x << "," << y;

    ASSERT_TRUE(Succeeds("xdotool key Delete"));
    WaitFor([&] { return !ReadLines(m_root / "boxes.log").empty(); }, kStateWaitMs);
    EXPECT_EQ(ReadLines(m_root / "boxes.log"),
              std::vector<std::string>{"Are you sure you want to delete 1 item(s)"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ASSERT_TRUE(Succeeds("xdotool key ctrl+s"));
    ASSERT_TRUE(
        Succeeds("timeout 120 xdotool search --sync --onlyvisible --name '^Reduce images$' >/dev/null"))
        << "Ctrl+S shows the reduce dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screenshot("program-reduce-images-dialog");
    ASSERT_TRUE(Succeeds("w=$(xdotool search --onlyvisible --name '^Reduce images$' | head -n1); "
                         "xdotool windowactivate --sync \"$w\"; xdotool key Return"));
    ASSERT_TRUE(WaitForPictures(3, kStateWaitMs)) << "the full-screen capture saved";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    // The hot keys are back: one more full-screen capture.
    ASSERT_TRUE(Succeeds("xdotool key Print"));
    ASSERT_TRUE(WaitForPictures(4, kStateWaitMs)) << "the hot keys came back after the dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const std::unique_ptr<CImageCache> collection = EndProgram();
    const std::vector<fs::path> files = Pictures();
    EXPECT_EQ(files.size(), 4u);
    for (const fs::path& file : files)
        EXPECT_EQ(file.filename().string().rfind("Shot", 0), 0u) << file;
    ASSERT_EQ(collection->GetItems().size(), 2u);
    EXPECT_EQ(collection->GetItems()[0]->GetCaptureMode(), 132);
    EXPECT_EQ(collection->GetItems()[1]->GetCaptureMode(), 132);
}

// The save folder chosen through "<Browse>" in the options dialog (Standard profile, which the
// full-screen profile follows) is where the next full-screen capture goes: the folder dialog
// of the save starts there, and taken as it starts, the file lands there. The folder is the
// saved value of the profile.
TEST_F(CaptureProgram, TheFolderChosenInTheOptionsIsWhereTheFullScreenKeySaves)
{
    const fs::path chosen = m_root / "chosen";
    fs::create_directories(chosen);
    Answers({chosen.string(), chosen.string()});
    StartProgramWithKeys();
    const pid_t pid = m_program->Pid();
    ASSERT_TRUE(PostMessageW(FindWindowW(nullptr, L"SnapcrestShellIconWND"), WM_COMMAND, 139, 0));
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = WindowOf(pid, "Options")).empty(); }, kStateWaitMs))
        << "the options dialog shows";
    // The next page ("Image capture") has its first field, the target folder, focused; the
    // entry after "<Recent folder>" is "<Browse...>".
    ASSERT_TRUE(Succeeds("xdotool windowactivate --sync " + dialog + " key ctrl+Next"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Succeeds("xdotool windowactivate --sync " + dialog + " key Down"));
    ASSERT_TRUE(WaitFor([&] { return ReadLines(m_root / "dialogs.log").size() == 1; }, kStateWaitMs))
        << "the folder browser was asked for";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screenshot("program-options-target-folder");
    PressKeyIn("Options");

    ASSERT_TRUE(Succeeds("xdotool key Print"));
    ASSERT_TRUE(WaitFor([&] { return ReadLines(m_root / "dialogs.log").size() == 2; }, kStateWaitMs));
    EXPECT_EQ(ReadLines(m_root / "dialogs.log")[1], "folder " + chosen.string()) << "the save starts there";
    // The file is written beside its name and renamed over it: only the renamed one counts.
    const auto saved = [&]
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(chosen))
            if (!entry.path().filename().string().starts_with("."))
                names.push_back(entry.path().filename().string());
        return names;
    };
    ASSERT_TRUE(WaitFor([&] { return !saved().empty(); }, kStateWaitMs)) << "the capture was saved there";
    for (const std::string& name : saved())
        EXPECT_EQ(name.rfind("Shot", 0), 0u) << name;
    EXPECT_TRUE(fs::is_empty(m_root / "pictures"));
    EndProgram();
    const std::string options =
        snap::test::ReadFile((m_root / "config/VarnelDocuments/Snapcrest/options.xml").string());
    EXPECT_NE(options.find("<TargetFolder Name=\"TargetFolder\" Value=\"" + chosen.string() + "/\">"),
              std::string::npos);
}

// Twenty colour picks after a capture of every other kind, each its own key and click on the
// pattern window: each puts the colour's text on the clipboard and adds its colour item.
TEST_F(CaptureProgram, EveryColourPickAfterTheOtherCapturesGivesItsTextAndItem)
{
    StartProgramWithKeys();
    ASSERT_TRUE(Succeeds("xdotool key Print"));
    ASSERT_TRUE(WaitForPictures(1, kStateWaitMs));
    ASSERT_TRUE(Succeeds("xdotool key ctrl+Print"));
    WaitForBand(true);
    Steps({"mousemove 10 10", "mousedown 1", "mousemove 60 30", "mousemove 110 60", "mouseup 1"});
    ASSERT_TRUE(WaitForPictures(2, kStateWaitMs));
    WaitForBand(false);
    Steps({"mousemove 150 100"});
    ASSERT_TRUE(Succeeds("xdotool key alt+Print"));
    WaitForBand(true);
    Steps({"click 1"});
    ASSERT_TRUE(WaitForPictures(3, kStateWaitMs)) << "the window capture";
    WaitForBand(false);
    ASSERT_TRUE(Succeeds("xdotool key ctrl+shift+r"));
    WaitForBand(true);
    Steps({"key Escape"});
    WaitForBand(false);

    std::vector<unsigned long> picked;
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE("pick " + std::to_string(i + 1));
        // A pixel of its own colour for each pick.
        const int x = 20 + 13 * i, y = 15 + 7 * i;
        const unsigned long colour = snaptest::PatternPixel(x, y);
        char text[8];
        std::snprintf(text, sizeof text, "#%06lX", colour);
        Steps({"mousemove " + std::to_string(kLeft + x) + " " + std::to_string(kTop + y)});
        ASSERT_TRUE(Succeeds("xdotool key ctrl+shift+c"));
        WaitForBand(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (i == 19)
            Screenshot("capture-colour-pick-twentieth");
        Steps({"click 1"});
        WaitForBand(false);
        EXPECT_TRUE(
            WaitFor([&] { return snaptest::PasteTarget("UTF8_STRING") == std::string(text); }, kStateWaitMs))
            << "the clipboard holds " << text;
        picked.push_back(colour);
    }
    EXPECT_TRUE(ReadLines(m_root / "boxes.log").empty());

    const std::unique_ptr<CImageCache> collection = EndProgram();
    std::vector<unsigned long> items;
    for (CImageItem* item : collection->GetItems())
        if (const auto* colourItem = dynamic_cast<const CColorItem*>(item))
        {
            const COLORREF c = colourItem->GetColor();
            items.push_back((unsigned long)GetRValue(c) << 16 | (unsigned long)GetGValue(c) << 8 |
                            GetBValue(c));
        }
    EXPECT_EQ(items, picked);
    EXPECT_EQ(collection->GetItems().size(), 3u + picked.size());
}
