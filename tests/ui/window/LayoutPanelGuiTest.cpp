// The layout panel under Xvfb, hosted in a small dialog of the test's own, over the build
// tree's layout file and pictures. Screenshots go to build/<preset>/screenshots/.
#include "TestPaths.h"
#include "ui/window/Header_FooterDialog.h"
#include "ui/window/LayoutFontDialog.h"
#include "ui/window/LayoutPreviewPanel.h"

#include "ui/controls/SpinCtrlDbl.h"

#include "tests/framework/OptionsFolders.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/WxTestSuite.h"
#include "tests/ui/window/LayoutHandlers.h"
#include "tests/ui/window/LayoutItems.h"

#include "framework/ProgramOptions.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
const wxString kProgramFolder = wxString(SNAP_TEST_BINARY_DIR) + wxT("/resources/");
// GTK draws the spin buttons' icons from the system's icon theme.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

// Stores iMeasure, the Windows setting for the unit system: "1" is inches and "0" is metric. Call
// it before Open, because the margin limits checked here follow the unit in force when the panel
// is built: 22.00 for inches, 1000 for millimetres. A failed ASSERT leaves this helper alone; the
// calling test still goes on.
void SetMeasure(const wchar_t* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The registry counts a string's size in bytes with its terminating null, so "1" is written as
    // two characters.
    RegSetValueExW(key, L"iMeasure", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Hosts one panel at a time in a dialog on the heap. A test calls Open, drives the controls
// through Click, List and Spin, and compares the panel's settings (GetPageLayout) with the pages
// built for the preview (GetLayoutPages). The two can differ until a rebuild, and some checks rest
// on that difference.
class LayoutPanelTest : public snaptest::WxTestSuite
{
protected:
    // Hides the base's static function, so it has to call it itself. The handlers must be added
    // before the first Open, which needs them for the controls of the layout file.
    static void SetUpTestSuite()
    {
        WxTestSuite::SetUpTestSuite();
        AddLayoutXrcHandlers();
    }

    // Inches are the starting point of each test. A test that wants millimetres calls SetMeasure
    // again before it opens the panel.
    void SetUp() override { SetMeasure(L"1"); }
    // Also runs after a test that stopped at a failed ASSERT, so the dialog and the message box
    // handler are cleared here and not at the end of each test.
    void TearDown() override
    {
        if (m_dialog)
            m_dialog->Destroy();
        // Destroy on a top-level window only queues it for deletion; idle processing deletes it.
        // Doing that here removes the panel while m_items is still alive.
        wxTheApp->ProcessIdle();
        snap::SetMessageBoxHandler(nullptr);
    }

    // Builds the images, the dialog and the panel, and returns once the window has settled. The
    // panel belongs to the dialog, so the pointer is good until the dialog is destroyed. Replacing
    // m_items frees the earlier images, so a test that opens a second panel must destroy the first
    // dialog before.
    wxLayoutPreviewPanel* Open(int images, CProgramOptions* options = nullptr)
    {
        m_items = std::make_unique<LayoutItems>();
        // Even indexes give a wide 640 x 360 image and odd ones a tall 300 x 400 image: three
        // images are wide, tall, wide.
        for (int i = 0; i < images; ++i)
            m_items->Add(i % 2 ? 300 : 640, i % 2 ? 400 : 360, i % 2 ? RGB(200, 60, 40) : RGB(40, 90, 200));
        m_dialog = new wxDialog(nullptr, wxID_ANY, wxT("Page layout"));
        auto* panel = new wxLayoutPreviewPanel(m_dialog, 1234, m_items->List(), options, kProgramFolder,
                                               wxT("Snapcrest"));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND | wxALL, 4);
        m_dialog->SetSizerAndFit(sizer);
        m_dialog->Show();
        Settle();
        return panel;
    }

    // Handles events for at least 20 x 10 = 200 milliseconds. One pass would not do, since the X
    // server's answers, such as exposure and focus changes, arrive some time after the request.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i)
        {
            // With true, a call made while another Yield is running returns quietly instead of
            // raising an assertion.
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The picture is of the whole screen and not of one window, so pending painting has to reach
    // the display first.
    static void Shot(const std::string& name)
    {
        Settle();
        snaptest::SaveRootScreenshot(name);
    }

    // Selects a radio button as a user would. SetValue changes the state without sending an event,
    // so the event is built by hand and handled before this returns; the caller can check the
    // panel at once.
    static void Click(wxWindow* window, const char* id)
    {
        auto* radio = dynamic_cast<wxRadioButton*>(window->FindWindow(XRCID(id)));
        ASSERT_NE(radio, nullptr) << id;
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        event.SetInt(1);
        radio->GetEventHandler()->ProcessEvent(event);
    }

    // Gives null when the control is missing or has another class, for instance when its XRC
    // handler was not added.
    static wxListCtrl* List(wxWindow* panel)
    {
        return dynamic_cast<wxListCtrl*>(panel->FindWindow(XRCID("ID_LAYOUT_LISTCTR")));
    }

    static wxSpinCtrlDbl* Spin(wxWindow* panel, const char* id)
    {
        return dynamic_cast<wxSpinCtrlDbl*>(panel->FindWindow(XRCID(id)));
    }

    // Freed through Destroy, not delete. A test that destroys it itself must set it to null, or
    // TearDown would destroy it a second time.
    wxDialog* m_dialog = nullptr;
    // Held by the fixture because the panel works on the list taken from it; it must outlive the
    // dialog.
    std::unique_ptr<LayoutItems> m_items;
};
} // namespace

// Without options the first selection follows the number of images: one image selects row 0, and
// two or three select row 1 with two per page. The list row, the page settings and the built pages
// must agree.
TEST_F(LayoutPanelTest, SelectsTheImagesPerPageFromTheSelection)
{
    struct Case
    {
        int images;
        long selected;
        int perPage;
        const wchar_t* label;
    } cases[] = {
        {1, 0, 1, L"1 image per page"}, {2, 1, 2, L"2 images per page"}, {3, 1, 2, L"2 images per page"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.images);
        wxLayoutPreviewPanel* panel = Open(c.images);
        wxListCtrl* list = List(panel);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 4);
        EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), c.selected);
        EXPECT_EQ(list->GetItemText(c.selected), wxT("\n  ") + wxString(c.label));
        EXPECT_EQ(panel->GetPageLayout().GetImagesPerPage(), c.perPage);
        EXPECT_EQ(panel->GetLayoutPages().GetImagesPerPage(), c.perPage);
        // Cells are counted per image and not per slot: three images at two per page give three
        // cells, and the last slot of page 2 has none.
        EXPECT_EQ(panel->GetLayoutPages().GetCells().size(), size_t(c.images));
        if (c.images == 2)
            Shot("layout-panel-enabled");
        // Each round ends with the dialog really gone, because the next Open frees the images it
        // was showing.
        m_dialog->Destroy();
        m_dialog = nullptr;
        wxTheApp->ProcessIdle();
    }
}

