// CHyperLink: a static text that is a link. The pointer over it turns the text from the
// link colour (0xEE0000, blue) to the hover colour (0x0000FF, red) and shows the hand
// cursor; a hover timer (id 100, every 100 ms) ends the hover once the pointer is outside.
// A click (the static's STN_CLICKED, which SS_NOTIFY makes it send) opens the link on a
// thread of its own (StartUrlThread). Its tool tip shows the link.
//
// Underline mode: -1 underlined while hovered (the start), 1 always, 0 never. The window is
// fitted to its text in the underlined font whenever the text or link changes: the left
// edge stays, or the right edge with SS_RIGHT, or the middle with SS_CENTER; vertically the
// top stays, or the middle with SS_CENTERIMAGE. Texts are measured with the dialog
// measurer (framework/DialogMeasure.h).
//
// The link opener (StartUrlThread, the thread below) trims blanks at both ends; "mailto:"
// goes to the shell as it is; anything else is opened with the program associated with its
// extension, the link in double quotes as its one parameter, else by the shell as a
// document (quoted, then bare). When every try fails it says so in one message box that
// names the link (the shell here shows no error of its own). Owns its cursor, fonts and
// tool tip. GUI thread, except the opener's thread, which touches no window.
#pragma once

#include "platform/mfc/Static.h"
#include "platform/mfc/ToolTipCtrl.h"
#include "platform/win32/gdi/GdiFont.h"

#include <string>

class CHyperLink : public CStatic
{
public:
    static constexpr COLORREF kLinkColor = 0xEE0000;
    static constexpr COLORREF kHoverColor = 0x0000FF;
    static constexpr UINT_PTR kHoverTimer = 100;

    CHyperLink();
    ~CHyperLink() override;

    void SetURL(LPCWSTR link);
    const std::wstring& GetURL() const { return m_link; }
    void SetUnderline(int mode);
    int GetUnderline() const { return m_underline; }
    bool IsHovering() const { return m_hovering; }
    COLORREF GetCurrentColor() const { return m_hovering ? kHoverColor : kLinkColor; }
    // Stores the link and opens it on a new thread; 0 at once.
    int StartUrlThread(LPCWSTR link);
    const CToolTipCtrl& GetToolTip() const { return m_toolTip; }

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The opener's work, on the calling thread: TRUE when one of the tries opened the link.
    static BOOL OpenLink(const std::wstring& link);

protected:
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void FitToText();
    void ApplyFont(bool underlined);
    void EndHover();

    std::wstring m_link;
    LOGFONTW m_normalFont{};
    LOGFONTW m_underlinedFont{};
    HFONT m_normalHandle = nullptr;
    HFONT m_underlinedHandle = nullptr;
    HCURSOR m_hand = nullptr;
    CToolTipCtrl m_toolTip;
    bool m_hovering = false;
    int m_underline = -1;
    bool m_adjustToFit = true;
};
