// The text capture over an OCR engine of the test's (its words and rectangles read from a
// fixture file): the line breaks, the summary, the options of the command given back on every
// path, the temporary picture, and the text files in UTF-8.
#include "TestPaths.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"

#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestApp.h"

#include "platform/cximage/CxImage.h"
#include "platform/ocr/Modi.h"
#include "platform/ocr/OcrLibrary.h"
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{
fs::path WordsFixture(const std::string& name)
{
    return fs::path(SNAP_TEST_FIXTURES) / "capture/ocr" / (name + ".words");
}

// Recognises every picture as the words of its fixture: "<text> <left> <top> <right>
// <bottom> [more rectangles]" a line, "#" lines are comments.
class FixtureEngine : public snap::ocr::IOcrEngine
{
public:
    // Notes the call before anything can fail, so a run that throws still counts in paths. The
    // result is true only when reading stopped at the end of the file: a fixture that cannot be
    // opened never reaches it and gives false.
    bool Recognize(const std::string& path, std::vector<snap::ocr::OcrWord>& words) override
    {
        paths.push_back(path);
        // Whether the picture exists has to be noted during the call, because it is expected to be
        // gone once the recognition is over.
        pictureExisted.push_back(fs::is_regular_file(path));
        if (throws)
            throw std::runtime_error("engine failure");
        std::ifstream in(WordsFixture(fixture));
        for (std::string line; std::getline(in, line);)
        {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            snap::ocr::OcrWord word;
            // The extraction stops at white space, so a fixture word cannot hold a space itself.
            fields >> word.utf8;
            // Four numbers make one rectangle and an incomplete group is dropped: "WORLD 1 2 3 4 5
            // 6" gives the single rectangle 1, 2, 3, 4.
            for (tagMiRECT r{}; fields >> r.left >> r.top >> r.right >> r.bottom;)
                word.rects.push_back(r);
            words.push_back(word);
        }
        return in.eof();
    }

    std::string fixture = "two-lines";
    bool throws = false;
    std::vector<std::string> paths;
    std::vector<bool> pictureExisted;
};

// Fills whole rows by their effective width, which includes the padding to four bytes. At 120
// pixels of 24 bits a row is 360 bytes and needs none. The same 200 in all three channels makes
// the grey.
CxImage Grey(DWORD width, DWORD height)
{
    CxImage image;
    image.Create(width, height, 24);
    for (DWORD row = 0; row < height; ++row)
        std::fill_n(image.GetBits(row), image.GetEffWidth(), BYTE(200));
    return image;
}

// Runs the capture engine with the shipped options, while the OCR engine, the message boxes and
// the file dialogs are answered by the test. The two handlers hold this, so they must not stay
// installed after the fixture is gone.
class CaptureTextTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        // The file has to be in place before the options object is built, as no separate load call
        // follows.
        fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
        m_app = std::make_unique<CTestApp>(L"Snapcrest");
        // Handed to the app and not deleted here: m_options is a borrowed pointer and must not be
        // used once m_app is reset.
        m_options = new CCaptureToolOptions(true);
        m_app->TakeOptions(m_options);
        m_folder = fs::path(GetCaptureDataFolder().str());
        // A failure leaves SetUp at this point, yet TearDown still runs. Its resets accept the
        // pointers that were not filled.
        ASSERT_FALSE(m_folder.empty());
        m_collection = std::make_unique<CImageCache>(m_options);
        m_engine = std::make_shared<FixtureEngine>();
        snap::ocr::SetOcrEngine(m_engine);
        // Each box is answered with OK at once and its text kept, so comparing m_boxes checks the
        // number and the order of the messages as well as their words.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& box)
            {
                m_boxes.push_back(box.text);
                return IDOK;
            });
        // An empty m_answer plays the user's cancel, any other value the chosen file. The request
        // is kept before that choice, so cancelled dialogs count in m_dialogs too.
        snap::SetFileDialogHandler(
            [this](const snap::FileDialogRequest& request, std::wstring& answer)
            {
                m_dialogs.push_back(request);
                if (m_answer.empty())
                    return snap::kDialogCancel;
                answer = snap::WideFromUtf8(m_answer.string());
                return snap::kDialogOk;
            });
        // Both starting values differ from the "0" and "2" that a text capture forces, otherwise a
        // missing restore would go unnoticed.
        m_options->SetAttribute(L"//ToolOptions/HidedSection/RectangleCapture", L"Value", _variant_t(L"1"));
        m_options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"0"));
    }
    void TearDown() override
    {
        // The handlers go first because they refer to this fixture. The collection was built on
        // m_options, so it is released before the app that holds them.
        snap::SetFileDialogHandler(nullptr);
        snap::SetMessageBoxHandler(nullptr);
        snap::ocr::SetOcrEngine(nullptr);
        m_collection.reset();
        fs::remove_all(m_folder);
        m_app.reset();
        OptionsFolders::TearDown();
    }

    CString Option(const wchar_t* path) { return OptionText(m_options->GetAttribute(path, L"Value")); }
    CString RectangleCapture() { return Option(L"//ToolOptions/HidedSection/RectangleCapture"); }
    CString Action() { return Option(L"//ToolOptions/ProgramOptions/Action"); }

    // A capture as the rectangle command would make it: an item of a grey picture.
    BOOL AddCapture()
    {
        // Size and colour have no effect on the recognised words: FixtureEngine answers from its
        // fixture and does not open the picture.
        CxImage image = Grey(120, 60);
        return m_collection->AddImage(&image, L"") ? TRUE : FALSE;
    }

    // Looks only at the data folder itself, not below it, and only at ".bmp" files, so text files
    // written there for an editor are not counted.
    std::vector<fs::path> TemporaryPictures() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (entry.path().extension() == ".bmp")
                found.push_back(entry.path());
        return found;
    }

    std::unique_ptr<CTestApp> m_app;
    CCaptureToolOptions* m_options = nullptr;
    fs::path m_folder;
    std::unique_ptr<CImageCache> m_collection;
    // The test keeps its own share, so it can switch the fixture or make the engine throw between
    // calls and read the noted paths afterwards.
    std::shared_ptr<FixtureEngine> m_engine;
    std::vector<std::wstring> m_boxes;
    std::vector<snap::FileDialogRequest> m_dialogs;
    fs::path m_answer;
};

