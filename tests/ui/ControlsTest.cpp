// The toolbar window's own controls as a person uses them: drop-down buttons with and without
// their arrow and their mode menus, the separator, the iconic buttons, the tool tips, and the
// pictures they read from the program folder.
#include "TestPaths.h"
#include "ui/controls/BitmapDropDownControl.h"
#include "ui/controls/CaptureDropDownControls.h"
#include "ui/controls/IconicButton.h"
#include "ui/controls/ToolTipCtrl.h"
#include "ui/controls/UiPictures.h"

#include "tests/ui/ToolBarWorld.h"

#include "platform/win32/display/SystemMetrics.h"

#include <cstring>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/timer.h>

namespace
{
using snaptest::ToolBarWorld;

// Keeps the drop-down clicks that reach a window, in the order in which they come, so that a test
// can compare the whole list at once and see a doubled or stray click as well as a missing one.
struct Clicks
{
    std::vector<std::pair<int, int>> events; // id, item
    void Listen(wxWindow* window)
    {
        // The handler keeps a pointer to this object, so the object must stay where it is for as
        // long as the window can send it events. In the fixture it is a member, bound once to the
        // frame.
        window->Bind(wxEVT_BITMAPDROPDOWN_CLICKED,
                     [this](wxCommandEvent& event) {
                         events.push_back({event.GetId(), event.GetInt()});
                     });
    }
};

// The fixture of all the control tests: a frame with a panel in it, on which each test makes its
// controls. SetUp does not show the frame, so tests that only measure run without it, and those
// that use the pointer call ShowAndWait first. Clicks are collected at the frame, whichever
// control sent them.
class Controls : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        ToolBarWorld::SetUp();
        m_frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(40, 40), wxSize(420, 220));
        // A frame makes its only child fill it: the controls sit on a panel instead.
        m_parent = new wxPanel(m_frame);
        // Listening on the frame is enough for controls made later: a command event that no one
        // handles climbs from the control through the panel to the frame.
        m_clicks.Listen(m_frame);
    }
    // For the control classes whose constructor ends with the label. Every control made here has
    // the same id and the same place, so a test that makes several must show one at a time to know
    // which was clicked. The panel deletes them, so no test does.
    template <class Control> Control* Make(const wxString& bitmap, const wxString& label = "")
    {
        auto* control = new Control(bitmap, m_parent, wxID_HIGHEST + 10, label);
        control->Move(20, 20);
        return control;
    }
    wxBitmapDropDownControl* MakePlain(const wxString& bitmap, const wxString& label = "",
                                       bool separator = false)
    {
        // An id other than that of Make, so clicks of a plain control can be told from those of
        // the derived classes.
        auto* control =
            new wxBitmapDropDownControl(bitmap, m_parent, wxID_HIGHEST + 11, label, separator, wxDefaultSize);
        control->Move(20, 20);
        return control;
    }
    // The compact toolbar look: image box 36 x 24, no label.
    static void Compact(wxBitmapDropDownControl* control)
    {
        control->m_imageWidth = 36;
        control->m_imageHeight = 24;
        control->m_showLabel = false;
        // Comes last, because the fit is worked out from the three fields set above: a 36 x 24 box
        // without label gives 36 x 28.
        control->FitToBestSize();
    }

    // The frame owns the panel and the panel owns the controls, so these pointers and those the
    // tests hold are good only while the frame lives.
    wxFrame* m_frame = nullptr;
    wxPanel* m_parent = nullptr;
    Clicks m_clicks;
};

