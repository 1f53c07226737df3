// The PDF progress dialog over the real driver under Xvfb: a failed save shows its reason
// below "Failure" and waits for Close; characters that no installed font has are named
// below "Success" and the dialog waits for Close instead of closing by itself.
#include "ui/window/ProgressDlg.h"

#include "TestPaths.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/WxTestSuite.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

class PdfProgressDialogTest : public snaptest::WxTestSuite
{
protected:
    static void SetUpTestSuite()
    {
        WxTestSuite::SetUpTestSuite();
        wxXmlResource::Get()->InitAllHandlers();
    }
    void SetUp() override
    {
        setenv("SNAPCREST_PROGRAM_DIR", SNAP_RESOURCE_DIR, 1);
        char templ[] = "/tmp/pdfprogress.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        m_pages.SetSheet(SheetSize("A4", 793, 1122));
        m_pages.SetDpi(96, 96);
        HeaderFooterSettings none;
        none.SetHeaderInsert(false);
        none.SetFooterInsert(false);
        m_pages.SetHeaderFooter(none);
    }
    void TearDown() override
    {
        unsetenv("SNAPCREST_PROGRAM_DIR");
        fs::remove_all(m_root);
    }

    // Runs the dialog; once its button is enabled the status text is taken, the screen
    // saved as name and the button clicked. The dialog's result.
    int RunUntilClose(wxProgressDlg& dialog, const std::string& name)
    {
        wxTimer poll;
        bool clicked = false;
        poll.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      wxWindow* button = dialog.FindWindow(XRCID("ID_CLOSE_BUTTON"));
                      if (!button || !button->IsEnabled())
                          return;
                      if (m_status.empty())
                      {
                          // The next tick, once the finished dialog has been drawn, looks at it.
                          m_status = dynamic_cast<wxStaticText*>(dialog.FindWindow(XRCID("ID_PROGRESS_INFO")))
                                         ->GetLabel()
                                         .ToStdWstring();
                          return;
                      }
                      if (clicked)
                          return;
                      clicked = true;
                      snaptest::SaveRootScreenshot(name);
                      wxCommandEvent click(wxEVT_BUTTON, XRCID("ID_CLOSE_BUTTON"));
                      dialog.GetEventHandler()->AddPendingEvent(click);
                  });
        poll.Start(200);
        const int result = dialog.ShowModal();
        poll.Stop();
        return result;
    }

    fs::path m_root;
    LayoutPages m_pages;
    std::wstring m_status;
};

TEST_F(PdfProgressDialogTest, AFailedSaveShowsItsReasonAndEndsWithCancel)
{
    // A folder that is not there fails for root as well (a read-only one would not).
    const fs::path out = m_root / "missing" / "out.pdf";
    wxProgressDlg dialog(nullptr, out.wstring(), &m_pages);
    ASSERT_TRUE(dialog.IsLoaded());
    EXPECT_EQ(RunUntilClose(dialog, "pdf-progress-failure"), wxID_CANCEL);
    EXPECT_EQ(m_status, L"Failure\n" + out.wstring() +
                            L": the file cannot be made: The system cannot find the file specified.");
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(PdfProgressDialogTest, CharactersWithoutAFontAreNamedAndTheDialogWaits)
{
    HeaderFooterSettings text;
    text.SetPageNumberToken("[PAGE_NUMBER]");
    text.SetHeaderInsert(true);
    // Mro letters: no font of the test machine has them.
    text.SetHeaderText("Page [PAGE_NUMBER] \U00016A40\U00016A41");
    text.SetHeaderRect(RECT{40, 20, 753, 60});
    text.SetHeaderFontFaceName(L"DejaVu Sans");
    text.SetFooterInsert(false);
    m_pages.SetHeaderFooter(text);
    const fs::path out = m_root / "out.pdf";
    wxProgressDlg dialog(nullptr, out.wstring(), &m_pages);
    ASSERT_TRUE(dialog.IsLoaded());
    EXPECT_EQ(RunUntilClose(dialog, "pdf-progress-boxes"), wxID_OK);
    EXPECT_EQ(m_status, L"Success\nNo installed font has U+16A40 U+16A41; drawn as boxes.");
    EXPECT_TRUE(fs::exists(out));
}
} // namespace
