// The previewer as a person meets it: the real program started as a process on a display with
// openbox (the test's own) and on one without a window manager, its windows looked at through
// a connection of the test's own, clicked with xdotool and closed as a close box closes them.
// Screenshots of the windows go to build/<preset>/screenshots/.
#include "platform/cximage/CxImage.h"

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ForeignWindows.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kScreenW = 1280, kScreenH = 1024;

// The test picture: every pixel tells where it is, so a shifted image never matches.
uint32_t PatternAt(int x, int y)
{
    const uint32_t r = static_cast<uint32_t>(x) & 0xFF, g = static_cast<uint32_t>(y) & 0xFF;
    const uint32_t b = static_cast<uint32_t>((x / 256) * 37 + (y / 256) * 71 + 20) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

void WritePattern(const fs::path& path, int width, int height, DWORD format)
{
    std::vector<BYTE> pixels(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t c = PatternAt(x, y);
            BYTE* p = &pixels[(size_t(y) * width + x) * 3];
            p[0] = static_cast<BYTE>(c);
            p[1] = static_cast<BYTE>(c >> 8);
            p[2] = static_cast<BYTE>(c >> 16);
        }
    CxImage image;
    ASSERT_TRUE(image.CreateFromArray(pixels.data(), width, height, 24, width * 3, 24));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(image.Encode(bytes, format));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A display of the test's own without a window manager: Xvfb picks its number.
class BareDisplay
{
public:
    BareDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        m_server = std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{
            "/bin/sh", "-c",
            "exec Xvfb -displayfd " + fd + " -screen 0 1280x1024x24 -nolisten tcp -noreset " + fd + ">&" +
                fd + " 2>/dev/null"});
        close(fds[1]);
        char buffer[16] = {};
        const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (n > 0)
            m_name = ":" + std::string(buffer, strcspn(buffer, "\n"));
    }
    ~BareDisplay()
    {
        if (m_server && m_server->Started())
            kill(m_server->Pid(), SIGTERM);
    }
    const std::string& Name() const { return m_name; }

private:
    std::unique_ptr<snaptest::ChildProcess> m_server;
    std::string m_name;
};

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
};

class Screen
{
public:
    explicit Screen(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}
    ~Screen()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool Valid() const { return m_display != nullptr; }

    // The window that wx made for the title: the client window, inside the manager's frame
    // where there is one.
    Window Find(const std::string& title)
    {
        XSync(m_display, False);
        return FindBelow(DefaultRootWindow(m_display), title);
    }
    // Generous: the program runs with sanitizers beside the other tests.
    Window WaitFor(const std::string& title, std::chrono::milliseconds limit = 40s)
    {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;)
        {
            if (Window w = Find(title); w && Viewable(w))
                return w;
            std::this_thread::sleep_for(50ms);
        }
        return 0;
    }
    bool Viewable(Window w)
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(m_display, w, &a) && a.map_state == IsViewable;
    }
    // The window in root coordinates.
    Rect Area(Window w)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(m_display, w, &a);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, w, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return Rect{x, y, a.width, a.height};
    }
    // The outer rectangle: the manager's frame when it reparented the window.
    Rect Outer(Window w)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(m_display, w, &root, &parent, &children, &count);
        if (children)
            XFree(children);
        return parent && parent != root ? Area(parent) : Area(w);
    }
    // Screen pixels as 0xRRGGBB.
    std::vector<uint32_t> Pixels(const Rect& r)
    {
        std::vector<uint32_t> out;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), r.x, r.y,
                                  static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
        if (!image)
            return out;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return out;
    }
    // What a close box does: WM_DELETE_WINDOW to the client.
    void Close(Window w)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, w, False, NoEventMask, &e);
        XSync(m_display, False);
    }
    // The width and height of _NET_WM_ICON's first picture, 0 without one.
    std::pair<long, long> IconSize(Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::pair<long, long> size{0, 0};
        if (XGetWindowProperty(m_display, w, XInternAtom(m_display, "_NET_WM_ICON", False), 0, 2, False,
                               XA_CARDINAL, &type, &format, &items, &after, &data) == 0 &&
            data && items == 2)
        {
            const auto* values = reinterpret_cast<const long*>(data);
            size = {values[0], values[1]};
        }
        if (data)
            XFree(data);
        return size;
    }

