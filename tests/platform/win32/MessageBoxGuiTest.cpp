/*
 * Opens real message boxes and checks the identifier returned for the keys pressed in them.
 * MessageBoxW blocks until it is answered, so a background script that presses the keys must be
 * started before each box. Script and box are tied together only by the caption.
 */
#include "platform/win32/display/MessageBox.h"

#include "tests/support/WxTestSuite.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <wx/app.h>
#include <wx/evtloop.h>

namespace
{
class MessageBoxGui : public snaptest::WxTestSuite
{
protected:
    // Presses keys in the box titled caption, from another process, once it is shown and has
    // the focus, and again while it stays open (a key can get lost while the box is still
    // being mapped). Nothing here waits without a limit.
    static void PressInBox(const std::string& caption, const std::string& keys)
    {
        // The caption lands in a quoted search pattern, so it must hold no single quote or pattern
        // characters. Once the box has been seen, its absence ends the script.
        const std::string script =
            "for i in $(seq 150); do "
            "  w=$(xdotool search --onlyvisible --name '^" +
            caption +
            "$' 2>/dev/null | head -n1); "
            "  if [ -z \"$w\" ]; then [ -n \"$seen\" ] && exit 0; sleep 0.1; continue; fi; "
            "  seen=1; xdotool windowactivate \"$w\" 2>/dev/null; sleep 0.2; "
            "  [ \"$(xdotool getactivewindow 2>/dev/null)\" = \"$w\" ] && xdotool key " +
            keys +
            "; "
            "  sleep 0.5; "
            "done";
        // The ampersand lets system return at once; 0 says the script was started, not that a key
        // arrived.
        const std::string command = "(" + script + ") >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};
} // namespace

TEST_F(MessageBoxGui, AnswersComeFromTheButtonsPressed)
{
    struct Case
    {
        UINT type;
        const char* keys;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, "Return", IDOK},         {MB_OKCANCEL, "Escape", IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, "Return", IDYES},        {MB_YESNO | MB_DEFBUTTON2, "Return", IDNO},
        {MB_RETRYCANCEL | MB_ICONWARNING, "Return", IDRETRY},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A fresh caption keeps a script still running for the last box away from this one.
        const std::string caption = "Snapcrest box " + std::to_string(++n);
        PressInBox(caption, c.keys);
        EXPECT_EQ(MessageBoxW(nullptr, L"Message text", std::wstring(caption.begin(), caption.end()).c_str(),
                              c.type),
                  c.answer)
            << caption;
    }
}

TEST_F(MessageBoxGui, BoxFromAWorkerThreadIsShownOnTheGuiThread)
{
    std::atomic<int> answer{-1};
    wxGUIEventLoop loop;
    PressInBox("Snapcrest worker box", "Return");
    std::thread worker(
        [&]
        {
            answer = MessageBoxW(nullptr, L"From a worker", L"Snapcrest worker box", MB_OK);
            // Queued for the GUI thread, which runs the loop, and only after the answer is stored.
            wxTheApp->CallAfter([&] { loop.Exit(); });
        });
    // The loop must run before the join: the worker waits for a box that this thread shows, so
    // joining first would block both.
    loop.Run();
    worker.join();
    EXPECT_EQ(answer.load(), IDOK);
}
