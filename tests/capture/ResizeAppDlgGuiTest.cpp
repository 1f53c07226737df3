// The resize-application step on a real screen (Xvfb with openbox): the dialog over another
// program's window whose size hints ask for at least 300 x 200, typed into as a person would;
// the program's own windows and fixed-size windows are refused.
#include "TestPaths.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/NumberText.h"
#include "capture/ResizeAppDlg.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/ShellCommand.h"

#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestApp.h"
#include "tests/support/StateWait.h"
#include "tests/support/WxTestSuite.h"

#include "framework/LWApp.h"
#include "platform/mfc/Wnd.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WindowList.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include "tests/support/ForeignWindows.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <wx/timer.h>

namespace fs = std::filesystem;

namespace
{
using snap::test::Succeeds;

// Handles pending events while it waits, since window and key changes arrive through the event
// loop. The condition is tested once more after the deadline, so that a change during the last
// sleep still counts.
template <class Done> bool PumpUntil(Done done, int ms = snaptest::kStateWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
            return true;
        // The argument makes a nested call return quietly instead of raising an assertion; steps
        // call this from inside a timer event.
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return done();
}

void Screenshot(const std::string& name)
{
    snaptest::SaveRootScreenshot(name);
}

// Carries the wanted title into the window enumeration and the match back out.
struct Found
{
    std::wstring title;
    HWND window = nullptr;
};

// Returning FALSE ends the enumeration, so the first window with exactly this title wins.
BOOL MatchTitle(HWND window, LPARAM data)
{
    auto* found = reinterpret_cast<Found*>(data);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (found->title == title)
    {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND TopLevelByTitle(const std::wstring& title)
{
    // The window member stays null when no title matches, which callers use to tell that the
    // window is not there yet.
    Found found{title};
    EnumWindows(&MatchTitle, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

std::wstring SizeBoxText(HWND dialog)
{
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog, CResizeAppDlg::kSizeBoxId, text, 64);
    return text;
}

// Runs the steps one after the other from the event loop while a modal dialog holds the loop;
// a step that finds no dialog yet is tried again.
class Steps : public wxEvtHandler
{
public:
    // Construct this before the call that opens the dialog: that call blocks, and the timers
    // started here are what drives the dialog meanwhile.
    explicit Steps(std::vector<std::function<void(HWND)>> steps, std::wstring caption)
        : m_steps(std::move(steps)), m_caption(std::move(caption))
    {
        m_timer.SetOwner(this, kStepTimer);
        m_guard.SetOwner(this, kGuardTimer);
        Bind(wxEVT_TIMER,
             [this](wxTimerEvent& event)
             {
                 if (event.GetId() == kGuardTimer)
                     Abandon();
                 else
                     Next();
             });
        m_timer.Start(100, wxTIMER_ONE_SHOT);
        m_guard.Start(120000, wxTIMER_ONE_SHOT);
    }

private:
    // A step acts on the dialog once it shows (its modal loop runs by then), so that what it
    // enters is not overwritten by the dialog's own start.
    void Next()
    {
        const HWND dialog = TopLevelByTitle(m_caption);
        // The index moves on before the step runs, and the timer is started again only after it
        // returns. A step that pumps events itself is therefore neither repeated nor overtaken by
        // the next one.
        if (dialog && IsWindowVisible(dialog) && m_next < m_steps.size())
            m_steps[m_next++](dialog);
        if (m_next < m_steps.size())
            m_timer.Start(100, wxTIMER_ONE_SHOT);
    }
    static constexpr int kStepTimer = 1, kGuardTimer = 2;

    // A dialog still up long after its steps: the test fails instead of waiting for ever.
    void Abandon()
    {
        // Nothing happens if the dialog has already closed. Otherwise ending it lets the blocked
        // call return, so the test can go on to its checks.
        if (const HWND dialog = TopLevelByTitle(m_caption))
        {
            ADD_FAILURE() << "the dialog is still up after " << m_next << " of " << m_steps.size()
                          << " steps";
            EndDialog(dialog, IDCANCEL);
        }
    }
    std::vector<std::function<void(HWND)>> m_steps;
    std::wstring m_caption;
    size_t m_next = 0;
    wxTimer m_timer;
    wxTimer m_guard;
};

class ResizeAppDlgGuiTest : public OptionsFolders
{
protected:
    static void SetUpTestSuite() { Wx::SetUpTestSuite(); }
    static void TearDownTestSuite() { Wx::TearDownTestSuite(); }
    // The using declarations make the suite hooks of WxTestSuite callable from the fixture, which
    // derives from OptionsFolders instead.
    struct Wx : snaptest::WxTestSuite
    {
        using WxTestSuite::SetUpTestSuite;
        using WxTestSuite::TearDownTestSuite;
    };

    void SetUp() override
    {
        OptionsFolders::SetUp();
        // The texts and options must be in the program folder before InitLanguage looks for them.
        for (const char* file : {"options.xml", "english.xml", "lwenglish.xml"})
            fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / file, m_program / file);
        m_app = std::make_unique<CTestApp>(L"Snapcrest");
        m_options = new CCaptureToolOptions(true);
        m_app->TakeOptions(m_options);
        ASSERT_TRUE(m_app->InitLanguage()) << "the shipped texts";
        // Message boxes are recorded and answered with OK at once, because a real one would wait
        // for a click that nobody makes.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& box)
            {
                m_boxes.push_back(box);
                return IDOK;
            });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it is removed before anything here goes
        // away.
        snap::SetMessageBoxHandler(nullptr);
        m_app.reset();
        OptionsFolders::TearDown();
    }

    // Another program's window with the size hints' minimum (and, when given, maximum).
    Window MakeTarget(const std::string& title, int width, int height, int minWidth, int minHeight,
                      int maxWidth = 0, int maxHeight = 0)
    {
        const Window w = m_foreign.Make(0, 100, 100, width, height, title, false, false);
        XSizeHints hints{};
        // The maximum is announced only when one was given; otherwise the zeros in the fields
        // would count as a real limit.
        hints.flags = PMinSize | (maxWidth ? PMaxSize : 0);
        hints.min_width = minWidth;
        hints.min_height = minHeight;
        hints.max_width = maxWidth;
        hints.max_height = maxHeight;
        // The hints are set before the window is mapped, so the window manager finds them when it
        // takes the window over.
        XSetWMNormalHints(m_foreign.Connection(), w, &hints);
        XMapRaised(m_foreign.Connection(), w);
        XSync(m_foreign.Connection(), False);
        return w;
    }

    // Asks the X server itself, so the result is the size the window really has and not what the
    // program believes it requested.
    SIZE TargetSize(Window w)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_foreign.Connection(), w, &attributes);
        return SIZE{attributes.width, attributes.height};
    }

