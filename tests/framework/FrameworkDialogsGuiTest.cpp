// The framework's dialogs for real under Xvfb with openbox: the warning with its "do not
// show again" box, the about box and where its buttons lead, the administration sheet with
// its one Close button, and mailing the support report through a stand-in xdg-email that
// records its arguments (tests/fixtures/openers, also a stand-in xdg-open). The dialogs come
// from the shipped commonui.xml in a program folder of the test's own. Keys and clicks come
// from xdotool; every wait has a generous deadline. Screenshots go to
// build/<preset>/screenshots/.
#include "TestPaths.h"
#include "framework/AboutDialog.h"
#include "framework/AdministrationTabControl.h"
#include "framework/LWApp.h"
#include "framework/ProgramOptions.h"
#include "framework/SupportInfoDialog.h"
#include "framework/WarningDlg.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/MessageLoop.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/PropertySheet.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"

#include "tests/framework/TestApp.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/StateWait.h"
#include "tests/support/WxTestSuite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
const std::wstring kProduct = L"LWAppHelper Title";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tools of the helper commands are the system's, whatever PATH the program under test
// is given.
void Shell(const std::string& command)
{
    [[maybe_unused]] const int status = std::system(("PATH=/usr/bin:/bin; " + command).c_str());
}

void Screenshot(const std::string& name)
{
    snaptest::SaveRootScreenshot(name);
}

// Keys to the window of that title, from another process, once the window manager made it
// the active one.
void Keys(const std::wstring& title, const std::string& keys)
{
    Shell("(w=$(xdotool search --onlyvisible --name '^" + snap::Utf8FromWide(title) +
          "$' | head -n1); [ -n \"$w\" ] && timeout 10 xdotool windowactivate --sync $w; sleep 0.3; "
          "xdotool key --delay 80 " +
          keys + ") >/dev/null 2>&1 &");
}

// Left clicks (count of them) in the middle of the control, as a person would click.
void Click(HWND control, int count = 1)
{
    RECT r{};
    GetWindowRect(control, &r);
    Shell("xdotool mousemove --sync " + std::to_string((r.left + r.right) / 2) + " " +
          std::to_string((r.top + r.bottom) / 2) + " click --repeat " + std::to_string(count) +
          " --delay 60 1 >/dev/null 2>&1 &");
}

HWND Shown(const std::wstring& title)
{
    const HWND window = FindWindowW(nullptr, title.c_str());
    return window && IsWindowVisible(window) ? window : nullptr;
}

// The text of the first child of window (its descendants included) whose text contains part.
bool HasChildText(HWND window, const std::wstring& part)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    {
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        if (std::wstring(text).find(part) != std::wstring::npos || HasChildText(child, part))
            return true;
    }
    return false;
}

// Steps run one after the other from a timer of the loop while a dialog runs: each is asked
// again every 100 ms until it answers true (the last one usually closes the dialog, which
// ends the loop and with it the script). Past the deadline the script gives up and closes
// what shows, so a failing test ends.
class Script
{
public:
    explicit Script(std::vector<std::function<bool()>> steps, int seconds = snaptest::kStateWaitSeconds)
        : m_steps(std::move(steps)), m_deadline(Clock::now() + std::chrono::seconds(seconds))
    {
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 100, &Script::Tick);
    }
    ~Script()
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    bool Done() const { return m_at == m_steps.size(); }
    size_t Reached() const { return m_at; }

private:
    static void Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* self = s_current;
        if (!self || self->Done() || self->m_busy)
            return;
        self->m_busy = true;
        if (Clock::now() > self->m_deadline)
        {
            self->m_at = self->m_steps.size() + 1;
            if (const HWND top = GetForegroundWindow())
                PostMessageW(top, WM_CLOSE, 0, 0);
        }
        else if (self->m_steps[self->m_at]())
            ++self->m_at;
        self->m_busy = false;
    }

    static inline Script* s_current = nullptr;
    std::vector<std::function<bool()>> m_steps;
    Clock::time_point m_deadline;
    size_t m_at = 0;
    bool m_busy = false;
    UINT_PTR m_timer = 0;
};

// A step that waits until the window of that title shows, then a moment for it to paint.
std::function<bool()> WaitFor(const std::wstring& title, HWND* found = nullptr)
{
    auto since = std::make_shared<Clock::time_point>();
    return [title, found, since]
    {
        const HWND window = Shown(title);
        if (!window)
            return false;
        if (*since == Clock::time_point())
            *since = Clock::now();
        if (Clock::now() - *since < std::chrono::milliseconds(600))
            return false;
        if (found)
            *found = window;
        return true;
    };
}

