// The scrolling capture of the real program over Debian programs that no one here wrote, as
// a person uses it: the window hot key with the scrolling mode stored in the user's options,
// a click on the window, and the whole content stitched into one capture, in the collection
// and in the saved file. Under Xvfb with openbox; keys and mouse from xdotool; the first and
// the last line read back with tesseract. The programs: xterm with its scroll bar (which
// scrolls by copying its pixels), GTK 3's text view in zenity (which repaints, with an
// overlay scroll indicator inside the view), the editors of GTK 4 (its print editor, with its
// animations on) and of Qt 5 (FeatherPad), whose carets blink, each on a session bus of its
// own, and less on xterm's alternate screen, which the wheel does not scroll and Page Down
// does. Every line once: as many text lines as the file has, evenly spaced.
#include "TestPaths.h"
#include "capture/ImageCache.h"
#include "tests/app/ProgramWorld.h"
#include "tests/support/AccessibilityBus.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/ZenityWindow.h"

#include "platform/win32/display/AccessibleScrolling.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <utility>

namespace
{
using namespace snaptest;
using snap::test::Succeeds;

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

// What the command writes on its standard output.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

int ShellValue(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 1);
}

// The visible window of that title, once it shows.
std::string WindowNamed(const std::string& title)
{
    std::string id;
    WaitFor(
        [&]
        {
            id = Output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -n1");
            while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())))
                id.pop_back();
            return !id.empty();
        },
        kStateWaitMs);
    return id;
}

Geometry GeometryOf(const std::string& window)
{
    const std::string text = Output("xdotool getwindowgeometry --shell " + window);
    return Geometry{ShellValue(text, "X"), ShellValue(text, "Y"), ShellValue(text, "WIDTH"),
                    ShellValue(text, "HEIGHT")};
}

POINT Pointer()
{
    const std::string text = Output("xdotool getmouselocation --shell");
    return POINT{ShellValue(text, "X"), ShellValue(text, "Y")};
}

// The text lines of a stitched picture: runs of rows with dark pixels in columns left ..
// right - 1, top to bottom, as their first rows.
std::vector<int> TextLines(const CxImage& image, int left, int right)
{
    std::vector<int> lines;
    bool inside = false;
    const long height = long(image.GetHeight());
    right = std::min(right, int(image.GetWidth()));
    for (long y = 0; y < height; ++y)
    {
        bool ink = false;
        for (int x = left; x < right && !ink; ++x)
        {
            const RGBQUAD c = image.GetPixelColor(x, height - 1 - y, false);
            ink = c.rgbRed + c.rgbGreen + c.rgbBlue < 3 * 110;
        }
        if (ink && !inside)
            lines.push_back(int(y));
        inside = ink;
    }
    return lines;
}

