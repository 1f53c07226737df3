/*
 * Tests a spin control for fractional values through its text field, its spin button and its XRC
 * handler. A test makes the control in a dialog that is not shown, sets a value, types a text or
 * sends a spin event, then compares the value, the text and the recorded events. Controls from
 * Make report to m_events, which gathers across actions, so tests clear it before the step they
 * check. The number format follows LC_ALL and the XRC range follows a registry value, so both have
 * to be set before the control is made.
 */
#include "ui/controls/SpinCtrlDbl.h"

#include "tests/support/WxTestSuite.h"

#include "platform/win32/headless/WinReg.h"

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// GTK draws the spin buttons' icons from the system's icon theme; the test's private data
// folders hold none.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

class SpinCtrlDblTest : public snaptest::WxTestSuite
{
protected:
    void SetUp() override
    {
        // A fixed locale gives the point as decimal separator, whatever the machine uses.
        setenv("LC_ALL", "C", 1);
        m_frame = new wxDialog(nullptr, wxID_ANY, wxT("spin"));
    }
    void TearDown() override
    {
        m_frame->Destroy();
        // Destroy queues the dialog, and the idle pass deletes it along with the controls a test
        // left in it.
        wxTheApp->ProcessIdle();
        setenv("LC_ALL", "C", 1);
        std::setlocale(LC_NUMERIC, "C");
    }

    wxSpinCtrlDbl* Make(double min, double max, double initial)
    {
        auto* spin = new wxSpinCtrlDbl;
        // A step of 0.1 with two decimals: 1.5 is shown as 1.50, and one spin from 2.4 gives 2.5.
        // The event handler is bound after Create, so nothing sent during creation is recorded.
        EXPECT_TRUE(spin->Create(m_frame, 100, wxEmptyString, wxDefaultPosition, wxSize(95, -1), 0, min, max,
                                 initial, 0.1, 2, wxT("wxSpinCtrlDbl")));
        spin->Bind(wxEVT_SPINCTRL,
                   [this](wxCommandEvent& e) {
                       m_events.push_back({e.GetInt(), e.GetString()});
                   });
        return spin;
    }

    static void Spin(wxSpinCtrlDbl* spin, wxEventType type)
    {
        // The event goes straight to the button's handler with the button's id and object, as a
        // real click would deliver it, so neither a shown window nor the mouse is needed.
        for (wxWindow* child : spin->GetChildren())
            if (auto* button = wxDynamicCast(child, wxSpinButton))
            {
                wxSpinEvent event(type, button->GetId());
                event.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(event);
                return;
            }
        ADD_FAILURE() << "no spin button";
    }

    // The control of the XRC object class, created by its handler.
    wxSpinCtrlDbl* FromXrc()
    {
        // Static because the resource system is shared by the whole process and keeps the handler
        // it is given. A second fixture instance must not add another.
        static bool handlerAdded = false;
        if (!handlerAdded)
        {
            wxXmlResource::Get()->AddHandler(new wxSpinCtrlDblXmlHandler);
            wxXmlResource::Get()->InitAllHandlers();
            handlerAdded = true;
        }
        // The file asks for 5 to 7 with value 6, yet the test expects a range from 0 and the value
        // 0, so these numbers serve to show that the handler does not use them.
        const char* xrc = R"(<?xml version="1.0"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ID_PANEL">
    <object class="wxSpinCtrlDbl" name="ID_TOP_SPIN"><min>5</min><max>7</max><value>6</value></object>
  </object>
</resource>)";
        auto doc = std::make_unique<wxXmlDocument>();
        wxStringInputStream in(wxString::FromUTF8(xrc));
        EXPECT_TRUE(doc->Load(in));
        // A fresh name for each document lets Unload below remove exactly this one.
        static int n = 0;
        const wxString name = wxString::Format(wxT("spin%d.xrc"), ++n);
        // LoadDocument takes over the document, hence the release. The document can be unloaded
        // once the panel exists, as the windows do not depend on it.
        EXPECT_TRUE(wxXmlResource::Get()->LoadDocument(doc.release(), name));
        wxWindow* panel = wxXmlResource::Get()->LoadPanel(m_frame, wxT("ID_PANEL"));
        wxXmlResource::Get()->Unload(name);
        EXPECT_NE(panel, nullptr);
        return panel ? dynamic_cast<wxSpinCtrlDbl*>(panel->FindWindow(XRCID("ID_TOP_SPIN"))) : nullptr;
    }

    struct Event
    {
        // The value rounded to a whole number, as the event carries it; the exact entry is in the
        // text.
        int integer;
        wxString text;
    };
    wxDialog* m_frame = nullptr;
    std::vector<Event> m_events;
};
} // namespace

TEST_F(SpinCtrlDblTest, XrcRangeFollowsTheMeasurementSystem)
{
    struct Case
    {
        const wchar_t* measure; // the user's "iMeasure"
        double max;
    } cases[] = {{L"1", 22.0}, {L"0", 1000.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.measure));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminating zero, so a one-digit text counts as
        // two characters.
        RegSetValueExW(key, L"iMeasure", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.measure),
                       static_cast<DWORD>((wcslen(c.measure) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        wxSpinCtrlDbl* spin = FromXrc();
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetMin(), 0.0);
        EXPECT_EQ(spin->GetMax(), c.max);
        EXPECT_EQ(spin->GetValue(), 0.0);
        EXPECT_EQ(spin->GetTextFormat(), wxT("%.2f"));
        // The field keeps the 80 pixels that width 95 leaves beside a 15-pixel button.
        EXPECT_EQ(spin->GetTextCtrl()->GetSize().x, 80);
        EXPECT_EQ(spin->GetName(), wxT("wxSpinCtrlDbl"));
    }
}

