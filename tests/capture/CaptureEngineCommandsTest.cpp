// The capture engine's commands without a selection window: the border, the shutter sound,
// the colour dialog's road into the collection.
#include "TestPaths.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/CaptureWindows.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"

#include "framework/ColorOrder.h"

#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestApp.h"
#include "tests/support/ToolBarStub.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/sound/Sound.h"

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;

namespace
{
// Takes the place of the colour dialog: a test sets the answer and the chosen colour beforehand
// and afterwards reads which colours the engine passed in.
class FakeToolBar : public snaptest::ToolBarStub
{
public:
    int ShowColourDialog(COLORREF& colour) override
    {
        // Recorded first, because colour is both input and output and may be overwritten on the
        // next lines. Only the answer 5100 writes chosen back; with any other the caller's colour
        // stays as it was.
        shown.push_back(colour);
        if (answer == 5100)
            colour = chosen;
        return answer;
    }

    std::vector<COLORREF> shown;
    // The default leaves the colour alone, so a test that sets nothing plays a cancelled dialog.
    int answer = 5101;
    COLORREF chosen = 0;
};

class CaptureCommandTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
        m_app = std::make_unique<CTestApp>(L"Snapcrest");
        m_options = new CCaptureToolOptions(true);
        // The app takes the options over; m_options remains as a plain pointer for the tests, and
        // the fixture never deletes it.
        m_app->TakeOptions(m_options);
        // Kept as a member so that TearDown can remove the folder after the collection is gone.
        m_folder = fs::path(GetCaptureDataFolder().str());
        ASSERT_FALSE(m_folder.empty());
        m_collection = std::make_unique<CImageCache>(m_options);
        // Both handlers capture this, so they must be removed before the fixture dies. They record
        // each request for the tests to check, and the message box is answered with IDOK at once,
        // so no test waits for a person.
        snap::SetSoundHook(
            [this](const snap::SoundRequest& sound)
            {
                m_sounds.push_back(sound);
                return TRUE;
            });
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& box)
            {
                m_boxes.push_back(box);
                return IDOK;
            });
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: first the handlers that point into this fixture, then
        // the collection, then the folder it worked with, and last the app, which took the options
        // the collection was built with.
        snap::SetMessageBoxHandler(nullptr);
        snap::SetSoundHook(nullptr);
        m_collection.reset();
        fs::remove_all(m_folder);
        m_app.reset();
        OptionsFolders::TearDown();
    }

    void SetDefaultProfile(const wchar_t* item, const wchar_t* value)
    {
        // The item name becomes the last step of the path, so "BorderWeight" addresses that
        // element of the default profile.
        const std::wstring path = std::wstring(L"//Profiles/Profile[@Name='DefaultProfile']/") + item;
        m_options->SetValue(path.c_str(), _variant_t(value));
    }
    void SetColorCapture(const wchar_t* value)
    {
        m_options->SetValue(L"//ToolOptions/HidedSection/ColorCapture", _variant_t(value));
    }

    std::unique_ptr<CTestApp> m_app;
    CCaptureToolOptions* m_options = nullptr;
    fs::path m_folder;
    std::unique_ptr<CImageCache> m_collection;
    std::vector<snap::SoundRequest> m_sounds;
    std::vector<snap::MessageBoxRequest> m_boxes;
};

// Gives neighbouring pixels different values. RGBQUAD lists blue, green, red, then alpha, so the
// pixel at x 2, y 3 holds 12, 23, 6 and 132. The alpha is stored only when the image was given an
// alpha channel.
CxImage Pattern(DWORD width, DWORD height, bool alpha)
{
    CxImage image;
    image.Create(width, height, 24);
    if (alpha)
        image.AlphaCreate();
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
            image.SetPixelColor(long(x), long(y),
                                RGBQUAD{BYTE(10 + x), BYTE(20 + y), BYTE(x * y), BYTE(100 + x + 10 * y)},
                                alpha);
    return image;
}
} // namespace

