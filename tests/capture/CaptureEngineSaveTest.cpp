// The after-capture steps of the capture engine: colour depth, file names, the dialogs and
// writing, with the dialogs and boxes answered through their test seams.
#include "TestPaths.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/CxImageEx.h"

#include "tests/framework/OptionsFolders.h"

#include "framework/FolderInfo.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using snap::FileDialogKind;
using snap::FileDialogRequest;

namespace
{
// Each channel follows its own formula, so the picture is coloured and a swapped or shifted pixel
// shows. RGBQUAD lists blue first: x * 7 goes to blue, y * 3 to green and x ^ y to red, so pixel
// (7, 5) has blue 49, green 15, red 2. The cast to BYTE wraps large products: x = 37 gives 259,
// stored as 3.
CxImage Pattern(DWORD width, DWORD height)
{
    CxImage image;
    image.Create(width, height, 24);
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
            image.SetPixelColor(
                static_cast<long>(x), static_cast<long>(y),
                RGBQUAD{static_cast<BYTE>(x * 7), static_cast<BYTE>(y * 3), static_cast<BYTE>(x ^ y), 0});
    return image;
}

std::wstring W(const fs::path& path)
{
    return snap::WideFromUtf8(path.string());
}

// Gives every test its own options and an empty pictures folder, and answers both kinds of dialog
// from memory. A test queues its answers in m_answers, runs the engine, then reads m_dialogs and
// m_boxes to see what was asked and in which order. The engine is a local of each test, so it is
// gone before TearDown frees the options it was given.
class CaptureSaveTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
        m_options = std::make_unique<CCaptureToolOptions>(true);
        m_pictures = m_root / "pictures";
        fs::create_directories(m_pictures);
        // Every box is recorded and answered OK at once, so m_boxes.size() counts the messages the
        // user would have seen.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& box)
            {
                m_boxes.push_back(box);
                return IDOK;
            });
        snap::SetFileDialogHandler(
            [this](const FileDialogRequest& request, std::wstring& answer)
            {
                m_dialogs.push_back(request);
                // A queue that has run out means Cancel. The engine asks again after a failed
                // write, so a test with too few answers ends here instead of looping.
                if (m_answers.empty())
                    return snap::kDialogCancel;
                answer = m_answers.front();
                m_answers.pop_front();
                // An empty string in the queue is a deliberate Cancel, which lets a test place it
                // after other answers.
                return answer.empty() ? snap::kDialogCancel : snap::kDialogOk;
            });
    }
    void TearDown() override
    {
        // Both handlers capture this, so they have to go before the fixture does; a later dialog
        // would otherwise call into a destroyed object.
        snap::SetFileDialogHandler(nullptr);
        snap::SetMessageBoxHandler(nullptr);
        m_options.reset();
        OptionsFolders::TearDown();
    }

    // Writes to DefaultProfile, the one the engine uses in these tests, where no capture command
    // has run. The value is read back through GetProfileItem, so a misspelt item fails here and
    // not as a puzzling result later. A failed ASSERT leaves only this helper; the calling test
    // carries on.
    void SetProfile(const wchar_t* item, const wchar_t* value)
    {
        const std::wstring path = std::wstring(L"//Profiles/Profile[@Name='DefaultProfile']/") + item;
        m_options->SetValue(path.c_str(), _variant_t(value));
        ASSERT_EQ(OptionText(m_options->GetProfileItem(L"DefaultProfile", item, false)), CString(value));
    }
    void SetHidden(const wchar_t* name, const wchar_t* value)
    {
        const std::wstring path = std::wstring(L"//ToolOptions/HidedSection/") + name;
        m_options->SetValue(path.c_str(), _variant_t(value));
    }
    // The folder is stored with a trailing slash, so the tests compare it with the folder name
    // plus "/".
    CString RecentPath()
    {
        return OptionText(m_options->GetValue(L"//ToolOptions/HidedSection/RecentPath", false));
    }

    std::unique_ptr<CCaptureToolOptions> m_options;
    fs::path m_pictures;
    // Taken from the front, one for each file dialog, whether it asks for a folder or a file name.
    std::deque<std::wstring> m_answers;
    std::vector<FileDialogRequest> m_dialogs;
    std::vector<snap::MessageBoxRequest> m_boxes;
};
} // namespace