// What the sheet said when it was made.
struct SheetLook
{
    bool made = false;
    std::wstring closeText;
};

class CLookedAtSheet : public CAdministrationTabControl
{
public:
    CLookedAtSheet(CWnd* parent, CLWApp* app, SheetLook& look)
        : CAdministrationTabControl(parent, app, L"", 0), m_look(look)
    {
    }
    BOOL OnInitSheet(HWND sheet) override
    {
        const BOOL result = CAdministrationTabControl::OnInitSheet(sheet);
        m_look.made = true;
        wchar_t text[64] = {};
        GetWindowTextW(GetDlgItem(sheet, IDCANCEL), text, 64);
        m_look.closeText = text;
        return result;
    }

private:
    SheetLook& m_look;
};

class CDialogsApp : public CTestApp
{
public:
    CAdministrationTabControl* CreateAdministrationSheet(CWnd* parent) override
    {
        auto* sheet = new CLookedAtSheet(parent, this, look);
        lastSheet = sheet;
        return sheet;
    }
    void SetLogPath(const CString& path) { m_logPath = path; }

    SheetLook look;
    CLookedAtSheet* lastSheet = nullptr;
};

class FrameworkDialogs : public snaptest::WxTestSuite
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SNAP_GUI_FONT", "DejaVu Sans:9", 1);
        WxTestSuite::SetUpTestSuite();
    }

    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/dialogs.XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_root = templ;
        m_program = m_root / "program";
        fs::create_directories(m_program / "docs");
        const fs::path shipped = SNAP_RESOURCE_DIR;
        for (const char* file : {"commonui.xml", "english.xml", "lwenglish.xml"})
            fs::copy_file(shipped / file, m_program / file);
        fs::copy(shipped / "docs", m_program / "docs", fs::copy_options::recursive);
        const fs::path fixture = fs::path(SNAP_TEST_FIXTURES) / "framework/dialogs-app";
        for (const char* file : {"options.xml", "german.xml", "lwgerman.xml"})
            fs::copy_file(fixture / file, m_program / file);
        fs::create_directories(m_root / "config");
        fs::create_directories(m_root / "empty");
        setenv("SNAPCREST_PROGRAM_DIR", m_program.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        // No desktop file names a program for .htm: links go to xdg-open.
        setenv("XDG_DATA_HOME", (m_root / "empty").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_root / "empty").c_str(), 1);
        setenv("SNAPCREST_USER_REGISTRY", (m_root / "user.reg").c_str(), 1);
        setenv("SNAPCREST_MACHINE_REGISTRY", (m_root / "machine.reg").c_str(), 1);
        snap::ResetRegistryForTesting();
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        UseOpeners(true);
        m_mailLog = m_root / "mail-argv";
        m_openLog = m_root / "opened";
        setenv("FAKE_MAIL_LOG", m_mailLog.c_str(), 1);
        setenv("FAKE_OPEN_LOG", m_openLog.c_str(), 1);
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& r)
            {
                m_boxes.push_back(r);
                return IDOK;
            });
    }
    void TearDown() override
    {
        snap::SetMessageBoxHandler(nullptr);
        setenv("PATH", m_path.c_str(), 1);
        for (const char* name :
             {"SNAPCREST_PROGRAM_DIR", "XDG_DATA_HOME", "XDG_DATA_DIRS", "FAKE_MAIL_LOG", "FAKE_OPEN_LOG",
              "FAKE_MAIL_DELAY", "SNAPCREST_USER_REGISTRY", "SNAPCREST_MACHINE_REGISTRY"})
            unsetenv(name);
        snap::ResetRegistryForTesting();
        fs::remove_all(m_root);
    }

    // The stand-in openers first on PATH, or a PATH without any opener (the system's
    // xdg-utils are not reachable either).
    void UseOpeners(bool present)
    {
        const std::string openers = std::string(SNAP_TEST_FIXTURES) + "/openers:/usr/bin:/bin";
        setenv("PATH", (present ? openers : (m_root / "empty").string()).c_str(), 1);
    }
    // The application with the fixture's options in the given language, its maps loaded.
    void Start(CDialogsApp& app, int language)
    {
        delete app.GetOptions();
        app.TakeOptions(new CProgramOptions(true));
        app.GetOptions()->SetValue(L"//ToolOptions/ProgramOptions/Languages", _variant_t(language, VT_I4));
        ASSERT_TRUE(app.InitLanguage());
    }
    CString WarningValue(CDialogsApp& app, LPCWSTR name)
    {
        return OptionText(app.GetOptions()->GetValue(
            (std::wstring(L"//ToolOptions/ProgramOptions/Warnings/Warning[@Name = '") + name + L"']").c_str(),
            false));
    }
    static bool WaitForFile(const fs::path& path, int seconds)
    {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end)
        {
            if (fs::exists(path))
                return true;
            wxMilliSleep(50);
        }
        return false;
    }
    static std::vector<std::string> Lines(const fs::path& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static bool WaitForLines(const fs::path& path, size_t count, int seconds)
    {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end)
        {
            if (Lines(path).size() >= count)
                return true;
            wxMilliSleep(50);
        }
        return false;
    }

    fs::path m_root, m_program, m_mailLog, m_openLog;
    std::string m_path;
    std::vector<snap::MessageBoxRequest> m_boxes;
};
} // namespace

