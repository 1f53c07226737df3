// The toolbar's "Create PDF" in the real program under Xvfb with openbox, on three captures
// given with "-i": the toolbar's button clicked where its picture shows, the PDF dialog and
// the reduce dialog answered with Return as a person would, the save dialog from the answer
// file, boxes from the box log. A fake xdg-open first on PATH records what the program opens.
// Checked: the file written and valid, opened exactly when the option says so, a file held
// by another process refused with its path, a layout without cells refused, a write that
// fails (a file-size limit on the program) left at "Failure" with the older file unchanged,
// the hot keys given free while the dialogs run and taken back afterwards, and the reduce
// dialog taking the keyboard as it shows with another program's dialog behind it.
#include "tests/app/ProgramWorld.h"
#include "tests/support/ZenityWindow.h"

#include <array>
#include <sstream>
#include <sys/file.h>

namespace
{
using namespace snaptest;

class PdfProgram : public ProgramWorld
{
protected:
    PdfProgram() : ProgramWorld("pdf") {}

    void SetUp() override
    {
        ProgramWorld::SetUp();
        AddPicture("a.png", 320, 200, RGB(200, 30, 30), CXIMAGE_FORMAT_PNG);
        AddPicture("b.png", 200, 300, RGB(30, 200, 30), CXIMAGE_FORMAT_PNG);
        AddPicture("c.png", 400, 100, RGB(30, 30, 200), CXIMAGE_FORMAT_PNG);
    }

    // The shipped options, with noRoom a header too high for any image below it.
    void WriteOptions(bool noRoom = false)
    {
        ProgramWorld::WriteOptions(
            [noRoom](std::string& text)
            {
                if (!noRoom)
                    return;
                Replace(text, "<Header_FooterSettings SaveAsDefault=\"0\">",
                        "<Header_FooterSettings SaveAsDefault=\"1\">");
                Replace(text, "<Header IsInsert=\"0\" FontFaceName=\"\" FontSize=\"12\" Text=\"\"",
                        "<Header IsInsert=\"1\" FontFaceName=\"\" FontSize=\"900\" Text=\"Title\"");
            });
    }

    // Ticks the open choice as a person does, by its mnemonic.
    void TickOpen()
    {
        PressKeyIn("Create PDF", "alt+o", [] { return true; });
    }

    // Shows the toolbar, checks every capture and clicks "Create PDF".
    void RunCreatePdf() { ClickToolbarButton("ctrl+a", "output_pdf.bmp", "Create PDF"); }

    bool Valid(const fs::path& pdf) const { return Shell("qpdf --check '" + pdf.string() + "' >/dev/null"); }
};

// Three captures, the open choice ticked by its mnemonic: the reduce dialog centred on the toolbar, the
// progress dialog closes itself, the file is a valid PDF of the three captures, the fake opener got exactly
// its path, and the hot keys are back.
TEST_F(PdfProgram, CreatesTheFileAndOpensItWhenAsked)
{
    WriteOptions();
    const fs::path out = m_root / "out/captures.pdf";
    Answers({out.string()});
    StartProgram();
    RunCreatePdf();
    Screenshot("root", "program-create-pdf-dialog");
    EXPECT_TRUE(KeyFree()) << "the hot keys are free while the dialog runs";
    TickOpen();
    PressKeyIn("Create PDF");
    // The reduce dialog is centred on the toolbar, its owner.
    std::string reduce;
    ASSERT_TRUE(WaitFor([&] { return !(reduce = WindowOf(m_program->Pid(), "Reduce images")).empty(); },
                        kStateWaitMs));
    const auto centre = [](const std::string& window)
    {
        std::istringstream words(FirstLinePrinted("eval $(xdotool getwindowgeometry --shell " + window +
                                                  "); echo $((X + WIDTH / 2)) $((Y + HEIGHT / 2))"));
        std::array<int, 2> at{};
        words >> at[0] >> at[1];
        return at;
    };
    const auto placed = centre(reduce), owner = centre(WindowOf(m_program->Pid(), "Snapcrest"));
    EXPECT_NEAR(placed[0], owner[0], 12);
    EXPECT_NEAR(placed[1], owner[1], 40);
    PressKeyIn("Reduce images");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_root / "opened.log"); }, kStateWaitMs))
        << "the PDF was opened";
    EXPECT_TRUE(Valid(out));
    EXPECT_EQ(Read(m_root / "opened.log"), out.string() + "\n");
    EXPECT_TRUE(Shell("test \"$(pdfimages -list '" + out.string() + "' | tail -n +3 | wc -l)\" = 3"))
        << "the three captures";
    EXPECT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty(); }, kStateWaitMs));
    EXPECT_TRUE(WaitFor([] { return !KeyFree(); }, kStateWaitMs)) << "the hot keys came back";
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
}