// Tells a rebuild from a mere change of setting by altering the page settings behind the panel's
// back and watching when the pages pick the change up.
TEST_F(LayoutPanelTest, RebuildsThePreviewForLayoutButNotForOutputSize)
{
    wxLayoutPreviewPanel* panel = Open(9);
    // Row 3 is 8 images per page, so 9 images need two pages, with 8 and 1 images.
    List(panel)->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Settle();
    EXPECT_EQ(panel->GetPageLayout().GetImagesPerPage(), 8);
    EXPECT_EQ(panel->GetLayoutPages().GetImagesPerPage(), 8);
    EXPECT_EQ(panel->GetLayoutPages().GetPageCount(), 2);

    // A change that only the next rebuild shows: the output size keeps the old pages.
    panel->GetPageLayout().SetImagesPerPage(4);
    Click(panel, "ID_RADIOBUTTON_SMALLER");
    EXPECT_EQ(panel->GetLayoutPages().GetCompression(), 1);
    EXPECT_EQ(panel->GetLayoutPages().GetImagesPerPage(), 8);
    Click(panel, "ID_RADIOBUTTON_LARGER");
    EXPECT_EQ(panel->GetLayoutPages().GetCompression(), 0);
    EXPECT_EQ(panel->GetLayoutPages().GetImagesPerPage(), 8);
    // Orientation rebuilds, and the output size survives it.
    Click(panel, "ID_RADIOBUTTON_SMALLER");
    Click(panel, "ID_RADIOBUTTON_LANDSCAPE");
    // The 4 set directly in the page settings appears only now. Had the output size buttons
    // rebuilt the pages, the checks for 8 above would have failed.
    EXPECT_EQ(panel->GetLayoutPages().GetImagesPerPage(), 4);
    EXPECT_EQ(panel->GetLayoutPages().GetSheetType(), 1);
    EXPECT_EQ(panel->GetLayoutPages().GetCompression(), 1);
}

