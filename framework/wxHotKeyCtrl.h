// wxHotKeyCtrl: the hot-key field of the options dialog's keyboard page, made inside a
// placeholder window of the page (any window of the layer, a wx panel's handle among them)
// and bound to one hot-key option ("CaptureKey", ...) of a store of the stored texts
// ("Ctrl + Shift + 65", HotKeyText.h). It loads the option when made and registers it under
// its own id (CBaseHotKeyCtrl); the registration is dropped while the field has the focus.
// Delete or Space empties the field; SaveHotKey then writes "0".
//
// While a key is held with modifiers the field shows the modifiers alone; with no key it
// shows the stored combination. While it has the focus it draws in the system font with the
// caret after the text. GUI thread only.
#pragma once

#include "framework/BaseHotKeyCtrl.h"
#include "framework/HotKeyStore.h"
#include "platform/win32/headless/CString.h"

class wxHotKeyCtrl : public CBaseHotKeyCtrl
{
public:
    // The field is made as a child of placeholder at its top-left corner, as large as the
    // placeholder (160 x 24 when its size cannot be read), and shown; then LoadHotKey. The
    // store must outlive the field; translate names its keys.
    wxHotKeyCtrl(HWND placeholder, LPCWSTR optionName, IHotKeyStore& store,
                 const snap::Translator& translate);
    ~wxHotKeyCtrl() override;

    // Reads the option; a text that parses is shown and registered.
    void LoadHotKey();
    // Writes the field's combination into the option, then UnregisterHotKey.
    void SaveHotKey();
    void UnregisterHotKey();
    const CString& GetStoredText() const { return m_storedText; }

protected:
    LRESULT OnKeyDown(WPARAM virtualKey, LPARAM);
    LRESULT OnSysKeyDown(WPARAM virtualKey, LPARAM);
    LRESULT OnKeyUp(WPARAM virtualKey, LPARAM);
    void GetShownCombination(WORD& virtualKey, WORD& flags, int& stockFont) override;
    // While focused: the caret after the text, its length times the font's average width.
    void PlaceCaret(HDC dc, const CString& text) override;
    void OnSetFocus(CWnd* previous);
    void OnKillFocus(CWnd* next);
    void Redraw();

    DECLARE_MESSAGE_MAP()

    IHotKeyStore& m_store;
    CString m_optionName;
    CString m_storedText;
    bool m_keyDown = false;
    bool m_focused = false;
};
