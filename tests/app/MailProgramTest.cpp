// The toolbar's "E-mail" in the real program under Xvfb with openbox, on captures given with
// "-i": the button clicked where its picture shows, the e-mail and reduce dialogs answered
// with keys as a person would, boxes from the box log. The fake xdg-email of
// tests/fixtures/openers, first on PATH, records what it is handed and ends with the status
// the test chooses. Checked: the attached files (their order, type, size and pixels), the
// HTML page byte for byte, the PDF's pages, a PDF that could not be made, two mails at once,
// no mail program and a failing one, and the hot keys taken back after every path.
#include "TestPaths.h"
#include "tests/app/ProgramWorld.h"
#include "tests/support/MailRecord.h"

#include <regex>

namespace
{
using namespace snaptest;

// The colour at the middle of the picture, and its size.
struct Picture
{
    long width = 0, height = 0;
    RGBQUAD middle{};
};

Picture ReadPicture(const std::string& path)
{
    CxImage image;
    Picture picture;
    if (!image.Load(fs::path(path).wstring().c_str(), CXIMAGE_FORMAT_UNKNOWN))
        return picture;
    picture.width = long(image.GetWidth());
    picture.height = long(image.GetHeight());
    picture.middle = image.GetPixelColor(picture.width / 2, picture.height / 2);
    return picture;
}

bool Near(const RGBQUAD& colour, COLORREF expected)
{
    return std::abs(colour.rgbRed - GetRValue(expected)) < 24 &&
           std::abs(colour.rgbGreen - GetGValue(expected)) < 24 &&
           std::abs(colour.rgbBlue - GetBValue(expected)) < 24;
}

const COLORREF kRed = RGB(200, 30, 30), kGreen = RGB(30, 200, 30), kBlue = RGB(30, 30, 200);

class MailProgram : public ProgramWorld
{
protected:
    MailProgram() : ProgramWorld("mail") {}

    void SetUp() override
    {
        ProgramWorld::SetUp();
        m_log = m_root / "mail";
        setenv("FAKE_MAIL_LOG", m_log.c_str(), 1);
        InstallMailProgram();
    }

    void TearDown() override
    {
        for (const char* name : {"FAKE_MAIL_LOG", "FAKE_MAIL_STATUS", "FAKE_MAIL_HOLD"})
            unsetenv(name);
        ProgramWorld::TearDown();
    }

    void InstallMailProgram()
    {
        fs::create_symlink(fs::path(SNAP_TEST_FIXTURES) / "openers/xdg-email", m_root / "bin/xdg-email");
    }

    // Three captures: a JPEG of 1600 x 1200, a PNG and a BMP.
    void AddThree()
    {
        AddPicture("a.jpg", 1600, 1200, kRed, CXIMAGE_FORMAT_JPG);
        AddPicture("b.png", 200, 300, kGreen, CXIMAGE_FORMAT_PNG);
        AddPicture("c.bmp", 400, 100, kBlue, CXIMAGE_FORMAT_BMP);
    }

    // The shipped options with the stored delivery, reduce size and whether the reduce
    // dialog shows; a first start takes the shipped delivery, so it comes before.
    void WriteMailOptions(int delivered, int reduce, bool reduceDialog)
    {
        if (delivered != 0)
        {
            WriteOptions();
            FirstStart();
        }
        WriteOptions(
            [=](std::string& text)
            {
                Replace(text, "<EmailSenderDialog DeliveredOption=\"0\" />",
                        "<EmailSenderDialog DeliveredOption=\"" + std::to_string(delivered) + "\" />");
                Replace(text, "<ReduceImageSize Value=\"0\" />",
                        "<ReduceImageSize Value=\"" + std::to_string(reduce) + "\" />");
                Replace(text, "<ReduceImageSizeDlg Value=\"0\" />",
                        std::string("<ReduceImageSizeDlg Value=\"") + (reduceDialog ? "0" : "1") + "\" />");
            });
    }

    // Clicks "E-mail" after the keys in the toolbar, saves the dialog's screenshot and
    // answers it (and the reduce dialog when it shows) with Return.
    void RunMail(const std::string& keys, const std::string& shot, bool reduceDialog = true)
    {
        ClickToolbarButton(keys, "output_email.bmp", "E-mail");
        if (!shot.empty())
            Screenshot("root", shot);
        EXPECT_TRUE(KeyFree()) << "the hot keys are free while the dialog runs";
        PressKeyIn("E-mail");
        if (reduceDialog)
            PressKeyIn("Reduce images");
    }

    // The arguments of the last mail program that ran, once it has.
    std::vector<std::string> Mail()
    {
        EXPECT_TRUE(WaitFor([&] { return fs::exists(m_log); }, kStateWaitMs)) << "the mail program ran";
        return SplitMailRecord(Read(m_log));
    }

    void ExpectKeysBack()
    {
        EXPECT_TRUE(WaitFor([] { return !KeyFree(); }, kStateWaitMs)) << "the hot keys came back";
    }

