// The options dialog's image-capture page as a person uses it: the shipped layouts through
// the program's handlers, over the shipped options, checked against the attribute texts the
// page writes.
#include "TestPaths.h"
#include "ui/controls/BorderLinesCombo.h"
#include "ui/controls/ColorCapturePanel.h"
#include "ui/controls/ColourPicker.h"
#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/ImageCapturePanel.h"
#include "ui/controls/KeyboardShortcutsPanel.h"
#include "ui/controls/OptionBinding.h"
#include "ui/controls/OptionsDlg.h"

#include "platform/msxml/XmlDom.h"
#include "platform/win32/display/MessageBox.h"

#include "tests/ui/ToolBarWorld.h"

#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>

// Xlib last: its names would shadow the program's.
#include "tests/support/BellWatch.h"

namespace
{
// GTK draws the combos' arrows from the system's icon theme; the test's private data
// folders hold none.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

using snaptest::ToolBarWorld;
using Entries = std::vector<std::wstring>;

// The fixture gives a test its own copy of the dialog's layouts in the test's program folder and a
// plain frame for pages tried without the dialog. Tests drive controls by their layout names, then
// compare either the options in memory (Stored, Value) or the saved file (FileValue).
class OptionsPages : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        // The base comes first: the lines below copy into m_program and make windows, so the
        // program folder and the toolkit have to be ready.
        ToolBarWorld::SetUp();
        // wx's complaints go to standard error, never to a box.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // rfind with position 0 can match only at the start of the name, so this takes the files
        // whose names begin with "Options" and leaves the other layouts alone. Copies already in
        // place are overwritten, so a test reads the layouts as they stand in the resource folder.
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(SNAP_RESOURCE_DIR) / "wxWidgets"))
            if (entry.path().filename().string().rfind("Options", 0) == 0)
                std::filesystem::copy_file(entry.path(), m_program / "wxWidgets" / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
        // A frame for the tests that try a page alone. MakePage hangs the page into its sizer, so
        // the sizer has to be there first.
        m_frame = new wxFrame(nullptr, wxID_ANY, wxT("options page"), wxPoint(30, 30), wxSize(560, 420));
        m_frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    }

    // Unload drops one loaded entry per call and returns false when none is left for the path, so
    // the loop also clears a layout that was loaded more than once. Without it the global resource
    // object would carry this test's layouts into the next test.
    void TearDown() override
    {
        // The handler set by AnswerBoxes captures this fixture, so it has to go before the fixture
        // does.
        snap::SetMessageBoxHandler(nullptr);
        // The layouts of this test's program folder go with it.
        for (const auto& entry : std::filesystem::directory_iterator(m_program / "wxWidgets"))
            while (wxXmlResource::Get()->Unload(entry.path().string()))
            {
            }
        // The base is torn down last, because the loop above still lists the files in m_program.
        ToolBarWorld::TearDown();
    }

    // The page reads the options while it is made and shown, so a test stores its values before
    // calling this. The frame owns the page; the caller must not delete it.
    wxImageCapturePanel* MakePage()
    {
        auto* page = new wxImageCapturePanel(m_frame, wxID_ANY);
        m_frame->GetSizer()->Add(page, 1, wxEXPAND);
        m_frame->Layout();
        // The page has to be on screen before its controls are used or photographed, so this waits
        // for the frame to show.
        ShowAndWait(m_frame);
        return page;
    }

    // XRCID turns the layout's name into the window's number. The result is null when the name is
    // missing or belongs to a control of another class; the tests dereference it directly, so a
    // renamed control ends in a crash rather than a failed comparison.
    static wxDinamicComboBox* Combo(wxWindow* panel, const char* name)
    {
        return dynamic_cast<wxDinamicComboBox*>(panel->FindWindow(XRCID(name)));
    }

    static wxCheckBox* Check(wxWindow* panel, const char* name)
    {
        return dynamic_cast<wxCheckBox*>(panel->FindWindow(XRCID(name)));
    }

    // Reads the options held in memory. It shows what a page's Save put there, whether or not a
    // file was written; use FileValue for the file.
    std::wstring Stored(int profile, const wchar_t* option)
    {
        return snap::ReadValueText(m_options, snap::CaptureProfilePath(profile, option));
    }

    // Changes the options in memory under the profile's path. A page that is already filled does
    // not follow until it is loaded again, and a test that needs the value on disk calls
    // m_options->Save() itself.
    void Store(int profile, const wchar_t* option, const wchar_t* value)
    {
        SetOption(snap::CaptureProfilePath(profile, option).c_str(), value);
    }

    // What GTK does when the user picks an entry of the list.
    static void UserPicks(wxComboBox* combo, const wxString& text)
    {
        // The second argument asks for a case-sensitive match, so a text that differs from the
        // list only in case counts as missing.
        const int index = combo->FindString(text, true);
        // ASSERT leaves only this helper, not the calling test: a missing text is reported and the
        // test goes on with the selection unchanged.
        ASSERT_NE(index, wxNOT_FOUND) << text;
        // The qualified name calls wx's own SetSelection and passes by any override in a derived
        // combo, as a pick made inside GTK would. It sends no event, which is why one is built by
        // hand below.
        combo->wxComboBox::SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetInt(index);
        event.SetString(text);
        event.SetEventObject(combo);
        // ProcessEvent runs the handlers before it returns; the short pump after it serves
        // whatever they have queued.
        combo->GetEventHandler()->ProcessEvent(event);
        Pump(20);
    }

    // The value is a weight as the options store it, not a place in the list: 0 is the entry
    // "<None>", -1 the entry "<ByDefault>", 3 a bar of three pixels. FindByValue turns it into the
    // index that Select takes.
    static void UserWeighs(wxBorderLinesCombo* combo, int value)
    {
        combo->Select(combo->FindByValue(value), true);
    }

    // Keeps the order of the list, so a comparison with the result also checks the order of the
    // entries.
    static Entries ListOf(wxComboBox* combo)
    {
        Entries entries;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            entries.push_back(combo->GetString(i).ToStdWstring());
        return entries;
    }

    // Runs script inside the dialog's modal loop; the dialog's result.
    static int RunModal(wxDialog& dialog, std::function<void()> script)
    {
        // ShowModal blocks, so the script is queued first and run by the modal loop itself.
        // Nothing here ends that loop: the script has to press a button that closes the dialog, or
        // ShowModal does not return. The dialog may be captured by reference because it outlives
        // the call.
        wxTheApp->CallAfter(
            [&dialog, script]
            {
                // The queued call can run before the dialog is on screen, so it waits up to ten
                // seconds for that and then a little longer for the layout to settle.
                PumpUntil([&dialog] { return dialog.IsShownOnScreen(); }, 10000);
                Pump(100);
                script();
            });
        return dialog.ShowModal();
    }

    // Answers the program's message boxes without showing them, front to back, and keeps each text
    // in m_boxes. With {IDYES} the first box gets Yes and a second one Cancel, yet both texts are
    // recorded, so a test can tell that there was one box too many. A new call replaces the
    // answers but leaves m_boxes as it is.
    void AnswerBoxes(std::deque<int> answers)
    {
        m_answers = std::move(answers);
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& request)
            {
                m_boxes.push_back(request.text);
                // An unexpected box gets Cancel instead of waiting for a person, so the test runs
                // on and fails on its own checks.
                const int answer = m_answers.empty() ? IDCANCEL : m_answers.front();
                if (!m_answers.empty())
                    m_answers.pop_front();
                return answer;
            });
    }

    std::filesystem::path UserOptionsFile()
    {
        return std::filesystem::path(m_app->GetOptionsFilePath(0).GetString());
    }

    // Binary mode keeps line ends as they are, so two results are equal only if the files are the
    // same byte for byte. A file that cannot be opened gives an empty string.
    static std::string Bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::wstring Value(const wchar_t* path) { return snap::ReadValueText(m_options, path); }

    // The attribute "Value" at path in the user's options file as the dialog saved it.
    std::wstring FileValue(const std::wstring& path)
    {
        // A fresh document is loaded from disk on each call, so the answer cannot come from values
        // that changed in memory and were never saved.
        MSXML2::IXMLDOMDocumentPtr document;
        EXPECT_EQ(MSXML2::CreateDOMDocument(&document), S_OK);
        if (!document->load(_variant_t(UserOptionsFile().wstring().c_str())))
            return L"<no file>";
        const MSXML2::IXMLDOMNodePtr node = document->selectSingleNode((path + L"/@Value").c_str());
        return node ? std::wstring(static_cast<const wchar_t*>(node->Gettext())) : std::wstring(L"<none>");
    }
    std::wstring FileValue(int profile, const wchar_t* option)
    {
        return FileValue(snap::CaptureProfilePath(profile, option));
    }

    // SetSelection sends the notebook's page-change events, which ChangeSelection would not. The
    // dialog depends on them to look up a page at its first selection.
    static void SelectTab(wxOptionsDlg& dialog, int page)
    {
        auto* notebook = dynamic_cast<wxNotebook*>(dialog.FindWindow(XRCID("ID_OPTIONS_NOTEBOOK")));
        ASSERT_NE(notebook, nullptr);
        notebook->SetSelection(size_t(page));
        Pump(100);
    }

    // Like Combo and Check, for a control of any class: null when the name is missing or the
    // control is not a T.
    template <class T> static T* Find(wxWindow& dialog, const char* name)
    {
        return dynamic_cast<T*>(dialog.FindWindow(XRCID(name)));
    }

    wxFrame* m_frame = nullptr;
    // The texts of the boxes answered so far, in order. Nothing clears them but the test, so one
    // that runs several cases empties them between cases.
    std::vector<std::wstring> m_boxes;
    // The answers still to be given; the handler takes them from the front.
    std::deque<int> m_answers;
};