// What tesseract reads in rows top .. top + rows - 1 of the picture (its left 400 columns,
// enlarged three times), in lower case.
std::string ReadText(const CxImage& picture, int top, int rows, const fs::path& scratch)
{
    top = std::max(top, 0);
    rows = std::min(rows, int(picture.GetHeight()) - top);
    const long width = std::min(400L, long(picture.GetWidth()));
    CxImage part;
    if (rows <= 0 || !part.Create(DWORD(width), DWORD(rows), 24))
        return "";
    const long height = long(picture.GetHeight());
    for (int y = 0; y < rows; ++y)
        for (long x = 0; x < width; ++x)
            part.SetPixelColor(x, rows - 1 - y, picture.GetPixelColor(x, height - 1 - (top + y), false),
                               false);
    const fs::path file = scratch / "part.png", large = scratch / "large.png";
    if (!part.Save(file.wstring().c_str(), CXIMAGE_FORMAT_PNG) ||
        !Shell("convert '" + file.string() + "' -scale 300% '" + large.string() + "'"))
        return "";
    std::string text = Output("tesseract '" + large.string() + "' stdout --psm 6 2>/dev/null");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

class ScrollCaptureProgram : public ProgramWorld
{
protected:
    ScrollCaptureProgram() : ProgramWorld("scroll") {}

    void SetUp() override
    {
        ProgramWorld::SetUp();
        Answers(std::vector<std::string>(4, (m_root / "pictures").string()));
        // The window command in scrolling mode, its captures saved as "Scroll" PNG files.
        WriteOptions(
            [](std::string& text)
            {
                SetCaptureAction(text, 0);
                Replace(text, "Name=\"FileNameTemplatePrefix\" Value=\"Capture\"",
                        "Name=\"FileNameTemplatePrefix\" Value=\"Scroll\"");
                Replace(text, "<CaptureScrollWindow Value=\"0\" />", "<CaptureScrollWindow Value=\"1\" />");
            });
        // GTK's scrolling animations off, as on a desktop without them: a notch moves at once.
        fs::create_directories(m_root / "config/gtk-3.0");
        std::ofstream(m_root / "config/gtk-3.0/settings.ini") << "[Settings]\ngtk-enable-animations=0\n";
    }

    // Numbered lines, the first and the last marked in words.
    fs::path WriteLines(int count)
    {
        const fs::path file = m_root / "lines.txt";
        std::ofstream out(file);
        for (int i = 1; i <= count; ++i)
            out << "line " << i << (i == 1 ? " first" : i == count ? " last" : "") << "\n";
        return file;
    }

    // The hot key and a click at the point (by default the window's centre): the capture's
    // file, once saved, with the debugger output meanwhile in debug.log. The pointer stays
    // where the click left it.
    fs::path Capture(const std::string& window, const std::string& shot,
                     std::optional<POINT> at = std::nullopt)
    {
        const Geometry g = GeometryOf(window);
        setenv("SNAPCREST_DEBUG_OUTPUT", (m_root / "debug.log").c_str(), 1);
        StartProgramWithKeys();
        unsetenv("SNAPCREST_DEBUG_OUTPUT");
        const POINT click = at ? *at : POINT{g.x + g.width / 2, g.y + g.height / 2};
        EXPECT_TRUE(Succeeds("xdotool mousemove " + std::to_string(click.x) + " " + std::to_string(click.y)));
        EXPECT_TRUE(Succeeds("xdotool key alt+Print"));
        const pid_t pid = m_program->Pid();
        if (!WaitFor([&] { return !WindowOf(pid, "").empty(); }, kStateWaitMs))
        {
            ADD_FAILURE() << "the window picker opens";
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(Succeeds("xdotool mousemove " + std::to_string(click.x + 1) + " " +
                             std::to_string(click.y) + " click 1"));
        const auto started = std::chrono::steady_clock::now();
        std::vector<fs::path> files;
        if (!WaitFor(
                [&]
                {
                    files.clear();
                    for (const auto& entry : fs::directory_iterator(m_root / "pictures"))
                        if (entry.path().extension() != ".tmp")
                            files.push_back(entry.path());
                    return !files.empty();
                },
                120000))
        {
            ADD_FAILURE() << "the capture was saved";
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto seconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count() /
            1000.0;
        std::cout << shot << ": captured in " << seconds << " s\n";
        const std::string screenshots = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots/";
        Shell("mkdir -p '" + screenshots + "' && import -window root '" + screenshots + shot + "-after.png'");
        Shell("cp '" + files[0].string() + "' '" + screenshots + shot + ".png'");
        const POINT after = Pointer();
        EXPECT_EQ(after.x, click.x + 1) << "the pointer is where the click left it";
        EXPECT_EQ(after.y, click.y);
        EXPECT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().string().rfind("Scroll", 0), 0u) << files[0];
        EXPECT_EQ(files[0].extension(), ".png");
        return files[0];
    }

    // The hot key, a click at the window's centre, and the capture in the collection and in
    // its file: the stitched picture holds count text lines (in columns left .. right - 1),
    // the first and the last among them, in a height that fits them.
    void CaptureAndCheck(const std::string& title, int count, int left, int right, const std::string& shot,
                         std::pair<int, int> bar = {0, 0})
    {
        const std::string window = WindowNamed(title);
        ASSERT_FALSE(window.empty()) << title << " shows";
        const Geometry g = GeometryOf(window);
        const fs::path file = Capture(window, shot);
        ASSERT_FALSE(file.empty());
        std::cout << title << ": " << count << " lines\n";
        const std::vector<std::string> boxes = Boxes();
        EXPECT_TRUE(boxes.empty()) << "a box said: " << (boxes.empty() ? "" : boxes[0]);
        EXPECT_EQ(Read(m_root / "debug.log").find("did not scroll"), std::string::npos)
            << "the window scrolled";
        const std::vector<fs::path> files{file};

        ProgramWorld::EndProgram();
        CImageCache collection;
        collection.Load();
        ASSERT_EQ(collection.GetItems().size(), 1u);
        CImageItem* item = collection.GetItems()[0];
        EXPECT_EQ(item->GetCaptureMode(), 133);
        CxImage* image = item->LoadImage();
        ASSERT_TRUE(image && image->IsValid());
        CxImage saved;
        ASSERT_TRUE(saved.Load(snap::WideFromUtf8(files[0].string()).c_str(), CXIMAGE_FORMAT_PNG));
        EXPECT_EQ(saved.GetWidth(), image->GetWidth());
        EXPECT_EQ(saved.GetHeight(), image->GetHeight());

        const std::vector<int> lines = TextLines(*image, left, right);
        item->ReleaseImage();
        ASSERT_GE(lines.size(), size_t(count)) << "every line is in the picture once";
        EXPECT_LE(lines.size(), size_t(count) + 1)
            << "every line is in the picture once (a cursor line aside)";
        // Lines a whole number of rows apart, or as near as a fractional line height goes.
        const double period = double(lines[size_t(count) - 1] - lines[0]) / (count - 1);
        ASSERT_GT(period, 5);
        for (size_t i = 1; i < size_t(count); ++i)
            ASSERT_LE(std::abs(lines[i] - lines[i - 1] - period), 1.5)
                << "line " << i + 1 << " follows its predecessor";
        const int height = int(saved.GetHeight());
        EXPECT_GE(height, int(count * period));
        EXPECT_LE(height, int(count * period) + g.height)
            << "no more than the window's chrome besides the lines";

        // A scroll bar inside the view (columns bar.first .. bar.second - 1, their edges aside)
        // shows below the first frame as its bare trough: no piece of its thumb. The last rows
        // are the window's border below its last line.
        if (bar.second > bar.first)
        {
            std::set<uint32_t> colours;
            for (int y = g.height; y < height - 8; ++y)
                for (int x = bar.first + 2; x < bar.second - 2; ++x)
                {
                    const RGBQUAD c = saved.GetPixelColor(x, height - 1 - y, false);
                    colours.insert(uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue);
                }
            EXPECT_EQ(colours.size(), 1u) << "the scroll bar shows no pieces of its thumb";
        }

        const std::string first = ReadText(saved, lines[0] - 4, int(2 * period), m_root);
        EXPECT_NE(first.find("first"), std::string::npos) << first;
        const std::string last = ReadText(saved, lines[size_t(count) - 1] - 4, int(2 * period), m_root);
        EXPECT_NE(last.find("last"), std::string::npos) << last;
    }
};
} // namespace

// A program showing a file of numbered lines, and where its lines' text lies in the stitched
// picture (columns left .. right - 1). "LINES" in the command and title stands for the file.
struct ProgramCase
{
    const char* name;
    std::string title;
    std::vector<std::string> command;
    int lines;
    int left, right;
    bool sessionBus;           // the program registers on a session bus, as GTK 4's and Qt's do
    const char* keys;          // typed into the program before the capture (xdotool), or none
    std::pair<int, int> bar{}; // the columns of a scroll bar inside the view, or none
};

// A failed case names its program.
void PrintTo(const ProgramCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string WithFile(std::string text, const std::string& file)
{
    for (size_t at = text.find("LINES"); at != std::string::npos; at = text.find("LINES", at + file.size()))
        text.replace(at, 5, file);
    return text;
}

class ScrollCaptureOfProgram : public ScrollCaptureProgram, public ::testing::WithParamInterface<ProgramCase>
{
};

const ProgramCase kPrograms[] = {
    // xterm with its scroll bar, right of which the text lies, along the left edge.
    {"Xterm",
     "scroll terminal",
     {"/usr/bin/xterm", "-sb", "-sl", "5000", "-T", "scroll terminal", "-geometry", "80x40+20+20", "-fa",
      "DejaVu Sans Mono", "-fs", "11", "-e", "sh", "-c", "cat 'LINES'; exec sleep 600"},
     2000,
     20,
     200,
     false,
     nullptr,
     {0, 14}},
    // GTK 3's text view, inside the view's frame and left of the dialog's buttons.
    {"GtkTextView",
     "scroll text",
     {"/usr/bin/zenity", "--text-info", "--title", "scroll text", "--width", "480", "--height", "600",
      "--filename", "LINES"},
     600,
     20,
     200,
     false,
     nullptr},
    // GTK 4's text view, whose caret blinks and whose edges glow when the wheel pushes past them:
    // the first letters right of the caret (column 1, taller than a letter: shown, it moved the
    // first line's top), left of the menu's and the status bar's.
    {"Gtk4TextView",
     "GTK Print Editor \u2014 lines.txt",
     {"/usr/bin/gtk4-print-editor", "LINES"},
     300,
     2,
     7,
     true,
     nullptr},
    // Qt 5's text edit in FeatherPad, whose caret blinks for as long as it shows: the first
    // letters right of it, left of the menu's and the toolbar's.
    {"QtTextEdit", "LINES", {"/usr/bin/featherpad", "LINES"}, 300, 6, 9, true, nullptr},
    // The same with its caret blinking below the last line, where the capture ends.
    {"QtTextEditCaretAtTheEnd", "LINES", {"/usr/bin/featherpad", "LINES"}, 300, 6, 9, true, "ctrl+End"},
};

TEST_P(ScrollCaptureOfProgram, GivesEveryLine)
{
    const ProgramCase& c = GetParam();
    const std::string file = WriteLines(c.lines).string();
    std::vector<std::string> command;
    for (const std::string& part : c.command)
        command.push_back(WithFile(part, file));
    std::optional<AccessibilityBus> bus;
    if (c.sessionBus)
    {
        bus.emplace();
        ASSERT_TRUE(bus->Running()) << "the session bus did not start: " << bus->Log();
        command.insert(command.begin(),
                       {"/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=" + bus->SessionAddress()});
    }
    StartOther(command);
    if (c.keys)
    {
        const std::string window = WindowNamed(WithFile(c.title, file));
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(Succeeds("xdotool windowactivate --sync " + window + " key " + c.keys));
    }
    std::string shot = std::string("scroll-program-") + c.name;
    std::transform(shot.begin(), shot.end(), shot.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    CaptureAndCheck(WithFile(c.title, file), c.lines, c.left, c.right, shot, c.bar);
}

INSTANTIATE_TEST_SUITE_P(Programs, ScrollCaptureOfProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& each) { return each.param.name; });

// The wheel moves nothing on the alternate screen of a stock xterm: the capture scrolls the
// pager with Page Down, pages that overlap by a few lines, and reaches its start with Page
// Up. No other key reaches less: xterm sends Ctrl+Home with its modifier, which less reads
// as its help key, and q would then leave the help, not less.
TEST_F(ScrollCaptureProgram, PagerThatTheWheelDoesNotScrollGivesEveryLineThroughTheKeys)
{
    constexpr int kLines = 300;
    const fs::path lines = WriteLines(kLines), ended = m_root / "ended";
    StartOther({"/usr/bin/xterm", "-T", "scroll pager", "-geometry", "80x40+20+20", "-fa", "DejaVu Sans Mono",
                "-fs", "11", "-e", "sh", "-c",
                "LESS= LESSHISTFILE=- less -z-4 '" + lines.string() + "'; echo ended > '" + ended.string() +
                    "'; exec sleep 600"});
    const std::string window = WindowNamed("scroll pager");
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Geometry g = GeometryOf(window);
    const fs::path before = m_root / "wheel-before.png", after = m_root / "wheel-after.png";
    ASSERT_TRUE(Shell("import -window " + window + " '" + before.string() + "'"));
    ASSERT_TRUE(Succeeds("xdotool mousemove " + std::to_string(g.x + g.width / 2) + " " +
                         std::to_string(g.y + g.height / 2) + " click 5 click 5"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Shell("import -window " + window + " '" + after.string() + "'"));
    EXPECT_EQ(Output("compare -metric AE '" + before.string() + "' '" + after.string() + "' null: 2>&1"), "0")
        << "the wheel moves nothing in the pager";
    CaptureAndCheck("scroll pager", kLines, 20, 200, "scroll-program-pager");
    ASSERT_TRUE(Succeeds("xdotool windowactivate --sync " + window + " key q"));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(ended); }, kStateWaitMs))
        << "q ends less: it shows the file, not its help";
}