// Changes one field at a time and asks CalcBestSize again, which works from the fields as they
// stand; nothing has to be shown or laid out in between.
TEST_F(Controls, BestSizeFollowsImageBoxLabelAndArrow)
{
    wxBitmapDropDownControl* control = MakePlain("capture_fullscreen.bmp", "Full Screen");
    EXPECT_EQ(control->m_imageWidth, 74) << "the image box starts as the picture's size";
    EXPECT_EQ(control->m_imageHeight, 48);
    Compact(control);
    EXPECT_EQ(control->CalcBestSize(), wxSize(36, 28)) << "image + 4, the arrow adds no width";
    control->ShowDropDownArrow(false);
    EXPECT_EQ(control->CalcBestSize(), wxSize(36, 28));
    control->m_showLabel = true;
    // The text is measured at run time, since its size depends on the font of the machine. With a
    // height of 17 and a descent of 4, for example, the expected height is 24 + 17 + 4 + 4 + 2 =
    // 51.
    int w = 0, h = 0, descent = 0;
    control->GetTextExtent("Full Screen", &w, &h, &descent);
    EXPECT_EQ(control->CalcBestSize(), wxSize(std::max(36, w), 24 + h + descent + 4 + 2))
        << "a shown label adds its height and one more margin";

    wxBitmapDropDownControl* missing = MakePlain("no-such-picture.bmp");
    EXPECT_EQ(missing->m_imageWidth, 0) << "a missing picture leaves an empty image box";
    // With no picture and no label only the arrow's 4 pixels and the margin of 4 are left: 0 wide
    // and 8 high.
    EXPECT_EQ(missing->CalcBestSize(), wxSize(0, 4 + 4)) << "at least the arrow height + 4";

    wxBitmapDropDownControl* separator = MakePlain("separator.bmp", "", true);
    EXPECT_TRUE(separator->IsSeparator());
    EXPECT_EQ(separator->GetArrowWidth(), 0);
    // The label is turned off first so that it adds no height of its own. The separator then takes
    // the margin of 4 in its width only: 6 x 48.
    separator->m_showLabel = false;
    EXPECT_EQ(separator->CalcBestSize(), wxSize(2 + 4, 48));
}

TEST_F(Controls, ReleaseOnTheControlQueuesTheClickWithTheCurrentItem)
{
    wxBitmapDropDownControl* control = MakePlain("capture_ruler.bmp");
    Compact(control);
    // An item other than 0, because 0 is what a command event carries when no one sets its number.
    control->SetCurrentItem(4);
    ShowAndWait(m_frame);
    // Body, then the arrow part of a plain control: both post the current item.
    Click(control, wxPoint(8, 14));
    // Three pixels in from the right edge is on the arrow, and 14 is half the height of 28. On a
    // control with modes the same spot opens the menu instead.
    Click(control, wxPoint(control->GetSize().x - 3, 14));
    EXPECT_EQ(m_clicks.events,
              (std::vector<std::pair<int, int>>{{control->GetId(), 4}, {control->GetId(), 4}}));
    EXPECT_FALSE(control->IsPressed());

    // Pressed inside, released outside: nothing.
    m_clicks.events.clear();
    wxUIActionSimulator input;
    // The simulator only sends input to the display; the control learns of it when the loop runs.
    // Hence a Pump after each step, before the next step or a check of the state.
    input.MouseMove(control->ClientToScreen(wxPoint(8, 14)));
    Pump(50);
    input.MouseDown();
    Pump(50);
    EXPECT_TRUE(control->IsPressed());
    const wxPoint outside = m_frame->ClientToScreen(wxPoint(300, 150));
    // The pointer is dragged out in four moves, not one jump. From about 28, 34 in the frame to
    // 300, 150 each move is 68 across and 29 down. Multiplying before dividing makes the fourth
    // land exactly on the point outside.
    for (int step = 1; step <= 4; ++step)
    {
        const wxPoint from = control->ClientToScreen(wxPoint(8, 14));
        input.MouseMove(from + (outside - from) * step / 4);
        Pump(40);
    }
    EXPECT_FALSE(control->IsMouseInside());
    input.MouseUp();
    Pump(150);
    EXPECT_TRUE(m_clicks.events.empty()) << m_clicks.events.size() << " clicks";
    EXPECT_FALSE(control->IsPressed());

    // Disabled: no click, no pressed state.
    m_clicks.events.clear();
    // wx gives a disabled window no mouse input, so the same click as before must now leave
    // neither an event nor a pressed or hovered state behind.
    control->Enable(false);
    Click(control, wxPoint(8, 14));
    EXPECT_TRUE(m_clicks.events.empty());
    EXPECT_FALSE(control->IsPressed());
    EXPECT_FALSE(control->IsHovered());
}

