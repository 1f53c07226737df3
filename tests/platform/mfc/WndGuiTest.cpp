// The window and message stand-in under a real wx application on Xvfb: message-map routing,
// the order of posted messages, nested modal loops, timers, WM_QUIT through a modal loop,
// the focus model and a hidden window found by title.
#include "platform/mfc/WinApp.h"
#include "platform/win32/display/MessageLoop.h"
#include "platform/win32/headless/Atom.h"

#include "tests/support/WxTestSuite.h"

#include "platform/win32/display/WxWindowHandle.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace
{
// Numbers from WM_APP up are free for an application's own use, so these clash with no system
// message.
constexpr UINT WM_RECORD = WM_APP + 7;
constexpr UINT WM_BASE_ONLY = WM_APP + 8;
constexpr UINT ID_ACTION = 300;

// The log sits in the base class so that handlers of both classes write to one list and their
// order can be compared.
class CBaseWnd : public CWnd
{
public:
    std::vector<std::string> log;

protected:
    LRESULT OnBaseOnly(WPARAM, LPARAM)
    {
        log.push_back("base");
        return 11;
    }
    // Not virtual: which OnRecord runs is decided by the message maps alone. The derived map has
    // its own entry for this message, so "base-record" in a CTestWnd's log would mean that the
    // base map was searched first.
    LRESULT OnRecord(WPARAM w, LPARAM)
    {
        log.push_back("base-record " + std::to_string(w));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
ON_MESSAGE(WM_BASE_ONLY, &CBaseWnd::OnBaseOnly)
ON_MESSAGE(WM_RECORD, &CBaseWnd::OnRecord)
END_MESSAGE_MAP()

class CTestWnd : public CBaseWnd
{
public:
    // Lets the handler below open and end a modal loop; off, it only logs.
    bool nested = false;
    UINT timerTicks = 0;

protected:
    // With nested set and 1 to 4 posted, 2 is logged and then waits in the modal loop. That loop
    // dispatches 3 and 4, and 4 ends it with 42, so "modal 42" is logged last, by the handler of
    // 2.
    LRESULT OnRecord(WPARAM w, LPARAM)
    {
        log.push_back("record " + std::to_string(w));
        if (w == 2 && nested)
        {
            // A modal loop inside a handler: the later posts are dispatched in it, in order.
            const int result = RunModalLoop();
            log.push_back("modal " + std::to_string(result));
        }
        if (w == 4 && nested)
            EndModalLoop(42);
        return 0;
    }
    void OnAction() { log.push_back("command"); }
    void OnTimer(UINT_PTR id)
    {
        log.push_back("timer " + std::to_string(id));
        // The third tick stops the timer and ends the message loop with code 5, which the timer
        // test expects back.
        if (++timerTicks == 3)
        {
            KillTimer(id);
            PostQuitMessage(5);
        }
    }
    void OnSetFocus(CWnd*) { log.push_back("setfocus"); }
    void OnKillFocus(CWnd*) { log.push_back("killfocus"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestWnd, CBaseWnd)
ON_MESSAGE(WM_RECORD, &CTestWnd::OnRecord)
ON_COMMAND(ID_ACTION, &CTestWnd::OnAction)
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

class WndGui : public snaptest::WxTestSuite
{
protected:
    // Each test gets a fresh window with an empty log. It is never shown here, as messages and
    // title lookups do not need it on screen.
    void SetUp() override
    {
        ASSERT_TRUE(window.CreateEx(0, nullptr, L"WndGuiTestWindow", 0, RECT{}, nullptr, 0));
    }
    void TearDown() override { window.DestroyWindow(); }

    CTestWnd window;
};
} // namespace

TEST_F(WndGui, MessagesRouteThroughTheMapsOfClassAndBase)
{
    // Sent messages are handled before the call returns, so this test needs no loop. The 11 comes
    // from the base class's handler, reached because the derived map has no entry for the message.
    EXPECT_EQ(window.SendMessage(WM_BASE_ONLY), 11);
    window.SendMessage(WM_RECORD, 1);
    window.SendMessage(WM_COMMAND, MAKEWPARAM(ID_ACTION, 0));
    // No map has this command, so the result is 0 and the log gains nothing.
    EXPECT_EQ(window.SendMessage(WM_COMMAND, MAKEWPARAM(ID_ACTION + 1, 0)), 0);
    EXPECT_EQ(window.log, (std::vector<std::string>{"base", "record 1", "command"}));
    // Unhandled: the default procedure, which keeps the window's text.
    window.SetWindowText(L"renamed");
    CString text;
    window.GetWindowText(text);
    EXPECT_EQ(text.str(), L"renamed");
    // The lookup ignores case and finds a hidden window too.
    EXPECT_EQ(FindWindowW(nullptr, L"RENAMED"), window.m_hWnd);
}

TEST_F(WndGui, PostedMessagesArriveInOrderAndNestedModalLoopsReturnInnermostFirst)
{
    window.nested = true;
    for (WPARAM i = 1; i <= 4; ++i)
        window.PostMessage(WM_RECORD, i);
    // The quit keeps its place among the posted messages. Record 9 comes after it, so the loop
    // returns 3 before 9 reaches even the filter, and the expected log has no "filtered 9".
    PostQuitMessage(3);
    window.PostMessage(WM_RECORD, 9);
    // A filter that returns true keeps the message from its window; this one does so for 9 only.
    snap::SetMessageFilter(
        [&](MSG& msg)
        {
            if (msg.message == WM_RECORD && msg.wParam == 9)
                window.log.push_back("filtered 9");
            return msg.message == WM_RECORD && msg.wParam == 9;
        });
    EXPECT_EQ(snap::RunMessageLoop(), 3);
    // The filter is shared by later loops and refers to this test's objects, so it has to be taken
    // out again.
    snap::SetMessageFilter({});
    EXPECT_EQ(window.log,
              (std::vector<std::string>{"record 1", "record 2", "record 3", "record 4", "modal 42"}));
}

TEST_F(WndGui, QuitInsideAModalLoopEndsItAndThenTheMainLoop)
{
    window.PostMessage(WM_RECORD, 2);
    // Early enough although the message is already posted: its handler runs only once the loop
    // does.
    window.nested = true;
    // The quit is met by the modal loop that record 2 opened. That loop gives up with -1, and the
    // quit must still reach the outer loop, which returns 8.
    PostQuitMessage(8);
    EXPECT_EQ(snap::RunMessageLoop(), 8);
    EXPECT_EQ(window.log, (std::vector<std::string>{"record 2", "modal -1"}));
}

TEST_F(WndGui, TimersTickUntilKilled)
{
    // With no callback given, ticks arrive as WM_TIMER and go through the message map.
    ASSERT_EQ(window.SetTimer(17, 20, nullptr), 17u);
    EXPECT_EQ(snap::RunMessageLoop(), 5);
    EXPECT_EQ(window.log, (std::vector<std::string>{"timer 17", "timer 17", "timer 17"}));
    // The handler already killed the timer on its third tick, so there is nothing left to kill.
    EXPECT_FALSE(window.KillTimer(17));
}

TEST_F(WndGui, FocusMovesWithMessagesToBothWindows)
{
    CTestWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, L"other", 0, RECT{}, nullptr, 0));
    window.SetFocus();
    other.SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), &other);
    // The first window gains the focus and then loses it to the other. Separate logs show what
    // each window received, not the order between the two windows.
    EXPECT_EQ(window.log, (std::vector<std::string>{"setfocus", "killfocus"}));
    EXPECT_EQ(other.log, (std::vector<std::string>{"setfocus"}));
}