    std::wstring DialogCaption() { return m_app->GetProductName(false).str(); }
    // The engine with the options and, as the application gives them, the product's name and
    // the translator.
    CCaptureEngine Engine()
    {
        CaptureEngineContext context;
        context.options = m_options;
        context.productName = m_app->GetProductName(false);
        context.languages = [this] { return m_app->GetLanguageManager(); };
        return CCaptureEngine(std::move(context));
    }

    std::unique_ptr<CTestApp> m_app;
    CCaptureToolOptions* m_options = nullptr;
    std::vector<snap::MessageBoxRequest> m_boxes;
    snaptest::ForeignWindows m_foreign;
};
} // namespace

TEST(WindowSizeTextTest, OneXBetweenTwoNumbers)
{
    const struct
    {
        const wchar_t* text;
        bool read;
        int width;
        int height;
    } cases[] = {
        {L"1024x768", true, 1024, 768}, {L"0x600", true, 0, 600},   {L"1024x768x2", false, -1, -1},
        {L"1024", false, -1, -1},       {L"x768", false, -1, -1},   {L"640x", false, -1, -1},
        {L"64 0x480", false, -1, -1},   {L"-5x480", false, -1, -1}, {L"99999999999x1", false, -1, -1},
    };
    for (const auto& c : cases)
    {
        // Starting from -1 shows that a refused text leaves both outputs untouched. A zero width
        // is still read as a number; turning it down is left to the dialog, as the next test
        // shows.
        int width = -1, height = -1;
        EXPECT_EQ(snap::ParseWindowSize(c.text, width, height), c.read) << snap::Utf8FromWide(c.text);
        EXPECT_EQ(width, c.width) << snap::Utf8FromWide(c.text);
        EXPECT_EQ(height, c.height) << snap::Utf8FromWide(c.text);
    }
}