// A capture button hides the toolbar while it captures, and the capture's folder dialog
// runs before it shows again: the pointer that left meanwhile leaves the button unlit (it
// once stayed on the lit ground of the window behind it).
TEST_F(Controls, ADropDownControlIsNotLeftLitAfterItsWindowWasHidden)
{
    // The screenshots read back below are PNG files, which wxImage loads only with this handler.
    // Handlers are kept for the whole process, so it is added only when none is there yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // The lit control takes the frame's colour and the resting one the panel's. With two colours
    // this far apart, one pixel tells which of them was drawn.
    const wxColour lit(255, 0, 0), plain(0, 0, 255);
    m_frame->SetBackgroundColour(lit);
    m_parent->SetBackgroundColour(plain);
    wxBitmapDropDownControl* control = MakePlain("capture_fullscreen.bmp", "Full Screen");
    control->ShowDropDownArrow(false);
    ShowAndWait(m_frame);
    // The control's ground at its top-left corner, from the screen.
    const auto ground = [control](const std::string& name)
    {
        Screenshot(control, name);
        wxImage shot(std::string(SNAP_TEST_BINARY_DIR) + "/screenshots/" + name + ".png", wxBITMAP_TYPE_PNG);
        // A file that cannot be read gives an invalid colour, which equals neither of the two, so
        // the wait below goes on and takes another picture.
        return shot.IsOk() ? wxColour(shot.GetRed(1, 1), shot.GetGreen(1, 1), shot.GetBlue(1, 1))
                           : wxColour();
    };
    wxUIActionSimulator input;
    input.MouseMove(control->ClientToScreen(wxPoint(4, 4)));
    // Fatal, since a control that was never lit could not be found wrongly lit later.
    ASSERT_TRUE(PumpUntil([control] { return control->IsHovered(); }, 3000));
    control->Refresh();
    // The look changes with the next paint, which the server may show a little later.
    const auto groundBecomes = [&](const std::string& name, const wxColour& colour)
    {
        wxColour seen;
        // Each round takes a new screenshot under the same name and stores its colour in seen. The
        // loop runs between rounds, so a pending paint gets done. On a timeout the last colour
        // seen is returned, and the failed check prints it.
        PumpUntil([&] { return (seen = ground(name)) == colour; }, 2000);
        return seen.GetRGB();
    };
    EXPECT_EQ(groundBecomes("dropdown-lit", lit), lit.GetRGB());
    // As the capture does: the window hides, a modal dialog runs (the pointer goes to it and
    // ends it), and the window shows again.
    m_frame->Hide();
    {
        wxDialog dialog(nullptr, wxID_ANY, "folder", wxPoint(500, 400), wxSize(200, 120));
        // Queued before ShowModal, which does not return until the dialog ends: the function runs
        // from the dialog's own loop. Its references stay good because the dialog is still alive
        // until EndModal has let ShowModal return.
        wxTheApp->CallAfter(
            [&]
            {
                PumpUntil([&] { return dialog.IsShownOnScreen(); }, 5000);
                // The middle of the 200 x 120 dialog, about 600, 460 on the screen. The frame was
                // placed at 40, 40 with a size of 420 x 220, so the pointer is well clear of it
                // when it shows again.
                input.MouseMove(dialog.GetScreenPosition() + wxPoint(100, 60));
                Pump(300);
                dialog.EndModal(wxID_OK);
            });
        dialog.ShowModal();
    }
    m_frame->Show();
    // The server's word that the pointer is elsewhere comes when it comes on a loaded machine.
    EXPECT_TRUE(PumpUntil([control] { return !control->IsHovered(); }, 5000)) << "not lit after the dialog";
    // The hover flag alone would not prove the look, so the pixels on the screen are checked too.
    EXPECT_EQ(groundBecomes("dropdown-after-hidden-leave", plain), plain.GetRGB());
}