TEST_F(WndGui, DestroyedHandlesStayInvalidAndPostsToThemAreDropped)
{
    CTestWnd gone;
    ASSERT_TRUE(gone.CreateEx(0, nullptr, L"gone", 0, RECT{}, nullptr, 0));
    // Kept aside because DestroyWindow clears the member.
    const HWND handle = gone.m_hWnd;
    // Posted while the window still exists, so it is waiting in the queue when the window goes.
    gone.PostMessage(WM_RECORD, 1);
    ASSERT_TRUE(gone.DestroyWindow());
    EXPECT_EQ(gone.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessageW(handle, WM_RECORD, 2, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // This quit stands behind the earlier post, so the loop has to pass that message before it
    // ends. The empty log then shows that it was dropped, not just left unread.
    PostQuitMessage(0);
    EXPECT_EQ(snap::RunMessageLoop(), 0);
    EXPECT_TRUE(gone.log.empty());
}

namespace
{
// The input messages an application's pre-translation saw, and those it kept from the
// windows.
class CInputApp : public CWinApp
{
public:
    std::vector<MSG> seen;
    bool swallow = false;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        const bool input = (msg->message >= WM_KEYDOWN && msg->message <= WM_SYSKEYUP) ||
                           (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
        if (!input)
            return CWinApp::PreTranslateMessage(msg);
        // Recorded before the decision below, so swallowed input shows up here as well.
        seen.push_back(*msg);
        // Returning true ends the handling: neither the base class, and through it the main
        // window, nor the target window gets the message. Mouse moves pass even while swallowing
        // is on.
        return (swallow && msg->message != WM_MOUSEMOVE) || CWinApp::PreTranslateMessage(msg);
    }
};

// A main window whose pre-translation notes what reaches it, as the toolbar's message hook
// sees it through the hidden main window.
class CHookWnd : public CWnd
{
public:
    std::vector<UINT> hooked;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        hooked.push_back(msg->message);
        return CWnd::PreTranslateMessage(msg);
    }
};

// Runs one step after another, a pause apart, on the loop.
class Steps : public wxTimer
{
public:
    explicit Steps(std::vector<std::function<void()>> steps) : m_steps(std::move(steps)) {}
    // Does nothing once the steps are used up, though the timer goes on firing until stopped. The
    // index moves on before the step is called, so a tick that arrives inside a step starts the
    // next one, not the same one again.
    void Notify() override
    {
        if (m_next < m_steps.size())
            m_steps[m_next++]();
    }

private:
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
};

// For mouse moves wParam is ignored, since it carries the state of buttons and keys and not what
// moved.
bool Has(const std::vector<MSG>& messages, HWND window, UINT message, WPARAM wParam)
{
    for (const MSG& m : messages)
        if (m.hwnd == window && m.message == message && (message == WM_MOUSEMOVE || m.wParam == wParam))
            return true;
    return false;
}
} // namespace

TEST_F(WndGui, InputOfWxWindowsPassesPreTranslateMessageBeforeWx)
{
    CInputApp app;
    CHookWnd hook;
    ASSERT_TRUE(hook.CreateEx(0, nullptr, L"InputHookWindow", 0, RECT{}, nullptr, 0));
    // Links the two: the application's default pre-translation offers messages to its main window.
    app.m_pMainWnd = &hook;

    auto* dialog = new wxDialog(nullptr, wxID_ANY, "Input test", wxPoint(100, 100), wxSize(240, 160));
    auto* panel = new wxPanel(dialog, wxID_ANY, wxPoint(0, 0), wxSize(240, 160));
    std::vector<std::string> wxSaw;
    panel->Bind(wxEVT_LEFT_DOWN,
                [&](wxMouseEvent& e)
                {
                    wxSaw.push_back("left");
                    // Skipping lets wx carry on with its own handling after the note is made.
                    e.Skip();
                });
    panel->Bind(wxEVT_KEY_DOWN,
                [&](wxKeyEvent& e)
                {
                    wxSaw.push_back("key " + std::to_string(e.GetKeyCode()));
                    e.Skip();
                });
    dialog->Show();
    dialog->Raise();
    panel->SetFocus();
    const HWND panelWindow = snap::GetWindowHandle(panel);

    wxUIActionSimulator input;
    // The first step is empty to give the dialog time to appear. One click and one key then pass
    // normally, swallowing is turned on, and the same kinds of input are sent again before the
    // loop is ended.
    Steps steps({
        [] {},
        [&]
        {
            panel->SetFocus();
            input.MouseMove(panel->ClientToScreen(wxPoint(30, 20)));
        },
        [&] { input.MouseClick(); },
        [&] { input.Char('a'); },
        [&] { app.swallow = true; },
        [&] { input.MouseClick(); },
        [&] { input.Char('b'); },
        [] { PostQuitMessage(0); },
    });
    // The pause gives each simulated event time to come back through the display server before the
    // next step.
    steps.Start(250);
    EXPECT_EQ(app.Run(), 0);
    // The steps refer to the panel, so the timer has to stop before the dialog is destroyed.
    steps.Stop();
    dialog->Destroy();

    EXPECT_TRUE(Has(app.seen, panelWindow, WM_MOUSEMOVE, 0));
    EXPECT_TRUE(Has(app.seen, panelWindow, WM_LBUTTONDOWN, 0x0001));
    // Key messages carry the key, not the character: typing a small a gives 'A', which is also the
    // 65 in the panel's list.
    EXPECT_TRUE(Has(app.seen, panelWindow, WM_KEYDOWN, 'A'));
    // This key was swallowed, yet the application itself must have seen it.
    EXPECT_TRUE(Has(app.seen, panelWindow, WM_KEYDOWN, 'B'));
    for (const MSG& m : app.seen)
        if (m.message == WM_LBUTTONDOWN)
        {
            // The position in lParam is relative to the panel, while pt below is in screen
            // coordinates. Both clicks are checked, the swallowed one too.
            EXPECT_EQ(m.lParam, MAKELPARAM(30, 20));
            const wxPoint screen = panel->ClientToScreen(wxPoint(30, 20));
            EXPECT_EQ(m.pt.x, screen.x);
            EXPECT_EQ(m.pt.y, screen.y);
        }
    // Outside the main window, so the main window's pre-translation saw them too.
    EXPECT_NE(std::find(hook.hooked.begin(), hook.hooked.end(), WM_LBUTTONDOWN), hook.hooked.end());
    EXPECT_NE(std::find(hook.hooked.begin(), hook.hooked.end(), WM_KEYDOWN), hook.hooked.end());
    // What the application handled never reached the panel.
    EXPECT_EQ(wxSaw, (std::vector<std::string>{"left", "key 65"}));
    hook.DestroyWindow();
}

TEST(Atoms, NamesWithoutCaseGiveOneNumberAndAtomsAreCounted)
{
    const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    EXPECT_GE(message, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(L"taskbarcreated"), message);
    EXPECT_NE(RegisterWindowMessageW(L"WM_SENDING_COMPLETED"), message);
    // An empty name is refused with 0, which is no valid message number.
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);

    const ATOM atom = GlobalAddAtomW(L"CaptureKey");
    ASSERT_GE(atom, 0xC000);
    // Adding the name again, in other case, returns the same atom and raises its count to 2.
    EXPECT_EQ(GlobalAddAtomW(L"capturekey"), atom);
    // The count falls to 1, so the name can still be found; only the second delete removes it. The
    // 0 returned means success.
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtomW(L"CaptureKey"), atom);
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtomW(L"CaptureKey"), 0);
    // A name of # and digits stands for that number itself, below the range of the named atoms.
    EXPECT_EQ(GlobalAddAtomW(L"#123"), 123);
}