TEST(AddBorderTest, TheBandFramesTheUnchangedCapture)
{
    for (bool alpha : {false, true})
    {
        SCOPED_TRACE(alpha ? "with alpha" : "opaque");
        const CxImage source = Pattern(5, 4, alpha);
        const COLORREF colour = RGB(200, 30, 60);
        // Two pixels on every side turn 5 x 4 into 9 x 8.
        const CxImage bordered = CCaptureEngine::AddBorder(source, 2, colour);
        ASSERT_EQ(bordered.GetWidth(), 9u);
        ASSERT_EQ(bordered.GetHeight(), 8u);
        EXPECT_EQ(bordered.GetBpp(), 24u);
        for (long y = 0; y < 8; ++y)
            for (long x = 0; x < 9; ++x)
            {
                const RGBQUAD got = bordered.GetPixelColor(x, y, alpha);
                // The capture fills columns 2 to 6 and rows 2 to 5; everything around it is band.
                // Position (2, 2) has to equal (0, 0) of the source, hence the shift by 2 below.
                const bool band = x < 2 || x >= 7 || y < 2 || y >= 6;
                // RGBQUAD starts with blue, so RGB(200, 30, 60) appears as 60, 30, 200. With an
                // alpha channel the band has to be fully opaque; 255 never occurs in the pattern's
                // own alpha at this size, so the two cannot be confused.
                const RGBQUAD want = band ? RGBQUAD{60, 30, 200, BYTE(alpha ? 255 : 0)}
                                          : source.GetPixelColor(x - 2, y - 2, alpha);
                // RGBQUAD has no comparison operator, so its members are compared as tuples.
                EXPECT_EQ(std::make_tuple(got.rgbBlue, got.rgbGreen, got.rgbRed, got.rgbReserved),
                          std::make_tuple(want.rgbBlue, want.rgbGreen, want.rgbRed, want.rgbReserved))
                    << x << "," << y;
            }
    }
}

TEST(CropFromSnapshotTest, TheRectangleOfTheSnapshotWithItsResolution)
{
    CxImage snapshot = Pattern(20, 10, false);
    // Two different values, so that swapped or merged resolutions would show.
    snapshot.SetXDPI(120);
    snapshot.SetYDPI(144);
    CxImage out;
    ASSERT_EQ(CCaptureEngine::CropFromSnapshot(3, 2, 6, 5, snapshot, out), 1);
    ASSERT_EQ(out.GetWidth(), 6u);
    ASSERT_EQ(out.GetHeight(), 5u);
    EXPECT_EQ(out.GetXDPI(), 120);
    EXPECT_EQ(out.GetYDPI(), 144);
    // (3, 2) from the top is stored row 10 - 1 - 2 of the snapshot, row 4 of the cut.
    for (long y = 0; y < 5; ++y)
        for (long x = 0; x < 6; ++x)
        {
            const RGBQUAD a = out.GetPixelColor(x, 4 - y, false);
            const RGBQUAD b = snapshot.GetPixelColor(3 + x, 10 - 1 - (2 + y), false);
            EXPECT_EQ(std::make_tuple(a.rgbBlue, a.rgbGreen, a.rgbRed),
                      std::make_tuple(b.rgbBlue, b.rgbGreen, b.rgbRed));
        }
    // An empty or negative size has to be refused with 0, whichever of the two sides is at fault.
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}})
        EXPECT_EQ(CCaptureEngine::CropFromSnapshot(0, 0, w, h, snapshot, out), 0) << w << "x" << h;
}

TEST(CropFromSnapshotTest, ThirtyTwoBitSnapshotsGiveTheirColoursInPaddedRows)
{
    // The screen's snapshot has four bytes a pixel; the cut's rows of three are padded to
    // four bytes, so odd widths show a copy that runs into the padding or the next row.
    CxImage snapshot;
    ASSERT_TRUE(snapshot.Create(23, 6, 32));
    for (DWORD y = 0; y < 6; ++y)
        for (DWORD x = 0; x < 23; ++x)
            snapshot.SetPixelColor(long(x), long(y),
                                   RGBQUAD{BYTE(1 + x), BYTE(40 + 7 * y), BYTE(x * y + 3), 99});
    // Widths 1 to 9 go through every padding case at least twice: width 1 needs one byte after its
    // 3, width 2 needs two after 6, width 3 three after 9 and width 4 none after 12. The furthest
    // column read is 11, well inside the 23.
    for (int width = 1; width <= 9; ++width)
        for (int left = 0; left <= 3; ++left)
        {
            SCOPED_TRACE(testing::Message() << "width " << width << " from " << left);
            CxImage out;
            ASSERT_EQ(CCaptureEngine::CropFromSnapshot(left, 1, width, 4, snapshot, out), 1);
            ASSERT_EQ(out.GetBpp(), 24u);
            for (long y = 0; y < 4; ++y)
                for (long x = 0; x < width; ++x)
                {
                    const RGBQUAD a = out.GetPixelColor(x, 3 - y, false);
                    // The cut starts one row below the top. Its top row is stored as row 3 and has
                    // to match stored row 4 of the snapshot, 6 - 1 - 1. The fourth byte, 99, is
                    // not compared, as the cut has no place for it.
                    const RGBQUAD b = snapshot.GetPixelColor(left + x, 6 - 1 - (1 + y), false);
                    ASSERT_EQ(std::make_tuple(a.rgbBlue, a.rgbGreen, a.rgbRed),
                              std::make_tuple(b.rgbBlue, b.rgbGreen, b.rgbRed))
                        << x << "," << y;
                }
        }
}

