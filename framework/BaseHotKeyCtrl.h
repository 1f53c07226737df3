// CBaseHotKeyCtrl: a hot-key field (CHotKeyCtrl) that keeps the combination typed into it
// registered as a global hot key under an id of its own, so that a combination that another
// program holds is refused at once: a beep, and the previous combination shown and registered
// again (a field without one keeps showing what was typed, unregistered).
//
// The id is a global atom "$$HookedHotKeyCtrl_<n>", n counting the fields of the process
// from 1; the destructor unregisters and frees it. Registrations go to the application's
// main window (AfxGetApp()->m_pMainWnd; the thread's queue without one), so WM_HOTKEY of a
// field's id reaches the application's hot-key dispatch.
//
// Combinations cross as a virtual key and HOTKEYF_ flags (the field's own form); the MOD_
// form of RegisterHotKey is converted at the call. F12 alone is never taken: the system
// keeps it for its debugger. The field names the keys with the translator its maker gives
// (HotKeyText.h). GUI thread only.
#pragma once

#include "framework/NestedScope.h"
#include "framework/Translator.h"

#include "platform/mfc/HotKeyCtrl.h"

class CBaseHotKeyCtrl : public CHotKeyCtrl
{
public:
    explicit CBaseHotKeyCtrl(const snap::Translator& translate = {});
    ~CBaseHotKeyCtrl() override;

    // MOD_SHIFT (4) <-> HOTKEYF_SHIFT (1), MOD_CONTROL (2) <-> HOTKEYF_CONTROL (2),
    // MOD_ALT (1) <-> HOTKEYF_ALT (4); other bits are dropped.
    static WORD ModToHotKeyFlags(UINT modifiers);
    static UINT HotKeyFlagsToMod(WORD flags);

    // True for any key but 0; the modifiers are not looked at.
    virtual bool IsValidKey(WORD virtualKey, WORD flags) const;
    // Registers the combination in place of the field's current one (see the header).
    void TryRegister(WORD virtualKey, WORD flags);
    // Shows the combination in the field (when it has a window), then TryRegister.
    void SetHotKeyChecked(WORD virtualKey, WORD flags);
    // Takes Print Screen with the modifiers held now.
    void OnPrintScreen();

    // While one is alive, a refused combination gives no beep: fields that load their keys
    // while the program itself holds those combinations (the options dialog made at start)
    // have nothing to tell the user.
    using QuietRefusals = snap::NestedScope<struct QuietRefusalsTag>;

    ATOM GetId() const { return m_id; }
    // The last combination registered (key 0: none).
    WORD GetRegisteredKey() const { return m_virtualKey; }
    WORD GetRegisteredFlags() const { return m_modifiers; }

protected:
    // A refused combination: beeps; TRUE.
    virtual BOOL OnInvalidKey();
    // The system's registration under the field's id, for the main window (tests put a
    // registrar of their own here).
    virtual BOOL RegisterCombination(UINT modifiers, UINT virtualKey);
    virtual BOOL UnregisterCombination();
    // The flags of the modifier keys held now.
    static WORD HeldModifiers();
    // What the field shows and in which stock font: the base, its combination in
    // DEFAULT_GUI_FONT.
    virtual void GetShownCombination(WORD& virtualKey, WORD& flags, int& stockFont);
    // After the paint drew text on dc (its stock font selected): while the field has the
    // focus, the base puts the caret after the text, as the system's field does after its own.
    virtual void PlaceCaret(HDC dc, const CString& text);

    // The reflected EN_CHANGE: the field's combination through TryRegister.
    void OnChange();
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnEraseBackground(WPARAM, LPARAM) { return FALSE; }
    LRESULT OnReflectedCommand(WPARAM wParam, LPARAM);

    DECLARE_MESSAGE_MAP()

    ATOM m_id = 0;
    WORD m_modifiers = 0;
    WORD m_virtualKey = 0;
    snap::Translator m_translate;
};