// An out-of-range margin must give one message, make ValidateMargins return false and put the
// focus into the faulty field.
TEST_F(LayoutPanelTest, MarginOutOfBoundsIsReportedAndKeepsTheFocus)
{
    std::vector<snap::MessageBoxRequest> boxes;
    // The handler answers in place of a real message box, which would block the test while waiting
    // for a click.
    snap::SetMessageBoxHandler(
        [&](const snap::MessageBoxRequest& r)
        {
            boxes.push_back(r);
            return 1;
        });
    wxLayoutPreviewPanel* panel = Open(2);
    EXPECT_TRUE(panel->ValidateMargins());
    wxSpinCtrlDbl* top = Spin(panel, "ID_TOP_SPIN");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetMax(), 22.0);
    // The focus is put on another field on purpose, so the last check can pass only if the
    // validation moved it.
    Spin(panel, "ID_LEFT_SPIN")->SetFocus();
    // ChangeValue sends no text event, so 30 simply stands in the field, above the maximum of 22,
    // until ValidateMargins looks at it.
    top->GetTextCtrl()->ChangeValue(wxT("30"));
    EXPECT_FALSE(panel->ValidateMargins());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"The maximum value is 22.00, the minimum value is 0.00."),
              std::wstring::npos)
        << snap::Utf8FromWide(boxes[0].text);
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    Settle();
    // The focus belongs to the text field inside the spin control, not to the control around it.
    EXPECT_EQ(wxWindow::FindFocus(), top->GetTextCtrl());
}