// Opens each mode menu by its arrow, picks an entry with the keyboard and checks that exactly one
// click with that entry's item arrives, and that the item stays current. A dismissed menu must
// change nothing.
TEST_F(Controls, ModeMenusChooseTheItemAndStartTheCapture)
{
    struct Case
    {
        const char* what;
        std::function<wxCaptureModeDropDownControl*()> make;
        int downs;    // Down presses in the open menu before Return; -1 dismisses it
        int expected; // the item posted (-1: nothing)
    };
    auto* window = Make<wxWindowCaptureDropDownControl>("capture_window.bmp");
    auto* colour = Make<wxColorCaptureDropDownControl>("capture_color.bmp");
    auto* rectangle = Make<wxRectangleCaptureDropDownControl>("capture_rect.bmp");
    for (wxWindow* control : std::initializer_list<wxWindow*>{window, colour, rectangle})
        control->Hide();
    // An entry's item is not its position in the menu: the first entry of the window menu posts
    // item 1 and the second item 0. The menu opens with no entry chosen, so one Down reaches the
    // first.
    const Case cases[] = {
        {"window: the first entry is the scrolling capture", [&] { return window; }, 1, 1},
        {"window: the second entry", [&] { return window; }, 2, 0},
        {"colour: from palette", [&] { return colour; }, 2, 1},
        {"rectangle: dismissed", [&] { return rectangle; }, -1, -1},
        {"rectangle: with frame", [&] { return rectangle; }, 2, 1},
    };
    ShowAndWait(m_frame);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        wxCaptureModeDropDownControl* control = c.make();
        for (wxWindow* other : std::initializer_list<wxWindow*>{window, colour, rectangle})
            other->Show(other == control);
        Pump(100);
        // Kept for the dismissed case, where the current item must be the same after the menu as
        // before it.
        const int before = control->GetCurrentItem();
        m_clicks.events.clear();
        // The menu is modal: the keys go in from another X client while it is up.
        std::thread keys(
            [&c]
            {
                // The thread starts before the click, because the click may not return while the
                // menu is up. This pause gives the menu time to open, as keys sent earlier would
                // miss it. The thread touches no wx object.
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                std::string command = "xdotool key";
                if (c.downs < 0)
                    command += " Escape";
                else
                {
                    // Two downs give the command "xdotool key Down Down Return".
                    for (int i = 0; i < c.downs; ++i)
                        command += " Down";
                    command += " Return";
                }
                EXPECT_EQ(std::system(command.c_str()), 0);
            });
        Click(control, wxPoint(control->GetSize().x - 3, control->GetSize().y / 2));
        Pump(300);
        // The thread uses c and must be joined before the next case; a std::thread destroyed
        // unjoined ends the process. So no check that returns from the test may stand between its
        // start and this line.
        keys.join();
        Pump(100);
        if (c.expected < 0)
        {
            EXPECT_TRUE(m_clicks.events.empty());
            EXPECT_EQ(control->GetCurrentItem(), before);
        }
        else
        {
            EXPECT_EQ(m_clicks.events, (std::vector<std::pair<int, int>>{{control->GetId(), c.expected}}));
            EXPECT_EQ(control->GetCurrentItem(), c.expected);
        }
    }
    // Pins the order of the window menu on which the first case above rests.
    EXPECT_EQ(window->GetModes()[0].item, 1);
    EXPECT_STREQ(window->GetModes()[0].text, L"&Scrolling Window Capture");
}

