// The toolbar window on a collection: its layout and every control the window looks up, the
// buttons' states after UpdateButtons, the capture buttons starting their commands, collapse
// and expand and the two looks across a restart, the tool tips with the hot keys, the caption
// button and its glyph, the window button's picture in each mode, the disabled buttons' grey
// icons, the background's gradient, and screenshots of the window as a person sees it.
#include "TestPaths.h"
#include "ui/window/SnapcrestToolBar.h"
#include "ui/window/VarnelPreview.h"
#include "ui/window/VarnelThumbnails.h"

#include "ui/controls/BitmapDropDownControl.h"
#include "ui/controls/CaptureDropDownControls.h"
#include "ui/controls/IconicButton.h"
#include "ui/controls/PanelToolBar.h"

#include "tests/ui/ToolBarWorld.h"

#include "framework/ProgramInfo.h"

#include "platform/win32/display/VisualStyles.h"

#include <filesystem>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/stattext.h>

namespace
{
using snaptest::ToolBarWorld;

// The fixture adds window helpers to ToolBarWorld, which supplies the application (m_app), the
// options (m_options) and the image collection. The tests follow one order: set the options or
// fill the collection, call Make, then ShowAndWait where painting or input matters. Options that
// decide the start-up look have to be stored before Make, as the collapse and look tests show.
class ToolBar : public ToolBarWorld
{
protected:
    // Only constructs and places the window; showing it is left to the test. The position leaves
    // the screen's top left corner free, which is where ShotOf parks the pointer. A test that
    // makes several windows in a row deletes each one before the next.
    wxSnapcrestToolBar* Make()
    {
        auto* window = new wxSnapcrestToolBar(*m_app, Collection());
        window->Move(20, 20);
        return window;
    }
    // XRCID hands out a fresh id for a name it has never seen, so a misspelt name gives a null
    // pointer here and no error. Callers that dereference the result depend on the control being
    // in the layout.
    static wxWindow* Find(wxWindow* window, const char* name) { return window->FindWindow(XRCID(name)); }
    // A missing control counts as disabled, so EXPECT_FALSE on this alone does not prove that the
    // control exists; the layout test below does that.
    static bool Enabled(wxWindow* window, const char* name)
    {
        wxWindow* found = Find(window, name);
        return found && found->IsEnabled();
    }
    // The "(none)" text keeps a missing control apart from one with an empty label, which is what
    // the count shows on an empty collection.
    static wxString Label(wxWindow* window, const char* name)
    {
        wxWindow* found = Find(window, name);
        return found ? found->GetLabel() : wxString("(none)");
    }
    // What the screen shows of window's client rectangle part (the pointer moved away first),
    // saved as the screenshot name.
    static CxImage ShotOf(wxWindow* window, const wxRect& part, const std::string& name)
    {
        // A pointer resting on a button could give it a hover look. Once it is moved away, the
        // pump gives the window time to repaint and Update flushes what is still pending, so the
        // shot shows the settled state.
        wxUIActionSimulator().MouseMove(0, 0);
        Pump(300);
        window->Update();
        const wxPoint at = window->ClientToScreen(part.GetPosition());
        EXPECT_TRUE(
            snaptest::SaveRootScreenshot(name, snaptest::ScreenPart(at.x, at.y, part.width, part.height)));
        // The picture is read back from the saved PNG, so the tests judge the same file a person
        // can open. Both checks are non-fatal: after a failed save or load the test is already
        // marked failed, but the caller still gets an image, possibly an empty one.
        CxImage shot;
        const std::string file = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots/" + name + ".png";
        EXPECT_TRUE(shot.Load(std::filesystem::path(file).wstring().c_str(), CXIMAGE_FORMAT_PNG)) << file;
        return shot;
    }
    static bool SamePixels(const CxImage& a, const CxImage& b)
    {
        // Without the IsValid check two failed shots, both of size zero, would pass as equal.
        if (!a.IsValid() || a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
            return false;
        for (long y = 0; y < long(a.GetHeight()); ++y)
            for (long x = 0; x < long(a.GetWidth()); ++x)
            {
                // Only the three colour channels are compared; the false argument leaves alpha out
                // of the lookup.
                const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
                if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue)
                    return false;
            }
        return true;
    }
};

TEST_F(ToolBar, LayoutHasEveryControlTheWindowLooksUp)
{
    wxSnapcrestToolBar* window = Make();
    ASSERT_TRUE(window->IsLoaded());
    // Pairs each control's name in the layout with the class it must have. IsKindOf also accepts
    // derived classes, so an entry gives the least a control has to be, and the wxWindow entries
    // ask for little more than existence.
    const struct
    {
        const char* name;
        wxClassInfo* kind;
    } controls[] = {
        {"ID_TOOLBAR", wxCLASSINFO(wxPanelToolBar)},
        {"ID_FULLSCREEN", wxCLASSINFO(wxFullScreenBitmapDropDownControl)},
        {"ID_WINDOW", wxCLASSINFO(wxWindowCaptureDropDownControl)},
        {"ID_RECTANGLE", wxCLASSINFO(wxRectangleCaptureDropDownControl)},
        {"ID_COLOR", wxCLASSINFO(wxColorCaptureDropDownControl)},
        {"ID_RULER", wxCLASSINFO(wxBitmapDropDownControl)},
        {"ID_TEXT", wxCLASSINFO(wxBitmapDropDownControl)},
        {"ID_RESIZE", wxCLASSINFO(wxBitmapDropDownControl)},
        {"wxID_SEPARATOR1", wxCLASSINFO(wxBitmapDropDownControl)},
        {"ID_OPTIONS", wxCLASSINFO(wxBitmapDropDownControl)},
        {"ID_HELP", wxCLASSINFO(wxBitmapDropDownControl)},
        {"ID_BUTTON_SAVE", wxCLASSINFO(wxIconicButton)},
        {"ID_BUTTON_PRINT", wxCLASSINFO(wxIconicButton)},
        {"ID_BUTTON_CREATEPDF", wxCLASSINFO(wxIconicButton)},
        {"ID_BUTTON_EDIT", wxCLASSINFO(wxIconicButton)},
        {"ID_BUTTON_EMAIL", wxCLASSINFO(wxIconicButton)},
        {"ID_BUTTON_DELETE", wxCLASSINFO(wxIconicButton)},
        {"ID_BUTTON_CONVERT_TO_TEXT", wxCLASSINFO(wxIconicButton)},
        {"ID_BUTTON_EDIT_TEXT", wxCLASSINFO(wxIconicButton)},
        {"ID_BUTTON_LEFT", wxCLASSINFO(wxButton)},
        {"ID_BUTTON_RIGHT", wxCLASSINFO(wxButton)},
        {"ID_BUTTON_SELECT_CLEAR_ALL", wxCLASSINFO(wxButton)},
        {"ID_BUTTON_EXPAND_IMAGES", wxCLASSINFO(wxButton)},
        {"ID_EDIT_CAPTION_BTN", wxCLASSINFO(wxButton)},
        {"wxID_STATIC_COUNT", wxCLASSINFO(wxStaticText)},
        {"wxID_STATIC_SPACER1", wxCLASSINFO(wxWindow)},
        {"wxID_STATIC_SPACER2", wxCLASSINFO(wxWindow)},
        {"varnel_preview_windows", wxCLASSINFO(wxVarnelPreview)},
        {"varnel_thumbnails_windows", wxCLASSINFO(wxWindow)},
    };
    for (const auto& c : controls)
    {
        wxWindow* found = Find(window, c.name);
        // Fatal, because the next line dereferences the pointer; the kind check after it is not,
        // so one run reports every control of the wrong class.
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_TRUE(found->IsKindOf(c.kind)) << c.name << " is a " << found->GetClassInfo()->GetClassName();
    }
    // The table asks only for a wxWindow under this name, so the C++ cast checks the real class,
    // on which the capture test's static_cast of the film strip depends.
    EXPECT_NE(dynamic_cast<wxVarnelThumbnailsWithBorder*>(Find(window, "varnel_thumbnails_windows")),
              nullptr);
    // Ten tools match the ten table entries from ID_FULLSCREEN to ID_HELP, the separator included.
    EXPECT_EQ(window->GetCaptureToolBar()->GetToolsCount(), 10);
    // These five start one thing and have no modes to choose from, so no arrow may show. The casts
    // rest on the kinds checked in the loop above.
    for (const char* name : {"ID_RULER", "ID_TEXT", "ID_RESIZE", "ID_OPTIONS", "ID_HELP"})
        EXPECT_FALSE(static_cast<wxBitmapDropDownControl*>(Find(window, name))->IsDropDownArrowShown())
            << name;
    EXPECT_EQ(window->GetCaptureToolBar()->GetBackgroundColour(), wxColour(127, 179, 229));
}

TEST_F(ToolBar, ButtonsFollowTheCollection)
{
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    // The controls that need nothing more than one item in the collection. The left and right
    // buttons also depend on the current item's place and text conversion on the number of checked
    // items, so they are checked separately.
    const char* gated[] = {
        "ID_BUTTON_SAVE",          "ID_BUTTON_PRINT",    "ID_BUTTON_CREATEPDF", "ID_BUTTON_EDIT",
        "ID_BUTTON_EMAIL",         "ID_BUTTON_DELETE",   "ID_BUTTON_EDIT_TEXT", "ID_BUTTON_SELECT_CLEAR_ALL",
        "ID_BUTTON_EXPAND_IMAGES", "ID_EDIT_CAPTION_BTN"};
    window->UpdateButtons();
    for (const char* name : gated)
        EXPECT_FALSE(Enabled(window, name)) << "empty: " << name;
    EXPECT_FALSE(Enabled(window, "ID_BUTTON_LEFT"));
    EXPECT_FALSE(Enabled(window, "ID_BUTTON_RIGHT"));
    EXPECT_EQ(Label(window, "wxID_STATIC_COUNT"), "");
    EXPECT_EQ(Label(window, "ID_BUTTON_SELECT_CLEAR_ALL"), "Select All");

    CImageItem* first = AddCapture();
    window->UpdateButtons();
    for (const char* name : gated)
        EXPECT_TRUE(Enabled(window, name)) << "one item: " << name;
    // A single item has no neighbour on either side, so both arrows stay disabled although the
    // collection is no longer empty.
    EXPECT_FALSE(Enabled(window, "ID_BUTTON_LEFT"));
    EXPECT_FALSE(Enabled(window, "ID_BUTTON_RIGHT"));
    // With nothing checked the label counts the current item as "selected"; as soon as an item is
    // checked it counts the checked ones instead.
    EXPECT_EQ(Label(window, "wxID_STATIC_COUNT"), "1 selected");
    Collection().SetItemState(first, 1);
    window->UpdateButtons();
    EXPECT_EQ(Label(window, "wxID_STATIC_COUNT"), "1 checked");
    // The label turns to "Deselect All" when every item is checked, here one of one. Further down,
    // with one of two checked, it is "Select All" again.
    EXPECT_EQ(Label(window, "ID_BUTTON_SELECT_CLEAR_ALL"), "Deselect All");

    CImageItem* second = AddCapture();
    Collection().SetItemState(second, 1);
    window->UpdateButtons();
    // Text conversion takes one capture at a time: two checked items disable it, and unchecking
    // the second brings it back.
    EXPECT_FALSE(Enabled(window, "ID_BUTTON_CONVERT_TO_TEXT")) << "two checked";
    EXPECT_EQ(Label(window, "wxID_STATIC_COUNT"), "2 checked");
    Collection().SetItemState(second, 0);
    window->UpdateButtons();
    EXPECT_TRUE(Enabled(window, "ID_BUTTON_CONVERT_TO_TEXT")) << "one checked again";
    // Being enabled and being shown are separate here: the button is enabled on every machine but
    // visible only where recognition is installed. The comparison with FALSE turns the BOOL into a
    // bool that matches IsShown.
    EXPECT_EQ(Find(window, "ID_BUTTON_CONVERT_TO_TEXT")->IsShown(), IsModiInstalled() != FALSE)
        << "offered only with text recognition";
    EXPECT_EQ(Label(window, "ID_BUTTON_SELECT_CLEAR_ALL"), "Select All");

    AddCapture();
    // With three items the first has only a right neighbour, the middle one has both and the last
    // only a left one, so each row gives the arrows' states for one place.
    const struct
    {
        size_t current;
        bool left, right;
    } places[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& p : places)
    {
        Collection().SetCurrentItem(Collection().GetItems()[p.current]);
        window->UpdateButtons();
        EXPECT_EQ(Enabled(window, "ID_BUTTON_LEFT"), p.left) << p.current;
        EXPECT_EQ(Enabled(window, "ID_BUTTON_RIGHT"), p.right) << p.current;
    }

    // The count follows additions and removals by itself.
    Collection().SetItemState(Collection().GetItems()[2], 1);
    // The first item is still checked from above and the third has just joined it, which makes
    // two. UpdateButtons is deliberately not called here or after the removal.
    EXPECT_EQ(Label(window, "wxID_STATIC_COUNT"), "2 checked");
    Collection().RemoveChecked();
    // Items one and three are gone, and the middle one, never left checked, remains as the current
    // item.
    EXPECT_EQ(Label(window, "wxID_STATIC_COUNT"), "1 selected");
}

// On an empty collection the output buttons show grey, Delete's red cross among them; with a
// capture the cross is red again.
TEST_F(ToolBar, DisabledButtonsShowTheirPictureGrey)
{
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    // Takes a shot of the Delete button and counts its clearly red pixels.
    const auto redPixels = [&](const std::string& name)
    {
        wxWindow* button = Find(window, "ID_BUTTON_DELETE");
        const CxImage shot = ShotOf(button, wxRect(button->GetClientSize()), name);
        int red = 0;
        for (long y = 0; y < long(shot.GetHeight()); ++y)
            for (long x = 0; x < long(shot.GetWidth()); ++x)
            {
                const RGBQUAD c = shot.GetPixelColor(x, y, false);
                // A pixel counts as red when its red value exceeds both green and blue by more
                // than 60: (200, 100, 90) counts, since 200 is above 160 and 150. A grey has three
                // equal values and can never count, whatever its brightness.
                red += c.rgbRed > c.rgbGreen + 60 && c.rgbRed > c.rgbBlue + 60;
            }
        return red;
    };
    window->UpdateButtons();
    // Fatal, since the pixel count below says something about the disabled look only if the button
    // really is disabled.
    ASSERT_FALSE(Enabled(window, "ID_BUTTON_DELETE"));
    EXPECT_EQ(redPixels("toolbar-delete-disabled"), 0) << "disabled: grey";
    AddCapture();
    window->UpdateButtons();
    ASSERT_TRUE(Enabled(window, "ID_BUTTON_DELETE"));
    EXPECT_GT(redPixels("toolbar-delete-enabled"), 20) << "enabled: its red cross";
}

// At start-up the window is made before the collection is read from its file: the count
// follows once the window shows.
TEST_F(ToolBar, CountAfterARestartNamesTheLoadedCaptures)
{
    AddCapture();
    AddCapture();
    // Save returns 0 on success; without the file the second collection would have nothing to
    // load.
    ASSERT_EQ(Collection().Save(), 0);
    // A second collection stands in for the one of a new program run. The window is built on it
    // while it is still empty and Load comes afterwards, the order this test is about.
    CImageCache restarted;
    auto* window = new wxSnapcrestToolBar(*m_app, restarted);
    restarted.Load();
    ASSERT_EQ(restarted.GetItems().size(), 2u);
    ShowAndWait(window);
    // Two captures were loaded but none is checked, so the label names just the current one.
    EXPECT_EQ(Label(window, "wxID_STATIC_COUNT"), "1 selected");
    EXPECT_TRUE(Enabled(window, "ID_BUTTON_SAVE"));
    // The window was built on the local collection, so it has to go before that collection leaves
    // scope at the end of the test.
    delete window;
}

TEST_F(ToolBar, CaptureButtonsStartTheirCommandsAndTheCaptureShows)
{
    // Stored before Make, because the button takes its mode when the window is built.
    SetOption(L"//ToolOptions/HidedSection/RectangleCapture", L"1");
    wxSnapcrestToolBar* window = Make();
    auto* rectangle = static_cast<wxBitmapDropDownControl*>(Find(window, "ID_RECTANGLE"));
    EXPECT_EQ(rectangle->GetCurrentItem(), 1) << "the stored mode";
    ShowAndWait(window);
    const struct
    {
        const char* name;
        CaptureCommand command;
    } buttons[] = {{"ID_FULLSCREEN", CaptureCommand::FullScreen},
                   {"ID_WINDOW", CaptureCommand::Window},
                   {"ID_RECTANGLE", CaptureCommand::Rectangle},
                   {"ID_COLOR", CaptureCommand::Color},
                   {"ID_RESIZE", CaptureCommand::ResizeApplication}};
    // Grows along with the clicks and is compared as a whole each time, so a command sent twice,
    // or a stray one from an earlier button, fails as surely as a missing one.
    std::vector<CaptureCommand> expected;
    for (const auto& b : buttons)
    {
        // A point near the top left lies on the button's picture, well away from the drop-down
        // arrow at its right edge, so the click starts the command and opens no menu.
        Click(Find(window, b.name), wxPoint(6, 6));
        expected.push_back(b.command);
        EXPECT_EQ(m_app->commands, expected) << b.name;
    }
    // The text command is expected only where recognition is installed, so the number of captures
    // made here is five or six.
    if (IsModiInstalled())
    {
        Click(Find(window, "ID_TEXT"), wxPoint(6, 6));
        expected.push_back(CaptureCommand::Text);
        EXPECT_EQ(m_app->commands, expected);
    }
    // Clicking the button's picture must leave the stored mode as it was: still a string, and
    // still "1".
    EXPECT_EQ(m_options->GetValue(L"//ToolOptions/HidedSection/RectangleCapture", false).vt, VT_BSTR);
    EXPECT_EQ(
        std::wstring(_bstr_t(m_options->GetValue(L"//ToolOptions/HidedSection/RectangleCapture", false))),
        L"1");
    // Each command added a capture: the strip shows it and the preview the last one.
    auto* strip = static_cast<wxVarnelThumbnailsWithBorder*>(window->GetFilmStrip());
    ASSERT_NE(strip->GetStrip(), nullptr);
    // One command gives one cell, so the newest capture sits at index size minus one: cell 4 after
    // five commands, cell 5 after six.
    EXPECT_EQ(strip->GetStrip()->GetCells()[expected.size() - 1]->GetItem(), Collection().GetItems().back());
    // The picture's rectangle is asked for only after the preview has had a chance to paint the
    // last capture.
    window->GetPreview()->Update();
    Pump(100);
    EXPECT_FALSE(window->GetPreview()->GetPictureRect().IsEmpty());
    EXPECT_EQ(Label(window, "wxID_STATIC_COUNT"), "1 selected");
}

TEST_F(ToolBar, ModeMenuStoresTheChosenModeBeforeTheCommand)
{
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    auto* windowButton = static_cast<wxBitmapDropDownControl*>(Find(window, "ID_WINDOW"));
    // Only the command and the stored option matter here, so the application is told not to add a
    // capture when the command arrives.
    m_app->addsCapture = false;
    std::wstring stored;
    m_app->commands.clear();
    // An open menu keeps the main thread in its own loop until an entry is chosen, so the keys
    // have to come from another thread. The 600 ms give the click time to open the menu; Down then
    // marks the first entry and Return picks it.
    std::thread keys(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            EXPECT_EQ(std::system("xdotool key Down Return"), 0);
        });
    // Three pixels from the right edge and halfway down is the arrow part, which opens the menu;
    // the picture part would start the command directly.
    Click(windowButton, wxPoint(windowButton->GetSize().x - 3, windowButton->GetSize().y / 2));
    Pump(300);
    // A std::thread must be joined before it is destroyed, or the program terminates.
    keys.join();
    Pump(200);
    EXPECT_EQ(m_app->commands, std::vector<CaptureCommand>{CaptureCommand::Window});
    EXPECT_EQ(
        std::wstring(_bstr_t(m_options->GetValue(L"//ToolOptions/HidedSection/CaptureScrollWindow", false))),
        L"1")
        << "the scrolling capture is the first entry";
}

