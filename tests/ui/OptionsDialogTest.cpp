// The options dialog's image-capture page as a person uses it: the shipped layouts through
// the program's handlers, over the shipped options, checked against the attribute texts the
// page writes.
#include "ui/controls/BorderLinesCombo.h"
#include "ui/controls/ColourPicker.h"
#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/ImageCapturePanel.h"
#include "ui/controls/OptionBinding.h"

#include "tests/ui/ToolBarWorld.h"

#include <fstream>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>

namespace
{
// GTK draws the combos' arrows from the system's icon theme; the test's private data
// folders hold none.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

using snaptest::ToolBarWorld;
using Entries = std::vector<std::wstring>;

class OptionsPages : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        ToolBarWorld::SetUp();
        // wx's complaints go to standard error, never to a box.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(SNAP_RESOURCE_DIR) / "wxWidgets"))
            if (entry.path().filename().string().rfind("Options", 0) == 0)
                std::filesystem::copy_file(entry.path(), m_program / "wxWidgets" / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
        m_frame = new wxFrame(nullptr, wxID_ANY, wxT("options page"), wxPoint(30, 30), wxSize(560, 420));
        m_frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    }

    void TearDown() override
    {
        // The layouts of this test's program folder go with it.
        for (const auto& entry : std::filesystem::directory_iterator(m_program / "wxWidgets"))
            while (wxXmlResource::Get()->Unload(entry.path().string()))
            {
            }
        ToolBarWorld::TearDown();
    }

    wxImageCapturePanel* MakePage()
    {
        auto* page = new wxImageCapturePanel(m_frame, wxID_ANY);
        m_frame->GetSizer()->Add(page, 1, wxEXPAND);
        m_frame->Layout();
        ShowAndWait(m_frame);
        return page;
    }

    static wxDinamicComboBox* Combo(wxWindow* panel, const char* name)
    {
        return dynamic_cast<wxDinamicComboBox*>(panel->FindWindow(XRCID(name)));
    }

    static wxCheckBox* Check(wxWindow* panel, const char* name)
    {
        return dynamic_cast<wxCheckBox*>(panel->FindWindow(XRCID(name)));
    }

    std::wstring Stored(int profile, const wchar_t* option)
    {
        return snap::ReadValueText(m_options, snap::CaptureProfilePath(profile, option));
    }

    void Store(int profile, const wchar_t* option, const wchar_t* value)
    {
        SetOption(snap::CaptureProfilePath(profile, option).c_str(), value);
    }

    // What GTK does when the user picks an entry of the list.
    static void UserPicks(wxComboBox* combo, const wxString& text)
    {
        const int index = combo->FindString(text, true);
        ASSERT_NE(index, wxNOT_FOUND) << text;
        combo->wxComboBox::SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetInt(index);
        event.SetString(text);
        event.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(event);
        Pump(20);
    }

    static void UserWeighs(wxBorderLinesCombo* combo, int value)
    {
        combo->Select(combo->FindByValue(value), true);
    }

    static Entries ListOf(wxComboBox* combo)
    {
        Entries entries;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            entries.push_back(combo->GetString(i).ToStdWstring());
        return entries;
    }

    wxFrame* m_frame = nullptr;
};

const Entries kDefaultDepths = {L"1 bit per pixel Monochrome", L"8 bits per pixel Grayscale",
                                L"8 bits per pixel Color", L"16 bits per pixel Color",
                                L"24 bits per pixel Color"};

