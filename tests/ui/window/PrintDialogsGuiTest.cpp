// The print command's print dialog under Xvfb, from the program's template, over the private
// scheduler's queues: the copies check, the margins against the printable area, what OK
// writes into the printer settings, and the page preview. Screenshots go to
// build/<preset>/screenshots/.
#include "TestPaths.h"
#include "ui/window/CustomPrintDialog.h"
#include "ui/window/LayoutPreview.h"
#include "ui/window/LayoutPreviewPanel.h"
#include "ui/window/PrintLayoutDialog.h"
#include "ui/window/PrintProgressDlg.h"

#include "ui/controls/SpinCtrlDbl.h"

#include "tests/support/PrivateCups.h"
#include "tests/support/StateWait.h"
#include "tests/support/WxTestSuite.h"
#include "tests/ui/window/LayoutHandlers.h"
#include "tests/ui/window/LayoutItems.h"
#include "tests/ui/window/RecordingPrinter.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/GlobalMemory.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// PD_RETURNDC makes an accepted dialog hand back a printer DC, which the tests delete themselves.
// PD_NOSELECTION is what leaves the selection button disabled in the preview test.
constexpr DWORD kToolbarFlags =
    PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
const std::string kShots = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";

// One A4 sheet at 96 dpi holding one capture in its middle.
LayoutPages OnePage(CImageItem* item, int sheetType, const SheetMargins& margins)
{
    LayoutPages pages;
    // A4 is 210 by 297 mm, so at 96 dpi it is 210 / 25.4 * 96 = 794 by 297 / 25.4 * 96 = 1123
    // pixels. The size and the dpi below have to change together.
    pages.SetSheet(SheetSize("A4", 794, 1123));
    pages.SetDpi(96, 96);
    pages.SetSheetType(sheetType);
    pages.SetSheetMargins(margins);
    pages.SetDisplayCaptions(false);
    HeaderFooterSettings hf;
    // Empty rectangles give the header and footer no area, so the capture is what the sheet has to
    // show.
    hf.SetHeaderRect(RECT{0, 0, 0, 0});
    hf.SetFooterRect(RECT{0, 0, 0, 0});
    pages.SetHeaderFooter(hf);
    // The box is centred: (97 + 697) / 2 = 397 is half of 794, and (200 + 923) / 2 = 561.5 is half
    // of 1123. The preview test relies on this when it reads the pixel in the middle.
    pages.AddCell(LayoutCell{1, RECT{97, 200, 697, 923}, item, ""});
    pages.SetPageCount(1);
    return pages;
}

// Each test drives a real modal dialog through Run, which installs the two hooks that stand in for
// the user: one answers the print dialog, the other answers message boxes and records them in
// m_boxes.
class PrintDialogsTest : public snaptest::WxTestSuite
{
protected:
    void SetUp() override
    {
        SNAP_REQUIRE_CUPS();
        m_item = m_items.Add(400, 300, RGB(200, 40, 40));
    }
    void TearDown() override
    {
        // Both hooks outlive a test unless they are reset. The box handler holds this fixture and
        // the dialog answer holds references into Run's frame, so neither may be called once the
        // test is over.
        snap::SetPrintDialogAnswer(nullptr);
        snap::SetMessageBoxHandler(nullptr);
    }

    // Runs the dialog for pages on printer with the answer; the boxes it showed in boxes.
    INT_PTR Run(CCustomPrintDialog& dialog, const wchar_t* printer, const std::function<void(HWND)>& answer)
    {
        // Installed before DoModal, since boxes come up while it runs. Run does not empty m_boxes,
        // so a test that runs several dialogs clears it between them.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& box)
            {
                m_boxes.push_back(box);
                return m_reply;
            });
        // The references captured here are valid only while Run is on the stack, so a further
        // dialog has to go through Run again to get a fresh answer.
        snap::SetPrintDialogAnswer(
            [&, printer](HWND window)
            {
                const HWND list = GetDlgItem(window, kPrintPrinterList);
                // The position in the list is fixed by hand: SnapcrestMargins is entry 0 and any
                // other name selects entry 1. A further queue would need its own index here.
                const int index = std::wstring(printer) == L"SnapcrestMargins" ? 0 : 1;
                SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
                // CB_SETCURSEL does not notify the parent, so the change is announced by hand;
                // without it the dialog would not learn that another printer was picked.
                SendMessageW(window, WM_COMMAND, MAKEWPARAM(kPrintPrinterList, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(list));
                // The printer is chosen before the test's own steps. Those steps have to end the
                // dialog, which is why the tests press Cancel whenever OK left it open.
                answer(window);
            });
        return dialog.DoModal();
    }

