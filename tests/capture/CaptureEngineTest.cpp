// The editor launch and the HTML clipboard text of the capture engine.
#include "capture/CaptureEngine.h"
#include "TestPaths.h"
#include "capture/CaptureToolOptions.h"
#include "capture/ClipboardText.h"

#include "tests/framework/OptionsFolders.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace fs = std::filesystem;

// Offsets count bytes from the start of the text. The five header lines take 12+19+17+23+21 = 92
// bytes, so the HTML begins at 92. The fragment starts 111 bytes later, just after its opening
// marker, and its 73 bytes end at 276, just before the closing one.
TEST(HtmlClipboardTextTest, HeaderOffsetsAndEncodedPathAreExact)
{
    // The path holds a blank, a quote and a non-ASCII letter: they become %20, %22 and, as two
    // UTF-8 bytes, %C3%BC.
    const std::string text = snap::BuildHtmlClipboardText(L"/tmp/a b\"\u00fc.png", 100, 50);
    EXPECT_EQ(text,
              "Version:1.0\n"
              "StartHTML:00000092\n"
              "EndHTML:00000309\n"
              "StartFragment:00000203\n"
              "EndFragment:00000276\n"
              "<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset=utf-8\"></head>"
              "<body><!--StartFragment--><div><img src=\"file:///tmp/a%20b%22%C3%BC.png\" width=100 "
              "height=50></div><!--EndFragment-->\n</body></html>");
    EXPECT_EQ(text.size(), 309u);
}

TEST(HtmlClipboardTextTest, LongPathsStillGetTrueOffsets)
{
    // Far beyond a fixed 1024-byte buffer once every character is escaped.
    std::wstring path = L"/tmp/";
    for (int i = 0; i < 400; ++i)
        path += L'\u00e9';
    path += L".png";
    const std::string text = snap::BuildHtmlClipboardText(path.c_str(), 3, 4);
    // Each of the 400 letters is two UTF-8 bytes and so six escaped characters, 2400 in all before
    // any header or markup.
    ASSERT_GT(text.size(), 2400u);
    auto field = [&](const char* name)
    {
        // The colon in the name keeps the search on the header line, since the fragment markers in
        // the body have none.
        const size_t at = text.find(name) + std::strlen(name);
        // Each offset is eight digits padded with zeros, read as decimal.
        return std::stoul(text.substr(at, 8));
    };
    EXPECT_EQ(field("StartHTML:"), text.find("<html>"));
    EXPECT_EQ(field("EndHTML:"), text.size());
    EXPECT_EQ(field("StartFragment:"), text.find("<div>"));
    // The end offset is exclusive, so it lies past the six characters of the closing tag.
    EXPECT_EQ(field("EndFragment:"), text.find("</div>") + 6);
}

TEST(ColorSwatchTest, HeaderPaletteAndPixels)
{
    // The lowest byte is blue: 0x123456 gives the palette bytes 56, 34, 12, in the blue, green,
    // red order of a DIB.
    const std::vector<uint8_t> dib = snap::ColorSwatchDib(0x00123456);
    std::vector<uint8_t> expected{40, 0, 0, 0, 8, 0,  0, 0, 8, 0,  0,    0,    1,    0,  8,
                                  0,  0, 0, 0, 0, 64, 0, 0, 0, 72, 0,    0,    0,    72, 0,
                                  0,  0, 1, 0, 0, 0,  1, 0, 0, 0,  0x56, 0x34, 0x12, 0};
    // 40 header bytes, one 4-byte palette entry and 8 x 8 one-byte pixels make 108. The pixels are
    // all zero, the index of that single entry.
    expected.resize(108, 0);
    EXPECT_EQ(dib, expected);
    // A value's top byte (an alpha of the picture it came from) never reaches the palette
    // entry's reserved byte.
    EXPECT_EQ(snap::ColorSwatchDib(0xFF123456), expected);
}

