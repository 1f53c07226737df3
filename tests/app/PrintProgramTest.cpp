// The toolbar's Print in the real program under Xvfb with openbox, on three solid-colour
// captures given with "-i", printing to the private scheduler's CUPS-PDF queue: Ctrl+P in
// the toolbar, the print-layout dialog answered with Return (its layout comes from the
// user's options: 2 per page, the header "Page [PAGE_NUMBER]" and a footer), the print
// dialog from the answer file (or, once, by a person's keys), boxes from the box log.
// Checked from CUPS-PDF's file: the pages, their size and orientation, the header and
// footer texts, the captures' colours at the cells' centres, the copies of the job; a queue
// that refuses jobs tells the user and prints nothing; cancelling either dialog prints
// nothing; the hot keys are free while the dialogs run and taken back on every path.
#include "TestPaths.h"
#include "tests/app/ProgramWorld.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/RootScreenshot.h"

namespace
{
using namespace snaptest;

const COLORREF kRed = kCaptureRed, kGreen = kCaptureGreen, kBlue = kCaptureBlue;
const char kFooter[] = "Printed by the print test";

// The colour of a page's pixel at a fraction of its width and height (pdftoppm at 30 dpi).
COLORREF PixelAt(const std::string& pdf, int page, double fx, double fy, const fs::path& scratch)
{
    const fs::path base = scratch / ("page" + std::to_string(page));
    if (!Shell("pdftoppm -r 30 -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
               " '" + pdf + "' '" + base.string() + "'"))
        return CLR_INVALID;
    CxImage image;
    if (!image.Load(fs::path(base.string() + ".png").wstring().c_str(), CXIMAGE_FORMAT_PNG))
        return CLR_INVALID;
    const long w = long(image.GetWidth()), h = long(image.GetHeight());
    // The image kit's rows count from the bottom.
    const RGBQUAD c = image.GetPixelColor(long(w * fx), h - 1 - long(h * fy));
    return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
}

bool Near(COLORREF a, COLORREF b)
{
    return a != CLR_INVALID && std::abs(GetRValue(a) - GetRValue(b)) < 40 &&
           std::abs(GetGValue(a) - GetGValue(b)) < 40 && std::abs(GetBValue(a) - GetBValue(b)) < 40;
}

// Whether the window is painted (no black left at its top-left corner, where a window just
// mapped shows what was there before) and shows colour somewhere (every second pixel).
bool WindowShows(const std::string& window, COLORREF colour, const fs::path& scratch)
{
    // The window's place on the screen: what the screen shows there is what a person sees.
    const std::string geometry = PrivateCups::Output("xdotool getwindowgeometry --shell " + window);
    const auto value = [&](const std::string& name)
    {
        const size_t at = geometry.find(name + "=");
        return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + name.size() + 1);
    };
    const int x = value("X"), y = value("Y"), width = value("WIDTH"), height = value("HEIGHT");
    if (x < 0 || y < 0 || width <= 0 || height <= 0)
        return false;
    const fs::path shot = scratch / "window.png";
    CxImage picture;
    if (!Shell("import -window root -crop " + ScreenPart(x, y, width, height) + " '" + shot.string() +
               "' 2>/dev/null") ||
        !picture.Load(shot.wstring().c_str(), CXIMAGE_FORMAT_PNG) || picture.GetHeight() < 8)
        return false;
    // The image kit's rows count from the bottom.
    const RGBQUAD corner = picture.GetPixelColor(4, long(picture.GetHeight()) - 5);
    if (Near(RGB(corner.rgbRed, corner.rgbGreen, corner.rgbBlue), RGB(0, 0, 0)))
        return false;
    for (long row = 0; row < long(picture.GetHeight()); row += 2)
        for (long column = 0; column < long(picture.GetWidth()); column += 2)
        {
            const RGBQUAD c = picture.GetPixelColor(column, row);
            if (Near(RGB(c.rgbRed, c.rgbGreen, c.rgbBlue), colour))
                return true;
        }
    return false;
}

class PrintProgram : public ProgramWorld
{
protected:
    PrintProgram() : ProgramWorld("print") {}