// The reduce dialog that follows the file dialog is the active window as it maps, also when
// another program's dialog was active last before the PDF dialog and so took the focus as the
// PDF dialog closed: Return, pressed the moment the reduce dialog shows, answers it and leaves
// the other program's dialog alone. Once with the answer file, once with the toolkit's own
// file dialog, the name typed into it without ".pdf" (the file is written with it). The PDF
// dialog stays up under the reduce dialog: its Return is pressed once, as a second would
// start the command again.
TEST_F(PdfProgram, TheReduceDialogTakesTheFocusAfterTheFileDialog)
{
    for (const bool toolkitDialog : {false, true})
    {
        SCOPED_TRACE(toolkitDialog ? "the toolkit's file dialog" : "the answer file");
        WriteOptions();
        const fs::path out = m_root / (toolkitDialog ? "out/typed.pdf" : "out/answered.pdf");
        Answers({out.string()});
        if (toolkitDialog)
            unsetenv("SNAPCREST_FILE_DIALOG_ANSWERS");
        StartProgram();
        RunCreatePdf();
        ZenityWindow other("Another program", {"--question", "--text=Return answers this dialog"});
        ASSERT_TRUE(other.Handle()) << "zenity did not show its dialog";
        const std::string otherWindow = WindowOf(other.Pid(), "Another program");
        ASSERT_TRUE(Shell("xdotool windowactivate --sync " + otherWindow +
                          " && xdotool windowactivate --sync " + WindowOf(m_program->Pid(), "Create PDF")));
        if (toolkitDialog)
        {
            // The file chooser has the toolbar's title; its name field takes a typed path.
            const std::string toolbar = WindowOf(m_program->Pid(), "Snapcrest");
            const std::string findChooser = "xdotool search --onlyvisible --pid " +
                                            std::to_string(m_program->Pid()) +
                                            " --name '^Snapcrest$' | grep -vx " + toolbar + " | tail -n1";
            snaptest::PressKeyOnceIn(m_program->Pid(), "Create PDF");
            std::string chooser;
            ASSERT_TRUE(
                WaitFor([&] { return !(chooser = FirstLinePrinted(findChooser)).empty(); }, kStateWaitMs));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // Typed without its extension: the filter's is added.
            Shell("xdotool windowactivate --sync " + chooser +
                  " && xdotool key ctrl+a && xdotool type --delay 20 '" +
                  fs::path(out).replace_extension().string() + "' && sleep 0.3 && xdotool key Return");
        }
        else
            snaptest::PressKeyOnceIn(m_program->Pid(), "Create PDF");
        ASSERT_TRUE(
            WaitFor([&] { return !WindowOf(m_program->Pid(), "Reduce images").empty(); }, kStateWaitMs));
        // At once, as a person who sees the dialog come up presses Return.
        Shell("xdotool key Return");
        Screenshot("root", toolkitDialog ? "program-reduce-focus-after-file-chooser"
                                         : "program-reduce-focus-after-answer");
        EXPECT_TRUE(
            WaitFor([&] { return WindowOf(m_program->Pid(), "Reduce images").empty(); }, kStateWaitMs))
            << "Return answered the reduce dialog";
        EXPECT_FALSE(WindowOf(other.Pid(), "Another program").empty()) << "the other program's dialog stays";
        EXPECT_TRUE(WaitFor([&] { return fs::exists(out) && Valid(out); }, kStateWaitMs));
        EXPECT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty(); }, kStateWaitMs));
        EndProgram();
        setenv("SNAPCREST_FILE_DIALOG_ANSWERS", (m_root / "answers").c_str(), 1);
    }
}