    // SendMessage returns after the click has been handled, so a caller can check the window or
    // m_boxes on the next line without pumping events.
    static void Press(HWND window, int id) { SendMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0); }
    static std::wstring Text(HWND window, int id)
    {
        // Holds 63 characters and the terminator; a longer text comes back cut off.
        wchar_t text[64] = {};
        GetDlgItemTextW(window, id, text, 64);
        return text;
    }

    LayoutItems m_items;
    CImageItem* m_item = nullptr;
    std::vector<snap::MessageBoxRequest> m_boxes;
    // The answer given to every box of the dialog. IDYES lets a question pass unless a test sets
    // something else.
    int m_reply = IDYES;
};

TEST_F(PrintDialogsTest, CopiesMustBeAWholeNumberAboveZero)
{
    // The empty text and 0 are the refused edge, 1 is the smallest accepted value, and 12 shows
    // that more than one digit is read.
    const struct
    {
        const wchar_t* copies;
        bool accepted;
    } cases[] = {{L"", false}, {L"0", false}, {L"1", true}, {L"12", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(snap::Utf8FromWide(c.copies));
        m_boxes.clear();
        const LayoutPages pages = OnePage(m_item, 0, SheetMargins{0.5, 0.5, 0.5, 0.5});
        CCustomPrintDialog dialog(false, &pages, nullptr, kToolbarFlags);
        bool stayed = false;
        const INT_PTR result = Run(dialog, L"SnapcrestPDF",
                                   [&](HWND window)
                                   {
                                       // Setting the text directly bypasses the keyboard, so the
                                       // empty field and the zero reach the OK check exactly as
                                       // written.
                                       SetDlgItemTextW(window, kPrintCopies, c.copies);
                                       Press(window, IDOK);
                                       // An accepted OK hides the dialog and a refused one leaves
                                       // it up. Visibility right after the click therefore tells
                                       // the two apart, and Cancel then ends the refused case.
                                       stayed = IsWindowVisible(window) != FALSE;
                                       if (stayed)
                                           Press(window, IDCANCEL);
                                   });
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(stayed, !c.accepted);
        if (c.accepted)
        {
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_EQ(dialog.GetCopies(), std::stoi(c.copies));
            // The DC returned under PD_RETURNDC belongs to the caller.
            DeleteDC(dialog.GetPrinterDC());
            continue;
        }
        // Must stop the test on failure, because the next lines index the first box.
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"The 'Copies' value cannot be empty and must be a positive value.");
        EXPECT_EQ(m_boxes[0].caption, L"Snapcrest ");
        EXPECT_EQ(m_boxes[0].type, MB_ICONEXCLAMATION);
    }
}