TEST_F(ToolBar, CollapseAndLookSurviveARestart)
{
    // The options hold strings: "1" in the first means expanded, while "1" in the second means the
    // small buttons and "0" the large ones.
    const struct
    {
        const wchar_t* expandState;
        const wchar_t* buttons;
        bool expanded, large;
    } starts[] = {{L"0", L"0", false, true}, {L"1", L"1", true, false}, {L"1", L"0", true, true}};
    for (const auto& s : starts)
    {
        SetOption(L"//ToolOptions/HidedSection/ExpandCollapseState", s.expandState);
        SetOption(L"//ToolOptions/ProgramOptions/ToolbarButtons", s.buttons);
        wxSnapcrestToolBar* window = Make();
        ShowAndWait(window);
        EXPECT_EQ(window->IsExpanded(), s.expanded);
        EXPECT_EQ(window->IsLargeLook(), s.large);
        EXPECT_EQ(window->GetPreview()->IsShown(), s.expanded) << "collapsed: the capture tool bar only";
        EXPECT_TRUE(window->GetCaptureToolBar()->IsShown());
        auto* full = static_cast<wxBitmapDropDownControl*>(Find(window, "ID_FULLSCREEN"));
        EXPECT_EQ(full->m_imageWidth, s.large ? 74 : 36);
        EXPECT_EQ(full->m_imageHeight, s.large ? 48 : 24);
        EXPECT_EQ(full->m_showLabel, s.large);
        // In the large look a tool is 20 pixels higher than its 48 pixel picture, and this is also
        // the look that shows labels. In the small look the tool is exactly as big as the picture.
        EXPECT_EQ(window->GetCaptureToolBar()->GetToolBitmapSize(),
                  s.large ? wxSize(74, 68) : wxSize(36, 24));
        if (!s.large)
        {
            // Only the second start gets here. The preview shrinks by the factor 1.2, so 390 by
            // 174 becomes 325 by 145.
            EXPECT_EQ(window->GetPreview()->GetSize(), wxSize(int(390 / 1.2), int(174 / 1.2)));
        }
        delete window;
    }

    // The caption button switches; closing stores the state and saves the options file.
    SetOption(L"//ToolOptions/HidedSection/ExpandCollapseState", L"1");
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    wxCaptionButtonHost* caption = window->GetCaptionButtons();
    ASSERT_NE(caption, nullptr);
    const wxRect button = caption->GetButtonRect(0);
    // Coordinates are relative to the host window, so the button's own offset is added to half its
    // size to hit the centre.
    Click(caption, button.GetPosition() + wxPoint(button.width / 2, button.height / 2));
    EXPECT_FALSE(window->IsExpanded());
    EXPECT_FALSE(window->GetPreview()->IsShown());
    EXPECT_EQ(caption->GetButton(0).toggled, 1);
    window->Close();
    Pump(100);
    EXPECT_FALSE(window->IsShown()) << "closing hides the window";
    // Closing has only hidden the window, so the pointer is still valid and the test has to delete
    // it.
    delete window;
    // The options are started afresh, so the collapsed state read below has to come from what
    // closing saved, not from the "1" set before the click.
    StartOptions();
    window = Make();
    EXPECT_FALSE(window->IsExpanded()) << "a new start reads the saved state";
    // The button option was last set to "0" in the third start above, which means large.
    EXPECT_TRUE(window->IsLargeLook());
}

