// The toolbar's e-mail command in the test's own wx application under Xvfb with openbox: the
// e-mail dialog (its stored choice, the layout panel that only the PDF uses, what OK and
// Cancel store), the exact bytes of the HTML page, captures whose files cannot be written
// (a file-size limit on this process, as a full disk), and the mail program's report: no
// second box after the mail thread's own, one box naming the folder when the mail program
// fails. The fake xdg-email of tests/fixtures/openers records what it was handed.
#include "TestPaths.h"
#include "ui/window/EmailDlg.h"
#include "ui/window/LayoutPreviewPanel.h"
#include "ui/window/MailCaptures.h"
#include "ui/window/SnapcrestToolBar.h"

#include "ui/controls/OptionValue.h"

#include "tests/support/KeyHolder.h"
#include "tests/support/MailRecord.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/StateWait.h"
#include "tests/ui/ToolBarWorld.h"

#include "capture/DataFolder.h"

#include "framework/MailSender.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/TextConv.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/log.h>

namespace
{
namespace fs = std::filesystem;
using snaptest::Press;
using snaptest::ToolBarWorld;
using snaptest::WhenModal;

const wchar_t kDelivered[] = L"//ToolOptions/HidedSection/EmailSenderDialog";
// GTK draws the layout panel's spin buttons from the system's icon theme.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MailCommand : public ToolBarWorld
{
protected:
    static void SetUpTestSuite()
    {
        ToolBarWorld::SetUpTestSuite();
        delete wxLog::SetActiveTarget(new wxLogStderr);
    }

    void SetUp() override
    {
        ToolBarWorld::SetUp();
        for (const char* file : {"EmailDlg.xrc", "LayoutPanel.xrc", "reduceimagesdlg.xrc", "ProgressDlg.xrc"})
            fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "wxWidgets" / file, m_program / "wxWidgets" / file);
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& request)
            {
                m_boxes.push_back(request.text);
                return IDOK;
            });
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        fs::create_directories(m_root / "nomail");
        UseMailProgram(true);
        m_log = m_root / "mail";
        setenv("FAKE_MAIL_LOG", m_log.c_str(), 1);
        // No reduce dialog: the stored size applies.
        SetOption(L"//ToolOptions/HidedSection/ReduceImageSizeDlg", L"1");
    }

    void TearDown() override
    {
        // The panel's layout stays loaded, once per panel made, and its folder goes with this test.
        while (wxXmlResource::Get()->Unload(wxString((m_program / "wxWidgets/LayoutPanel.xrc").string())))
        {
        }
        snap::SetMessageBoxHandler(nullptr);
        setenv("PATH", m_path.c_str(), 1);
        for (const char* name : {"FAKE_MAIL_LOG", "FAKE_MAIL_STATUS"})
            unsetenv(name);
        ToolBarWorld::TearDown();
    }

    void UseMailProgram(bool present)
    {
        setenv("PATH",
               present ? (std::string(SNAP_TEST_FIXTURES) + "/openers:" + m_path).c_str()
                       : (m_root / "nomail").c_str(),
               1);
    }

    void SetDelivered(const wchar_t* value)
    {
        m_options->SetAttribute(kDelivered, L"DeliveredOption", _variant_t(value));
    }
    std::wstring Delivered()
    {
        const _variant_t value = m_options->GetAttribute(kDelivered, L"DeliveredOption");
        return value.vt == VT_BSTR ? std::wstring(value.bstrVal) : L"none";
    }

    // Waits (the loop running) for the mail program's record; its arguments.
    std::vector<std::string> WaitForMail()
    {
        EXPECT_TRUE(PumpUntil([this] { return fs::exists(m_log); }, 20000)) << "the mail program ran";
        return snaptest::SplitMailRecord(Read(m_log));
    }

    // A capture of noise: its image file cannot be small.
    CImageItem* AddNoise(int width, int height)
    {
        CxImage image;
        image.Create(DWORD(width), DWORD(height), 24);
        unsigned seed = 7;
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
            {
                seed = seed * 1103515245 + 12345;
                image.SetPixelColor(x, y, RGB(seed >> 8 & 255, seed >> 16 & 255, seed >> 24 & 255));
            }
        return Collection().AddImage(&image, L".bmp");
    }

    std::vector<std::wstring> m_boxes;
    std::string m_path;
    fs::path m_log;
};