TEST_F(FrameworkDialogs, WarningShowsItsTextAndKeepsTheUsersChoice)
{
    CDialogsApp app;
    Start(app, 1031);
    const std::wstring title = kProduct;

    // Ticked and OK: switched off, and the next time nothing shows.
    bool textShown = false;
    {
        Script script({WaitFor(title), [&]
                       {
                           textShown = HasChildText(Shown(title), L"Die Bilder werden überschrieben.");
                           Screenshot("framework-warning");
                           // The first tab stop is OK; the check box is the third.
                           Keys(title, "Tab Tab space Return");
                           return true;
                       }});
        app.ShowWarning(L"Overwrite", nullptr);
        EXPECT_TRUE(script.Done()) << "stopped at step " << script.Reached();
    }
    EXPECT_TRUE(textShown) << "the warning's text item, translated";
    EXPECT_EQ(WarningValue(app, L"Overwrite"), L"0");
    {
        bool appeared = false;
        Script watch({[&]
                      {
                          appeared = appeared || Shown(title);
                          return false;
                      }});
        app.ShowWarning(L"Overwrite", nullptr);
        app.ShowWarning(L"Silent", nullptr);
        app.ShowWarning(L"NoSuchWarning", nullptr);
        EXPECT_FALSE(appeared);
    }

    // OK alone writes 1; Cancel and Esc write nothing, ticked or not.
    struct Case
    {
        const char* what;
        const char* keys;
        const wchar_t* after;
    };
    const Case cases[] = {
        {"OK alone", "Return", L"1"},
        {"ticked, then Esc", "Tab Tab space Escape", L"true"},
        {"ticked, then Cancel", "Tab Tab space Tab Tab Return", L"true"},
    };
    for (const Case& c : cases)
    {
        app.GetOptions()->SetValue(L"//ToolOptions/ProgramOptions/Warnings/Warning[@Name = 'Overwrite']",
                                   _variant_t(L"true"));
        Script script({WaitFor(title), [&]
                       {
                           Keys(title, c.keys);
                           return true;
                       }});
        app.ShowWarning(L"Overwrite", nullptr);
        EXPECT_TRUE(script.Done()) << c.what;
        EXPECT_EQ(WarningValue(app, L"Overwrite"), c.after) << c.what;
    }

    // Switched off again and saved: the user's options.xml holds the choice.
    {
        Script script({WaitFor(title), [&]
                       {
                           Keys(title, "Tab Tab space Return");
                           return true;
                       }});
        app.ShowWarning(L"Overwrite", nullptr);
        EXPECT_TRUE(script.Done());
    }
    ASSERT_TRUE(app.GetOptions()->Save());
    EXPECT_NE(ReadFile(app.GetOptionsFilePath(0).str()).find("Name=\"Overwrite\" Value=\"0\""),
              std::string::npos);
}