private:
    Window FindBelow(Window parent, const std::string& title)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i)
        {
            char* name = nullptr;
            if (XFetchName(m_display, children[i], &name) && name)
            {
                if (title == name)
                    found = children[i];
                XFree(name);
            }
            if (!found)
                found = FindBelow(children[i], title);
        }
        if (children)
            XFree(children);
        return found;
    }

    Display* m_display;
};

class PreviewerTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_folder = fs::path(std::getenv("HOME")) / "captures";
        fs::create_directories(m_folder);
        if (GetParam())
        {
            m_bare = std::make_unique<BareDisplay>();
            ASSERT_FALSE(m_bare->Name().empty()) << "Xvfb did not start";
            m_displayName = m_bare->Name();
        }
        else
            m_displayName = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        m_screen = std::make_unique<Screen>(m_displayName);
        ASSERT_TRUE(m_screen->Valid());
    }

    // A program still running when a test fails is ended here, so that no test waits for it.
    void TearDown() override
    {
        for (const auto& program : m_started)
            if (program->WaitFor(0) == -2)
                kill(program->Pid(), SIGKILL);
    }

    // Started as the program's add-ins menu starts it: the names in the folder given as
    // arguments, the folder as working folder.
    std::shared_ptr<snaptest::ChildProcess> Start(const std::vector<std::string>& args,
                                                  const std::string& display = "")
    {
        std::string command = "cd " + Quoted(m_folder.string()) +
                              " && DISPLAY=" + Quoted(display.empty() ? m_displayName : display) + " exec " +
                              Quoted(PEEKWELL_PROGRAM);
        for (const std::string& a : args)
            command += " " + Quoted(a);
        m_started.push_back(std::make_shared<snaptest::ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", command + " 2>&1"}));
        return m_started.back();
    }

    void Screenshot(const std::string& name)
    {
        const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
        std::system(("mkdir -p " + folder + " && DISPLAY=" + m_displayName + " import -window root " +
                     folder + "/previewer-" + name + (GetParam() ? "-no-wm" : "-openbox") + ".png")
                        .c_str());
    }

    // Drags with the left button from one point to another, as a person drags a bar's thumb.
    void Drag(int x0, int y0, int x1, int y1)
    {
        std::system(("DISPLAY=" + m_displayName + " xdotool mousemove " + std::to_string(x0) + " " +
                     std::to_string(y0) + " mousedown 1 sleep 0.2 mousemove " +
                     std::to_string((x0 + x1) / 2) + " " + std::to_string((y0 + y1) / 2) +
                     " sleep 0.2 mousemove " + std::to_string(x1) + " " + std::to_string(y1) +
                     " sleep 0.2 mouseup 1")
                        .c_str());
    }

    // The program ends with status 0 within 20 s; what it printed is shown otherwise.
    static void ExpectEndsCleanly(snaptest::ChildProcess& program)
    {
        const int status = program.WaitFor(20000);
        if (status == 0)
            return;
        std::string output;
        if (status != -2)
            for (int i = 0; i < 200; ++i)
                output += program.ReadLine() + "\n";
        ADD_FAILURE() << "exit status " << status << "\n" << output;
    }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    // The pixels of the part r of the client (client coordinates) that differ from the image's
    // part from (sx, sy) placed at (dx, dy) on white, at most five, as failure texts.
    std::vector<std::string> ClientDifferences(const Rect& client, const Rect& r, int dx, int dy, int sx,
                                               int sy, int iw, int ih)
    {
        const std::vector<uint32_t> pixels = m_screen->Pixels(Rect{client.x + r.x, client.y + r.y, r.w, r.h});
        if (pixels.size() != size_t(r.w) * r.h)
            return {"the client area could not be read"};
        std::vector<std::string> wrong;
        for (int y = 0; y < r.h && wrong.size() < 5; ++y)
            for (int x = 0; x < r.w && wrong.size() < 5; ++x)
            {
                const int ix = r.x + x - dx + sx, iy = r.y + y - dy + sy;
                const bool inside = r.x + x >= dx && r.y + y >= dy && ix < iw && iy < ih;
                const uint32_t expected = inside ? PatternAt(ix, iy) : 0xFFFFFF;
                const uint32_t seen = pixels[size_t(y) * r.w + x];
                if (seen != expected)
                {
                    std::ostringstream text;
                    text << "client pixel " << r.x + x << "," << r.y + y << " is " << std::hex << seen
                         << ", expected " << expected;
                    wrong.push_back(text.str());
                }
            }
        return wrong;
    }

    // The client area shows that picture within 10 s (a loaded machine paints late).
    void ExpectClient(const Rect& client, const Rect& r, int dx, int dy, int sx, int sy, int iw, int ih)
    {
        std::vector<std::string> wrong;
        for (int i = 0; i < 100; ++i)
        {
            wrong = ClientDifferences(client, r, dx, dy, sx, sy, iw, ih);
            if (wrong.empty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (const std::string& text : wrong)
            ADD_FAILURE() << text;
    }

    fs::path m_folder;
    std::unique_ptr<BareDisplay> m_bare;
    std::string m_displayName;
    std::unique_ptr<Screen> m_screen;
    std::vector<std::shared_ptr<snaptest::ChildProcess>> m_started;
};

TEST_P(PreviewerTest, EachFileInAWindowOfItsOwnUntilTheLastIsClosed)
{
    WritePattern(m_folder / "a.png", 300, 200, CXIMAGE_FORMAT_PNG);
    WritePattern(m_folder / "b.jpg", 200, 100, CXIMAGE_FORMAT_JPG);
    WritePattern(m_folder / "c d.tif", 1500, 1200, CXIMAGE_FORMAT_TIF);
    auto program = Start({"a.png", "b.jpg", "c d.tif"});
    ASSERT_TRUE(program->Started());

    const struct
    {
        std::string name;
        int iw, ih;
        int outerW, outerH;
    } windows[] = {
        {"a.png", 300, 200, 359, 259}, {"b.jpg", 200, 100, 259, 159}, {"c d.tif", 1500, 1200, 1279, 1023}};
    std::vector<Window> found;
    for (const auto& w : windows)
    {
        SCOPED_TRACE(w.name);
        const Window x = m_screen->WaitFor(Path(w.name));
        ASSERT_NE(x, 0u) << "no window titled " << Path(w.name);
        found.push_back(x);
    }
    // Let the frames settle: the manager's frame extents arrive after the first map.
    std::this_thread::sleep_for(1500ms);
    Screenshot("three-windows");
    for (size_t i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE(windows[i].name);
        const Rect outer = m_screen->Outer(found[i]);
        EXPECT_EQ(outer.w, windows[i].outerW);
        EXPECT_EQ(outer.h, windows[i].outerH);
        EXPECT_NEAR(outer.x, (kScreenW - outer.w) / 2, 1);
        EXPECT_NEAR(outer.y, (kScreenH - outer.h) / 2, 1);
        EXPECT_EQ(m_screen->IconSize(found[i]).first, 48) << "icon 128 on the window";
    }

    // The small PNG, on top after closing the large window's turn: centred on white, no bars.
    std::system(("DISPLAY=" + m_displayName + " xdotool windowraise " + std::to_string(found[0])).c_str());
    std::this_thread::sleep_for(500ms);
    const Rect a = m_screen->Area(found[0]);
    ExpectClient(a, Rect{0, 0, a.w, a.h}, (a.w - 300) / 2, (a.h - 200) / 2, 0, 0, 300, 200);

    // The large TIFF: both bars, the image from its top-left; after the bars are clicked at
    // their far ends, its bottom-right corner.
    std::system(("DISPLAY=" + m_displayName + " xdotool windowraise " + std::to_string(found[2])).c_str());
    std::this_thread::sleep_for(500ms);
    const Rect c = m_screen->Area(found[2]);
    ExpectClient(c, Rect{0, 0, c.w - 40, c.h - 40}, 0, 0, 0, 0, 1500, 1200);
    const auto dragBoth = [&]
    {
        Drag(c.x + c.w - 7, c.y + 30, c.x + c.w - 7, kScreenH - 1);
        std::this_thread::sleep_for(300ms);
        Drag(c.x + 30, c.y + c.h - 7, kScreenW - 1, c.y + c.h - 7);
    };
    dragBoth();
    // The bar's width: the first column from the right that shows the image's last column.
    const auto barWidth = [&]
    {
        const std::vector<uint32_t> row = m_screen->Pixels(Rect{c.x, c.y + 100, c.w, 1});
        int k = 0;
        while (k < c.w && row[size_t(c.w - 1 - k)] != PatternAt(1500 - 1, 0) &&
               (row[size_t(c.w - 1 - k)] >> 16) != ((1500 - 1) & 0xFF))
            ++k;
        return k;
    };
    // The client is the window less the bars; once both drags have landed its bottom-right
    // pixels are the image's.
    int bar = 0;
    for (int i = 0; i < 100; ++i)
    {
        bar = barWidth();
        if (bar > 0 && bar < 40 &&
            ClientDifferences(c, Rect{c.w - bar - 200, c.h - bar - 200, 200, 200}, 0, 0, 1500 - (c.w - bar),
                              1200 - (c.h - bar), 1500, 1200)
                .empty())
            break;
        // A drag that a loaded machine lost is dragged again, as a person would; dragging to
        // the far ends again changes nothing once they are there.
        if (i % 40 == 39)
            dragBoth();
        std::this_thread::sleep_for(100ms);
    }
    Screenshot("scrolled-to-the-end");
    ASSERT_GT(bar, 0);
    ASSERT_LT(bar, 40) << [&]
    {
        std::string text;
        const std::vector<uint32_t> row = m_screen->Pixels(Rect{c.x + c.w - 30, c.y + 100, 30, 1});
        char hex[16];
        for (uint32_t p : row)
            text += (std::snprintf(hex, sizeof hex, " %06x", p), hex);
        return text;
    }();
    const int cw = c.w - bar, ch = c.h - bar;
    ExpectClient(c, Rect{cw - 200, ch - 200, 200, 200}, 0, 0, 1500 - cw, 1200 - ch, 1500, 1200);

    m_screen->Close(found[0]);
    m_screen->Close(found[1]);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(program->WaitFor(0), -2) << "the program ended with a window still open";
    EXPECT_FALSE(m_screen->Find(Path("a.png")) && m_screen->Viewable(m_screen->Find(Path("a.png"))));
    m_screen->Close(found[2]);
    ExpectEndsCleanly(*program);
}

// Nothing to show: the program ends at once and never reaches for a display (a bad one here,
// which would make it complain if it tried).
TEST_P(PreviewerTest, NothingToShowEndsAtOnce)
{
    if (GetParam())
        GTEST_SKIP() << "needs no display at all";
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-log", "-Verbose"}, {"missing.png", "gone/*.png"}, {"-i", "a.png"}};
    WritePattern(m_folder / "a.png", 10, 10, CXIMAGE_FORMAT_PNG);
    for (const auto& args : cases)
    {
        SCOPED_TRACE(args.empty() ? std::string("no arguments") : args[0]);
        auto program = Start(args, ":4077");
        ASSERT_TRUE(program->Started());
        ExpectEndsCleanly(*program);
        EXPECT_EQ(program->ReadLine(), "");
    }
}

TEST_P(PreviewerTest, UndecodableFileGetsAWhiteWindowTitledByItsPath)
{
    std::ofstream(m_folder / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\n but nothing more";
    auto program = Start({"broken.png"});
    const Window w = m_screen->WaitFor(Path("broken.png"));
    ASSERT_NE(w, 0u);
    std::this_thread::sleep_for(1s);
    Screenshot("undecodable");
    // The previewer's windows are its own, not the main program's, to the window manager.
    EXPECT_EQ(std::system(("DISPLAY=" + m_displayName + " xprop -id " + std::to_string(w) +
                           " WM_CLASS | grep -q '\"peekwell\", \"Peekwell\"'")
                              .c_str()),
              0);
    // 59 x 59 from an image of 0 x 0, raised to the minimum tracking size 108 x 130.
    const Rect outer = m_screen->Outer(w);
    EXPECT_EQ(outer.w, 108);
    EXPECT_EQ(outer.h, 130);
    const Rect client = m_screen->Area(w);
    ExpectClient(client, Rect{0, 0, client.w, client.h}, 0, 0, 0, 0, 0, 0);
    m_screen->Close(w);
    ExpectEndsCleanly(*program);
}

// A picture smaller than a scroll bar: the window is raised to its minimum size, where no bar
// is needed; while it gets there, the bars' own size changes must not send it round and round.
TEST_P(PreviewerTest, APictureSmallerThanAScrollBarShowsCentredWithoutBars)
{
    WritePattern(m_folder / "ten.png", 10, 10, CXIMAGE_FORMAT_PNG);
    auto program = Start({"ten.png"});
    const Window w = m_screen->WaitFor(Path("ten.png"));
    ASSERT_NE(w, 0u);
    std::this_thread::sleep_for(1s);
    Screenshot("ten-by-ten");
    const Rect client = m_screen->Area(w);
    ExpectClient(client, Rect{0, 0, client.w, client.h}, (client.w - 10) / 2, (client.h - 10) / 2, 0, 0, 10,
                 10);
    m_screen->Close(w);
    ExpectEndsCleanly(*program);
}

// A log-out (SIGTERM) ends the previewer with its windows: they have nothing to keep.
TEST_P(PreviewerTest, LogOutEndsIt)
{
    WritePattern(m_folder / "a.png", 30, 20, CXIMAGE_FORMAT_PNG);
    WritePattern(m_folder / "b.png", 20, 30, CXIMAGE_FORMAT_PNG);
    auto program = Start({"a.png", "b.png"});
    ASSERT_NE(m_screen->WaitFor(Path("a.png")), 0u);
    ASSERT_NE(m_screen->WaitFor(Path("b.png")), 0u);
    kill(program->Pid(), SIGTERM);
    ExpectEndsCleanly(*program);
}

TEST_P(PreviewerTest, WildcardOpensOneWindowPerMatch)
{
    fs::create_directories(m_folder / "set");
    WritePattern(m_folder / "set" / "x1.png", 40, 30, CXIMAGE_FORMAT_PNG);
    WritePattern(m_folder / "set" / "x2.png", 50, 20, CXIMAGE_FORMAT_PNG);
    WritePattern(m_folder / "set" / "y.png", 20, 20, CXIMAGE_FORMAT_PNG);
    auto program = Start({(m_folder / "set" / "x*.png").string()});
    const Window x1 = m_screen->WaitFor(Path("set/x1.png"));
    const Window x2 = m_screen->WaitFor(Path("set/x2.png"));
    ASSERT_NE(x1, 0u);
    ASSERT_NE(x2, 0u);
    EXPECT_EQ(m_screen->Find(Path("set/y.png")), 0u);
    m_screen->Close(x1);
    m_screen->Close(x2);
    ExpectEndsCleanly(*program);
}

// (testing::Bool is out of reach: X11 defines Bool as a macro.)
INSTANTIATE_TEST_SUITE_P(Displays, PreviewerTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param)
                         { return param.param ? "WithoutWindowManager" : "WithOpenbox"; });
} // namespace
