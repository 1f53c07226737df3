// The print dialog under Xvfb, from the program's own template, over the private scheduler's
// queues: what it lists, what its flags do, what OK and Properties leave in the settings, the
// dialog without printers, and the answer file of program tests. Screenshots go to
// build/<preset>/screenshots/.
#include "platform/mfc/PrintDialog.h"

#include "tests/support/PrivateCups.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/WxTestSuite.h"

#include "platform/win32/headless/GlobalMemory.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace
{
using snaptest::PrivateCups;

// Runs each dialog without a user: a test installs a callback with SetPrintDialogAnswer, DoModal
// calls it with the open window, and the callback works the controls and closes the dialog. Values
// are copied out to locals there and compared once DoModal has returned.
class PrintDialogTest : public snaptest::WxTestSuite
{
protected:
    void SetUp() override { SNAP_REQUIRE_CUPS(); }
    // The callbacks and the environment variable belong to the process, not to a dialog. The
    // callbacks capture locals of the test by reference, so they must be gone before the next test
    // opens a dialog.
    void TearDown() override
    {
        snap::SetPrintDialogAnswer(nullptr);
        snap::SetPrinterPropertiesHandler(nullptr);
        unsetenv("SNAPCREST_PRINT_DIALOG_ANSWERS");
    }

    // Has to run before DoModal. The flag makes the dialog use the template named below it instead
    // of the standard one.
    static void Prepare(CPrintDialog& dialog)
    {
        dialog.m_pd.Flags |= PD_ENABLEPRINTTEMPLATE;
        dialog.m_pd.lpPrintTemplateName = MAKEINTRESOURCEW(1539);
        dialog.m_pd.hInstance = nullptr;
    }

    static std::wstring Text(HWND dialog, int id)
    {
        // Longer texts are cut to 255 characters and the terminator.
        wchar_t text[256] = {};
        GetDlgItemTextW(dialog, id, text, 256);
        return text;
    }

    // The message is sent, not posted, so the button's handler has finished when this returns and
    // the caller can read its effects at once.
    static void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

    // Chooses the list's entry as the user does: the selection, then the notification.
    static void Choose(HWND dialog, int index)
    {
        const HWND list = GetDlgItem(dialog, kPrintPrinterList);
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // CB_SETCURSEL does not notify the parent by itself; without this message the dialog would
        // keep the details of the former printer.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kPrintPrinterList, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    }

    static void Shot(const std::string& name)
    {
        // Lets pending layout and paint events run first, or the picture could show a half-drawn
        // dialog.
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield(true);
        snaptest::SaveRootScreenshot(name);
    }
};

TEST_F(PrintDialogTest, ListsTheQueuesWithTheDefaultChosenAndFollowsTheChoice)
{
    // The tests share this flags value; the first row of the table in the flags test shows its
    // effect on the controls.
    CPrintDialog dialog(FALSE, 0x14010C);
    Prepare(dialog);
    std::wstring status, type, where, comment, device, chosenComment, chosenDevice;
    int count = 0;
    snap::SetPrintDialogAnswer(
        [&](HWND window)
        {
            count = static_cast<int>(SendMessageW(GetDlgItem(window, kPrintPrinterList), CB_GETCOUNT, 0, 0));
            status = Text(window, kPrintStatus);
            type = Text(window, kPrintType);
            where = Text(window, kPrintWhere);
            comment = Text(window, kPrintComment);
            // Read while the dialog is still open: the getter has to follow the current choice,
            // not only the one confirmed with OK.
            device = dialog.GetDeviceName().GetString();
            Shot("print-dialog");
            // The queues come sorted: SnapcrestMargins first.
            Choose(window, 0);
            chosenComment = Text(window, kPrintComment);
            chosenDevice = dialog.GetDeviceName().GetString();
            // The callback must close the dialog itself, or DoModal would go on waiting.
            Click(window, IDCANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(count, 2);
    // The default queue is chosen although it is not first in the sorted list, so the initial
    // choice does not simply fall on entry 0.
    EXPECT_EQ(device, L"SnapcrestPDF");
    EXPECT_EQ(status, L"Ready");
    EXPECT_NE(type.find(L"CUPS-PDF"), std::wstring::npos);
    EXPECT_EQ(where, L"Test room");
    EXPECT_EQ(comment, L"Snapcrest test PDF");
    EXPECT_EQ(chosenDevice, L"SnapcrestMargins");
    EXPECT_EQ(chosenComment, L"Quarter-inch margins");
}

TEST_F(PrintDialogTest, FlagsHideAndDisableTheirControls)
{
    // Collate starts checked with either PD_COLLATE or PD_USEDEVMODECOPIESANDCOLLATE, and
    // unchecked in the last row, which has neither. PD_NOPAGENUMS alone is enough to disable the
    // page range.
    const struct
    {
        DWORD flags;
        bool toFileShown, pagesEnabled, collate;
    } cases[] = {{0x14010C, false, false, true},
                 {PD_USEDEVMODECOPIESANDCOLLATE, true, true, true},
                 {PD_COLLATE | PD_NOPAGENUMS, true, false, true},
                 {PD_NOPAGENUMS, true, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        CPrintDialog dialog(FALSE, c.flags);
        Prepare(dialog);
        // The selection flag starts true because false is expected in every row; a callback that
        // never ran would then fail the test.
        bool toFile = false, pages = false, selection = true, collate = false;
        std::wstring copies;
        snap::SetPrintDialogAnswer(
            [&](HWND window)
            {
                toFile = IsWindowVisible(GetDlgItem(window, kPrintToFile)) != FALSE;
                pages = IsWindowEnabled(GetDlgItem(window, kPrintPages)) != FALSE;
                selection = IsWindowEnabled(GetDlgItem(window, kPrintSelection)) != FALSE;
                collate = IsDlgButtonChecked(window, kPrintCollate) == BST_CHECKED;
                copies = Text(window, kPrintCopies);
                Click(window, IDCANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(toFile, c.toFileShown);
        EXPECT_EQ(pages, c.pagesEnabled);
        EXPECT_FALSE(selection);
        EXPECT_EQ(collate, c.collate);
        EXPECT_EQ(copies, L"1");
    }
}

TEST_F(PrintDialogTest, OkLeavesCopiesCollateNamesAndAPrinterDc)
{
    CPrintDialog dialog(FALSE, 0x14010C);
    Prepare(dialog);
    snap::SetPrintDialogAnswer(
        [&](HWND window)
        {
            SetDlgItemTextW(window, kPrintCopies, L"3");
            // These flags start with collate checked, so clearing it is a real change that has to
            // reach the settings.
            CheckDlgButton(window, kPrintCollate, BST_UNCHECKED);
            Click(window, IDOK);
        });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetDriverName(), CString(L"CUPS"));
    EXPECT_EQ(dialog.GetDeviceName(), CString(L"SnapcrestPDF"));
    EXPECT_EQ(dialog.GetPortName(), CString(L"cups-pdf:/"));
    EXPECT_EQ(dialog.GetCopies(), 3);
    EXPECT_FALSE(dialog.PrintCollate());
    // The count travels in the DEVMODE: dmCopies holds 3 while the structure's own field stays at
    // 1. Code that multiplied both would still print three copies.
    EXPECT_EQ(dialog.m_pd.nCopies, 1);
    LPDEVMODEW settings = dialog.GetDevMode();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->dmCopies, 3);
    EXPECT_EQ(settings->dmCollate, DMCOLLATE_FALSE);
    EXPECT_EQ(settings->dmPaperSize, DMPAPER_A4);
    // Balances the lock that GetDevMode took on the handle; the settings pointer must not be used
    // after this.
    GlobalUnlock(dialog.m_pd.hDevMode);
    // The caller owns this device context and has to delete it.
    HDC printer = dialog.GetPrinterDC();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 600);
    DeleteDC(printer);
}

TEST_F(PrintDialogTest, PropertiesChangeThePaperAndOrientation)
{
    CPrintDialog dialog(FALSE, 0x14010C);
    Prepare(dialog);
    std::wstring a5;
    // Stands in for the user in the properties dialog. The index and the orientation are passed by
    // reference, hold the current choice on entry and take the new one; returning true accepts
    // them.
    snap::SetPrinterPropertiesHandler(
        [&](const std::vector<snap::PrinterMedia>& media, size_t& index, bool& landscape)
        {
            EXPECT_FALSE(landscape);
            // Media are matched by size, not by name, since names depend on the queue. Several
            // entries can have A5's size; the empty check on a5 keeps the first, so that index and
            // name belong together.
            for (size_t i = 0; i < media.size(); ++i)
                if (snap::PaperNumberOfSize(media[i].width, media[i].length) == DMPAPER_A5 && a5.empty())
                {
                    index = i;
                    a5 = media[i].name;
                }
            landscape = true;
            return true;
        });
    snap::SetPrintDialogAnswer(
        [&](HWND window)
        {
            // The properties handler runs inside this click, so the new paper is already in place
            // when OK stores the settings.
            Click(window, kPrintProperties);
            Click(window, IDOK);
        });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Tells a queue without A5 apart from a choice that was lost on the way to the settings.
    ASSERT_FALSE(a5.empty());
    LPDEVMODEW settings = dialog.GetDevMode();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(settings->dmPaperSize, DMPAPER_A5);
    // A name too long for the settings leaves the paper to its size.
    EXPECT_EQ(std::wstring(settings->dmFormName), a5.size() < CCHFORMNAME ? a5 : L"");
    GlobalUnlock(dialog.m_pd.hDevMode);
    HDC printer = dialog.GetPrinterDC();
    ASSERT_NE(printer, nullptr);
    // A5 turned: 595 x 421 points.
    EXPECT_NEAR(GetDeviceCaps(printer, PHYSICALWIDTH), 595 * 600 / 72, 2);
    // Points become dots at 600 per inch: 595 gives 4958 and 421 gives 3508 after integer
    // division. The tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(GetDeviceCaps(printer, PHYSICALHEIGHT), 421 * 600 / 72, 2);
    DeleteDC(printer);
}

TEST_F(PrintDialogTest, WithoutPrintersItSaysSoAndCannotPrint)
{
    ASSERT_EQ(PrivateCups::Admin("lpadmin -x SnapcrestPDF"), 0);
    ASSERT_EQ(PrivateCups::Admin("lpadmin -x SnapcrestMargins"), 0);
    // The destructor restores the queues however the test ends from here on, a failed ASSERT
    // included. The other tests count on both queues being there.
    struct Restore
    {
        ~Restore() { EXPECT_TRUE(PrivateCups::Get().RestoreQueues()); }
    } restore;
    CPrintDialog dialog(FALSE, 0x14010C);
    Prepare(dialog);
    std::wstring status;
    // Both start at the opposite of what is expected, so the test cannot pass without its callback
    // having run.
    bool printEnabled = true, stillOpen = false;
    snap::SetPrintDialogAnswer(
        [&](HWND window)
        {
            status = Text(window, kPrintStatus);
            printEnabled = IsWindowEnabled(GetDlgItem(window, IDOK)) != FALSE;
            Shot("print-dialog-no-printer");
            // A click on the disabled button must do nothing. The next line checks that the window
            // survived it, and only then is the dialog cancelled.
            Click(window, IDOK);
            stillOpen = IsWindow(window) && IsWindowVisible(window);
            Click(window, IDCANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(status, L"No printers are installed.");
    EXPECT_FALSE(printEnabled);
    EXPECT_TRUE(stillOpen);
    // Without a printer there are no settings, so nothing was locked and no unlock follows.
    EXPECT_EQ(dialog.GetDevMode(), nullptr);
    EXPECT_EQ(dialog.GetPrinterDC(), nullptr);
}

TEST_F(PrintDialogTest, AnswerFileDrivesOneDialogAfterAnother)
{
    const std::string path = std::string(std::getenv("HOME")) + "/print-answers";
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before the dialog reads it.
    std::ofstream(path) << "printer SnapcrestMargins\ncopies 2\norientation landscape\nprint\n";
    setenv("SNAPCREST_PRINT_DIALOG_ANSWERS", path.c_str(), 1);
    CPrintDialog first(FALSE, 0x14010C);
    Prepare(first);
    // No callback is installed here: the lines of the file choose the printer, copies and
    // orientation, and "print" confirms.
    ASSERT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.GetDeviceName(), CString(L"SnapcrestMargins"));
    EXPECT_EQ(first.GetCopies(), 2);
    LPDEVMODEW settings = first.GetDevMode();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(first.m_pd.hDevMode);
    DeleteDC(first.GetPrinterDC());
    // Nothing left for the next one: it is cancelled.
    CPrintDialog second(FALSE, 0x14010C);
    // The variable still names the same file, yet this dialog must not replay the lines the first
    // one used up.
    Prepare(second);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
}
} // namespace