// Switching the look (the options dialog's button-size change) or collapsing afterwards gives
// the window the size of one made in that look: nothing of the other look's size stays behind
// as an empty band under the film strip.
TEST_F(ToolBar, ALookSwitchedLaterFitsLikeOneMadeInIt)
{
    // Gives the reference size: the client size of a window that was built in the wanted look and
    // never switched.
    auto sizeMadeIn = [&](bool large, bool expanded)
    {
        SetOption(L"//ToolOptions/HidedSection/ExpandCollapseState", expanded ? L"1" : L"0");
        SetOption(L"//ToolOptions/ProgramOptions/ToolbarButtons", large ? L"0" : L"1");
        wxSnapcrestToolBar* window = Make();
        ShowAndWait(window);
        const wxSize size = window->GetClientSize();
        delete window;
        return size;
    };
    // Indexed as made[large][expanded], with false as 0 and true as 1; the loop below uses its
    // bool directly as the first index.
    const wxSize made[2][2] = {{sizeMadeIn(false, false), sizeMadeIn(false, true)},
                               {sizeMadeIn(true, false), sizeMadeIn(true, true)}};
    EXPECT_LT(made[0][1].y, made[1][1].y) << "small buttons make a lower window";
    // Sends the expand command straight to the window instead of clicking the caption button, so
    // the test depends only on the handling of the command. ProcessEvent returns after the handler
    // has run.
    auto toggle = [](wxSnapcrestToolBar* window)
    {
        wxCommandEvent expand(wxEVT_TOOLBAR_EXPAND, 0);
        window->GetEventHandler()->ProcessEvent(expand);
    };
    for (const bool large : {false, true})
    {
        SCOPED_TRACE(large ? "switched to large buttons" : "switched to small buttons");
        SetOption(L"//ToolOptions/HidedSection/ExpandCollapseState", L"1");
        // The window starts in the opposite look on purpose: for large the option is "1", which
        // means small. Otherwise ApplyButtonsLook would have nothing to switch and the comparison
        // would prove nothing.
        SetOption(L"//ToolOptions/ProgramOptions/ToolbarButtons", large ? L"1" : L"0");
        wxSnapcrestToolBar* window = Make();
        ShowAndWait(window);
        window->ApplyButtonsLook(large);
        Pump(100);
        EXPECT_EQ(window->GetClientSize(), made[large][1]);
        const wxRect strip = window->GetFilmStrip()->GetRect();
        EXPECT_LE(window->GetClientSize().y - strip.GetBottom(), 12) << "no empty band under the film strip";
        // Collapsing and expanding after the switch shows that the window has not kept a size
        // remembered from the look it was made in.
        toggle(window);
        Pump(100);
        EXPECT_EQ(window->GetClientSize(), made[large][0]) << "collapsed";
        toggle(window);
        Pump(100);
        EXPECT_EQ(window->GetClientSize(), made[large][1]) << "expanded again";
        delete window;
    }
}