// A warning box asks the options it is given, and the choice goes there, not to the
// application's options.
TEST_F(FrameworkDialogs, WarningKeepsTheChoiceInTheOptionsItIsGiven)
{
    CDialogsApp app;
    Start(app, 1031);
    const wchar_t path[] = L"//ToolOptions/ProgramOptions/Warnings/Warning[@Name = 'Overwrite']";
    app.GetOptions()->SetValue(path, _variant_t(L"0"));
    CProgramOptions given(true);
    given.SetValue(path, _variant_t(L"true"));
    Script script({WaitFor(kProduct), [&]
                   {
                       Keys(kProduct, "Tab Tab space Return");
                       return true;
                   }});
    // Made here as the application makes it: with the application's translator, which
    // fills in the product name of its title.
    const auto run = [&]
    {
        CWarningDlg warning(L"Overwrite", nullptr, &given);
        warning.SetTranslator(app.GetTranslator());
        warning.Run();
    };
    run();
    EXPECT_TRUE(script.Done()) << "shown although the application's options say no";
    EXPECT_EQ(OptionText(given.GetValue(path, false)), L"0");
    EXPECT_EQ(WarningValue(app, L"Overwrite"), L"0");
    app.GetOptions()->SetValue(path, _variant_t(L"true"));
    bool appeared = false;
    Script watch({[&]
                  {
                      appeared = appeared || Shown(kProduct);
                      return false;
                  }});
    run();
    EXPECT_FALSE(appeared) << "the given options say no";
}

TEST_F(FrameworkDialogs, SheetOpensOnTheSupportPageWithOneCloseButton)
{
    CDialogsApp app;
    Start(app, 1031);
    const std::wstring caption = kProduct + L" Verwaltung";
    HWND sheet = nullptr;
    std::wstring report;
    std::vector<bool> shownButtons;
    RECT applyShown{}, closeShown{};
    Script script({WaitFor(caption, &sheet), [&]
                   {
                       CSupportInfoDialog* page = app.lastSheet->GetSupportPage();
                       wchar_t text[4096] = {};
                       GetDlgItemTextW(page->m_hWnd, static_cast<int>(page->GetControlId(L"info", false)),
                                       text, 4096);
                       report = text;
                       // Where the buttons are once the sheet shows.
                       shownButtons = {IsWindowVisible(GetDlgItem(sheet, IDOK)) != FALSE,
                                       IsWindowVisible(GetDlgItem(sheet, ID_APPLY_NOW)) != FALSE,
                                       IsWindowVisible(GetDlgItem(sheet, IDHELP)) != FALSE,
                                       IsWindowVisible(GetDlgItem(sheet, IDCANCEL)) != FALSE};
                       GetWindowRect(GetDlgItem(sheet, ID_APPLY_NOW), &applyShown);
                       GetWindowRect(GetDlgItem(sheet, IDCANCEL), &closeShown);
                       Screenshot("framework-support-sheet");
                       Keys(caption, "Escape");
                       return true;
                   }});
    CDialogsApp* const running = &app;
    running->ShowSupportSheet();
    EXPECT_TRUE(script.Done()) << "stopped at step " << script.Reached();
    const SheetLook& look = app.look;
    ASSERT_TRUE(look.made);
    EXPECT_EQ(look.closeText, L"Schließen");
    EXPECT_EQ(shownButtons, (std::vector<bool>{false, false, false, true})) << "OK, Apply, Help, Close";
    EXPECT_EQ(closeShown.right, applyShown.right) << "Close stands where Apply was";
    EXPECT_EQ(closeShown.top, applyShown.top);
    EXPECT_GT(closeShown.right, closeShown.left);
    EXPECT_EQ(report.rfind(L"Produkt:\t\tLWAppHelper Title\t(", 0), 0u) << "the translated report";

    // Run itself: closed with Close, FALSE; and a sheet without Apply has none to show.
    CDialogsApp& self = app;
    {
        Script closer({WaitFor(caption), [&]
                       {
                           Keys(caption, "Escape");
                           return true;
                       }});
        std::unique_ptr<CAdministrationTabControl> direct(self.CreateAdministrationSheet(nullptr));
        EXPECT_FALSE(direct->Run());
        EXPECT_TRUE(closer.Done());
    }
    {
        CSupportInfoDialog page(nullptr, &app);
        CInternationalPropertySheetEx plain(L"Plain", nullptr, 0, 0);
        plain.AddPage(&page, L"_support", 1);
        EXPECT_NE(plain.GetHeader().dwFlags & PSH_NOAPPLYNOW, 0u);
        bool applyThere = true;
        Script closer({WaitFor(L"Plain Properties"), [&]
                       {
                           applyThere = IsWindowVisible(GetDlgItem(Shown(L"Plain Properties"), ID_APPLY_NOW));
                           Screenshot("framework-plain-sheet");
                           Keys(L"Plain Properties", "Escape");
                           return true;
                       }});
        EXPECT_FALSE(plain.Run());
        EXPECT_TRUE(closer.Done());
        EXPECT_FALSE(applyThere);
    }
}