TEST(EditorKeyTest, KeyByImageFormatOrExactTextExtension)
{
    // Spellings of one format share a key, as .jpeg and .jpg do. The text extension must match in
    // case, and a dot in a folder name does not count as an extension.
    const struct
    {
        const wchar_t* path;
        const wchar_t* key;
    } cases[] = {
        {L"/p/a.bmp", L".bmp"}, {L"/p/a.gif", L".gif"}, {L"/p/a.jpg", L".jpg"},  {L"/p/a.jpeg", L".jpg"},
        {L"/p/a.png", L".png"}, {L"/p/a.tif", L".tif"}, {L"/p/a.tiff", L".tif"}, {L"/p/a.txt", L".txt"},
        {L"/p/a.TXT", L""},     {L"/p/a.pcx", L""},     {L"/p/a", L""},          {L"/p.txt/a", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snap::EditorKeyForPath(c.path), CString(c.key)) << snap::Utf8FromWide(c.path);
}

namespace
{
class OpenInEditorTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
        m_options = std::make_unique<CCaptureToolOptions>(true);
        m_record = m_root / "arguments";
        setenv("SNAP_EDITOR_RECORD", m_record.c_str(), 1);
        // The handler answers at once, so no box waits for a user, and keeps each request for the
        // tests to check.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& box)
            {
                m_boxes.push_back(box);
                return IDOK;
            });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it must be gone before the fixture is.
        snap::SetMessageBoxHandler(nullptr);
        OptionsFolders::TearDown();
    }

    // A desktop file that starts the recording editor with the file, and the options naming
    // it for the key.
    void InstallEditor(const std::string& key, const std::string& exec)
    {
        // A failed assertion here leaves only this helper; the calling test runs on.
        const char* data = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(data, nullptr);
        Write(fs::path(data) / "applications/recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + exec + " %f\n");
        ASSERT_TRUE(m_options->SetProgramOption(snap::WideFromUtf8(key).c_str(), L"recorder.desktop", false));
    }

    std::vector<std::string> RecordedArguments()
    {
        std::vector<std::string> args;
        const std::string bytes = Read(m_record);
        size_t start = 0;
        // Every argument ends with a NUL, so "a\0b\0" gives two entries. An empty argument is
        // kept, while bytes after the last NUL are dropped.
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        return args;
    }

    // The engines get this as a raw pointer, so it has to outlive them.
    std::unique_ptr<CCaptureToolOptions> m_options;
    fs::path m_record;
    std::vector<snap::MessageBoxRequest> m_boxes;
};
} // namespace

TEST_F(OpenInEditorTest, FileIsExactlyOneArgumentWhateverItHolds)
{
    InstallEditor(".png", SNAP_TEST_FIXTURES "/capture/editor/record-arguments");
    const fs::path folder = m_root / "my pictures";
    fs::create_directories(folder);
    // Names that would be split, unquoted or run if the command line went through a shell.
    for (const std::string name :
         {"plain.png", "two  blanks.png", "it's \"quoted\".png", "$(touch pwned) `touch pwned2`;x.png"})
    {
        SCOPED_TRACE(name);
        const fs::path file = folder / name;
        Write(file, "not read");
        // Without this, the record of the previous name could be read as the result of this one.
        fs::remove(m_record);
        CCaptureEngine engine(m_options.get());
        HANDLE process = nullptr;
        ASSERT_TRUE(engine.OpenInEditor(snap::WideFromUtf8(file.string()).c_str(), &process));
        ASSERT_NE(process, nullptr);
        // The record is read only after the editor has exited, when it is complete.
        EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
        CloseHandle(process);
        EXPECT_EQ(RecordedArguments(), std::vector<std::string>{file.string()});
    }
    // A shell running the last name would have created this file in its working folder.
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_FALSE(fs::exists(m_root / "pwned"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OpenInEditorTest, NoEditorForTheTypeIsSaidAndNothingStarts)
{
    // The shipped options name no editor ("-1") for any type; ".pcx" has no key at all.
    for (const wchar_t* path : {L"/tmp/capture.png", L"/tmp/notes.txt", L"/tmp/capture.pcx"})
    {
        m_boxes.clear();
        CCaptureEngine engine(m_options.get());
        // Starts as a non-null value, so the null check below proves that the failing call reset
        // it.
        HANDLE process = reinterpret_cast<HANDLE>(1);
        EXPECT_FALSE(engine.OpenInEditor(path, &process));
        EXPECT_EQ(process, nullptr);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"NoImageEditingApp") << "the item, untranslated without an application";
        EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONWARNING);
    }
    CCaptureEngine engine(m_options.get());
    EXPECT_FALSE(engine.OpenInEditor(L""));
    EXPECT_FALSE(fs::exists(m_record));
}

TEST_F(OpenInEditorTest, EditorThatCannotStartFails)
{
    // Nothing creates this program. The editor is set for .jpg while the test opens a .jpeg file,
    // so the lookup goes through the shared key.
    InstallEditor(".jpg", (m_root / "no-such-editor").string());
    CCaptureEngine engine(m_options.get());
    HANDLE process = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(engine.OpenInEditor(L"/tmp/photo.jpeg", &process));
    EXPECT_EQ(process, nullptr);
}