// Compares pictures by their pixels, so it does not matter how the control stores or names them.
TEST_F(Controls, RectangleAndWindowShowTheirSecondPictureForItemOne)
{
    auto* rectangle = Make<wxRectangleCaptureDropDownControl>("capture_rect.bmp");
    CxImage first, second;
    ASSERT_TRUE(snap::LoadUiImage(first, L"capture_rect.bmp"));
    ASSERT_TRUE(snap::LoadUiImage(second, L"capture_rect_with_frame.bmp"));
    auto same = [](CxImage a, const CxImage& b)
    {
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
            return false;
        for (long y = 0; y < long(a.GetHeight()); ++y)
            for (long x = 0; x < long(a.GetWidth()); ++x)
            {
                const RGBQUAD p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
                // Three bytes are blue, green and red; the fourth byte of an RGBQUAD is no part of
                // the colour and may differ.
                if (std::memcmp(&p, &q, 3) != 0)
                    return false;
            }
        return true;
    };
    EXPECT_TRUE(same(rectangle->GetDisplayImage(), first));
    rectangle->SetCurrentItem(1);
    EXPECT_TRUE(same(rectangle->GetDisplayImage(), second));
    rectangle->SetCurrentItem(5);
    EXPECT_TRUE(same(rectangle->GetDisplayImage(), first)) << "any other item: the first picture";
    // Called while the item is 5, so that the 0 checked next can only come from Reset.
    rectangle->Reset();
    EXPECT_EQ(rectangle->GetCurrentItem(), 0);

    // Under Xvfb one monitor; under Xorg with the dummy driver (test_ui_controls_monitors) two.
    auto* full = Make<wxFullScreenBitmapDropDownControl>("capture_fullscreen.bmp");
    // The same test runs in both set-ups, so the expectation follows the number of monitors that
    // the layer reports.
    if (GetSystemMetrics(SM_CMONITORS) > 1)
    {
        EXPECT_TRUE(full->IsDropDownArrowShown()) << "two monitors: the arrow and its menu";
        m_frame->Show();
        Screenshot(m_frame, "fullscreen-dropdown-two-monitors");
    }
    else
        EXPECT_FALSE(full->IsDropDownArrowShown()) << "one monitor: a plain button";
}

TEST(SplitString, SkipsEmptyParts)
{
    // In the first case the commas part the text into "a.png", "", "b.png" and "", and the two
    // empty parts are dropped. A text of separators only gives no parts at all.
    const struct
    {
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"a.png,,b.png,", {"a.png", "b.png"}}, {"", {}}, {"whole", {"whole"}}, {",,", {}}, {",x", {"x"}}};
    for (const auto& c : cases)
    {
        const wxArrayString parts = SplitString(c.text, ",");
        std::vector<std::string> got(parts.begin(), parts.end());
        EXPECT_EQ(got, c.parts) << c.text;
    }
    // The separator here is two characters, a backslash and the letter n, as labels carry it, and
    // not a line break. It must be matched as a whole.
    const wxArrayString lines = SplitString("Create\\nPDF", "\\n");
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{"Create", "PDF"}));
}

TEST_F(Controls, IconicButtonClicksAndSizes)
{
    CxImage icon;
    ASSERT_TRUE(snap::LoadUiImage(icon, L"output_save.bmp", true));
    auto* button = new wxIconicButton(m_parent, wxID_HIGHEST + 20, snap::ToBitmap(icon), "output_save.bmp",
                                      "frame_default.bmp", "frame_pressed.bmp", "frame_selected.bmp", "Save");
    button->SetMargins(7, 7);
    // The picture of 24 and a margin of 7 on both sides: 38 x 38.
    EXPECT_EQ(button->GetBestSize(), wxSize(24 + 14, 24 + 14)) << "the label never counts";
    EXPECT_EQ(button->GetMinSize(), button->GetBestSize());
    button->SetSize(wxRect(20, 20, 120, 40));
    int clicks = 0;
    // Adds 1 only for a click of this button, so any other button event under the frame does not
    // count.
    m_frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { clicks += event.GetId() == button->GetId(); });
    ShowAndWait(m_frame);
    Centre(button);
    EXPECT_EQ(clicks, 1);
    button->Enable(false);
    Centre(button);
    EXPECT_EQ(clicks, 1) << "disabled";

    // Neither a picture nor margins set, but a label: the size of 0 shows again that the label is
    // left out.
    auto* bare = new wxIconicButton(m_parent, wxID_ANY, wxNullBitmap, "", "", "", "", "x");
    EXPECT_EQ(bare->GetBestSize(), wxSize(0, 0));
}