// The stored choice opens the dialog; the panel is enabled only for the PDF; OK stores the
// entry chosen last, Cancel nothing.
TEST_F(MailCommand, TheDialogOpensOnTheStoredChoiceAndOnlyThePdfUsesTheLayout)
{
    for (CImageItem* item : {AddCapture(), AddCapture(80, 60, RGB(200, 40, 40))})
        Collection().SetItemState(item, 1);
    const struct
    {
        const wchar_t* stored;
        int opens;
        int chosen;
        bool ok;
        const wchar_t* after;
    } rows[] = {
        {L"2", 2, 0, true, L"0"}, {L"0", 0, 2, true, L"2"},      {L"1", 1, 1, true, L"1"},
        {L"7", 0, 1, true, L"1"}, {L"abc", 0, 2, false, L"abc"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(snap::Utf8FromWide(row.stored));
        SetDelivered(row.stored);
        wxEmailDlg dialog(nullptr, m_options, nullptr);
        ASSERT_TRUE(dialog.IsLoaded());
        WhenModal answer(
            [&](wxDialog& shown)
            {
                wxComboBox* combo = dialog.GetActionCombo();
                ASSERT_NE(combo, nullptr);
                ASSERT_NE(dialog.GetLayoutPanel(), nullptr);
                ASSERT_EQ(combo->GetCount(), 3u);
                EXPECT_EQ(combo->GetString(0), "Attach files to e-mail");
                EXPECT_EQ(combo->GetString(1), "Embed files in e-mail message");
                EXPECT_EQ(combo->GetString(2), "Create PDF and attach to e-mail");
                EXPECT_EQ(combo->GetSelection(), row.opens);
                EXPECT_EQ(dialog.GetAction(), row.opens);
                EXPECT_EQ(dialog.GetLayoutPanel()->IsEnabled(), row.opens == kMailPdf);
                combo->SetSelection(row.chosen);
                wxCommandEvent change(wxEVT_COMBOBOX, combo->GetId());
                change.SetInt(row.chosen);
                change.SetEventObject(combo);
                combo->GetEventHandler()->ProcessEvent(change);
                EXPECT_EQ(dialog.GetAction(), row.chosen);
                EXPECT_EQ(dialog.GetLayoutPanel()->IsEnabled(), row.chosen == kMailPdf);
                Screenshot(&shown, "email-dialog-action-" + std::to_string(row.chosen));
                Press(shown, row.ok ? "ID_OK_BTN" : "ID_CANCEL_BTN");
            });
        EXPECT_EQ(dialog.ShowModal(), row.ok ? wxID_OK : wxID_CANCEL);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(Delivered(), row.after);
        EXPECT_EQ(dialog.GetImages().size(), 2u) << "the chosen captures";
    }
}

// The action is read from and stored in the options the dialog is given, not the
// application's.
TEST_F(MailCommand, TheActionLivesInTheOptionsGiven)
{
    AddCapture();
    CCaptureToolOptions given(true);
    given.SetAttribute(kDelivered, L"DeliveredOption", _variant_t(L"2"));
    SetDelivered(L"0");
    wxEmailDlg dialog(nullptr, &given, nullptr);
    ASSERT_TRUE(dialog.IsLoaded());
    WhenModal answer(
        [&](wxDialog& shown)
        {
            EXPECT_EQ(dialog.GetActionCombo()->GetSelection(), kMailPdf);
            Press(shown, "ID_OK_BTN");
        });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(Delivered(), L"0") << "the application's options are left alone";
    const _variant_t stored = given.GetAttribute(kDelivered, L"DeliveredOption");
    ASSERT_NE(stored.vt, VT_EMPTY);
    EXPECT_EQ(static_cast<long>(stored), kMailPdf);
}

// The dialog fits into the work area, and a maximum of its own in one direction is its size
// there.
TEST_F(MailCommand, TheDialogStaysWithinTheWorkArea)
{
    AddCapture();
    const wxRect area = wxGetClientDisplayRect();
    {
        wxEmailDlg dialog(nullptr, m_options, nullptr);
        const wxSize best = dialog.GetBestSize();
        EXPECT_LE(best.x, area.width);
        EXPECT_LE(best.y, area.height);
        EXPECT_GT(best.y, 200);
    }
    wxEmailDlg limited(nullptr, m_options, nullptr);
    const wxSize best = limited.GetBestSize();
    limited.SetMaxSize(wxSize(best.x + 40, -1));
    limited.InvalidateBestSize();
    EXPECT_EQ(limited.GetBestSize(), wxSize(best.x + 40, best.y));
}

TEST(MailPage, IsTheFixedPageWithOneLinePerPictureInOrder)
{
    const std::string head = "<HTML>\n<HEAD>\n<meta http-equiv=\"content-type\" content=\"text/html; "
                             "charset=UTF-8\">\n</HEAD>\n<BODY>";
    const std::string tail = "\n<br></BODY></HTML>";
    const struct
    {
        std::vector<std::string> paths;
        std::string body;
    } rows[] = {
        {{}, ""},
        {{"/c/SnapcrestImage2.png", "/c/SnapcrestImage1.png"},
         "\n<br><img src=\"/c/SnapcrestImage2.png\"/>\n<br><img src=\"/c/SnapcrestImage1.png\"/>"},
        {{"/home/J\xC3\xB6rg/a b.png"}, "\n<br><img src=\"/home/J\xC3\xB6rg/a b.png\"/>"},
        {{"/x\"y&z<w>.png"}, "\n<br><img src=\"/x&quot;y&amp;z&lt;w&gt;.png\"/>"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(snap::BuildMailPage(row.paths), head + row.body + tail);
}

// With a limit on the size of the files this process writes, the noise capture's file
// cannot be written: it is named and left out, the others travel; with nothing written no
// mail starts.
TEST_F(MailCommand, ACaptureWhoseFileCannotBeWrittenIsNamedAndLeftOut)
{
    CImageItem* first = AddCapture(64, 40, RGB(200, 30, 30));
    CImageItem* noise = AddNoise(300, 300);
    CImageItem* last = AddCapture(64, 40, RGB(30, 30, 200));
    noise->SetDescription(L"Noise");
    const struct
    {
        int action;
        std::vector<CImageItem*> images;
        size_t attached;
        const char* extension;
        std::wstring box;
    } rows[] = {
        {kMailAttachFiles,
         {first, noise, last},
         2,
         ".png",
         L"These captures could not be written to the temporary folder and are not attached:\nNoise"},
        {kMailHtmlPage,
         {noise, first},
         1,
         ".html",
         L"These captures could not be written to the temporary folder and are not attached:\nNoise"},
        {kMailAttachFiles,
         {noise},
         0,
         "",
         L"No capture could be written to the temporary folder, so no e-mail was started. Captures not "
         L"written:\nNoise"},
    };
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.action);
        fs::remove(m_log);
        fs::remove(fs::path(m_log.string() + ".runs"));
        m_boxes.clear();
        MailJob job;
        job.images = row.images;
        job.action = row.action;
        job.options = m_options;
        rlimit small = saved;
        small.rlim_cur = 40000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const HANDLE thread = MailCaptures(job);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(m_boxes, std::vector<std::wstring>{row.box});
        if (row.attached == 0)
        {
            EXPECT_EQ(thread, nullptr);
            EXPECT_FALSE(fs::exists(m_log.string() + ".runs")) << "no mail program";
            continue;
        }
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, snaptest::kStateWaitMs), WAIT_OBJECT_0);
        CloseHandle(thread);
        const std::vector<std::string> files =
            snaptest::AttachedFiles(snaptest::SplitMailRecord(Read(m_log)));
        ASSERT_EQ(files.size(), row.attached);
        for (const std::string& file : files)
        {
            EXPECT_EQ(fs::path(file).extension(), row.extension);
            EXPECT_GT(fs::file_size(file), 0u);
        }
    }
    signal(SIGXFSZ, SIG_DFL);
}

