// The whole road under Xvfb: the file manager's host invokes the registered library, which
// starts the real program beside it with the folder's patterns; the running instance adds
// the images to its collection.
#include "TestPaths.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Path.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramWindows.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
const std::wstring kTitle = L"SnapcrestShellIconWND";
const std::string kFolder = SNAP_SHELLEXT_FOLDER;

HWND WaitForWindow(int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 50)
    {
        if (HWND window = FindWindowW(nullptr, kTitle.c_str()))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

// The running program writes an added image's source file into the collection folder.
size_t SourceFiles(const std::string& folder)
{
    size_t found = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        found += entry.path().filename().string().rfind("sourceimage_", 0) == 0;
    return found;
}

TEST(ShellExtGui, InvokeOnAFolderAddsItsImagesToTheRunningProgram)
{
    const std::string root = std::string(std::getenv("HOME")) + "/shellext";
    ASSERT_EQ(std::system(("mkdir -p " + root + "/home " + root + "/config " + root + "/cache " + root +
                           "/data " + root + "/machine && mkdir -m 700 " + root + "/runtime")
                              .c_str()),
              0);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("SNAPCREST_MACHINE_REGISTRY", (root + "/machine/machine.reg").c_str(), 1);
    setenv("SNAPCREST_USER_REGISTRY", (root + "/config/user.reg").c_str(), 1);
    const std::string images = root + "/My Pictures";
    ASSERT_EQ(std::system(("mkdir -p '" + images + "' && convert -size 40x20 xc:red '" + images +
                           "/a.png' && convert -size 30x30 xc:blue '" + images + "/B.JPG' && echo text > '" +
                           images + "/notes.txt'")
                              .c_str()),
              0);

    snaptest::ChildProcess reg({kFolder + "/snapcrest-shellext", "register"});
    ASSERT_EQ(reg.WaitFor(snaptest::kStateWaitMs), 0);

    snaptest::ChildProcess program({kFolder + "/snapcrest"});
    ASSERT_TRUE(program.Started());
    ASSERT_NE(WaitForWindow(snaptest::kStateWaitMs), nullptr) << "the program made no window";

    snaptest::ChildProcess invoke({kFolder + "/snapcrest-shellext", "invoke", images});
    EXPECT_EQ(invoke.WaitFor(snaptest::kStateWaitMs), 0);
    // The started second instance hands its files over and ends; the first adds them, which
    // may take long on a loaded machine: quitting before would lose them.
    EXPECT_TRUE(
        snaptest::WaitFor([&] { return SourceFiles(root + "/data/snapcrest") >= 2; }, snaptest::kStateWaitMs))
        << "the running program added no images";
    const std::string shots = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
    std::system(
        ("mkdir -p " + shots + " && import -window root " + shots + "/shellext-invoke-folder.png").c_str());

    HWND first = FindWindowW(nullptr, kTitle.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(PostMessageW(first, WM_QUIT, 0, 0));
    EXPECT_EQ(program.WaitFor(snaptest::kStateWaitMs), 0);
    if (program.WaitFor(0) == -2)
        kill(program.Pid(), SIGKILL);

    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 2u);
    // In the order of the patterns: the JPEG pattern comes before the PNG one.
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"B");
    EXPECT_EQ(collection.GetItems()[1]->GetText(), L"a");
}
} // namespace