    fs::path m_log;
};

// Three captures attached as files of their own types, in the chosen order, with nothing
// else handed over; the reduce dialog's size 1 brings the 1600 x 1200 capture to 640 x 480.
// A cancelled dialog sends nothing.
TEST_F(MailProgram, AttachesEachCaptureAsAFileOfItsOwnType)
{
    AddThree();
    WriteMailOptions(0, 1, true);
    StartProgram();
    RunMail("ctrl+a", "program-email-dialog-attach");
    const std::vector<std::string> argv = Mail();
    const std::vector<std::string> files = AttachedFiles(argv);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(argv, (std::vector<std::string>{"--utf8", "--attach", files[0], "--attach", files[1],
                                              "--attach", files[2]}))
        << "no subject, text or recipient";
    const struct
    {
        const char* extension;
        long width, height;
        COLORREF colour;
    } expected[] = {{".jpg", 640, 480, kRed}, {".png", 200, 300, kGreen}, {".bmp", 400, 100, kBlue}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(fs::path(files[i]).extension(), expected[i].extension);
        EXPECT_EQ(fs::path(files[i]).filename().string().rfind("SnapcrestImage", 0), 0u);
        const Picture picture = ReadPicture(files[i]);
        EXPECT_EQ(picture.width, expected[i].width);
        EXPECT_EQ(picture.height, expected[i].height);
        EXPECT_TRUE(Near(picture.middle, expected[i].colour));
    }
    ExpectKeysBack();
    // Cancelled, the dialog mails nothing and gives the keys back too.
    ClickToolbarButton("", "output_email.bmp", "E-mail");
    PressKeyIn("E-mail", "Escape");
    ExpectKeysBack();
    EXPECT_EQ(Read(m_log.string() + ".runs"), "started\n") << "one mail only";
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
}

// One attachment, the page, whose bytes are the fixed page with one line per capture in
// order; each of its pictures is a PNG of its capture, at full size without reduction. The
// dialog's F1 opens its help topic.
TEST_F(MailProgram, EmbedsTheCapturesInOneHtmlPage)
{
    AddThree();
    WriteMailOptions(1, 0, true);
    StartProgram();
    // F1 in the dialog opens the help first.
    ClickToolbarButton("ctrl+a", "output_email.bmp", "E-mail");
    Screenshot("root", "program-email-dialog-html");
    PressKeyIn("E-mail", "F1", [this] { return fs::exists(m_root / "opened.log"); });
    EXPECT_NE(Read(m_root / "opened.log").find("/docs/en/topic221.htm"), std::string::npos)
        << Read(m_root / "opened.log");
    PressKeyIn("E-mail");
    PressKeyIn("Reduce images");
    const std::vector<std::string> files = AttachedFiles(Mail());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).extension(), ".html");
    EXPECT_EQ(fs::path(files[0]).filename().string().rfind("SnapcrestHTML", 0), 0u);
    const std::string page = Read(files[0]);
    std::vector<std::string> pictures;
    const std::regex source("src=\"([^\"]*)\"");
    for (auto match = std::sregex_iterator(page.begin(), page.end(), source); match != std::sregex_iterator();
         ++match)
        pictures.push_back((*match)[1]);
    ASSERT_EQ(pictures.size(), 3u) << page;
    std::string expected = "<HTML>\n<HEAD>\n<meta http-equiv=\"content-type\" content=\"text/html; "
                           "charset=UTF-8\">\n</HEAD>\n<BODY>";
    for (const std::string& picture : pictures)
        expected += "\n<br><img src=\"" + picture + "\"/>";
    expected += "\n<br></BODY></HTML>";
    EXPECT_EQ(page, expected);
    const struct
    {
        long width, height;
        COLORREF colour;
    } captures[] = {{1600, 1200, kRed}, {200, 300, kGreen}, {400, 100, kBlue}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(pictures[i]);
        EXPECT_EQ(fs::path(pictures[i]).extension(), ".png");
        EXPECT_EQ(fs::path(pictures[i]).parent_path(), fs::path(files[0]).parent_path());
        const Picture picture = ReadPicture(pictures[i]);
        EXPECT_EQ(picture.width, captures[i].width);
        EXPECT_EQ(picture.height, captures[i].height);
        EXPECT_TRUE(Near(picture.middle, captures[i].colour));
    }
    ExpectKeysBack();
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
}

// One PDF, laid out as the dialog's panel shows it: two captures per page for three.
TEST_F(MailProgram, AttachesOnePdfLaidOutAsThePanelShows)
{
    AddThree();
    WriteMailOptions(2, 0, true);
    StartProgram();
    RunMail("ctrl+a", "program-email-dialog-pdf");
    const std::vector<std::string> files = AttachedFiles(Mail());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).extension(), ".pdf");
    EXPECT_EQ(fs::path(files[0]).filename().string().rfind("SnapcrestPDF", 0), 0u);
    EXPECT_TRUE(Shell("qpdf --check '" + files[0] + "' >/dev/null"));
    EXPECT_TRUE(Shell("pdfinfo '" + files[0] + "' | grep -qx 'Pages: *2'"));
    ExpectKeysBack();
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
}