// The default profile's list, in the order shown. It has no "<ByDefault>", since there is no other
// profile to fall back on. The 24-bit entry has to stay last: the GIF test gets its shorter list
// by dropping the final element.
const Entries kDefaultDepths = {L"1 bit per pixel Monochrome", L"8 bits per pixel Grayscale",
                                L"8 bits per pixel Color", L"16 bits per pixel Color",
                                L"24 bits per pixel Color"};

// Profile 0 keeps its shipped values while each other profile gets one changed option. A slot that
// showed a neighbour's profile would therefore differ from its row in at least one control.
TEST_F(OptionsPages, EachSlotShowsItsProfile)
{
    // Stored before the page is made, because the page reads the options when it is filled.
    Store(1, L"TargetType", L"jpg");
    Store(2, L"BorderColor", L"255");
    Store(3, L"ScrollingWindowCapture", L"1");
    wxImageCapturePanel* page = MakePage();
    struct Case
    {
        int slot;
        const wchar_t* type;
        const wchar_t* depth;
        const wchar_t* prefix;
        bool automaticColour;
        // A COLORREF holds red in its lowest byte, so the stored text "255" is pure red, not blue.
        COLORREF colour;
        bool scrolling;
    } cases[] = {
        {0, L"png", L"24 bits per pixel Color", L"Capture", false, 0, false},
        {1, L"jpg", L"<ByDefault>", L"<ByDefault>", true, 0x00FFFFFF, false},
        {2, L"<ByDefault>", L"<ByDefault>", L"<ByDefault>", false, 255, false},
        {3, L"<ByDefault>", L"<ByDefault>", L"<ByDefault>", true, 0x00FFFFFF, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        wxImageCaptureChildPanel* panel = page->GetProfilePanel(c.slot);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetPanelType(), c.slot);
        EXPECT_EQ(Combo(panel, "ID_IMAGE_TYPE_COMBO")->GetValue(), wxString(c.type));
        EXPECT_EQ(Combo(panel, "ID_COLOR_DEPTH_COMBO")->GetValue(), wxString(c.depth));
        EXPECT_EQ(Combo(panel, "ID_NAME_PREFIX_COMBO")->GetValue(), wxString(c.prefix));
        EXPECT_EQ(panel->GetBorderColorPicker()->IsAutomatic(), c.automaticColour);
        // The colour is compared only where one is set by hand: slot 0 with black (0) and slot 2
        // with red (255). Under the automatic setting the picker's colour is not checked.
        if (!c.automaticColour)
        {
            EXPECT_EQ(panel->GetBorderColorPicker()->GetColour(), c.colour);
        }
        EXPECT_EQ(Check(panel, "ID_SCROLLING_CAPTURE_CHECK")->GetValue(), c.scrolling);
        // The default profile has no automatic colour; the others offer the standard settings.
        EXPECT_EQ(panel->GetBorderColorPicker()->automaticText,
                  c.slot == 0 ? std::wstring() : std::wstring(L"Use Standard Settings"));
        EXPECT_EQ(panel->GetBorderColorPicker()->moreColoursText, L"Custom");
    }
    Screenshot(m_frame, "options-image-capture-page");
}