    void SetUp() override
    {
        SNAP_REQUIRE_CUPS();
        ProgramWorld::SetUp();
        fs::create_directories(m_root / "scratch");
        setenv("SNAPCREST_PRINT_DIALOG_ANSWERS", (m_root / "answers").c_str(), 1);
        m_pictures = WriteSolidCaptures(m_root / "pictures");
        ASSERT_EQ(m_pictures.size(), 3u);
        // Every test looks at the jobs and files of its own run only.
        ASSERT_TRUE(PrivateCups::WaitIdle("SnapcrestPDF"));
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(PrivateCups::Get().OutFolder(), error))
            fs::remove_all(entry.path(), error);
        m_jobsBefore = Jobs();
    }

    void TearDown() override
    {
        unsetenv("SNAPCREST_PRINT_DIALOG_ANSWERS");
        ProgramWorld::TearDown();
    }

    static std::string Jobs() { return PrivateCups::Output("lpstat -W all -o SnapcrestPDF"); }

    // The user's options: the shipped ones with 2 captures a page in the sheet type given,
    // the header (by default "Page [PAGE_NUMBER]") and the footer, captions shown or not. The
    // program's first start makes the user's copy the shipped one with only the attributes
    // named Value kept: it runs first.
    void WriteOptions(int sheetType, const std::string& header = "Page [PAGE_NUMBER]",
                      const std::string& footer = kFooter, bool captions = false)
    {
        FirstStart();
        ProgramWorld::WriteOptions(
            [&](std::string& text)
            {
                Replace(text,
                        "<LayoutBuilder ImageLayout=\"1\" ImagesPerPage=\"1\" SheetType=\"2\" "
                        "IsDisplayCaptions=\"0\"",
                        "<LayoutBuilder ImageLayout=\"1\" ImagesPerPage=\"2\" SheetType=\"" +
                            std::to_string(sheetType) + "\" IsDisplayCaptions=\"" + (captions ? "1" : "0") +
                            "\"");
                Replace(text, "<Header_FooterSettings SaveAsDefault=\"0\">",
                        "<Header_FooterSettings SaveAsDefault=\"1\">");
                Replace(text, "<Header IsInsert=\"0\" FontFaceName=\"\" FontSize=\"12\" Text=\"\"",
                        "<Header IsInsert=\"1\" FontFaceName=\"\" FontSize=\"12\" Text=\"" + header + "\"");
                Replace(text, "<Footer IsInsert=\"0\" FontFaceName=\"\" FontSize=\"12\" Text=\"\"",
                        "<Footer IsInsert=\"1\" FontFaceName=\"\" FontSize=\"12\" Text=\"" + footer + "\"");
            });
    }

    // Shows the toolbar (the toolbar hot key), checks every capture and presses Ctrl+P, until
    // the print-layout dialog shows.
    void PressPrint()
    {
        const pid_t pid = m_program->Pid();
        const std::string toolbar = m_toolbar = ShowToolbar();
        ASSERT_FALSE(toolbar.empty());
        ASSERT_TRUE(Shell("xdotool windowactivate --sync " + toolbar + " && xdotool key ctrl+a"));
        ASSERT_TRUE(WaitFor(
            [&]
            {
                if (!WindowOf(pid, "Print").empty())
                    return true;
                Shell("xdotool windowactivate --sync " + toolbar + " 2>/dev/null && xdotool key ctrl+p");
                return WaitFor([&] { return !WindowOf(pid, "Print").empty(); }, 3000);
            },
            kStateWaitMs))
            << "the print-layout dialog shows";
    }

    // The print dialog, titled with the product's name as the toolbar is: the program's other
    // window of that title; empty when none shows.
    std::string PrintDialog() const
    {
        return FirstLinePrinted(
            "xdotool search --all --onlyvisible --pid " + std::to_string(m_program->Pid()) +
            " --name '^Snapcrest$' 2>/dev/null | grep -vx '" + m_toolbar + "' | tail -n1");
    }

    // The print command has ended: no dialog of it left, the hot keys taken back.
    void ExpectCommandEnded()
    {
        const pid_t pid = m_program->Pid();
        EXPECT_TRUE(WaitFor(
            [&] {
                return WindowOf(pid, "Please wait").empty() && WindowOf(pid, "Print").empty() &&
                       PrintDialog().empty();
            },
            kStateWaitMs))
            << "the print command's dialogs closed";
        EXPECT_TRUE(WaitFor([] { return !ResizeKeyFree(); }, kStateWaitMs)) << "the hot keys came back";
    }

    // Runs the command through both dialogs with the answer file; CUPS-PDF's file, or empty.
    std::string Print(const std::vector<std::string>& answers)
    {
        Answers(answers);
        StartProgram();
        PressPrint();
        EXPECT_TRUE(ResizeKeyFree()) << "the hot keys are free while the dialogs run";
        PressKeyIn("Print");
        ExpectCommandEnded();
        EXPECT_TRUE(PrivateCups::WaitIdle("SnapcrestPDF"));
        return PrivateCups::Get().WaitForOutput("untitled");
    }

    // A printed page as a picture beside the screenshots, for a person to look at.
    static void SavePage(const std::string& pdf, int page, const std::string& name)
    {
        const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
        Shell("mkdir -p '" + folder + "' && cp '" + pdf + "' '" + folder + "/" + name +
              ".pdf' && pdftoppm -r 40 -png -singlefile -f " + std::to_string(page) + " -l " +
              std::to_string(page) + " '" + pdf + "' '" + folder + "/" + name + "'");
    }

    static std::string Info(const std::string& pdf) { return PrivateCups::Output("pdfinfo '" + pdf + "'"); }

    std::string m_jobsBefore;
    // The toolbar, once shown.
    std::string m_toolbar;
};