// A pager that answers Page Down late, as over a slow link or on a loaded machine: the first
// two pages after 0.3 s, every later one after 0.9 s, longer than a window that answers at once
// is given to show that nothing moved. The capture waits for a late answer as long as the
// window's answers have taken, and still gives every line.
TEST_F(ScrollCaptureProgram, PagerThatAnswersLateGivesEveryLine)
{
    constexpr int kLines = 300;
    const fs::path lines = WriteLines(kLines), pager = m_root / "late-pager", drawn = m_root / "drawn";
    std::ofstream(pager) << R"(#!/bin/bash
mapfile -t lines < "$1"
count=${#lines[@]} page=$(($(tput lines) - 1)) top=0 pages=0
tput smcup
stty -echo -icanon
draw() {
  local out i
  out=$(tput cup 0 0)
  for ((i = top; i < top + page; i++)); do out+="${lines[i]}"$'\e[K
'; done
  printf '%s:\e[K' "$out"
}
draw
: > "$2"
while IFS= read -rsn1 key; do
  [ "$key" = q ] && break
  [ "$key" = $'\e' ] || continue
  read -rsn3 -t 1 rest
  case $rest in
  '[6~')
    [ $((top + page)) -ge "$count" ] && continue
    pages=$((pages + 1))
    if [ $pages -le 2 ]; then sleep 0.3; else sleep 0.9; fi
    top=$((top + page - 4))
    [ $((top + page)) -gt "$count" ] && top=$((count - page))
    draw ;;
  '[5~')
    [ $top -eq 0 ] && continue
    top=$((top - page + 4))
    [ $top -lt 0 ] && top=0
    draw ;;
  esac
