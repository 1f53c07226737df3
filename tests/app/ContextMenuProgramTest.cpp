// The context menus of the toolbar's preview and film strip in the real program, under Xvfb
// with openbox, clicked as a hand clicks (the right button held a moment before its release):
// the menu stays open after the release, a menu item taken by its key works on the capture
// clicked, and "Open with..." shows the chooser above the toolbar; the chosen program, whose
// desktop file names no file field code, gets the capture's file. Two pictures given with
// "-i"; the preview and the film strip's cells are found from the Save button's picture.
#include "TestPaths.h"
#include "capture/ImageCache.h"
#include "tests/app/ProgramWorld.h"
#include "tests/support/RootScreenshot.h"

namespace
{
using namespace snaptest;

class ContextMenuProgram : public ProgramWorld
{
protected:
    ContextMenuProgram() : ProgramWorld("context-menu") {}

    void SetUp() override
    {
        ProgramWorld::SetUp();
        AddPicture("red.png", 320, 200, RGB(220, 20, 20), CXIMAGE_FORMAT_PNG);
        AddPicture("green.png", 200, 120, RGB(20, 160, 20), CXIMAGE_FORMAT_PNG);
    }

    // Shows the toolbar and finds the Save button's picture in it (window coordinates).
    void ShowToolbarAndFindSave()
    {
        m_toolbar = ShowToolbar();
        ASSERT_FALSE(m_toolbar.empty());
        ASSERT_TRUE(Shell("xdotool windowactivate --sync " + m_toolbar));
        const fs::path save = fs::path(SNAP_TEST_BINARY_DIR) / "resources/wxWidgets/output_save.bmp";
        ASSERT_TRUE(
            WaitFor([&] { return FindPicture(m_toolbar, save, m_root, m_saveX, m_saveY); }, kStateWaitMs))
            << "the Save button shows";
    }

    // A right click at (dx, dy) from the Save button's picture, the button held as a hand
    // holds it; true when a menu is open a moment after the release (on a slow machine, once
    // it has come).
    bool RightClick(int dx, int dy) const
    {
        if (!Shell("xdotool mousemove --window " + m_toolbar + " " + std::to_string(m_saveX + dx) + " " +
                   std::to_string(m_saveY + dy) + " sleep 0.2 mousedown 3 sleep 0.15 mouseup 3 sleep 0.7"))
            return false;
        return WaitFor([this] { return MenuShows(); }, kStateWaitMs);
    }

    // Whether the program shows a popup menu: a visible window of its own other than the
    // toolbar, 100 pixels high or more.
    bool MenuShows() const
    {
        return Shell(
            "for w in $(xdotool search --all --onlyvisible --pid " + std::to_string(m_program->Pid()) +
            " 2>/dev/null); do [ \"$w\" = " + m_toolbar +
            " ] || xdotool getwindowgeometry \"$w\"; done | "
            "awk '/Geometry/ { split($2, s, \"x\"); if (s[2] >= 100) found = 1 } END { exit !found }'");
    }

    // The texts of the collection as the program left it at its end.
    std::vector<std::wstring> EndAndReadTexts()
    {
        EndProgram();
        CImageCache collection;
        collection.Load();
        std::vector<std::wstring> texts;
        for (CImageItem* item : collection.GetItems())
            texts.push_back(item->GetText().str());
        return texts;
    }

    // A window id as xprop writes it.
    static std::string Hex(const std::string& id)
    {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", std::stoul(id));
        return text;
    }

    // Where the preview's picture and the film strip's first cell lie from the Save button's
    // picture in the toolbar's layout.
    static constexpr int kPreviewDx = 300, kPreviewDy = -110;
    static constexpr int kFirstCellDx = 25, kFirstCellDy = 119;

    std::string m_toolbar;
    int m_saveX = 0, m_saveY = 0;
};
} // namespace

// The menu of a cell that is not the current one: Delete (its key "d") asks about one capture
// (the box log answers Yes) and removes the capture clicked, not the one shown before.
TEST_F(ContextMenuProgram, AHandsRightClickOpensTheMenuForTheCaptureClicked)
{
    StartProgramWithKeys();
    ShowToolbarAndFindSave();
    ASSERT_TRUE(RightClick(kPreviewDx, kPreviewDy)) << "the preview's menu stays open after the release";
    SaveRootScreenshot("program-context-menu-preview");
    ASSERT_TRUE(Shell("xdotool key Escape"));
    ASSERT_TRUE(WaitFor([&] { return !MenuShows(); }, kStateWaitMs)) << "Esc closes the menu";

    // Green, the last added, is the current capture; the click is on red.
    ASSERT_TRUE(RightClick(kFirstCellDx, kFirstCellDy))
        << "the film strip's menu stays open after the release";
    SaveRootScreenshot("program-context-menu-film-strip");
    ASSERT_TRUE(Shell("xdotool key d"));
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, kStateWaitMs)) << "Delete asks";
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Are you sure you want to delete 1 item(s)"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(EndAndReadTexts(), std::vector<std::wstring>{L"green"});
}

// "Open with..." (its key "o") from the preview's menu: the chooser opens above the toolbar,
// its first row is the recorder (desktop files are listed by id), and Return starts it with
// the current capture's file although its Exec line has no "%f".
TEST_F(ContextMenuProgram, OpenWithHandsTheFileToAProgramWithoutAFileFieldCode)
{
    const fs::path recorder = m_root / "bin/record-arguments";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (m_root / "arguments.log").string()
                            << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    fs::create_directories(m_root / "data/applications");
    std::ofstream(m_root / "data/applications/0-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Argument Recorder\nExec=" << recorder.string()
        << " --view\nMimeType=image/jpeg;\n";

    StartProgramWithKeys();
    ShowToolbarAndFindSave();
    ASSERT_TRUE(RightClick(kPreviewDx, kPreviewDy)) << "the preview's menu stays open after the release";
    ASSERT_TRUE(Shell("xdotool key o"));
    const pid_t pid = m_program->Pid();
    ASSERT_TRUE(WaitFor([&] { return !WindowOf(pid, "Open With").empty(); }, kStateWaitMs))
        << "the chooser shows";
    const std::string chooser = WindowOf(pid, "Open With");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    SaveRootScreenshot("program-open-with-chooser");
    EXPECT_TRUE(Shell("xprop -root _NET_CLIENT_LIST_STACKING | grep -q '" + Hex(m_toolbar) + ".*" +
                      Hex(chooser) + "'"))
        << "the chooser is above the toolbar";

    ASSERT_TRUE(Shell("xdotool windowactivate --sync " + chooser + " key Down Up Return"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_root / "arguments.log"); }, kStateWaitMs))
        << "the recorder ran";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<std::string> arguments = LinesOf((m_root / "arguments.log").string());
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], "--view");
    CxImage opened;
    ASSERT_TRUE(opened.Load(fs::path(arguments[1]).wstring().c_str(), CXIMAGE_FORMAT_JPG)) << arguments[1];
    EXPECT_EQ(opened.GetWidth(), 200u) << "the current capture, green";
    EXPECT_EQ(opened.GetHeight(), 120u);
    EndProgram();
}