// The layout leaves out the panel's type. The panel must still be made and take type 0, which the
// prefix "Capture" confirms: the other profiles show "<ByDefault>" there.
TEST_F(OptionsPages, APanelWithoutTypeShowsTheDefaultProfile)
{
    // The file lies outside the folder that TearDown goes through, so the test unloads it itself
    // at the end.
    const std::filesystem::path layout = m_root / "typeless.xrc";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // Load reads the file.
    std::ofstream(layout) << "<?xml version=\"1.0\"?>\n"
                             "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n"
                             "<object class=\"wxPanel\" name=\"ID_TYPELESS_HOST\">\n"
                             "<object class=\"wxImageCaptureChildPanel\" name=\"ID_TYPELESS\"/>\n"
                             "</object></resource>\n";
    ASSERT_TRUE(wxXmlResource::Get()->Load(layout.string()));
    // The host is built with the panel inside it, so the panel comes from the layout's handler and
    // not from a constructor call in the test.
    wxPanel* host = wxXmlResource::Get()->LoadPanel(m_frame, wxT("ID_TYPELESS_HOST"));
    ASSERT_NE(host, nullptr);
    auto* panel = dynamic_cast<wxImageCaptureChildPanel*>(host->FindWindow(XRCID("ID_TYPELESS")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetPanelType(), 0);
    EXPECT_EQ(Combo(panel, "ID_NAME_PREFIX_COMBO")->GetValue(), wxT("Capture"));
    wxXmlResource::Get()->Unload(layout.string());
}

// GIF drops the 24-bit entry. A selected depth that is still in the list stays; otherwise the
// selection moves to the last one left. Slot 0 holds 16 bits and keeps it under GIF and PNG alike.
TEST_F(OptionsPages, GifLeavesOutTheDeepColourDepths)
{
    // Sixteen bits is the deepest choice that GIF still offers, so slot 0 shows that such a depth
    // is not disturbed.
    Store(0, L"ColorDepth", L"16");
    wxImageCapturePanel* page = MakePage();
    struct Case
    {
        int slot;
        const wchar_t* type;
        Entries depths;
        const wchar_t* shown;
    } cases[] = {
        {0, L"gif", {kDefaultDepths.begin(), kDefaultDepths.end() - 1}, L"16 bits per pixel Color"},
        {0, L"png", kDefaultDepths, L"16 bits per pixel Color"},
        {1,
         L"gif",
         {L"<ByDefault>", L"1 bit per pixel Monochrome", L"8 bits per pixel Grayscale",
          L"8 bits per pixel Color", L"16 bits per pixel Color"},
         L"16 bits per pixel Color"},
        // Back to a deep type: every depth again, and the one chosen when the page was filled.
        {1,
         L"bmp",
         {L"<ByDefault>", L"1 bit per pixel Monochrome", L"8 bits per pixel Grayscale",
          L"8 bits per pixel Color", L"16 bits per pixel Color", L"24 bits per pixel Color"},
         L"<ByDefault>"},
    };
    // The rows share one page and run in order. The last one depends on the row before it: GIF has
    // moved slot 1 from "<ByDefault>" to 16 bits, and BMP has to bring "<ByDefault>" back.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.slot) + " " + wxString(c.type).utf8_string());
        wxImageCaptureChildPanel* panel = page->GetProfilePanel(c.slot);
        UserPicks(Combo(panel, "ID_IMAGE_TYPE_COMBO"), c.type);
        wxDinamicComboBox* depth = Combo(panel, "ID_COLOR_DEPTH_COMBO");
        EXPECT_EQ(ListOf(depth), c.depths);
        EXPECT_EQ(depth->GetValue(), wxString(c.shown));
    }
}

// A border colour can be chosen only when the weight in effect is not 0. A profile's weight of -1
// takes the default's. For {3, 0, 4} the window's own 0 disables its colour although the default
// is 3; for {0, -1, 4} the window takes the default's 0 and is disabled, while the screen's own 4
// keeps its colour enabled.
TEST_F(OptionsPages, BorderColourFollowsTheWeights)
{
    wxImageCapturePanel* page = MakePage();
    wxImageCaptureChildPanel* standard = page->GetProfilePanel(0);
    wxImageCaptureChildPanel* window = page->GetProfilePanel(1);
    wxImageCaptureChildPanel* screen = page->GetProfilePanel(2);
    struct Case
    {
        int standardWeight, windowWeight, screenWeight;
        bool standardColour, windowColour, screenColour;
    } cases[] = {
        // The shipped weights: the default's "<None>", the others "<ByDefault>".
        {0, -1, -1, false, false, false}, {0, 2, -1, false, true, false}, {1, -1, -1, true, true, true},
        {1, 0, -1, true, false, true},    {3, 0, 4, true, false, true},   {0, 0, 4, false, false, true},
        {0, -1, 4, false, false, true},
    };
    // Each row sets all three weights, so no row depends on what the one before it left.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.standardWeight) + "/" + std::to_string(c.windowWeight) + "/" +
                     std::to_string(c.screenWeight));
        // The others first, so that the default's change is the last one heard.
        UserWeighs(window->GetBorderWeightCombo(), c.windowWeight);
        UserWeighs(screen->GetBorderWeightCombo(), c.screenWeight);
        // The other two pickers must follow this change on their own. In the row {1, -1, -1} both
        // become enabled though their own combos are not touched again.
        UserWeighs(standard->GetBorderWeightCombo(), c.standardWeight);
        EXPECT_EQ(standard->GetBorderColorPicker()->IsEnabled(), c.standardColour);
        EXPECT_EQ(window->GetBorderColorPicker()->IsEnabled(), c.windowColour);
        EXPECT_EQ(screen->GetBorderColorPicker()->IsEnabled(), c.screenColour);
        // The page's own answer must follow the default profile alone, whatever the others have.
        EXPECT_EQ(page->IsDefaultBorderNone(), c.standardWeight == 0);
    }
}

