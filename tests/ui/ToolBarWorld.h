// The world of the toolbar window's tests: a running wx application on the test's display
// (with openbox), a private program folder holding the shipped options and the window's
// layout (the generated pictures come from the build tree), a per-user data folder, and an
// application object whose capture commands are recorded instead of run, each adding a
// capture as the engine would. Real input goes through XTest (wxUIActionSimulator).
#pragma once

#include "TestPaths.h"
#include "ui/controls/OptionBinding.h"
#include "ui/controls/ScreenCaptureApp.h"
#include "ui/window/SnapcrestToolBar.h"
#include "ui/window/WindowXmlHandlers.h"

#include "capture/CaptureToolApp.h"
#include "capture/CaptureToolOptions.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"

#include "framework/LanguageManager.h"

#include "platform/cximage/CxImage.h"
#include "platform/msxml/XmlDom.h"

#include "tests/support/RootScreenshot.h"
#include "tests/support/WxTestSuite.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

namespace snaptest
{
// Acts once on the first modal dialog that shows, from the loop that runs it, after the
// dialog has had time to paint.
class WhenModal : public wxTimer
{
public:
    explicit WhenModal(std::function<void(wxDialog&)> act) : m_act(std::move(act)) { Start(20); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = wxDynamicCast(window, wxDialog);
                dialog && dialog->IsModal() && dialog->IsShownOnScreen())
            {
                if (++m_seen < 8)
                    return;
                Stop();
                ++shown;
                m_act(*dialog);
                return;
            }
    }
    int shown = 0;

private:
    std::function<void(wxDialog&)> m_act;
    int m_seen = 0;
};