std::string ReadBytes(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk, so a byte-order mark or a changed line end
    // would show in the comparison.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST_F(CaptureTextTest, LineBreaksComeFromTheWordRectangles)
{
    // In the expected texts a space follows each word and a break stands before the word that
    // opens a line. A text can therefore begin with a break, as in "two-lines", and its last word
    // still has its space.
    const struct
    {
        const char* fixture;
        const wchar_t* text;
    } cases[] = {
        {"two-lines", L"\nHELLO WORLD \n123 "},
        {"line-touching-top", L"HELLO WORLD "},
        {"second-rectangle-starts-a-line", L"\nHELLO \nWORLD 123 "},
        {"word-overlapping-the-line", L"\nHELLO world "},
        {"beyond-latin1", L"\nGrüße \nПривет \n日本語 € "},
        {"no-words", L""},
    };
    // The file only has to exist. Its content is no picture, which does not matter to the fixture
    // engine.
    const fs::path picture = m_root / "picture.bmp";
    std::ofstream(picture) << "any";
    for (const auto& c : cases)
    {
        m_engine->fixture = c.fixture;
        IModi modi;
        ASSERT_TRUE(modi.InitializeMODI());
        EXPECT_EQ(CCaptureEngine::RecognizeText(modi, picture.wstring().c_str(), 9).str(), c.text)
            << c.fixture;
        modi.TerminateMODI();
    }
    IModi modi;
    ASSERT_TRUE(modi.InitializeMODI());
    EXPECT_TRUE(CCaptureEngine::RecognizeText(modi, (m_root / "missing.bmp").wstring().c_str(), 9).IsEmpty());
    // An exception of the engine passes through RecognizeText to the caller and is not turned into
    // an empty text.
    m_engine->throws = true;
    EXPECT_THROW(CCaptureEngine::RecognizeText(modi, picture.wstring().c_str(), 9), std::runtime_error);
    // Six rows and the throwing call make 7 paths; the missing file would have made it 8.
    EXPECT_EQ(m_engine->paths.size(), std::size(cases) + 1) << "a missing file is not handed to the engine";
}

// A line that ends in a break gets "..." before the break even when nothing was cut from it, and
// an empty first line becomes just the dots. A last line without a break stays bare: "one\ntwo"
// gives "one...\ntwo".
TEST(TextSummaryTest, AtMostThreeLinesOfSeventyCharacters)
{
    // Five lines of 80 characters go in. Three lines of 70 come out, each with its dots and break,
    // and the fourth and fifth are dropped.
    const std::wstring long80(80, L'a');
    const std::wstring first70(70, L'a');
    const struct
    {
        std::wstring text;
        std::wstring summary;
    } cases[] = {
        {L"HELLO WORLD 123 ", L"HELLO WORLD 123 "},
        {L"\nHELLO WORLD 123 ", L"...\nHELLO WORLD 123 "},
        {L"one\ntwo", L"one...\ntwo"},
        {L"one\ntwo\nthree\n", L"one...\ntwo...\nthree...\n"},
        {long80 + L"\n" + long80 + L"\n" + long80 + L"\n" + long80 + L"\n" + long80,
         first70 + L"...\n" + first70 + L"...\n" + first70 + L"...\n"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snap::TextSummary(c.text.c_str()).str(), c.summary) << snap::Utf8FromWide(c.text);
}

TEST_F(CaptureTextTest, RecognitionKeepsTheTextAndItsSummaryAndLeavesNoPicture)
{
    const CString recentPath = Option(L"//ToolOptions/HidedSection/RecentPath");
    ASSERT_TRUE(AddCapture());
    CImageItem* item = m_collection->GetCurrentItem();
    CCaptureEngine engine(m_options, m_collection.get());
    // Without an argument the current item is recognised, here the capture just added.
    EXPECT_TRUE(engine.ExtractText());
    // The caption carries the full text and the item's text only the summary. The empty first line
    // and "HELLO WORLD " both end in a break and get the dots, "123 " does not.
    EXPECT_EQ(item->GetCaption().str(), L"\nHELLO WORLD \n123 ");
    EXPECT_EQ(item->GetText().str(), L"...\nHELLO WORLD ...\n123 ");
    ASSERT_EQ(m_engine->paths.size(), 1u);
    EXPECT_TRUE(m_engine->pictureExisted[0]);
    EXPECT_EQ(fs::path(m_engine->paths[0]).extension(), ".bmp");
    EXPECT_FALSE(fs::exists(m_engine->paths[0])) << "the temporary picture is deleted";
    EXPECT_TRUE(TemporaryPictures().empty());
    EXPECT_EQ(Option(L"//ToolOptions/HidedSection/RecentPath"), recentPath) << "a temporary file is no save";
    EXPECT_TRUE(m_boxes.empty());

    // Recognised once: the text is taken as it is and the summary made again.
    item->SetText(L"stale");
    EXPECT_TRUE(engine.ExtractText(item));
    // Still one path: an item whose caption is filled is not handed to the engine again.
    EXPECT_EQ(m_engine->paths.size(), 1u);
    EXPECT_EQ(item->GetText().str(), L"...\nHELLO WORLD ...\n123 ");
}

TEST_F(CaptureTextTest, NothingRecognisedSaysSoOnlyForTheCurrentItem)
{
    m_engine->fixture = "no-words";
    ASSERT_TRUE(AddCapture());
    CImageItem* item = m_collection->GetCurrentItem();
    CCaptureEngine engine(m_options, m_collection.get());
    // TRUE does not mean that words were found. Only the caption tells, and it stays empty here.
    EXPECT_TRUE(engine.ExtractText(item));
    EXPECT_TRUE(m_boxes.empty()) << "a given item is recognised silently";
    EXPECT_TRUE(engine.ExtractText());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"Unable to extract text from this image.");
    EXPECT_TRUE(item->GetCaption().IsEmpty());
    // With no text to show the call fails quietly, so the count of boxes stays at one.
    EXPECT_FALSE(engine.OpenTextInEditor(item));
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(TemporaryPictures().empty());

    // A collection without items has no current one, and the call must answer FALSE.
    CImageCache empty;
    CCaptureEngine noItems(m_options, &empty);
    EXPECT_FALSE(noItems.ExtractText());
}

// Whatever becomes of the capture and the recognition, the user's "RectangleCapture" and
// "Action" come back; while the rectangle is taken they are the rubber band and the copy.
TEST_F(CaptureTextTest, TheForcedOptionsComeBackOnEveryPath)
{
    // The ways a run can end: the callback refuses, succeeds without a new item, adds one, throws,
    // or adds one on which the engine then throws.
    enum class Capture
    {
        Cancelled,
        AddsNothing,
        Adds,
        Throws,
        RecognitionThrows,
    };
    // The result of the two throwing rows is not compared. The last row counts one recognition
    // because the engine notes the path before it throws.
    const struct
    {
        Capture capture;
        BOOL result;
        size_t recognised;
    } cases[] = {
        {Capture::Cancelled, FALSE, 0}, {Capture::AddsNothing, FALSE, 0},       {Capture::Adds, TRUE, 1},
        {Capture::Throws, FALSE, 0},    {Capture::RecognitionThrows, FALSE, 1},
    };
    ASSERT_TRUE(AddCapture()) << "an older item, which no failed capture may recognise";
    CCaptureEngine engine(m_options, m_collection.get());
    for (const auto& c : cases)
    {
        m_engine->paths.clear();
        m_engine->throws = c.capture == Capture::RecognitionThrows;
        // Filled only inside the callback, so the later comparison also proves that the callback
        // ran.
        std::vector<std::wstring> during;
        const auto capture = [&]() -> BOOL
        {
            during = {RectangleCapture().str(), Action().str()};
            switch (c.capture)
            {
            case Capture::Cancelled:
                return FALSE;
            case Capture::AddsNothing:
                return TRUE;
            case Capture::Throws:
                throw std::runtime_error("capture failure");
            // Adds and RecognitionThrows share this branch: the engine is reached only if a new
            // item exists.
            default:
                return AddCapture();
            }
        };
        const int index = static_cast<int>(c.capture);
        if (c.capture == Capture::Throws || c.capture == Capture::RecognitionThrows)
            EXPECT_THROW(engine.RunTextCapture(capture), std::runtime_error) << index;
        else
            EXPECT_EQ(engine.RunTextCapture(capture), c.result) << index;
        EXPECT_EQ(during, (std::vector<std::wstring>{L"0", L"2"})) << index;
        EXPECT_EQ(RectangleCapture(), L"1") << index;
        EXPECT_EQ(Action(), L"0") << index;
        EXPECT_EQ(m_engine->paths.size(), c.recognised) << index;
        // The active command must return to idle after an exception as well, not just after a
        // normal return.
        EXPECT_EQ(engine.GetActiveCommand(), CCaptureEngine::kIdle) << index;
        EXPECT_TRUE(TemporaryPictures().empty()) << index;
    }
}

// Action "0" saves the text where the user says, in UTF-8 with no byte-order mark; "1" also
// opens it, and a cancelled dialog opens nothing.
TEST_F(CaptureTextTest, SavedActionWritesTheTextFileInUtf8)
{
    m_engine->fixture = "beyond-latin1";
    // The dialog is expected to open in this folder. After the save the option moves on to the
    // folder of the chosen file.
    m_options->SetValue(L"//ToolOptions/HidedSection/RecentTextPath", _variant_t(m_root.wstring().c_str()));
    m_answer = m_root / "texts" / "capture.txt";
    fs::create_directories(m_answer.parent_path());
    CCaptureEngine engine(m_options, m_collection.get());
    EXPECT_TRUE(engine.RunTextCapture([this] { return AddCapture(); }));
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].folder, m_root.wstring());
    EXPECT_EQ(m_dialogs[0].file, L"Untitled");
    EXPECT_EQ(m_dialogs[0].filter, L"Text files (*.txt)|*.txt||");
    // Compared as bytes to check the encoding: ü is C3 BC, € is E2 82 AC. The literal is split
    // after \x9F because the "e" that follows is a hex digit and would be read as part of the
    // escape.
    EXPECT_EQ(ReadBytes(m_answer), "\nGr\xC3\xBC\xC3\x9F"
                                   "e \n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \n"
                                   "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x82\xAC ");
    EXPECT_EQ(Option(L"//ToolOptions/HidedSection/RecentTextPath").str(), m_answer.parent_path().wstring());
    EXPECT_TRUE(m_boxes.empty());

    m_options->SetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value", _variant_t(L"1"));
    m_answer.clear();
    // A cancelled save still gives TRUE, since the capture and the recognition succeeded. Each run
    // adds its own picture, so there is a fresh item to recognise.
    EXPECT_TRUE(engine.RunTextCapture([this] { return AddCapture(); }));
    EXPECT_EQ(m_dialogs.size(), 2u);
    EXPECT_TRUE(m_boxes.empty()) << "no editor is looked for after a cancel";

    m_answer = m_root / "texts" / "opened.txt";
    EXPECT_TRUE(engine.RunTextCapture([this] { return AddCapture(); }));
    EXPECT_TRUE(fs::exists(m_answer));
    // No editor is configured for ".txt" here: the editor launch says so.
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{L"NoImageEditingApp"});
    EXPECT_EQ(Action(), L"1");
}