// GTK gives the combo no background of its own: the border combo once showed a black bar
// where its entry stands. The entry's field has the system's window colour, its bar is black.
TEST_F(OptionsPages, TheBorderComboShowsItsEntryOnTheWindowColour)
{
    // A second PNG handler would be a duplicate in wx's global list, so one is added only if no
    // earlier test has done so.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImageCapturePanel* page = MakePage();
    wxBorderLinesCombo* combo = page->GetProfilePanel(0)->GetBorderWeightCombo();
    ASSERT_NE(combo, nullptr);
    // The shipped weight has no bar to look for; three pixels give some black without filling the
    // field.
    UserWeighs(combo, 3);
    Pump(200);
    // Screen coordinates, because the picture is cut out of the whole screen and not drawn by the
    // combo.
    const wxRect r = combo->GetScreenRect();
    ASSERT_TRUE(snaptest::SaveRootScreenshot("options-border-weight",
                                             snaptest::ScreenPart(r.x, r.y, r.width, r.height)));
    wxImage shot(std::string(SNAP_TEST_BINARY_DIR) + "/screenshots/options-border-weight.png",
                 wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(shot.IsOk());
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // A bool adds 0 or 1, so each sum counts the pixels that match exactly; "all" counts those
    // looked at and is advanced by the inner loop.
    int field = 0, black = 0, all = 0;
    // The entry's part, left of the drop button.
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth() - 30; ++x, ++all)
        {
            const wxColour p(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
            field += p == window;
            black += p == *wxBLACK;
        }
    // More than half must be the window colour, and black must be present but under a quarter. In
    // a strip 24 pixels high, a bar of 3 pixels across the full width covers an eighth and passes;
    // a field painted black fails both limits.
    EXPECT_GT(field, all / 2) << "the field's colour";
    EXPECT_GT(black, 0) << "the 3-pixel bar";
    EXPECT_LT(black, all / 4);
}

// Checks the texts that Save writes for controls the test changed and for others it left alone, so
// a page that wrote only the changes correctly, or spoiled an untouched option, is caught. The
// results are read from the options in memory.
TEST_F(OptionsPages, SaveWritesEachControlsText)
{
    wxImageCapturePanel* page = MakePage();
    wxImageCaptureChildPanel* standard = page->GetProfilePanel(0);
    wxImageCaptureChildPanel* screen = page->GetProfilePanel(2);
    UserPicks(Combo(standard, "ID_IMAGE_TYPE_COMBO"), wxT("jpg"));
    UserPicks(Combo(standard, "ID_COLOR_DEPTH_COMBO"), wxT("8 bits per pixel Color"));
    // ChangeValue sends no text event, so Save has to take the prefix from the control itself.
    Combo(standard, "ID_NAME_PREFIX_COMBO")->ChangeValue(wxT("Shot"));
    UserWeighs(standard->GetBorderWeightCombo(), 3);
    // RGB(255, 0, 0) is the number 255, since red is the lowest byte, and the option holds it in
    // decimal as "255".
    standard->GetBorderColorPicker()->SetColour(RGB(255, 0, 0), std::wstring());
    Check(standard, "ID_SCROLLING_CAPTURE_CHECK")->SetValue(true);
    // Only the type is picked here; the depth of 16 expected below is the page's own doing.
    UserPicks(Combo(screen, "ID_IMAGE_TYPE_COMBO"), wxT("gif"));
    page->Save();
    struct Case
    {
        int profile;
        const wchar_t* option;
        const wchar_t* text;
    } cases[] = {
        {0, L"TargetType", L"jpg"},
        {0, L"ColorDepth", L"8"},
        {0, L"FileNameTemplatePrefix", L"Shot"},
        {0, L"TargetFolder", L"<RecentFolder>"},
        {0, L"BorderWeight", L"3"},
        {0, L"BorderColor", L"255"},
        {0, L"ScrollingWindowCapture", L"1"},
        {0, L"TextCapture", L"0"},
        // GIF moved the depth to the last shallow one.
        {2, L"TargetType", L"gif"},
        {2, L"ColorDepth", L"16"},
        // An automatic colour keeps the option's own automatic value.
        {2, L"BorderColor", L"-1"},
        {2, L"BorderWeight", L"-1"},
        {2, L"ScrollingWindowCapture", L"0"},
        {3, L"TargetType", L"<ByDefault>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.profile) + " " + wxString(c.option).utf8_string());
        EXPECT_EQ(Stored(c.profile, c.option), c.text);
    }
}

// Changes several controls of a filled page and then loads it again without saving, as Cancel
// does. Both the look of the controls and what a later Save writes must be back at the stored
// values.
TEST_F(OptionsPages, CancelShowsTheStoredValuesAgain)
{
    Store(1, L"BorderColor", L"255");
    Store(1, L"BorderWeight", L"2");
    wxImageCapturePanel* page = MakePage();
    wxImageCaptureChildPanel* window = page->GetProfilePanel(1);
    UserPicks(Combo(window, "ID_IMAGE_TYPE_COMBO"), wxT("gif"));
    UserWeighs(window->GetBorderWeightCombo(), 5);
    // Both parts of the picker's state are spoiled, the automatic flag and the colour, since
    // loading has to put back each of them.
    window->GetBorderColorPicker()->SetAutomatic(true);
    window->GetBorderColorPicker()->SetColour(0, std::wstring());
    Check(window, "ID_SCROLLING_CAPTURE_CHECK")->SetValue(true);
    page->Load(false);
    EXPECT_EQ(Combo(window, "ID_IMAGE_TYPE_COMBO")->GetValue(), wxT("<ByDefault>"));
    // Six are "<ByDefault>" and the five depths. GIF had cut the list to five, so this shows that
    // the list was rebuilt and not just the type's text.
    EXPECT_EQ(ListOf(Combo(window, "ID_COLOR_DEPTH_COMBO")).size(), 6u);
    EXPECT_EQ(window->GetBorderWeightCombo()->GetSelection(), window->GetBorderWeightCombo()->FindByValue(2));
    // Red again, not the automatic colour chosen before Cancel.
    EXPECT_FALSE(window->GetBorderColorPicker()->IsAutomatic());
    EXPECT_EQ(window->GetBorderColorPicker()->GetColour(), COLORREF(255));
    EXPECT_FALSE(Check(window, "ID_SCROLLING_CAPTURE_CHECK")->GetValue());
    // Saving after the reload shows that no abandoned value is still kept behind the controls: it
    // would now reach the options.
    page->Save();
    EXPECT_EQ(Stored(1, L"BorderColor"), L"255");
    EXPECT_EQ(Stored(1, L"TargetType"), L"<ByDefault>");
}

TEST_F(OptionsPages, ReloadReadsStoredTextsAsThemselves)
{
    wxImageCapturePanel* page = MakePage();
    wxImageCaptureChildPanel* standard = page->GetProfilePanel(0);
    struct Case
    {
        const wchar_t* folder;
        const wchar_t* type;
        const wchar_t* weight;
        // The length of the depth list that goes with the type: four for GIF, which has no 24-bit
        // entry, and five for the others.
        size_t depths;
    } cases[] = {
        {L"/srv/shots/", L"gif", L"2", 4},
        {L"<RecentFolder>", L"png", L"0", 5},
        {L"/home/someone/Pictures/", L"tif", L"5", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.folder).utf8_string());
        // As the defaults do after a restore, the options change under the page.
        Store(0, L"TargetFolder", c.folder);
        Store(0, L"TargetType", c.type);
        Store(0, L"BorderWeight", c.weight);
        // The page was filled before the options changed, so it shows them only after this call.
        page->Load(true);
        Pump(100);
        EXPECT_EQ(Combo(standard, "ID_TARGET_FOLDER_COMBO")->GetValue(), wxString(c.folder));
        EXPECT_EQ(Combo(standard, "ID_IMAGE_TYPE_COMBO")->GetValue(), wxString(c.type));
        EXPECT_EQ(ListOf(Combo(standard, "ID_COLOR_DEPTH_COMBO")).size(), c.depths);
        // The stored text is a weight, not a position, so the expected index is looked up by
        // value; "5" need not be the fifth entry.
        EXPECT_EQ(standard->GetBorderWeightCombo()->GetSelection(),
                  standard->GetBorderWeightCombo()->FindByValue(std::stoi(c.weight)));
        // Saving what was just loaded must give back the same texts. A folder the list may not
        // offer, such as "/srv/shots/", has to survive this, and "<RecentFolder>" must not be
        // replaced by a real path.
        page->Save();
        EXPECT_EQ(Stored(0, L"TargetFolder"), c.folder);
        EXPECT_EQ(Stored(0, L"TargetType"), c.type);
        EXPECT_EQ(Stored(0, L"BorderWeight"), c.weight);
    }
}

// One row per control of the general page: what it shows of the stored value, and what OK
// writes after the user's change.
struct GeneralRow
{
    // The control's name in the layout, either a radio button or a check box; ChangeRow and
    // RowShown tell the two apart.
    const char* control;
    const wchar_t* path;
    const wchar_t* stored;
    // The state before the user's change. After OK each control shows the opposite, and the third
    // showing of the OK and Cancel test relies on that.
    bool shownChecked;
    const wchar_t* saved;
};
// Shown and stored do not always agree in sense. The large buttons' radio is checked for "0", and
// choosing small ones writes "1". ReduceImageSizeDlg at "1" shows an empty box, and checking that
// box writes "0".
const GeneralRow kGeneralRows[] = {
    {"ID_LARGE_BTNS_RADIOBTN", L"//ToolOptions/ProgramOptions/ToolbarButtons", L"0", true, L"1"},
    {"ID_STARTUP_GROUP_CHECK", L"//ToolOptions/ProgramOptions/AddProgrammToStartup", L"1", true, L"0"},
    {"ID_PLAY_SOUND_CHECK", L"//ToolOptions/ProgramOptions/PlaySound", L"0", false, L"1"},
    {"ID_HIDE_CURSOR_CHECK", L"//ToolOptions/ProgramOptions/Cursor", L"1", true, L"0"},
    // The suppression flags: checked while the question is asked, written inverted.
    {"ID_PDF_REDUCEIMAGE_CHECK", L"//ToolOptions/HidedSection/ReduceImageSizeDlg", L"1", false, L"0"},
    {"ID_EDIT_PROMPT_CHECK", L"//ToolOptions/HidedSection/ShowEditWarningDlg", L"0", true, L"1"},
};

// The user's change of one row: the other radio button, or the check box flipped.
void ChangeRow(wxOptionsDlg& dialog, const GeneralRow& row)
{
    // A radio button is cleared by checking another one of its group, so the large one is changed
    // by checking the small one.
    if (std::string(row.control) == "ID_LARGE_BTNS_RADIOBTN")
    {
        auto* small = dynamic_cast<wxRadioButton*>(dialog.FindWindow(XRCID("ID_SMALL_BNTS_RADIOBTN")));
        small->SetValue(true);
        return;
    }
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(XRCID(row.control)));
    // SetValue sends no event, so what OK writes has to be read from the box when the button is
    // pressed.
    box->SetValue(!box->GetValue());
}

