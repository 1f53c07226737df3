// The text hot key of the real program, as a person uses it: under Xvfb with openbox,
// another program's window showing "HELLO WORLD 123" in 32-pixel text, the rubber band
// dragged with xdotool, the clipboard read with xclip. Recognition runs through our OCR
// module over tesseract. Boxes go to a log.
#include "TestPaths.h"
#include "capture/ImageCache.h"
#include "tests/app/ProgramWorld.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/ShellCommand.h"

#include "framework/ProgramInfo.h"
#include "platform/win32/headless/TextConv.h"

#include "tests/support/Xclip.h"

namespace
{
using namespace snaptest;
using snap::test::ReadLines;
using snap::test::Succeeds;

// The words of a text, one blank between them.
std::string Words(const std::string& text)
{
    std::istringstream in(text);
    std::string out;
    for (std::string word; in >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

class TextCaptureProgram : public ProgramWorld
{
protected:
    TextCaptureProgram() : ProgramWorld("text") {}

    void SetUp() override
    {
        if (!IsModiInstalled())
            GTEST_SKIP() << "no text recognition here";
        ProgramWorld::SetUp();
        // The action "copy": the recognised text goes to the clipboard.
        WriteOptions([](std::string& text) { SetCaptureAction(text, 2); });
        StartTextWindow(SNAP_TEXT_WINDOW);
    }

    void TearDown() override
    {
        unsetenv("TESSDATA_PREFIX");
        ProgramWorld::TearDown();
    }

    void CaptureTextWindow()
    {
        CaptureTextRectangle(kTextWindow.left, kTextWindow.top, kTextWindow.right - kTextWindow.left,
                             kTextWindow.bottom - kTextWindow.top);
    }

    // Temporary pictures of the recognition left in the capture data folder.
    std::vector<fs::path> TemporaryPictures() const
    {
        std::vector<fs::path> found;
        const fs::path folder = m_root / "cache/VarnelDocuments/Snapcrest";
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().rfind("SnapcrestImage", 0) == 0)
                    found.push_back(entry.path());
        return found;
    }

    bool WaitForBoxes(size_t count, int milliseconds) const
    {
        for (int waited = 0; waited <= milliseconds; waited += 100)
        {
            if (ReadLines(m_root / "boxes.log").size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static void Screenshot(const std::string& name) { SaveRootScreenshot(name); }
};
} // namespace

TEST_F(TextCaptureProgram, TextKeyPutsTheRecognisedTextOnTheClipboard)
{
    StartProgramWithKeys();
    Screenshot("text-capture-window");
    CaptureTextWindow();
    std::string pasted;
    for (int waited = 0; waited < 30000; waited += 250)
    {
        const std::optional<std::string> text = snaptest::PasteTarget("UTF8_STRING");
        if (text && Words(*text) == "HELLO WORLD 123")
        {
            pasted = *text;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_EQ(Words(pasted), "HELLO WORLD 123") << pasted;
    EXPECT_TRUE(TemporaryPictures().empty());
    EXPECT_TRUE(ReadLines(m_root / "boxes.log").empty());

    EndProgram();
    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 1u);
    CImageItem* item = collection.GetItems()[0];
    EXPECT_EQ(item->GetCaptureMode(), 135);
    EXPECT_EQ(Words(snap::Utf8FromWide(item->GetCaption().str())), "HELLO WORLD 123");
}

// Damaged English data: the engine does not start, the command says so, nothing is left
// behind, and the hot keys work again afterwards.
TEST_F(TextCaptureProgram, AnEngineThatCannotStartSaysSoAndTheKeysComeBack)
{
    fs::create_directories(m_root / "tessdata");
    std::ofstream(m_root / "tessdata/eng.traineddata") << "not trained data";
    setenv("TESSDATA_PREFIX", (m_root / "tessdata").c_str(), 1);
    StartProgramWithKeys();
    for (size_t round = 1; round <= 2; ++round)
    {
        CaptureTextWindow();
        ASSERT_TRUE(WaitForBoxes(round, kStateWaitMs)) << "round " << round;
        EXPECT_EQ(ReadLines(m_root / "boxes.log").back().find("Unable to extract text from this image."), 0u)
            << ReadLines(m_root / "boxes.log").back();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(TemporaryPictures().empty());
}
