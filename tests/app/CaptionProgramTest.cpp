// Captions typed in the caption dialog of the real program reach the page, as a person makes
// them: under Xvfb with openbox, a capture given with "-i" and a text capture of another
// program's window showing "HELLO WORLD 123" (recognised by our OCR module over tesseract)
// each get a caption through the toolbar's "Caption..." button; the layout shows captions.
// The PDF created from the toolbar and the printout of the private scheduler's CUPS-PDF
// queue hold both captions as text, and the recognised text nowhere. The toolbar's buttons
// are found where their pictures show; "Caption..." (a text button) lies below "Save".
#include "TestPaths.h"
#include "tests/app/ProgramWorld.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/RootScreenshot.h"

#include "framework/ProgramInfo.h"

namespace
{
using namespace snaptest;

const char kImageCaption[] = "Red square by the sea";
const char kTextCaption[] = "Greeting typed by hand";

class CaptionProgram : public ProgramWorld
{
protected:
    CaptionProgram() : ProgramWorld("caption") {}

    void SetUp() override
    {
        if (!IsModiInstalled())
            GTEST_SKIP() << "no text recognition here";
        SNAP_REQUIRE_CUPS();
        ProgramWorld::SetUp();
        setenv("SNAPCREST_PRINT_DIALOG_ANSWERS", (m_root / "print-answers").c_str(), 1);
        std::ofstream(m_root / "print-answers") << "printer SnapcrestPDF\nprint\n";
        ASSERT_TRUE(PrivateCups::WaitIdle("SnapcrestPDF"));
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(PrivateCups::Get().OutFolder(), error))
            fs::remove_all(entry.path(), error);
        AddPicture("red.png", 320, 200, RGB(220, 20, 20), CXIMAGE_FORMAT_PNG);
        // The first start takes the shipped layout settings; the user's are in place from the
        // next: captions shown, one capture a page, the text capture's action "copy".
        FirstStart();
        WriteOptions(
            [](std::string& text)
            {
                SetCaptureAction(text, 2);
                Replace(text, "SheetType=\"2\" IsDisplayCaptions=\"0\"",
                        "SheetType=\"2\" IsDisplayCaptions=\"1\"");
            });
        StartTextWindow(SNAP_TEXT_WINDOW);
    }

    void TearDown() override
    {
        unsetenv("SNAPCREST_PRINT_DIALOG_ANSWERS");
        ProgramWorld::TearDown();
    }

    // The text key, then a drag around the text window; done once the recognised text is on
    // the clipboard.
    void CaptureTextWindow()
    {
        CaptureTextRectangle(kTextWindow.left, kTextWindow.top, kTextWindow.right - kTextWindow.left,
                             kTextWindow.bottom - kTextWindow.top);
        EXPECT_TRUE(WaitFor([] { return Shell("xclip -selection clipboard -o 2>/dev/null | grep -q WORLD"); },
                            kStateWaitMs))
            << "the text was recognised";
    }

    static std::string TextOf(const std::string& pdf)
    {
        return PrivateCups::Output("pdftotext -layout '" + pdf + "' -");
    }

    // Both captions on their pages, the recognised text on none.
    static void ExpectCaptionsAlone(const std::string& pdf)
    {
        const std::string text = TextOf(pdf);
        EXPECT_NE(text.find(kImageCaption), std::string::npos) << text;
        EXPECT_NE(text.find(kTextCaption), std::string::npos) << text;
        EXPECT_EQ(text.find("HELLO"), std::string::npos) << text;
        EXPECT_EQ(text.find("WORLD"), std::string::npos) << text;
    }

    // A page as a picture beside the screenshots, for a person to look at.
    static void SavePage(const std::string& pdf, const std::string& name)
    {
        const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
        Shell("mkdir -p '" + folder + "' && pdftoppm -r 40 -png '" + pdf + "' '" + folder + "/" + name + "'");
    }
};
} // namespace

TEST_F(CaptionProgram, TypedCaptionsReachThePdfAndThePrintout)
{
    const fs::path out = m_root / "out/captions.pdf";
    Answers({out.string()});
    StartProgramWithKeys();
    TypeCaption(kImageCaption);
    CaptureTextWindow();
    TypeCaption(kTextCaption);
    SaveRootScreenshot("program-captions-toolbar");

    // The PDF of both captures.
    ClickToolbarButton("ctrl+a", "output_pdf.bmp", "Create PDF");
    PressKeyIn("Create PDF");
    PressKeyIn("Reduce images");
    ASSERT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty() && fs::exists(out); },
                        kStateWaitMs));
    EXPECT_TRUE(Shell("qpdf --check '" + out.string() + "' >/dev/null"));
    SavePage(out.string(), "program-captions-pdf");
    ExpectCaptionsAlone(out.string());

    // The printout of the same captures, still checked.
    const std::string toolbar = ShowToolbar();
    ASSERT_TRUE(WaitFor(
        [&]
        {
            if (!WindowOf(m_program->Pid(), "Print").empty())
                return true;
            Shell("xdotool windowactivate --sync " + toolbar + " 2>/dev/null && xdotool key ctrl+p");
            return WaitFor([&] { return !WindowOf(m_program->Pid(), "Print").empty(); }, 3000);
        },
        kStateWaitMs))
        << "the print-layout dialog shows";
    PressKeyIn("Print");
    EXPECT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty(); }, 60000));
    ASSERT_TRUE(PrivateCups::WaitIdle("SnapcrestPDF"));
    const std::string printed = PrivateCups::Get().WaitForOutput("untitled");
    ASSERT_FALSE(printed.empty()) << PrivateCups::Output("ls -l " + PrivateCups::Get().OutFolder());
    SavePage(printed, "program-captions-printed");
    ExpectCaptionsAlone(printed);
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
}