// The radio class is tried first, then the check box; a control that is missing or of neither
// class counts as not checked.
bool RowShown(wxOptionsDlg& dialog, const GeneralRow& row)
{
    wxWindow* control = dialog.FindWindow(XRCID(row.control));
    if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        return radio->GetValue();
    auto* box = dynamic_cast<wxCheckBox*>(control);
    return box && box->GetValue();
}

// One dialog object is shown three times: OK must write the changes, Cancel must leave the file
// alone, and the last showing must present what OK saved.
TEST_F(OptionsPages, OkWritesTheGeneralPageAndCancelLeavesTheFile)
{
    for (const GeneralRow& row : kGeneralRows)
        SetOption(row.path, row.stored);
    wxOptionsDlg dialog(nullptr, *m_app);
    // A missing layout leaves the dialog without a window, and the modal loop below could not work
    // with it; the message names the file.
    ASSERT_TRUE(dialog.GetMissingLayout().empty()) << wxString(dialog.GetMissingLayout()).utf8_string();
    const int ok = RunModal(dialog,
                            [&]
                            {
                                for (const GeneralRow& row : kGeneralRows)
                                {
                                    SCOPED_TRACE(row.control);
                                    EXPECT_EQ(RowShown(dialog, row), row.shownChecked);
                                    ChangeRow(dialog, row);
                                }
                                auto* action = Find<wxDinamicComboBox>(dialog, "ID_SAVETO_COMBO");
                                UserPicks(action, wxT("ActionCopy"));
                                snaptest::Press(dialog, "wxID_OK");
                            });
    EXPECT_EQ(ok, wxID_OK);
    // The file holds the texts.
    for (const GeneralRow& row : kGeneralRows)
        EXPECT_EQ(FileValue(row.path), row.saved) << row.control;
    // The combo shows names while the option holds the entry's value: "ActionCopy" is stored as
    // "2".
    EXPECT_EQ(FileValue(L"//ToolOptions/ProgramOptions/Action"), L"2");

    // Taken after OK has written the file, so any write by the cancelled showing that alters the
    // file shows up as a difference.
    const std::string before = Bytes(UserOptionsFile());
    const int cancelled =
        RunModal(dialog,
                 [&]
                 {
                     for (const GeneralRow& row : kGeneralRows)
                         ChangeRow(dialog, row);
                     UserPicks(Find<wxDinamicComboBox>(dialog, "ID_SAVETO_COMBO"), wxT("ActionSave"));
                     snaptest::Press(dialog, "wxID_CANCEL");
                 });
    EXPECT_EQ(cancelled, wxID_CANCEL);
    // The whole file is compared, not just the rows' options, so a change elsewhere in it is
    // caught too.
    EXPECT_EQ(Bytes(UserOptionsFile()), before);
    // The next showing shows the saved values, not the abandoned ones.
    RunModal(dialog,
             [&]
             {
                 // Each row was flipped once and saved, then changed again and abandoned, so the
                 // opposite of its first state has to be shown.
                 for (const GeneralRow& row : kGeneralRows)
                     EXPECT_EQ(RowShown(dialog, row), !row.shownChecked) << row.control;
                 EXPECT_EQ(Find<wxDinamicComboBox>(dialog, "ID_SAVETO_COMBO")->GetSelectedValue(), L"2");
                 snaptest::Press(dialog, "wxID_CANCEL");
             });
}

TEST_F(OptionsPages, AnUnknownButtonSizeChecksNeitherRadioAndSavesSmall)
{
    // Neither of the two known sizes, "0" for large and "1" for small.
    SetOption(L"//ToolOptions/ProgramOptions/ToolbarButtons", L"7");
    wxOptionsDlg dialog(nullptr, *m_app);
    RunModal(dialog,
             [&]
             {
                 // wx checks the first radio of a group itself; the value checks neither.
                 EXPECT_FALSE(Find<wxRadioButton>(dialog, "ID_SMALL_BNTS_RADIOBTN")->GetValue());
                 snaptest::Press(dialog, "wxID_OK");
             });
    // The dialog is closed but still exists, so its radio can be read. The saved text depends on
    // the large one alone: "0" if it is checked, otherwise "1", which is small. The odd "7" is not
    // written back.
    EXPECT_EQ(Value(L"//ToolOptions/ProgramOptions/ToolbarButtons"),
              Find<wxRadioButton>(dialog, "ID_LARGE_BTNS_RADIOBTN")->GetValue() ? L"0" : L"1");
}

