// The real program as processes under Xvfb with openbox: first start, second start with
// files, WM_QUIT from another process, the support start, an instance that does not answer,
// bad command lines. Each test has its own HOME and runtime folder (cmake/run-test), so the
// instances of one test never meet another test's.
#include "TestPaths.h"
#include "tests/app/ProgramFixture.h"
#include "tests/support/ProcessEnded.h"

using namespace snaptest::program;

TEST_F(Program, SecondStartHandsItsImagesToTheFirstAndWmQuitEndsIt)
{
    StartFirst();
    // A comma in a path is no separator of the hand-over text.
    ASSERT_EQ(std::system(("cp " + m_folder + "/a.png '" + m_folder + "/c,d.png'").c_str()), 0);
    snaptest::ChildProcess second(
        Command({"-i", m_folder + "/a.png", m_folder + "/b.png", m_folder + "/c,d.png"}));
    EXPECT_EQ(second.WaitFor(kStateWaitMs), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screenshot("program-second-start-toolbar");

    const HWND first = FindWindowW(nullptr, kTitle.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(PostMessageW(first, WM_QUIT, 0, 0));
    EXPECT_EQ(m_first->WaitFor(20000), 0);

    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 3u);
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"a");
    EXPECT_EQ(collection.GetItems()[1]->GetText(), L"b");
    EXPECT_EQ(collection.GetItems()[2]->GetText(), L"c,d");
    EXPECT_EQ(FindWindowW(nullptr, kTitle.c_str()), nullptr);
}