done
)";
    fs::permissions(pager, fs::perms::owner_all);
    StartOther({"/usr/bin/xterm", "-T", "late pager", "-geometry", "80x40+20+20", "-fa", "DejaVu Sans Mono",
                "-fs", "11", "-e", pager.string(), lines.string(), drawn.string()});
    ASSERT_FALSE(WindowNamed("late pager").empty());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(drawn); }, kStateWaitMs)) << "the pager shows its first page";
    CaptureAndCheck("late pager", kLines, 20, 200, "scroll-program-late-pager");
}

// Widgets that the wheel and the page keys change but that hold nothing to scroll: zenity's
// scale (at 50) and the spin buttons of GTK 3's demo. On an accessibility bus the capture
// sees that nothing scrolls there and plays nothing; without one, a step and its way back
// show it, the widget is left as it was and a box says that the window did not scroll. Either way the window
// is captured as it shows, and zenity's scale still says 50 when its OK is pressed. at: where the pointer
// goes over the widget, from the window's top-left; shown: the part of the window that shows the widget's
// value (GTK's widgets show their focus once a key such as the hot key's Alt has reached the window, and its
// spin buttons take the focus at the first notch, where their caret blinks; the labels beside them show their
// values), or all of it where empty.
struct StillCase
{
    const char* name;
    std::string title;
    std::vector<std::string> command; // "OUT" stands for the file of its standard output
    POINT at;
    RECT shown;
    bool bus;
    const char* value; // what the program writes when Return is pressed, or none
};