// A file that another process holds is refused with its path and the dialog stays; the next
// answer is taken, and without the open choice nothing is opened.
TEST_F(PdfProgram, RefusesAFileThatAnotherProcessHolds)
{
    WriteOptions();
    const fs::path held = m_root / "out/held.pdf", free = m_root / "out/free.pdf";
    std::ofstream(held) << "held by another program";
    snaptest::ChildProcess holder({"/usr/bin/flock", held.string(), "-c", "echo locked; sleep 60"});
    ASSERT_EQ(holder.ReadLine(), "locked");
    Answers({held.string(), free.string()});
    StartProgram();
    RunCreatePdf();
    PressKeyIn("Create PDF", "Return", [this] { return !Boxes().empty(); });
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(held.string()), std::string::npos) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find("in use"), std::string::npos) << Boxes()[0];
    EXPECT_FALSE(WindowOf(m_program->Pid(), "Create PDF").empty()) << "the dialog stays";
    PressKeyIn("Create PDF");
    PressKeyIn("Reduce images");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(free) && Valid(free); }, kStateWaitMs));
    EXPECT_EQ(Read(held), "held by another program");
    kill(holder.Pid(), SIGTERM);
    holder.Wait();
    EXPECT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty(); }, kStateWaitMs));
    EndProgram();
    EXPECT_FALSE(fs::exists(m_root / "opened.log"));
}

// A header higher than the page leaves no room for a cell: the box says so, no file is asked
// for, the dialog stays until cancelled.
TEST_F(PdfProgram, RefusesALayoutWithoutImages)
{
    // The first start takes the shipped layout settings; the header is in place from the next.
    WriteOptions();
    FirstStart();
    WriteOptions(true);
    Answers({(m_root / "out/none.pdf").string()});
    StartProgram();
    RunCreatePdf();
    PressKeyIn("Create PDF", "Return", [this] { return !Boxes().empty(); });
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Some margins are to big or Header/Footer is to big and the "
                                                "document doesn't contain images."});
    EXPECT_FALSE(WindowOf(m_program->Pid(), "Create PDF").empty()) << "the dialog stays";
    EXPECT_TRUE(Read(m_root / "dialogs.log").find("none") == std::string::npos) << "no file was asked for";
    PressKeyIn("Create PDF", "Escape");
    EXPECT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Create PDF").empty(); }, kStateWaitMs));
    EXPECT_TRUE(WaitFor([] { return !KeyFree(); }, kStateWaitMs)) << "the hot keys came back";
    EndProgram();
    EXPECT_FALSE(fs::exists(m_root / "out/none.pdf"));
}

// A write that fails part way (the program may write no file larger than 1.5 KiB, the PDF
// of three pictures is larger), the open choice ticked: "Failure" stays up, Close ends it, the older file at
// the path is unchanged and nothing is opened.
TEST_F(PdfProgram, AFailedWriteShowsFailureAndKeepsTheOlderFile)
{
    WriteOptions();
    const fs::path out = m_root / "out/older.pdf";
    std::ofstream(out) << "the older file";
    Answers({out.string()});
    StartProgram(1536);
    RunCreatePdf();
    TickOpen();
    PressKeyIn("Create PDF");
    PressKeyIn("Reduce images");
    std::string progress;
    ASSERT_TRUE(WaitFor([&] { return !(progress = WindowOf(m_program->Pid(), "Please wait")).empty(); },
                        kStateWaitMs));
    // Close works once the work has ended; a failure leaves the dialog to it.
    int shots = 0;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            if (WindowOf(m_program->Pid(), "Please wait").empty())
                return true;
            Screenshot("root", "program-pdf-progress-failure");
            ++shots;
            Shell("xdotool windowactivate --sync " + progress + " && xdotool key Return");
            return WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty(); }, 1000);
        },
        kStateWaitMs));
    EXPECT_GT(shots, 0);
    EXPECT_EQ(Read(out), "the older file");
    EXPECT_TRUE(WaitFor([] { return !KeyFree(); }, kStateWaitMs)) << "the hot keys came back";
    // The command has ended (its bracket closed): an opener would have been started by now.
    EXPECT_FALSE(fs::exists(m_root / "opened.log"));
    EndProgram();
}
} // namespace