// Records the errors and warnings logged while it is the active target.
class ErrorLog : public wxLog
{
public:
    ErrorLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~ErrorLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> messages;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        // wxWidgets numbers its levels from the most severe upwards, so "at most wxLOG_Warning"
        // takes in fatal errors, errors and warnings and drops plain messages. The base class is
        // not called, so nothing is displayed meanwhile.
        if (level <= wxLOG_Warning)
            messages.push_back(message);
    }

private:
    wxLog* m_previous;
};

TEST_F(ToolBar, ALayoutFileGoneSinceAnEarlierWindowIsNoError)
{
    // Installed before the first window is made, so complaints from either window are recorded.
    ErrorLog log;
    wxSnapcrestToolBar* first = Make();
    ASSERT_TRUE(first->IsLoaded());
    first->Destroy();
    // Destroy may put off the deletion of a top-level window until the event loop is idle, so the
    // loop has to run before the folder is moved.
    Pump(50);
    const std::filesystem::path moved = m_root / "moved";
    // The rename takes away the path the first window used, and the environment variable names the
    // new place for the second one.
    std::filesystem::rename(m_program, moved);
    setenv("SNAPCREST_PROGRAM_DIR", moved.c_str(), 1);
    EXPECT_TRUE(Make()->IsLoaded());
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();
}

