// CInternationalControl: a node of the control tree (InternationalControlContainer.h) that
// becomes one DLGITEMTEMPLATEEX entry of the dialog's template and later one child window.
// The control classes (InternationalControls.h) set class, style, name and text in their
// constructors and compute their size in Measure.
//
// Writing an entry: the node passes on first (sibling, then child), then counts itself and,
// with a cursor and not yet written in this pass, writes its entry at the cursor: help id,
// extended style, style, x, y, cx, cy, the command id as 32 bits (asked from the dialog with
// GetControlId(name, create) the first time), the class (0xFFFF and the atom, or the class
// name), the text, 0 extra bytes; zero-filled to its size: 30 bytes + 2 per UTF-16 unit of
// the text + 2 for an atom or 2 per unit of the class name, plus 2 when that is not a
// multiple of 4. A call on the root therefore writes the controls in the reverse of their
// order in the description.
#pragma once

#include "framework/InternationalControlContainer.h"
#include "framework/Translator.h"

#include <string>

constexpr DWORD kInternationalControlStyle = 0x50000000; // WS_CHILD | WS_VISIBLE

class CInternationalControl : public CInternationalControlContainer
{
public:
    // translate: what the control's text items go through (its dialog's translator).
    CInternationalControl(int widthPeer, int heightPeer, int maxWidth,
                          const snap::Translator& translate = {});

    int WriteTemplate(CInternationalDialog* dialog, BYTE** cursor, int* counter, bool withSiblings) override;
    void ApplyPeerSize(CInternationalControlContainer* root) override;
    void CollectPeerSize(int widthPeer, int heightPeer, int& largestWidth, int& largestHeight) override;
    void Move(int dx, int dy, bool withSiblings) override;
    void ResetWritten() override;
    void SetControlText(LPCWSTR name, LPCWSTR text, bool translate) override;
    short GetX() override { return m_x; }
    short GetWidth() override { return m_cx; }
    short GetY() override { return m_y; }
    short GetHeight() override { return m_cy; }
    short GetMarginX() override { return 2; }
    short GetMarginY() override { return 2; }
    CInternationalControl* FindByName(LPCWSTR name) override;
    CInternationalControl* FindById(UINT id) override;

    // translate: the text is a text item, translated with its placeholders expanded by the
    // control's translator.
    virtual void SetText(LPCWSTR text, bool translate);
    virtual const std::wstring& GetText() const { return m_text; }
    virtual void SetName(LPCWSTR name);
    // The text colour the dialog gives the control's window on a coloured background.
    virtual COLORREF GetTextColor() const { return 0; }

    // The bytes of this control's entry.
    int GetEntrySize() const;
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetClassName() const { return m_className; }
    WORD GetClassAtom() const { return m_classAtom; }
    DWORD GetStyle() const { return m_style; }
    void AddStyle(DWORD bits) { m_style |= bits; }
    DWORD GetExStyle() const { return m_exStyle; }
    WORD GetCommandId() const { return m_commandId; }
    WORD GetTabNumber() const { return m_tabNumber; }
    void SetTabNumber(WORD number) { m_tabNumber = number; }
    bool IsWritten() const { return m_written; }
    void SetSize(short cx, short cy)
    {
        m_cx = cx;
        m_cy = cy;
    }
    void SetPosition(short x, short y)
    {
        m_x = x;
        m_y = y;
    }
    // The window of the control in the running dialog (by its command id), or null.
    HWND GetItemWindow(CInternationalDialog* dialog) const;

protected:
    snap::Translator m_translate;
    std::wstring m_className;
    WORD m_classAtom = 0;
    std::wstring m_text;
    DWORD m_helpId = 0;
    DWORD m_style = kInternationalControlStyle;
    DWORD m_exStyle = 0;
    std::wstring m_name;
    WORD m_commandId = 0;
    bool m_written = false;
    WORD m_tabNumber = 0;
    short m_x = 0;
    short m_y = 0;
    short m_cx = 0;
    short m_cy = 0;
};