TEST_F(SpinCtrlDblTest, SpinsWithinTheRange)
{
    struct Case
    {
        const char* name;
        double start;
        bool up;
        double value;
        const wchar_t* text;
        int integer;
    } cases[] = {
        {"up inside", 2.4, true, 2.5, L"2.5", 3},
        {"down inside", 2.5, false, 2.4, L"2.4", 2},
        {"up from 21.95 stays", 21.95, true, 21.95, L"21.95", 22},
        {"down from 0.05 snaps to 0", 0.05, false, 0.0, L"0", 0},
    };
    // The ends behave differently. Up from 21.95 would give 22.05, past 22, and the value stays;
    // down from 0.05 would give -0.05 and lands on 0. One event is sent in each case, even when
    // nothing moved.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxSpinCtrlDbl* spin = Make(0, 22, 0);
        spin->SetValue(c.start, true);
        m_events.clear();
        Spin(spin, c.up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN);
        // Compared with a tolerance because 0.1 has no exact binary form.
        EXPECT_NEAR(spin->GetValue(), c.value, 1e-9);
        EXPECT_EQ(spin->GetTextCtrl()->GetValue(), wxString(c.text));
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events[0].integer, c.integer);
        spin->Destroy();
    }
}

TEST_F(SpinCtrlDblTest, TypedValuesAreTakenAsTypedAndRounded)
{
    wxSpinCtrlDbl* spin = Make(0, 22, 0);
    struct Case
    {
        const wchar_t* text;
        int integer;
    } cases[] = {{L"2.5", 3}, {L"2.49", 2}, {L"30", 30}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.text));
        m_events.clear();
        spin->GetTextCtrl()->ChangeValue(c.text);
        // Without the second flag the range is not applied: 30 passes through although the maximum
        // is 22. Halves round up, so 2.5 reports 3 and 2.49 reports 2.
        spin->ApplyTextValue(true, false);
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events[0].integer, c.integer);
        EXPECT_EQ(m_events[0].text, wxString(c.text));
    }
    // A text that does not convert changes nothing; forced, the value stays in range.
    m_events.clear();
    spin->GetTextCtrl()->ChangeValue(wxT("abc"));
    spin->ApplyTextValue(true, false);
    EXPECT_TRUE(m_events.empty());
    // Forced, the value is clamped to the range: 30 becomes 22.
    spin->GetTextCtrl()->ChangeValue(wxT("30"));
    spin->ApplyTextValue(true, true);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(spin->GetValue(), 30.0); // the field keeps the text; the value is clamped
    EXPECT_EQ(m_events[0].integer, 22);
}

TEST_F(SpinCtrlDblTest, ShowsAndReadsTheSystemSeparator)
{
    // Set before the control is made. The process locale is put back to C right after, so a comma
    // in the field can come only from the environment.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The process locale is not what the conversions follow.
    std::setlocale(LC_NUMERIC, "C");
    wxSpinCtrlDbl* spin = Make(0, 1000, 0);
    m_events.clear();
    spin->SetValue(2.5, true);
    EXPECT_EQ(spin->GetTextCtrl()->GetValue(), wxT("2,50"));
    EXPECT_EQ(spin->GetValue(), 2.5);
    EXPECT_TRUE(m_events.empty());
    spin->GetTextCtrl()->ChangeValue(wxT("3,75"));
    spin->ApplyTextValue(true, false);
    EXPECT_EQ(spin->GetValue(), 3.75);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].integer, 4);
    // Starts from the typed 3,75 and adds the step of 0.1, so the spin has to read the comma as
    // well as write it.
    Spin(spin, wxEVT_SPIN_UP);
    EXPECT_EQ(spin->GetTextCtrl()->GetValue(), wxT("3,85"));
    EXPECT_NEAR(spin->GetValue(), 3.85, 1e-9);
}

TEST_F(SpinCtrlDblTest, SetValueWithTheSameValueAndTextChangesNothing)
{
    wxSpinCtrlDbl* spin = Make(0, 22, 1.5);
    EXPECT_EQ(spin->GetTextCtrl()->GetValue(), wxT("1.50"));
    // Clears the modified flag left from filling the field, so that the check below reflects
    // SetValue alone.
    spin->GetTextCtrl()->DiscardEdits();
    int changes = 0;
    spin->GetTextCtrl()->Bind(wxEVT_TEXT,
                              [&](wxCommandEvent& e)
                              {
                                  ++changes;
                                  e.Skip();
                              });
    spin->SetValue(1.5, true);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(spin->GetTextCtrl()->IsModified());
    // The stored value has the shown precision.
    spin->SetValue(1.234, true);
    EXPECT_EQ(spin->GetTextCtrl()->GetValue(), wxT("1.23"));
    spin->SetToDefaultValue();
    EXPECT_EQ(spin->GetValue(), 1.23); // SetToDefaultValue does not show its text
}

TEST_F(SpinCtrlDblTest, RangeEnds)
{
    // Equal ends still form a range, which holds the single value 3. A minimum above the maximum
    // means no range at all, and then even -100 is accepted.
    wxSpinCtrlDbl* same = Make(3, 3, 3);
    EXPECT_TRUE(same->HasRange());
    EXPECT_TRUE(same->InRange(3.0));
    EXPECT_FALSE(same->InRange(3.1));
    wxSpinCtrlDbl* none = Make(5, 1, 0);
    EXPECT_FALSE(none->HasRange());
    EXPECT_TRUE(none->InRange(-100.0));
}