TEST_F(CaptureTextTest, TheTextOfAnItemOpensFromATemporaryFile)
{
    ASSERT_TRUE(AddCapture());
    CImageItem* item = m_collection->GetCurrentItem();
    CCaptureEngine engine(m_options, m_collection.get());
    // No editor is configured for ".txt": the file is written and handed over all the same.
    EXPECT_TRUE(engine.OpenTextInEditor(item));
    // No ExtractText came before: opening the text recognises the item first when it has none.
    EXPECT_EQ(item->GetCaption().str(), L"\nHELLO WORLD \n123 ");
    std::vector<fs::path> texts;
    for (const auto& entry : fs::directory_iterator(m_folder))
        if (entry.path().extension() == ".txt")
            texts.push_back(entry.path());
    ASSERT_EQ(texts.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the name free.
    EXPECT_EQ(texts[0].filename().string().rfind("SnapcrestTXT", 0), 0u);
    // The file holds the full caption, not the summary with its dots.
    EXPECT_EQ(ReadBytes(texts[0]), "\nHELLO WORLD \n123 ");
}

// A module that does not load, or an engine that cannot start on damaged data: no text, the
// message, and no temporary picture left behind.
TEST_F(CaptureTextTest, AnEngineThatCannotStartEndsWithTheMessage)
{
    // Takes the fixture engine away, so that IModi has to start an engine of its own on the data
    // below.
    snap::ocr::SetOcrEngine(nullptr);
    fs::create_directories(m_root / "tessdata");
    std::ofstream(m_root / "tessdata/eng.traineddata") << "not trained data";
    // Tesseract looks for its language data in the folder this variable names.
    setenv("TESSDATA_PREFIX", (m_root / "tessdata").c_str(), 1);
    ASSERT_TRUE(AddCapture());
    CCaptureEngine engine(m_options, m_collection.get());
    IModi modi;
    EXPECT_FALSE(modi.InitializeMODI());
    EXPECT_EQ(modi.Create((m_root / "tessdata/eng.traineddata").wstring().c_str()), nullptr);
    // The capture itself succeeded, so the result is TRUE; the failed recognition shows only in
    // the message and the empty caption.
    EXPECT_TRUE(engine.RunTextCapture([this] { return AddCapture(); }));
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{L"Unable to extract text from this image."});
    EXPECT_TRUE(m_collection->GetCurrentItem()->GetCaption().IsEmpty());
    EXPECT_TRUE(TemporaryPictures().empty());
    // The environment belongs to the whole process, and later tests would otherwise find the
    // damaged data.
    unsetenv("TESSDATA_PREFIX");
}

// The size counts the terminator: a buffer of 5 takes four letters of "recognised" and the closing
// null, "reco".
TEST(ModiWordTest, TextIsCutToTheBufferAndRectanglesAreBounded)
{
    const CModiOCRWord word(L"recognised", {tagMiRECT{1, 2, 3, 4}});
    wchar_t buffer[5] = {L'x', L'x', L'x', L'x', L'x'};
    word.GetText(buffer, 5);
    EXPECT_EQ(std::wstring(buffer), L"reco");
    word.GetText(buffer, 0);
    EXPECT_EQ(std::wstring(buffer), L"reco") << "no room, nothing written";
    EXPECT_EQ(word.GetRectCount(), 1);
    EXPECT_EQ(word.GetRect(0).bottom, 4);
    // Index 1 is past the single rectangle and gives one of zeros. The four values joined by OR
    // are 0 only if each of them is 0.
    const tagMiRECT outside = word.GetRect(1);
    EXPECT_EQ(outside.left | outside.top | outside.right | outside.bottom, 0);
}
