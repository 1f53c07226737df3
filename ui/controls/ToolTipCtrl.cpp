#include "ui/controls/ToolTipCtrl.h"

#include <algorithm>
#include <set>

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace
{
// When the last tip of ours went away; a tip within a second after it uses the reshow delay.
wxLongLong g_lastTipHidden = 0;
bool g_tipVisible = false;
// The tips that exist; while a menu is open none shows, as the menu would lie under it.
std::set<CToolTipCtrl*> g_tips;
int g_menusOpen = 0;

class MenuWatch : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MENU_OPEN)
        {
            ++g_menusOpen;
            for (CToolTipCtrl* tip : g_tips)
                tip->Pop();
        }
        else if (type == wxEVT_MENU_CLOSE && g_menusOpen > 0)
            --g_menusOpen;
        return Event_Skip;
    }
};

void WatchMenus()
{
    static MenuWatch* watch = nullptr;
    if (watch || !wxTheApp)
        return;
    watch = new MenuWatch;
    wxEvtHandler::AddFilter(watch);
}
} // namespace

CToolTipCtrl::CToolTipCtrl(wxWindow* owner) : m_owner(owner), m_wait(this, 1), m_autoPop(this, 2)
{
    // The timers tell their owner, this handler, by their ids.
    Bind(wxEVT_TIMER, &CToolTipCtrl::OnWait, this, 1);
    Bind(wxEVT_TIMER, &CToolTipCtrl::OnAutoPop, this, 2);
    g_tips.insert(this);
    WatchMenus();
}

CToolTipCtrl::~CToolTipCtrl()
{
    g_tips.erase(this);
    m_wait.Stop();
    m_autoPop.Stop();
    Pop();
    if (m_tip)
        m_tip->Destroy();
}

void CToolTipCtrl::UpdateTipText(const wxString& text)
{
    m_text = text;
    if (IsTipShown())
    {
        if (m_text.empty())
            Pop();
        else
            ShowTip();
    }
}

void CToolTipCtrl::SetDelayTime(DelayKind kind, int ms)
{
    switch (kind)
    {
    case TTDT_AUTOMATIC:
        m_initial = ms;
        m_reshow = ms / 5;
        m_autoPopDelay = ms * 10;
        break;
    case TTDT_RESHOW:
        m_reshow = ms;
        break;
    case TTDT_AUTOPOP:
        m_autoPopDelay = ms;
        break;
    case TTDT_INITIAL:
        m_initial = ms;
        break;
    }
}

int CToolTipCtrl::GetDelayTime(DelayKind kind) const
{
    switch (kind)
    {
    case TTDT_RESHOW:
        return m_reshow;
    case TTDT_AUTOPOP:
        return m_autoPopDelay;
    default:
        return m_initial;
    }
}

void CToolTipCtrl::Activate(bool active)
{
    m_active = active;
    if (!active)
    {
        m_wait.Stop();
        Pop();
    }
}

void CToolTipCtrl::RelayEvent(const wxMouseEvent& event)
{
    if (!m_active)
        return;
    if (event.Leaving() || event.ButtonDown() || event.ButtonDClick() || event.GetWheelRotation() != 0)
    {
        m_wait.Stop();
        Pop();
        return;
    }
    if (!event.Moving() && !event.Dragging() && !event.Entering())
        return;
    if (IsTipShown())
        return;
    const bool recent = g_tipVisible || wxGetUTCTimeMillis() - g_lastTipHidden < 1000;
    m_wait.StartOnce(std::max(1, recent ? m_reshow : m_initial));
}

void CToolTipCtrl::Pop()
{
    m_autoPop.Stop();
    if (m_tip && m_tip->IsShown())
    {
        m_tip->Hide();
        g_tipVisible = false;
        g_lastTipHidden = wxGetUTCTimeMillis();
    }
}

bool CToolTipCtrl::IsTipShown() const
{
    return m_tip && m_tip->IsShown();
}

bool CToolTipCtrl::PointerOverOwner() const
{
    // Not while a menu is open or a modal dialog has disabled the owner's window.
    if (g_menusOpen > 0 || !m_owner->IsEnabled())
        return false;
    const wxPoint at = wxGetMousePosition();
    if (!wxRect(m_owner->GetClientSize()).Contains(m_owner->ScreenToClient(at)))
        return false;
    // Not when another window of ours covers the owner there, a dialog its click opened.
    for (wxWindow* under = wxFindWindowAtPoint(at); under; under = under->GetParent())
        if (under == m_owner)
            return true;
    return false;
}

void CToolTipCtrl::OnWait(wxTimerEvent&)
{
    if (!m_active || m_text.empty() || !m_owner->IsShownOnScreen())
        return;
    // The pointer must still be over the owner: the tip is for the window under it.
    if (!PointerOverOwner())
        return;
    ShowTip();
}

void CToolTipCtrl::OnAutoPop(wxTimerEvent&)
{
    // The tip goes after its time, or as soon as the pointer is no longer over its window
    // (a leave that the owner never saw, such as one while another window grabbed the mouse).
    m_shownFor += kWatchMs;
    if (m_shownFor >= m_autoPopDelay || !PointerOverOwner())
        Pop();
}

void CToolTipCtrl::ShowTip()
{
    if (!m_tip)
    {
        m_tip = new wxPopupWindow(wxGetTopLevelParent(m_owner), wxBORDER_SIMPLE);
        m_tip->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
        m_label = new wxStaticText(m_tip, wxID_ANY, wxEmptyString, wxPoint(3, 2));
        m_label->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    }
    // No prefix processing: "&" is shown as it stands.
    m_label->SetLabelText(m_text);
    if (m_maxWidth > 0)
        m_label->Wrap(m_maxWidth);
    const wxSize text = m_label->GetBestSize();
    m_label->SetSize(text);
    m_tip->SetClientSize(text.x + 6, text.y + 4);
    const wxPoint pointer = wxGetMousePosition();
    m_tip->Position(pointer + wxPoint(0, 20), wxSize(0, 0));
    m_tip->Show();
    g_tipVisible = true;
    m_shownFor = 0;
    m_autoPop.Start(kWatchMs);
}