void PrintTo(const StillCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScrollCaptureOfStillWidget : public ScrollCaptureProgram,
                                   public ::testing::WithParamInterface<StillCase>
{
};

const std::vector<std::string> kScale{
    "/bin/sh", "-c", "exec /usr/bin/zenity --scale --title 'scroll scale' --value 50 > 'OUT'"};
const std::vector<std::string> kSpinButtons{"/usr/bin/gtk3-demo", "--run", "spinbutton"};

const StillCase kStillWidgets[] = {
    // Its value shows right of it.
    {"ScaleOnTheBus", "scroll scale", kScale, {150, 40}, {262, 45, 300, 75}, true, "50"},
    {"ScaleOffTheBus", "scroll scale", kScale, {150, 40}, {262, 45, 300, 75}, false, "50"},
    // The hexadecimal one, whose value shows right of it.
    {"SpinButtonOnTheBus", "Spin Buttons", kSpinButtons, {150, 60}, {300, 40, 386, 80}, true, nullptr},
    {"SpinButtonOffTheBus", "Spin Buttons", kSpinButtons, {150, 60}, {300, 40, 386, 80}, false, nullptr},
};

TEST_P(ScrollCaptureOfStillWidget, IsLeftAsItWasAndCapturedAsItShows)
{
    const StillCase& c = GetParam();
    const fs::path out = m_root / "value.txt";
    std::vector<std::string> command;
    for (const std::string& part : c.command)
    {
        std::string text = part;
        if (const size_t at = text.find("OUT"); at != std::string::npos)
            text.replace(at, 3, out.string());
        command.push_back(text);
    }
    std::optional<AccessibilityBus> bus;
    if (c.bus)
    {
        bus.emplace();
        ASSERT_TRUE(bus->Running()) << "the session bus did not start: " << bus->Log();
    }
    StartOther(command);
    const std::string window = WindowNamed(c.title);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Succeeds("xdotool windowactivate --sync " + window));
    const Geometry g = GeometryOf(window);
    const POINT at{g.x + c.at.x, g.y + c.at.y};
    const std::string move = "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y);
    const fs::path before = m_root / "before.png", changed = m_root / "changed.png",
                   after = m_root / "after.png";
    const auto same = [](const fs::path& a, const fs::path& b)
    { return Output("compare -metric AE '" + a.string() + "' '" + b.string() + "' null: 2>&1") == "0"; };
    const RECT& r = c.shown;
    const std::string crop = IsRectEmpty(&r) ? std::string()
                                             : " -crop " + std::to_string(r.right - r.left) + "x" +
                                                   std::to_string(r.bottom - r.top) + "+" +
                                                   std::to_string(r.left) + "+" + std::to_string(r.top);
    // Settled: two pictures a moment apart alike (the program has drawn all it draws).
    const auto picture = [&](const fs::path& file)
    {
        const fs::path again = m_root / "again.png";
        return WaitFor(
            [&]
            {
                Shell("import -window " + window + crop + " '" + file.string() + "'");
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                Shell("import -window " + window + crop + " '" + again.string() + "'");
                return same(file, again);
            },
            kStateWaitMs);
    };
    // The point is over the widget: a notch up changes it, a notch down puts it back.
    ASSERT_TRUE(Succeeds(move));
    ASSERT_TRUE(picture(before));
    ASSERT_TRUE(Succeeds(move + " click 4"));
    ASSERT_TRUE(picture(changed));
    ASSERT_FALSE(same(before, changed)) << "the wheel changes the widget's value";
    ASSERT_TRUE(Succeeds(move + " click 5"));
    ASSERT_TRUE(picture(after));
    ASSERT_TRUE(same(before, after)) << "a notch down puts it back";
    // The program is on the bus once the layer reads its widgets there.
    if (c.bus)
    {
        ASSERT_TRUE(WaitFor(
            [&]
            {
                HWND handle = ProgramWindow::Find(c.title);
                return handle &&
                       snap::GetAccessibleScrolling(handle, at) == snap::AccessibleScrolling::DoesNotScroll;
            },
            kStateWaitMs))
            << "the program shows its widgets on the bus";
    }

    std::string shot = std::string("scroll-still-") + c.name;
    std::transform(shot.begin(), shot.end(), shot.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    const fs::path file = Capture(window, shot, at);
    ASSERT_FALSE(file.empty());
    // Active again, as it was (GTK draws an inactive window in other colours).
    ASSERT_TRUE(Succeeds("xdotool windowactivate --sync " + window));
    ASSERT_TRUE(Succeeds(move));
    ASSERT_TRUE(picture(after));
    EXPECT_TRUE(same(before, after)) << "the widget's value is as it was";
    if (!same(before, after))
        Shell("cp '" + before.string() + "' '" + std::string(SNAP_TEST_BINARY_DIR) + "/screenshots/" + shot +
              "-widget-before.png'; cp '" + after.string() + "' '" + std::string(SNAP_TEST_BINARY_DIR) +
              "/screenshots/" + shot + "-widget-after.png'");
    CxImage saved;
    ASSERT_TRUE(saved.Load(snap::WideFromUtf8(file.string()).c_str(), CXIMAGE_FORMAT_PNG));
    EXPECT_GE(int(saved.GetHeight()), g.height) << "the window as it shows";
    EXPECT_LE(int(saved.GetHeight()), g.height + 64) << "the window as it shows, its frame included";
    EXPECT_GE(int(saved.GetWidth()), g.width);
    // Offered a scrolling capture, the user is told what came instead.
    const std::vector<std::string> boxes = Boxes();
    if (c.bus)
        EXPECT_TRUE(boxes.empty()) << "no scrolling capture was offered";
    else
        EXPECT_TRUE(boxes.size() == 1 && boxes[0].find("did not scroll") != std::string::npos)
            << "the box says the window did not scroll";
    if (c.value)
    {
        ASSERT_TRUE(Succeeds("xdotool windowactivate --sync " + window + " key Return"));
        ASSERT_TRUE(WaitFor([&] { return Read(out).find('\n') != std::string::npos; }, kStateWaitMs));
        EXPECT_EQ(Read(out), std::string(c.value) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Widgets, ScrollCaptureOfStillWidget, ::testing::ValuesIn(kStillWidgets),
                         [](const ::testing::TestParamInfo<StillCase>& each) { return each.param.name; });
