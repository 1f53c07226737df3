// CToolTipCtrl: the tool-tip window of our own controls (the drop-down buttons, the iconic
// buttons, the film-strip cells, the preview and the caption button). wxWidgets' tool tips
// on GTK cannot take the delays or the relayed mouse moves that these controls drive, so
// each control owns one of these: a borderless popup with the text wrapped at the maximum
// tip width, for one tool that covers the whole owner window.
//
// RelayEvent takes the owner's mouse events (the controls call it from their motion
// handlers): a move restarts the wait, a press or leave hides the tip. After the initial
// delay (TTDT_INITIAL, 500 ms) without a move the tip shows below the pointer, for the
// automatic-hide delay (TTDT_AUTOPOP, 5000 ms); when another tip of ours was visible less
// than a second before, the reshow delay (TTDT_RESHOW, 100 ms) is waited instead. An empty
// text or an inactive control shows nothing; a tip goes as soon as the pointer leaves its
// window, a menu opens or a modal dialog disables the window. Times are in milliseconds.
//
// Owned by its control and destroyed before the owner window; GUI thread only. The class
// lives in snap::ui, apart from the layer's MFC-shaped CToolTipCtrl of the framework's
// controls (platform/mfc/ToolTipCtrl.h), which the same program links; the two are never
// included together.
#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

class wxWindow;
class wxPopupWindow;
class wxStaticText;
class wxMouseEvent;

namespace snap::ui
{
class CToolTipCtrl : public wxEvtHandler
{
public:
    enum DelayKind
    {
        TTDT_AUTOMATIC = 0,
        TTDT_RESHOW = 1,
        TTDT_AUTOPOP = 2,
        TTDT_INITIAL = 3,
    };

    explicit CToolTipCtrl(wxWindow* owner);
    ~CToolTipCtrl() override;
    CToolTipCtrl(const CToolTipCtrl&) = delete;
    CToolTipCtrl& operator=(const CToolTipCtrl&) = delete;

    // The text of the one tool; a shown tip takes the new text at once.
    void UpdateTipText(const wxString& text);
    const wxString& GetText() const { return m_text; }
    void SetMaxTipWidth(int width) { m_maxWidth = width; }
    int GetMaxTipWidth() const { return m_maxWidth; }
    // TTDT_AUTOMATIC sets the initial delay to ms, the reshow delay to ms / 5 and the
    // automatic-hide delay to ms * 10.
    void SetDelayTime(DelayKind kind, int ms);
    int GetDelayTime(DelayKind kind) const;
    // An inactive control hides its tip and shows none until activated again.
    void Activate(bool active);
    bool IsActive() const { return m_active; }
    void RelayEvent(const wxMouseEvent& event);
    // Hides the tip now.
    void Pop();
    bool IsTipShown() const;
    // The popup while it exists (for tests and screenshots), else null.
    wxPopupWindow* GetTipWindow() const { return m_tip; }

private:
    void OnWait(wxTimerEvent&);
    void OnAutoPop(wxTimerEvent&);
    void ShowTip();
    // The pointer over the owner's client area, and no other window of ours over it there,
    // the owner enabled and no menu open.
    bool PointerOverOwner() const;

    wxWindow* m_owner;
    wxPopupWindow* m_tip = nullptr;
    wxStaticText* m_label = nullptr;
    wxString m_text;
    wxTimer m_wait;
    wxTimer m_autoPop;
    static constexpr int kWatchMs = 100;
    int m_shownFor = 0;
    int m_maxWidth = -1;
    int m_initial = 500;
    int m_reshow = 100;
    int m_autoPopDelay = 5000;
    bool m_active = true;
};
} // namespace snap::ui
using snap::ui::CToolTipCtrl;