// Three pages are null to the dialog until their tabs are selected; the keyboard page is there
// from the start. A caller has to allow for null from the first three getters.
TEST_F(OptionsPages, PagesAreLookedUpOnTheirFirstSelection)
{
    wxOptionsDlg dialog(nullptr, *m_app);
    EXPECT_EQ(dialog.GetImageCapturePage(), nullptr);
    EXPECT_EQ(dialog.GetColorCapturePage(), nullptr);
    EXPECT_EQ(dialog.GetImageEditorPage(), nullptr);
    EXPECT_NE(dialog.GetKeyboardShortcutsPage(), nullptr);
    RunModal(
        dialog,
        [&]
        {
            const char* names[] = {"general", "image-capture", "colour-capture", "image-editors", "keyboard"};
            for (int page = 0; page < 5; ++page)
            {
                SelectTab(dialog, page);
                // The help number follows the tab's position, from 200 for the general page to 204
                // for the keyboard page, so moving a tab changes which help it opens.
                EXPECT_EQ(dialog.GetHelpContext(), 200 + page);
                Screenshot(&dialog, std::string("options-dialog-") + names[page]);
            }
            EXPECT_NE(dialog.GetImageCapturePage(), nullptr);
            EXPECT_NE(dialog.GetColorCapturePage(), nullptr);
            EXPECT_NE(dialog.GetImageEditorPage(), nullptr);
            // The tabs must fit into the dialog's best width, or the notebook would show scroll
            // arrows.
            EXPECT_GE(dialog.GetBestSize().x, dialog.GetNotebookWidth());
            snaptest::Press(dialog, "wxID_CANCEL");
        });
}

// Every start makes the dialog, few show it: the image-capture, colour-capture and image-editor
// pages get their controls at the first showing, from the options of that moment, or when one
// is looked up before it. The dialog then fits them, and the focus is on the tab shown.
TEST_F(OptionsPages, ThreePagesAreFilledAtTheFirstShowingAndTheDialogFitsThem)
{
    const char* delayed[] = {"ID_IMAGE_CAPTURE_CONTROL", "ID_COLOR_CAPTURE_CONTROL",
                             "ID_IMAGE_EDITOR_CONTROL"};
    {
        wxOptionsDlg dialog(nullptr, *m_app);
        // Selecting a tab before the dialog has been shown must fill that page alone; the
        // image-capture page, checked below, stays empty.
        SelectTab(dialog, 2);
        ASSERT_NE(dialog.GetColorCapturePage(), nullptr);
        EXPECT_TRUE(dialog.GetColorCapturePage()->IsPageFilled());
        EXPECT_NE(dialog.GetColorCapturePage()->GetZoomCombo(), nullptr);
        auto* image = Find<wxImageCapturePanel>(dialog, "ID_IMAGE_CAPTURE_CONTROL");
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->IsPageFilled());
        EXPECT_TRUE(image->GetChildren().empty());
    }
    // A second dialog, with no tab touched, so that its three pages are still empty when the
    // showing starts.
    wxOptionsDlg dialog(nullptr, *m_app);
    for (const char* name : delayed)
    {
        auto* page = Find<wxPanel>(dialog, name);
        ASSERT_NE(page, nullptr) << name;
        EXPECT_TRUE(page->GetChildren().empty()) << name;
    }
    EXPECT_FALSE(dialog.GetKeyboardShortcutsPage()->GetChildren().empty());
    // Changed after the dialog was made but before it is shown. Seeing "jpg" below proves that the
    // page read the options at the showing and not in the constructor.
    Store(1, L"TargetType", L"jpg");
    RunModal(dialog,
             [&]
             {
                 auto* notebook = Find<wxNotebook>(dialog, "ID_OPTIONS_NOTEBOOK");
                 ASSERT_NE(notebook, nullptr);
                 // The pages other than the first have not been selected here, so this also shows
                 // that the dialog filled and measured those still hidden.
                 for (size_t i = 0; i < notebook->GetPageCount(); ++i)
                 {
                     SCOPED_TRACE(i);
                     wxWindow* page = notebook->GetPage(i);
                     EXPECT_FALSE(page->GetChildren().empty());
                     // GTK's tabs take a few pixels more than the notebook's own sum allows.
                     EXPECT_GE(page->GetSize().x + 8, page->GetBestSize().x);
                     EXPECT_GE(page->GetSize().y + 8, page->GetBestSize().y);
                 }
                 wxWindow* focus = wxWindow::FindFocus();
                 ASSERT_NE(focus, nullptr);
                 // Focus on a control of a hidden page would swallow the user's keys, so the
                 // focused window has to be visible.
                 EXPECT_TRUE(focus->IsShownOnScreen()) << focus->GetName();
                 auto* image = Find<wxImageCapturePanel>(dialog, "ID_IMAGE_CAPTURE_CONTROL");
                 EXPECT_EQ(Combo(image->GetProfilePanel(1), "ID_IMAGE_TYPE_COMBO")->GetValue(), wxT("jpg"));
                 snaptest::Press(dialog, "wxID_CANCEL");
             });
}

// The dialog shows as large as its largest page: the image-capture page, whose profiles are
// a notebook of its own with tabs not laid out yet, once made the dialog grow at the first
// switch to it, and its OK and Cancel row was cut off until it had.
TEST_F(OptionsPages, TheDialogShowsAtTheSizeOfItsLargestPage)
{
    wxOptionsDlg dialog(nullptr, *m_app);
    RunModal(dialog,
             [&]
             {
                 Pump(200);
                 // The size once the showing has settled, with the first tab selected; the loop
                 // starts at page 1 for that reason.
                 const wxSize shown = dialog.GetSize();
                 for (int page = 1; page < 5; ++page)
                 {
                     SelectTab(dialog, page);
                     Pump(100);
                     // The height is what decides whether the row with OK and Cancel is cut off,
                     // so only the height is compared.
                     EXPECT_EQ(dialog.GetSize().y, shown.y) << "page " << page;
                 }
                 snaptest::Press(dialog, "wxID_CANCEL");
             });
}