TEST_F(ToolBar, CaptionButtonSendsOnlyACompletedClick)
{
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    wxCaptionButtonHost* caption = window->GetCaptionButtons();
    ASSERT_NE(caption, nullptr);
    const bool before = window->IsExpanded();
    const wxRect button = caption->GetButtonRect(0);
    wxUIActionSimulator input;
    // Press, move and release are sent singly with a pump after each, so the button's state can be
    // checked between them; Click would do it all in one go.
    input.MouseMove(caption->ClientToScreen(button.GetPosition() + wxPoint(3, 3)));
    Pump(50);
    input.MouseDown();
    Pump(50);
    EXPECT_TRUE(caption->IsTracking());
    EXPECT_EQ(caption->GetButton(0).pressed, 1);
    // Still inside the toolbar window but off the caption button, with the mouse button held down.
    input.MouseMove(window->ClientToScreen(wxPoint(10, 10)));
    Pump(50);
    EXPECT_EQ(caption->GetButton(0).pressed, 0) << "the pushed look follows the pointer";
    input.MouseUp();
    Pump(150);
    EXPECT_EQ(window->IsExpanded(), before) << "released outside: no command";
    EXPECT_EQ(caption->GetButton(0).toggled, 0);
    // Each completed click toggles once, so two of them must end where the test began. This also
    // shows that the abandoned press left no tracking behind.
    for (int i = 0; i < 2; ++i)
        Click(caption, button.GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(window->IsExpanded(), before) << "two clicks: back";
    EXPECT_EQ(caption->GetButton(0).toggled, 0) << "and the picture upright again";
}

// The caption button shows its picture's glyph, a triangle pointing down: with visual styles
// on the theme's button, without them flattened dark on a classic one; never one dark square.
TEST_F(ToolBar, CaptionButtonShowsItsGlyphWithAndWithoutVisualStyles)
{
    const struct
    {
        DWORD styles;
        const char* name;
    } looks[] = {
        {STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT, "caption-button-themed"},
        {0, "caption-button-classic"}};
    for (const auto& look : looks)
    {
        SCOPED_TRACE(look.name);
        // The setting holds for the whole process, so it is made before the window is built and
        // put back to the full set after the loop for the tests that follow.
        SetThemeAppProperties(look.styles);
        wxSnapcrestToolBar* window = Make();
        ShowAndWait(window);
        wxCaptionButtonHost* caption = window->GetCaptionButtons();
        ASSERT_NE(caption, nullptr);
        const CxImage shot = ShotOf(caption, caption->GetButtonRect(0), look.name);
        // The dark pixels, row by row from the top (the image kit's rows count from the bottom).
        std::vector<int> rows;
        int dark = 0;
        for (long y = long(shot.GetHeight()) - 1; y >= 0; --y)
        {
            int inRow = 0;
            for (long x = 0; x < long(shot.GetWidth()); ++x)
            {
                const RGBQUAD c = shot.GetPixelColor(x, y, false);
                // The blue limit is the highest, so a dark bluish tone such as (90, 100, 130)
                // still counts as dark while (90, 100, 150) does not.
                inRow += c.rgbRed < 100 && c.rgbGreen < 110 && c.rgbBlue < 140;
            }
            // Rows without dark pixels are left out, so the first and last entries are the glyph's
            // own top and bottom rows.
            if (inRow > 0)
                rows.push_back(inRow);
            dark += inRow;
        }
        // The glyph's rows are 11, 9, 7, 5, 3 and 1 pixels wide.
        EXPECT_GE(dark, 30);
        // The rows add up to 11 + 9 + 7 + 5 + 3 + 1 = 36, and the two limits allow six pixels
        // either way. A button that was dark all over would go far beyond them.
        EXPECT_LE(dark, 42) << "more than the glyph is dark";
        ASSERT_FALSE(rows.empty());
        // A triangle pointing up would reverse the two numbers and a plain square would make them
        // equal, so both fail here.
        EXPECT_GT(rows.front(), rows.back()) << "wide at the top, a point at the bottom";
        // The old window has to be off the screen before the next one is photographed in the same
        // place.
        delete window;
        Pump(100);
    }
    SetThemeAppProperties(STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT);
}

// The window button shows a picture in each of its modes: the scrolling window's in mode 1, the
// window's in mode 0 and in the text mode (2).
TEST_F(ToolBar, WindowButtonShowsAPictureInEveryMode)
{
    std::vector<CxImage> shots;
    // The modes run in ascending order, so shots[n] holds the picture of mode n.
    for (const wchar_t* mode : {L"0", L"1", L"2"})
    {
        SetOption(L"//ToolOptions/HidedSection/CaptureScrollWindow", mode);
        wxSnapcrestToolBar* window = Make();
        ShowAndWait(window);
        wxWindow* button = Find(window, "ID_WINDOW");
        ASSERT_NE(button, nullptr);
        shots.push_back(ShotOf(button, wxRect(button->GetClientSize()),
                               "toolbar-window-button-mode-" + std::string(1, char(mode[0]))));
        delete window;
        Pump(100);
    }
    EXPECT_TRUE(SamePixels(shots[2], shots[0])) << "the text mode shows the window's picture";
    EXPECT_FALSE(SamePixels(shots[1], shots[0])) << "the scrolling mode shows its own";
}

TEST_F(ToolBar, ToolTipsCarryTheHotKeys)
{
    // Set before Make, so the texts are there when the window is built. Item 32777 is left out on
    // purpose to test the fallback, and the key name itself is translated too.
    m_app->translations.texts = {{L"ToolTips32771", L"Full screen ({1})"},
                                 {L"ToolTips32773", L"Rectangle ({1})"},
                                 {L"ToolTips32772", L"Window ({1})"},
                                 {L"ToolTips32776", L"Options"},
                                 {L"ToolTips_ID_RULER", L"Rulers ({1})"},
                                 {L"ToolTips_ID_BUTTON_SAVE", L"Save them"},
                                 {L"PrnScr", L"Druck"}};
    wxSnapcrestToolBar* window = Make();
    auto tip = [window](const char* name)
    { return static_cast<wxBitmapDropDownControl*>(Find(window, name))->GetToolTipText(); };
    // The keys named in the application's language.
    EXPECT_EQ(tip("ID_FULLSCREEN"), "Full screen (Druck)");
    EXPECT_EQ(tip("ID_RECTANGLE"), "Rectangle (Ctrl + Druck)");
    EXPECT_EQ(tip("ID_WINDOW"), "Window (Alt + Druck)");
    EXPECT_EQ(tip("ID_OPTIONS"), "Options") << "a text without {1} is used unchanged";
    EXPECT_EQ(tip("ID_RULER"), "Rulers ({1})") << "the ruler's tip never carries a hot key";
    EXPECT_EQ(tip("ID_HELP"), "ToolTips32777") << "no translation: the item itself";
    EXPECT_EQ(static_cast<wxIconicButton*>(Find(window, "ID_BUTTON_SAVE"))->GetToolTipText(), "Save them");

    // A window mode of 2 takes the text capture's key; an unknown mode none.
    SetOption(L"//ToolOptions/HidedSection/CaptureScrollWindow", L"2");
    // The same window answers differently after the option changes, so GetHotKeyText has to read
    // the mode on each call and not keep the one from construction.
    EXPECT_EQ(window->GetHotKeyText(32772), L"Ctrl + Shift + X");
    SetOption(L"//ToolOptions/HidedSection/CaptureScrollWindow", L"7");
    EXPECT_TRUE(window->GetHotKeyText(32772).IsEmpty());
}

TEST_F(ToolBar, GradientRowsRunFromTheTopColourToTheBottomOne)
{
    {
        wxBitmap bitmap(3, 5, 24);
        wxMemoryDC dc(bitmap);
        GradientFill(dc, wxRect(0, 0, 3, 5), RGB(0, 100, 200), RGB(250, 0, 50));
        // The bitmap must be released from the device context before it is converted, since
        // wxWidgets does not allow reading one that is still selected.
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        for (int y = 0; y < 5; ++y)
        {
            // The step is y / height, not y / (height - 1), so the bottom colour is approached but
            // not reached: red runs 0, 50, 100, 150, 200 and never gets to 250. The expected
            // values are cut to int, not rounded.
            const double t = y / 5.0;
            EXPECT_EQ(image.GetRed(1, y), int(0 * (1 - t) + 250 * t)) << y;
            EXPECT_EQ(image.GetGreen(1, y), int(100 * (1 - t) + 0 * t)) << y;
            EXPECT_EQ(image.GetBlue(1, y), int(200 * (1 - t) + 50 * t)) << y;
        }
        // The smallest case: in a single row t is 0, so the row has exactly the top colour, and
        // dividing by the height stays possible.
        wxBitmap one(2, 1, 24);
        wxMemoryDC dc1(one);
        GradientFill(dc1, wxRect(0, 0, 2, 1), RGB(10, 20, 30), RGB(250, 250, 250));
        dc1.SelectObject(wxNullBitmap);
        const wxImage row = one.ConvertToImage();
        EXPECT_EQ(wxColour(row.GetRed(0, 0), row.GetGreen(0, 0), row.GetBlue(0, 0)), wxColour(10, 20, 30));
    }
}

TEST_F(ToolBar, Screenshots)
{
    // Three captures of different width and colour, so they can be told apart in the film strip:
    // the third, for example, is 460 wide and RGB(160, 70, 190).
    for (int i = 0; i < 3; ++i)
        AddCapture(300 + 80 * i, 200, RGB(60 * i + 40, 150 - 40 * i, 90 + 50 * i))
            ->SetDescription((L"Capture " + std::to_wstring(i + 1)).c_str());
    // One checked item makes the pictures show a checked capture beside unchecked ones.
    Collection().SetItemState(Collection().GetItems()[0], 1);
    // All four combinations of expanded or collapsed with large or small buttons. No pixels are
    // compared here; the pictures are for a person to look at.
    const struct
    {
        const wchar_t* expandState;
        const wchar_t* buttons;
        const char* name;
    } looks[] = {{L"1", L"0", "toolbar-expanded-large"},
                 {L"1", L"1", "toolbar-expanded-compact"},
                 {L"0", L"0", "toolbar-collapsed-large"},
                 {L"0", L"1", "toolbar-collapsed-compact"}};
    for (const auto& look : looks)
    {
        SetOption(L"//ToolOptions/HidedSection/ExpandCollapseState", look.expandState);
        SetOption(L"//ToolOptions/ProgramOptions/ToolbarButtons", look.buttons);
        wxSnapcrestToolBar* window = Make();
        ShowAndWait(window);
        window->Update();
        Screenshot(window, look.name);
        delete window;
        Pump(100);
    }
}
} // namespace