TEST_F(CaptureCommandTest, ShutterSoundOnlyForExactlyOne)
{
    CCaptureEngine engine(m_options, m_collection.get());
    // The option is matched as text, not read as a number or a truth value: "01" and " 1" would
    // both convert to 1, yet must stay silent.
    const struct
    {
        const wchar_t* value;
        bool plays;
    } cases[] = {{L"1", true}, {L"0", false}, {L"true", false}, {L"01", false}, {L" 1", false}, {L"", false}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(m_options->SetProgramOption(L"PlaySound", c.value, false));
        // Cleared for each case, so that the count below belongs to this call alone.
        m_sounds.clear();
        engine.PlayShutterSound();
        // An assertion rather than an expectation, because the lines below index the first sound.
        ASSERT_EQ(m_sounds.size(), c.plays ? 1u : 0u) << snap::Utf8FromWide(c.value);
        if (c.plays)
        {
            EXPECT_EQ(m_sounds[0].name, L"TAKE_PHOTO_WAV");
            EXPECT_EQ(m_sounds[0].flags, SND_RESOURCE | SND_ASYNC);
        }
    }
}

TEST_F(CaptureCommandTest, BorderOfTheProfileAndTheSoundEitherWay)
{
    // Built once, before the profile is changed, so DrawBorder has to read the weight and the
    // colour at each call.
    CCaptureEngine engine(m_options, m_collection.get());
    // The second number is the growth on each side: weight 3 turns 10 x 6 into 16 x 12, while zero
    // and negative weights leave the size alone.
    for (const auto& [weight, grows] : {std::pair{L"0", 0}, std::pair{L"-3", 0}, std::pair{L"3", 3}})
    {
        SetDefaultProfile(L"BorderWeight", weight);
        SetDefaultProfile(L"BorderColor", L"65280"); // RGB(0, 255, 0)
        m_sounds.clear();
        CxImage image = Pattern(10, 6, false);
        EXPECT_EQ(engine.DrawBorder(image), 1);
        EXPECT_EQ(image.GetWidth(), 10u + 2 * grows) << snap::Utf8FromWide(weight);
        EXPECT_EQ(image.GetHeight(), 6u + 2 * grows);
        EXPECT_EQ(m_sounds.size(), 1u) << "the shutter sounds with or without a border";
        if (grows)
        {
            // Position (0, 0) lies in the band whichever end the rows are counted from.
            const RGBQUAD corner = image.GetPixelColor(0, 0, false);
            EXPECT_EQ(std::make_tuple(corner.rgbRed, corner.rgbGreen, corner.rgbBlue),
                      std::make_tuple(0, 255, 0));
        }
    }
}

TEST_F(CaptureCommandTest, ColourDialogStartsFromTheCurrentColourAndAddsTheChoice)
{
    SetColorCapture(L"1");
    // Declared before the engine, which gets its address, so that it outlives the engine.
    FakeToolBar toolbar;
    CCaptureEngine engine(m_options, m_collection.get(), &toolbar);

    // Nothing current: pure blue. Cancel adds nothing.
    EXPECT_FALSE(engine.CaptureColorCommand());
    ASSERT_EQ(toolbar.shown.size(), 1u);
    EXPECT_EQ(toolbar.shown[0], RGB(0, 0, 255));
    EXPECT_TRUE(m_collection->GetItems().empty());

    toolbar.answer = 5100;
    toolbar.chosen = RGB(0x12, 0x34, 0x56);
    // The new item takes its capture mode from this runtime value, which is checked on the item
    // below.
    m_options->SetRuntimeValue(L"CaptureMode", _variant_t(143, VT_I4));
    ASSERT_TRUE(engine.CaptureColorCommand());
    ASSERT_EQ(m_collection->GetItems().size(), 1u);
    auto* item = dynamic_cast<CColorItem*>(m_collection->GetItems()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetColor(), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(item->GetCaptureMode(), 143);

    // The current colour item is where the next dialog starts.
    toolbar.answer = 5101;
    EXPECT_FALSE(engine.CaptureColorCommand());
    EXPECT_EQ(toolbar.shown.back(), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(m_collection->GetItems().size(), 1u);
    EXPECT_TRUE(m_sounds.empty()) << "the dialog path has no shutter";

    // With this value no dialog opens and the command fails. The count stays at the three dialogs
    // shown before: the first cancel, the choice and the second cancel.
    SetColorCapture(L"7");
    EXPECT_FALSE(engine.CaptureColorCommand());
    EXPECT_EQ(toolbar.shown.size(), 3u);
}