// Waits, pumping the loop, until done() holds; false after the deadline.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::seconds deadline = std::chrono::seconds(snaptest::kStateWaitSeconds))
{
    // A steady clock keeps the deadline right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so one that already holds returns true at once,
    // without running any events.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Windows are mapped, focused and painted by events, so sleeping alone would never make
        // the condition true. The argument makes a nested Yield return quietly instead of
        // asserting, which matters inside a dialog's modal loop.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Clicks the middle of a control of the dialog with the pointer, as a person does.
void ClickOn(HWND dialog, int id)
{
    // xdotool moves the pointer in screen coordinates, so the screen rectangle is needed, not the
    // one within the dialog. A control at x 100 with width 80 is clicked at 140.
    const wxRect r = snap::GetWxWindow(GetDlgItem(dialog, id))->GetScreenRect();
    // The call returns when xdotool has sent the click, not when the dialog has handled it.
    // Callers wait with WaitUntil for the effect they expect.
    std::system(("xdotool mousemove " + std::to_string(r.x + r.width / 2) + " " +
                 std::to_string(r.y + r.height / 2) + " click 1")
                    .c_str());
}

// Replaces the text of a dialog's field as a person does: a click into it, Ctrl+A, the keys.
bool TypeInto(HWND dialog, int id, const std::string& keys)
{
    const HWND field = GetDlgItem(dialog, id);
    // The window manager places and maps the dialog first; a click before lands elsewhere.
    wxWindow* top = snap::GetWxWindow(dialog);
    // Remembers the position seen by the previous poll. The dialog counts as settled when it is on
    // screen and two polls in a row find it in the same place; the start value keeps the first
    // poll from normally passing.
    wxPoint placed(-1, -1);
    if (!top || !WaitUntil(
                    [&]
                    {
                        const wxPoint now = top->GetScreenPosition();
                        const bool settled = top->IsShownOnScreen() && now == placed;
                        placed = now;
                        return settled;
                    }))
        return false;
    ClickOn(dialog, id);
    // Keys go to whatever has the focus, so nothing is typed until the field has it.
    if (!WaitUntil([field] { return GetFocus() == field; }))
        return false;
    std::system("xdotool key ctrl+a");
    // Read before the wait so that the selection can be compared with the whole text. With "1" in
    // the field the selection must run from 0 to 1; an empty field passes at once with 0 to 0.
    const int length = GetWindowTextLengthW(field);
    // Typing before the selection is in place would add to the old text instead of replacing it.
    if (!WaitUntil(
            [field, length]
            {
                DWORD start = 0, end = 0;
                SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end));
                return start == 0 && static_cast<int>(end) == length;
            }))
        return false;
    // The keys become part of a shell command, so pass plain letters and digits. True means
    // xdotool succeeded, not that the text has arrived; callers wait for the field's text as well.
    return std::system(("xdotool type " + keys).c_str()) == 0;
}

TEST_F(PrintDialogsTest, PersonTypesCopiesAndPrints)
{
    const LayoutPages pages = OnePage(m_item, 0, SheetMargins{0.5, 0.5, 0.5, 0.5});
    CCustomPrintDialog dialog(false, &pages, nullptr, kToolbarFlags);
    // The outcomes are collected here and checked after Run. An assertion that failed inside the
    // answer would leave it early, with the dialog still open.
    bool typedZero = false, told = false, typedOne = false;
    const INT_PTR result =
        Run(dialog, L"SnapcrestPDF",
            [&](HWND window)
            {
                auto copies = [window] { return Text(window, kPrintCopies); };
                // The field takes digits only: the letter is dropped.
                typedZero =
                    TypeInto(window, kPrintCopies, "0x") && WaitUntil([&] { return copies() == L"0"; });
                // With 0 in the field this OK is refused. The box that appears is the sign that
                // the click was handled, and the dialog stays open for the second try.
                ClickOn(window, IDOK);
                told = WaitUntil([&] { return !m_boxes.empty(); });
                // The refused "0" is still in the field, so this also checks that typing replaces
                // it: adding to it would give "01" or "10" and the wait would fail.
                typedOne = TypeInto(window, kPrintCopies, "1") && WaitUntil([&] { return copies() == L"1"; });
                ClickOn(window, IDOK);
                // Keeps events running until OK has closed the dialog. The outcome needs no flag,
                // as the result checked below would differ.
                WaitUntil([window] { return !IsWindowVisible(window); });
            });
    EXPECT_TRUE(typedZero);
    EXPECT_TRUE(told);
    EXPECT_TRUE(typedOne);
    ASSERT_EQ(result, IDOK);
    // Exactly one box: the zero was refused once and the 1 passed without a word.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"The 'Copies' value cannot be empty and must be a positive value.");
    EXPECT_EQ(dialog.GetCopies(), 1);
    DeleteDC(dialog.GetPrinterDC());
}