TEST_F(PrintProgram, PrintsTwoCapturesAPageWithHeaderAndFooter)
{
    WriteOptions(0);
    const std::string pdf = Print({"printer SnapcrestPDF", "print"});
    ASSERT_FALSE(pdf.empty()) << PrivateCups::Output("ls -l " + PrivateCups::Get().OutFolder());
    SavePage(pdf, 1, "program-printed-page-1");
    const std::string info = Info(pdf);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842"), std::string::npos) << "A4 portrait\n" << info;
    for (int page = 1; page <= 2; ++page)
    {
        const std::string n = std::to_string(page);
        const std::string text = PrivateCups::Output("pdftotext -f " + n + " -l " + n + " '" + pdf + "' -");
        EXPECT_NE(text.find("Page " + n), std::string::npos) << text;
        EXPECT_NE(text.find(kFooter), std::string::npos) << text;
    }
    // Two cells a page, one above the other: red and green on page 1, blue on page 2.
    EXPECT_TRUE(Near(PixelAt(pdf, 1, 0.5, 0.27, m_root / "scratch"), kRed));
    EXPECT_TRUE(Near(PixelAt(pdf, 1, 0.5, 0.73, m_root / "scratch"), kGreen));
    EXPECT_TRUE(Near(PixelAt(pdf, 2, 0.5, 0.27, m_root / "scratch"), kBlue));
    EXPECT_TRUE(Near(PixelAt(pdf, 2, 0.5, 0.73, m_root / "scratch"), RGB(255, 255, 255)));
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
}

// Header, footer and a caption in Latin, CJK, Arabic and Hebrew. The document that the
// program handed the spooler (kept in the spool; CUPS-PDF's own file goes through PostScript,
// which keeps the look of such text but not its characters) reads back every word in the
// order it was written; its pages, as pictures beside the screenshots, show them.
TEST_F(PrintProgram, HeaderFooterAndCaptionOfEveryScriptReadInTheirOrder)
{
    const std::vector<std::string> header = {"Header", "\u65e5\u672c\u8a9e", "\u0639\u0646\u0648\u0627\u0646",
                                             "\u05db\u05d5\u05ea\u05e8\u05ea"};
    const std::vector<std::string> footer = {"Footer", "\u4e2d\u6587", "\u062a\u0630\u064a\u064a\u0644",
                                             "\u05e1\u05d5\u05e3"};
    const std::vector<std::string> caption = {"Fox", "\u6f22\u5b57", "\u0645\u0631\u062d\u0628\u0627",
                                              "\u05e9\u05dc\u05d5\u05dd"};
    const auto joined = [](const std::vector<std::string>& words)
    {
        std::string text;
        for (const std::string& word : words)
            text += (text.empty() ? "" : " ") + word;
        return text;
    };
    WriteOptions(0, joined(header), joined(footer), true);
    Answers({"printer SnapcrestPDF", "print"});
    StartProgramWithKeys();
    TypeCaption(joined(caption), true);
    PressPrint();
    PressKeyIn("Print");
    ExpectCommandEnded();
    ASSERT_TRUE(PrivateCups::WaitIdle("SnapcrestPDF"));
    const std::string document = PrivateCups::Get().LastJobDocument();
    EXPECT_FALSE(PrivateCups::Get().WaitForOutput("untitled").empty())
        << "the job was printed: " << PrivateCups::Output("lpstat -W all -o SnapcrestPDF") << "\n"
        << PrivateCups::Output("ls -l '" + PrivateCups::Get().OutFolder() + "'") << "\n"
        << PrivateCups::Get().ErrorLog();
    ASSERT_FALSE(document.empty()) << "the spool keeps the job's document";
    // Header and footer on every page; the caption of the third capture on page 2.
    SavePage(document, 1, "program-printed-scripts-page-1");
    SavePage(document, 2, "program-printed-scripts-page-2");
    const std::string text = PrivateCups::Output("pdftotext '" + document + "' -");
    for (const auto* words : {&header, &footer, &caption})
        for (const std::string& word : *words)
            EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
}