TEST_F(Program, HiddenWindowCarriesTheProgramIcon)
{
    StartFirst();
    // _NET_WM_ICON as xprop prints it: width, height, then one ARGB value per pixel.
    FILE* pipe = popen("w=$(xdotool search --name '^SnapcrestShellIconWND$' | head -1); "
                       "xprop -id \"$w\" -notype -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON 2>/dev/null",
                       "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        text.append(chunk, n);
    pclose(pipe);
    const size_t equals = text.find('=');
    ASSERT_NE(equals, std::string::npos) << text;
    std::vector<unsigned long> values;
    std::istringstream in(text.substr(equals + 1));
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(std::stoul(item, nullptr, 0));
    ASSERT_GE(values.size(), 3u);
    const unsigned long width = values[0], height = values[1];
    EXPECT_GE(width, 16u);
    EXPECT_EQ(width, height);
    ASSERT_GE(values.size(), 2 + width * height);
    EXPECT_TRUE(std::any_of(values.begin() + 2, values.begin() + 2 + width * height,
                            [](unsigned long argb) { return (argb >> 24) == 0xFF; }))
        << "an icon with opaque pixels";
    PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
    EXPECT_EQ(m_first->WaitFor(20000), 0);
}

TEST_F(Program, SecondStartWithoutFilesOnlyBringsTheToolbarForward)
{
    StartFirst();
    snaptest::ChildProcess second(Command({}));
    EXPECT_EQ(second.WaitFor(kStateWaitMs), 0);
    // The first instance may still be finishing its start when the double click arrives.
    bool shown = false;
    for (int waited = 0; waited <= 15000 && !shown; waited += 100)
    {
        shown = std::system("xdotool search --onlyvisible --name '^Snapcrest$' >/dev/null") == 0;
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(shown) << "the toolbar comes forward";
    PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
    EXPECT_EQ(m_first->WaitFor(20000), 0);
    CImageCache collection;
    collection.Load();
    EXPECT_TRUE(collection.GetItems().empty());
}

TEST_F(Program, SupportStartShowsItsSheetAndLeavesTheCollectionFileAlone)
{
    // A collection file of one item whose source is gone: any save would rewrite it empty.
    ASSERT_EQ(std::system(("cp " + std::string(SNAP_TEST_FIXTURES) +
                           "/capture/collection/one-image-item.bin " + CollectionFile())
                              .c_str()),
              0);
    const std::string before = ReadBytes(CollectionFile());
    snaptest::ChildProcess info(Command({"-Info"}));
    // The administration sheet, captioned with the product's name; its one button is Close,
    // which Esc presses.
    AnswerBoxOf(info.Pid(), "program-info-support-sheet", "Escape");
    EXPECT_EQ(info.WaitFor(kStateWaitMs), 0);
    EXPECT_EQ(ReadBytes(CollectionFile()), before);
}

TEST_F(Program, FirstInstanceThatDoesNotAnswerMakesTheSecondGiveUpInTime)
{
    StartFirst();
    StopFirstOutsideAServerGrab();
    // The time measured is the program's own: its box goes to a log, not to an answerer that
    // a loaded machine can keep from pressing its button.
    const std::string boxes = std::string(std::getenv("HOME")) + "/boxes.log";
    setenv("SNAPCREST_MESSAGE_BOX_LOG", boxes.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    snaptest::ChildProcess second(Command({"-i", m_folder + "/a.png"}));
    unsetenv("SNAPCREST_MESSAGE_BOX_LOG");
    const int status = second.WaitFor(kStateWaitMs);
    EXPECT_EQ(status, 1) << (status == -2 ? second.Stacks() : "");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // Its own waits are two unacknowledged posts (2.5 s each) and the 10-s hand-over; the rest
    // is a sanitizer build starting on a loaded machine.
    EXPECT_LT(seconds.count(), 40);
    EXPECT_EQ(ReadBytes(boxes), "Snapcrest is running but did not take the image files within 10 "
                                "seconds; they were not added.\n");
    // The first instance never got to the files: ended as it stands, it leaves no collection.
    kill(m_first->Pid(), SIGKILL);
    m_first->Wait();
    EXPECT_EQ(ReadBytes(CollectionFile()), "");
}

// Without files to hand over, a first instance that takes neither post is said to be stuck:
// the second start neither ends quietly as if it had handed over nor runs a second collection.
TEST_F(Program, SecondStartWithoutFilesSaysTheFirstDoesNotAnswer)
{
    StartFirst();
    StopFirstOutsideAServerGrab();
    const std::string boxes = std::string(std::getenv("HOME")) + "/boxes.log";
    setenv("SNAPCREST_MESSAGE_BOX_LOG", boxes.c_str(), 1);
    snaptest::ChildProcess second(Command({}));
    unsetenv("SNAPCREST_MESSAGE_BOX_LOG");
    const int status = second.WaitFor(kStateWaitMs);
    EXPECT_EQ(status, 1) << (status == -2 ? second.Stacks() : "");
    EXPECT_EQ(ReadBytes(boxes),
              "Snapcrest is already running but does not answer. Close it, then start Snapcrest again.\n");
    kill(m_first->Pid(), SIGKILL);
    m_first->Wait();
}

TEST_F(Program, BadCommandLinesGetAMessage)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* screenshot;
    };
    const Case cases[] = {
        {{"-bogus"}, 2, "program-unknown-switch"},
        {{"--help"}, 2, "program-help-switch"},
        {{"stray-argument"}, 2, "program-stray-argument"},
    };
    for (const Case& c : cases)
    {
        snaptest::ChildProcess start(Command(c.args));
        AnswerBoxOf(start.Pid(), c.screenshot);
        EXPECT_EQ(start.WaitFor(kStateWaitMs), c.exitCode) << c.screenshot;
        EXPECT_EQ(FindWindowW(nullptr, kTitle.c_str()), nullptr) << c.screenshot;
    }
}

TEST_F(Program, FilesThatAreNotImagesAreNamedAndLeftOut)
{
    StartFirst();
    snaptest::ChildProcess second(Command({"-i", m_folder + "/notes.txt", m_folder + "/b.png"}));
    AnswerBoxOf(second.Pid(), "program-not-an-image");
    EXPECT_EQ(second.WaitFor(kStateWaitMs), 0);
    PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
    EXPECT_EQ(m_first->WaitFor(20000), 0);
    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 1u);
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"b");
}