TEST_F(Controls, IconicButtonShortensOnlyLinesThatDoNotFit)
{
    auto* button = new wxIconicButton(m_parent, wxID_ANY, wxNullBitmap, "", "", "", "", "x");
    wxBitmap canvas(300, 60);
    wxMemoryDC dc(canvas);
    // The widths measured here are compared with what FitLabelText makes of them, so both must use
    // the button's font.
    dc.SetFont(button->GetFont());
    // The labels carry a backslash and an n, and the text shown has a real line break there. Each
    // line is fitted by itself: in the fourth case the first line is cut and "PDF" stays whole.
    const struct
    {
        const char* label;
        int width;
        const char* shown;
    } cases[] = {
        {"Save", 200, "Save"},
        {"Create\\nPDF", 200, "Create\nPDF"},
        {"Convert\\nto Text", 200, "Convert\nto Text"},
        // 0: just the room of ten characters and "...".
        {"Abcdefghijklmnop\\nPDF", 0, "Abcdefghij...\nPDF"},
        {"Abcdefghijklmnopqrstuvwxyz", 0, "Abcdefghij..."},
    };
    const int tenAndDots = dc.GetTextExtent("Abcdefghij...").x;
    for (const auto& c : cases)
        EXPECT_EQ(button->FitLabelText(dc, c.width ? c.width : tenAndDots, c.label), c.shown) << c.label;

    // A word that ten characters and "..." do not shorten enough keeps fewer, so that the dots
    // show instead of a word cut at the edge.
    for (const char* word : {"E-mail", "Delete", "Create\\nPDF"})
    {
        const wxString line = wxString(word).BeforeFirst('\\');
        // One pixel less than the word needs, so it has to be shortened. "E-mail" has only six
        // characters, so a rule that keeps ten would leave it as it is.
        const int width = dc.GetTextExtent(line).x - 1;
        const wxString shown = button->FitLabelText(dc, width, word).BeforeFirst('\n');
        EXPECT_TRUE(shown.EndsWith("...")) << word << ": " << shown;
        EXPECT_LE(dc.GetTextExtent(shown).x, width) << word << ": " << shown;
        // Takes the three dots off one at a time, "E-m..." to "E-m" for instance; what is left
        // must be the beginning of the word.
        EXPECT_TRUE(line.StartsWith(shown.BeforeLast('.').BeforeLast('.').BeforeLast('.'))) << shown;
    }
}

TEST_F(Controls, ToolTipShowsAfterTheDelayWrappedAndHidesOnLeave)
{
    wxBitmapDropDownControl* control = MakePlain("capture_ruler.bmp");
    control->SetToolTipText("Capture the full screen (PrnScr) and a long explanation that has to wrap "
                            "onto a second line at two hundred pixels");
    ShowAndWait(m_frame);
    CToolTipCtrl* tip = control->GetToolTipCtrl();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetMaxTipWidth(), 200);
    EXPECT_EQ(tip->GetDelayTime(CToolTipCtrl::TTDT_RESHOW), 50);
    wxUIActionSimulator input;
    input.MouseMove(control->ClientToScreen(wxPoint(10, 10)));
    Pump(50);
    // A second move inside the control, after the loop has handled the first, so that the pointer
    // both enters and moves there before the tip is awaited.
    input.MouseMove(control->ClientToScreen(wxPoint(12, 12)));
    EXPECT_TRUE(PumpUntil([tip] { return tip->IsTipShown(); }, 3000));
    ASSERT_NE(tip->GetTipWindow(), nullptr);
    // The text wraps at 200 pixels, and the window around it may be up to 6 wider.
    EXPECT_LE(tip->GetTipWindow()->GetClientSize().x, 200 + 6);
    EXPECT_GT(tip->GetTipWindow()->GetClientSize().y, 2 * m_frame->GetCharHeight()) << "wrapped";
    input.MouseMove(m_frame->ClientToScreen(wxPoint(350, 180)));
    EXPECT_TRUE(PumpUntil([tip] { return !tip->IsTipShown(); }, 2000));
}