// GTK complains on standard error when a control is given less room than it needs; a page
// laid out before the notebook's tabs were measured squeezed its check boxes so.
TEST_F(OptionsPages, OpeningTheDialogAndVisitingEveryPagePrintsNoGtkWarning)
{
    // Flushed before the switch, so that text still buffered from earlier does not land in the log
    // and count against the dialog.
    std::fflush(stderr);
    const std::string logPath = (m_program / "stderr.log").string();
    // A second descriptor for the real standard error, kept so that it can be put back afterwards.
    const int saved = dup(STDERR_FILENO);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(log, 0);
    // The switch is made on the descriptor and not on a C++ stream, so it also catches what GTK
    // prints from its own code. After it, descriptor 2 refers to the log and the first descriptor
    // can be closed.
    dup2(log, STDERR_FILENO);
    close(log);
    {
        wxOptionsDlg dialog(nullptr, *m_app);
        RunModal(dialog,
                 [&]
                 {
                     // The dialog opens on page 0, so the visits start at 1 and return to 0 at the
                     // end; a page is then also checked when it is shown a second time.
                     for (int page = 1; page < 5; ++page)
                         SelectTab(dialog, page);
                     SelectTab(dialog, 0);
                     snaptest::Press(dialog, "wxID_CANCEL");
                 });
    }
    // The dialog is destroyed by now, and the pump lets warnings from work queued until then still
    // reach the log.
    Pump(100);
    // Flushed before the descriptor is put back; otherwise buffered warnings would go past the log
    // and the checks would miss them.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    const std::string printed = Bytes(logPath);
    // The text is passed on to the real standard error, so a log of the test run does not lose it.
    std::fputs(printed.c_str(), stderr);
    EXPECT_EQ(printed.find("Gtk-WARNING"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Gtk-CRITICAL"), std::string::npos) << printed;
}

// The program makes the dialog at start while it holds its own hot keys: the keyboard page's
// fields, loading those combinations, are refused without a beep. Once the keys are free (as
// while the dialog runs), a field refused by another holder beeps as before.
TEST_F(OptionsPages, MadeWhileTheProgramHoldsItsKeysTheDialogGivesNoBeep)
{
    snaptest::BellWatch bells;
    ASSERT_TRUE(bells.Ready());
    // The program takes its keys first, so the keyboard page finds them held while the dialog is
    // being made.
    ASSERT_TRUE(m_app->RegisterHotKeys(false));
    {
        wxOptionsDlg dialog(nullptr, *m_app);
        // A bell reaches the watcher only through the event loop, so some time has to pass before
        // a count of 0 means anything.
        Pump(200);
        EXPECT_EQ(bells.Count(), 0) << "no beep at start";
        ASSERT_NE(dialog.GetKeyboardShortcutsPage(), nullptr);
        // A refusal outside the dialog's construction still beeps.
        dialog.GetKeyboardShortcutsPage()->Load();
        PumpUntil([&] { return bells.Count() > 0; }, 5000);
        EXPECT_GT(bells.Count(), 0);
        // The page gives up its own keys before the dialog goes, and the program's follow at the
        // end, so that later tests find the combinations free.
        dialog.GetKeyboardShortcutsPage()->UnregisterHotKeys();
    }
    m_app->UnregisterHotKeys();
}

// The dialog appears as wide as its tabs need: it does not show narrow, with the tabs' scroll
// arrows, and widen a moment later.
TEST_F(OptionsPages, TheDialogAppearsAsWideAsItsTabs)
{
    wxOptionsDlg dialog(nullptr, *m_app);
    wxSize shown;
    // Records the size at the moment the dialog is shown, before a later layout could widen it.
    // Measured in the script alone, a dialog that came up narrow and then grew would pass.
    dialog.Bind(wxEVT_SHOW,
                [&](wxShowEvent& event)
                {
                    // Hiding sends the same event, and its size must not replace the one recorded
                    // at the showing.
                    if (event.IsShown())
                        shown = dialog.GetSize();
                    // Skip passes the event on to the dialog's own handlers, which would otherwise
                    // not see it.
                    event.Skip();
                });
    RunModal(dialog,
             [&]
             {
                 EXPECT_GE(shown.x, dialog.GetNotebookWidth());
                 // The recorded width may be at most two pixels below the present one: 600
                 // followed by 602 passes, 600 followed by 603 fails.
                 EXPECT_GE(shown.x + 2, dialog.GetSize().x) << "the width it keeps";
                 snaptest::Press(dialog, "wxID_CANCEL");
             });
}

// OK saves only the pages whose tabs have been selected. A control changed on a page the user
// never opened must not reach the options, while the same kind of change after a visit must.
TEST_F(OptionsPages, APageNeverSelectedIsNeitherReloadedNorSaved)
{
    wxOptionsDlg dialog(nullptr, *m_app);
    RunModal(dialog,
             [&]
             {
                 // The image-capture page's controls change, but its tab is never chosen.
                 auto* page =
                     dynamic_cast<wxImageCapturePanel*>(dialog.FindWindow(XRCID("ID_IMAGE_CAPTURE_CONTROL")));
                 // The page is found by its layout name, because GetImageCapturePage stays null as
                 // long as the tab has not been selected.
                 ASSERT_NE(page, nullptr);
                 UserPicks(Combo(page->GetProfilePanel(0), "ID_IMAGE_TYPE_COMBO"), wxT("jpg"));
                 snaptest::Press(dialog, "wxID_OK");
             });
    EXPECT_EQ(Stored(0, L"TargetType"), L"png");
    RunModal(dialog,
             [&]
             {
                 SelectTab(dialog, 1);
                 // Here the tab has been selected, so the getter can be used, and the change is
                 // expected in the options.
                 UserPicks(Combo(dialog.GetImageCapturePage()->GetProfilePanel(0), "ID_IMAGE_TYPE_COMBO"),
                           wxT("bmp"));
                 snaptest::Press(dialog, "wxID_OK");
             });
    EXPECT_EQ(Stored(0, L"TargetType"), L"bmp");
}

// Yes to the question must bring back the shipped values at once in the controls and, after OK, in
// the file. No must leave the user's values in both.
TEST_F(OptionsPages, RestoreDefaultsShowsAndSavesTheShippedValues)
{
    struct Case
    {
        int answer;
        const wchar_t* folder;
        const wchar_t* type;
        const wchar_t* action;
    } cases[] = {
        {IDYES, L"<RecentFolder>", L"png", L"3"},
        {IDNO, L"/srv/shots/", L"gif", L"0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Store(0, L"TargetFolder", L"/srv/shots/");
        Store(0, L"TargetType", L"gif");
        SetOption(L"//ToolOptions/ProgramOptions/Action", L"0");
        // The values go to disk before the dialog is made, so they are the user's saved settings
        // and not just a change in memory. Each case stores them anew because the one before it
        // may have restored the defaults.
        ASSERT_TRUE(m_options->Save());
        wxOptionsDlg dialog(nullptr, *m_app);
        AnswerBoxes({c.answer});
        const int result =
            RunModal(dialog,
                     [&]
                     {
                         SelectTab(dialog, 1);
                         // The pointer is taken before the button is pressed and used after it:
                         // restoring has to refill this panel, not replace it.
                         wxImageCaptureChildPanel* standard =
                             dialog.GetImageCapturePage()->GetProfilePanel(0);
                         snaptest::Press(dialog, "ID_RESTOREDEFAULT");
                         Pump(200);
                         EXPECT_EQ(Combo(standard, "ID_TARGET_FOLDER_COMBO")->GetValue(), wxString(c.folder));
                         EXPECT_EQ(Combo(standard, "ID_IMAGE_TYPE_COMBO")->GetValue(), wxString(c.type));
                         const size_t depths = Combo(standard, "ID_COLOR_DEPTH_COMBO")->GetCount();
                         // The depth list has to go with the type shown: restored PNG offers all
                         // five, while GIF, kept after No, offers four.
                         EXPECT_EQ(depths, c.type == std::wstring(L"gif") ? 4u : 5u);
                         snaptest::Press(dialog, "wxID_OK");
                     });
        EXPECT_EQ(result, wxID_OK);
        // Exactly one question: none would mean that the defaults were restored unasked, and two
        // that the user was asked again.
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(FileValue(0, L"TargetFolder"), c.folder);
        EXPECT_EQ(FileValue(0, L"TargetType"), c.type);
        EXPECT_EQ(FileValue(L"//ToolOptions/ProgramOptions/Action"), c.action);
        m_boxes.clear();
    }
}

// Picking a language whose locale cannot be set up must put the combo back to the former entry
// without a message, and OK must then save the former language.
TEST_F(OptionsPages, ALanguageWithoutLocaleGoesBackSilently)
{
    // A second language in the shipped options, whose locale this test's program cannot set up.
    std::string shipped = Bytes(m_program / "options.xml");
    const std::string english = "<Language Name=\"English\"";
    // The new entry goes directly before the English one. If that text were not found, insert
    // would throw and the test would fail here rather than run without the second language.
    shipped.insert(
        shipped.find(english),
        "<Language Name=\"Klingon\" Value=\"9999\" LanguageXML=\"klingon.xml\" PrimaryLangID=\"1\" "
        "SubLangID=\"1\" />\n\t\t\t");
    std::ofstream(m_program / "options.xml", std::ios::binary | std::ios::trunc) << shipped;
    // Without the user's file the options start from the shipped ones, so the new language comes
    // into the list. The file has to go before StartOptions runs.
    std::filesystem::remove(UserOptionsFile());
    StartOptions();
    wxOptionsDlg dialog(nullptr, *m_app);
    // No box is expected. The handler is set so that one would be recorded for the check below
    // instead of stopping the test.
    AnswerBoxes({IDOK});
    const int result = RunModal(dialog,
                                [&]
                                {
                                    auto* language = Find<wxDinamicComboBox>(dialog, "ID_LANG_COMBO");
                                    ASSERT_EQ(language->GetValue(), wxT("English"));
                                    UserPicks(language, wxT("Klingon"));
                                    // The combo goes back while the dialog is still open, not only
                                    // when OK is pressed.
                                    EXPECT_EQ(language->GetValue(), wxT("English"));
                                    snaptest::Press(dialog, "wxID_OK");
                                });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Value(L"//ToolOptions/ProgramOptions/Languages"), L"1033");
}

// Each layout is broken by itself, once by removing it and once by cutting its XML short. The
// dialog must then have no native window and must name the file at fault.
TEST_F(OptionsPages, AMissingLayoutLeavesTheDialogWithoutWindow)
{
    for (const char* name :
         {"OptionsDlg.xrc", "OptionsImageCapturePanel.xrc", "OptionsImageCaptureChildPanel.xrc",
          "OptionsImageEditorPanel.xrc", "OptionsKeyboardShortcutsPanel.xrc", "OptionsColorCapturePanel.xrc"})
    {
        SCOPED_TRACE(name);
        const std::filesystem::path file = m_program / "wxWidgets" / name;
        // The text is kept so that the layout can be put back after its two turns.
        const std::string kept = Bytes(file);
        // The empty string stands for a removed file; the other text is written as a file that is
        // there but is not well-formed XML.
        for (const std::string& broken : {std::string(), std::string("<resource><object")})
        {
            if (broken.empty())
                std::filesystem::remove(file);
            else
                std::ofstream(file, std::ios::binary | std::ios::trunc) << broken;
            wxOptionsDlg dialog(nullptr, *m_app);
            // The object itself is still made, so a caller has to look at the handle or at
            // GetMissingLayout before showing it.
            EXPECT_EQ(dialog.GetHandle(), nullptr);
            EXPECT_EQ(std::filesystem::path(dialog.GetMissingLayout()).filename().string(), name);
        }
        // Put back before the next name is tried, so that only one file is bad at a time and the
        // reported name is unambiguous.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << kept;
    }
}
} // namespace

namespace
{
// Every option the general page and the profiles write exists in the shipped options with a
// Value: the options store never creates a node, so a missing one would lose the user's choice.
TEST_F(OptionsPages, EveryOptionOfTheDialogIsInTheShippedOptions)
{
    std::vector<std::wstring> paths = {
        L"//ToolOptions/ProgramOptions/Languages",
        L"//ToolOptions/ProgramOptions/Action",
        L"//ToolOptions/ProgramOptions/ToolbarButtons",
        L"//ToolOptions/ProgramOptions/AddProgrammToStartup",
        L"//ToolOptions/ProgramOptions/PlaySound",
        L"//ToolOptions/ProgramOptions/Cursor",
        L"//ToolOptions/HidedSection/ReduceImageSizeDlg",
        L"//ToolOptions/HidedSection/ShowEditWarningDlg",
    };
    // Four profiles with eight options each add 32 paths to the eight of the general page, 40 in
    // all.
    for (int profile = 0; profile < 4; ++profile)
        for (const wchar_t* option :
             {L"TargetFolder", L"FileNameTemplatePrefix", L"TargetType", L"ColorDepth", L"BorderWeight",
              L"BorderColor", L"ScrollingWindowCapture", L"TextCapture"})
            paths.push_back(snap::CaptureProfilePath(profile, option));
    MSXML2::IXMLDOMDocumentPtr shipped;
    ASSERT_EQ(MSXML2::CreateDOMDocument(&shipped), S_OK);
    // Loads the file from the resource folder and not the test's copy, so neither a saved option
    // nor a changed copy can hide a missing node.
    ASSERT_TRUE(
        shipped->load(_variant_t((std::filesystem::path(SNAP_RESOURCE_DIR) / "options.xml").c_str())));
    // The query asks for the attribute itself, so an option that exists without a Value fails as
    // well as one that is absent.
    for (const std::wstring& path : paths)
        EXPECT_NE(shipped->selectSingleNode((path + L"/@Value").c_str()), nullptr)
            << wxString(path).utf8_string();
    // The weights' entry that disables the border colour is found by its name.
    for (int profile = 0; profile < 4; ++profile)
        EXPECT_NE(
            shipped->selectSingleNode(
                (snap::CaptureProfilePath(profile, L"BorderWeight") + L"/Entry[@Name = \"<None>\"]").c_str()),
            nullptr)
            << profile;
}
} // namespace
