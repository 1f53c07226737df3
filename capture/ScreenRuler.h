// The screen ruler: a pair of top-most pixel rulers over the live desktop, a horizontal one
// 50 pixels high and as long as the primary screen is wide, and a vertical one 50 pixels
// wide and as long as the screen is high. One shows at a time (the toolbar's ruler button
// shows and hides them); its toggle puts the other one in its place.
//
// CScreenRuler owns both rulers (made hidden at construction, kept for its life) and a hidden
// window "Invisible window" of the class "CScreenRuler" that takes the commands of the
// rulers' context menu: 0 shows or hides the horizontal ruler (its enabled flag inverted),
// 1 the vertical one, 4 hides them. At first only the horizontal ruler is enabled; Show
// shows or hides every enabled ruler (none enabled: the horizontal one is enabled first).
// When the class or the window cannot be made the object has no rulers and does nothing.
//
// CRuler is one ruler window (a top-most tool popup with a sizing border): a scale in the
// background colour 0xFFFBF8 with a tick every 2 pixels, a longer one every 30 with its
// number, a 10-pixel black marker at the pointer's place on the scale's edge and a label with
// the pointer's position ("%d px", translated), both refreshed every 10 ms while the ruler is
// shown, also while the pointer is elsewhere (then the numbers are negative or beyond its
// length). A drag with the left button moves it; it cannot be made shorter than 255 or
// thicker than 50 pixels; the right button opens the context menu. Its buttons: the
// orientation toggle (pressed while the horizontal ruler is enabled) and the close button.
//
// CRulerStaticText is the ruler's label: its window text drawn in bold "Arial" 14 on the
// background colour, left and top aligned, on several lines.
//
// GetScreenDpi gives the screen's resolution (LOGPIXELSX, LOGPIXELSY).
// GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/Gdi.h"

class CScreenRuler;

SIZE GetScreenDpi();

class CRulerStaticText : public CWnd
{
public:
    BOOL Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id);

protected:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnSetText(WPARAM, LPARAM text);
    DECLARE_MESSAGE_MAP()
};

// A 20 x 20 picture button of the ruler: an icon of the program's resources on the ruler's
// background; in toggle mode a click flips its pressed state (drawn sunken). A click sends
// WM_COMMAND (its id, BN_CLICKED) to the parent.
class CRulerButton : public CWnd
{
public:
    BOOL Create(UINT iconId, bool toggle, const RECT& rect, CWnd* parent, UINT id);
    ~CRulerButton() override;
    bool IsPressed() const { return m_pressed; }
    void SetPressed(bool pressed);

protected:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    HICON m_icon = nullptr;
    bool m_toggle = false;
    bool m_pressed = false;
    UINT m_id = 0;
};

class CRuler : public CWnd
{
public:
    static constexpr int kThickness = 50;
    static constexpr int kMinimumLength = 255;
    static constexpr UINT kToggleId = 1;
    static constexpr UINT kCloseId = 3;
    static constexpr UINT kMarkerId = 0xFFFF;

    CRuler(CScreenRuler* owner, bool horizontal);
    ~CRuler() override;
    // The ruler window at the screen's top-left, hidden, with its children and timer.
    BOOL CreateRuler();
    bool IsHorizontal() const { return m_horizontal; }
    CRulerButton* GetToggle() const { return m_toggle; }
    CRulerStaticText* GetPositionLabel() const { return m_position; }
    HWND GetMarker() const { return m_marker; }
    // What the timer does: the marker and the label follow the pointer.
    void OnTimer(UINT_PTR id);

protected:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM point);
    LRESULT OnMouseMove(WPARAM keys, LPARAM point);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnRButtonDown(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM size);
    LRESULT OnGetMinMaxInfo(WPARAM, LPARAM info);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void CreateChildren();
    void Release();

    CScreenRuler* m_owner;
    POINT m_dragPoint{};
    bool m_horizontal;
    HWND m_marker = nullptr;
    CRulerStaticText* m_position = nullptr;
    CRulerStaticText* m_unit = nullptr;
    CRulerButton* m_toggle = nullptr;
    CRulerButton* m_close = nullptr;
    UINT_PTR m_timer = 0;
    int m_length = 0;
    BOOL m_dragging = FALSE;
    HFONT m_scaleFont = nullptr;
    HBRUSH m_background = nullptr;
};

class CScreenRuler : public CWnd
{
public:
    static constexpr UINT kShowHorizontal = 0;
    static constexpr UINT kShowVertical = 1;
    static constexpr UINT kHide = 4;

    CScreenRuler();
    ~CScreenRuler() override;

    bool IsVisible() const;
    void Show(bool show);
    void ShowHorizontal(bool show);
    void ShowVertical(bool show);
    void SwitchOrientation(bool toHorizontal);
    // The popup menu at the cursor; its command comes to the hidden window.
    void ShowContextMenu();
    // The commands of the context menu (kShowHorizontal, kShowVertical, kHide).
    void OnMenuCommand(UINT id);
    void SetEnabled(bool horizontal, bool vertical);

    CRuler* GetHorizontal() const { return m_horizontal; }
    CRuler* GetVertical() const { return m_vertical; }
    bool IsHorizontalEnabled() const { return m_horizontalEnabled; }
    bool IsVerticalEnabled() const { return m_verticalEnabled; }

private:
    void SetToggles();
    static LRESULT CommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hidden = nullptr;
    CRuler* m_horizontal = nullptr;
    CRuler* m_vertical = nullptr;
    bool m_horizontalEnabled = true;
    bool m_verticalEnabled = false;
};