// A tip does not stay over a menu opened at the pointer (the menu is no window of ours, so
// the pointer test alone cannot see it), nor while a modal dialog disables its window.
TEST_F(Controls, ToolTipHidesWhenAMenuOpensAndWhileItsWindowIsDisabled)
{
    wxBitmapDropDownControl* control = MakePlain("capture_ruler.bmp");
    control->SetToolTipText("Measure on the screen");
    ShowAndWait(m_frame);
    CToolTipCtrl* tip = control->GetToolTipCtrl();
    ASSERT_NE(tip, nullptr);
    wxUIActionSimulator input;
    // Used twice. After the menu the pointer still rests near 12, 12, so going back to 10, 10
    // first gives the control a fresh movement.
    const auto showTip = [&]
    {
        input.MouseMove(control->ClientToScreen(wxPoint(10, 10)));
        Pump(50);
        input.MouseMove(control->ClientToScreen(wxPoint(12, 12)));
        return PumpUntil([tip] { return tip->IsTipShown(); }, 3000);
    };
    ASSERT_TRUE(showTip());
    // Starts as true, so the test also fails when the timer never fires and nothing was looked at.
    bool shownWithMenu = true;
    wxTimer check;
    // PopupMenu returns only when the menu has closed, so the look has to come from a timer that
    // fires meanwhile. The state is read first and Escape sent last, since Escape closes the menu
    // and lets the test go on.
    check.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   shownWithMenu = tip->IsTipShown();
                   snaptest::SaveRootScreenshot("tooltip-menu-open");
                   input.Char(WXK_ESCAPE);
               });
    check.StartOnce(800);
    wxMenu menu;
    menu.Append(wxID_HIGHEST + 1, "Capture");
    menu.Append(wxID_HIGHEST + 2, "Options");
    control->PopupMenu(&menu, wxPoint(12, 12));
    EXPECT_FALSE(shownWithMenu) << "the tip stays over the open menu";

    // The tip must be up again before the window is disabled, or its absence afterwards would
    // prove nothing.
    ASSERT_TRUE(showTip());
    m_frame->Disable();
    EXPECT_TRUE(PumpUntil([tip] { return !tip->IsTipShown(); }, 1000)) << "the tip stays while disabled";
    m_frame->Enable();
}