TEST_F(ResizeAppDlgGuiTest, TheDialogRefusesWhatTheWindowCannotTakeAndResizesIt)
{
    const Window target = MakeTarget("resize me", 400, 300, 300, 200);
    HWND window = nullptr;
    // The new window may take a few turns of the event loop to appear among the top-level windows.
    ASSERT_TRUE(PumpUntil([&] { return (window = TopLevelByTitle(L"resize me")) != nullptr; }));
    // The expected text is built from the target's own minimum hints, and the check below makes
    // sure that the numbers were really filled in.
    const std::wstring small =
        snap::FormatNumbers(TranslateTextItem(L"InvalidWindowSizeSmall").str(), {300, 200});
    const std::wstring large = TranslateTextItem(L"InvalidWindowSizeLarge").str();
    ASSERT_NE(small.find(L"300"), std::wstring::npos);

    HWND dialog = nullptr;
    std::vector<std::wstring> shown;
    std::vector<size_t> boxesAfter;
    // Enters a size and presses OK. SendMessageW returns only after the dialog has handled the
    // press, so the number of boxes recorded next already includes a refusal. It uses the dialog
    // stored by the first step.
    const auto press = [&](const wchar_t* text)
    {
        SetDlgItemTextW(dialog, CResizeAppDlg::kSizeBoxId, text);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        boxesAfter.push_back(m_boxes.size());
    };
    Steps steps(
        {
            [&](HWND found)
            {
                dialog = found;
                shown.push_back(SizeBoxText(dialog));
                SetDlgItemTextW(dialog, CResizeAppDlg::kSizeBoxId, L"");
                // Real key presses go to the focused control, so the box needs the focus first. Of
                // 2a00x1b00 the letters a and b are dropped, which leaves 200x100.
                SetFocus(GetDlgItem(dialog, CResizeAppDlg::kSizeBoxId));
                // Letters other than x are refused as they are typed.
                Succeeds("xdotool type --delay 30 '2a00x1b00'");
                // The keys reach the box as the loop takes them: a loaded machine takes a while.
                PumpUntil([&] { return SizeBoxText(dialog) == L"200x100"; });
            },
            [&](HWND)
            {
                shown.push_back(SizeBoxText(dialog));
                Screenshot("resize-application-dialog");
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                boxesAfter.push_back(m_boxes.size());
            },
            [&](HWND) { press(L"1024x768x2"); },
            [&](HWND) { press(L"x768"); },
            [&](HWND) { press(L"0x600"); },
            [&](HWND) { press(L"5000x4000"); },
            [&](HWND) { press(L"640X480"); },
        },
        DialogCaption());
    CCaptureEngine engine = Engine();
    // Blocks in the modal dialog while the steps above run from the timer. It returns once the
    // last size is accepted and the dialog closes.
    EXPECT_TRUE(engine.ResizePickedWindow(window, 1));

    std::string boxes;
    for (const auto& box : m_boxes)
        boxes += snap::Utf8FromWide(box.text) + "\n";
    ASSERT_EQ(shown.size(), 2u) << boxes;
    EXPECT_EQ(shown[0], L"1024x768") << "the first preset is chosen";
    EXPECT_EQ(shown[1], L"200x100");
    // Six presses of OK: 200x100, 1024x768x2, x768, 0x600 and 5000x4000 add one box each, and
    // 640X480 adds none, so the count stays at 5. The capital X is accepted as well.
    EXPECT_EQ(boxesAfter, (std::vector<size_t>{1, 2, 3, 4, 5, 5})) << "each refusal says why, and only those";
    ASSERT_EQ(m_boxes.size(), 5u);
    // Unreadable sizes get the same text as sizes below the minimum; only 5000x4000 is called too
    // large.
    for (size_t i : {0, 1, 2, 3})
        EXPECT_EQ(m_boxes[i].text, small) << i;
    EXPECT_EQ(m_boxes[4].text, large);
    for (const auto& box : m_boxes)
    {
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(box.caption, DialogCaption());
    }
    // The resize passes through the X server and the window manager and may arrive after the call
    // has returned, so the size is polled.
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            const SIZE size = TargetSize(target);
            return size.cx == 640 && size.cy == 480;
        }));
}

TEST_F(ResizeAppDlgGuiTest, OwnAndFixedSizeWindowsAreRefused)
{
    const CString cannot = TranslateTextItem(L"_CannotResized");
    // A window of the program itself, as the toolbar is.
    const HWND own =
        CreateWindowExW(0, AfxRegisterWndClass(0), L"own toolbar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                        300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    CCaptureEngine engine = Engine();
    // No steps are waiting here, so a dialog would block the test: the program's own window has to
    // be refused before any size is asked for.
    EXPECT_TRUE(engine.ResizePickedWindow(own, 1));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, cannot.str());
    EXPECT_EQ(m_boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
    DestroyWindow(own);

    // Another program's window whose hints fix its size: the dialog asks, then it is refused.
    const Window fixed = MakeTarget("fixed size", 320, 240, 320, 240, 320, 240);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = TopLevelByTitle(L"fixed size")) != nullptr; }));
    Steps steps({[&](HWND dialog)
                 {
                     SetDlgItemTextW(dialog, CResizeAppDlg::kSizeBoxId, L"800x600");
                     SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }},
                DialogCaption());
    EXPECT_TRUE(engine.ResizePickedWindow(window, 1));
    // The boxes add up over the whole test, so index 1 is the refusal of the fixed-size window.
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, cannot.str());
    EXPECT_EQ(TargetSize(fixed).cx, 320);

    // Nothing picked, or a pick that was not accepted: nothing is asked.
    EXPECT_TRUE(engine.ResizePickedWindow(nullptr, 1));
    // The second argument tells whether the pick was accepted. With 0 even a valid window opens no
    // dialog, and the call still returns true.
    EXPECT_TRUE(engine.ResizePickedWindow(window, 0));
    EXPECT_EQ(m_boxes.size(), 2u);
}