// Where the toolbar's answer to the mail thread goes through: a procedure put over the
// window's own, as another part of the program would, that notes the report and hands every
// message on.
struct ReportWatch
{
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == GetSendingCompletedMessage())
            reports.push_back(int(wParam));
        return CallWindowProcW(previous, window, message, wParam, lParam);
    }
    static inline WNDPROC previous = nullptr;
    static inline std::vector<int> reports;
};

// Without a mail program the mail thread's box is the only one, though the report is 0; a
// mail program that fails is told once, with the folder of the files made for the message.
TEST_F(MailCommand, AFailedMailIsToldOnceWithTheFolderOfItsFiles)
{
    AddCapture();
    auto* window = new wxSnapcrestToolBar(*m_app, Collection());
    SetDelivered(L"0");
    auto mail = [window]
    {
        WhenModal answer([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
        window->EmailChosen();
        EXPECT_EQ(answer.shown, 1);
    };
    // The first mail, a good one, puts the toolbar's own procedure in place.
    mail();
    WaitForMail();
    Pump(500);
    ReportWatch::reports.clear();
    ReportWatch::previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window->GetHandle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReportWatch::Proc)));
    EXPECT_TRUE(m_boxes.empty());

    const struct
    {
        bool program;
        const char* status;
        std::wstring box;
    } rows[] = {
        {false, "0", L"Cannot launch your email client."},
        {true, "3",
         L"The e-mail program could not be started, or no e-mail program is set up. The files made for the "
         L"message are in this folder, to attach to a new message by hand:\n" +
             std::wstring(GetCaptureDataFolder().TrimRight(L'/').GetString())},
        {true, "0", L""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.status) + (row.program ? " with a mail program" : " without"));
        UseMailProgram(row.program);
        setenv("FAKE_MAIL_STATUS", row.status, 1);
        m_boxes.clear();
        ReportWatch::reports.clear();
        mail();
        ASSERT_TRUE(PumpUntil([] { return !ReportWatch::reports.empty(); }, 20000)) << "the report came";
        EXPECT_EQ(ReportWatch::reports,
                  std::vector<int>{row.status == std::string("0") && row.program ? 1 : 0});
        // The toolbar's box follows its answer to the thread.
        Pump(500);
        if (row.box.empty())
            EXPECT_TRUE(m_boxes.empty());
        else
        {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].substr(0, row.box.size()), row.box);
        }
    }
    SetWindowLongPtrW(window->GetHandle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReportWatch::previous));
    window->Destroy();
}