TEST(PrintableArea, EachMarginMustCoverItsUnprintableBorder)
{
    SNAP_REQUIRE_CUPS();
    DEVMODEW settings{};
    ASSERT_TRUE(snap::GetDefaultDevMode(L"SnapcrestMargins", settings));
    HDC printer = CreateDCW(L"CUPS", L"SnapcrestMargins", nullptr, &settings);
    ASSERT_NE(printer, nullptr);
    // The cases below are worked out from this border, so a queue with another one must fail here
    // first.
    ASSERT_EQ(GetDeviceCaps(printer, PHYSICALOFFSETX), 150);
    // 0.2 inch at 600 dpi is 120 pixels against a border of 150; 0.25 inch is exactly 150.
    const struct
    {
        // The cases shorten one margin at a time, so a check that skips a side is caught. A margin
        // equal to the border counts as inside: 0.25 * 600 = 150 passes, 0.2 * 600 = 120 does not.
        SheetMargins margins;
        bool inside;
    } cases[] = {{{0.25, 0.25, 0.25, 0.25}, true}, {{0.2, 0.25, 0.25, 0.25}, false},
                 {{0.25, 0.2, 0.25, 0.25}, false}, {{0.25, 0.25, 0.2, 0.25}, false},
                 {{0.25, 0.25, 0.25, 0.2}, false}, {{1.0, 1.0, 1.0, 1.0}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(CCustomPrintDialog::MarginsInsidePrintableArea(printer, c.margins), c.inside)
            << c.margins[0] << " " << c.margins[1] << " " << c.margins[2] << " " << c.margins[3];
    DeleteDC(printer);
}

TEST_F(PrintDialogsTest, MarginsOutsideThePrintableAreaAskAndNoStays)
{
    // The first margin alone is too small for SnapcrestMargins, 120 pixels against 150; the other
    // three are 300.
    const LayoutPages pages = OnePage(m_item, 0, SheetMargins{0.2, 0.5, 0.5, 0.5});
    // No must return the user to the open dialog, which the answer then cancels, while Yes must
    // let the same OK go through.
    for (int reply : {IDNO, IDYES})
    {
        SCOPED_TRACE(reply);
        m_boxes.clear();
        m_reply = reply;
        CCustomPrintDialog dialog(false, &pages, nullptr, kToolbarFlags);
        bool stayed = false;
        const INT_PTR result = Run(dialog, L"SnapcrestMargins",
                                   [&](HWND window)
                                   {
                                       Press(window, IDOK);
                                       stayed = IsWindowVisible(window) != FALSE;
                                       if (stayed)
                                           Press(window, IDCANCEL);
                                   });
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text,
                  L"One or more margins are set outside the printable area of the page.\nAre "
                  L"you sure you want to continue?");
        EXPECT_EQ(m_boxes[0].caption, L"Snapcrest ");
        EXPECT_EQ(m_boxes[0].type, MB_YESNO | MB_ICONEXCLAMATION);
        EXPECT_EQ(stayed, reply == IDNO);
        EXPECT_EQ(result, reply == IDNO ? IDCANCEL : IDOK);
        DeleteDC(dialog.GetPrinterDC());
    }
    // A printer without unprintable borders asks nothing.
    m_boxes.clear();
    // The same pages as above, so the printer's border is what decides whether the question is
    // asked.
    CCustomPrintDialog dialog(false, &pages, nullptr, kToolbarFlags);
    EXPECT_EQ(Run(dialog, L"SnapcrestPDF", [](HWND window) { Press(window, IDOK); }), IDOK);
    EXPECT_TRUE(m_boxes.empty());
    DeleteDC(dialog.GetPrinterDC());
}

TEST_F(PrintDialogsTest, OkWritesTheFieldsMaskAndTheSheetsOrientation)
{
    // Sheet type 2 keeps what the settings had: landscape, set before OK.
    const struct
    {
        // 0 forces portrait and 1 landscape, 2 leaves the setting alone, and 5 stands for a type
        // that also ends up portrait.
        int sheetType;
        short orientation;
    } cases[] = {
        {0, DMORIENT_PORTRAIT}, {1, DMORIENT_LANDSCAPE}, {2, DMORIENT_LANDSCAPE}, {5, DMORIENT_PORTRAIT}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sheetType);
        const LayoutPages pages = OnePage(m_item, c.sheetType, SheetMargins{0.5, 0.5, 0.5, 0.5});
        CCustomPrintDialog dialog(false, &pages, nullptr, kToolbarFlags);
        const INT_PTR result = Run(dialog, L"SnapcrestPDF",
                                   [&](HWND window)
                                   {
                                       LPDEVMODEW settings = dialog.GetDevMode();
                                       // Landscape is the opposite of what types 0 and 5 must
                                       // produce, so their result proves that OK wrote the
                                       // orientation. For type 2 it is the value that has to
                                       // survive.
                                       settings->dmOrientation = DMORIENT_LANDSCAPE;
                                       // GetDevMode locks the settings' memory, so each use is
                                       // paired with an unlock, here before OK works on the same
                                       // block.
                                       GlobalUnlock(dialog.m_pd.hDevMode);
                                       Press(window, IDOK);
                                   });
        ASSERT_EQ(result, IDOK);
        LPDEVMODEW settings = dialog.GetDevMode();
        ASSERT_NE(settings, nullptr);
        // The dialog's own OK adds the collate flag to the mask.
        EXPECT_EQ(settings->dmFields & ~DM_COLLATE, 0x1030Fu);
        EXPECT_EQ(settings->dmOrientation, c.orientation);
        GlobalUnlock(dialog.m_pd.hDevMode);
        HDC printer = dialog.GetPrinterDC();
        ASSERT_NE(printer, nullptr);
        // Checks that the returned DC was made from the changed settings: a landscape sheet must
        // be wider than it is tall.
        EXPECT_EQ(GetDeviceCaps(printer, PHYSICALWIDTH) > GetDeviceCaps(printer, PHYSICALHEIGHT),
                  c.orientation == DMORIENT_LANDSCAPE);
        DeleteDC(printer);
    }
}