// A click on the dialog's button as the button itself sends it.
inline void Press(wxDialog& dialog, const char* name)
{
    wxWindow* button = dialog.FindWindow(XRCID(name));
    ASSERT_NE(button, nullptr) << name;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Translations of the text items the window asks for; unknown items come back as they are.
class MapTranslations : public CLanguageManager
{
public:
    CString Translate(LPCWSTR item, bool) override
    {
        const auto found = texts.find(item);
        return found == texts.end() ? CString(item) : CString(found->second.c_str());
    }
    std::map<std::wstring, std::wstring> texts;
};

// The options of the application of the moment, as the program binds the layouts' controls.
inline CProgramOptions* RunningAppOptions()
{
    CCaptureToolApp* app = GetCaptureToolApp();
    return app ? app->GetOptions() : nullptr;
}

class RecordingApp : public CCaptureToolApp
{
public:
    RecordingApp() : CCaptureToolApp(CaptureWindowFactory{}) {}
    void TakeOptions(CCaptureToolOptions* options)
    {
        m_pOptions = options;
        GetImageCache().SetOptions(options);
        GetCaptureEngine().SetOptions(options);
    }
    CLanguageManager* GetLanguageManager() override { return &translations; }
    void RunCaptureCommand(CaptureCommand command) override
    {
        commands.push_back(command);
        if (addsCapture)
        {
            CxImage image;
            image.Create(64, 40, 24);
            for (long y = 0; y < 40; ++y)
                for (long x = 0; x < 64; ++x)
                    image.SetPixelColor(x, y, RGB(30 + int(commands.size()) * 40, 120, 200));
            GetImageCache().AddImage(&image, L".png");
        }
    }
    std::vector<CaptureCommand> commands;
    bool addsCapture = true;
    MapTranslations translations;
};

class ToolBarWorld : public WxTestSuite
{
protected:
    static void SetUpTestSuite()
    {
        WxTestSuite::SetUpTestSuite();
        wxScreenCaptureApp::SetWindowHandlers(
            [](wxXmlResource& resources, wxScreenCaptureApp::WindowHandlerGroup group)
            {
                AddWindowXmlHandlers(resources, group,
                                     [] { return wxSnapcrestToolBar::LayoutSource(GetCaptureToolApp()); });
            });
        snap::SetBindingSources(RunningAppOptions, GetAppLanguageManager);
        wxScreenCaptureApp::SetHotKeyStore([]() -> IHotKeyStore* { return GetCaptureToolApp(); });
        wxScreenCaptureApp::AddXmlHandlers(*wxXmlResource::Get());
    }

    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/toolbar.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_program = m_root / "program";
        std::filesystem::create_directories(m_program / "wxWidgets");
        std::filesystem::create_directories(m_root / "config");
        std::filesystem::create_directories(m_root / "cache");
        setenv("SNAPCREST_PROGRAM_DIR", m_program.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root / "cache").c_str(), 1);
        const std::filesystem::path resources(SNAP_RESOURCE_DIR);
        std::filesystem::copy_file(resources / "options.xml", m_program / "options.xml");
        std::filesystem::copy_file(resources / "wxWidgets/ScreenCaptureToolBar.xrc",
                                   m_program / "wxWidgets/ScreenCaptureToolBar.xrc");
        m_app = std::make_unique<RecordingApp>();
        StartOptions();
    }

    void TearDown() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        Pump(50);
        m_app.reset();
        unsetenv("SNAPCREST_PROGRAM_DIR");
        std::filesystem::remove_all(m_root);
    }

    // A new options object as a new start reads it: the user's saved copy, else the shipped one.
    void StartOptions()
    {
        delete m_app->GetOptions();
        m_options = new CCaptureToolOptions(true);
        m_app->TakeOptions(m_options);
    }

    void SetOption(const wchar_t* path, const wchar_t* value)
    {
        m_options->SetAttribute(path, L"Value", _variant_t(value));
    }

    CImageCache& Collection() { return m_app->GetImageCache(); }

    CImageItem* AddCapture(int width = 64, int height = 40, COLORREF colour = RGB(40, 90, 200))
    {
        CxImage image;
        image.Create(DWORD(width), DWORD(height), 24);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                image.SetPixelColor(x, y, colour);
        return Collection().AddImage(&image, L".png");
    }

    // Runs the event loop for about ms milliseconds.
    static void Pump(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do
        {
            wxTheApp->ProcessPendingEvents();
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
    }

    // Runs the loop until done() or ms pass; done()'s last answer.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Pump(10);
        }
        return true;
    }

    // Shows the window and waits until it is on the screen.
    static void ShowAndWait(wxWindow* window)
    {
        window->Show();
        window->Raise();
        PumpUntil([window] { return window->IsShownOnScreen(); });
        Pump(300);
    }

    // A real click at a client point of window (XTest), with the modifier keys held. A click
    // within the double-click time of the previous one would be its second half (GTK, as
    // Windows, reports it as a double click and no press), so each waits that time out.
    static void Click(wxWindow* window, const wxPoint& point, int modifiers = 0)
    {
        static wxLongLong lastRelease = 0;
        int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
        if (doubleClick <= 0)
            doubleClick = 500;
        while (wxGetLocalTimeMillis() - lastRelease <= doubleClick)
            Pump(20);
        wxUIActionSimulator input;
        input.MouseMove(window->ClientToScreen(point));
        Pump(60);
        for (int key : {WXK_CONTROL, WXK_SHIFT})
            if ((key == WXK_CONTROL && (modifiers & wxMOD_CONTROL)) ||
                (key == WXK_SHIFT && (modifiers & wxMOD_SHIFT)))
                input.KeyDown(key);
        Pump(30);
        input.MouseDown();
        Pump(40);
        input.MouseUp();
        lastRelease = wxGetLocalTimeMillis();
        Pump(40);
        for (int key : {WXK_SHIFT, WXK_CONTROL})
            if ((key == WXK_CONTROL && (modifiers & wxMOD_CONTROL)) ||
                (key == WXK_SHIFT && (modifiers & wxMOD_SHIFT)))
                input.KeyUp(key);
        Pump(120);
    }

    // Input from another X client, as a person's would come.
    static void Xdo(const std::string& arguments)
    {
        const std::string command = "xdotool " + arguments;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    static void Centre(wxWindow* window, int modifiers = 0)
    {
        const wxSize size = window->GetClientSize();
        Click(window, wxPoint(size.x / 2, size.y / 2), modifiers);
    }

    std::filesystem::path UserOptionsFile()
    {
        return std::filesystem::path(m_app->GetOptionsFilePath(0).GetString());
    }

    // The attribute "Value" of the node at path in the options file as saved.
    std::wstring Saved(const std::wstring& path)
    {
        EXPECT_TRUE(m_options->Save());
        MSXML2::IXMLDOMDocumentPtr document;
        EXPECT_EQ(MSXML2::CreateDOMDocument(&document), S_OK);
        EXPECT_TRUE(document->load(_variant_t(UserOptionsFile().wstring().c_str())));
        const MSXML2::IXMLDOMNodePtr node = document->selectSingleNode((path + L"/@Value").c_str());
        return node ? std::wstring(static_cast<const wchar_t*>(node->Gettext())) : std::wstring(L"<none>");
    }

    // What GTK does when the user picks an entry of the list: the native selection moves and
    // the control hears of it.
    static void UserPicks(wxComboBox* combo, int index)
    {
        combo->wxComboBox::SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetInt(index);
        event.SetString(combo->GetString(index));
        event.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(event);
        Pump(20);
    }

    static std::vector<std::wstring> ListOf(wxComboBox* combo)
    {
        std::vector<std::wstring> entries;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            entries.push_back(combo->GetString(i).ToStdWstring());
        return entries;
    }

    // Saves the screen part under window as build/<preset>/screenshots/<name>.png.
    static void Screenshot(wxWindow* window, const std::string& name)
    {
        Pump(200);
        const wxRect r = window->GetScreenRect();
        EXPECT_TRUE(snaptest::SaveRootScreenshot(name, snaptest::ScreenPart(r.x, r.y, r.width, r.height)))
            << name;
    }

    std::filesystem::path m_root, m_program;
    std::unique_ptr<RecordingApp> m_app;
    CCaptureToolOptions* m_options = nullptr;
};
} // namespace snaptest