// The hot keys are free while the dialog runs, also after a failed mail's box came up
// meanwhile, and back when the command ends.
TEST_F(MailCommand, TheHotKeysAreFreeWhileTheDialogRunsWhateverBoxComesMeanwhile)
{
    AddCapture();
    ASSERT_TRUE(m_app->RegisterHotKeys(false));
    ASSERT_FALSE(snaptest::ResizeKeyFree()) << "the program holds the key";
    auto* window = new wxSnapcrestToolBar(*m_app, Collection());
    bool freeBefore = false, freeAfterBox = false;
    WhenModal answer(
        [&](wxDialog& dialog)
        {
            freeBefore = snaptest::ResizeKeyFree();
            window->OnSendingCompleted(0);
            PumpUntil([this] { return !m_boxes.empty(); });
            freeAfterBox = snaptest::ResizeKeyFree();
            Press(dialog, "ID_CANCEL_BTN");
        });
    window->EmailChosen();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(freeBefore);
    EXPECT_EQ(m_boxes.size(), 1u) << "the failed mail's box";
    EXPECT_TRUE(freeAfterBox) << "the dialog still runs";
    EXPECT_FALSE(snaptest::ResizeKeyFree()) << "back afterwards";
    m_app->UnregisterHotKeys();
    window->Destroy();
}
} // namespace