TEST_F(PrintDialogsTest, PreviewShowsPageOneAndTheControlsAreShown)
{
    const LayoutPages pages = OnePage(m_item, 0, SheetMargins{0.5, 0.5, 0.5, 0.5});
    CCustomPrintDialog dialog(false, &pages, nullptr, kToolbarFlags);
    // The start values are ones the checks below reject, so a value that was never read cannot
    // pass.
    COLORREF middle = CLR_INVALID, corner = CLR_INVALID;
    bool selectionShown = false, selectionEnabled = true;
    std::wstring title;
    const INT_PTR result =
        Run(dialog, L"SnapcrestPDF",
            [&](HWND window)
            {
                wchar_t caption[64] = {};
                GetWindowTextW(window, caption, 64);
                title = caption;
                const HWND preview = GetDlgItem(window, 1017);
                // The preview paints through the loop: wait for its picture.
                RECT client{};
                GetClientRect(preview, &client);
                // Ends at the first turn that finds the capture's colour. The limit of 500 turns
                // makes a preview that never paints fail the check below instead of hanging the
                // test.
                for (int i = 0; i < 500 && middle != RGB(200, 40, 40); ++i)
                {
                    wxTheApp->Yield(true);
                    HDC dc = GetDC(preview);
                    middle = GetPixel(dc, client.right / 2, client.bottom / 2);
                    corner = GetPixel(dc, 0, 0);
                    ReleaseDC(preview, dc);
                }
                selectionShown = IsWindowVisible(GetDlgItem(window, kPrintSelection)) != FALSE;
                selectionEnabled = IsWindowEnabled(GetDlgItem(window, kPrintSelection)) != FALSE;
                // Taken before Cancel, while the dialog is still on the screen; the whole root
                // window is captured.
                std::system(
                    ("mkdir -p " + kShots + "; import -window root " + kShots + "/print-dialog-preview.png")
                        .c_str());
                Press(window, IDCANCEL);
            });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(middle, RGB(200, 40, 40));
    // The sheet is narrower than the box: beside it the dialog's own background.
    EXPECT_NE(corner, RGB(200, 40, 40));
    EXPECT_TRUE(selectionShown);
    EXPECT_FALSE(selectionEnabled);
    EXPECT_EQ(title, L"Snapcrest") << "the product's name, nothing after it";
}
class PrintLayoutDialogTest : public snaptest::WxTestSuite
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base class's one, so the base has to be called by name,
        // and before the handlers are added.
        WxTestSuite::SetUpTestSuite();
        AddLayoutXrcHandlers();
    }
    // The test's handler refers to a local vector, so it must not stay installed after the test.
    void TearDown() override { snap::SetMessageBoxHandler(nullptr); }
};