// Renders the same preview enabled and disabled and compares the two pixel by pixel, then checks
// that enabling brings the list's selection and colour back.
TEST_F(LayoutPanelTest, DisablingStipplesListAndPreview)
{
    wxLayoutPreviewPanel* panel = Open(2);
    auto* preview = dynamic_cast<wxLayoutPreview*>(panel->FindWindow(XRCID("ID_LAYOUT_PREVIEW")));
    ASSERT_NE(preview, nullptr);
    const wxImage enabled = preview->Render();
    panel->Enable(false);
    wxListCtrl* list = List(panel);
    // Disabling drops the selection, yet the panel must remember it: row 1, the start row for two
    // images, has to return after Enable(true).
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), -1);
    EXPECT_EQ(list->GetTextColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    const wxImage disabled = preview->Render();
    ASSERT_EQ(enabled.GetSize(), disabled.GetSize());
    // The page's white stays at even pixels and takes the background's bits at odd ones.
    const wxColour bg = preview->GetBackgroundColour();
    int odd = 0, oddChanged = 0, evenChanged = 0;
    for (int y = 0; y < enabled.GetHeight(); ++y)
        for (int x = 0; x < enabled.GetWidth(); ++x)
        {
            const bool same = enabled.GetRed(x, y) == disabled.GetRed(x, y) &&
                              enabled.GetGreen(x, y) == disabled.GetGreen(x, y) &&
                              enabled.GetBlue(x, y) == disabled.GetBlue(x, y);
            // The stipple is a checkerboard: (0, 0) and (1, 1) keep their colour, while (1, 0) and
            // (0, 1) are combined with the background.
            if ((x + y) % 2)
            {
                ++odd;
                oddChanged += !same;
                // A bitwise OR can only add bits: red 40 with a background of 240 gives 248, while
                // 255 stays 255. So an odd pixel may rightly stay unchanged.
                EXPECT_EQ(disabled.GetRed(x, y), enabled.GetRed(x, y) | bg.Red());
            }
            else
                evenChanged += !same;
        }
    EXPECT_EQ(evenChanged, 0);
    // Needed beside the OR check, which would also hold if the background had no bits to add.
    EXPECT_GT(oddChanged, 0);
    Shot("layout-panel-disabled");
    panel->Enable(true);
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    EXPECT_EQ(list->GetTextColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
}

// The image's and the colour's bits do not overlap and differ per channel, so a missing OR or
// swapped channels would show: red 0x10 | 0x01 = 0x11, green 0x20 | 0x02 = 0x22, blue 0x40 | 0x04
// = 0x44.
TEST_F(LayoutPanelTest, MakeDisabledBitmapOrsTheStipple)
{
    wxImage image(2, 2);
    image.SetRGB(wxRect(0, 0, 2, 2), 0x10, 0x20, 0x40);
    const wxImage out = wxLayoutPreviewPanel::MakeDisabledBitmap(wxBitmap(image), wxColour(0x01, 0x02, 0x04))
                            .ConvertToImage();
    EXPECT_EQ(out.GetRed(0, 0), 0x10);
    EXPECT_EQ(out.GetRed(1, 1), 0x10);
    EXPECT_EQ(out.GetRed(1, 0), 0x11);
    EXPECT_EQ(out.GetGreen(0, 1), 0x22);
    EXPECT_EQ(out.GetBlue(1, 0), 0x44);
}

namespace
{
// Finds a control by its XRC name. ASSERT works only in functions returning void, so a missing
// control is reported with EXPECT and null is still returned.
template <typename T> T* Get(wxWindow* dialog, const char* id)
{
    T* control = dynamic_cast<T*>(dialog->FindWindow(XRCID(id)));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// SetValue on a check box sends no event, so the event is sent by hand with the new state as its
// integer, as a real click would carry it.
void Tick(wxWindow* dialog, const char* id, bool on)
{
    auto* box = Get<wxCheckBox>(dialog, id);
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on);
    box->GetEventHandler()->ProcessEvent(event);
}

// Runs the button's handler directly. If the handler opens a modal dialog, this returns only after
// that dialog has closed.
void Press(wxWindow* dialog, const char* id)
{
    auto* button = Get<wxButton>(dialog, id);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}
} // namespace

// The caret stands at 4, between "Page" and "five". The token has 13 characters, so the caret must
// end behind it at 4 + 13 = 17.
TEST_F(LayoutPanelTest, PageNumberButtonInsertsTheTokenAtTheCaret)
{
    wxLayoutPreviewPanel* panel = Open(2);
    wxHeader_FooterDialog dialog(panel, panel->GetLayoutPages(), nullptr, kProgramFolder);
    dialog.Show();
    Tick(&dialog, "ID_INSERT_HEADER_CHECKBOX", true);
    auto* text = Get<wxTextCtrl>(&dialog, "ID_HEADER_TEXTCTRL");
    // ChangeValue sends no event, so the settings learn of this text only through the button's
    // insertion.
    text->ChangeValue(wxT("Pagefive"));
    text->SetInsertionPoint(4);
    Press(&dialog, "ID_HEADER_PAGE_BUTTON");
    EXPECT_EQ(text->GetValue(), wxT("Page[PAGE_NUMBER]five"));
    EXPECT_EQ(text->GetInsertionPoint(), 17);
    // The text-updated event took the text into the settings and the preview pages.
    EXPECT_EQ(dialog.GetSettings().GetHeaderText(), "Page[PAGE_NUMBER]five");
    EXPECT_EQ(dialog.GetPages().GetHeaderFooter().GetHeaderText(), "Page[PAGE_NUMBER]five");
    Shot("header-footer-dialog");
}

// Unticking empties the header in the settings and the pages but leaves the typed text in its
// disabled field, from where ticking again restores it.
TEST_F(LayoutPanelTest, UntickingTheHeaderDisablesItAndClearsItsText)
{
    wxLayoutPreviewPanel* panel = Open(2);
    wxHeader_FooterDialog dialog(panel, panel->GetLayoutPages(), nullptr, kProgramFolder);
    dialog.Show();
    EXPECT_FALSE(Get<wxTextCtrl>(&dialog, "ID_HEADER_TEXTCTRL")->IsEnabled());
    Tick(&dialog, "ID_INSERT_HEADER_CHECKBOX", true);
    Tick(&dialog, "ID_INSERT_FOOTER_CHECKBOX", true);
    auto* header = Get<wxTextCtrl>(&dialog, "ID_HEADER_TEXTCTRL");
    auto* footer = Get<wxTextCtrl>(&dialog, "ID_FOOTER_TEXTCTRL");
    // SetValue, unlike ChangeValue, sends the text event that carries the text into the settings.
    header->SetValue(wxT("a\tb\nc"));
    footer->SetValue(wxT("d\te"));
    // Tabs leave the header and stay in the footer.
    EXPECT_EQ(dialog.GetSettings().GetHeaderText(), "ab\nc");
    EXPECT_EQ(dialog.GetSettings().GetFooterText(), "d\te");
    EXPECT_EQ(dialog.GetSettings().GetHeaderHeight(), 42); // two lines of 16 pixels at 96 DPI
    // The footer box hangs from the lower edge of the sheet, so its bottom is the sheet's height.
    EXPECT_EQ(dialog.GetSettings().GetFooterRect().bottom, dialog.GetPages().GetSheet().GetHeight());

    Tick(&dialog, "ID_INSERT_HEADER_CHECKBOX", false);
    // The controls are of different classes, so they are looked up as plain wxWindow.
    for (const char* id :
         {"ID_HEADER_TEXTCTRL", "ID_HEADER_PAGE_BUTTON", "ID_HEADER_FONT_SIZE_BUTTON",
          "ID_HEADER_ALIGNMENT_COMBOBOX", "wxID_HEADER_FONT_STATIC", "wxID_HEADER_FONT_SIZE_STATIC"})
        EXPECT_FALSE(Get<wxWindow>(&dialog, id)->IsEnabled()) << id;
    EXPECT_TRUE(footer->IsEnabled());
    EXPECT_EQ(dialog.GetSettings().GetHeaderText(), "");
    EXPECT_EQ(dialog.GetSettings().GetHeaderHeight(), 0);
    EXPECT_EQ(dialog.GetPages().GetHeaderFooter().GetHeaderText(), "");
    EXPECT_EQ(header->GetValue(), wxT("a\tb\nc"));
    Tick(&dialog, "ID_INSERT_HEADER_CHECKBOX", true);
    EXPECT_EQ(dialog.GetSettings().GetHeaderText(), "ab\nc");
}

TEST_F(LayoutPanelTest, ANewFontUpdatesBothBlocks)
{
    wxLayoutPreviewPanel* panel = Open(2);
    wxHeader_FooterDialog dialog(panel, panel->GetLayoutPages(), nullptr, kProgramFolder);
    dialog.Show();
    Tick(&dialog, "ID_INSERT_HEADER_CHECKBOX", true);
    Tick(&dialog, "ID_INSERT_FOOTER_CHECKBOX", true);
    Get<wxTextCtrl>(&dialog, "ID_HEADER_TEXTCTRL")->SetValue(wxT("head"));
    Get<wxTextCtrl>(&dialog, "ID_FOOTER_TEXTCTRL")->SetValue(wxT("foot"));
    int asked = 0;
    // The handler takes the place of the font dialog: it receives the current font, changes it in
    // place and returns true to accept.
    snap::SetLayoutFontHandler(
        [&](LayoutFont& font, COLORREF& colour)
        {
            ++asked;
            EXPECT_EQ(font.pointSize, 12);
            font.pointSize = 24;
            font.faceName = L"DejaVu Serif";
            colour = RGB(255, 0, 0);
            return true;
        });
    Press(&dialog, "ID_HEADER_FONT_SIZE_BUTTON");
    // TearDown resets only the message box handler, and this one refers to locals of the test, so
    // it has to be removed here.
    snap::SetLayoutFontHandler(nullptr);
    EXPECT_EQ(asked, 1);
    const HeaderFooterSettings s = dialog.GetSettings();
    EXPECT_EQ(s.GetHeaderFontSize(), 24);
    EXPECT_EQ(s.GetHeaderColour(), RGB(255, 0, 0));
    EXPECT_EQ(s.GetHeaderHeight(), 42); // 24 points: 32 pixels, 32 x 96 / 72 for one line
    EXPECT_EQ(Get<wxStaticText>(&dialog, "wxID_HEADER_FONT_SIZE_STATIC")->GetLabel(), wxT("24 pt"));
    EXPECT_EQ(Get<wxStaticText>(&dialog, "wxID_HEADER_FONT_STATIC")->GetLabel(), wxT("DejaVu Serif"));
    EXPECT_EQ(dialog.GetPages().GetHeaderFooter().GetHeaderFontSize(), 24);
    // The footer's text must survive the rebuild that the header's button started.
    EXPECT_EQ(dialog.GetPages().GetHeaderFooter().GetFooterText(), "foot");
}

// Makes the same edits in both rounds and changes only how the dialog is closed, so any difference
// comes from the answer.
TEST_F(LayoutPanelTest, CancelChangesNothingAndOkTakesTheSettings)
{
    for (const int answer : {wxID_CANCEL, wxID_OK})
    {
        SCOPED_TRACE(answer);
        wxLayoutPreviewPanel* panel = Open(2);
        const int headerBottom = panel->GetLayoutPages().GetHeaderFooter().GetHeaderRect().bottom;
        // Queued before the button is pressed, because Press blocks inside the modal dialog. The
        // dialog's own event loop then runs this function, which finds the dialog among the
        // top-level windows and closes it.
        wxTheApp->CallAfter(
            [answer]
            {
                for (wxWindow* top : wxTopLevelWindows)
                    if (auto* dialog = dynamic_cast<wxHeader_FooterDialog*>(top))
                    {
                        Tick(dialog, "ID_INSERT_HEADER_CHECKBOX", true);
                        Get<wxTextCtrl>(dialog, "ID_HEADER_TEXTCTRL")->SetValue(wxT("changed"));
                        if (answer == wxID_OK)
                            Press(dialog, "wxID_OK");
                        else
                            dialog->EndModal(wxID_CANCEL);
                    }
            });
        Press(panel, "ID_ADD_HEADER_FOOTER_BTN");
        const HeaderFooterSettings s = panel->GetPageLayout().GetHeaderFooter();
        if (answer == wxID_OK)
        {
            EXPECT_EQ(s.GetHeaderText(), "changed");
            EXPECT_TRUE(s.IsHeaderInsert());
            EXPECT_EQ(panel->GetLayoutPages().GetHeaderFooter().GetHeaderText(), "changed");
        }
        else
        {
            EXPECT_EQ(s.GetHeaderText(), "");
            EXPECT_FALSE(s.IsHeaderChecked());
            EXPECT_EQ(panel->GetLayoutPages().GetHeaderFooter().GetHeaderText(), "");
            // Cancelling must also leave the header box alone, not just the text.
            EXPECT_EQ(panel->GetLayoutPages().GetHeaderFooter().GetHeaderRect().bottom, headerBottom);
        }
        m_dialog->Destroy();
        m_dialog = nullptr;
        wxTheApp->ProcessIdle();
    }
}

namespace
{
// Adds a real options file and a CProgramOptions on top of the panel fixture. The file must be in
// place before the options are constructed from it.
class LayoutPanelOptionsTest : public LayoutPanelTest
{
protected:
    void SetUp() override
    {
        LayoutPanelTest::SetUp();
        m_folders.Begin();
        std::filesystem::copy_file(std::filesystem::path(SNAP_RESOURCE_DIR) / "options.xml",
                                   m_folders.ProgramOptionsFile());
        m_options = std::make_unique<CProgramOptions>(true);
    }
    // Reverse order of use: first the panel that was given the options pointer, then the options,
    // then their folders.
    void TearDown() override
    {
        LayoutPanelTest::TearDown();
        m_options.reset();
        m_folders.End();
    }
    // Reads one side of the sheet margin as the raw text in the options object, so the test sees
    // the decimal character itself.
    std::wstring Margin(const wchar_t* side)
    {
        return OptionText(
                   m_options->GetAttribute(L"//ToolOptions/HidedSection/LayoutBuilder/SheetMargin", side))
            .GetString();
    }

    // OptionsFolders is itself a test fixture. The empty TestBody makes it concrete, so it can be
    // a member here instead of a second base class; Begin and End make its set-up and tear-down
    // callable from outside.
    struct Folders : OptionsFolders
    {
        void TestBody() override {}
        void Begin() { SetUp(); }
        void End() { OptionsFolders::TearDown(); }
        std::filesystem::path ProgramOptionsFile() const { return ProgramFile(); }
    } m_folders;
    std::unique_ptr<CProgramOptions> m_options;
};
} // namespace

// The fields show millimetres, while the page settings and the options keep inches. 0.5 inch is
// shown as 12.7, and 19.05 / 25.4 = 0.75 goes back.
TEST_F(LayoutPanelOptionsTest, SavesPointDecimalsUnderACommaLocaleAndMetricMarginsRoundTrip)
{
    SetMeasure(L"0");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    wxLayoutPreviewPanel* panel = Open(2, m_options.get());
    wxSpinCtrlDbl* top = Spin(panel, "ID_TOP_SPIN");
    ASSERT_NE(top, nullptr);
    // 0.5 inches shown as millimetres with the system separator.
    EXPECT_EQ(top->GetTextCtrl()->GetValue(), wxT("12,70"));
    EXPECT_EQ(top->GetMax(), 1000.0);
    top->SetValue(19.05, true);
    // Sends the spin event by hand so that the panel takes over the new value.
    wxCommandEvent spin(wxEVT_SPINCTRL, top->GetId());
    top->GetEventHandler()->ProcessEvent(spin);
    EXPECT_DOUBLE_EQ(panel->GetPageLayout().GetSheetMargins()[1], 0.75);
    panel->SaveLayoutOptions();
    EXPECT_EQ(Margin(L"Top"), L"0.75");
    // The untouched left margin must come back as exactly 0.5 after being shown as 12.70
    // millimetres.
    EXPECT_EQ(Margin(L"Left"), L"0.5");
    // Locale and environment belong to the whole process, so they are set back for the tests that
    // follow.
    std::setlocale(LC_NUMERIC, "C");
    setenv("LC_ALL", "C.UTF-8", 1);
}
