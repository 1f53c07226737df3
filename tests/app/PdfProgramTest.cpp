// The toolbar's "Create PDF" in the real program under Xvfb with openbox, on three captures
// given with "-i": the toolbar's button clicked where its picture shows, the PDF dialog and
// the reduce dialog answered with Return as a person would, the save dialog from the answer
// file, boxes from the box log. A fake xdg-open first on PATH records what the program opens.
// Checked: the file written and valid, opened exactly when the option says so, a file held
// by another process refused with its path, a layout without cells refused, a write that
// fails (a file-size limit on the program) left at "Failure" with the older file unchanged,
// and the hot keys given free while the dialogs run and taken back afterwards.
#include "platform/cximage/CxImage.h"
#include "platform/win32/Window.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/KeyHolder.h"
#include "tests/support/ProgramUser.h"
#include "tests/support/ProgramWindows.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

using snaptest::WaitFor;
using snaptest::WindowOf;

// Whether another X client can take Ctrl+Shift+R, the resize hot key.
bool KeyFree()
{
    return snaptest::ResizeKeyFree();
}

void Screenshot(const std::string& window, const std::string& name)
{
    const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
    Shell("mkdir -p " + folder + " && import -window " + window + " " + folder + "/" + name + ".png");
}

// Where the picture shows in the window's screenshot (its centre), found by the closest
// match of its pixels; false when nothing comes close.
bool FindPicture(const std::string& window, const fs::path& picture, const fs::path& scratch, int& cx,
                 int& cy)
{
    const fs::path shot = scratch / "window.png";
    if (!Shell("import -window " + window + " " + shot.string()))
        return false;
    CxImage screen, icon;
    if (!screen.Load(shot.wstring().c_str(), CXIMAGE_FORMAT_PNG) ||
        !icon.Load(picture.wstring().c_str(), CXIMAGE_FORMAT_BMP))
        return false;
    const long sw = long(screen.GetWidth()), sh = long(screen.GetHeight());
    const long iw = long(icon.GetWidth()), ih = long(icon.GetHeight());
    long best = -1;
    for (long y = 0; y + ih <= sh; ++y)
        for (long x = 0; x + iw <= sw; ++x)
        {
            long score = 0;
            for (long v = 0; v < ih; v += 2)
                for (long u = 0; u < iw; u += 2)
                {
                    const RGBQUAD a = screen.GetPixelColor(x + u, y + v), b = icon.GetPixelColor(u, v);
                    score += std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) +
                                 std::abs(a.rgbBlue - b.rgbBlue) <
                             40;
                }
            if (score > best)
            {
                best = score;
                cx = int(x + iw / 2);
                // The image kit's rows count from the bottom.
                cy = int(sh - 1 - (y + ih / 2));
            }
        }
    return best * 4 >= iw * ih * 8 / 10;
}

class PdfProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        static const std::string base = std::getenv("HOME");
        m_root = fs::path(base) / ("pdf" + std::to_string(++counter));
        for (const char* sub : {"bin", "out"})
            fs::create_directories(m_root / sub);
        m_dataDirs = snaptest::UsePrivateUser(m_root);
        setenv("SNAPCREST_MESSAGE_BOX_LOG", (m_root / "boxes.log").c_str(), 1);
        setenv("SNAPCREST_FILE_DIALOG_LOG", (m_root / "dialogs.log").c_str(), 1);
        setenv("SNAPCREST_FILE_DIALOG_ANSWERS", (m_root / "answers").c_str(), 1);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", ((m_root / "bin").string() + ":" + m_path).c_str(), 1);
        std::ofstream(m_root / "bin/xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (m_root / "opened.log").string() << "'\n";
        fs::permissions(m_root / "bin/xdg-open", fs::perms::owner_all);
        m_pictures = snaptest::WriteSolidCaptures(m_root / "pictures");
        ASSERT_EQ(m_pictures.size(), 3u);
    }

    void TearDown() override
    {
        if (m_program && m_program->WaitFor(0) == -2)
        {
            kill(m_program->Pid(), SIGKILL);
            m_program->Wait();
        }
        for (const char* name :
             {"SNAPCREST_MESSAGE_BOX_LOG", "SNAPCREST_FILE_DIALOG_LOG", "SNAPCREST_FILE_DIALOG_ANSWERS"})
            unsetenv(name);
        setenv("PATH", m_path.c_str(), 1);
        setenv("XDG_DATA_DIRS", m_dataDirs.c_str(), 1);
    }

    // The user's options: the shipped ones, with noRoom a header too high for any image
    // below it (kept at start: only the attributes named Value are the user's own there).
    void WriteOptions(bool noRoom = false)
    {
        std::string text = Read(fs::path(SNAP_RESOURCE_DIR) / "options.xml");
        if (noRoom)
        {
            Replace(text, "<Header_FooterSettings SaveAsDefault=\"0\">",
                    "<Header_FooterSettings SaveAsDefault=\"1\">");
            Replace(text, "<Header IsInsert=\"0\" FontFaceName=\"\" FontSize=\"12\" Text=\"\"",
                    "<Header IsInsert=\"1\" FontFaceName=\"\" FontSize=\"900\" Text=\"Title\"");
        }
        const fs::path user = m_root / "config/VarnelDocuments/Snapcrest/options.xml";
        fs::create_directories(user.parent_path());
        std::ofstream(user) << text;
    }

    // Ticks the open choice as a person does, by its mnemonic.
    void TickOpen()
    {
        PressKeyIn("Create PDF", "alt+o", [] { return true; });
    }

    void Answers(const std::vector<std::string>& lines)
    {
        std::ofstream out(m_root / "answers");
        for (const std::string& line : lines)
            out << line << "\n";
    }

    // The program with the three pictures; fileLimit > 0 caps the size of every file it
    // writes (in bytes, the shell's 512-byte blocks), with the size signal ignored.
    void StartProgram(long fileLimit = 0)
    {
        std::string command = std::string("exec '") + SNAPCREST_PROGRAM + "' -i";
        for (const std::string& picture : m_pictures)
            command += " '" + picture + "'";
        if (fileLimit > 0)
            command = "trap '' XFSZ; ulimit -f " + std::to_string(fileLimit / 512) + "; " + command;
        m_program =
            std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", command});
        ASSERT_TRUE(WaitFor([] { return FindWindowW(nullptr, L"SnapcrestShellIconWND") != nullptr; }, 20000))
            << "the program made no window";
    }

    std::string ShowToolbar() { return snaptest::ShowToolbar(m_program->Pid()); }

    // Shows the toolbar, checks every capture and clicks "Create PDF".
    void RunCreatePdf()
    {
        const pid_t pid = m_program->Pid();
        const std::string toolbar = ShowToolbar();
        ASSERT_FALSE(toolbar.empty());
        ASSERT_TRUE(Shell("xdotool windowactivate --sync " + toolbar + " && xdotool key ctrl+a"));
        int x = 0, y = 0;
        const fs::path icon = fs::path(SNAP_TEST_BINARY_DIR) / "resources/wxWidgets/output_pdf.bmp";
        ASSERT_TRUE(WaitFor([&] { return FindPicture(toolbar, icon, m_root, x, y); }, 20000))
            << "the Create PDF button shows";
        ASSERT_TRUE(Shell("xdotool mousemove --window " + toolbar + " " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1"));
        ASSERT_TRUE(WaitFor([&] { return !WindowOf(pid, "Create PDF").empty(); }, 20000))
            << "the PDF dialog shows";
    }

    // A key in the named dialog (Return is its default button), pressed until it takes.
    void PressKeyIn(const std::string& title, const std::string& key = "Return",
                    std::function<bool()> done = nullptr)
    {
        snaptest::PressKeyIn(m_program->Pid(), title, key, std::move(done));
    }

    std::vector<std::string> Boxes() const { return snaptest::LinesOf((m_root / "boxes.log").string()); }

    void EndProgram()
    {
        kill(m_program->Pid(), SIGTERM);
        EXPECT_EQ(m_program->WaitFor(20000), 0);
    }

    bool Valid(const fs::path& pdf) const { return Shell("qpdf --check '" + pdf.string() + "' >/dev/null"); }

    fs::path m_root;
    std::string m_path, m_dataDirs;
    std::vector<std::string> m_pictures;
    std::unique_ptr<snaptest::ChildProcess> m_program;
};

// Three captures, the open choice ticked by its mnemonic: the progress dialog closes itself, the file is a
// valid PDF of the three captures, the fake opener got exactly its path, and the hot keys are back.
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
    PressKeyIn("Reduce images");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_root / "opened.log"); }, 20000)) << "the PDF was opened";
    EXPECT_TRUE(Valid(out));
    EXPECT_EQ(Read(m_root / "opened.log"), out.string() + "\n");
    EXPECT_TRUE(Shell("test \"$(pdfimages -list '" + out.string() + "' | tail -n +3 | wc -l)\" = 3"))
        << "the three captures";
    EXPECT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty(); }, 10000));
    EXPECT_TRUE(WaitFor([] { return !KeyFree(); }, 10000)) << "the hot keys came back";
    EXPECT_TRUE(Boxes().empty());
    EndProgram();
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
    ASSERT_TRUE(WaitFor([&] { return fs::exists(free) && Valid(free); }, 20000));
    EXPECT_EQ(Read(held), "held by another program");
    kill(holder.Pid(), SIGTERM);
    holder.Wait();
    EXPECT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Please wait").empty(); }, 10000));
    EndProgram();
    EXPECT_FALSE(fs::exists(m_root / "opened.log"));
}

// A header higher than the page leaves no room for a cell: the box says so, no file is asked
// for, the dialog stays until cancelled.
TEST_F(PdfProgram, RefusesALayoutWithoutImages)
{
    // The first start takes the shipped layout settings; the header is in place from the next.
    WriteOptions();
    StartProgram();
    ShowToolbar();
    EndProgram();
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
    EXPECT_TRUE(WaitFor([&] { return WindowOf(m_program->Pid(), "Create PDF").empty(); }, 10000));
    EXPECT_TRUE(WaitFor([] { return !KeyFree(); }, 10000)) << "the hot keys came back";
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
    ASSERT_TRUE(
        WaitFor([&] { return !(progress = WindowOf(m_program->Pid(), "Please wait")).empty(); }, 20000));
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
        20000));
    EXPECT_GT(shots, 0);
    EXPECT_EQ(Read(out), "the older file");
    EXPECT_TRUE(WaitFor([] { return !KeyFree(); }, 10000)) << "the hot keys came back";
    // The command has ended (its bracket closed): an opener would have been started by now.
    EXPECT_FALSE(fs::exists(m_root / "opened.log"));
    EndProgram();
}
} // namespace