TEST_F(FrameworkDialogs, SendingMailsTheReportOnceWithItsAttachments)
{
    CDialogsApp app;
    Start(app, 1031);
    // The options file of the data folder, and a log file.
    ASSERT_TRUE(app.GetOptions()->Save());
    const fs::path log = m_root / "Snapcrest_log.txt";
    std::ofstream(log) << "log\n";
    app.SetLogPath(log.wstring().c_str());
    setenv("FAKE_MAIL_DELAY", "1", 1);
    const std::wstring caption = kProduct + L" Verwaltung";
    bool disabledWhileSending = false;
    bool enabledAfter = false;
    CSupportInfoDialog* page = nullptr;
    Script script({WaitFor(caption),
                   [&]
                   {
                       page = app.lastSheet->GetSupportPage();
                       // Two quick clicks on the send button.
                       Click(GetDlgItem(page->m_hWnd, IDOK), 2);
                       return true;
                   },
                   [&]
                   {
                       if (!fs::exists(fs::path(m_mailLog.string() + ".runs")))
                           return false;
                       disabledWhileSending = !IsWindowEnabled(page->m_hWnd);
                       return true;
                   },
                   [&]
                   {
                       if (!fs::exists(m_mailLog) || !IsWindowEnabled(page->m_hWnd))
                           return false;
                       enabledAfter = true;
                       Click(GetDlgItem(Shown(caption), IDCANCEL));
                       return true;
                   }});
    app.ShowSupportSheet();
    EXPECT_TRUE(script.Done()) << "stopped at step " << script.Reached();
    EXPECT_TRUE(disabledWhileSending);
    EXPECT_TRUE(enabledAfter) << "enabled again by WM_SENDING_COMPLETED";
    wxMilliSleep(1500);
    EXPECT_EQ(Lines(fs::path(m_mailLog.string() + ".runs")).size(), 1u) << "two clicks, one mail";

    std::vector<std::string> argv;
    const std::string recorded = ReadFile(m_mailLog);
    for (size_t start = 0; start < recorded.size();)
    {
        const size_t end = recorded.find('\0', start);
        argv.push_back(recorded.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(argv.size(), 10u) << recorded;
    CSupportInfoDialog english(nullptr, &app);
    const std::string body = "<Beschreiben Sie hier das Problem>\r\n\r\n\r\n" + std::string(79, '-') +
                             "\r\n" + snap::Utf8FromWide(english.BuildReport(false).str());
    const std::vector<std::string> expected = {"--utf8",
                                               "--subject",
                                               "LWAppHelper Title Support-Info: ",
                                               "--body",
                                               body,
                                               "--attach",
                                               snap::Utf8FromWide(app.GetOptionsFilePath(0).str()),
                                               "--attach",
                                               log.string(),
                                               "default@example.org"};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(argv[i], expected[i]) << "argument " << i;
    EXPECT_EQ(body.find("Produkt"), std::string::npos) << "the mailed report's labels are English";
    EXPECT_TRUE(m_boxes.empty());
}

// The keyboard inside the sheet's page: Tab and Shift+Tab go round the page's tab stops (the
// report, the send button) and the sheet's one shown button; Return on the send button
// mails, and once the page is enabled again the focus is back on it, so that Esc closes the
// sheet from the keyboard.
TEST_F(FrameworkDialogs, SheetPagesTakeTheKeyboard)
{
    CDialogsApp app;
    Start(app, 1033);
    setenv("FAKE_MAIL_DELAY", "1", 1);
    const std::wstring caption = kProduct;
    HWND sheet = nullptr, info = nullptr, send = nullptr, close = nullptr;
    std::vector<HWND> seen;
    // A step that presses keys once, then waits until the focus has moved to another control
    // than the one it was on (or the deadline of the script passes).
    auto press = [&](const std::string& keys)
    {
        auto pressed = std::make_shared<bool>(false);
        auto from = std::make_shared<HWND>(nullptr);
        return [&, keys, pressed, from]
        {
            if (!*pressed)
            {
                *from = GetFocus();
                Keys(caption, keys);
                *pressed = true;
                return false;
            }
            const HWND now = GetFocus();
            if (now == *from)
                return false;
            seen.push_back(now);
            return true;
        };
    };
    bool disabledWhileSending = false;
    HWND focusAfter = nullptr;
    Script script({WaitFor(caption, &sheet),
                   [&]
                   {
                       CSupportInfoDialog* page = app.lastSheet->GetSupportPage();
                       info = GetDlgItem(page->m_hWnd, static_cast<int>(page->GetControlId(L"info", false)));
                       send = GetDlgItem(page->m_hWnd, IDOK);
                       close = GetDlgItem(sheet, IDCANCEL);
                       seen.push_back(GetFocus());
                       return true;
                   },
                   press("Tab"), press("Tab"), press("Tab"), press("shift+Tab"), press("shift+Tab"),
                   [&]
                   {
                       Keys(caption, "Return");
                       return true;
                   },
                   [&]
                   {
                       if (!fs::exists(fs::path(m_mailLog.string() + ".runs")))
                           return false;
                       disabledWhileSending = !IsWindowEnabled(app.lastSheet->GetSupportPage()->m_hWnd);
                       return true;
                   },
                   [&]
                   {
                       if (!fs::exists(m_mailLog) ||
                           !IsWindowEnabled(app.lastSheet->GetSupportPage()->m_hWnd))
                           return false;
                       focusAfter = GetFocus();
                       Screenshot("framework-support-sheet-after-sending");
                       // Without the focus, no key would reach the sheet: the test fails, and
                       // ends.
                       if (focusAfter == send)
                           Keys(caption, "Escape");
                       else
                           PostMessageW(sheet, WM_CLOSE, 0, 0);
                       return true;
                   }});
    app.ShowSupportSheet();
    EXPECT_TRUE(script.Done()) << "stopped at step " << script.Reached();
    ASSERT_TRUE(info && send && close);
    EXPECT_EQ(seen, (std::vector<HWND>{info, send, close, info, close, send}))
        << "report, send, Close, round to the report, and back";
    EXPECT_TRUE(disabledWhileSending);
    EXPECT_EQ(focusAfter, send) << "the focus is back where it was";
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(FrameworkDialogs, ClosingTheSheetWhileTheMailProgramRunsLosesNothing)
{
    CDialogsApp app;
    Start(app, 1033);
    setenv("FAKE_MAIL_DELAY", "2", 1);
    const std::wstring caption = kProduct;
    Script script({WaitFor(caption),
                   [&]
                   {
                       Click(GetDlgItem(app.lastSheet->GetSupportPage()->m_hWnd, IDOK));
                       return true;
                   },
                   [&]
                   {
                       if (!fs::exists(fs::path(m_mailLog.string() + ".runs")))
                           return false;
                       Click(GetDlgItem(Shown(caption), IDCANCEL));
                       return true;
                   }});
    app.ShowSupportSheet();
    EXPECT_TRUE(script.Done()) << "stopped at step " << script.Reached();
    EXPECT_FALSE(fs::exists(m_mailLog)) << "the sheet closed while the mail program still ran";
    ASSERT_TRUE(WaitForFile(m_mailLog, snaptest::kStateWaitSeconds));
    wxMilliSleep(300);
    const std::string recorded = ReadFile(m_mailLog);
    EXPECT_NE(recorded.find(std::string("LWAppHelper Title Support Info: ") + '\0'), std::string::npos);
    EXPECT_NE(recorded.find(std::string(79, '-') + "\r\nProduct:\t\tLWAppHelper Title"), std::string::npos);
    EXPECT_EQ(recorded.substr(recorded.size() - 20), std::string("default@example.org") + '\0');
}

TEST_F(FrameworkDialogs, WithoutAMailProgramTheUserIsToldAndThePageComesBack)
{
    CDialogsApp app;
    Start(app, 1033);
    UseOpeners(false);
    const std::wstring caption = kProduct;
    CSupportInfoDialog* page = nullptr;
    Script script({WaitFor(caption),
                   [&]
                   {
                       page = app.lastSheet->GetSupportPage();
                       Click(GetDlgItem(page->m_hWnd, IDOK));
                       return true;
                   },
                   [&]
                   {
                       if (m_boxes.empty() || !IsWindowEnabled(page->m_hWnd))
                           return false;
                       Click(GetDlgItem(Shown(caption), IDCANCEL));
                       return true;
                   }});
    app.ShowSupportSheet();
    EXPECT_TRUE(script.Done()) << "stopped at step " << script.Reached();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.rfind(L"Cannot launch your email client.The mail program xdg-email", 0), 0u);
    EXPECT_EQ(m_boxes[0].caption, L"Error");
}

TEST_F(FrameworkDialogs, AboutBoxButtonsLeadToHelpCreditsAndTheSheet)
{
    CDialogsApp app;
    const std::wstring about = L"About " + kProduct;
    struct Case
    {
        const char* what;
        int language;
        const char* keys;
        std::string opened;
    };
    const std::string docs = (m_program / "docs/en").string();
    const Case cases[] = {
        {"Help", 1033, "Tab Return", docs + "/index.htm"},
        {"Help in a language without help files", 1031, "Tab Return", docs + "/index.htm"},
        {"Credits", 1033, "Tab Tab Return", docs + "/credits.html"},
    };
    size_t opened = 0;
    bool first = true;
    for (const Case& c : cases)
    {
        Start(app, c.language);
        Script script({WaitFor(about), [&]
                       {
                           if (first)
                               Screenshot("framework-about");
                           first = false;
                           Keys(about, c.keys);
                           return true;
                       }});
        app.ShowAboutBox();
        EXPECT_TRUE(script.Done()) << c.what;
        ASSERT_TRUE(WaitForLines(m_openLog, ++opened, snaptest::kStateWaitSeconds)) << c.what;
        const std::vector<std::string> lines = Lines(m_openLog);
        EXPECT_EQ(lines.back(), c.opened) << c.what;
    }

    // "ok" runs the sheet; closing it closes the box.
    Start(app, 1033);
    HWND sheet = nullptr;
    Script script({WaitFor(about),
                   [&]
                   {
                       Keys(about, "Return");
                       return true;
                   },
                   // The sheet by its object: the box's own name text has the sheet's caption too.
                   [&]
                   {
                       sheet = app.lastSheet ? app.lastSheet->GetSheetWindow() : nullptr;
                       return sheet && IsWindowVisible(sheet);
                   },
                   [&]
                   {
                       Screenshot("framework-about-sheet");
                       Click(GetDlgItem(sheet, IDCANCEL));
                       return true;
                   }});
    app.ShowAboutBox();
    EXPECT_TRUE(script.Done()) << "stopped at step " << script.Reached();
    EXPECT_TRUE(app.look.made);
    EXPECT_TRUE(m_boxes.empty());
}

namespace
{
// How many pixels of the screen inside window's rectangle have exactly each colour
// (0xRRGGBB), read from the screen as the X server shows it.
std::vector<size_t> ColourCounts(HWND window, const std::vector<uint32_t>& colours)
{
    std::vector<size_t> counts(colours.size());
    RECT r{};
    if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top)
        return counts;
    const int width = r.right - r.left, height = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, picture);
    if (bits && BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY))
        for (size_t p = 0; p < size_t(width) * size_t(height); ++p)
        {
            const uint32_t rgb = static_cast<const uint32_t*>(bits)[p] & 0xFFFFFF;
            for (size_t i = 0; i < colours.size(); ++i)
                counts[i] += rgb == colours[i];
        }
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return counts;
}
} // namespace

