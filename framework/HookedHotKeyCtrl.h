// CHookedHotKeyCtrl: the hot-key field of the dialogs built from descriptions ("ui:hotkey").
// Print Screen, which the system field never takes, is selectable: a 100 ms poll of the key
// while the field has the focus, and its release. The field's registration follows the
// focus: dropped while the user edits (so the current combination reaches the field, not
// the program), taken again with the stored combination when the focus leaves. GUI thread.
#pragma once

#include "framework/BaseHotKeyCtrl.h"

class CHookedHotKeyCtrl : public CBaseHotKeyCtrl
{
public:
    static constexpr UINT_PTR kPollTimer = 1;
    static constexpr UINT kPollMs = 100;

    explicit CHookedHotKeyCtrl(const snap::Translator& translate = {}) : CBaseHotKeyCtrl(translate) {}

protected:
    // A field attached after it was made never sees WM_CREATE: the poll starts here then.
    void PreSubclassWindow() override;
    int OnCreate(CREATESTRUCTW* create);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    LRESULT OnKeyUp(WPARAM virtualKey, LPARAM);
    void OnSetFocus(CWnd* previous);
    void OnKillFocus(CWnd* next);
    // Print Screen held: the combination with the modifiers held now.
    void CheckPrintScreen();

    DECLARE_MESSAGE_MAP()

    UINT_PTR m_timer = 0;
};