TEST_F(PrintProgram, LandscapeLayoutPrintsLandscapePages)
{
    WriteOptions(1);
    const std::string pdf = Print({"printer SnapcrestPDF", "print"});
    ASSERT_FALSE(pdf.empty());
    SavePage(pdf, 1, "program-printed-landscape-page-1");
    const std::string info = Info(pdf);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // Wider than high, or a portrait page turned a quarter.
    const bool wide = info.find("842 x 595") != std::string::npos;
    const bool turned = info.find("595 x 842") != std::string::npos &&
                        (info.find("Page rot:        90") != std::string::npos ||
                         info.find("Page rot:        270") != std::string::npos);
    EXPECT_TRUE(wide || turned) << info;
    EndProgram();
}

TEST_F(PrintProgram, TwoCopiesReachTheJob)
{
    WriteOptions(0);
    const std::string pdf = Print({"printer SnapcrestPDF", "copies 2", "print"});
    ASSERT_FALSE(pdf.empty());
    // CUPS-PDF's file holds every copy: two of the two pages.
    EXPECT_NE(Info(pdf).find("Pages:           4"), std::string::npos) << Info(pdf);
    const std::string log = PrivateCups::Get().PageLog();
    const size_t at = log.rfind("SnapcrestPDF ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.substr(at, log.find('\n', at) - at).find("total 4"), std::string::npos) << log;
    EndProgram();
}

TEST_F(PrintProgram, QueueThatRefusesJobsTellsTheUserAndPrintsNothing)
{
    WriteOptions(0);
    ASSERT_EQ(PrivateCups::Admin("cupsreject SnapcrestPDF"), 0);
    struct Accept
    {
        ~Accept() { PrivateCups::Admin("cupsaccept SnapcrestPDF"); }
    } accept;
    Answers({"printer SnapcrestPDF", "print"});
    StartProgram();
    PressPrint();
    PressKeyIn("Print");
    ASSERT_TRUE(WaitFor([this] { return !Boxes().empty(); }, 60000)) << "the user is told";
    ExpectCommandEnded();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("The document could not be printed. ", 0), 0u) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find("not accepting"), std::string::npos) << "the spooler's words: " << Boxes()[0];
    EXPECT_EQ(Jobs(), m_jobsBefore) << "no job";
    EXPECT_TRUE(fs::is_empty(PrivateCups::Get().OutFolder()));
    EndProgram();
}

TEST_F(PrintProgram, CancellingEitherDialogPrintsNothing)
{
    WriteOptions(0);
    // The layout dialog cancelled with Escape; then the print dialog with Cancel.
    StartProgram();
    PressPrint();
    PressKeyIn("Print", "Escape");
    ExpectCommandEnded();
    Answers({"printer SnapcrestPDF", "cancel"});
    PressPrint();
    PressKeyIn("Print");
    ExpectCommandEnded();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Jobs(), m_jobsBefore) << "no job";
    EXPECT_TRUE(fs::is_empty(PrivateCups::Get().OutFolder()));
    EndProgram();
}

// A person's print: the layout dialog and the print dialog with its preview on the screen,
// Print pressed with the keys.
TEST_F(PrintProgram, PersonPrintsWithTheKeysAndSeesThePreview)
{
    WriteOptions(0);
    unsetenv("SNAPCREST_PRINT_DIALOG_ANSWERS");
    StartProgram();
    PressPrint();
    SaveRootScreenshot("program-print-layout-dialog");
    PressKeyIn("Print");
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = PrintDialog()).empty(); }, kStateWaitMs))
        << "the print dialog shows";
    EXPECT_TRUE(ResizeKeyFree()) << "the hot keys are free while the print dialog runs";
    // The preview paints page 1 once the dialog is on the screen, above the toolbar: its
    // first capture shows in the dialog.
    EXPECT_TRUE(WaitFor([&] { return WindowShows(dialog, kRed, m_root / "scratch"); }, kStateWaitMs));
    SaveRootScreenshot("program-print-dialog");
    EXPECT_TRUE(WaitFor(
        [&]
        {
            if (PrintDialog().empty())
                return true;
            Shell("xdotool windowactivate --sync " + dialog + " 2>/dev/null && xdotool key Return");
            return WaitFor([&] { return PrintDialog().empty(); }, 3000);
        },
        kStateWaitMs))
        << "Return prints";
    ExpectCommandEnded();
    ASSERT_TRUE(PrivateCups::WaitIdle("SnapcrestPDF"));
    const std::string pdf = PrivateCups::Get().WaitForOutput("untitled");
    ASSERT_FALSE(pdf.empty());
    EXPECT_NE(Info(pdf).find("Pages:           2"), std::string::npos) << Info(pdf);
    EndProgram();
}
} // namespace