TEST_F(PrintLayoutDialogTest, HidesTheOutputChoiceAndRefusesPagesWithoutImages)
{
    std::vector<snap::MessageBoxRequest> boxes;
    snap::SetMessageBoxHandler(
        [&](const snap::MessageBoxRequest& box)
        {
            boxes.push_back(box);
            return IDOK;
        });
    // The build tree's program folder holds the layout files.
    setenv("SNAPCREST_PROGRAM_DIR", (std::string(SNAP_TEST_BINARY_DIR) + "/resources").c_str(), 1);
    // Created on the heap because Destroy frees it at the end. The program folder is needed while
    // the constructor loads the layout, so the variable is set just around this line.
    auto* dialog = new wxPrintLayoutDialog(nullptr, nullptr);
    unsetenv("SNAPCREST_PROGRAM_DIR");
    wxLayoutPreviewPanel* panel = dialog->GetLayoutPanel();
    ASSERT_NE(panel, nullptr);
    // Compares addresses: the dialog must hand out the panel's own pages, not a copy that could
    // fall behind what the panel shows.
    ASSERT_EQ(dialog->GetLayoutPages(), &panel->GetLayoutPages());
    for (const char* id : {"ID_RADIOBUTTON_LARGER", "ID_RADIOBUTTON_SMALLER"})
    {
        wxWindow* control = dialog->FindWindow(XRCID(id));
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(control->IsShown()) << id;
    }
    dialog->Show();
    // On the screen and painted before its picture is taken: a window just mapped is black.
    EXPECT_TRUE(WaitUntil([&] { return dialog->IsShownOnScreen(); }));
    // Paints what is pending now; the turns of the loop after it let the remaining events through
    // before the picture.
    dialog->Update();
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    std::system(
        ("mkdir -p " + kShots + "; import -window root " + kShots + "/print-layout-dialog.png").c_str());
    // Without a collection there are no images: OK says so and the dialog stays.
    wxCommandEvent click(wxEVT_BUTTON, XRCID("ID_OK_BTN"));
    // The event is handled before this call returns, so the box is already recorded and no waiting
    // is needed.
    dialog->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              L"Some margins are to big or Header/Footer is to big and the document doesn't contain "
              L"images.");
    EXPECT_EQ(boxes[0].caption, L"Snapcrest ");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_TRUE(dialog->IsShown());
    // Destroy puts a top-level window on a list that is emptied in idle time. The idle call after
    // it deletes the dialog within this test.
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}

// The print progress dialog over a recording printer: the thread's document, the gauge, the
// DC deleted, and how the dialog ends.
class PrintProgressDialogTest : public snaptest::WxTestSuite
{
protected:
    static void SetUpTestSuite()
    {
        WxTestSuite::SetUpTestSuite();
        wxXmlResource::Get()->InitAllHandlers();
    }
    void SetUp() override
    {
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& box)
            {
                m_boxes.push_back(box);
                return IDOK;
            });
        // Stays set for the whole test, because each test builds its dialog itself and the layout
        // is looked up at that point.
        setenv("SNAPCREST_PROGRAM_DIR", SNAP_RESOURCE_DIR, 1);
        m_pages = OnePage(m_items.Add(300, 200, RGB(0, 0, 200)), 0, SheetMargins{0.5, 0.5, 0.5, 0.5});
        // Only page 1 has a cell; pages 2 and 3 are empty but still count, so the printer must see
        // three page pairs.
        m_pages.SetPageCount(3);
    }
    void TearDown() override
    {
        unsetenv("SNAPCREST_PROGRAM_DIR");
        snap::SetMessageBoxHandler(nullptr);
    }

    // Declared before the pages so that it is destroyed after them, as the pages refer to its
    // captures.
    LayoutItems m_items;
    LayoutPages m_pages;
    std::vector<snap::MessageBoxRequest> m_boxes;
};

