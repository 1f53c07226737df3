// Time from DoModal to the first expose of a described dialog of 20 controls, beside the same
// dialog written directly in wx (wxDialog, ShowModal, its first paint), each the median of
// many openings, alternating, printed with their ratio. Runs on $DISPLAY with the GUI font
// pinned as the tests pin it (bench/dialog-open.sh starts a private X server when there is
// none).
// Usage: bench_dialog_open [openings]
#include "bench/BenchStart.h"
#include "bench/Stats.h"

#include "framework/InternationalDialog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Twenty controls in all: four statics, three edits and a password, four checkboxes, four radio
// buttons and four buttons. WxMs builds the same list by hand, so a control added or removed here
// has to change there too, or the ratio compares unlike dialogs.
const wchar_t* const kDescription =
    L"<ui:dialogBox id=\"bench\" title=\"Bench\"><ui:vContainer align=\"left\">"
    L"<ui:static stringid=\"First static text\"/><ui:static stringid=\"Second static text\"/>"
    L"<ui:static stringid=\"Third static text\"/><ui:static stringid=\"Fourth static text\"/>"
    L"<ui:edit id=\"e1\" Value=\"one\"/><ui:edit id=\"e2\" Value=\"two\"/>"
    L"<ui:edit id=\"e3\" Value=\"three\"/><ui:password id=\"e4\" Value=\"four\"/>"
    L"<ui:checkbox id=\"c1\" stringid=\"First box\"/><ui:checkbox id=\"c2\" stringid=\"Second box\"/>"
    L"<ui:checkbox id=\"c3\" stringid=\"Third box\"/><ui:checkbox id=\"c4\" stringid=\"Fourth box\"/>"
    L"<ui:radiobutton id=\"r1\" stringid=\"First choice\"/><ui:radiobutton id=\"r2\" stringid=\"Second "
    L"choice\"/>"
    L"<ui:radiobutton id=\"r3\" stringid=\"Third choice\"/><ui:radiobutton id=\"r4\" stringid=\"Fourth "
    L"choice\"/>"
    L"<ui:hContainer align=\"top\"><ui:button id=\"ok\" stringid=\"OK\" def=\"true\"/>"
    L"<ui:button id=\"cancel\" stringid=\"Cancel\"/><ui:button id=\"help\" stringid=\"Help\"/>"
    L"<ui:button id=\"close\" stringid=\"Close\"/></ui:hContainer>"
    L"</ui:vContainer></ui:dialogBox>";

// Ends itself at its first paint, noting the time.
class CBenchDialog : public CInternationalDialog
{
public:
    CBenchDialog() : CInternationalDialog(nullptr) {}
    CString GetTemplateName() override { return L"bench"; }
    // The clock's epoch, the default value, means that no paint has come yet; OursMs reads the
    // field once DoModal has returned.
    Clock::time_point exposed{};

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The base class handles the message first, so its work on the first WM_PAINT falls inside
        // the measured time.
        const BOOL handled = CInternationalDialog::OnWndMsg(message, wParam, lParam, result);
        // Only the first paint counts: a later one, arriving before the modal loop has ended,
        // neither moves the time nor ends the dialog again.
        if (message == WM_PAINT && exposed == Clock::time_point{})
        {
            exposed = Clock::now();
            EndDialog(IDOK);
        }
        return handled;
    }
};

double OursMs()
{
    CBenchDialog dialog;
    dialog.CreateFromString(kDescription);
    // The clock starts after the description has been handed over, so the span covers DoModal
    // alone, up to the first paint.
    const Clock::time_point start = Clock::now();
    // The first paint ends the dialog with IDOK. With another result the exposed time may still be
    // the epoch and the difference meaningless, so the whole run stops.
    if (dialog.DoModal() != IDOK)
    {
        std::fprintf(stderr, "bench_dialog_open: the described dialog did not run\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(dialog.exposed - start).count();
}

// The same controls in the same order, laid out by a sizer as wx programs do.
double WxMs()
{
    // Here the clock starts before the constructor, so creating the controls and laying them out
    // is part of the wx time.
    const Clock::time_point start = Clock::now();
    wxDialog dialog(nullptr, wxID_ANY, "Bench");
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (const char* text :
         {"First static text", "Second static text", "Third static text", "Fourth static text"})
        column->Add(new wxStaticText(&dialog, wxID_ANY, text), 0, wxALL, 2);
    for (const char* value : {"one", "two", "three"})
        column->Add(new wxTextCtrl(&dialog, wxID_ANY, value), 0, wxALL, 2);
    column->Add(new wxTextCtrl(&dialog, wxID_ANY, "four", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD), 0,
                wxALL, 2);
    for (const char* text : {"First box", "Second box", "Third box", "Fourth box"})
        column->Add(new wxCheckBox(&dialog, wxID_ANY, text), 0, wxALL, 2);
    bool first = true;
    for (const char* text : {"First choice", "Second choice", "Third choice", "Fourth choice"})
    {
        // wxRB_GROUP on the first button opens a group and the other three join it, so the four
        // exclude one another.
        column->Add(new wxRadioButton(&dialog, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                      first ? wxRB_GROUP : 0),
                    0, wxALL, 2);
        first = false;
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(&dialog, wxID_OK, "OK"), 0, wxALL, 2);
    for (const char* text : {"Cancel", "Help", "Close"})
        row->Add(new wxButton(&dialog, wxID_ANY, text), 0, wxALL, 2);
    column->Add(row);
    dialog.SetSizerAndFit(column);
    Clock::time_point exposed{};
    dialog.Bind(wxEVT_PAINT,
                [&](wxPaintEvent& event)
                {
                    // Skip lets the default paint handling run as well, as if this handler were
                    // not bound.
                    event.Skip();
                    if (exposed != Clock::time_point{})
                        return;
                    exposed = Clock::now();
                    // EndModal is put off until the paint event has been dealt with, so the dialog
                    // is not ended from inside its own painting. The captured reference holds
                    // because ShowModal keeps this stack frame alive until then.
                    dialog.CallAfter([&dialog] { dialog.EndModal(wxID_OK); });
                });
    dialog.ShowModal();
    return std::chrono::duration<double, std::milli>(exposed - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is no number gives 0 from atoi and is raised to 1, as is a negative count, so the
    // medians have at least one sample.
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // A font already set in the environment is kept. The variable is set before wx starts and any
    // dialog is made.
    if (!std::getenv("SNAP_GUI_FONT"))
        setenv("SNAP_GUI_FONT", "DejaVu Sans:9", 1);
    if (!StartWx(argv, "bench_dialog_open"))
        return 1;
    // One of each first, so that fonts and themes are loaded before anything is timed.
    OursMs();
    WxMs();
    std::vector<double> ours, wx;
    // Taking turns spreads a slow drift of the machine's load over both series instead of one.
    for (int i = 0; i < openings; ++i)
    {
        ours.push_back(OursMs());
        wx.push_back(WxMs());
    }
    // The ratio is of the two medians: 30 ms against 20 ms prints 1.50. The goal is only printed;
    // missing it does not change the exit status.
    const double o = Median(ours), w = Median(wx);
    std::printf("DoModal to first expose, 20 controls, median (min-max) of %d: described %s ms, wx %s ms, "
                "ratio %.2f (goal <= 1.5)\n",
                openings, SpreadText(ours, 2).c_str(), SpreadText(wx, 2).c_str(), o / w);
    // StartWx called OnInit by hand, so OnExit is called by hand too, before wxEntryCleanup takes
    // wx down.
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