// A toolbar button lit under the pointer is dark again once the pointer has left while a
// modal dialog (the one its click opened) disabled the window: the leave comes then or never.
TEST_F(Controls, IconicButtonIsNotLitAfterThePointerLeftWhileDisabled)
{
    // One plain colour for each frame picture. Only the selected one has any red, so the red
    // channel alone tells whether the button is drawn lit.
    const struct
    {
        const char* file;
        COLORREF colour;
    } frames[] = {{"frame-default.bmp", RGB(0, 0, 255)},
                  {"frame-pressed.bmp", RGB(0, 255, 0)},
                  {"frame-selected.bmp", RGB(255, 0, 0)}};
    for (const auto& f : frames)
    {
        CxImage frame;
        frame.Create(20, 20, 24);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                frame.SetPixelColor(x, y, f.colour);
        // Saved in the program folder's wxWidgets directory, where the button looks for its
        // pictures, before the button that names them is made.
        ASSERT_TRUE(frame.Save((m_program / "wxWidgets" / f.file).wstring().c_str(), CXIMAGE_FORMAT_BMP));
    }
    // The button sits on the frame beside the fixture's panel. With two children the frame
    // stretches neither, so the button keeps its place and size.
    auto* button = new wxIconicButton(m_frame, wxID_ANY, wxBitmap(60, 40), "", frames[0].file, frames[1].file,
                                      frames[2].file, "Go", wxPoint(20, 20), wxSize(60, 40));
    ShowAndWait(m_frame);
    // The red of the frame drawn now: lit.
    const auto lit = [button]
    {
        wxBitmap canvas(60, 40);
        {
            // The inner block ends the device context before the bitmap is converted, as a bitmap
            // still selected into one must not be read.
            wxMemoryDC dc(canvas);
            button->DrawFrame(dc, wxRect(0, 0, 60, 40), false);
        }
        return canvas.ConvertToImage().GetRed(30, 20) > 200;
    };
    wxUIActionSimulator input;
    input.MouseMove(button->ClientToScreen(wxPoint(30, 20)));
    ASSERT_TRUE(PumpUntil([button] { return button->IsHovered(); }, 3000));
    EXPECT_TRUE(lit());
    // Disabling the frame disables the button with it. The pointer has to leave between Disable
    // and Enable, so that the button cannot count on an ordinary leave event.
    m_frame->Disable();
    input.MouseMove(m_frame->ClientToScreen(wxPoint(300, 150)));
    Pump(200);
    m_frame->Enable();
    Pump(100);
    EXPECT_FALSE(button->IsHovered());
    EXPECT_FALSE(lit());
    Screenshot(m_frame, "iconic-button-after-disabled-leave");
}

// Two pictures of one name and different sizes, 50 x 50 in the current folder and 10 x 6 in the
// program's: the size of the loaded bitmap tells which was taken.
TEST_F(Controls, IconicButtonPicturesComeFromTheProgramFolder)
{
    // A picture of the same name in the current folder must not be taken.
    const std::filesystem::path here = m_root / "elsewhere";
    std::filesystem::create_directories(here / "wxWidgets");
    CxImage big;
    big.Create(50, 50, 24);
    ASSERT_TRUE(big.Save((here / "wxWidgets/icon.bmp").wstring().c_str(), CXIMAGE_FORMAT_BMP));
    CxImage small;
    small.Create(10, 6, 24);
    ASSERT_TRUE(small.Save((m_program / "wxWidgets/icon.bmp").wstring().c_str(), CXIMAGE_FORMAT_BMP));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(here);
    const char* layout = R"(<?xml version="1.0"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ICON_PANEL">
    <object class="wxIconicButton" name="ICON_BUTTON"><Bitmap>icon.bmp</Bitmap><label>Go</label></object>
  </object>
</resource>)";
    const std::filesystem::path file = m_root / "icon.xrc";
    {
        // The stream is a temporary that closes at the end of the statement, so the layout is
        // wholly on disk before it is loaded.
        std::ofstream(file) << layout;
    }
    ASSERT_TRUE(wxXmlResource::Get()->Load(file.string()));
    wxPanel* panel = wxXmlResource::Get()->LoadPanel(m_frame, "ICON_PANEL");
    // The current folder belongs to the whole process, so it is put back as soon as the panel is
    // loaded, ahead of the checks on it.
    std::filesystem::current_path(before);
    ASSERT_NE(panel, nullptr);
    auto* button = wxDynamicCast(panel->FindWindow(XRCID("ICON_BUTTON")), wxIconicButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetBitmap().GetSize(), wxSize(10, 6));
    // The resource store is shared by the process; without this the layout would stay registered
    // for later tests.
    wxXmlResource::Get()->Unload(file.string());
}
} // namespace