TEST(ColorDepthTest, EachTextConvertsAndOthersLeaveTheImageAlone)
{
    // The text has to match exactly: "24 bits per pixel color" with a small c and the bare "24"
    // both leave an 8-bit picture at 8 bits.
    const struct
    {
        const wchar_t* depth;
        DWORD from;
        DWORD to;
        bool grey; // black and white are greys too
    } cases[] = {
        {L"1 bit per pixel Monochrome", 24, 1, true},
        {L"8 bits per pixel Grayscale", 24, 8, true},
        {L"8 bits per pixel Color", 24, 8, false},
        {L"8 bits per pixel Color", 1, 8, true},
        {L"16 bits per pixel Color", 24, 16, false},
        {L"16 bits per pixel Color", 8, 16, false},
        {L"24 bits per pixel Color", 24, 24, false},
        {L"24 bits per pixel Color", 8, 24, false},
        {L"24 bits per pixel color", 8, 8, false},
        {L"24", 8, 8, false},
        {L"", 24, 24, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(snap::Utf8FromWide(c.depth) + " from " + std::to_string(c.from));
        CxImage image = Pattern(12, 9);
        // Pattern always makes 24 bits, so the rows that start lower are reduced first.
        if (c.from < 24)
        {
            ASSERT_TRUE(image.DecreaseBpp(c.from, false));
        }
        // ApplyColorDepth works in place, so the comparison below needs a copy taken beforehand.
        const CxImage before = image;
        snap::ApplyColorDepth(image, c.depth);
        EXPECT_EQ(image.GetBpp(), c.to);
        EXPECT_EQ(image.IsGrayScale(), c.grey);
        EXPECT_EQ(image.GetWidth(), 12u);
        // An equal depth alone would not show that the picture was untouched, as it could have
        // been converted and come back altered; hence the comparison of the whole bitmap, byte for
        // byte.
        if (c.to == c.from)
        {
            EXPECT_EQ(std::memcmp(image.GetDIB(), before.GetDIB(), before.GetSize()), 0) << "left alone";
        }
    }
}

TEST(FilterIndexTest, CountsThePairsBeforeTheExtension)
{
    const wchar_t* filter = L"PNG files (*.png)|*.png|JPEG (*.jpg)|*.jpg|GIF|*.gif||";
    // The rows fit one rule: find the extension, without its dot and in any case, at its first
    // place in the filter and count the "|" before it. An even count is halved, an odd one gives
    // -1. In "JPEG|*.jpg|PNG|*.png||" the first match for png is the description "PNG", after two
    // bars, so the index is 1. In "Pictures|*.bmp;*.png|..." it is in the pattern, after one bar,
    // so the answer is -1.
    const struct
    {
        const wchar_t* filter;
        const wchar_t* path;
        int index;
    } cases[] = {
        {filter, L"/p/Capture1.png", 0},
        {filter, L"/p/Capture1.JPG", 1}, // found in the description "(*.jpg)": after two "|"
        {L"JPEG|*.jpg|PNG|*.png||", L"/p/a.png", 1},
        {L"Pictures|*.bmp;*.png|Other|*.*||", L"/p/a.png", -1}, // inside a pattern: one "|" before
        {L"|*.png|x|*.jpg", L"/p/a.jpg", 1},                    // the first character is not counted
        {L"*.png|x", L"/p/a.png", 0},
        {filter, L"/p/a.tif", -1},
        {filter, L"/p/noextension", -1},
        {L"All files (*.*)|*.*||", L"/p/a.png", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snap::FilterIndexForPath(c.filter, c.path), c.index)
            << snap::Utf8FromWide(c.filter) << " " << snap::Utf8FromWide(c.path);
}

TEST_F(CaptureSaveTest, ColourDepthComesFromTheProfileOfTheCapture)
{
    // The profile holds a short code, not the long text that ApplyColorDepth matches, so
    // ReduceColorDepth has to translate it before converting.
    SetProfile(L"ColorDepth", L"8");
    CCaptureEngine engine(m_options.get());
    CxImage image = Pattern(10, 10);
    engine.ReduceColorDepth(image);
    EXPECT_EQ(image.GetBpp(), 8u);
}

TEST_F(CaptureSaveTest, SaveAsksForTheFolderAndWritesTheNextFreeNumber)
{
    SetProfile(L"FileNameTemplatePrefix", L"Shot");
    SetProfile(L"TargetType", L"png");
    SetProfile(L"TargetFolder", L"  \"/somewhere/else/\"  ");
    // The stream is a temporary that closes at the end of this statement, so the file is on disk
    // before the engine looks for a free name.
    std::ofstream(m_pictures / "Shot1.png") << "taken";
    m_answers = {W(m_pictures)};

    CCaptureEngine engine(m_options.get());
    CxImage image = Pattern(30, 20);
    CString path;
    ASSERT_TRUE(engine.SaveCapture(image, path));

    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].kind, FileDialogKind::Folder);
    EXPECT_EQ(m_dialogs[0].folder, L"/somewhere/else") << "quotes, blanks and the trailing slash go";
    EXPECT_EQ(m_dialogs[0].name, L"wxDirCtrl");
    EXPECT_EQ(m_dialogs[0].title, L"");

    const fs::path written = snap::Utf8FromWide(path.str());
    EXPECT_EQ(written.parent_path(), m_pictures);
    EXPECT_NE(written.filename(), "Shot1.png") << "an existing name is never taken";
    EXPECT_EQ(written.filename().string().rfind("Shot", 0), 0u);
    EXPECT_EQ(written.extension(), ".png");
    CxImage back;
    ASSERT_TRUE(back.Load(path, CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(back.GetWidth(), 30u);
    EXPECT_EQ(back.GetPixelColor(7, 5, false).rgbRed, image.GetPixelColor(7, 5, false).rgbRed);
    // A successful save records the folder the user chose, not the TargetFolder of the profile.
    EXPECT_EQ(RecentPath(), CString(W(m_pictures).c_str()) + L"/");
    EXPECT_TRUE(m_boxes.empty());

    // "<RecentFolder>" starts the next dialog where the last file went.
    SetProfile(L"TargetFolder", L"<RecentFolder>");
    m_answers = {L""};
    CString cancelled;
    EXPECT_FALSE(engine.SaveCapture(image, cancelled));
    ASSERT_EQ(m_dialogs.size(), 2u);
    // The recorded folder ends in a slash, but the dialog is given it without one, as with a
    // folder typed into the profile.
    EXPECT_EQ(m_dialogs[1].folder, W(m_pictures));
    EXPECT_TRUE(cancelled.IsEmpty());
}

TEST_F(CaptureSaveTest, AFolderThatCannotBeWrittenIsSaidAndAskedAgain)
{
    SetProfile(L"TargetType", L"bmp");
    // Not even root creates files there.
    m_answers = {L"/proc", W(m_pictures)};
    CCaptureEngine engine(m_options.get());
    CxImage image = Pattern(8, 8);
    CString path;
    ASSERT_TRUE(engine.SaveCapture(image, path));
    ASSERT_EQ(m_dialogs.size(), 2u);
    std::wstring pictures = GetMyPicturesFolder(nullptr, false).str();
    // GetMyPicturesFolder ends in a slash and the dialog's folder does not, so the last character
    // is dropped before comparing.
    pictures.pop_back();
    EXPECT_EQ(m_dialogs[0].folder, pictures) << "no folder recorded: the pictures folder";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.rfind(L"/proc/Capture", 0), 0u) << snap::Utf8FromWide(m_boxes[0].text);
    EXPECT_NE(m_boxes[0].text.find(L".bmp\nErrorSaveToFile"), std::wstring::npos);
    EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(m_boxes[0].caption, L"Snapcrest");
    EXPECT_EQ(fs::path(snap::Utf8FromWide(path.str())).parent_path(), m_pictures);
    EXPECT_TRUE(fs::exists(snap::Utf8FromWide(path.str())));

    // Failing every time: asked until the user cancels, and the last path tried comes back.
    m_dialogs.clear();
    m_boxes.clear();
    m_answers = {L"/proc", L"/proc", L""};
    EXPECT_FALSE(engine.SaveCapture(image, path));
    // Two failed writes and a cancel make three dialogs but two boxes: cancelling is not reported
    // as an error.
    EXPECT_EQ(m_dialogs.size(), 3u);
    EXPECT_EQ(m_boxes.size(), 2u);
    // The variable still held the name from the successful save above, so a cancelled call must
    // clear it, not merely leave it alone.
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(CaptureSaveTest, AFailedWriteSaysWhy)
{
    struct FailedWrite
    {
        const char* name;
        CxImage picture;
        std::wstring path;
        std::wstring reason;
    };
    FailedWrite cases[] = {
        // Not even root creates files there: the system's words.
        {"unwritable folder", Pattern(8, 8), L"/proc/capture.png",
         L"The system cannot find the file specified"},
        // Nothing to encode: the encoder's words.
        {"no picture", CxImage(), W(m_pictures / "empty.png"), L"there is no image to write"},
    };
    CCaptureEngine engine(m_options.get());
    for (FailedWrite& c : cases)
    {
        // Cleared for each case, so that the count of one below belongs to this write alone.
        m_boxes.clear();
        EXPECT_FALSE(engine.WriteImageFile(c.picture, c.path.c_str(), FALSE)) << c.name;
        ASSERT_EQ(m_boxes.size(), 1u) << c.name;
        // The message has exactly three lines: the path, the ErrorSaveToFile text and the reason.
        EXPECT_EQ(m_boxes[0].text, c.path + L"\nErrorSaveToFile\n" + c.reason) << c.name;
        EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONWARNING) << c.name;
    }
}

TEST_F(CaptureSaveTest, PromptWhenSavingOffersTheNumberedUntitledName)
{
    // This prefix switches SaveCapture from the folder dialog to a save dialog, where the user
    // picks the whole path. Only one dialog appears, and the chosen name is used as it stands,
    // without a number.
    SetProfile(L"FileNameTemplatePrefix", L"<PromptWhenSaving>");
    SetProfile(L"TargetType", L"jpg");
    SetProfile(L"TargetFolder", W(m_pictures).c_str());
    const fs::path chosen = m_pictures / "chosen name.jpg";
    m_answers = {W(chosen)};
    CCaptureEngine engine(m_options.get());
    CxImage image = Pattern(16, 16);
    CString path;
    ASSERT_TRUE(engine.SaveCapture(image, path));
    ASSERT_EQ(m_dialogs.size(), 1u);
    const FileDialogRequest& dialog = m_dialogs[0];
    EXPECT_EQ(dialog.kind, FileDialogKind::Save);
    EXPECT_EQ(dialog.owner, nullptr);
    EXPECT_EQ(dialog.title, L"Snapcrest");
    EXPECT_EQ(dialog.folder, W(m_pictures));
    EXPECT_EQ(dialog.file.rfind(L"Untitled", 0), 0u);
    EXPECT_EQ(dialog.file.find(L'.'), std::wstring::npos) << "shown without its extension";
    EXPECT_TRUE(dialog.overwritePrompt);
    EXPECT_EQ(dialog.filterIndex, -1);
    EXPECT_EQ(path, CString(W(chosen).c_str()));
    EXPECT_EQ(GetImageTypeOfFile(path), CXIMAGE_FORMAT_JPG);
}

TEST_F(CaptureSaveTest, WritingFollowsTheFormatAndTheSizePreset)
{
    CCaptureEngine engine(m_options.get());
    const fs::path gif = m_pictures / "a.gif";
    ASSERT_TRUE(engine.WriteImageFile(Pattern(40, 30), W(gif).c_str(), TRUE));
    CxImage back;
    ASSERT_TRUE(back.Load(W(gif).c_str(), CXIMAGE_FORMAT_GIF));
    // GIF holds at most 256 colours, so the 24-bit pattern has to be reduced while it is written.
    EXPECT_LE(back.GetBpp(), 8u);

    m_options->SetAttribute(L"//ToolOptions/HidedSection/ReduceImageSize", L"Value", _variant_t(L"1"));
    const fs::path big = m_pictures / "big.png";
    ASSERT_TRUE(engine.WriteImageFile(Pattern(1000, 700), W(big).c_str(), TRUE));
    ASSERT_TRUE(back.Load(W(big).c_str(), CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(back.GetWidth(), 640u);
    // The width is brought down to 640 and the height keeps the proportion: 700 * 640 / 1000 =
    // 448.
    EXPECT_EQ(back.GetHeight(), 448u);
    const fs::path whole = m_pictures / "whole.png";
    // The preset is still on; the FALSE in the last argument is what keeps the full 1000 pixels.
    ASSERT_TRUE(engine.WriteImageFile(Pattern(1000, 700), W(whole).c_str(), FALSE));
    ASSERT_TRUE(back.Load(W(whole).c_str(), CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(back.GetWidth(), 1000u);

    // A name of no format is a failure that is said, never a file of some other format.
    EXPECT_FALSE(engine.WriteImageFile(Pattern(4, 4), W(m_pictures / "a.xyz").c_str(), FALSE));
    EXPECT_FALSE(fs::exists(m_pictures / "a.xyz"));
    EXPECT_EQ(m_boxes.size(), 1u);
    // No dialog and no SaveCapture ran in this test, so it is WriteImageFile itself that records
    // the folder.
    EXPECT_EQ(RecentPath(), CString(W(m_pictures).c_str()) + L"/");
}

TEST_F(CaptureSaveTest, FileNamePartsFromTheProfile)
{
    // The extension is both input and output: one that is passed in stays, as bmp does, and an
    // empty one is filled from TargetType, here tif. An empty prefix and the prompt placeholder
    // both become "Untitled". No number is added at this step.
    const struct
    {
        const wchar_t* prefix;
        const wchar_t* extensionIn;
        const wchar_t* name;
        const wchar_t* extension;
    } cases[] = {
        {L"Shot", L"", L"Shot", L"tif"},
        {L"Shot", L"bmp", L"Shot", L"bmp"},
        {L"<PromptWhenSaving>", L"", L"Untitled", L"tif"},
        {L"", L"", L"Untitled", L"tif"},
    };
    SetProfile(L"TargetType", L"tif");
    CCaptureEngine engine(m_options.get());
    for (const auto& c : cases)
    {
        // Changed after the engine was built, so the row passes only if the prefix is read from
        // the options on each call.
        SetProfile(L"FileNameTemplatePrefix", c.prefix);
        CString name;
        CString extension = c.extensionIn;
        engine.BuildFileName(name, extension);
        EXPECT_EQ(name, CString(c.name)) << snap::Utf8FromWide(c.prefix);
        EXPECT_EQ(extension, CString(c.extension)) << snap::Utf8FromWide(c.prefix);
    }
}