TEST_F(OptionsPages, EachSlotShowsItsProfile)
{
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

TEST_F(OptionsPages, APanelWithoutTypeShowsTheDefaultProfile)
{
    const std::filesystem::path layout = m_root / "typeless.xrc";
    std::ofstream(layout) << "<?xml version=\"1.0\"?>\n"
                             "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n"
                             "<object class=\"wxPanel\" name=\"ID_TYPELESS_HOST\">\n"
                             "<object class=\"wxImageCaptureChildPanel\" name=\"ID_TYPELESS\"/>\n"
                             "</object></resource>\n";
    ASSERT_TRUE(wxXmlResource::Get()->Load(layout.string()));
    wxPanel* host = wxXmlResource::Get()->LoadPanel(m_frame, wxT("ID_TYPELESS_HOST"));
    ASSERT_NE(host, nullptr);
    auto* panel = dynamic_cast<wxImageCaptureChildPanel*>(host->FindWindow(XRCID("ID_TYPELESS")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetPanelType(), 0);
    EXPECT_EQ(Combo(panel, "ID_NAME_PREFIX_COMBO")->GetValue(), wxT("Capture"));
    wxXmlResource::Get()->Unload(layout.string());
}

TEST_F(OptionsPages, GifLeavesOutTheDeepColourDepths)
{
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
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.standardWeight) + "/" + std::to_string(c.windowWeight) + "/" +
                     std::to_string(c.screenWeight));
        // The others first, so that the default's change is the last one heard.
        UserWeighs(window->GetBorderWeightCombo(), c.windowWeight);
        UserWeighs(screen->GetBorderWeightCombo(), c.screenWeight);
        UserWeighs(standard->GetBorderWeightCombo(), c.standardWeight);
        EXPECT_EQ(standard->GetBorderColorPicker()->IsEnabled(), c.standardColour);
        EXPECT_EQ(window->GetBorderColorPicker()->IsEnabled(), c.windowColour);
        EXPECT_EQ(screen->GetBorderColorPicker()->IsEnabled(), c.screenColour);
        EXPECT_EQ(page->IsDefaultBorderNone(), c.standardWeight == 0);
    }
}

TEST_F(OptionsPages, SaveWritesEachControlsText)
{
    wxImageCapturePanel* page = MakePage();
    wxImageCaptureChildPanel* standard = page->GetProfilePanel(0);
    wxImageCaptureChildPanel* screen = page->GetProfilePanel(2);
    UserPicks(Combo(standard, "ID_IMAGE_TYPE_COMBO"), wxT("jpg"));
    UserPicks(Combo(standard, "ID_COLOR_DEPTH_COMBO"), wxT("8 bits per pixel Color"));
    Combo(standard, "ID_NAME_PREFIX_COMBO")->ChangeValue(wxT("Shot"));
    UserWeighs(standard->GetBorderWeightCombo(), 3);
    standard->GetBorderColorPicker()->SetColour(RGB(255, 0, 0), std::wstring());
    Check(standard, "ID_SCROLLING_CAPTURE_CHECK")->SetValue(true);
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

TEST_F(OptionsPages, CancelShowsTheStoredValuesAgain)
{
    Store(1, L"BorderColor", L"255");
    Store(1, L"BorderWeight", L"2");
    wxImageCapturePanel* page = MakePage();
    wxImageCaptureChildPanel* window = page->GetProfilePanel(1);
    UserPicks(Combo(window, "ID_IMAGE_TYPE_COMBO"), wxT("gif"));
    UserWeighs(window->GetBorderWeightCombo(), 5);
    window->GetBorderColorPicker()->SetAutomatic(true);
    window->GetBorderColorPicker()->SetColour(0, std::wstring());
    Check(window, "ID_SCROLLING_CAPTURE_CHECK")->SetValue(true);
    page->Load(false);
    EXPECT_EQ(Combo(window, "ID_IMAGE_TYPE_COMBO")->GetValue(), wxT("<ByDefault>"));
    EXPECT_EQ(ListOf(Combo(window, "ID_COLOR_DEPTH_COMBO")).size(), 6u);
    EXPECT_EQ(window->GetBorderWeightCombo()->GetSelection(), window->GetBorderWeightCombo()->FindByValue(2));
    // Red again, not the automatic colour chosen before Cancel.
    EXPECT_FALSE(window->GetBorderColorPicker()->IsAutomatic());
    EXPECT_EQ(window->GetBorderColorPicker()->GetColour(), COLORREF(255));
    EXPECT_FALSE(Check(window, "ID_SCROLLING_CAPTURE_CHECK")->GetValue());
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
        page->Load(true);
        Pump(100);
        EXPECT_EQ(Combo(standard, "ID_TARGET_FOLDER_COMBO")->GetValue(), wxString(c.folder));
        EXPECT_EQ(Combo(standard, "ID_IMAGE_TYPE_COMBO")->GetValue(), wxString(c.type));
        EXPECT_EQ(ListOf(Combo(standard, "ID_COLOR_DEPTH_COMBO")).size(), c.depths);
        EXPECT_EQ(standard->GetBorderWeightCombo()->GetSelection(),
                  standard->GetBorderWeightCombo()->FindByValue(std::stoi(c.weight)));
        page->Save();
        EXPECT_EQ(Stored(0, L"TargetFolder"), c.folder);
        EXPECT_EQ(Stored(0, L"TargetType"), c.type);
        EXPECT_EQ(Stored(0, L"BorderWeight"), c.weight);
    }
}
} // namespace