// The about box shows the program's picture, compiled into the program: the program folder
// here holds the descriptions and no picture file. Its camera's flash and body are there, in
// their exact colours, at twice the size they have in the icon.
TEST_F(FrameworkDialogs, AboutBoxShowsTheProgramsPicture)
{
    CDialogsApp app;
    Start(app, 1033);
    const std::wstring about = L"About " + kProduct;
    constexpr uint32_t kFlash = 0xFFD43B, kBody = 0x1F4E8C;
    std::vector<size_t> counts;
    HWND box = nullptr;
    Script script({WaitFor(about, &box), [&]
                   {
                       counts = ColourCounts(box, {kFlash, kBody});
                       Screenshot("framework-about-picture");
                       PostMessageW(box, WM_CLOSE, 0, 0);
                       return true;
                   }});
    app.ShowAboutBox();
    EXPECT_TRUE(script.Done()) << "stopped at step " << script.Reached();
    ASSERT_EQ(counts.size(), 2u);
    // The flash is 10 x 8 pixels, its edge smoothed; the body about 2000 once the lens is out.
    EXPECT_GE(counts[0], 48u);
    EXPECT_LE(counts[0], 80u);
    EXPECT_GE(counts[1], 1500u);
    EXPECT_TRUE(m_boxes.empty());
}