// A PDF that cannot be written (no file may grow beyond 1.5 KiB) stays at "Failure" until
// closed; then the user is told and no mail program starts.
TEST_F(MailProgram, APdfThatWasNotMadeStartsNoMail)
{
    AddPicture("a.png", 320, 200, kRed, CXIMAGE_FORMAT_PNG);
    AddPicture("b.png", 200, 300, kGreen, CXIMAGE_FORMAT_PNG);
    WriteMailOptions(2, 0, false);
    StartProgram(1536);
    RunMail("ctrl+a", "", false);
    std::string progress;
    ASSERT_TRUE(WaitFor([&] { return !(progress = WindowOf(m_program->Pid(), "Please wait")).empty(); },
                        kStateWaitMs));
    EXPECT_TRUE(WaitFor(
        [&]
        {
            if (WindowOf(m_program->Pid(), "Please wait").empty())
                return true;
            Shell("xdotool windowactivate --sync " + progress + " && xdotool key Return");
            return WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty(); }, 1000);
        },
        kStateWaitMs));
    // The limit keeps the collection file from being written too, which is said once on its own.
    const auto pdfBoxes = [&]
    {
        std::vector<std::string> boxes = Boxes();
        std::erase_if(boxes, [](const std::string& box)
                      { return box.starts_with("Snapcrest cannot keep its captures"); });
        return boxes;
    };
    ASSERT_TRUE(WaitFor([&] { return !pdfBoxes().empty(); }, kStateWaitMs));
    EXPECT_EQ(pdfBoxes(), std::vector<std::string>{"The PDF could not be made, so no e-mail was started."});
    ExpectKeysBack();
    EXPECT_FALSE(fs::exists(m_log.string() + ".runs")) << "no mail program started";
    EndProgram();
}

// A second mail started while the mail program still holds the first: each gets its own
// list, the first all three captures, the second the current one alone.
TEST_F(MailProgram, TwoMailsAtOnceEachKeepTheirOwnList)
{
    AddThree();
    WriteMailOptions(0, 0, false);
    const fs::path release = m_root / "release";
    setenv("FAKE_MAIL_HOLD", release.c_str(), 1);
    std::ofstream(release.string() + ".once");
    StartProgram();
    RunMail("ctrl+a", "", false);
    std::string held;
    ASSERT_TRUE(WaitFor([&] { return !(held = Read(release.string() + ".held")).empty(); }, kStateWaitMs))
        << "the first mail is held";
    while (!held.empty() && held.back() == '\n')
        held.pop_back();
    const fs::path first = m_log.string() + "." + held + ".argv";
    // Ctrl+A again clears the checks: the current capture alone is chosen.
    RunMail("ctrl+a", "", false);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_log); }, kStateWaitMs)) << "the second mail program ran";
    EXPECT_FALSE(fs::exists(first)) << "the first is still held";
    const std::vector<std::string> second = AttachedFiles(SplitMailRecord(Read(m_log)));
    std::ofstream(release) << "go";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(first); }, kStateWaitMs)) << "the first mail program ran";
    const std::vector<std::string> all = AttachedFiles(SplitMailRecord(Read(first)));
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(fs::path(second[0]).extension(), ".bmp") << "the current capture is the last one added";
    for (const std::string& file : {all[0], all[1], all[2], second[0]})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_NE(second[0], all[2]) << "a file of its own";
    ExpectKeysBack();
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
}

// Without xdg-email the mail thread's box is the only one; a mail program that fails (it
// ends with 3) is told once, naming the folder of the files made for the message.
TEST_F(MailProgram, NoMailProgramAndAFailingOneAreEachToldOnce)
{
    AddThree();
    WriteMailOptions(0, 0, false);
    fs::remove(m_root / "bin/xdg-email");
    m_programPath = (m_root / "bin").string();
    setenv("FAKE_MAIL_STATUS", "3", 1);
    StartProgram();
    RunMail("ctrl+a", "", false);
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, kStateWaitMs));
    EXPECT_EQ(Boxes()[0].rfind("Cannot launch your email client.", 0), 0u) << Boxes()[0];
    ExpectKeysBack();

    InstallMailProgram();
    RunMail("", "", false);
    const std::vector<std::string> files = AttachedFiles(Mail());
    ASSERT_EQ(files.size(), 3u);
    ASSERT_TRUE(WaitFor([&] { return Boxes().size() >= 2; }, kStateWaitMs));
    ExpectKeysBack();
    const std::string folder = fs::path(files[0]).parent_path().string();
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << "one box each";
    EXPECT_EQ(boxes[1],
              "The e-mail program could not be started, or no e-mail program is set up. The files made "
              "for the message are in this folder, to attach to a new message by hand: " +
                  folder);
    EndProgram();
}
} // namespace