TEST_F(Program, OptionsDialogAskingForARestartStartsANewProcess)
{
    struct Case
    {
        const char* result;
        bool restarts;
    } cases[] = {{"1000", true}, {"5101", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        SetUp();
        const std::string log = m_folder + "/starts.log";
        setenv("SNAPCREST_FIXTURE_LOG", log.c_str(), 1);
        setenv("SNAPCREST_FIXTURE_OPTIONS_RESULT", c.result, 1);
        StartFirst(SNAPCREST_OPTIONS_FIXTURE);
        snaptest::ChildProcess second(
            Command({"-i", m_folder + "/a.png", m_folder + "/b.png"}, SNAPCREST_OPTIONS_FIXTURE));
        const pid_t firstPid = m_first->Pid(), secondPid = second.Pid();
        ASSERT_EQ(second.WaitFor(kStateWaitMs), 0);

        // The tray menu's options command.
        ASSERT_TRUE(PostMessageW(FindWindowW(nullptr, L"SnapcrestOptionsFixtureWND"), WM_COMMAND, 139, 0));
        if (!c.restarts)
        {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            EXPECT_EQ(m_first->WaitFor(0), -2) << "the program ended without a restart";
            EXPECT_EQ(ReadBytes(log), "started " + std::to_string(firstPid) + "\nstarted " +
                                          std::to_string(secondPid) + "\n");
            PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
            EXPECT_EQ(m_first->WaitFor(20000), 0);
            continue;
        }

        // The old instance ends cleanly, its collection saved, and a new process took over.
        EXPECT_EQ(m_first->WaitFor(30000), 0);
        CImageCache saved;
        saved.Load();
        EXPECT_EQ(saved.GetItems().size(), 2u);
        const HWND window = WaitForWindow(20000);
        ASSERT_NE(window, nullptr) << "no new instance";
        std::istringstream starts(ReadBytes(log));
        std::vector<pid_t> pids;
        for (std::string word; starts >> word >> word;)
            pids.push_back(static_cast<pid_t>(std::stoi(word)));
        ASSERT_EQ(pids.size(), 3u) << ReadBytes(log);
        const pid_t restarted = pids[2];
        m_others.push_back(restarted);
        EXPECT_NE(restarted, firstPid);
        EXPECT_NE(restarted, secondPid);
        EXPECT_EQ(kill(restarted, 0), 0);
        Screenshot("program-restarted");

        // The new instance has the collection and ends on WM_QUIT like the first.
        ASSERT_TRUE(PostMessageW(window, WM_QUIT, 0, 0));
        EXPECT_TRUE(snaptest::WaitFor([&] { return snaptest::ProcessEnded(restarted); }, kStateWaitMs))
            << "the restarted instance did not end";
        CImageCache after;
        after.Load();
        EXPECT_EQ(after.GetItems().size(), 2u);
    }
    unsetenv("SNAPCREST_FIXTURE_LOG");
    unsetenv("SNAPCREST_FIXTURE_OPTIONS_RESULT");
}

TEST_F(Program, FirstRunOpensTheHelpOnNeedConfigOrTheConfigSwitch)
{
    // The desktop's opener, as a script that notes what it was asked to open.
    const std::string opened = m_folder + "/opened.txt";
    ASSERT_EQ(std::system(("mkdir -p " + m_folder + "/bin && printf '#!/bin/sh\\necho \"$1\" >> " + opened +
                           "\\n' > " + m_folder + "/bin/xdg-open && chmod +x " + m_folder + "/bin/xdg-open")
                              .c_str()),
              0);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (m_folder + "/bin:" + path).c_str(), 1);
    const auto openedCount = [&](size_t atLeast)
    {
        size_t lines = 0;
        for (int i = 0; i < 60; ++i)
        {
            const std::string text = ReadBytes(opened);
            lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
            if (lines >= atLeast)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return lines;
    };
    const wchar_t* key = L"Software\\VarnelDocuments\\Snapcrest";
    const auto setFlag = [&](int value)
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        ASSERT_TRUE(reg.CreateKey(key));
        if (value < 0)
            reg.DeleteValue(L"NeedConfig");
        else
            ASSERT_TRUE(reg.SetDwordValue(L"NeedConfig", static_cast<DWORD>(value)));
    };
    const auto flag = [&]() -> int
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        DWORD value = 0;
        return reg.Open(key) && reg.GetDwordValue(L"NeedConfig", value) ? static_cast<int>(value) : -1;
    };

    struct Case
    {
        const char* name;
        int flagBefore; // -1: no value; -2: as the start before left it
        std::vector<std::string> args;
        size_t openedAfter;
        int flagAfter;
    } cases[] = {
        {"NeedConfig 1", 1, {}, 1, 0},
        {"the start after it", -2, {}, 1, 0},
        {"Config with NeedConfig 0", 0, {"-Config"}, 2, 0},
        {"Config without NeedConfig", -1, {"-Config"}, 3, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.flagBefore != -2)
            setFlag(c.flagBefore);
        StartAndQuit(c.args);
        EXPECT_EQ(openedCount(c.openedAfter), c.openedAfter);
        EXPECT_EQ(flag(), c.flagAfter);
    }
    setenv("PATH", path.c_str(), 1);
}

