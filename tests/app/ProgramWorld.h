// The world of the tests that run the real program under Xvfb with openbox and drive its
// toolbar as a person would: private HOME and XDG folders, the shipped options as the
// user's, message boxes taken from the box log, sounds noted in the sound log, file
// dialogs answered from the answer file,
// a folder first on PATH for stand-in programs (a fake xdg-open that records what is opened
// is there from the start), pictures given with "-i", the toolbar shown by its hot key and
// its buttons clicked where their pictures show. Input goes through xdotool.
#pragma once

#include "TestPaths.h"
#include "platform/cximage/CxImage.h"
#include "platform/win32/display/Window.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/KeyHolder.h"
#include "tests/support/ProgramUser.h"
#include "tests/support/ProgramWindows.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace snaptest
{
namespace fs = std::filesystem;

inline bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

inline std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Whether another X client can take Ctrl+Shift+R, the resize hot key.
inline bool KeyFree()
{
    return ResizeKeyFree();
}

inline void Screenshot(const std::string& window, const std::string& name)
{
    const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
    Shell("mkdir -p " + folder + " && import -window " + window + " " + folder + "/" + name + ".png");
}

// The pixels of an image as rows of RGB bytes from the top (the image kit's rows count from
// the bottom), read once: a search that asks the image for each pixel takes seconds.
inline std::vector<uint8_t> RgbRowsFromTop(CxImage& image)
{
    const long width = long(image.GetWidth()), height = long(image.GetHeight());
    std::vector<uint8_t> rgb(size_t(width * height * 3));
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
        {
            const RGBQUAD c = image.GetPixelColor(x, height - 1 - y);
            uint8_t* p = &rgb[size_t((y * width + x) * 3)];
            p[0] = c.rgbRed, p[1] = c.rgbGreen, p[2] = c.rgbBlue;
        }
    return rgb;
}

// Where the picture shows in the window's screenshot (its centre), found by the closest
// match of its pixels (every second pixel of every second row, near when their channels
// differ by under 40 in all); false when nothing comes close.
inline bool FindPicture(const std::string& window, const fs::path& picture, const fs::path& scratch, int& cx,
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
    const std::vector<uint8_t> s = RgbRowsFromTop(screen), i = RgbRowsFromTop(icon);
    const long samples = ((ih + 1) / 2) * ((iw + 1) / 2);
    long best = -1;
    for (long y = 0; y + ih <= sh; ++y)
        for (long x = 0; x + iw <= sw; ++x)
        {
            long score = 0, left = samples;
            for (long v = 0; v < ih && score + left > best; v += 2)
                for (long u = 0; u < iw; u += 2, --left)
                {
                    const uint8_t* a = &s[size_t(((y + v) * sw + x + u) * 3)];
                    const uint8_t* b = &i[size_t((v * iw + u) * 3)];
                    score += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 40;
                }
            if (score > best)
            {
                best = score;
                cx = int(x + iw / 2);
                cy = int(y + ih / 2);
            }
        }
    return best * 4 >= iw * ih * 8 / 10;
}

class ProgramWorld : public ::testing::Test
{
protected:
    // name: the test's folder under the runner's HOME, numbered per test.
    explicit ProgramWorld(const char* name) : m_name(name) {}

    void SetUp() override
    {
        static int counter = 0;
        static const std::string base = std::getenv("HOME");
        m_root = fs::path(base) / (m_name + std::to_string(++counter));
        for (const char* sub : {"pictures", "bin", "out"})
            fs::create_directories(m_root / sub);
        m_dataDirs = UsePrivateUser(m_root);
        setenv("SNAPCREST_MESSAGE_BOX_LOG", (m_root / "boxes.log").c_str(), 1);
        setenv("SNAPCREST_SOUND_LOG", (m_root / "sounds.log").c_str(), 1);
        setenv("SNAPCREST_FILE_DIALOG_LOG", (m_root / "dialogs.log").c_str(), 1);
        setenv("SNAPCREST_FILE_DIALOG_ANSWERS", (m_root / "answers").c_str(), 1);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", ((m_root / "bin").string() + ":" + m_path).c_str(), 1);
        std::ofstream(m_root / "bin/xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (m_root / "opened.log").string() << "'\n";
        fs::permissions(m_root / "bin/xdg-open", fs::perms::owner_all);
    }

    void TearDown() override
    {
        KillIfRunning(m_other.get());
        KillIfRunning(m_program.get());
        for (const char* name : {"SNAPCREST_MESSAGE_BOX_LOG", "SNAPCREST_SOUND_LOG",
                                 "SNAPCREST_FILE_DIALOG_LOG", "SNAPCREST_FILE_DIALOG_ANSWERS"})
            unsetenv(name);
        setenv("PATH", m_path.c_str(), 1);
        setenv("XDG_DATA_DIRS", m_dataDirs.c_str(), 1);
    }

    // A child of the test (the program, another program's window) that a failed test left
    // running.
    static void KillIfRunning(ChildProcess* child)
    {
        if (child && child->WaitFor(0) == -2)
        {
            kill(child->Pid(), SIGKILL);
            child->Wait();
        }
    }

    // A picture of one colour for "-i", in the type its name gives.
    void AddPicture(const std::string& name, long width, long height, COLORREF colour, DWORD type)
    {
        CxImage image;
        image.Create(DWORD(width), DWORD(height), 24);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                image.SetPixelColor(x, y, colour);
        const fs::path file = m_root / "pictures" / name;
        ASSERT_TRUE(image.Save(file.wstring().c_str(), type));
        m_pictures.push_back(file.string());
    }

    // In the shipped options: the capture action (3, to the toolbar) changed to action.
    static void SetCaptureAction(std::string& options, int action)
    {
        Replace(options, "<Action Name=\"Action\" Value=\"3\">",
                "<Action Name=\"Action\" Value=\"" + std::to_string(action) + "\">");
    }

    // The user's options: the shipped ones, changed by edit (kept at start: only the
    // attributes named Value are the user's own there).
    void WriteOptions(const std::function<void(std::string&)>& edit = nullptr)
    {
        std::string text = Read(fs::path(SNAP_RESOURCE_DIR) / "options.xml");
        if (edit)
            edit(text);
        const fs::path user = m_root / "config/VarnelDocuments/Snapcrest/options.xml";
        fs::create_directories(user.parent_path());
        std::ofstream(user) << text;
    }

    // A start and its end, so that the program has taken its first-run defaults and the
    // options written next are the ones it reads.
    // It is given no pictures: the collection stays empty.
    void FirstStart()
    {
        std::vector<std::string> pictures;
        pictures.swap(m_pictures);
        StartProgram();
        ShowToolbar();
        EndProgram();
        pictures.swap(m_pictures);
    }

    void Answers(const std::vector<std::string>& lines)
    {
        std::ofstream out(m_root / "answers");
        for (const std::string& line : lines)
            out << line << "\n";
    }

    // The program with the pictures; fileLimit > 0 caps the size of every file it writes
    // (in bytes, the shell's 512-byte blocks), with the size signal ignored.
    void StartProgram(long fileLimit = 0)
    {
        std::string command =
            std::string("exec '") + SNAPCREST_PROGRAM + "'" + (m_pictures.empty() ? "" : " -i");
        if (!m_programPath.empty())
            command = "PATH='" + m_programPath + "'; export PATH; " + command;
        for (const std::string& picture : m_pictures)
            command += " '" + picture + "'";
        if (fileLimit > 0)
            command = "trap '' XFSZ; ulimit -f " + std::to_string(fileLimit / 512) + "; " + command;
        m_program = std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", command});
        ASSERT_TRUE(
            WaitFor([] { return FindWindowW(nullptr, L"SnapcrestShellIconWND") != nullptr; }, kStateWaitMs))
            << "the program made no window";
    }

    // The program, once it holds its hot keys.
    void StartProgramWithKeys()
    {
        StartProgram();
        ASSERT_TRUE(WaitFor([] { return !KeyFree(); }, kStateWaitMs)) << "the program took its hot keys";
    }

    // Another program's window, ended at tear-down.
    void StartOther(const std::vector<std::string>& command)
    {
        m_other = std::make_unique<ChildProcess>(command);
    }

    // The text window fixture (program: the test's SNAP_TEXT_WINDOW) showing "HELLO WORLD 123"
    // in 32-pixel text over kTextWindow, once it has painted.
    void StartTextWindow(const std::string& program)
    {
        StartOther({program, std::to_string(kTextWindow.left), std::to_string(kTextWindow.top),
                    std::to_string(kTextWindow.right - kTextWindow.left),
                    std::to_string(kTextWindow.bottom - kTextWindow.top), "32", "HELLO WORLD 123"});
        ASSERT_EQ(m_other->ReadLine(), "ready");
    }
    static constexpr RECT kTextWindow{40, 60, 560, 140};

    // Shows the toolbar (Ctrl+Shift+T, the toolbar hot key, once the program takes it).
    std::string ShowToolbar() { return snaptest::ShowToolbar(m_program->Pid()); }

    // Shows the toolbar, presses keys there (Ctrl+A checks every capture) and clicks the
    // button whose picture is the generated picture named; the dialog of that title shows.
    void ClickToolbarButton(const std::string& keys, const std::string& picture, const std::string& dialog)
    {
        const pid_t pid = m_program->Pid();
        const std::string toolbar = ShowToolbar();
        ASSERT_FALSE(toolbar.empty());
        ASSERT_TRUE(Shell("xdotool windowactivate --sync " + toolbar +
                          (keys.empty() ? std::string() : " && xdotool key " + keys)));
        int x = 0, y = 0;
        const fs::path icon = fs::path(SNAP_TEST_BINARY_DIR) / "resources/wxWidgets" / picture;
        ASSERT_TRUE(WaitFor([&] { return FindPicture(toolbar, icon, m_root, x, y); }, kStateWaitMs))
            << "the button of " << picture << " shows";
        ASSERT_TRUE(Shell("xdotool mousemove --window " + toolbar + " " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1"));
        ASSERT_TRUE(WaitFor([&] { return !WindowOf(pid, dialog).empty(); }, kStateWaitMs))
            << dialog << " shows";
    }

    // Clicks "Caption..." in the toolbar (the text button below "Save", found by Save's
    // picture), types the caption into the dialog and confirms it. paste: the caption is
    // pasted from the clipboard instead (the keyboard's keys type no CJK or Arabic).
    void TypeCaption(const std::string& caption, bool paste = false)
    {
        const pid_t pid = m_program->Pid();
        const std::string toolbar = ShowToolbar();
        ASSERT_FALSE(toolbar.empty());
        int x = 0, y = 0;
        const fs::path save = fs::path(SNAP_TEST_BINARY_DIR) / "resources/wxWidgets/output_save.bmp";
        ASSERT_TRUE(WaitFor([&] { return FindPicture(toolbar, save, m_root, x, y); }, kStateWaitMs));
        const std::string title = "Snapcrest - Caption Dialog";
        ASSERT_TRUE(WaitFor(
            [&]
            {
                Shell("xdotool windowactivate --sync " + toolbar + " mousemove --window " + toolbar + " " +
                      std::to_string(x + 74) + " " + std::to_string(y + 44) + " click 1");
                return WaitFor([&] { return !WindowOf(pid, title).empty(); }, 3000);
            },
            kStateWaitMs))
            << "the caption dialog shows";
        const std::string dialog = WindowOf(pid, title);
        if (paste)
        {
            const fs::path file = m_root / "caption.txt";
            std::ofstream(file) << caption;
            // xclip stays to serve the clipboard: not on the test's output, which the runner
            // waits on; it ends with the X server.
            ASSERT_TRUE(Shell("xclip -selection clipboard -i '" + file.string() + "' >/dev/null 2>&1"));
            ASSERT_TRUE(Shell("xdotool windowactivate --sync " + dialog + " key ctrl+a ctrl+v"));
        }
        else
            ASSERT_TRUE(Shell("xdotool windowactivate --sync " + dialog +
                              " key ctrl+a && xdotool type --delay 20 '" + caption + "'"));
        PressKeyIn(title);
    }

    // A key in the named dialog (Return is its default button), pressed again until done
    // holds (by default: the dialog has gone).
    void PressKeyIn(const std::string& title, const std::string& key = "Return",
                    std::function<bool()> done = nullptr)
    {
        snaptest::PressKeyIn(m_program->Pid(), title, key, std::move(done));
    }

    // The text key, then a drag around the rectangle (screen pixels), each step as a hand
    // moves.
    void CaptureTextRectangle(int left, int top, int width, int height)
    {
        ASSERT_TRUE(Shell("xdotool key ctrl+shift+x"));
        // The rubber band is the program's one visible window without a title.
        ASSERT_TRUE(WaitFor([this] { return !WindowOf(m_program->Pid(), "").empty(); }, kStateWaitMs))
            << "the rubber band opens";
        for (const std::string& step :
             {"mousemove " + std::to_string(left - 5) + " " + std::to_string(top - 5),
              std::string("mousedown 1"),
              "mousemove " + std::to_string(left + width / 2) + " " + std::to_string(top + height / 2),
              "mousemove " + std::to_string(left + width + 5) + " " + std::to_string(top + height + 5),
              std::string("mouseup 1")})
        {
            ASSERT_TRUE(Shell("xdotool " + step)) << step;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::vector<std::string> Boxes() const { return LinesOf((m_root / "boxes.log").string()); }

    void EndProgram()
    {
        kill(m_program->Pid(), SIGTERM);
        EXPECT_EQ(m_program->WaitFor(kStateWaitMs), 0);
    }

    std::string m_name;
    fs::path m_root;
    std::string m_path, m_dataDirs;
    // The program's PATH when not empty, else the test's (the stand-ins' folder first).
    std::string m_programPath;
    std::vector<std::string> m_pictures;
    std::unique_ptr<ChildProcess> m_program;
    std::unique_ptr<ChildProcess> m_other;
};
} // namespace snaptest