TEST_F(PrintProgressDialogTest, PrintsEveryPageAndEndsWithOk)
{
    RecordingPrinter printer;
    wxPrintProgressDlg dialog(nullptr, &m_pages, &printer);
    ASSERT_TRUE(dialog.IsLoaded());
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    // The thread runs the whole document and then deletes the DC, so DeleteDC has to come after
    // EndDoc.
    EXPECT_EQ(printer.Calls(),
              (std::vector<std::string>{"StartDoc untitled", "StartPage", "EndPage", "StartPage", "EndPage",
                                        "StartPage", "EndPage", "EndDoc", "DeleteDC"}));
    EXPECT_EQ(printer.m_hDC, nullptr) << "the thread deleted the DC";
    auto* gauge = dynamic_cast<wxGauge*>(dialog.FindWindow(XRCID("ID_PROGRESS")));
    ASSERT_NE(gauge, nullptr);
    // The gauge counts from 0, so 3 pages need a range of 2, and the value 2 means the last page
    // was reached.
    EXPECT_EQ(gauge->GetRange(), 2);
    EXPECT_EQ(gauge->GetValue(), 2);
    auto* info = dynamic_cast<wxStaticText*>(dialog.FindWindow(XRCID("ID_PROGRESS_INFO")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetLabel(), "printing...");
    EXPECT_FALSE(dialog.FindWindow(XRCID("ID_CLOSE_BUTTON"))->IsShown()) << "nobody ends it early";
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PrintProgressDialogTest, AFailedStepTellsTheUserAndEndsWithCancel)
{
    for (const char* step : {"StartDoc", "StartPage", "EndDoc"})
    {
        SCOPED_TRACE(step);
        m_boxes.clear();
        RecordingPrinter printer;
        // The first call of the named step fails: before any page, at a page, and after the last
        // page in turn.
        printer.FailAt(step, 1);
        wxPrintProgressDlg dialog(nullptr, &m_pages, &printer);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        const std::vector<std::string> calls = printer.Calls();
        ASSERT_FALSE(calls.empty());
        // The DC is deleted on the failing paths too, whichever step ended the document.
        EXPECT_EQ(calls.back(), "DeleteDC");
        EXPECT_EQ(printer.m_hDC, nullptr);
        ASSERT_EQ(m_boxes.size(), 1u);
        // The first line is the dialog's own text, the second the reason reported for the failed
        // step.
        EXPECT_EQ(m_boxes[0].text, L"The document could not be printed.\nAccess is denied.");
        EXPECT_EQ(m_boxes[0].caption, L"Snapcrest ");
        EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONERROR);
    }
}

TEST_F(PrintProgressDialogTest, WithoutItsLayoutNoThreadStartsAndTheUserIsTold)
{
    // Replaces the folder from SetUp with one that does not exist, so the dialog cannot load its
    // layout; TearDown removes the variable again.
    setenv("SNAPCREST_PROGRAM_DIR", (std::string(SNAP_TEST_BINARY_DIR) + "/no-such-folder").c_str(), 1);
    RecordingPrinter printer;
    wxPrintProgressDlg dialog(nullptr, &m_pages, &printer);
    EXPECT_FALSE(dialog.IsLoaded());
    // ShowModal still has to return when nothing was loaded, and it reports Cancel as for a failed
    // print.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(printer.Calls().empty()) << "nothing printed";
    // The thread is what takes over the DC. As none was started, deleting it remains the caller's
    // task.
    EXPECT_NE(printer.m_hDC, nullptr) << "the DC stays with its owner";
    ASSERT_EQ(m_boxes.size(), 1u);
    // Looks for the file name alone, so the test does not depend on the rest of the message.
    EXPECT_NE(m_boxes[0].text.find(L"ProgressDlg.xrc"), std::wstring::npos);
}
} // namespace