TEST_F(Program, SmallScreensGiveANewUserTheSmallToolbarButtons)
{
    struct Case
    {
        const char* size;
        const char* toolbarButtons;
    } cases[] = {
        {"800x600", "1"}, {"800x768", "1"}, {"1024x600", "1"}, {"1024x768", "0"}, {"801x601", "0"},
    };
    const std::string fixture = std::string(SNAP_TEST_FIXTURES) + "/../../cmake/x11-fixture";
    const std::string display = std::getenv("DISPLAY");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        SetUp();
        const std::string state = m_folder + "/x11";
        ASSERT_EQ(std::system(("SNAP_X11_RUN=1 SNAP_TEST_SCREEN_SIZE=" + std::string(c.size) + " " + fixture +
                               " start " + state + " >/dev/null")
                                  .c_str()),
                  0);
        const std::string lines = ReadBytes(state + ".run1");
        const size_t at = lines.find("DISPLAY=");
        ASSERT_NE(at, std::string::npos) << lines;
        setenv("DISPLAY", lines.substr(at + 8, lines.find('\n', at) - at - 8).c_str(), 1);
        StartAndQuit({});
        setenv("DISPLAY", display.c_str(), 1);
        std::system(("SNAP_X11_RUN=1 " + fixture + " stop " + state).c_str());

        const std::string options =
            ReadBytes(std::string(std::getenv("XDG_CONFIG_HOME")) + "/VarnelDocuments/Snapcrest/options.xml");
        const size_t entry = options.find("<ToolbarButtons ");
        ASSERT_NE(entry, std::string::npos);
        const std::string element = options.substr(entry, options.find('>', entry) - entry);
        EXPECT_NE(element.find("Value=\"" + std::string(c.toolbarButtons) + "\""), std::string::npos)
            << element;
    }
}

// The program carries its version record, which the about box and the support report show.
TEST(ProgramFile, CarriesItsVersion)
{
    const std::wstring path = snap::WideFromUtf8(SNAPCREST_PROGRAM);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version record in the program";
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    const struct
    {
        const wchar_t* item;
        const wchar_t* value;
    } cases[] = {{L"\\StringFileInfo\\040904b0\\ProductName", L"Snapcrest"},
                 {L"\\StringFileInfo\\040904b0\\FileVersion", L"1.0.0.0"}};
    for (const auto& c : cases)
    {
        LPVOID text = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), c.item, &text, &length)) << snap::Utf8FromWide(c.item);
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), c.value);
    }
}
